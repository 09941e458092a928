// The protocol every tool shares, the selection and vertex operations, and the tests the
// main window asks of the canvas.
#include "tests/player/tools/ToolTestSupport.h"

#include <functional>

#include "geometry/PackedPoints.h"
#include "player/tools/ToolGeometry.h"
#include "project/FrameCommand.h"
#include "project/ProjectFormat.h"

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

TEST_F(CanvasEditorTest, WhatTheToolsMakeIsWhatAProjectFileKeeps)
{
    // Pointer positions far outside the frame (as at a small zoom) and long nudges: each
    // tool holds its result within one frame size around the frame, so that what the
    // journal records is what the canvas shows and what a project file accepts.
    const StoredBand band(W, H);   // x -80 .. 160, y -60 .. 120
    auto far = [&](float x, float y, int dx, int dy) {
        ToolEvent e = At(x, y);
        e.windowX += dx;
        e.windowY += dy;
        e.x += dx;
        e.y += dy;
        return e;
    };
    struct Case {
        const char* label;
        int tool;
        bool withMask;
        std::function<void()> gesture;
        BoundingBox expected;   // xMin, yMin, yMax, xMax (rounded: -80 is -79)
    };
    const Case cases[] = {
        {"move at zoom 0.1, right and down", TOOL_MOVE_RESIZE, true,
         [&] {
             Press(25, 25);
             canvas->geometry.zoom = 0.1;   // after the press, so that it takes the body
             for (int k = 1; k <= 25; ++k)
                 canvas->mouse.Motion(far(25, 25, 10 * k, 10 * k));
             canvas->mouse.LeftRelease(far(25, 25, 250, 250));
         },
         {130, 100, 120, 160}},
        {"move at zoom 0.1, left and up", TOOL_MOVE_RESIZE, true,
         [&] {
             Press(25, 25);
             canvas->geometry.zoom = 0.1;
             canvas->mouse.Motion(far(25, 25, -250, -250));
             canvas->mouse.LeftRelease(far(25, 25, -250, -250));
         },
         {-79, -59, -39, -49}},
        {"nudge", TOOL_BRUSH, true, [&] { canvas->NudgeMask(-1000, 1000); }, {-79, 100, 120, -49}},
        {"resize by the right middle handle", TOOL_MOVE_RESIZE, true,
         [&] {
             Press(50, 25);
             Drag(5000, 25);
             EXPECT_EQ(Box(1, 0).xMax, 160) << "while the handle is dragged";
             Release(5000, 25);
         },
         {20, 15, 35, 160}},
        {"vertex drag", TOOL_VERTEX, true,
         [&] {
             Press(50, 15);
             Drag(3000, -3000);
             EXPECT_EQ(Box(1, 0).yMin, -59) << "while the vertex is dragged";
             Release(3000, -3000);
         },
         {20, -59, 35, 160}},
        {"polygon drawn point by point", TOOL_VERTEX, false,
         [&] {
             for (auto [x, y] : {std::pair{-500, -500}, {500, -500}, {500, 500}})
                 Click(static_cast<float>(x), static_cast<float>(y));
             const std::vector<float> drawn(canvas->polygonPoints.begin(), canvas->polygonPoints.begin() + 6);
             EXPECT_EQ(drawn, (std::vector<float>{-80, -60, 160, -60, 160, 120})) << "the points as they are drawn";
             Click(-500, -500);
         },
         {-79, -59, 120, 160}},
        {"rotation about a far centre", TOOL_ROTATION, true,
         [&] {
             Click(400, 25);
             Hover(400, 400);
             Hover(25, 400);
             Click(25, 400);
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        model->DeleteMask(1, 0, false, false, false);
        if (c.withMask)
            AddRectMask(1, 0, 20, 15, 30, 20);
        canvas->settings.currentTool = c.tool;
        canvas->geometry.zoom = 1.0;
        journal.steps.clear();
        journal.applied = 0;
        Show(0);
        c.gesture();
        const VertexList* shown = model->GetMaskPolygon(1, 0);
        ASSERT_NE(shown, nullptr);
        for (const Vertex& v : *shown)
            EXPECT_TRUE(band.Contains(v.x, v.y)) << v.x << "," << v.y;
        if (c.expected.xMax != c.expected.xMin) {
            const BoundingBox b = shown->GetBoundingBox();
            EXPECT_EQ(b.xMin, c.expected.xMin);
            EXPECT_EQ(b.yMin, c.expected.yMin);
            EXPECT_EQ(b.yMax, c.expected.yMax);
            EXPECT_EQ(b.xMax, c.expected.xMax);
        }
        // The last polygon recorded is the one shown, and a project file takes it.
        ASSERT_FALSE(journal.steps.empty());
        ASSERT_FALSE(journal.steps.back().empty());
        const JournalRecord& last = journal.steps.back().back();
        ASSERT_EQ(last.kind, JournalRecord::MaskChanged);
        EXPECT_EQ(last.newText, VertexText(*shown));
        std::vector<cv::Point2f> points;
        ASSERT_TRUE(ParseVertexText(last.newText, last.b, points));
        EXPECT_TRUE(MaskPolygonWithinBounds(points, W, H));
    }
}

TEST_F(CanvasEditorTest, AGestureThatChangesNothingRecordsNothing)
{
    // Each gesture leaves the model as it found it: the journal gets no record and no
    // undo step, whatever the gesture wrote on its way.
    for (int y = 45; y < 58; ++y)   // a dark block apart from the mask, for the wand
        for (int x = 60; x < 76; ++x)
            for (int c = 0; c < 3; ++c)
                canvas->workingFrame[3 * static_cast<std::size_t>(y * W + x) + c] = 20;
    constexpr float kNoMask = 1000;
    struct Case {
        const char* label;
        int tool;
        float maskX;   // left side of the 30 x 20 mask at y 15, kNoMask for none
        std::function<void()> gesture;
    };
    const Case cases[] = {
        {"brush dot too small for a polygon", TOOL_BRUSH, kNoMask,
         [&] {
             canvas->settings.brushRadius = 0;
             Click(60, 50);
         }},
        {"brush press outside the frame", TOOL_BRUSH, kNoMask, [&] { Click(-30, -30); }},
        {"brush blob apart from a larger mask", TOOL_BRUSH, 20, [&] { Click(70, 52); }},
        {"brush stroke inside the mask", TOOL_BRUSH, 20,
         [&] {
             Press(30, 25);
             Drag(35, 25);
             Release(35, 25);
         }},
        {"eraser away from the mask", TOOL_BRUSH, 20,
         [&] {
             RightPress(70, 52);
             RightRelease(70, 52);
         }},
        {"wand on a region not touching the mask", TOOL_MAGIC_WAND, 20, [&] { Click(70, 52); }},
        {"wand taking away a region not touching the mask", TOOL_MAGIC_WAND, 20,
         [&] {
             RightPress(70, 52);
             RightRelease(70, 52);
         }},
        {"rectangle inside the mask", TOOL_RECTANGLE, 20,
         [&] {
             Press(25, 20);
             Drag(30, 25);
             Release(30, 25);
         }},
        {"rectangle of no size on an empty frame", TOOL_RECTANGLE, kNoMask, [&] { Click(60, 50); }},
        {"move click without a drag", TOOL_MOVE_RESIZE, 20, [&] { Click(30, 25); }},
        {"move there and back", TOOL_MOVE_RESIZE, 20,
         [&] {
             Press(30, 25);
             Drag(40, 30);
             Drag(30, 25);
             Release(30, 25);
         }},
        {"handle pressed and released", TOOL_MOVE_RESIZE, 20, [&] { Click(50, 25); }},
        {"vertex picked and released", TOOL_VERTEX, 20, [&] { Click(50, 15); }},
        {"first point of a polygon", TOOL_VERTEX, kNoMask, [&] { Click(60, 50); }},
        {"rotation ended without turning", TOOL_ROTATION, 20,
         [&] {
             Click(35, 25);
             Click(35, 25);
         }},
        {"nudge against the edge of what a file keeps", TOOL_BRUSH, -80, [&] { canvas->NudgeMask(-1, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        model->DeleteMask(1, 0, false, false, false);
        if (c.maskX != kNoMask)
            AddRectMask(1, 0, c.maskX, 15, 30, 20);
        canvas->settings.currentTool = c.tool;
        canvas->settings.brushRadius = 3;
        journal.steps.clear();
        journal.applied = 0;
        Show(0);
        const std::string before = Snapshot(*model);
        c.gesture();
        EXPECT_EQ(Snapshot(*model), before);
        EXPECT_EQ(Steps(), 0);
        canvas->polygonCount = 0;
        canvas->tools = ToolFlags{};
    }
}

TEST_F(CanvasEditorTest, EveryToolEditsAMaskReadPackedAsItEditsAnyOther)
{
    // A mask read from a project file keeps its vertices packed until something uses
    // them. Each gesture, run once on an ordinary mask and once on a packed one of the
    // same corners, must record the same steps, leave the same polygon, and undo back to
    // the corners it started from.
    PackedArena arena;
    const std::vector<float> corners = {20, 15, 50, 15, 50, 35, 20, 35};
    auto addPacked = [&] {
        std::vector<std::uint8_t> bytes;
        PackedPoints::Pack(corners.data(), 4, bytes);
        std::shared_ptr<std::uint8_t> block = arena.Take(bytes.size());
        std::copy(bytes.begin(), bytes.end(), block.get());
        auto* v = new VertexList(buffers->Find(1), PackedPoints(block, 4));
        v->SetObjectId(1);
        ASSERT_TRUE(v->IsPacked());
        model->AddKeyMask(1, 0, v, false);
    };
    auto drag = [&](float x0, float y0, float x1, float y1) {
        Press(x0, y0);
        Drag((x0 + x1) / 2, (y0 + y1) / 2);
        Drag(x1, y1);
        Release(x1, y1);
    };
    struct Case {
        const char* label;
        int tool;
        std::function<void()> gesture;
        bool changes = true;   // the gesture edits the mask
    };
    const Case cases[] = {
        {"move", TOOL_MOVE_RESIZE, [&] { drag(30, 25, 36, 29); }},
        {"resize by a handle", TOOL_MOVE_RESIZE, [&] { drag(50, 25, 62, 25); }},
        {"vertex drag", TOOL_VERTEX, [&] { drag(50, 15, 58, 9); }},
        {"vertices taken in a band and dragged", TOOL_VERTEX,
         [&] {
             drag(45, 5, 55, 40);
             drag(50, 15, 54, 18);
         }},
        {"brush across the edge", TOOL_BRUSH, [&] { drag(45, 25, 62, 25); }},
        {"eraser across the mask", TOOL_BRUSH,
         [&] {
             RightPress(35, 5);
             RightDrag(35, 25);
             RightDrag(35, 45);
             RightRelease(35, 45);
         }},
        {"wand", TOOL_MAGIC_WAND, [&] { Click(70, 52); }},
        {"rectangle over the edge", TOOL_RECTANGLE, [&] { drag(40, 25, 60, 45); }},
        {"ellipse over the edge", TOOL_ELLIPSE, [&] { drag(40, 25, 60, 45); }},
        {"rotation", TOOL_ROTATION,
         [&] {
             Click(35, 25);
             Hover(60, 25);
             Hover(60, 50);
             Click(60, 50);
         }},
        // The scissors leave a frame that has a mask alone.
        {"scissors", TOOL_SCISSORS, [&] { drag(10, 25, 60, 26); }, false},
        {"nudge", TOOL_BRUSH, [&] { canvas->NudgeMask(3, -2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> logs[2];
        std::string results[2];
        for (int packed = 0; packed < 2; ++packed) {
            model->DeleteMask(1, 0, false, false, false);
            if (packed)
                addPacked();
            else
                AddRectMask(1, 0, 20, 15, 30, 20);
            canvas->settings.currentTool = c.tool;
            journal.log.clear();
            journal.steps.clear();
            journal.applied = 0;
            Show(0);
            c.gesture();
            const VertexList* shown = model->GetMaskPolygon(1, 0);
            results[packed] = shown ? VertexText(*shown) : "no mask";
            logs[packed] = journal.log;
            EXPECT_EQ(journal.steps.empty(), !c.changes) << "what the gesture recorded";
            while (journal.Undo(*model)) {
            }
            const VertexList* undone = model->GetMaskPolygon(1, 0);
            ASSERT_NE(undone, nullptr);
            EXPECT_EQ(undone->ToPointArray(), corners) << (packed ? "packed" : "unpacked");
        }
        EXPECT_EQ(results[1], results[0]);
        EXPECT_EQ(logs[1], logs[0]);
    }
}
