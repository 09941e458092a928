// The scissors on the canvas: an outline along the frame's edges becomes the layer's mask.
#include "tests/player/tools/ToolTestSupport.h"

#include "project/FrameCommand.h"
#include "tracking/ScissorsTracer.h"

using namespace ombrelix;
using namespace ombrelix::test;

namespace {

class ScissorsToolTest : public ToolFixture {
public:
    void SetUp() override
    {
        ToolFixture::SetUp();
        // A bright 30 x 24 block on a dark frame: its outline is an edge.
        std::fill(canvas->workingFrame.begin(), canvas->workingFrame.end(), 20);
        for (int y = 15; y < 39; ++y)
            for (int x = 20; x < 50; ++x)
                for (int c = 0; c < 3; ++c)
                    canvas->workingFrame[3 * static_cast<std::size_t>(y * W + x) + c] = 230;
        canvas->settings.currentTool = TOOL_SCISSORS;
        canvas->settings.scissorsRadius = 4;
        canvas->settings.vertexHotRadius = 5;
    }
};

}

TEST_F(ScissorsToolTest, AnOutlineAlongTheEdgesClosesIntoAMask)
{
    Show(0);
    Click(21, 13);   // snaps onto the block's top edge
    EXPECT_TRUE(canvas->tools.scissorsTracing);
    EXPECT_FALSE(canvas->tools.constructionIdle);
    EXPECT_EQ(canvas->polygonCount, 1);
    // Around the block: live paths to each corner, each committed by a click.
    for (auto [x, y] : {std::pair{50, 13}, {51, 40}, {19, 40}}) {
        Hover(static_cast<float>(x), static_cast<float>(y));
        EXPECT_GT(canvas->scissorsLiveCount, 0) << x << "," << y;
        Click(static_cast<float>(x), static_cast<float>(y));
    }
    EXPECT_GT(canvas->polygonCount, 3);
    EXPECT_TRUE(host.sent.empty());
    Hover(20, 14);
    Click(20, 14);   // back at the first point
    EXPECT_FALSE(canvas->tools.scissorsTracing);
    EXPECT_TRUE(canvas->tools.constructionIdle);
    EXPECT_EQ(Codes(), (std::vector<int>{FRAMECMD_MASK_DRAWN, FRAMECMD_MASK_EDITED}));
    const BoundingBox b = Box(1, 0);
    EXPECT_NEAR(b.xMin, 19, 2);
    EXPECT_NEAR(b.xMax, 50, 2);
    EXPECT_NEAR(b.yMin, 14, 2);
    EXPECT_NEAR(b.yMax, 39, 2);
}

TEST_F(ScissorsToolTest, ShiftPlacesPointsWhereClickedAndRightPressesStepBack)
{
    Show(0);
    Click(21, 13);
    canvas->shift = true;
    Hover(30, 30);
    EXPECT_EQ(canvas->scissorsLiveCount, 0);   // Shift: no live path
    Click(30, 30);
    EXPECT_EQ(canvas->polygonCount, 2);
    EXPECT_EQ(canvas->polygonPoints[2], 30.0f);
    EXPECT_EQ(canvas->polygonPoints[3], 30.0f);
    canvas->shift = false;
    RightPress(0, 0);
    RightRelease(0, 0);
    EXPECT_EQ(canvas->polygonCount, 1);
    EXPECT_EQ(canvas->scissors->AnchorIndex(), 0);
    RightPress(0, 0);
    RightRelease(0, 0);
    EXPECT_FALSE(canvas->tools.scissorsTracing);
    EXPECT_TRUE(canvas->tools.constructionIdle);
    // Where the layer already has a mask the scissors start nothing.
    AddRectMask(1, 0, 5, 5, 10, 10);
    Show(0);
    Click(21, 13);
    EXPECT_FALSE(canvas->tools.scissorsTracing);
    EXPECT_TRUE(host.sent.empty());
}
