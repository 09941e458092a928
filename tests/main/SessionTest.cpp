// The session without a window: opening media into a new temporary project, moving
// through frames, commands on masks and layers with undo and redo, saving, reopening,
// relocating media, recovering after a killed process, and the inputs that must fail
// without losing anything.

#include "SessionCanvas.h"
#include "SessionSupport.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>

#include "player/tools/MouseProtocol.h"
#include "project/Database.h"
#include "tests/fixtures/FullDisk.h"
#include "tests/fixtures/SqliteShell.h"
#include "tests/fixtures/LockHolder.h"
#include "project/Project.h"
#include "videoio/Decode.h"

using namespace ombrelix;
using namespace ombrelix::test;

namespace {

std::vector<std::string> Query(const std::string& path, const std::string& sql)
{
    std::vector<std::string> out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW) {
                const unsigned char* t = sqlite3_column_text(st, 0);
                out.push_back(t ? reinterpret_cast<const char*>(t) : "NULL");
            }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int ShownIndex(const EditorSession& s)
{
    return ReadFrameIndex(s.VideoPicture(), s.mediaWidth, s.mediaHeight);
}

class SessionTest : public ::testing::Test {
protected:
    SessionMedia& media = SessionMedia::Get();
    SessionHarness h;
    EditorSession& S() { return *h.session; }

    // A new session whose temporary project on the video has a mask on frame 2.
    void NewProjectWithAMask()
    {
        h.Reset();
        ASSERT_TRUE(S().CreateProjectFromMedia(2, media.video));
        h.DrawMask(1, 2, 10, 10);
    }
};

}  // namespace

