// The protocol every tool shares, the selection and vertex operations, and the tests the
// main window asks of the canvas.
#include "tests/player/tools/ToolTestSupport.h"

#include "project/FrameCommand.h"

using namespace ombrelix;
using namespace ombrelix::test;

namespace {

class CanvasEditorTest : public ToolFixture {
public:
    CanvasEditorTest() : ToolFixture(12) {}
};

}

TEST_F(CanvasEditorTest, PressesOnALockedOrMissingLayerDoNothing)
{
    AddRectMask(1, 0, 20, 15, 30, 20);
    for (int tool = TOOL_MOVE_RESIZE; tool <= TOOL_SCISSORS; ++tool) {
        for (int layer : {-1, 1}) {
            model->SetLayerLocked(1, layer == 1);
            panel.selected = layer;
            Show(0);
            canvas->settings.currentTool = tool;
            const std::vector<std::string> log = journal.log;
            Press(30, 25);
            Drag(40, 30);
            Release(40, 30);
            RightPress(30, 25);
            RightRelease(30, 25);
            EXPECT_TRUE(host.sent.empty()) << "tool " << tool << " layer " << layer;
            EXPECT_EQ(journal.log, log) << "tool " << tool << " layer " << layer;
            EXPECT_FALSE(canvas->tools.brushPainting || canvas->tools.wandFilling || canvas->tools.polygonDrawing ||
                         canvas->tools.scissorsTracing || canvas->tools.rotating);
        }
    }
    EXPECT_EQ(Box(1, 0).xMax, 50);
}

TEST_F(CanvasEditorTest, EachPressIsOneUndoStep)
{
    AddRectMask(1, 0, 20, 15, 30, 20);
    Show(0);
    const int before = Area(1, 0);
    // A brush stroke that crosses the mask's right edge: one step, whatever the drag.
    Press(45, 25);
    for (int x = 46; x <= 62; ++x)
        Drag(static_cast<float>(x), 25);
    Release(62, 25);
    EXPECT_GT(Area(1, 0), before);
    EXPECT_EQ(Steps(), 1);
    // A second stroke is a second step; undo takes the strokes back one at a time.
    Press(30, 34);
    Drag(30, 45);
    Release(30, 45);
    EXPECT_EQ(Steps(), 2);
    const int twice = Area(1, 0);
    ASSERT_TRUE(journal.Undo(*model));
    EXPECT_LT(Area(1, 0), twice);
    ASSERT_TRUE(journal.Undo(*model));
    EXPECT_EQ(Area(1, 0), before);
}

TEST_F(CanvasEditorTest, EditingAnInterpolatedMaskMakesItAKeyMask)
{
    AddRectMask(1, 0, 10, 10, 20, 20);
    AddRectMask(1, 4, 30, 10, 20, 20);
    ASSERT_TRUE(model->Interpolate(1, 2, 0, 4, false));
    Show(2);
    ASSERT_TRUE(model->IsInterpolated(1, 2));
    Press(30, 20);
    Drag(32, 20);
    Release(32, 20);
    EXPECT_FALSE(model->IsInterpolated(1, 2));
    EXPECT_TRUE(model->HasMask(1, 2));
    EXPECT_TRUE(model->IsInterpolated(1, 1));   // the spans on both sides are rebuilt
    EXPECT_TRUE(model->IsInterpolated(1, 3));
    ASSERT_FALSE(host.sent.empty());
    const SentCommand& last = host.sent.back();
    EXPECT_EQ(last.code, FRAMECMD_MASK_EDITED);
    EXPECT_TRUE(last.groupedBefore);
    EXPECT_TRUE(last.groupedAfter);
    EXPECT_EQ(Steps(), 1);
    ASSERT_TRUE(journal.Undo(*model));
    EXPECT_TRUE(model->IsInterpolated(1, 2));
}

