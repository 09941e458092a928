// The rotation tool: a turn begun by one press and kept by the next.
#include "tests/player/tools/ToolTestSupport.h"

#include <cmath>

#include "project/FrameCommand.h"

using namespace ombrelix;
using namespace ombrelix::test;

namespace {

// Fixture with two frames, so the abandon test has a second frame to switch to.
class RotationToolTest : public ToolFixture {
public:
    RotationToolTest() : ToolFixture(2) {}
    void SetUp() override
    {
        ToolFixture::SetUp();
        // The rectangle's centre is (40, 25), where the tests click to start the turn.
        AddRectMask(1, 0, 30, 20, 20, 10);   // (30,20) (50,20) (50,30) (30,30)
        canvas->settings.currentTool = TOOL_ROTATION;
    }
};

}

// The first click starts the turn and the hovers drive it. The second click commits it, switches
// to the brush, and leaves a single undo step that restores the box.
TEST_F(RotationToolTest, ASecondPressKeepsTheTurnRounded)
{
    Show(0);
    Click(40, 25);   // the centre
    EXPECT_TRUE(canvas->tools.rotating);
    Hover(70, 25);
    Hover(70, 40);   // down on the right: clockwise
    EXPECT_GT(canvas->rotationAngle, 0.0);
    // The fmod check passes only when the angle is a whole number of these steps.
    const double step = M_PI / 3600;
    EXPECT_NEAR(std::fmod(canvas->rotationAngle / step, 1.0), 0.0, 1e-6);
    Click(70, 40);
    EXPECT_FALSE(canvas->tools.rotating);
    EXPECT_EQ(canvas->settings.currentTool, TOOL_BRUSH);
    EXPECT_EQ(canvas->brushSelections, 1);
    EXPECT_EQ(Codes().back(), FRAMECMD_MASK_EDITED);
    // After the commit every vertex lies on a whole pixel.
    for (const Vertex& v : *model->GetMaskPolygon(1, 0))
        EXPECT_EQ(v.x, std::round(v.x));
    EXPECT_EQ(Steps(), 1);
    ASSERT_TRUE(journal.Undo(*model));
    EXPECT_EQ(Box(1, 0).xMax, 50);
    EXPECT_EQ(Box(1, 0).yMax, 30);
}

TEST_F(RotationToolTest, AnAbandonedTurnPutsThePolygonBack)
{
    // Pass 0 abandons with the right button, pass 1 by showing the other frame. Each pass starts
    // the turn again.
    for (int way = 0; way < 2; ++way) {
        canvas->settings.currentTool = TOOL_ROTATION;
        Show(0);
        Click(40, 25);
        Hover(70, 25);
        Hover(70, 40);
        // This guards the restore checks: the hover must already have moved the polygon, or
        // putting it back proves nothing.
        ASSERT_NE(Box(1, 0).yMax, 30);
        if (way == 0) {
            RightPress(10, 10);   // the right button gives the turn up
            RightRelease(10, 10);
        } else {
            Show(1);              // so does another frame
        }
        EXPECT_FALSE(canvas->tools.rotating) << way;
        const BoundingBox b = Box(1, 0);
        EXPECT_EQ(b.xMin, 30) << way;
        EXPECT_EQ(b.yMax, 30) << way;
        // An abandoned turn records no undo step.
        EXPECT_EQ(Steps(), 0) << way;
    }
}