TEST_F(SessionTest, OpeningMediaMakesATemporaryProjectWithItsFirstLayer)
{
    struct Case {
        const char* label;
        int kind;
        std::string path;
        int expectedKind, frames;
        float rate;
        bool video;
    } cases[] = {
        {"video", 2, media.video, 2, SessionMedia::kFrames, 25.0f, true},
        {"sequence", 3, media.sequenceFrame, 3, 12, 25.0f, true},
        {"image", 1, media.image, 1, 1, 1.0f, false},
        {"dropped image", 0, media.image, 1, 1, 1.0f, false},
        {"dropped video", 0, media.video, 2, SessionMedia::kFrames, 25.0f, true},
        {"sequence of one file", 3, media.image, 1, 1, 1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        h.view.configWrites.clear();
        ASSERT_TRUE(S().CreateProjectFromMedia(c.kind, c.path));
        EXPECT_EQ(S().mediaKind, c.expectedKind);
        EXPECT_EQ(S().frameCount, c.frames);
        EXPECT_FLOAT_EQ(S().mediaFrameRate, c.rate);
        EXPECT_EQ(S().videoOpen, c.video);
        EXPECT_EQ(S().imageOpen, !c.video);
        EXPECT_EQ(S().mediaWidth, 160);
        EXPECT_EQ(S().mediaHeight, 120);
        EXPECT_EQ(S().projectPath, h.TempProject());
        EXPECT_EQ(S().nextLayerId, 2);
        EXPECT_EQ(S().SelectedLayer(), 1);
        EXPECT_FALSE(S().ProjectUnsaved());
        // The temporary file on the disk is a whole project with "Layer 1".
        EXPECT_EQ(Query(h.TempProject(), "SELECT caption FROM VO;"), std::vector<std::string>{"Layer 1"});
        EXPECT_EQ(Query(h.TempProject(), "SELECT nbFrames FROM VIDEO;"),
                  std::vector<std::string>{std::to_string(c.frames)});
        // The configuration names it without the clean-close mark.
        EXPECT_EQ(h.view.configWrites, std::vector<bool>{false});
        EXPECT_EQ(S().AskToSave(), SAVE_NOTHING_ASKED);
        EXPECT_FALSE(S().IsMediaOpen());
        EXPECT_FALSE(Exists(h.TempProject()));
    }
    EXPECT_TRUE(h.prompter.Messages().empty());
}

TEST_F(SessionTest, GoToFrameClampsAndFetchesTheFrame)
{
    ASSERT_TRUE(S().CreateProjectFromMedia(2, media.video));
    const int last = SessionMedia::kFrames - 1;
    struct Case {
        int asked, shown;
    } cases[] = {{-5, 0}, {7, 7}, {last + 10, last}, {3, 3}, {last, last}, {0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(S().GoToFrame(c.asked), c.shown);
        EXPECT_EQ(S().currentFrame, c.shown);
        EXPECT_EQ(ShownIndex(S()), c.shown) << "asked " << c.asked;
        EXPECT_EQ(h.view.frames.back(), c.shown);
    }
    // The go-to command does the same; nothing happens once the media is closed.
    h.Send(FRAMECMD_GOTO_FRAME, CommandSender::Strip, [] { FrameCommandData d; d.frame = 11; return d; }());
    EXPECT_EQ(ShownIndex(S()), 11);
    S().CloseProject();
    h.Send(FRAMECMD_GOTO_FRAME, CommandSender::Strip, [] { FrameCommandData d; d.frame = 4; return d; }());
    EXPECT_EQ(S().currentFrame, 0);
}

TEST_F(SessionTest, SequenceFramesNameTheirFiles)
{
    ASSERT_TRUE(S().CreateProjectFromMedia(3, media.sequenceFrame));
    EXPECT_EQ(S().sequence.first, 1);
    EXPECT_EQ(S().sequence.last, 12);
    h.view.sequenceFiles.clear();
    S().GoToFrame(-5);
    S().GoToFrame(4);
    S().GoToFrame(100);
    EXPECT_EQ(h.view.sequenceFiles, (std::vector<std::string>{media.sequence[0], media.sequence[4], media.sequence[11]}));
}

TEST_F(SessionTest, ImageStaysOnItsOnlyFrame)
{
    ASSERT_TRUE(S().CreateProjectFromMedia(1, media.image));
    EXPECT_EQ(S().GoToFrame(3), 0);
    EXPECT_EQ(S().currentFrame, 0);
    // Playing needs a video or a sequence.
    h.Send(FRAMECMD_PLAY_PAUSE, CommandSender::EditingPanel);
    EXPECT_FALSE(S().IsWorkerRunning());
}

TEST_F(SessionTest, InputsThatAreNotMediaLeaveTheWindowEmpty)
{
    const std::string project = h.dir.file("some.qvo");
    {
        EditorSession other(h.prompter, h.dir.file("other.qvo"));
        ASSERT_TRUE(other.CreateProjectFromMedia(1, media.image));
        other.projectPath = project;
        other.GetProject()->Close();   // the file whole, its log folded in
        std::filesystem::copy_file(h.dir.file("other.qvo"), project);
    }
    struct Case {
        const char* label;
        int kind;
        std::string path;
    } cases[] = {
        {"text named .mp4", 2, media.text},
        {"missing video", 2, h.dir.file("missing.avi")},
        {"text as an image", 1, media.text},
        {"video as a sequence", 3, media.video},
        {"dropped project file", 0, project},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_FALSE(S().CreateProjectFromMedia(c.kind, c.path));
        EXPECT_FALSE(S().IsMediaOpen());
        EXPECT_EQ(S().Decoder(), nullptr);
        EXPECT_EQ(S().GetProject(), nullptr);
        EXPECT_EQ(S().GoToFrame(5), 0);
        EXPECT_FALSE(Exists(h.TempProject()));
    }
    // The dropped project is still a project that opens.
    EXPECT_TRUE(Exists(project));
    EXPECT_TRUE(S().OpenProject(project));
}

TEST_F(SessionTest, CommandsUndoRedoSaveAsAndReopenKeepTheModel)
{
    ASSERT_TRUE(S().CreateProjectFromMedia(2, media.video));
    std::vector<std::string> states{h.Snapshot()};
    auto step = [&] { states.push_back(h.Snapshot()); };

    h.DrawMask(1, 2, 10, 10);
    step();
    h.DrawMask(1, 6, 40, 30);
    step();
    h.Send(FRAMECMD_ADD_LAYER);
    ASSERT_EQ(S().SelectedLayer(), 2);
    step();
    h.DrawMask(2, 3, 60, 50, 30);
    step();
    FrameCommandData name;
    name.name = "car";
    h.Send(FRAMECMD_SET_NAME, CommandSender::EditingPanel, name);
    step();
    FrameCommandData swap;
    swap.layerId = 2;
    swap.otherLayerId = 1;
    h.Send(FRAMECMD_LAYER_UP, CommandSender::LayerPanel, swap);
    step();
    FrameCommandData hide;
    hide.layerId = 1;
    hide.hiddenChar = 'x';  // anything but '0' counts as set
    hide.lockedChar = '0';
    h.Send(FRAMECMD_HIDE_LAYER, CommandSender::LayerPanel, hide);
    step();
    h.Send(FRAMECMD_SHOW_LAYER, CommandSender::LayerPanel, [] { FrameCommandData d; d.layerId = 1; return d; }());
    step();
    // Deleting masks over a one-frame selection asks nothing.
    S().SelectLayer(1);
    S().SetTimeSelection(2, 2);
    h.Send(FRAMECMD_DELETE_MASKS, CommandSender::Canvas);
    step();
    S().SelectLayer(2);
    h.Send(FRAMECMD_DELETE_LAYER, CommandSender::LayerPanel);
    EXPECT_EQ(S().SelectedLayer(), 1);
    step();
    EXPECT_TRUE(h.prompter.shown.empty());
    ASSERT_NE(states.front(), states.back());

    // Undo walks back through every state, redo forward again.
    for (std::size_t i = states.size() - 1; i > 0; --i) {
        ASSERT_TRUE(S().Undo());
        EXPECT_EQ(h.Snapshot(), states[i - 1]) << "after undoing step " << i;
    }
    EXPECT_FALSE(S().GetProject()->CanUndo());
    for (std::size_t i = 1; i < states.size(); ++i) {
        ASSERT_TRUE(S().Redo());
        EXPECT_EQ(h.Snapshot(), states[i]) << "after redoing step " << i;
    }
    // Half-way back, then a new layer continues the ids.
    for (int i = 0; i < 4; ++i)
        S().Undo();
    const std::string undone = h.Snapshot();
    EXPECT_EQ(undone, states[states.size() - 5]);

    ProjectSettings settings;
    settings.zoomFactor = 12;
    settings.alpha = 53;
    settings.currentTool = 5;
    settings.currentFrame = 6;
    settings.currentLayer = 2;
    settings.trackingMode = 3;
    settings.perspective = "layout|x";
    h.view.settingsToSave = &settings;
    const std::string saved = h.dir.file("work.qvo");
    h.prompter.answers = {Prompter::Answer::Yes};
    h.prompter.files = {saved};
    EXPECT_EQ(S().AskToSave(), SAVE_ANSWER_YES);
    EXPECT_FALSE(S().IsMediaOpen());
    EXPECT_FALSE(Exists(h.TempProject()));

    ASSERT_TRUE(S().OpenProject(saved));
    EXPECT_EQ(h.Snapshot(), undone);
    EXPECT_EQ(S().currentSettings, settings);
    EXPECT_EQ(S().currentFrame, 6);
    EXPECT_EQ(S().SelectedLayer(), 2);
    EXPECT_EQ(S().nextLayerId, 3);
    EXPECT_EQ(ShownIndex(S()), 6);
    EXPECT_EQ(S().projectPath, saved);
    EXPECT_TRUE(h.prompter.Messages().empty());
}

TEST_F(SessionTest, UndoAndRedoOfABulkChangeShowOnlyWhereTheyEnd)
{
    // A layer with a mask on every frame, masks pasted over part of it in one step, and
    // the layer removed. Each walk changes the model record by record but shows one
    // frame, the one its last mask record names, with each changed row refreshed once,
    // while the panels are held.
    ASSERT_TRUE(S().CreateProjectFromMedia(2, media.video));
    const int frames = SessionMedia::kFrames;
    for (int f = 0; f < frames; ++f)
        ASSERT_NO_FATAL_FAILURE(h.DrawMask(1, f, 10 + f, 12));
    const std::string drawn = h.Snapshot();
    S().GetProject()->NewUndoStep();
    for (int f = 4; f <= 12; ++f) {
        float xy[] = {50, 40, 90, 40, 90, 80};
        FrameCommandData paste;
        paste.layerId = 1;
        paste.frame = f;
        paste.mask = new VertexList(S().GetBuffers()->Find(1), xy, 3);
        S().Dispatch(FRAMECMD_MASK_DRAWN, paste, CommandSender::Canvas);
        FrameCommandData edit;
        edit.layerId = 1;
        edit.frame = f;
        S().Dispatch(FRAMECMD_MASK_EDITED, edit, CommandSender::Canvas);
    }
    const std::string pasted = h.Snapshot();
    S().SelectLayer(1);
    h.Send(FRAMECMD_DELETE_LAYER, CommandSender::LayerPanel);
    const std::string removed = h.Snapshot();
    ASSERT_NE(removed, pasted);

    struct Case {
        const char* label;
        bool redo;
        const std::string& model;
        int frame;  // the frame of the walk's last mask record
    };
    const Case cases[] = {
        {"undo of the removal", false, pasted, 0},
        {"undo of the paste", false, drawn, 4},
        {"redo of the paste", true, pasted, 12},
        {"redo of the removal", true, removed, frames - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        h.view.frames.clear();
        h.view.masksChanged.clear();
        h.view.onFrameFetched = [&](int) { EXPECT_EQ(h.view.held, 1) << "a frame shown while the panels draw"; };
        h.view.holds = 0;
        ASSERT_TRUE(c.redo ? S().Redo() : S().Undo());
        h.view.onFrameFetched = nullptr;
        EXPECT_EQ(h.Snapshot(), c.model);
        EXPECT_EQ(h.view.frames, std::vector<int>{c.frame});
        EXPECT_EQ(S().currentFrame, c.frame);
        EXPECT_EQ(S().SelectionFirst(), c.frame);
        EXPECT_EQ(S().SelectionLast(), c.frame);
        EXPECT_LE(h.view.masksChanged.size(), 1u);
        EXPECT_EQ(h.view.holds, 2);
        EXPECT_EQ(h.view.held, 0);
    }
    EXPECT_TRUE(h.prompter.Messages().empty());
}

TEST_F(SessionTest, WhatThePanelsShowIsKeptForRecovery)
{
    auto stored = [&](const char* key) {
        const auto v = Query(h.TempProject(), std::string("SELECT value FROM Misc WHERE key = '") + key + "';");
        return v.empty() ? std::string("none") : v[0];
    };
    // A new project stores the panels' settings, not the defaults they may differ from.
    ProjectSettings shown;
    shown.trackingMode = 0;
    shown.vertexRadius = 5;
    h.view.settingsToSave = &shown;
    ASSERT_TRUE(S().CreateProjectFromMedia(2, media.video));
    EXPECT_EQ(stored("trackingMode"), "0");
    EXPECT_EQ(stored("vertexRadius"), "5");

    // Later changes go to the file when the window is idle; a pointer move alone does not.
    h.DrawMask(1, 3, 10, 10);
    shown.mouseX1 = 40;
    S().KeepSettings();
    EXPECT_EQ(stored("mouseX1"), "0");
    shown.currentFrame = 11;
    S().KeepSettings();
    EXPECT_EQ(stored("currentFrame"), "11");
    EXPECT_EQ(stored("mouseX1"), "40");
    const std::string expected = h.Snapshot();

    // After a crash the recovered project shows the same and counts as unsaved.
    h.Reset();
    ASSERT_TRUE(S().OpenProject(h.TempProject(), true));
    EXPECT_EQ(h.Snapshot(), expected);
    EXPECT_EQ(S().currentSettings.currentFrame, 11);
    EXPECT_EQ(S().currentFrame, 11);
    EXPECT_EQ(S().currentSettings.trackingMode, 0);
    EXPECT_TRUE(S().ProjectUnsaved());
    h.prompter.shown.clear();
    h.prompter.answers = {Prompter::Answer::Cancel};
    EXPECT_EQ(S().AskToSave(), SAVE_ANSWER_CANCEL);
    EXPECT_EQ(h.prompter.shown.size(), 1u);
    EXPECT_TRUE(S().IsMediaOpen());
    EXPECT_TRUE(Exists(h.TempProject()));
    h.view.settingsToSave = nullptr;
}

TEST_F(SessionTest, DeletingMasksOverSeveralFramesAsksFirst)
{
    ASSERT_TRUE(S().CreateProjectFromMedia(2, media.video));
    h.DrawMask(1, 2, 10, 10);
    h.DrawMask(1, 5, 10, 10);
    const std::string before = h.Snapshot();
    const int journal = S().GetProject()->historyTop();
    S().SetTimeSelection(0, 8);
    h.prompter.answers = {Prompter::Answer::No};
    h.Send(FRAMECMD_DELETE_MASKS, CommandSender::Canvas);
    ASSERT_EQ(h.prompter.shown.size(), 1u);
    EXPECT_EQ(h.prompter.shown[0].text, "Do you really want to delete the selected masks?");
    EXPECT_EQ(h.Snapshot(), before);
    EXPECT_EQ(S().GetProject()->historyTop(), journal);

    h.prompter.answers = {Prompter::Answer::Yes};
    h.Send(FRAMECMD_DELETE_MASKS, CommandSender::Canvas);
    EXPECT_FALSE(S().GetModel()->HasMask(1, 2));
    EXPECT_FALSE(S().GetModel()->HasMask(1, 5));
    S().Undo();
    EXPECT_EQ(h.Snapshot(), before);
}

TEST_F(SessionTest, TheCanvasCanDeleteTheMasksOfFramesItNames)
{
    // An edit that left too little of a mask removes that frame's mask only, whatever the
    // time line selects, without a question, inside the undo step the edit opened.
    ASSERT_TRUE(S().CreateProjectFromMedia(2, media.video));
    h.DrawMask(1, 2, 10, 10);
    h.DrawMask(1, 3, 10, 10);
    h.DrawMask(1, 5, 10, 10);
    const std::string before = h.Snapshot();
    S().SetTimeSelection(0, 8);
    S().GetProject()->NewUndoStep();
    FrameCommandData data;
    data.layerId = 1;
    data.spanFirst = data.spanLast = 3;
    data.rangeGiven = true;
    h.Send(FRAMECMD_DELETE_MASKS, CommandSender::Canvas, data);
    EXPECT_TRUE(h.prompter.shown.empty());
    EXPECT_TRUE(S().GetModel()->HasMask(1, 2));
    EXPECT_FALSE(S().GetModel()->HasMask(1, 3));
    EXPECT_TRUE(S().GetModel()->HasMask(1, 5));
    S().Undo();
    EXPECT_EQ(h.Snapshot(), before);
    // Only the canvas names frames: from the layer panel the selection counts.
    S().SetTimeSelection(0, 8);
    h.prompter.answers = {Prompter::Answer::No};
    h.Send(FRAMECMD_DELETE_MASKS, CommandSender::LayerPanel, data);
    EXPECT_EQ(h.prompter.shown.size(), 1u);
    EXPECT_EQ(h.Snapshot(), before);
}

TEST_F(SessionTest, CommandsFromTheWrongSenderOrWithoutMediaChangeNothing)
{
    // A new mask from anyone but the canvas is dropped (and freed).
    ASSERT_TRUE(S().CreateProjectFromMedia(2, media.video));
    const std::string before = h.Snapshot();
    for (CommandSender sender : {CommandSender::LayerPanel, CommandSender::EditingPanel, CommandSender::None}) {
        float xy[] = {1, 1, 9, 1, 9, 9};
        FrameCommandData data;
        data.layerId = 1;
        data.frame = 1;
        data.mask = new VertexList(S().GetBuffers()->Find(1), xy, 3);
        S().Dispatch(FRAMECMD_MASK_DRAWN, data, sender);
        EXPECT_EQ(data.mask, nullptr);
    }
    EXPECT_EQ(h.Snapshot(), before);
    // A depth swap without a neighbour, undefined codes and codes past the last.
    for (int code : {8, 9, 12, 18, 59, 60, 62, 1000}) {
        FrameCommandData data;
        data.layerId = 1;
        data.otherLayerId = -1;
        S().Dispatch(code, data, CommandSender::LayerPanel);
    }
    EXPECT_EQ(h.Snapshot(), before);
    EXPECT_FALSE(S().ProjectUnsaved());

    // With nothing open, a new mask is freed as well.
    S().CloseProject();
    float xy[] = {1, 1, 9, 1, 9, 9};
    FrameCommandData data;
    data.mask = new VertexList(nullptr, xy, 3);
    S().Dispatch(FRAMECMD_MASK_DRAWN, data, CommandSender::Canvas);
    EXPECT_EQ(data.mask, nullptr);
}

TEST_F(SessionTest, ReplacingAMaskJournalsTheDeletionFirst)
{
    ASSERT_TRUE(S().CreateProjectFromMedia(2, media.video));
    h.DrawMask(1, 4, 10, 10);
    const std::string first = h.Snapshot();
    h.DrawMask(1, 4, 50, 50);
    EXPECT_NE(h.Snapshot(), first);
    S().Undo();
    EXPECT_EQ(h.Snapshot(), first);
}

TEST_F(SessionTest, YesThenAFailedOrCancelledSaveAsKeepsEverything)
{
    ASSERT_TRUE(S().CreateProjectFromMedia(2, media.video));
    h.DrawMask(1, 3, 10, 10);
    const std::string model = h.Snapshot();

    // The file chooser is cancelled.
    h.prompter.answers = {Prompter::Answer::Yes};
    EXPECT_EQ(S().AskToSave(), SAVE_ANSWER_CANCEL);
    EXPECT_TRUE(S().IsMediaOpen());
    EXPECT_TRUE(Exists(h.TempProject()));
    EXPECT_TRUE(S().ProjectUnsaved());

    // Folders the copy cannot be written into: one without write permission (unless
    // the tests run with rights that ignore it) and a path under a plain file.
    const std::string locked = h.dir.file("locked");
    std::filesystem::create_directory(locked);
    ::chmod(locked.c_str(), 0500);
    std::vector<std::string> targets{h.dir.file("plain") + "/work.qvo"};
    std::ofstream(h.dir.file("plain")) << "x";
    if (::access(locked.c_str(), W_OK) != 0)
        targets.push_back(locked + "/work.qvo");
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        h.prompter.shown.clear();
        h.prompter.answers = {Prompter::Answer::Yes};
        h.prompter.files = {target};
        EXPECT_EQ(S().AskToSave(), SAVE_ANSWER_CANCEL);
        EXPECT_FALSE(h.prompter.Messages().empty());  // the failure is reported
        EXPECT_TRUE(S().IsMediaOpen());
        EXPECT_EQ(S().projectPath, h.TempProject());
        EXPECT_TRUE(Exists(h.TempProject()));
        EXPECT_FALSE(Exists(target));
        EXPECT_TRUE(S().ProjectUnsaved());
        EXPECT_EQ(h.Snapshot(), model);
    }
    ::chmod(locked.c_str(), 0700);

    // Cancel leaves it all as it was; No drops the edit and closes.
    h.prompter.answers = {Prompter::Answer::Cancel};
    EXPECT_EQ(S().AskToSave(), SAVE_ANSWER_CANCEL);
    EXPECT_TRUE(S().IsMediaOpen());
    h.prompter.answers = {Prompter::Answer::No};
    EXPECT_EQ(S().AskToSave(), SAVE_ANSWER_NO);
    EXPECT_FALSE(S().IsMediaOpen());
    EXPECT_FALSE(Exists(h.TempProject()));
}

TEST_F(SessionTest, AFailedSaveIsReportedAndStaysUnsaved)
{
    ASSERT_TRUE(S().CreateProjectFromMedia(2, media.video));
    const std::string saved = h.dir.file("named.qvo");
    h.prompter.files = {saved};
    ASSERT_TRUE(S().SaveAs());
    ASSERT_EQ(S().projectPath, saved);
    for (int f = 0; f < SessionMedia::kFrames; ++f)
        h.DrawMask(1, f, 5.0f + f, 5.0f, 60.0f);
    // The file loses a table under the program's own connection (another program's
    // write is refused before any save): the masks have nowhere to go.
    ASSERT_NO_THROW(S().GetProject()->Connection()->ExecuteScript("DROP TABLE VOP;"));
    h.prompter.shown.clear();
    EXPECT_FALSE(S().Save());
    EXPECT_FALSE(h.prompter.Messages().empty());
    EXPECT_TRUE(S().ProjectUnsaved());
    // Closing then asks, and a Yes whose save fails keeps the project open.
    h.prompter.answers = {Prompter::Answer::Yes};
    EXPECT_EQ(S().AskToSave(), SAVE_ANSWER_CANCEL);
    EXPECT_TRUE(S().IsMediaOpen());
}

TEST_F(SessionTest, AMaskMovedFarOutsideTheFrameIsSavedWhereItIsShown)
{
    // At zoom 0.1, 250 screen pixels are 2,500 frame pixels: the move tool stops the mask
    // where a project file can keep it, and the file reopens with the outline shown.
    ASSERT_TRUE(S().CreateProjectFromMedia(2, media.video));
    // A mask large enough that a press at its centre at this zoom takes no handle.
    const float side = static_cast<float>(std::min(S().mediaWidth, S().mediaHeight) - 20);
    h.DrawMask(1, 0, 10, 10, side);
    ThreadNotes notes;
    SessionCanvas canvas;
    canvas.Link(S(), notes);
    canvas.settings.currentTool = TOOL_MOVE_RESIZE;
    canvas.geometry.zoom = 0.1;
    canvas.currentFrame = 0;
    canvas.LoadFrameMasks(0);
    ToolEvent e;
    e.x = e.y = 10.0f + side / 2;
    e.windowX = e.windowY = 10 + static_cast<int>(side / 2);
    e.leftDown = true;
    MouseProtocol mouse(canvas);
    mouse.LeftPress(e);
    for (int k = 0; k < 25; ++k) {
        e.windowX += 10;
        e.windowY += 10;
        mouse.Motion(e);
    }
    mouse.LeftRelease(e);
    const VertexList* moved = S().GetModel()->GetMaskPolygon(1, 0);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->GetBoundingBox().xMax, 2 * S().mediaWidth);
    EXPECT_EQ(moved->GetBoundingBox().yMax, 2 * S().mediaHeight);
    const std::string shown = h.Snapshot();

    const std::string saved = h.dir.file("far.qvo");
    h.prompter.files = {saved};
    ASSERT_TRUE(S().SaveAs());
    EXPECT_TRUE(h.prompter.Messages().empty());
    EXPECT_FALSE(S().ProjectUnsaved());
    canvas.Unlink();
    S().CloseProject();
    ASSERT_TRUE(S().OpenProject(saved));
    EXPECT_EQ(h.Snapshot(), shown);
    EXPECT_TRUE(h.prompter.Messages().empty());
}

TEST_F(SessionTest, ASaveThatCannotStoreAnEditSaysSoAndStaysUnsaved)
{
    ASSERT_TRUE(S().CreateProjectFromMedia(2, media.video));
    h.DrawMask(1, 2, 10, 10);
    const std::string saved = h.dir.file("kept.qvo");
    h.prompter.files = {saved};
    ASSERT_TRUE(S().SaveAs());
    const std::vector<std::string> stored = Query(saved, "SELECT vertices FROM VOP;");
    ASSERT_EQ(stored.size(), 1u);
    // An edit no project file keeps reaches the journal, as a faulty tool would send it.
    S().GetProject()->NewUndoStep();
    S().GetProject()->RecordMaskChanged(1, 2, 4, stored[0], 4, "10,10,99999,10,30,30,10,30", false, false);
    h.prompter.shown.clear();
    EXPECT_FALSE(S().Save());
    EXPECT_EQ(h.prompter.Messages(),
              std::vector<std::string>{"Some changes cannot be stored in the project file, so the project was not "
                                       "saved.\nUndo the last changes, then save again"});
    EXPECT_TRUE(S().ProjectUnsaved());
    EXPECT_EQ(Query(saved, "SELECT vertices FROM VOP;"), stored);
    EXPECT_EQ(Query(saved, "SELECT count(*) FROM HISTORY;"), std::vector<std::string>{"4"});
    // With the edit undone, the project saves.
    ASSERT_TRUE(S().Undo());
    h.prompter.shown.clear();
    EXPECT_TRUE(S().Save());
    EXPECT_TRUE(h.prompter.Messages().empty());
    EXPECT_FALSE(S().ProjectUnsaved());
    EXPECT_EQ(Query(saved, "SELECT vertices FROM VOP;"), stored);
}

TEST_F(SessionTest, MovedMediaIsLocatedThroughTheChooser)
{
    const std::string moved = h.dir.file("clip.avi");
    std::filesystem::copy_file(media.video, moved);
    ASSERT_TRUE(S().CreateProjectFromMedia(2, moved));
    h.DrawMask(1, 2, 10, 10);
    const std::string model = h.Snapshot();
    const std::string saved = h.dir.file("moved.qvo");
    h.prompter.files = {saved};
    ASSERT_TRUE(S().SaveAs());
    S().CloseProject();
    const std::string elsewhere = h.dir.file("elsewhere.avi");
    std::filesystem::rename(moved, elsewhere);

    // Cancelling the chooser leaves the window empty and the project file as it was.
    h.prompter.shown.clear();
    EXPECT_FALSE(S().OpenProject(saved));
    EXPECT_FALSE(S().IsMediaOpen());
    EXPECT_EQ(S().GetProject(), nullptr);
    ASSERT_GE(h.prompter.shown.size(), 2u);
    EXPECT_EQ(h.prompter.shown[0].text, "The video of the project cannot be found:\n\t" + moved + "\nPlease locate it");
    EXPECT_EQ(h.prompter.shown[1].kind, "file");
    EXPECT_EQ(h.prompter.shown[1].text, "Locate the video file");
    EXPECT_TRUE(Exists(saved));

    // A missing choice asks again with its name; the right file opens the project.
    h.prompter.shown.clear();
    h.prompter.files = {h.dir.file("nowhere.avi"), elsewhere};
    ASSERT_TRUE(S().OpenProject(saved));
    EXPECT_EQ(h.prompter.Messages().size(), 2u);
    EXPECT_EQ(h.prompter.Messages()[1],
              "The video of the project cannot be found:\n\t" + h.dir.file("nowhere.avi") + "\nPlease locate it");
    EXPECT_EQ(h.Snapshot(), model);
    EXPECT_EQ(S().mediaPath, elsewhere);
}

TEST_F(SessionTest, BadProjectFilesAreReportedAndKept)
{
    // What is no project at all is said to be none.
    const struct {
        const char* name;
        std::string bytes;
        std::string why;
    } strangers[] = {
        {"notes.qvo", "this is not a project file at all, not even close",
         "This file is not an Ombrelix project.\nIt cannot be opened"},
        {"empty.qvo", "", "This file is empty: it is not an Ombrelix project.\nIt cannot be opened"},
    };
    for (const auto& stranger : strangers) {
        const std::string path = h.dir.file(stranger.name);
        std::ofstream(path, std::ios::binary) << stranger.bytes;
        h.prompter.shown.clear();
        EXPECT_FALSE(S().OpenProject(path));
        EXPECT_EQ(h.prompter.Messages(),
                  std::vector<std::string>{"Problem when opening the project file\n" + path + "\n\n" + stranger.why});
        EXPECT_TRUE(ReadBytes(path) == stranger.bytes);
        EXPECT_FALSE(S().IsMediaOpen());
    }

    // Damage among the mask rows: told the same way, once.
    const std::string damaged = h.dir.file("damaged.qvo");
    ASSERT_TRUE(S().CreateProjectFromMedia(2, media.video));
    h.prompter.files = {damaged};
    ASSERT_TRUE(S().SaveAs());
    S().CloseProject();
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(damaged.c_str(), &db), SQLITE_OK);
        const std::string fill =
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(SessionMedia::kFrames - 1) +
            ") INSERT INTO VOP (timeCode, id_VO, vertexCount, vertices, leftKeyFrame, rightKeyFrame) "
            "SELECT i, 1, 3, '1,1,9,1,9,9' || replace(printf('%.700c', 'x'), 'x', ',0'), "
            "'0', '0' FROM n; PRAGMA wal_checkpoint(TRUNCATE);";
        EXPECT_EQ(sqlite3_exec(db, ("DELETE FROM VOP;" + fill).c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    const std::vector<std::string> leaf = Query(
        damaged, "SELECT pageno FROM dbstat WHERE name = 'VOP' AND pagetype = 'leaf' ORDER BY pageno LIMIT 1 OFFSET 2;");
    ASSERT_EQ(leaf.size(), 1u);
    {
        const int size = std::stoi(Query(damaged, "PRAGMA page_size;").at(0));
        std::fstream f(damaged, std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(static_cast<std::streamoff>(std::stoi(leaf[0]) - 1) * size);
        const std::string junk(static_cast<std::size_t>(size), '\xA5');
        f.write(junk.data(), size);
    }
    const std::string damagedBytes = ReadBytes(damaged);
    h.prompter.shown.clear();
    EXPECT_FALSE(S().OpenProject(damaged));
    EXPECT_EQ(h.prompter.Messages(),
              std::vector<std::string>{"Problem when opening the project file\n" + damaged +
                                       "\n\nThis project file is damaged.\nIt cannot be opened"});
    EXPECT_FALSE(S().IsMediaOpen());
    EXPECT_TRUE(ReadBytes(damaged) == damagedBytes) << "the refused file changed";

    EXPECT_FALSE(S().OpenProject(h.dir.file("gone.qvo")));
    EXPECT_EQ(h.prompter.Messages().back(), "Project cannot be found");

    // A project whose media no longer decodes: a message and an empty window.
    const std::string broken = h.dir.file("broken.avi");
    std::filesystem::copy_file(media.video, broken);
    ASSERT_TRUE(S().CreateProjectFromMedia(2, broken));
    const std::string saved = h.dir.file("broken.qvo");
    h.prompter.files = {saved};
    ASSERT_TRUE(S().SaveAs());
    S().CloseProject();
    std::filesystem::copy_file(media.text, broken, std::filesystem::copy_options::overwrite_existing);
    EXPECT_FALSE(S().OpenProject(saved));
    EXPECT_EQ(h.prompter.Messages().back(),
              "Cannot open the video file\n" + broken + "\n\n(Invalid data found when processing input)");
    EXPECT_FALSE(S().IsMediaOpen());
    EXPECT_EQ(S().Decoder(), nullptr);
    EXPECT_TRUE(Exists(saved));
}

TEST_F(SessionTest, AProjectInAFolderThatTakesNoFileIsRefusedSayingSo)
{
    // A saved project, writable by the one who opens it, in a folder that takes no file.
    const std::string folder = h.dir.file("locked");
    std::filesystem::create_directory(folder);
    const std::string saved = folder + "/work.qvo";
    ASSERT_TRUE(S().CreateProjectFromMedia(2, media.video));
    h.DrawMask(1, 3, 10, 10);
    h.prompter.files = {saved};
    ASSERT_TRUE(S().SaveAs());
    S().CloseProject();
    const std::string bytes = ReadBytes(saved);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(saved.c_str(), 65534, 65534), 0);
        for (const std::filesystem::path& open : {h.dir.path(), media.dir.path()})
            ::chmod(open.c_str(), 0755);
    }
    ::chmod(folder.c_str(), 0555);
    WherePermissionsHold([&] {
        h.prompter.shown.clear();
        EXPECT_FALSE(S().OpenProject(saved));
        EXPECT_EQ(h.prompter.Messages(),
                  std::vector<std::string>{"Problem when opening the project file\n" + saved +
                                           "\n\nIts folder cannot be written (Permission denied).\nIt cannot be "
                                           "opened"});
        EXPECT_FALSE(S().IsMediaOpen());
    });
    ::chmod(folder.c_str(), 0755);
    EXPECT_TRUE(ReadBytes(saved) == bytes) << "the refused project changed";
}

TEST_F(SessionTest, AProjectWhoseOpeningTheWindowStopsIsNotOpenedAndStaysAsItWas)
{
    // A video long enough that reading it to index its frames asks the window several
    // times whether to go on; the window is closed while the video is read, while the
    // project's file is read, or at the load's last look, as it ends: nothing is written
    // to the file, not even its time changes.
    const std::string video = h.dir.file("long.avi");
    VideoRecipe recipe;
    recipe.frames = 300;
    std::string error;
    ASSERT_TRUE(WriteVideo(video, recipe, &error)) << error;
    ASSERT_TRUE(S().CreateProjectFromMedia(2, video));
    h.DrawMask(1, 3, 20, 20);
    const std::string saved = h.dir.file("long.qvo");
    h.prompter.files = {saved};
    ASSERT_TRUE(S().SaveAs());
    S().CloseProject();
    const std::string before = ReadBytes(saved);
    struct stat written {};
    ASSERT_EQ(::stat(saved.c_str(), &written), 0);
    int percent = -1;
    h.prompter.onProgress = [&](int p) { percent = p; };
    const struct Moment {
        const char* label;
        std::function<bool()> closed;
    } moments[] = {
        {"the video is read", [&] { return h.prompter.busy == "Parsing video... Please wait"; }},
        {"the project's file is read", [&] { return h.prompter.busy == "Loading project..."; }},
        {"the load ends", [&] { return h.prompter.busy == "Loading project..." && percent == 100; }},
    };
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.label);
        h.prompter.shown.clear();
        percent = -1;
        int asked = 0;
        h.view.keepLoading = [&] {
            ++asked;
            return !moment.closed();
        };
        EXPECT_FALSE(S().OpenProject(saved));
        EXPECT_GT(asked, 0);
        EXPECT_TRUE(h.prompter.Messages().empty());
        EXPECT_EQ(h.prompter.busy, "");
        EXPECT_FALSE(S().IsMediaOpen());
        EXPECT_EQ(S().GetProject(), nullptr);
        EXPECT_TRUE(ReadBytes(saved) == before) << "the file changed";
        struct stat now {};
        ASSERT_EQ(::stat(saved.c_str(), &now), 0);
        EXPECT_EQ(std::make_pair(now.st_mtim.tv_sec, now.st_mtim.tv_nsec),
                  std::make_pair(written.st_mtim.tv_sec, written.st_mtim.tv_nsec));
    }
    h.view.keepLoading = nullptr;
    h.prompter.onProgress = nullptr;
    // Nor does an opening that the window lets end, then a close.
    EXPECT_TRUE(S().OpenProject(saved));
    S().CloseProject();
    EXPECT_TRUE(ReadBytes(saved) == before) << "the file changed";
    struct stat now {};
    ASSERT_EQ(::stat(saved.c_str(), &now), 0);
    EXPECT_EQ(std::make_pair(now.st_mtim.tv_sec, now.st_mtim.tv_nsec),
              std::make_pair(written.st_mtim.tv_sec, written.st_mtim.tv_nsec));
}

