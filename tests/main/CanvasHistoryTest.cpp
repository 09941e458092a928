// The canvas's gestures in the project's history, through the session: after undos a
// gesture that changes nothing keeps the journal and what can be redone, and one that
// changes a mask adds one step that undo and redo walk exactly; on a full disk a gesture
// runs to its end before the user is told; a command, or a key that chooses another tool,
// that comes in the middle of a gesture first gives it up; a double click adds nothing
// twice.

#include "SessionCanvas.h"
#include "SessionSupport.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>

#include <sqlite3.h>

#include "player/tools/MouseProtocol.h"
#include "project/Project.h"
#include "resources/MenuIds.h"
#include "resources/PanelIds.h"
#include "tests/fixtures/FullDisk.h"
#include "tests/fixtures/MediaFixtures.h"
#include "tracking/ScissorsTracer.h"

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
        canvas->scissors = std::make_unique<ScissorsTracer>(S().mediaWidth, S().mediaHeight);
        mouse = std::make_unique<MouseProtocol>(*canvas);
        // The window's canvas gives up its gesture when the session asks.
        h->view.onGiveUpGesture = [this] { canvas->GiveUpGesture(); };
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

    // Saved under `saved` and opened again, the project is what was shown; the session is
    // closed then, and the file removed.
    void ExpectTheFileHoldsWhatIsShown(const std::string& saved, const std::string& label)
    {
        const std::string shown = h->Snapshot();
        h->prompter.files.push_back(saved);
        ASSERT_TRUE(S().SaveAs()) << label;
        Close();
        SessionHarness reopened;
        ASSERT_TRUE(reopened.session->OpenProject(saved)) << label;
        EXPECT_EQ(reopened.Snapshot(), shown) << label;
        reopened.session->CloseProject();
        std::filesystem::remove(saved);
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
    // A double click as the toolkit tells it: a click, then the second press as a double
    // click, and its release; with the left button or the right one.
    void DoubleClick(float x, float y, bool right = false)
    {
        right ? RightClick(x, y) : Click(x, y);
        ToolEvent second = Pointer(x, y, !right);
        second.doubleClick = true;
        if (right) {
            mouse->RightPress(second);
            mouse->RightRelease(Pointer(x, y, false));
            Reload();
        } else {
            mouse->LeftPress(second);
            Release(x, y);
        }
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

TEST_F(CanvasHistoryTest, AGestureAfterAnotherProgramsChangeIsKeptAndToldOnceItEnds)
{
    // Another program changes the saved project; then the user picks a tool and draws, as
    // the window sees it: the window, idle between the events, stores what its panels show
    // (the tool just picked), before the press or in the middle of the drag. Whichever
    // write finds the change, nothing is said before the release (a message box would take
    // the mouse, and the drawing with it); then it is said once. The drawing stays shown
    // and a Save As keeps it.
    struct Other {
        const char* name;
        std::function<void(const std::string& path, const std::string& otherProject)> write;
    };
    const Other others[] = {
        {"a caption changed through the engine",
         [](const std::string& path, const std::string&) {
             sqlite3* db = nullptr;
             ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
             EXPECT_EQ(sqlite3_exec(db, "UPDATE VO SET caption = 'Outside' WHERE id = 1;", nullptr, nullptr, nullptr),
                       SQLITE_OK);
             sqlite3_close(db);
         }},
        {"an earlier copy of the project put over the file",
         [](const std::string& path, const std::string& otherProject) {
             std::filesystem::copy_file(otherProject, path, std::filesystem::copy_options::overwrite_existing);
         }},
    };
    struct Drawing {
        const char* name;
        int tool;
        int frame;   // frame 1 holds a mask of layer 1 (20..50, 20..50) before the drawing
        float x0, y0, x1, y1;
        float insideX, insideY;   // drawn over only by this drawing
    };
    const Drawing drawings[] = {
        {"a rectangle where no mask is (recorded at the press)", TOOL_RECTANGLE, 2, 60, 60, 90, 80, 80, 75},
        {"a brush stroke out of a mask (recorded at the release)", TOOL_BRUSH, 1, 40, 40, 80, 44, 75, 42},
    };
    const char* const kNotice = "Another program changed the project file while it was open.";
    TempDir files{"ombrelix-elsewhere-files"};
    for (const Other& o : others)
        for (const Drawing& d : drawings)
            for (const bool midDrag : {false, true}) {
                const std::string label =
                    std::string(o.name) + ", " + d.name + (midDrag ? ", idle mid-drag" : ", idle before the press");
                SCOPED_TRACE(label);
                Open();
                ProjectSettings panels;
                panels.currentTool = TOOL_VERTEX;
                h->view.settingsToSave = &panels;
                const std::string otherProject = h->dir.file("other.qvo");
                h->prompter.files = {otherProject};
                ASSERT_TRUE(S().SaveAs());
                const std::string saved = h->dir.file("p.qvo");
                h->prompter.files = {saved};
                ASSERT_TRUE(S().SaveAs());
                Show(1);
                Tool(TOOL_RECTANGLE);
                DragFrom(20, 20, 50, 50);
                S().KeepSettings();
                ASSERT_TRUE(h->prompter.Messages().empty());

                o.write(saved, otherProject);
                panels.currentTool = d.tool;
                Show(d.frame);
                Tool(d.tool);
                canvas->settings.brushRadius = 4;
                if (!midDrag)
                    S().KeepSettings();
                Press(d.x0, d.y0);
                Move((d.x0 + d.x1) / 2, (d.y0 + d.y1) / 2, true);
                if (midDrag)
                    S().KeepSettings();
                Move(d.x1, d.y1, true);
                EXPECT_TRUE(h->prompter.Messages().empty()) << "told before the release";
                Release(d.x1, d.y1);
                S().KeepSettings();
                const std::vector<std::string> told = h->prompter.Messages();
                ASSERT_EQ(told.size(), 1u);
                EXPECT_EQ(told[0].rfind(kNotice, 0), 0u) << told[0];
                const VertexList* drawn = S().GetModel()->GetMaskPolygon(1, d.frame);
                ASSERT_NE(drawn, nullptr);
                const BoundingBox box = drawn->GetBoundingBox();
                EXPECT_TRUE(box.xMin <= d.insideX && d.insideX <= box.xMax && box.yMin <= d.insideY &&
                            d.insideY <= box.yMax)
                    << "the drawing is not shown";
                ExpectTheFileHoldsWhatIsShown(files.file("kept.qvo"), label);
            }
}

TEST_F(CanvasHistoryTest, UndoingEveryActionShowsThePositionOfAProjectJustOpened)
{
    Open();
    const int opened = Cursor();
    EXPECT_EQ(opened, 0);
    Tool(TOOL_RECTANGLE);
    DragFrom(10, 10, 40, 40);
    const int top = Top();
    ASSERT_GT(top, 0);
    Undo();
    EXPECT_EQ(Cursor(), opened);
    EXPECT_EQ(Top(), top);
    Redo();
    EXPECT_EQ(Cursor(), top);
}

TEST_F(CanvasHistoryTest, ACommandInTheMiddleOfAGestureFirstGivesItUp)
{
    TempDir files{"ombrelix-gesture-files"};
    // Frame 2 holds layer 1's rectangle (26..56, 24..54) moved there by the last action;
    // frame 3 holds no mask.
    auto setUp = [&] {
        Open();
        ThreeRectangles();
        Show(2);
        Tool(TOOL_MOVE_RESIZE);
        DragFrom(30, 30, 36, 34);
    };
    struct Gesture {
        const char* name;
        int frame;
        std::function<void()> start;    // leaves the gesture under way
        std::function<void()> finish;   // what the user goes on to do after the command
    };
    // A drag: pressed at a and moved to b with the button held; the user goes on to c and
    // lets go there.
    struct Point {
        float x, y;
    };
    auto drag = [this](const char* name, int tool, Point a, Point b, Point c) {
        return Gesture{name, 2,
                       [this, tool, a, b] {
                           Tool(tool);
                           canvas->settings.brushRadius = 3;
                           Press(a.x, a.y);
                           Move(b.x, b.y, true);
                       },
                       [this, c] {
                           Move(c.x, c.y, true);
                           Release(c.x, c.y);
                       }};
    };
    // An outline placed point by point on frame 3: three points, then the fourth and the
    // press that closes it.
    auto outline = [this](const char* name, int tool) {
        return Gesture{name, 3,
                       [this, tool] {
                           Tool(tool);
                           Click(60, 60);
                           Click(90, 60);
                           Click(90, 90);
                       },
                       [this] {
                           Click(60, 90);
                           Click(60, 60);
                       }};
    };
    const Gesture gestures[] = {
        {"a rotation between its two presses", 2,
         [&] {
             Tool(TOOL_ROTATION);
             Click(41, 39);
             Move(80, 39, false);
             Move(80, 70, false);
         },
         [&] {
             Move(90, 80, false);
             Click(90, 80);
         }},
        drag("a move with the button held", TOOL_MOVE_RESIZE, {41, 39}, {50, 45}, {55, 50}),
        drag("a vertex dragged", TOOL_VERTEX, {56, 54}, {64, 60}, {70, 66}),
        drag("a brush stroke", TOOL_BRUSH, {50, 39}, {70, 39}, {75, 45}),
        outline("a polygon being drawn", TOOL_VERTEX),
        outline("a scissors outline", TOOL_SCISSORS),
    };
    struct Command {
        const char* name;
        std::function<void()> prepare;   // before the gesture, on frame 2
        std::function<void()> run;
    };
    const Command commands[] = {
        {"undo", [] {}, [&] { Undo(); }},
        {"redo", [&] { Undo(); }, [&] { Redo(); }},
        {"save as",
         [] {},
         [&] {
             h->prompter.files.push_back(h->dir.file("during.qvo"));
             EXPECT_TRUE(S().SaveAs());
             Reload();
         }},
        {"a rename from the layer panel",
         [] {},
         [&] {
             FrameCommandData data;
             data.layerId = 1;
             data.name = "renamed";
             S().Dispatch(FRAMECMD_SET_NAME, data, CommandSender::LayerPanel);
             Reload();
         }},
        {"a nudge of the mask", [] {}, [&] { canvas->NudgeMask(1, 0); Reload(); }},
        {"a paste onto frame 0",
         [&] { canvas->CopyMask(*canvas->GetSelectedMask()); },
         [&] {
             canvas->selection.first = canvas->selection.last = 0;
             canvas->RunCommand(menu::MaskPaste);
             Reload();
         }},
        {"an erosion of the frame shown",
         [] {},
         [&] {
             canvas->selection.first = canvas->selection.last = canvas->currentFrame;
             canvas->ErodeSelection();
             Reload();
         }},
        {"a save",
         [&] {
             h->prompter.files.push_back(h->dir.file("named.qvo"));
             EXPECT_TRUE(S().SaveAs());
         },
         [&] {
             EXPECT_TRUE(S().Save());
             Reload();
         }},
    };
    for (const Command& command : commands) {
        // What the command makes of the state before a gesture, by the gesture's frame.
        std::map<int, std::string> expectedOn;
        for (const Gesture& gesture : gestures) {
            if (expectedOn.count(gesture.frame))
                continue;
            setUp();
            command.prepare();
            Show(gesture.frame);
            command.run();
            Show(gesture.frame);
            expectedOn[gesture.frame] = h->Snapshot();
        }
        for (const Gesture& gesture : gestures) {
            const std::string label = std::string(gesture.name) + ", then " + command.name;
            const std::string& expected = expectedOn[gesture.frame];

            setUp();
            command.prepare();
            Show(gesture.frame);
            gesture.start();
            ASSERT_TRUE(canvas->GestureUnderWay()) << label;
            command.run();
            EXPECT_FALSE(canvas->GestureUnderWay()) << label;
            const int cursor = Cursor(), top = Top();
            Show(gesture.frame);   // where the command left the frame shown, the user goes back
            gesture.finish();
            // The rest of the gesture records nothing: it was given up.
            EXPECT_EQ(Cursor(), cursor) << label;
            EXPECT_EQ(Top(), top) << label;
            Show(gesture.frame);
            EXPECT_EQ(h->Snapshot(), expected) << label;

            ExpectTheFileHoldsWhatIsShown(files.file("after.qvo"), label);
        }
    }
}

TEST_F(CanvasHistoryTest, AToolKeyInTheMiddleOfAGestureGivesItUpFirst)
{
    // A key of the editing panel pressed while a button is held or a rotation waits for
    // its second press, as the main window hands it on. One that chooses another tool
    // gives the gesture up first, as the commands above do, so that its release does not
    // leave shown what the journal and the file never get; one that chooses the tool in
    // use lets the gesture go on. (While a polygon or an outline is drawn point by point,
    // the panel takes no key at all.)
    TempDir files{"ombrelix-tool-key-files"};
    // Frame 2 holds layer 1's rectangle (26..56, 24..54), frame 3 no mask.
    auto setUp = [&] {
        Open();
        ThreeRectangles();
        Show(2);
        Tool(TOOL_MOVE_RESIZE);
        DragFrom(30, 30, 36, 34);
    };
    struct Point {
        float x, y;
    };
    struct Gesture {
        std::string name;
        int frame;
        int tool;
        std::function<void()> start;    // leaves the gesture under way
        std::function<void()> finish;   // the user goes on and lets go
    };
    // Pressed at a and moved to b with the button held; after the key, on to c and let go.
    auto drag = [this](const char* name, int frame, int tool, bool right, Point a, Point b, Point c) {
        return Gesture{std::string(name) + (right ? " with the right button" : ""), frame, tool,
                       [this, tool, right, a, b] {
                           Tool(tool);
                           canvas->settings.brushRadius = 3;
                           if (right)
                               mouse->RightPress(Pointer(a.x, a.y, false));
                           else
                               Press(a.x, a.y);
                           Move(b.x, b.y, !right);
                       },
                       [this, right, c] {
                           Move(c.x, c.y, !right);
                           if (right) {
                               mouse->RightRelease(Pointer(c.x, c.y, false));
                               Reload();
                           } else {
                               Release(c.x, c.y);
                           }
                       }};
    };
    const Gesture gestures[] = {
        drag("a brush stroke on a frame without a mask", 3, TOOL_BRUSH, false, {60, 60}, {80, 60}, {85, 65}),
        drag("a brush stroke over the mask", 2, TOOL_BRUSH, false, {50, 39}, {70, 39}, {75, 45}),
        drag("a brush stroke erasing", 2, TOOL_BRUSH, true, {40, 39}, {50, 39}, {55, 45}),
        drag("a vertex dragged", 2, TOOL_VERTEX, false, {56, 54}, {64, 60}, {70, 66}),
        drag("a move", 2, TOOL_MOVE_RESIZE, false, {41, 39}, {50, 45}, {55, 50}),
        drag("a resize by a corner", 2, TOOL_MOVE_RESIZE, false, {56, 54}, {64, 60}, {70, 66}),
        drag("a rotation's first press held", 2, TOOL_ROTATION, false, {41, 39}, {80, 39}, {80, 70}),
        {"a rotation waiting for its second press", 2, TOOL_ROTATION,
         [&] {
             Tool(TOOL_ROTATION);
             Click(41, 39);
             Move(80, 39, false);
             Move(80, 70, false);
         },
         [&] { Move(90, 80, false); }},
        drag("a wand fill on a frame without a mask", 3, TOOL_MAGIC_WAND, false, {115, 85}, {112, 83}, {114, 86}),
        drag("a wand removal", 2, TOOL_MAGIC_WAND, true, {40, 39}, {45, 40}, {50, 42}),
        drag("a rectangle on a frame without a mask", 3, TOOL_RECTANGLE, false, {60, 60}, {80, 75}, {85, 80}),
        drag("a rectangle added to the mask", 2, TOOL_RECTANGLE, false, {50, 50}, {70, 60}, {75, 65}),
        drag("a rectangle erased", 2, TOOL_RECTANGLE, true, {20, 20}, {35, 35}, {40, 40}),
        drag("an ellipse on a frame without a mask", 3, TOOL_ELLIPSE, false, {70, 70}, {80, 75}, {85, 80}),
        drag("an ellipse erased", 2, TOOL_ELLIPSE, true, {26, 24}, {36, 34}, {40, 40}),
    };
    struct Key {
        const char* name;
        int tool;   // the tool it chooses, -1 for the panel's buttons
        std::function<void()> run;
    };
    auto toolKey = [this](const char* name, int button, int tool) {
        return Key{name, tool, [this, button] { canvas->RunCommand(button); }};
    };
    // The buttons act on the time line's selection, which the left press makes the frame
    // shown (a right press leaves it).
    auto onFrameShown = [this](std::function<void()> filter) {
        return [this, filter] {
            canvas->selection.first = canvas->selection.last = canvas->currentFrame;
            filter();
            Reload();
        };
    };
    const Key keys[] = {
        toolKey("b", ID_TOOL_BRUSH, TOOL_BRUSH),
        toolKey("m", ID_TOOL_MOVE_RESIZE, TOOL_MOVE_RESIZE),
        toolKey("v", ID_TOOL_VERTEX, TOOL_VERTEX),
        toolKey("w", ID_TOOL_MAGIC_WAND, TOOL_MAGIC_WAND),
        toolKey("r", ID_TOOL_RECTANGLE, TOOL_RECTANGLE),
        toolKey("c", ID_TOOL_ELLIPSE, TOOL_ELLIPSE),
        {"s", -1, onFrameShown([this] { canvas->SimplifySelection(1.0f, 3); })},
        {"e", -1, onFrameShown([this] { canvas->ErodeSelection(); })},
        {"d", -1, onFrameShown([this] { canvas->DilateSelection(); })},
        {"t", -1,
         [this] {
             FrameCommandData data;
             S().Dispatch(FRAMECMD_TRACK_ONE_TARGET, data, CommandSender::EditingPanel);
             Reload();
         }},
    };
    for (const Gesture& gesture : gestures) {
        for (const Key& key : keys) {
            const std::string label = gesture.name + ", then " + key.name;
            const bool goesOn = key.tool == gesture.tool;
            // What the user gets: the gesture as if no key came, or the key's work alone.
            setUp();
            Show(gesture.frame);
            const std::string before = h->Snapshot();
            if (goesOn) {
                gesture.start();
                gesture.finish();
            } else {
                key.run();
            }
            Show(gesture.frame);
            const std::string expected = h->Snapshot();

            setUp();
            Show(gesture.frame);
            gesture.start();
            ASSERT_TRUE(canvas->GestureUnderWay()) << label;
            key.run();
            EXPECT_EQ(canvas->GestureUnderWay(), goesOn) << label;
            const int cursor = Cursor(), top = Top();
            Show(gesture.frame);   // where the key left the frame shown, the user goes back
            gesture.finish();
            Show(gesture.frame);
            EXPECT_EQ(h->Snapshot(), expected) << label;
            // What is shown is the polygon stored, drawn as it stands.
            for (int i = 0; i < canvas->frameMasks.Count(); ++i) {
                const VertexList& shown = *canvas->frameMasks[i];
                const VertexList* stored = S().GetModel()->GetMaskPolygon(shown.GetObjectId(), gesture.frame);
                ASSERT_NE(stored, nullptr) << label;
                EXPECT_EQ(VertexText(shown), VertexText(*stored)) << label;
                EXPECT_TRUE(shown.GetCount() >= 3 && shown.MaskIsPolygonFill()) << label;
            }
            if (goesOn) {
                // One step, which one undo takes back.
                Undo();
                Show(gesture.frame);
                EXPECT_EQ(h->Snapshot(), before) << label;
                Redo();
                Show(gesture.frame);
            } else {
                // The rest of the gesture records nothing: it was given up.
                EXPECT_EQ(Cursor(), cursor) << label;
                EXPECT_EQ(Top(), top) << label;
            }

            ExpectTheFileHoldsWhatIsShown(files.file("after.qvo"), label);
        }
    }
}

TEST_F(CanvasHistoryTest, TheSecondPressOfADoubleClickAddsNothingTheFirstDidNot)
{
    // Each tool works on frame 3 (no mask) or frame 2 (layer 1's rectangle 20..50).
    // Where the second press is told as a double click (the toolkit's way) or, for the
    // tools that place points, comes as a plain press on the point just placed.
    struct Case {
        const char* name;
        int frame;
        int tool;
        std::function<void(bool doubleClick)> gesture;
        int vertices;   // the polygon's points, for the tools that place them (0: any)
        std::function<void()> prepare = [] {};
    };
    // Frame 3 gets a rectangle over the left part of the bright block (100..115, 70..100).
    auto overTheBlock = [&] {
        Tool(TOOL_RECTANGLE);
        DragFrom(100, 70, 115, 100);
    };
    // A bright disc (centre 90, 60, radius 15): the outline of a fill of it, or of a cut
    // of it, is drawn again from the mask's polygon, so a second fill or cut there would
    // change the mask once more.
    auto disc = [&] {
        for (int y = 45; y <= 75; ++y)
            for (int x = 75; x <= 105; ++x)
                if ((x - 90) * (x - 90) + (y - 60) * (y - 60) <= 15 * 15)
                    for (int c = 0; c < 3; ++c)
                        canvas->workingFrame[(static_cast<std::size_t>(y) * S().mediaWidth + x) * 3 + c] = 200;
    };
    // And a rectangle over the disc's upper right part (85..140, 30..65).
    auto overTheDisc = [&] {
        disc();
        Tool(TOOL_RECTANGLE);
        DragFrom(85, 30, 140, 65);
    };
    // A ragged picture, as grass on real footage: a fill of it has an outline that crosses
    // itself, whose own filling, holes filled, is not that filling again.
    auto ragged = [&] {
        const cv::Mat picture = MakeRaggedFrame(S().mediaWidth, S().mediaHeight);
        ASSERT_EQ(picture.total() * 3, canvas->workingFrame.size());
        std::memcpy(canvas->workingFrame.data(), picture.data, canvas->workingFrame.size());
    };
    // And the mask a fill of its dark makes.
    auto raggedMask = [&] {
        ragged();
        Tool(TOOL_MAGIC_WAND);
        Click(95, 60);
    };
    auto twice = [&](float x, float y, bool doubleClick) {
        if (doubleClick) {
            DoubleClick(x, y);
        } else {
            Click(x, y);
            Click(x, y);
        }
    };
    const Case cases[] = {
        {"a polygon's point", 3, TOOL_VERTEX,
         [&](bool doubleClick) {
             Click(60, 60);
             Click(90, 60);
             twice(90, 90, doubleClick);
             Click(60, 90);
             Click(60, 60);   // closes it
         },
         4},
        {"a scissors anchor", 3, TOOL_SCISSORS,
         [&](bool doubleClick) {
             Click(60, 60);
             Click(90, 60);
             twice(90, 90, doubleClick);
             Click(60, 90);
             Click(61, 61);   // closes it, this last anchor kept
         },
         5},
        {"a brush dab on a frame without a mask", 3, TOOL_BRUSH, [&](bool) { DoubleClick(60, 60); }, 0},
        {"a brush dab on the mask's edge", 2, TOOL_BRUSH, [&](bool) { DoubleClick(50, 35); }, 0},
        {"a wand fill on a frame without a mask", 3, TOOL_MAGIC_WAND, [&](bool) { DoubleClick(115, 85); }, 0},
        {"a wand fill of the dark frame around the mask", 2, TOOL_MAGIC_WAND, [&](bool) { DoubleClick(60, 35); },
         0},
        {"a brush's erasing dab on the mask's edge", 2, TOOL_BRUSH, [&](bool) { DoubleClick(50, 35, true); }, 0},
        {"a wide erasing dab on the mask's edge", 2, TOOL_BRUSH,
         [&](bool) {
             canvas->settings.brushRadius = 12;
             DoubleClick(50, 35, true);
         },
         0},
        {"a wand's removal of the block from the mask", 3, TOOL_MAGIC_WAND, [&](bool) { DoubleClick(112, 85, true); },
         0, overTheBlock},
        {"a wand fill of a disc", 3, TOOL_MAGIC_WAND, [&](bool) { DoubleClick(90, 60); }, 0, disc},
        {"a wand fill of a ragged patch", 3, TOOL_MAGIC_WAND, [&](bool) { DoubleClick(95, 60); }, 0, ragged},
        {"a wand's removal of the plain corner from a ragged mask", 3, TOOL_MAGIC_WAND,
         [&](bool) { DoubleClick(130, 20, true); }, 0, raggedMask},
        {"a brush dab on a ragged mask", 3, TOOL_BRUSH, [&](bool) { DoubleClick(5, 2); }, 0, raggedMask},
        {"a brush's erasing dab on a ragged mask", 3, TOOL_BRUSH, [&](bool) { DoubleClick(100, 30, true); }, 0,
         raggedMask},
        {"a wand's removal of a disc from the mask", 3, TOOL_MAGIC_WAND, [&](bool) { DoubleClick(92, 62, true); }, 0,
         overTheDisc},
    };
    for (const bool doubleClick : {true, false}) {
        for (const Case& c : cases) {
            if (!doubleClick && c.vertices == 0)
                continue;   // two clicks of the brush or the wand are two dabs or fills
            const std::string label =
                std::string(c.name) + (doubleClick ? ", a double click" : ", a second click on it");
            Open();
            ThreeRectangles();
            Show(c.frame);
            c.prepare();
            const std::string before = h->Snapshot();
            Tool(c.tool);
            canvas->settings.brushRadius = 3;
            c.gesture(doubleClick);
            Show(c.frame);
            const std::string after = h->Snapshot();
            ASSERT_NE(after, before) << label;
            // No point twice in a row.
            const VertexList* mask = S().GetModel()->GetMaskPolygon(1, c.frame);
            ASSERT_NE(mask, nullptr) << label;
            for (int i = 0; i + 1 < mask->GetCount(); ++i) {
                const Vertex& a = (*mask)[i];
                const Vertex& b = (*mask)[i + 1];
                EXPECT_FALSE(a.x == b.x && a.y == b.y) << label << ": " << VertexText(*mask);
            }
            if (c.vertices > 0) {
                EXPECT_EQ(mask->GetCount(), c.vertices) << label << ": " << VertexText(*mask);
            }
            // One step: one undo gives back the state before the double click.
            Undo();
            Show(c.frame);
            EXPECT_EQ(h->Snapshot(), before) << label;
            Redo();
            Show(c.frame);
            EXPECT_EQ(h->Snapshot(), after) << label;
        }
    }
}

TEST_F(CanvasHistoryTest, APastedMaskIsStoredAsShownAndALayerTakenAwayAndBackGivesItBackExactly)
{
    TempDir files{"ombrelix-paste-files"};
    auto pointsOn = [&](int frame) {
        const VertexList* mask = S().GetModel()->GetMaskPolygon(1, frame);
        return mask ? mask->ToPointArray() : std::vector<float>();
    };
    auto whole = [](const std::vector<float>& points) {
        return std::all_of(points.begin(), points.end(), [](float v) { return v == static_cast<float>(int(v)); });
    };
    struct Case {
        const char* name;
        std::function<void()> copy;   // leaves the mask to copy in the canvas's clipboard
    };
    const Case cases[] = {
        {"a rectangle drawn",
         [&] {
             Tool(TOOL_RECTANGLE);
             DragFrom(30, 20, 70, 60);
             canvas->RunCommand(menu::MaskCopy);
         }},
        // A handle's drag scales the polygon by fractions of pixels.
        {"a rectangle resized by its corner",
         [&] {
             Tool(TOOL_RECTANGLE);
             DragFrom(30, 20, 60, 50);
             Tool(TOOL_MOVE_RESIZE);
             DragFrom(60, 50, 67, 54);
             canvas->RunCommand(menu::MaskCopy);
         }},
        // A tracker's polygon lands between pixels.
        {"a tracked mask",
         [&] {
             auto tracked = std::make_unique<VertexList>(S().GetBuffers()->Find(1), nullptr, 0);
             for (auto [x, y] : {std::pair{30.6f, 20.2f}, {70.4f, 21.7f}, {69.5f, 60.8f}, {31.3f, 59.4f}})
                 tracked->Append(x, y);
             canvas->StoreTrackedMask(1, 0, std::move(tracked));
             Reload();
             canvas->RunCommand(menu::MaskCopy);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        c.copy();
        ASSERT_TRUE(canvas->maskClipboard);
        Show(10);
        canvas->selection.first = 10;
        canvas->selection.last = 20;
        canvas->RunCommand(menu::MaskPaste);
        Reload();
        const std::vector<float> pasted = pointsOn(10);
        ASSERT_FALSE(pasted.empty());
        // The shown polygon is what the file keeps: whole pixels, each the copied
        // coordinate's nearest.
        EXPECT_TRUE(whole(pasted)) << VertexText(pasted);
        VertexList copied(nullptr, *canvas->maskClipboard);
        copied.NormalizeOrientation();
        const std::vector<float> wanted = copied.ToPointArray();
        ASSERT_EQ(pasted.size(), wanted.size());
        for (std::size_t i = 0; i < wanted.size(); ++i)
            EXPECT_LE(std::abs(pasted[i] - wanted[i]), 0.5f) << i;
        for (int f = 10; f <= 20; ++f)
            EXPECT_EQ(pointsOn(f), pasted) << f;
        const std::string shown = h->Snapshot();

        // The layer removed, brought back by undo, removed again by redo and brought back
        // again: the same masks each time.
        FrameCommandData none;
        S().Dispatch(FRAMECMD_DELETE_LAYER, none, CommandSender::LayerPanel);
        ASSERT_EQ(S().GetModel()->FindLayer(1), nullptr);
        for (int round = 0; round < 2; ++round) {
            Undo();
            for (int f = 10; f <= 20; ++f)
                EXPECT_EQ(pointsOn(f), pasted) << f << ", round " << round;
            EXPECT_EQ(h->Snapshot(), shown) << "round " << round;
            if (round == 0) {
                Redo();
                EXPECT_EQ(S().GetModel()->FindLayer(1), nullptr);
            }
        }
        // And the file holds what was shown.
        const std::string saved = files.file("pasted.qvo");
        h->prompter.files.push_back(saved);
        ASSERT_TRUE(S().SaveAs());
        Close();
        SessionHarness reopened;
        ASSERT_TRUE(reopened.session->OpenProject(saved));
        for (int f = 10; f <= 20; ++f) {
            const VertexList* mask = reopened.session->GetModel()->GetMaskPolygon(1, f);
            ASSERT_NE(mask, nullptr) << f;
            EXPECT_EQ(mask->ToPointArray(), pasted) << f;
        }
        reopened.session->CloseProject();
        std::filesystem::remove(saved);
    }
}
