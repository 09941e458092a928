// The canvas's gestures in the project's history, through the session: after undos a
// gesture that changes nothing keeps the journal and what can be redone, and one that
// changes a mask adds one step that undo and redo walk exactly; on a full disk a gesture
// runs to its end before the user is told.

#include "SessionCanvas.h"
#include "SessionSupport.h"

#include <cerrno>
#include <cstring>
#include <functional>

#include "player/tools/MouseProtocol.h"
#include "project/Project.h"
#include "tests/fixtures/FullDisk.h"

using namespace ombrelix;
using namespace ombrelix::test;

namespace {

class CanvasHistoryTest : public ::testing::Test {
protected:
    SessionMedia& media = SessionMedia::Get();
    std::unique_ptr<SessionHarness> h;
    ThreadNotes notes;
    std::unique_ptr<SessionCanvas> canvas;
    std::unique_ptr<MouseProtocol> mouse;

    EditorSession& S() { return *h->session; }

    void TearDown() override { Close(); }

    // A new session on the video; the canvas shows frame 0 at zoom 1, over a dark
    // picture with one bright block (110..119, 80..89) apart from where the masks go.
    void Open()
    {
        Close();
        h = std::make_unique<SessionHarness>();
        ASSERT_TRUE(S().CreateProjectFromMedia(2, media.video));
        canvas = std::make_unique<SessionCanvas>();
        canvas->Link(S(), notes);
        canvas->geometry.frameWidth = S().mediaWidth;
        canvas->geometry.frameHeight = S().mediaHeight;
        canvas->geometry.minClientSize = 1;
        canvas->geometry.Compute(S().mediaWidth, S().mediaHeight);
        for (int y = 80; y < 90; ++y)
            for (int x = 110; x < 120; ++x)
                for (int c = 0; c < 3; ++c)
                    canvas->workingFrame[(static_cast<std::size_t>(y) * S().mediaWidth + x) * 3 + c] = 220;
        mouse = std::make_unique<MouseProtocol>(*canvas);
        Show(0);
    }
    void Close()
    {
        mouse.reset();
        if (canvas)
            canvas->Unlink();
        canvas.reset();
        h.reset();
    }

    void Show(int frame)
    {
        S().GoToFrame(frame);
        Reload();
    }
    // The canvas takes the session's frame and its masks again, as its paint does.
    void Reload()
    {
        canvas->currentFrame = S().currentFrame;
        canvas->LoadFrameMasks(canvas->currentFrame);
    }
    void Tool(int tool) { canvas->settings.currentTool = tool; }
    // The pointer over frame pixel (x, y), as the canvas window notes it and reports it.
    ToolEvent Pointer(float x, float y, bool left)
    {
        canvas->pointerFrameX = x;
        canvas->pointerFrameY = y;
        return ToolEvent{x, y, static_cast<int>(x), static_cast<int>(y), left};
    }
    void Press(float x, float y) { mouse->LeftPress(Pointer(x, y, true)); }
    // A pointer move with the left button held or not.
    void Move(float x, float y, bool left) { mouse->Motion(Pointer(x, y, left)); }
    void Release(float x, float y)
    {
        VertexList::painting = false;
        mouse->LeftRelease(Pointer(x, y, false));
        Reload();
    }
    void Click(float x, float y)
    {
        Press(x, y);
        Release(x, y);
    }
    void RightClick(float x, float y)
    {
        mouse->RightPress(Pointer(x, y, false));
        mouse->RightRelease(Pointer(x, y, false));
        Reload();
    }
    void DragFrom(float x0, float y0, float x1, float y1)
    {
        Press(x0, y0);
        Move((x0 + x1) / 2, (y0 + y1) / 2, true);
        Move(x1, y1, true);
        Release(x1, y1);
    }
    void Undo()
    {
        S().Undo();
        Reload();
    }
    void Redo()
    {
        S().Redo();
        Reload();
    }
    int Cursor() { return S().GetProject()->historyCursor(); }
    int Top() { return S().GetProject()->historyTop(); }
    bool CanRedo() { return S().GetProject()->CanRedo(); }

    // Three actions, each a rectangle of layer 1 drawn with its tool: on frame 0
    // (10..40, 10..40), then on frames 1 and 2; the state with all three is returned.
    std::string ThreeRectangles()
    {
        Tool(TOOL_RECTANGLE);
        DragFrom(10, 10, 40, 40);
        for (int f : {1, 2}) {
            Show(f);
            Tool(TOOL_RECTANGLE);
            DragFrom(20, 20, 50, 50);
        }
        Show(0);
        return h->Snapshot();
    }
};

struct Walk {
    const char* name;
    const char* steps;   // u undoes an action, r redoes one
};

const Walk kWalks[] = {
    {"after one undo", "u"},
    {"after undo two, redo one", "uur"},
};

}  // namespace

