// Moving a mask by its body and scaling it by its handles.
#include "tests/player/tools/ToolTestSupport.h"

#include "player/tools/ToolGeometry.h"
#include "project/FrameCommand.h"

using namespace ombrelix;
using namespace ombrelix::test;

namespace {

class MoveResizeToolTest : public ToolFixture {
public:
    void SetUp() override
    {
        ToolFixture::SetUp();
        canvas->settings.currentTool = TOOL_MOVE_RESIZE;
    }
};

}

TEST_F(MoveResizeToolTest, DraggingAnotherLayersMaskSelectsAndMovesIt)
{
    AddRectMask(1, 0, 10, 10, 10, 10);
    AddLayer(2, 1, {0}, 40, 20, 20, 20);
    Show(0);
    Press(50, 30);
    EXPECT_EQ(panel.selected, 2);
    EXPECT_EQ(Codes().front(), FRAMECMD_SELECT_LAYER);
    Drag(55, 27);
    Release(55, 27);
    EXPECT_EQ(Box(2, 0).xMin, 45);
    EXPECT_EQ(Box(2, 0).yMin, 17);
    EXPECT_EQ(Box(1, 0).xMin, 10);
    EXPECT_EQ(Codes().back(), FRAMECMD_MASK_EDITED);
    ASSERT_TRUE(journal.Undo(*model));
    EXPECT_EQ(Box(2, 0).xMin, 40);
}

TEST_F(MoveResizeToolTest, AtZoomFourAFramePixelTakesTwoScreenPixels)
{
    AddRectMask(1, 0, 10, 10, 10, 10);
    Show(0);
    canvas->geometry.zoom = 4.0;
    canvas->mouse.LeftPress(At(15, 15));
    ToolEvent e = At(15, 15);
    e.windowX += 1;
    canvas->mouse.Motion(e);
    EXPECT_EQ((*canvas->selectedMask)[0].x, 10.0f);
    e.windowX += 1;   // two screen pixels from the start: half a frame pixel, one step
    canvas->mouse.Motion(e);
    EXPECT_EQ((*canvas->selectedMask)[0].x, 11.0f);
    e.windowX += 1;   // the start moved on: one more screen pixel is not enough
    canvas->mouse.Motion(e);
    EXPECT_EQ((*canvas->selectedMask)[0].x, 11.0f);
}

TEST_F(MoveResizeToolTest, HandlesScaleAboutTheOppositeSide)
{
    AddRectMask(1, 0, 20, 10, 20, 20);   // box 20..40 x 10..30
    Show(0);
    // The right middle handle stretches the width only.
    Press(40, 20);
    EXPECT_TRUE(canvas->tools.resizing);
    EXPECT_EQ(canvas->handleKind, HANDLE_W_E);
    Drag(60, 25);
    EXPECT_EQ(canvas->cursor, ToolCursor::SizeWE);   // the dragged kind, off the handles
    Release(60, 25);
    BoundingBox b = Box(1, 0);
    EXPECT_EQ(b.xMin, 20);
    EXPECT_EQ(b.xMax, 60);
    EXPECT_EQ(b.yMin, 10);
    EXPECT_EQ(b.yMax, 30);
    EXPECT_EQ(canvas->handleKind, HANDLE_NONE);
    // The top-left corner with Shift keeps the proportions.
    canvas->shift = true;
    Press(20, 10);
    Drag(40, 0);
    Release(40, 0);
    canvas->shift = false;
    b = Box(1, 0);
    EXPECT_EQ(b.xMin, 40);
    EXPECT_EQ(b.xMax, 60);
    EXPECT_EQ(b.yMin, 20);
    EXPECT_EQ(b.yMax, 30);
    EXPECT_EQ(Steps(), 2);
}

TEST_F(MoveResizeToolTest, TheMaskFollowsTheWholeOffsetFromThePressRoundedOnce)
{
    // The pointer moves one screen pixel per event; the mask moves by the whole drag
    // divided by the zoom, rounded once, however many events it took.
    struct Case {
        double zoom;
        int screenPixels;
        int framePixels;
    };
    const Case cases[] = {
        {1.17, 30, 26}, {1.17, -30, -26}, {3.0, 10, 3}, {4.0, 6, 2}, {0.5, 7, 14}, {1.0, 12, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << ", " << c.screenPixels << " screen pixels");
        model->DeleteMask(1, 0, false, false, false);
        AddRectMask(1, 0, 40, 30, 10, 10);
        Show(0);
        canvas->geometry.zoom = 1.0;   // the press takes the body, not a handle
        canvas->mouse.LeftPress(At(45, 35));
        canvas->geometry.zoom = c.zoom;
        ToolEvent e = At(45, 35);
        const int way = c.screenPixels > 0 ? 1 : -1;
        for (int k = 0; k < std::abs(c.screenPixels); ++k) {
            e.windowX += way;
            e.windowY += way;
            canvas->mouse.Motion(e);
        }
        canvas->mouse.LeftRelease(e);
        EXPECT_EQ(Box(1, 0).xMin, 40 + c.framePixels);
        EXPECT_EQ(Box(1, 0).yMin, 30 + c.framePixels);
    }
}