TEST_F(SessionTest, ATemporaryProjectThatFailsToLoadIsNeverDeleted)
{
    const std::string gone = h.dir.file("gone.avi");
    const struct Case {
        const char* name;
        std::string media;
    } cases[] = {
        // Without any layer it cannot be loaded.
        {"no layer", media.video},
        // Its media went away and the chooser that would locate it is cancelled.
        {"media gone", gone},
    };
    const std::string aside = h.dir.file("unsaved-1.qvo");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        S().CloseProject();
        std::filesystem::remove(aside);
        {
            Project work(h.prompter, 5, 160, 120, 2, 25.0f, ProjectSettings{}, h.TempProject(), c.media, "clip.avi");
        }
        const std::string bytes = ReadBytes(h.TempProject());
        h.prompter.files.clear();
        h.prompter.shown.clear();
        EXPECT_FALSE(S().OpenProject(h.TempProject(), true));
        EXPECT_FALSE(S().IsMediaOpen());
        // It goes aside at once, where the user is told, as it was.
        ASSERT_FALSE(h.prompter.Messages().empty());
        EXPECT_EQ(h.prompter.Messages().back(), KeptIn(aside));
        EXPECT_FALSE(Exists(h.TempProject()));
        EXPECT_TRUE(ReadBytes(aside) == bytes) << "the work set aside changed";
        // A new media afterwards leaves it as it is.
        ASSERT_TRUE(S().CreateProjectFromMedia(2, media.video));
        EXPECT_TRUE(ReadBytes(aside) == bytes) << "the work set aside changed";
    }
}