TEST_F(CanvasHistoryTest, AGestureThatChangesNothingKeepsTheJournalAndTheRedoList)
{
    struct Case {
        const char* name;
        std::function<void()> gesture;   // starts on frame 0, whose mask is 10..40
    };
    const Case cases[] = {
        {"a wand click on a region apart from the mask", [&] { Tool(TOOL_MAGIC_WAND); Click(115, 85); }},
        {"a click with the move tool", [&] { Tool(TOOL_MOVE_RESIZE); Click(25, 25); }},
        {"a click on a vertex", [&] { Tool(TOOL_VERTEX); Click(40, 40); }},
        {"a click beside a vertex, within its pick radius", [&] { Tool(TOOL_VERTEX); Click(41, 41); }},
        {"a polygon begun and cancelled",
         [&] {
             Show(3);
             Tool(TOOL_VERTEX);
             Click(60, 60);
             RightClick(60, 60);
         }},
        {"a brush dot too small for a mask",
         [&] {
             Show(3);
             Tool(TOOL_BRUSH);
             canvas->settings.brushRadius = 0;
             Click(60, 60);
         }},
        {"a rectangle of no size",
         [&] {
             Show(3);
             Tool(TOOL_RECTANGLE);
             Click(60, 60);
         }},
        {"a rotation without a turn",
         [&] {
             Tool(TOOL_ROTATION);
             Click(25, 25);
             Click(25, 25);
         }},
    };
    for (const Walk& walk : kWalks) {
        for (const Case& c : cases) {
            const std::string label = std::string(c.name) + ", " + walk.name;
            Open();
            const std::string all = ThreeRectangles();
            for (const char* step = walk.steps; *step; ++step)
                *step == 'u' ? Undo() : Redo();
            Show(0);
            const std::string before = h->Snapshot();
            const int cursor = Cursor(), top = Top();
            ASSERT_TRUE(CanRedo()) << label;

            c.gesture();
            Show(0);
            EXPECT_EQ(h->Snapshot(), before) << label;
            EXPECT_EQ(Cursor(), cursor) << label;
            EXPECT_EQ(Top(), top) << label;
            EXPECT_TRUE(CanRedo()) << label;
            if (!CanRedo())
                continue;
            Redo();
            EXPECT_EQ(h->Snapshot(), all) << label;
            EXPECT_EQ(Cursor(), Top()) << label;
        }
    }
}

TEST_F(CanvasHistoryTest, AGestureThatChangesAMaskAfterUndosIsOneStep)
{
    struct Case {
        const char* name;
        std::function<void()> gesture;   // starts on frame 0, whose mask is 10..40
    };
    const Case cases[] = {
        {"a rotation",
         [&] {
             Tool(TOOL_ROTATION);
             Click(25, 25);
             Move(60, 25, false);
             Move(60, 50, false);
             Click(60, 50);
         }},
        {"a move", [&] { Tool(TOOL_MOVE_RESIZE); DragFrom(25, 25, 32, 30); }},
        {"a vertex dragged", [&] { Tool(TOOL_VERTEX); DragFrom(40, 40, 48, 46); }},
        {"a vertex dragged from beside it", [&] { Tool(TOOL_VERTEX); DragFrom(41, 41, 48, 46); }},
        {"a brush stroke", [&] {
             Tool(TOOL_BRUSH);
             canvas->settings.brushRadius = 3;
             DragFrom(35, 25, 55, 25);
         }},
        {"a rectangle on a frame without a mask",
         [&] {
             Show(3);
             Tool(TOOL_RECTANGLE);
             DragFrom(60, 60, 90, 80);
         }},
    };
    for (const Walk& walk : kWalks) {
        for (const Case& c : cases) {
            const std::string label = std::string(c.name) + ", " + walk.name;
            Open();
            ThreeRectangles();
            for (const char* step = walk.steps; *step; ++step)
                *step == 'u' ? Undo() : Redo();
            Show(0);
            const std::string before = h->Snapshot();
            const int cursor = Cursor();

            c.gesture();
            Show(0);
            const std::string after = h->Snapshot();
            ASSERT_NE(after, before) << label;
            const int top = Top();
            EXPECT_EQ(Cursor(), top) << label;
            EXPECT_FALSE(CanRedo()) << label;
            Undo();
            EXPECT_EQ(h->Snapshot(), before) << label;
            EXPECT_EQ(Cursor(), cursor) << label;
            Redo();
            EXPECT_EQ(h->Snapshot(), after) << label;
            EXPECT_EQ(Cursor(), top) << label;
        }
    }
}

