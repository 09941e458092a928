// Rectangles and ellipses: added with the left button, removed with the right one.
#include "tests/player/tools/ToolTestSupport.h"

#include "project/FrameCommand.h"

using namespace ombrelix;
using namespace ombrelix::test;

namespace {

class ShapeToolTest : public ToolFixture {
public:
    ShapeToolTest() : ToolFixture(2) {}
};

}

TEST_F(ShapeToolTest, ARectangleOnAnEmptyFrameIsTheNewMask)
{
    canvas->settings.currentTool = TOOL_RECTANGLE;
    Show(0);
    Press(10, 10);
    ASSERT_EQ(Codes(), (std::vector<int>{FRAMECMD_MASK_DRAWN}));
    EXPECT_TRUE(canvas->tools.rectangleDrawing);
    Drag(40, 30);
    Release(40, 30);
    EXPECT_EQ(Codes(), (std::vector<int>{FRAMECMD_MASK_DRAWN, FRAMECMD_MASK_EDITED}));
    const BoundingBox b = Box(1, 0);
    EXPECT_EQ(b.xMin, 10);
    EXPECT_EQ(b.yMin, 10);
    EXPECT_EQ(b.xMax, 40);
    EXPECT_EQ(b.yMax, 30);
    EXPECT_EQ(Steps(), 1);
}

TEST_F(ShapeToolTest, ShiftMakesSquaresAndCirclesOnThePointersSide)
{
    struct Case {
        int tool;
        float ex, ey;
    } cases[] = {
        {TOOL_RECTANGLE, 30, 5},    // up and right: a square above the start
        {TOOL_RECTANGLE, 30, 45},   // down and right: below
        {TOOL_ELLIPSE, 50, 38},     // level: a circle of radius 20 about (30, 38)
    };
    for (const Case& c : cases) {
        model->DeleteMasks(1, 0, 1);
        canvas->settings.currentTool = c.tool;
        canvas->shift = true;
        Show(0);
        const float sx = c.tool == TOOL_ELLIPSE ? 30.0f : 10.0f;
        const float sy = c.tool == TOOL_ELLIPSE ? 38.0f : 30.0f;
        Press(sx, sy);
        Drag(c.ex, c.ey);
        Release(c.ex, c.ey);
        const BoundingBox b = Box(1, 0);
        const int side = static_cast<int>(c.ex - sx);
        if (c.tool == TOOL_RECTANGLE) {
            EXPECT_EQ(b.xMax - b.xMin, side) << c.ex << "," << c.ey;
            EXPECT_EQ(b.yMax - b.yMin, side) << c.ex << "," << c.ey;
            EXPECT_EQ(c.ey < sy ? b.yMax : b.yMin, 30) << c.ex << "," << c.ey;
        } else {
            EXPECT_NEAR(b.xMin, 10, 1);
            EXPECT_NEAR(b.xMax, 50, 1);
            EXPECT_NEAR(b.yMin, 18, 1);
            EXPECT_NEAR(b.yMax, 58, 1);
        }
    }
}

TEST_F(ShapeToolTest, RightDragsCutShapesAwayAndAShapeNeverMakesAHole)
{
    AddRectMask(1, 0, 10, 10, 50, 30);
    canvas->settings.currentTool = TOOL_RECTANGLE;
    Show(0);
    RightPress(35, 5);
    EXPECT_TRUE(canvas->tools.rectangleErasing);
    RightRelease(70, 50);   // the right part of the mask goes
    BoundingBox b = Box(1, 0);
    EXPECT_EQ(b.xMin, 10);
    EXPECT_EQ(b.xMax, 34);
    // An ellipse cut from the middle would leave a hole: the hole is filled again.
    canvas->settings.currentTool = TOOL_ELLIPSE;
    const int area = Area(1, 0);
    RightPress(22, 25);
    RightRelease(26, 29);
    EXPECT_EQ(Area(1, 0), area);
    // Adding a rectangle that overlaps the mask grows it.
    canvas->settings.currentTool = TOOL_RECTANGLE;
    Press(30, 30);
    Release(60, 50);
    b = Box(1, 0);
    EXPECT_EQ(b.xMax, 60);
    EXPECT_EQ(b.yMax, 50);
}