TEST_F(SessionTest, WorkSetAsideTakesAFreeNameAndReplacesNothing)
{
    // A run that dies with work in the temporary project: its file and its log stay as
    // the edits left them (a closing connection would fold the log into the file).
    ASSERT_TRUE(S().CreateProjectFromMedia(2, media.video));
    // Enough of them that the file must grow to take its log.
    for (int k = 0; k < 150; ++k)
        h.DrawMask(1, k % SessionMedia::kFrames, 10.0f + k % 7, 10.0f + k % 5);
    const std::string edited = h.Snapshot();
    const std::string file = ReadBytes(h.TempProject());
    const std::string log = ReadBytes(h.TempProject() + "-wal");
    ASSERT_FALSE(log.empty());
    h.Reset();

    // The log is folded into the file set aside, so that the file named to the user holds
    // the work by itself; on a full disk it cannot be, and goes along, named too.
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "a full disk" : "room on the disk");
        h.Reset();
        std::ofstream(h.TempProject(), std::ios::binary) << file;
        std::ofstream(h.TempProject() + "-wal", std::ios::binary) << log;
        // Names already taken: by earlier work, or by a log, an index or a journal alone,
        // which would be read with a project put under that name.
        const struct Taken {
            std::string path, bytes;
        } taken[] = {{h.dir.file("unsaved-1.qvo"), "earlier work"},
                     {h.dir.file("unsaved-2.qvo-wal"), "a log"},
                     {h.dir.file("unsaved-3.qvo-shm"), "an index"},
                     {h.dir.file("unsaved-4.qvo-journal"), "a journal"}};
        const std::string aside = h.dir.file("unsaved-5.qvo");
        for (const char* suffix : {"", "-wal", "-shm"})
            std::filesystem::remove(aside + suffix);
        for (const Taken& t : taken)
            std::ofstream(t.path, std::ios::binary) << t.bytes;
        h.prompter.shown.clear();
        {
            FullDisk disk;
            if (full)
                disk.Fill();
            S().SetLeftWorkAside();
        }
        std::string told = KeptIn(aside);
        if (full)
            told += "\n\nPart of it is in the file " + aside + "-wal beside it: keep the two files together.";
        EXPECT_EQ(h.prompter.Messages(), std::vector<std::string>{told});
        EXPECT_FALSE(Exists(h.TempProject()));
        EXPECT_FALSE(Exists(h.TempProject() + "-wal"));
        EXPECT_EQ(Exists(aside + "-wal"), full);
        if (full)
            EXPECT_TRUE(ReadBytes(aside + "-wal") == log) << "the log of the work set aside changed";
        for (const Taken& t : taken)
            EXPECT_TRUE(ReadBytes(t.path) == t.bytes) << t.path;
        const std::string setAside = ReadBytes(aside);

        // Once set aside there is nothing more to set aside, and new projects leave it
        // alone.
        h.prompter.shown.clear();
        S().SetLeftWorkAside();
        EXPECT_TRUE(h.prompter.shown.empty());
        ASSERT_TRUE(S().CreateProjectFromMedia(2, media.video));
        h.prompter.answers = {Prompter::Answer::No};
        S().AskToSave();
        EXPECT_TRUE(ReadBytes(aside) == setAside) << "the work set aside changed";
        // Where it was folded in, the file copied alone is the work.
        const std::string opened = full ? aside : h.dir.file("copied alone.qvo");
        if (!full)
            std::filesystem::copy_file(aside, opened, std::filesystem::copy_options::overwrite_existing);
        // Its edits are offered, and taken.
        h.prompter.answers = {Prompter::Answer::Yes};
        ASSERT_TRUE(S().OpenProject(opened));
        h.prompter.answers.clear();
        EXPECT_EQ(h.Snapshot(), edited);
        S().CloseProject();
    }
}