TEST_F(CanvasHistoryTest, AGestureTheFileRefusesIsToldOnceItEnds)
{
    // The first drawing after the disk filled: the press already records something (a new
    // mask, or an interpolated mask made a key mask), which the file refuses. Nothing is
    // said before the release (a message box at the press would take the mouse away from
    // the drag, which would then never end); then it is said once. The mask holds what
    // was drawn, and once there is room a save stores what is shown.
    struct Case {
        const char* name;
        int tool;
        bool interpolated;             // frame 3 lies in a span of layer 1 (keys on 0 and 6)
        std::function<void()> press;   // on frame 3
        std::function<void()> rest;
        float insideX, insideY;        // a point inside the mask afterwards
    };
    const Case cases[] = {
        {"a rectangle", TOOL_RECTANGLE, false, [&] { Press(60, 60); },
         [&] { Move(75, 70, true); Move(90, 80, true); Release(90, 80); }, 65, 62},
        {"an ellipse", TOOL_ELLIPSE, false, [&] { Press(60, 60); },
         [&] { Move(70, 70, true); Move(80, 75, true); Release(80, 75); }, 65, 62},
        {"a brush stroke", TOOL_BRUSH, false, [&] { Press(60, 60); },
         [&] { Move(70, 62, true); Move(85, 64, true); Release(85, 64); }, 65, 62},
        {"a rectangle erased from an interpolated mask", TOOL_RECTANGLE, true,
         [&] { mouse->RightPress(Pointer(22, 22, false)); },
         [&] {
             Move(30, 30, false);
             Move(40, 40, false);
             mouse->RightRelease(Pointer(40, 40, false));
             Reload();
         },
         14, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FullDisk disk;   // before the project: its file is written through it
        Open();
        if (c.interpolated) {
            h->DrawMask(1, 0, 10, 10);
            h->DrawMask(1, 6, 10, 10);
            S().GetProject()->NewUndoStep();
            ASSERT_NE(S().GetModel()->Interpolate(1, 3, 0, 6, true), nullptr);
        }
        Show(3);
        Tool(c.tool);
        canvas->settings.brushRadius = 4;
        disk.Fill();
        h->prompter.shown.clear();
        // A click that draws nothing where no mask is: what its press recorded is taken
        // back at the release, nothing waits for the file, and nothing is said.
        if (!c.interpolated) {
            const std::string before = h->Snapshot();
            Click(150, 150);
            EXPECT_TRUE(h->prompter.Messages().empty()) << "told of a gesture taken back";
            EXPECT_FALSE(S().GetProject()->JournalHeld());
            EXPECT_EQ(h->Snapshot(), before);
        }
        c.press();
        EXPECT_TRUE(h->prompter.Messages().empty()) << "told at the press";
        c.rest();
        const std::vector<std::string> told = h->prompter.Messages();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].rfind("Problem with the project file\n" + std::string(std::strerror(ENOSPC)), 0), 0u)
            << told[0];
        EXPECT_TRUE(S().GetProject()->JournalHeld());
        const VertexList* drawn = S().GetModel()->GetMaskPolygon(1, 3);
        ASSERT_NE(drawn, nullptr);
        EXPECT_GE(drawn->GetCount(), 4);
        const std::string shown = h->Snapshot();

        // Another gesture while the file still refuses says nothing more.
        Tool(TOOL_MOVE_RESIZE);
        DragFrom(c.insideX, c.insideY, c.insideX + 2, c.insideY + 1);
        EXPECT_EQ(h->prompter.Messages().size(), 1u);
        const std::string moved = h->Snapshot();
        ASSERT_NE(moved, shown);

        disk.Free();
        const std::string saved = h->dir.file("drawn.qvo");
        h->prompter.files = {saved};
        ASSERT_TRUE(S().SaveAs());
        canvas->Unlink();
        S().CloseProject();
        ASSERT_TRUE(S().OpenProject(saved));
        EXPECT_EQ(h->Snapshot(), moved);
        EXPECT_EQ(h->prompter.Messages().size(), 1u);
    }
}