TEST_F(CanvasEditorTest, HitTestSkipsLockedLayersAndUsesTheBoxOutsideTheFrame)
{
    AddLayer(2, 1, {0}, 10, 10, 30, 30);   // below
    AddLayer(3, 0, {0}, 20, 20, 30, 30);   // top, overlapping
    model->SetLayerLocked(3, true);
    AddLayer(4, 2, {0}, -20, 40, 30, 30);  // reaches out of the frame
    Show(0);
    struct Case {
        float x, y;
        int layer;
    } cases[] = {
        {25, 25, 2},    // locked top layer over layer 2: layer 2
        {45, 45, 0},    // only the locked layer there
        {15, 15, 2},
        {-10, 50, 4},   // outside the frame, inside layer 4's box
        {-10, 30, 0},
        {70, 5, 0},
    };
    for (const Case& c : cases) {
        const VertexList* hit = canvas->HitTestMask(c.x, c.y);
        EXPECT_EQ(hit ? hit->GetObjectId() : 0, c.layer) << c.x << "," << c.y;
    }
}

TEST_F(CanvasEditorTest, TrackingIsAllowedOnlyFromAKeyMaskThatStartsNoSpan)
{
    AddRectMask(1, 2, 10, 10, 20, 20);
    AddRectMask(1, 5, 10, 10, 20, 20);
    AddRectMask(1, 6, 10, 10, 20, 20);
    AddRectMask(1, 11, 10, 10, 20, 20);
    ASSERT_TRUE(model->Interpolate(1, 3, 2, 5, false));
    struct Case {
        int frame;
        bool locked;
        bool can;
    } cases[] = {
        {0, false, false},   // no mask selected there
        {2, false, false},   // starts a span
        {3, false, false},   // interpolated
        {5, false, true},    // ends a span, starts none
        {6, true, false},    // locked layer
        {6, false, true},
        {11, false, false},  // the last frame
    };
    for (const Case& c : cases) {
        model->SetLayerLocked(1, c.locked);
        Show(c.frame);
        EXPECT_EQ(canvas->CanTrack(c.frame), c.can) << "frame " << c.frame;
    }
    // The next frame starting a span forbids it too.
    AddRectMask(1, 8, 10, 10, 20, 20);
    AddRectMask(1, 10, 10, 10, 20, 20);
    ASSERT_TRUE(model->Interpolate(1, 9, 8, 10, false));
    AddRectMask(1, 7, 10, 10, 20, 20);
    Show(7);
    EXPECT_FALSE(canvas->CanTrack(7));
}

TEST_F(CanvasEditorTest, NudgeIsRecordedSoUndoPutsItBack)
{
    AddRectMask(1, 0, 20, 15, 30, 20);
    Show(0);
    canvas->NudgeMask(1, 0);
    canvas->NudgeMask(0, -1);
    EXPECT_EQ(Box(1, 0).xMin, 21);
    EXPECT_EQ(Box(1, 0).yMin, 14);
    ASSERT_TRUE(journal.Undo(*model));
    EXPECT_EQ(Box(1, 0).yMin, 15);
    ASSERT_TRUE(journal.Undo(*model));
    EXPECT_EQ(Box(1, 0).xMin, 20);
}

TEST_F(CanvasEditorTest, CtrlTakesTheHalfBoxWithoutMovingTheResizeAnchor)
{
    AddRectMask(1, 0, 20, 10, 30, 20);
    Show(0);
    canvas->settings.currentTool = TOOL_MOVE_RESIZE;
    Press(50, 30);   // the bottom-right handle: scales about (20, 10)
    ASSERT_TRUE(canvas->tools.resizing);
    canvas->CtrlPressed();
    EXPECT_FLOAT_EQ(canvas->ctrlBoxHalfX, 15.0f);
    Drag(80, 50);
    Release(80, 50);
    const BoundingBox b = Box(1, 0);
    EXPECT_EQ(b.xMin, 20);
    EXPECT_EQ(b.yMin, 10);
    EXPECT_EQ(b.xMax, 80);
    EXPECT_EQ(b.yMax, 50);
}