TEST_F(SessionTest, WorkSetAsideTakesTheJournalOfATransactionLeftUnfinishedAlong)
{
    // A run that died inside a transaction in the rollback journal's mode: pages of it went
    // into the temporary project already, and the journal beside it holds what puts the
    // file back. Setting the work aside puts nothing back unjudged: the file and its
    // journal move together as they are, and the opening of the file set aside judges the
    // journal before it puts it back.
    ASSERT_TRUE(S().CreateProjectFromMedia(2, media.video));
    h.DrawMask(1, 0, 10.0f, 10.0f);
    const std::string edited = h.Snapshot();
    const std::string file = ReadBytes(h.TempProject());
    const std::string log = ReadBytes(h.TempProject() + "-wal");
    h.Reset();
    std::ofstream(h.TempProject(), std::ios::binary) << file;
    std::ofstream(h.TempProject() + "-wal", std::ios::binary) << log;
    // The shell folds the log in as it leaves the log's mode, then begins.
    ASSERT_TRUE(KilledInsideATransaction(h.TempProject(),
                                         "CREATE TABLE scrap (x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT "
                                         "i + 1 FROM n WHERE i < 300) INSERT INTO scrap SELECT printf('%.2000c', "
                                         "'x') FROM n;"));
    ASSERT_TRUE(Exists(h.TempProject() + "-journal"));
    const std::string crashed = ReadBytes(h.TempProject()), journal = ReadBytes(h.TempProject() + "-journal");

    const std::string aside = h.dir.file("unsaved-1.qvo");
    h.prompter.shown.clear();
    S().SetLeftWorkAside();
    EXPECT_EQ(h.prompter.Messages(),
              std::vector<std::string>{KeptIn(aside) + "\n\nPart of it is in the file " + aside +
                                       "-journal beside it: keep the two files together."});
    EXPECT_FALSE(Exists(h.TempProject()));
    EXPECT_FALSE(Exists(h.TempProject() + "-journal"));
    EXPECT_TRUE(ReadBytes(aside) == crashed) << "the work set aside changed";
    EXPECT_TRUE(ReadBytes(aside + "-journal") == journal) << "its journal changed";

    // Its edits are offered, and taken.
    h.prompter.answers = {Prompter::Answer::Yes};
    ASSERT_TRUE(S().OpenProject(aside));
    h.prompter.answers.clear();
    EXPECT_EQ(h.Snapshot(), edited);
    S().CloseProject();
    EXPECT_FALSE(Exists(aside + "-journal"));
}

namespace {

// A file as it lies on the disk, in a few words: its length, a digest of its bytes and the
// time of its last change.
std::string BytesAndTime(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return "(none)";
    return std::to_string(st.st_size) + " bytes, digest " + std::to_string(std::hash<std::string>{}(ReadBytes(path))) +
           ", changed at " + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}

// What a project file holds together with its log (but without any rollback journal
// beside it), read from a copy of the two in a folder of their own: whether it is whole,
// and its layers and journal rows.
std::string WithItsLog(const std::string& path, const std::string& scratch)
{
    namespace fs = std::filesystem;
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    const std::string copy = (fs::path(scratch) / "copy.qvo").string();
    fs::copy_file(path, copy);
    if (Exists(path + "-wal"))
        fs::copy_file(path + "-wal", copy + "-wal");
    const std::vector<std::string> check = Query(copy, "PRAGMA integrity_check;");
    const std::vector<std::string> held = Query(copy, "SELECT (SELECT count(*) FROM VO) || ' layers, ' || "
                                                      "(SELECT count(*) FROM HISTORY) || ' journal rows';");
    return (check == std::vector<std::string>{"ok"} ? "whole, " : "not whole, ") + (held.empty() ? "" : held[0]);
}

}  // namespace

TEST_F(SessionTest, AJournalPutBesideTheOpenProjectIsNeverPlayedIntoIt)
{
    // A project in the log's mode; another program works in a copy of it, is killed inside
    // a transaction, and its journal is moved beside the project. In the log's mode the
    // engine never reads a rollback journal, but it takes one that lies beside the file as
    // the file's own once it leaves that mode, or opens the file anew: the journal would
    // be played into the project, unjudged, putting the copy's old pages over the work.
    // However the work ends (a save and the close, a Save As into another file, or the work
    // of a run that died set aside), the file keeps its own log, and the journal stays as
    // it is for the next opening to judge.
    enum class End { SaveAndClose, SaveAsElsewhere, SetAside };
    const struct {
        const char* name;
        End end;
    } rows[] = {
        {"a save, then the close", End::SaveAndClose},
        {"Save As into another file, then the close", End::SaveAsElsewhere},
        {"the work of a run that died set aside", End::SetAside},
    };
    const std::string scratch = h.dir.file("scratch");
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ++n;
        ASSERT_NO_FATAL_FAILURE(NewProjectWithAMask());
        std::string project = h.TempProject();
        if (row.end != End::SetAside) {
            project = h.dir.file("hand" + std::to_string(n) + ".qvo");
            h.prompter.files = {project};
            ASSERT_TRUE(S().SaveAs());
            h.Send(FRAMECMD_ADD_LAYER);
            ASSERT_TRUE(S().Save());
        } else {
            h.Send(FRAMECMD_ADD_LAYER);
        }
        ASSERT_TRUE(Exists(project + "-wal")) << "the project is not in the log's mode";

        // The other program's copy, taken from the file and its log as they are now.
        const std::string copy = h.dir.file("copy" + std::to_string(n) + ".qvo");
        std::ofstream(copy, std::ios::binary) << ReadBytes(project);
        std::ofstream(copy + "-wal", std::ios::binary) << ReadBytes(project + "-wal");
        ASSERT_TRUE(KilledInsideATransaction(
            copy, "UPDATE VO SET caption = 'theirs'; UPDATE MISC SET value = '77' WHERE key = 'alpha'; "
                  "CREATE TABLE spill (x); WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c "
                  "WHERE i < 200) INSERT INTO spill SELECT randomblob(3000) FROM c;"));
        std::string journal;
        const auto putBeside = [&](const std::string& file) {
            ASSERT_EQ(::rename((copy + "-journal").c_str(), (file + "-journal").c_str()), 0);
            journal = BytesAndTime(file + "-journal");
        };
        // Beside the work of a run that died, the journal comes once that run is gone
        // (below).
        if (row.end != End::SetAside)
            ASSERT_NO_FATAL_FAILURE(putBeside(project));

        h.prompter.shown.clear();
        h.Send(FRAMECMD_ADD_LAYER);
        switch (row.end) {
        case End::SaveAndClose:
            ASSERT_TRUE(S().Save());
            S().CloseProject();
            EXPECT_TRUE(h.prompter.Messages().empty()) << testing::PrintToString(h.prompter.Messages());
            EXPECT_EQ(WithItsLog(project, scratch), "whole, 3 layers, 0 journal rows");
            break;
        case End::SaveAsElsewhere: {
            const std::string elsewhere = h.dir.file("elsewhere" + std::to_string(n) + ".qvo");
            h.prompter.files = {elsewhere};
            ASSERT_TRUE(S().SaveAs());
            S().CloseProject();
            EXPECT_TRUE(h.prompter.Messages().empty()) << testing::PrintToString(h.prompter.Messages());
            EXPECT_EQ(WithItsLog(elsewhere, scratch), "whole, 3 layers, 0 journal rows");
            // The earlier file keeps its last save, without the journal rows of the work
            // that went into the new one.
            EXPECT_EQ(WithItsLog(project, scratch), "whole, 2 layers, 0 journal rows");
            break;
        }
        case End::SetAside: {
            // The run dies: its file and its log stay as the edits left them.
            const std::string file = ReadBytes(project), log = ReadBytes(project + "-wal");
            const std::string work = WithItsLog(project, scratch);
            h.Reset();
            std::ofstream(project, std::ios::binary) << file;
            std::ofstream(project + "-wal", std::ios::binary) << log;
            std::filesystem::remove(project + "-shm");
            ASSERT_NO_FATAL_FAILURE(putBeside(project));
            h.prompter.shown.clear();
            S().SetLeftWorkAside();
            const std::string aside = h.dir.file("unsaved-1.qvo");
            EXPECT_EQ(h.prompter.Messages(),
                      std::vector<std::string>{KeptIn(aside) + "\n\nPart of it is in the file " + aside +
                                               "-wal beside it: keep the two files together."});
            EXPECT_EQ(WithItsLog(aside, scratch), work);
            project = aside;  // the journal went along with it
            break;
        }
        }
        EXPECT_TRUE(Exists(project + "-wal")) << "the file lost its log";
        EXPECT_EQ(BytesAndTime(project + "-journal"), journal) << "the journal was played, removed or changed";
    }
}

TEST_F(SessionTest, AKilledProcessIsRecoveredAtItsUndoPosition)
{
    const std::string expectedFile = h.dir.file("expected.txt");
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // The child edits, undoes one step, records what the user sees and is killed.
        SessionHarness& c = h;
        if (!c.session->CreateProjectFromMedia(2, media.video))
            _exit(3);
        c.DrawMask(1, 2, 10, 10);
        c.Send(FRAMECMD_ADD_LAYER);
        c.DrawMask(2, 5, 30, 20);
        FrameCommandData name;
        name.name = "person";
        c.Send(FRAMECMD_SET_NAME, CommandSender::EditingPanel, name);
        c.DrawMask(2, 9, 70, 40);
        c.session->Undo();
        std::ofstream(expectedFile) << c.Snapshot();
        ::kill(::getpid(), SIGKILL);
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child ended with " << WEXITSTATUS(status);
    std::ifstream in(expectedFile);
    const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_NE(expected.find("person"), std::string::npos);

    // The next start finds the file and offers it; loading it applies the journal.
    ASSERT_TRUE(Exists(h.TempProject()));
    EXPECT_EQ(decideStartup("", false, h.TempProject(), h.TempProject(), Exists(h.TempProject())),
              StartupAction::OfferRecovery);
    h.Reset();
    ASSERT_TRUE(S().OpenProject(h.TempProject(), true));
    EXPECT_EQ(h.Snapshot(), expected);
    EXPECT_EQ(S().nextLayerId, 3);

    // Closed without saving, the file goes and nothing is offered any more.
    h.prompter.answers = {Prompter::Answer::No};
    S().AskToSave();
    EXPECT_FALSE(Exists(h.TempProject()));
    EXPECT_EQ(decideStartup("", false, h.TempProject(), h.TempProject(), Exists(h.TempProject())),
              StartupAction::Nothing);
}

TEST_F(SessionTest, ClosingWhilePlayingStopsTheWorkerFirst)
{
    ASSERT_TRUE(S().CreateProjectFromMedia(2, media.video));
    S().GoToFrame(SessionMedia::kFrames - 1);
    // Play at the last frame starts again from the first.
    const std::size_t fetched = h.view.Frames().size();
    h.Send(FRAMECMD_PLAY_PAUSE, CommandSender::EditingPanel);
    EXPECT_TRUE(S().IsWorkerRunning());
    EXPECT_EQ(h.view.Frames().at(fetched), 0);
    // A few frames go by, then the project closes while the worker is held inside its
    // read of the next one (the media lock is ours until the session says it waits for the
    // worker): the worker has ended before anything of the project goes.
    std::unique_lock<std::mutex> held(*S().Source().mediaLock, std::defer_lock);
    h.view.onFrameFetched = [&](int shown) {
        if (shown == 3)
            held.lock();   // before the worker is handed the read of frame 4
    };
    for (int i = 0; i < 3; ++i)
        S().RunPosted(true);
    h.view.onFrameFetched = nullptr;
    ASSERT_TRUE(held.owns_lock());
    EXPECT_EQ(h.view.Frames().back(), 3);
    bool waited = false, endedFirst = false;
    h.view.onWaitingForWorker = [&] {
        waited = true;
        if (held.owns_lock())
            held.unlock();
    };
    h.view.onProjectClosing = [&] {
        // The worker of the run is still there to tell: one dropped without waiting for
        // it would be gone, or still running.
        endedFirst = S().Worker() != nullptr && S().Worker()->Ended();
        if (held.owns_lock())
            held.unlock();
    };
    S().CloseProject();
    h.view.onWaitingForWorker = nullptr;
    h.view.onProjectClosing = nullptr;
    EXPECT_TRUE(waited);
    EXPECT_TRUE(endedFirst);
    EXPECT_FALSE(S().IsWorkerRunning());
    EXPECT_FALSE(S().IsMediaOpen());
    S().RunPosted();   // what the worker sent before it ended changes nothing
    EXPECT_EQ(h.view.Frames().back(), 3);

    // A play that reaches the end stops by itself; pressing play again restarts it.
    ASSERT_TRUE(S().CreateProjectFromMedia(2, media.video));
    h.Send(FRAMECMD_PLAY_PAUSE, CommandSender::EditingPanel);
    h.RunWorker();
    EXPECT_FALSE(S().IsWorkerRunning());
    EXPECT_EQ(S().currentFrame, SessionMedia::kFrames - 1);
    EXPECT_EQ(ShownIndex(S()), SessionMedia::kFrames - 1);
    // Every frame was shown once, in order.
    const std::vector<int> shown = h.view.Frames();
    const std::vector<int> last(shown.end() - (SessionMedia::kFrames - 1), shown.end());
    for (int i = 0; i < SessionMedia::kFrames - 1; ++i)
        EXPECT_EQ(last[i], i + 1);

    // Leaving the program while it plays.
    h.Send(FRAMECMD_PLAY_PAUSE, CommandSender::EditingPanel);
    h.session.reset();
}