// Another frame shown in the middle of a drag ends the drag: the mask it was editing goes
// back to how the press found it, the frame now shown keeps its own mask, and the release
// on that frame stores nothing; so the model, its journal and what the canvas shows agree.
TEST_F(CanvasEditorTest, AnotherFrameInTheMiddleOfADragPutsTheEditBack)
{
    struct Case {
        const char* name;
        int tool;
        bool right;         // a right-button drag
        bool maskOnFirst;   // frame 0 holds a mask of the layer before the press
        float x, y;         // the press
    };
    const Case cases[] = {
        {"move", TOOL_MOVE_RESIZE, false, true, 30, 25},
        {"resize", TOOL_MOVE_RESIZE, false, true, 50, 35},   // the bottom-right handle
        {"vertex drag", TOOL_VERTEX, false, true, 20, 15},
        {"vertex insert", TOOL_VERTEX, false, true, 35, 15},
        {"brush", TOOL_BRUSH, false, true, 45, 25},
        {"brush on no mask", TOOL_BRUSH, false, false, 45, 25},
        {"brush erase", TOOL_BRUSH, true, true, 45, 25},
        {"wand", TOOL_MAGIC_WAND, false, true, 60, 45},
        {"wand remove", TOOL_MAGIC_WAND, true, true, 30, 25},
        {"rectangle", TOOL_RECTANGLE, false, true, 45, 25},
        {"rectangle on no mask", TOOL_RECTANGLE, false, false, 45, 25},
        {"ellipse erase", TOOL_ELLIPSE, true, true, 30, 25},
    };
    LayerBuffer* buffer = buffers->Find(1);
    // The new frame is painted and the pointer moves on, or the release comes first.
    for (const bool painted : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(painted ? "painted" : "not painted");
            model->SetJournal(nullptr);
            model->DeleteMasks(1, 0, 11);
            if (c.maskOnFirst)
                AddRectMask(1, 0, 20, 15, 30, 20);
            AddRectMask(1, 1, 5, 40, 20, 12);
            journal.steps.clear();
            journal.applied = 0;
            model->SetJournal(&journal);
            Show(1);
            const BitmapBytes shownOnSecond = buffer->maskBytes;
            Show(0);
            const std::string before = Snapshot(*model);
            canvas->settings.currentTool = c.tool;
            if (c.right) {
                RightPress(c.x, c.y);
                RightDrag(c.x + 12, c.y + 6);
            } else {
                Press(c.x, c.y);
                Drag(c.x + 12, c.y + 6);
            }
            canvas->currentFrame = 1;
            if (painted) {
                canvas->LoadFrameMasks(1);
                EXPECT_EQ(buffer->maskBytes, shownOnSecond);
            }
            if (painted && c.right)
                RightDrag(c.x + 15, c.y + 8);
            else if (painted)
                Drag(c.x + 15, c.y + 8);
            if (c.right)
                RightRelease(c.x + 15, c.y + 8);
            else
                Release(c.x + 15, c.y + 8);
            EXPECT_EQ(Snapshot(*model), before);
            EXPECT_EQ(buffer->maskBytes, shownOnSecond);
            // Whatever the journal holds of the press replays to the same model both ways.
            while (journal.Undo(*model)) {
            }
            EXPECT_EQ(Snapshot(*model), before);
            while (journal.Redo(*model)) {
            }
            EXPECT_EQ(Snapshot(*model), before);
            EXPECT_FALSE(VertexList::painting);
            const ToolFlags& t = canvas->tools;
            EXPECT_FALSE(t.moveDragging || t.vertexDragging || t.resizing || t.brushPainting || t.brushErasing ||
                         t.wandFilling || t.rectangleDrawing || t.ellipseDrawing || t.rectangleErasing ||
                         t.ellipseErasing);
        }
    }
}

// The right button ends a move or vertex drag of the left one: the drag is given up, so
// that the left release that follows finds nothing unrecorded to leave behind.
TEST_F(CanvasEditorTest, TheRightButtonInTheMiddleOfADragPutsTheEditBack)
{
    AddRectMask(1, 0, 20, 15, 30, 20);
    struct Case {
        int tool;
        float x, y;
    };
    for (const Case c : {Case{TOOL_MOVE_RESIZE, 30, 25}, Case{TOOL_VERTEX, 20, 15}}) {   // the body; a vertex
        SCOPED_TRACE(c.tool);
        canvas->settings.currentTool = c.tool;
        Show(0);
        const std::string before = Snapshot(*model);
        Press(c.x, c.y);
        Drag(c.x + 8, c.y + 5);
        RightPress(70, 50);
        RightRelease(70, 50);
        Drag(c.x + 12, c.y + 7);
        Release(c.x + 12, c.y + 7);
        EXPECT_EQ(Snapshot(*model), before);
        while (journal.Undo(*model)) {
        }
        EXPECT_EQ(Snapshot(*model), before);
    }
}