TEST_F(SessionTest, AProjectFileGoneOrShutWhileOpenIsNeverSavedIntoAndTheWorkGoesElsewhere)
{
    struct Case {
        const char* label;
        std::function<void(const std::string&)> act;   // on the project file
        const char* question;                           // what the save then says, before the path
    };
    const Case cases[] = {
        {"deleted", [](const std::string& p) { std::filesystem::remove(p); }, "was deleted or moved"},
        {"moved away", [](const std::string& p) { std::filesystem::rename(p, p + ".moved"); }, "was deleted or moved"},
        {"replaced",
         [](const std::string& p) {
             std::ofstream(p + ".new") << "another file";
             std::filesystem::rename(p + ".new", p);
         },
         "was replaced by another file"},
        {"made read-only", [](const std::string& p) { ::chmod(p.c_str(), 0444); }, "cannot be written"},
        {"written by another program (same file, longer)",
         [](const std::string& p) {
             const std::string bytes = ReadBytes(p);
             std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes << std::string(4096, '\0');
         },
         "was changed by another program"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string named = h.dir.file("named" + std::to_string(n) + ".qvo");
        const std::string elsewhere = h.dir.file("elsewhere" + std::to_string(n++) + ".qvo");
        ASSERT_TRUE(S().CreateProjectFromMedia(2, media.video));
        h.DrawMask(1, 3, 10, 10);
        h.prompter.files = {named};
        ASSERT_TRUE(S().SaveAs());
        h.DrawMask(1, 5, 30, 30);
        const std::string model = h.Snapshot();

        c.act(named);
        const std::string left = Exists(named) ? ReadBytes(named) : std::string();
        const std::string expected = "The project file " + named + " " + c.question;
        // A save that cannot reach the file says so and offers another file; declined,
        // nothing is saved and nothing claims it was.
        h.prompter.shown.clear();
        h.prompter.answers = {Prompter::Answer::No};
        EXPECT_FALSE(S().Save());
        ASSERT_EQ(h.prompter.shown.size(), 1u);
        EXPECT_EQ(h.prompter.shown[0].kind, "question");
        EXPECT_EQ(h.prompter.shown[0].text.rfind(expected, 0), 0u) << h.prompter.shown[0].text;
        EXPECT_TRUE(S().ProjectUnsaved());
        EXPECT_TRUE((Exists(named) ? ReadBytes(named) : std::string()) == left) << "what is at the old path changed";

        // Closing asks again, once, naming another file; Yes then a cancelled chooser keeps
        // the program on the work.
        h.prompter.shown.clear();
        h.prompter.answers = {Prompter::Answer::Yes, Prompter::Answer::Yes};
        EXPECT_EQ(S().AskToSaveKeepingOpen(), SAVE_ANSWER_CANCEL);
        ASSERT_EQ(h.prompter.shown.size(), 2u);
        EXPECT_EQ(h.prompter.shown[0].kind, "question");
        EXPECT_EQ(h.prompter.shown[0].text.rfind(expected, 0), 0u) << h.prompter.shown[0].text;
        EXPECT_EQ(h.prompter.shown.back().kind, "file");
        EXPECT_TRUE(S().IsMediaOpen());

        // Yes with a file: the whole work is there, the project goes on in it.
        h.prompter.answers = {Prompter::Answer::Yes};
        h.prompter.files = {elsewhere};
        EXPECT_TRUE(S().Save());
        EXPECT_EQ(S().projectPath, elsewhere);
        EXPECT_FALSE(S().ProjectUnsaved());
        h.DrawMask(1, 7, 40, 40);
        EXPECT_TRUE(S().Save());
        const std::string saved = h.Snapshot();
        EXPECT_EQ(S().AskToSave(), SAVE_NOTHING_ASKED);
        if (std::string(c.label) != "made read-only")
            EXPECT_TRUE((Exists(named) ? ReadBytes(named) : std::string()) == left) << "what is at the old path changed";
        ASSERT_TRUE(S().OpenProject(elsewhere));
        EXPECT_EQ(h.Snapshot(), saved);
        EXPECT_NE(saved, model);
        S().CloseProject();
        ::chmod(named.c_str(), 0644);
    }

    // A project whose file went away holds work that is in no file, edits or not: closing
    // asks, and No drops it.
    const std::string named = h.dir.file("gone.qvo");
    ASSERT_TRUE(S().CreateProjectFromMedia(2, media.video));
    h.prompter.files = {named};
    ASSERT_TRUE(S().SaveAs());
    EXPECT_FALSE(S().ProjectUnsaved());
    std::filesystem::remove(named);
    EXPECT_TRUE(S().ProjectUnsaved());
    h.prompter.answers = {Prompter::Answer::No};
    EXPECT_EQ(S().AskToSave(), SAVE_ANSWER_NO);
    EXPECT_FALSE(S().IsMediaOpen());
    EXPECT_FALSE(Exists(named));
}

TEST_F(SessionTest, ClosingAfterAnotherProgramsWriteAsksOnceWhereTheEditsGo)
{
    // Another program commits to the project file, and the close's question is the first
    // to meet it: it says the work can only go into another file. Yes goes to the choice
    // of that file; No gives the edits up, leaving the other program's work alone.
    const struct Case {
        const char* label;
        bool reopened;  // else the file was just written by Save As
        Prompter::Answer answer;
        bool logDeleted;  // the log beside the file deleted instead of a commit
    } cases[] = {
        {"just written by Save As, Yes", false, Prompter::Answer::Yes, false},
        {"reopened (the log's mode), Yes", true, Prompter::Answer::Yes, false},
        {"reopened (the log's mode), No", true, Prompter::Answer::No, false},
        {"reopened (the log's mode), its log deleted, Yes", true, Prompter::Answer::Yes, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string named = h.dir.file("written" + std::to_string(n) + ".qvo");
        const std::string elsewhere = h.dir.file("written-elsewhere" + std::to_string(n++) + ".qvo");
        ASSERT_TRUE(S().CreateProjectFromMedia(2, media.video));
        h.DrawMask(1, 3, 10, 10);
        h.prompter.files = {named};
        ASSERT_TRUE(S().SaveAs());
        if (c.reopened) {
            S().CloseProject();
            ASSERT_TRUE(S().OpenProject(named));
        }
        h.DrawMask(1, 5, 30, 30);
        const std::string shown = h.Snapshot();
        if (c.logDeleted) {
            ASSERT_EQ(::unlink((named + "-wal").c_str()), 0);
        } else {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open_v2(named.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
            EXPECT_EQ(sqlite3_exec(db, "DELETE FROM VOP WHERE timeCode = 3;", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        }

        h.prompter.shown.clear();
        h.prompter.answers = {c.answer};
        h.prompter.files = {elsewhere};
        EXPECT_EQ(S().AskToSave(), c.answer == Prompter::Answer::Yes ? SAVE_ANSWER_YES : SAVE_ANSWER_NO);
        const std::string expected = c.logDeleted ? "The log of the project file " + named + " was deleted or replaced"
                                                  : "The project file " + named + " was changed by another program";
        ASSERT_GE(h.prompter.shown.size(), 1u);
        EXPECT_EQ(h.prompter.shown[0].kind, "question");
        EXPECT_EQ(h.prompter.shown[0].text.rfind(expected, 0), 0u) << h.prompter.shown[0].text;
        EXPECT_NE(h.prompter.shown[0].text.find("another file"), std::string::npos);
        EXPECT_EQ(h.prompter.shown.size(), c.answer == Prompter::Answer::Yes ? 2u : 1u);
        if (c.answer == Prompter::Answer::Yes)
            EXPECT_EQ(h.prompter.shown.back().kind, "file");
        EXPECT_TRUE(h.prompter.Messages().empty());
        EXPECT_FALSE(S().IsMediaOpen());
        // The other program's work stays; ours is in the file chosen, or nowhere.
        EXPECT_EQ(Query(named, "SELECT count(*) FROM VOP WHERE timeCode = 3;"),
                  std::vector<std::string>{c.logDeleted ? "1" : "0"});
        EXPECT_EQ(Query(named, "SELECT count(*) FROM HISTORY;"), std::vector<std::string>{"0"});
        if (c.answer == Prompter::Answer::Yes) {
            ASSERT_TRUE(S().OpenProject(elsewhere));
            EXPECT_EQ(h.Snapshot(), shown);
            S().CloseProject();
        } else {
            EXPECT_FALSE(Exists(elsewhere));
        }
    }
}

TEST_F(SessionTest, AnotherProgramIsKeptOffTheOpenProject)
{
    ASSERT_TRUE(S().CreateProjectFromMedia(2, media.video));
    const std::string shared = h.dir.file("shared.qvo");
    h.prompter.files = {shared};
    ASSERT_TRUE(S().SaveAs());
    h.DrawMask(1, 3, 10, 10);   // unsaved, in the file's log

    // Another program (another configuration) on the same project.
    TestPrompter otherPrompter;
    RecordingView otherView;
    EditorSession other(otherPrompter, h.dir.file("other.tmp.qvo"));
    other.SetView(&otherView);
    const std::string bytes = ReadBytes(shared), log = ReadBytes(shared + "-wal");
    EXPECT_FALSE(other.OpenProject(shared));
    EXPECT_EQ(otherPrompter.Messages(),
              std::vector<std::string>{"The project " + shared +
                                       " is open in another instance of Ombrelix.\nIt cannot be opened here."});
    EXPECT_EQ(other.GetProject(), nullptr);
    EXPECT_FALSE(other.IsMediaOpen());
    EXPECT_TRUE(ReadBytes(shared) == bytes) << "the project file changed";
    EXPECT_TRUE(ReadBytes(shared + "-wal") == log) << "its log changed";
    // Nor is it replaced by a Save as of the other program.
    ASSERT_TRUE(other.CreateProjectFromMedia(2, media.video));
    otherPrompter.shown.clear();
    otherPrompter.files = {shared};
    EXPECT_FALSE(other.SaveAs());
    EXPECT_EQ(otherPrompter.Messages(),
              std::vector<std::string>{"The project " + shared +
                                       " is open in another instance of Ombrelix.\nIt cannot be replaced."});
    EXPECT_TRUE(ReadBytes(shared) == bytes) << "the project file changed";
    other.CloseProject();

    // A program with the same temporary project (same configuration folder) makes no
    // new project over the one in use.
    EditorSession sameFolder(otherPrompter, h.TempProject());
    sameFolder.SetView(&otherView);
    otherPrompter.shown.clear();
    S().CloseProject();
    ASSERT_TRUE(S().CreateProjectFromMedia(2, media.video));
    h.DrawMask(1, 4, 12, 12);
    const std::string temp = ReadBytes(h.TempProject());
    EXPECT_FALSE(sameFolder.CreateProjectFromMedia(2, media.video));
    EXPECT_EQ(otherPrompter.Messages(),
              std::vector<std::string>{"The temporary project " + h.TempProject() +
                                       " is open in another instance of Ombrelix.\nNo new project can be made here."});
    EXPECT_TRUE(ReadBytes(h.TempProject()) == temp) << "the temporary project changed";
    EXPECT_FALSE(sameFolder.IsMediaOpen());

    // Once its owner closed it, the other program may open the project.
    h.prompter.answers = {Prompter::Answer::No};
    S().AskToSave();
    // The edits the first program's close left in the file are offered, and taken.
    otherPrompter.answers = {Prompter::Answer::Yes};
    ASSERT_TRUE(other.OpenProject(shared));
    EXPECT_TRUE(other.IsMediaOpen());
}

TEST_F(SessionTest, AnEditTheFileCannotTakeStaysShownAndTheNextSaveWritesIt)
{
    // Edits made while the disk is full, in a named project and in the temporary one: each
    // is kept and shown, the user is told once, undo waits for the file, and the save
    // writes exactly what is shown.
    struct Case {
        const char* label;
        std::function<void(SessionHarness&)> edit;
    };
    const std::vector<Case> cases = {
        {"a mask drawn", [](SessionHarness& s) { s.DrawMask(1, 6, 30, 30); }},
        {"a mask drawn over another", [](SessionHarness& s) { s.DrawMask(1, 2, 40, 20, 30); }},
        {"a layer deleted with its masks", [](SessionHarness& s) { s.Send(FRAMECMD_DELETE_LAYER); }},
        {"a layer renamed", [](SessionHarness& s) { s.session->GetModel()->SetLayerName(1, true, "renamed"); }},
    };
    for (const Case& c : cases) {
        for (const bool named : {true, false}) {
            SCOPED_TRACE(std::string(c.label) + (named ? ", named project" : ", temporary project"));
            FullDisk disk;   // before the project: its file is written through it
            ASSERT_NO_FATAL_FAILURE(NewProjectWithAMask());
            ASSERT_NE(S().AddLayer(), nullptr);   // a project keeps one layer at least
            S().SelectLayer(1);
            const std::string saved = h.dir.file(std::string(c.label) + (named ? ".qvo" : "-saved.qvo"));
            if (named) {
                h.prompter.files = {saved};
                ASSERT_TRUE(S().SaveAs());
            }
            h.DrawMask(1, 4, 12, 12);   // in the journal, not saved yet
            h.prompter.shown.clear();

            disk.Fill();
            c.edit(h);
            const std::string shown = h.Snapshot();
            const std::vector<std::string> told = h.prompter.Messages();
            ASSERT_EQ(told.size(), 1u);
            EXPECT_EQ(told[0].rfind("Problem with the project file\n" + std::string(std::strerror(ENOSPC)), 0), 0u)
                << told[0];
            EXPECT_TRUE(S().ProjectUnsaved());

            // Undo cannot go back over what the file does not hold yet: nothing changes.
            EXPECT_FALSE(S().Undo());
            EXPECT_EQ(h.Snapshot(), shown);
            EXPECT_EQ(h.prompter.Messages().size(), 2u);
            // Nor can a save: it says so and the project stays unsaved.
            h.prompter.files = {saved};
            EXPECT_FALSE(S().Save());
            EXPECT_EQ(h.prompter.Messages().size(), 3u);
            EXPECT_TRUE(S().ProjectUnsaved());
            EXPECT_EQ(S().projectPath, named ? saved : h.TempProject());

            disk.Free();
            h.prompter.files = {saved};
            EXPECT_TRUE(S().Save());
            EXPECT_FALSE(S().ProjectUnsaved());
            EXPECT_EQ(h.prompter.Messages().size(), 3u);
            S().CloseProject();
            ASSERT_TRUE(S().OpenProject(saved)) << testing::PrintToString(h.prompter.Messages());
            EXPECT_EQ(h.Snapshot(), shown);
        }
    }
}

TEST_F(SessionTest, NoThatTheFileCannotCarryOutKeepsTheProjectOpen)
{
    // A named project with an edit in its file's journal, then the disk fills and another
    // edit waits in memory. No to the save question would empty the journal, a write the
    // disk refuses: whatever command asked, the user is told and the project stays open
    // as it was. Once there is room, No drops the edits and the file opens as last saved.
    // The temporary project's file goes with its close, so there No is carried out on a
    // full disk too.
    struct Command {
        const char* label;
        std::function<bool(EditorSession&)> run;  // asks the question; true when it closed
    };
    const std::vector<Command> commands = {
        {"closing the project", [](EditorSession& s) { return s.AskToSave() != SAVE_ANSWER_CANCEL; }},
        {"quitting",
         [](EditorSession& s) {
             if (s.AskToSaveKeepingOpen() == SAVE_ANSWER_CANCEL)
                 return false;
             s.CloseProject();
             return true;
         }},
        {"opening another file", [](EditorSession& s) { return s.CloseAfterAnswer(s.AskSaveQuestion()); }},
    };
    const std::string dropped = "Problem with the project file\n" + std::string(std::strerror(ENOSPC)) +
                                "\n\nThe changes made since the last save could not be dropped, so the project stays "
                                "open.\nTry again once its file can be written, or save the project in another place.";
    for (const Command& c : commands) {
        for (const bool named : {true, false}) {
            SCOPED_TRACE(std::string(c.label) + (named ? ", named project" : ", temporary project"));
            FullDisk disk;   // before the project: its file is written through it
            ASSERT_NO_FATAL_FAILURE(NewProjectWithAMask());
            const std::string saved = h.dir.file(std::string(c.label) + ".qvo");
            std::filesystem::remove(saved);
            if (named) {
                h.prompter.files = {saved};
                ASSERT_TRUE(S().SaveAs());
            }
            const std::string lastSave = h.Snapshot();
            h.DrawMask(1, 4, 12, 12);   // in the file's journal
            disk.Fill();
            h.DrawMask(1, 6, 30, 30);   // waiting in memory
            const std::string shown = h.Snapshot();
            h.prompter.shown.clear();

            h.prompter.answers = {Prompter::Answer::No};
            if (!named) {
                EXPECT_TRUE(c.run(S()));
                EXPECT_TRUE(h.prompter.Messages().empty());
                EXPECT_FALSE(S().IsMediaOpen());
                EXPECT_FALSE(Exists(h.TempProject()));
                continue;
            }
            EXPECT_FALSE(c.run(S()));
            EXPECT_EQ(h.prompter.Messages(), std::vector<std::string>{dropped});
            ASSERT_NE(S().GetProject(), nullptr);
            EXPECT_TRUE(S().IsMediaOpen());
            EXPECT_EQ(h.Snapshot(), shown);
            EXPECT_TRUE(S().ProjectUnsaved());

            disk.Free();
            h.prompter.shown.clear();
            h.prompter.answers = {Prompter::Answer::No};
            EXPECT_TRUE(c.run(S()));
            EXPECT_TRUE(h.prompter.Messages().empty());
            EXPECT_EQ(S().GetProject(), nullptr);
            ASSERT_TRUE(S().OpenProject(saved));
            EXPECT_EQ(h.Snapshot(), lastSave);
            S().CloseProject();
        }
    }
}

TEST_F(SessionTest, ASaveAsFromAFullDiskGoesElsewhereAndSaysWhatTheEarlierFileStillHolds)
{
    // A project on a disk that fills: edits reach its file's journal, then the disk is
    // full and the next edit waits in memory. Saved as a file on the same disk, Save as
    // fails and says why; on another disk, the new file holds all that is shown. The
    // earlier file then keeps its last save, where the room its log took can take the
    // emptying of its journal. Where it cannot (the journal made the file grow), a named
    // project's earlier file keeps those changes and the user is told that they come back
    // when it is opened (and they do). A temporary project's file goes with its close:
    // nothing to tell there.
    struct Case {
        const char* label;
        bool named;
        int edits;       // masks drawn into the file's journal
        bool told;       // the earlier file keeps them, and the user is told
    };
    const Case cases[] = {
        {"a named project, an edit in its journal", true, 1, false},
        {"a named project, edits that made its file grow", true, 150, true},
        {"the temporary project, edits that made its file grow", false, 150, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir otherDisk{"ombrelix-other-disk"};
        FullDisk disk;   // before the project: its file is written through it
        disk.MountAt(h.dir.path().string());
        ASSERT_NO_FATAL_FAILURE(NewProjectWithAMask());
        const std::string original = c.named ? h.dir.file(std::string(c.label) + ".qvo") : h.TempProject();
        if (c.named) {
            h.prompter.files = {original};
            ASSERT_TRUE(S().SaveAs());
        }
        const std::string lastSave = h.Snapshot();
        for (int k = 0; k < c.edits; ++k)
            h.DrawMask(1, 4 + k % (SessionMedia::kFrames - 4), 12.0f + k % 7, 12.0f + k % 5);
        const std::string inTheJournal = h.Snapshot();
        disk.Fill();
        h.DrawMask(1, 3, 30, 30);   // waiting in memory
        const std::string shown = h.Snapshot();
        ASSERT_TRUE(S().GetProject()->JournalHeld());
        h.prompter.shown.clear();

        h.prompter.files = {h.dir.file("copy on the full disk.qvo")};
        EXPECT_FALSE(S().SaveAs());
        EXPECT_EQ(h.prompter.Messages(), std::vector<std::string>{"Could not save the temporary project into your "
                                                                  "project\n" +
                                                                  std::string(std::strerror(ENOSPC))});
        EXPECT_EQ(S().projectPath, original);
        EXPECT_TRUE(S().ProjectUnsaved());

        h.prompter.shown.clear();
        const std::string chosen = otherDisk.file("saved elsewhere.qvo");
        h.prompter.files = {chosen};
        ASSERT_TRUE(S().SaveAs());
        EXPECT_EQ(S().projectPath, chosen);
        EXPECT_FALSE(S().ProjectUnsaved());
        EXPECT_EQ(h.Snapshot(), shown);
        std::vector<std::string> told;
        if (c.told)
            told = {"Your project is saved in " + chosen + ".\n\nIts earlier file " + original +
                    " could not be written:\n" + std::strerror(ENOSPC) +
                    "\nThat file still holds the changes made since its last save, and they will come back the "
                    "next time it is opened."};
        EXPECT_EQ(h.prompter.Messages(), told);

        disk.Free();
        S().CloseProject();
        ASSERT_TRUE(S().OpenProject(chosen)) << testing::PrintToString(h.prompter.Messages());
        EXPECT_EQ(h.Snapshot(), shown);
        S().CloseProject();
        if (c.named) {
            // The changes it still holds are offered, and taken.
            h.prompter.answers = {Prompter::Answer::Yes};
            ASSERT_TRUE(S().OpenProject(original)) << testing::PrintToString(h.prompter.Messages());
            h.prompter.answers.clear();
            EXPECT_EQ(h.Snapshot(), c.told ? inTheJournal : lastSave);
            S().CloseProject();
        }
    }
}

TEST_F(SessionTest, ASaveAsUnderAnotherProgramsLockThatTheUserStopsSaysWhyInPlainWords)
{
    // A named project while another program holds its file's lock, saved as another file;
    // the user stops the wait. Where the project has edits in its file's journal and the
    // other program holds the write lock, the new file holds all that is shown, but the
    // earlier file's journal cannot be emptied. Where the project was just saved (the
    // rollback journal's mode) and the other program holds the whole file, even the copy
    // cannot be read, and the project stays on its file. Either way the user is told why
    // in the words the other lock messages use, and what is said holds: the changes come
    // back when the earlier file is opened.
    const std::string locked = "Another program is using the project file and kept it locked.";
    const struct Case {
        const char* label;
        bool edited;  // edits after the save, in the file's journal
        LockHolder::Hold hold;
        bool saved;
    } cases[] = {
        {"edits in the journal, another program's write lock", true, LockHolder::Hold::Write, true},
        {"just saved, another program holding the whole file", false, LockHolder::Hold::WholeFile, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_NO_FATAL_FAILURE(NewProjectWithAMask());
        const std::string original = h.dir.file("held" + std::to_string(n) + ".qvo");
        const std::string chosen = h.dir.file("elsewhere" + std::to_string(n++) + ".qvo");
        h.prompter.files = {original};
        ASSERT_TRUE(S().SaveAs());
        if (c.edited)
            for (int f = 3; f < 6; ++f)
                h.DrawMask(1, f, 10.0f + f, 12);
        const std::string shown = h.Snapshot();
        h.prompter.shown.clear();

        // A wait that no stop ends lets the lock go after the bound, and fails the test.
        LockHolder other(original, c.hold, std::chrono::seconds(30));
        int looks = 0;
        h.prompter.keepWaiting = [&] { return ++looks < 3; };
        h.prompter.files = {chosen};
        EXPECT_EQ(S().SaveAs(), c.saved);
        h.prompter.keepWaiting = nullptr;
        EXPECT_GE(looks, 3) << "nothing waited";
        EXPECT_FALSE(other.BoundReached()) << "the stop did not end the wait";
        EXPECT_EQ(S().projectPath, c.saved ? chosen : original);
        EXPECT_EQ(h.prompter.Messages(),
                  std::vector<std::string>{
                      c.saved ? "Your project is saved in " + chosen + ".\n\nIts earlier file " + original +
                                    " could not be written:\n" + locked +
                                    "\nThat file still holds the changes made since its last save, and they will "
                                    "come back the next time it is opened."
                              : "Could not save the temporary project into your project\n" + locked});

        other.Release();
        if (c.saved) {
            S().CloseProject();
            ASSERT_TRUE(S().OpenProject(chosen)) << testing::PrintToString(h.prompter.Messages());
            EXPECT_EQ(h.Snapshot(), shown);
        } else {
            EXPECT_FALSE(Exists(chosen));
        }
        S().CloseProject();
        // The changes it still holds are offered, and taken.
        h.prompter.answers = {Prompter::Answer::Yes};
        ASSERT_TRUE(S().OpenProject(original)) << testing::PrintToString(h.prompter.Messages());
        h.prompter.answers.clear();
        EXPECT_EQ(h.Snapshot(), shown);
        S().CloseProject();
    }
}
