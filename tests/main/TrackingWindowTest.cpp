// Tracking, the keyboard, the wheel and the menus through the main window under a private
// X server: a continuous run gives the masks of one-frame steps and calls the window only
// on its own thread, closing during a run, the shortcut keys and the wheel, which controls
// and items are enabled, and the status bar.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include "TrackingSupport.h"
#include "tests/fixtures/TempDir.h"
#include "layers/LayerManager.h"
#include "main/DisplayThread.h"
#include "resources/MenuIds.h"
#include "main/MyFrame.h"
#include "player/Player.h"
#include "player/PlayerContainer.h"
#include "tests/main/WindowTestSupport.h"

using namespace ombrelix;
using namespace ombrelix::test;

namespace {

// Forwards every call of the session to the window's own view, noting its thread.
class CheckedView : public SessionView {
public:
    // Both references are kept, not owned, so the window's view and the notes must outlive this
    // wrapper; the first test sets the session's view back to nullptr before it destroys the
    // window for this reason.
    CheckedView(SessionView& inner_, ThreadNotes& notes_) : inner(inner_), notes(notes_) {}
// Each method made by this macro notes its own name, turned into a string by #name, then calls the
// same method of the inner view. The parameter list and the argument list must name the same
// values in the same order. The body returns nothing, so the methods that return a value are
// written out by hand above the macro's uses.
#define FORWARD(name, params, args)                                                                                   \
    void name params override                                                                                        \
    {                                                                                                                \
        notes.Note(#name);                                                                                           \
        inner.name args;                                                                                             \
    }
    // The methods that return a value note the call first and then hand back the inner view's
    // answer unchanged. This way the thread of the call is recorded even when the inner call
    // fails.
    bool ImageSize(const std::string& p, int& w, int& h) override
    {
        notes.Note("ImageSize");
        return inner.ImageSize(p, w, h);
    }
    bool MediaOpened(int kind, const std::string& path) override
    {
        notes.Note("MediaOpened");
        return inner.MediaOpened(kind, path);
    }
    bool ReadPicture(const std::string& p, std::vector<std::uint8_t>& rgb, int& w, int& h) override
    {
        notes.Note("ReadPicture");
        return inner.ReadPicture(p, rgb, w, h);
    }
    // The thumbnail buffer's ownership goes straight through to the caller; the wrapper keeps
    // nothing of it.
    std::unique_ptr<std::uint8_t[]> MakeThumbnail() override
    {
        notes.Note("MakeThumbnail");
        return inner.MakeThumbnail();
    }
    bool SaveDisplayedImage(const std::string& p) override
    {
        notes.Note("SaveDisplayedImage");
        return inner.SaveDisplayedImage(p);
    }
    bool LoadSequenceImage(const std::string& p) override
    {
        notes.Note("LoadSequenceImage");
        return inner.LoadSequenceImage(p);
    }
    FORWARD(FrameUnreadable, (int f, const std::string& p), (f, p))
    FORWARD(FrameFetched, (int f), (f))
    FORWARD(TakeSequencePicture, (const std::uint8_t* rgb), (rgb))
    FORWARD(LayerInserted, (VO * l, int id), (l, id))
    FORWARD(LayerRecreated, (VO * l, int id), (l, id))
    FORWARD(LayerRemoved, (int id), (id))
    FORWARD(LayerSelected, (int id), (id))
    FORWARD(RowsSwapped, (int a, int b), (a, b))
    FORWARD(LayerChanged, (int id), (id))
    FORWARD(MasksChanged, (int id), (id))
    FORWARD(TimeSelectionChanged, (int a, int b), (a, b))
    FORWARD(Repaint, (), ())
    FORWARD(DropSelectedMask, (), ())
    FORWARD(WorkerStarted, (int m), (m))
    FORWARD(WorkerStopped, (), ())
    FORWARD(TrackingEnded, (), ())
    FORWARD(PlayCompletionSound, (), ())
    FORWARD(BusyCursor, (bool on), (on))
    FORWARD(FullScreen, (bool on), (on))
    FORWARD(ShowRate, (float r), (r))
    FORWARD(VisibleRangeChanged, (), ())
    FORWARD(ProjectClosing, (), ())
    FORWARD(ProjectClosed, (), ())
    FORWARD(CollectSettings, (ProjectSettings & s), (s))
    FORWARD(SaveConfig, (bool ok), (ok))
    FORWARD(RecentAdded, (int k, const std::string& p), (k, p))
    FORWARD(TitleChanged, (), ())
#undef FORWARD

private:
    // The view the calls go to; nothing here controls its lifetime.
    SessionView& inner;
    // The notes are shared with CheckedCanvas in the first test, so one set of notes covers the
    // calls to both the view and the canvas.
    ThreadNotes& notes;
};

// The canvas's part of tracking, forwarded to the window's canvas with its thread noted.
class CheckedCanvas : public TrackingCanvas {
public:
    // In the first test the window's player is the inner canvas. The session is handed this
    // wrapper, so every tracking call to the canvas is noted before it reaches the player.
    CheckedCanvas(TrackingCanvas& inner_, ThreadNotes& notes_) : inner(inner_), notes(notes_) {}
    // This method is const, yet it can still note the call: the const applies to the reference
    // member itself, not to the notes it refers to.
    bool CanTrack(int frame) const override
    {
        notes.Note("CanTrack");
        return inner.CanTrack(frame);
    }
    bool StartTracking(int mode, TrackingStep& step) override
    {
        notes.Note("StartTracking");
        return inner.StartTracking(mode, step);
    }
    TrackingInput TakeTrackingInput(int frame) override
    {
        notes.Note("TakeTrackingInput");
        return inner.TakeTrackingInput(frame);
    }
    // The polygon is moved on to the inner canvas, so the wrapper holds nothing of it after the
    // call.
    void StoreTrackedMask(int id, int frame, std::unique_ptr<VertexList> polygon) override
    {
        notes.Note("StoreTrackedMask");
        inner.StoreTrackedMask(id, frame, std::move(polygon));
    }

private:
    TrackingCanvas& inner;
    ThreadNotes& notes;
};

// Only a key-down event is built, and the target's own handler processes it at once, within this
// call. No key-up or char event follows it, so a test that needs the release, as the Escape checks
// do, sends that event itself.
void Key(wxWindow* target, int code, bool shift = false)
{
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = code;
    event.m_shiftDown = shift;
    event.SetEventObject(target);
    target->GetEventHandler()->ProcessEvent(event);
}

// One notch is a rotation of 120 over a delta of 120. As TheWheel checks, a negative rotation
// moves one frame forward and a positive one moves back; with control held the wheel changes the
// zoom instead, and with shift held the selection's end follows.
void Wheel(wxWindow* target, int rotation, bool control = false, bool shift = false)
{
    wxMouseEvent event(wxEVT_MOUSEWHEEL);
    event.m_wheelRotation = rotation;
    event.m_wheelDelta = 120;
    event.m_controlDown = control;
    event.m_shiftDown = shift;
    event.SetEventObject(target);
    target->GetEventHandler()->ProcessEvent(event);
}

class TrackingWindow : public MainWindowTest {
protected:
    // The frame is allocated on the heap and is never deleted here. A test ends it with Destroy or
    // Close, or leaves it to the window system. Prompts raised during start-up are cleared so that
    // a test sees only its own. The three pumps let the opening's pending events run before the
    // test begins.
    MyFrame* NewFrame(const std::string& media)
    {
        auto* frame = new MyFrame("Ombrelix", wxSize(1100, 850), nullptr, &prompter);
        frame->StartUp(wxString());
        prompter.shown.clear();
        if (!frame->CreateProjectFromMedia(2, wxString::FromUTF8(media)))
            ADD_FAILURE() << "the video does not open";
        Pump(3);
        return frame;
    }

    // The disc of frame k outlined on the selected layer as the canvas stores it. With no
    // project open (the media did not open) it fails the test instead.
    static void Outline(MyFrame* frame, int f, int k)
    {
        // The ASSERTs in this void function only return from it early. For that reason callers
        // wrap it in ASSERT_NO_FATAL_FAILURE, so that a failed outline stops the whole test.
        Player* player = frame->player;
        ASSERT_NE(player, nullptr);
        ASSERT_NE(frame->project, nullptr) << "no project to outline on";
        ASSERT_NE(frame->layerBuffers, nullptr);
        const int id = frame->Session().SelectedLayer();
        LayerBuffer* buffer = frame->layerBuffers->Find(id);
        ASSERT_NE(buffer, nullptr) << "no layer " << id;
        const cv::Point2f c = Scene().Centre(k);
        VertexList disc = Disc(c.x, c.y, Scene().Radius(k), 32, id);
        // The disc's orientation is normalized before the list is wrapped for the layer's buffer
        // and sent to the player as a new mask.
        disc.NormalizeOrientation();
        // A new undo step is opened before the mask is sent, so the outline is a step of its own.
        // Undoing the later tracked steps, as EachStepIsOneUndoStepFromTheMenu does, then leaves
        // the frame-0 mask in place.
        frame->project->NewUndoStep();
        player->SendNewMask(id, f, new VertexList(buffer, disc), false, false);
        FrameCommandData edit;
        edit.layerId = id;
        edit.frame = f;
        // The edit is reported as coming from the canvas, the way a mask drawn by hand would be.
        // The window then goes to the frame and pumps so that the new mask is shown.
        frame->DispatchCommand(FRAMECMD_MASK_EDITED, edit, CommandSender::Canvas);
        frame->GoToFrame(f);
        Pump(2);
    }

    static void Send(MyFrame* frame, int code)
    {
        FrameCommandData none;
        frame->DispatchCommand(code, none, CommandSender::EditingPanel);
    }

    // Lets the run go on until its worker stopped and its last results were shown.
    static void RunToEnd(MyFrame* frame)
    {
        // At most 3000 pumps are run, so a run that never ends fails the test instead of hanging
        // it.
        for (int i = 0; i < 3000 && frame->IsWorkerRunning(); ++i)
            Pump(1);
        EXPECT_FALSE(frame->IsWorkerRunning()) << "the run did not end";
        // The worker thread is joined even after IsWorkerRunning has turned false, so it has
        // surely exited. The last pumps then let the results it posted be shown.
        if (DisplayThread* worker = frame->Session().Worker())
            worker->Join();
        Pump(3);
    }

    // Only the selected layer is scanned, over frames 0 to frameCount - 1, giving its keyed frames
    // in increasing order.
    static std::vector<int> MaskFrames(MyFrame* frame)
    {
        std::vector<int> frames;
        if (!frame->layerModel) {
            ADD_FAILURE() << "no project open";
            return frames;
        }
        const int id = frame->Session().SelectedLayer();
        for (int f = 0; f < frame->frameCount; ++f)
            if (frame->layerModel->HasMask(id, f))
                frames.push_back(f);
        return frames;
    }

    static bool ControlEnabled(MyFrame* frame, int id)
    {
        // An update pass runs first, so the enabled state read here matches the window's current
        // state and not the last pass. A control that is not found counts as disabled.
        frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
        wxWindow* control = frame->GetPlayerContainer()->FindWindow(id);
        return control && control->IsEnabled();
    }

    static bool ItemEnabled(MyFrame* frame, int id)
    {
        frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
        return frame->GetMenuBar()->IsEnabled(id);
    }

    // The media are built once, by the first test that asks for them, and the later tests share
    // them.
    TrackingMedia& media = TrackingMedia::Get();
};

}  // namespace

TEST_F(TrackingWindow, ContinuousRunGivesTheMasksOfOneFrameStepsFromTheGuiThreadOnly)
{
    MyFrame* run = NewFrame(media.video);
    ThreadNotes notes;
    // The wrappers sit between the session and the window's own view and canvas. The run therefore
    // behaves as it does normally, while every call it makes is noted with its thread.
    CheckedView view(run->Session().View(), notes);
    CheckedCanvas canvas(*run->player, notes);
    run->Session().SetView(&view);
    run->Session().SetTrackingCanvas(&canvas);
    Outline(run, 0, 0);
    Send(run, FRAMECMD_TRACK_RUN_DEFORMABLE);
    EXPECT_TRUE(run->IsWorkerRunning());
    // While the worker runs, the first status field reads "Tracking"; once the run has ended it is
    // empty.
    EXPECT_EQ(run->GetStatusBar()->GetStatusText(0), "Tracking");
    RunToEnd(run);
    EXPECT_EQ(run->GetStatusBar()->GetStatusText(0), "");
    // Ten masks: the outline on frame 0 and one tracked mask for each of frames 1 to 9. The run
    // also leaves the player on the last frame.
    EXPECT_EQ(MaskFrames(run).size(), static_cast<std::size_t>(TrackingMedia::kFrames));
    EXPECT_EQ(run->player->GetCurrentFrame(), TrackingMedia::kFrames - 1);
    // An empty set means that no call to the view or to the canvas came on any thread but the GUI
    // thread.
    EXPECT_EQ(notes.OffThread(), std::set<std::string>{});
    const std::string continuous = ModelSnapshot(run->layerModel);
    // The view is a local object, so the session is detached from it before the window is
    // destroyed and pumped away.
    run->Session().SetView(nullptr);
    run->Destroy();
    Pump(3);

    // The same by the T key, one frame at a time, with the method chosen in the panel.
    MyFrame* steps = NewFrame(media.video);
    Outline(steps, 0, 0);
    PlayerContainer* panel = steps->GetPlayerContainer();
    // The panel's handler is called directly with an event built here, since setting the value in
    // code alone does not notify the panel.
    panel->trackingChoice->SetValue(TRACKING_DEFORMABLE);
    wxCommandEvent choice(wxEVT_SLIDER, ID_CHOICE_TRACKING);
    panel->OnTrackingChoice(choice);
    // Nine presses of T, each followed by a pump, step from frame 0 to frame 9. The resulting
    // model must match the continuous run's snapshot exactly.
    for (int f = 0; f < TrackingMedia::kFrames - 1; ++f) {
        Key(steps->player, 'T');
        Pump(1);
    }
    EXPECT_EQ(steps->currentFrame, TrackingMedia::kFrames - 1);
    EXPECT_EQ(ModelSnapshot(steps->layerModel), continuous);
}

TEST_F(TrackingWindow, EachStepIsOneUndoStepFromTheMenu)
{
    MyFrame* frame = NewFrame(media.video);
    ASSERT_NO_FATAL_FAILURE(Outline(frame, 0, 0));
    // Two one-frame steps from frame 0 add masks on frames 1 and 2. Each undo then removes exactly
    // one of them, the newest first.
    Send(frame, FRAMECMD_TRACK_ONE_TARGET);
    Send(frame, FRAMECMD_TRACK_ONE_TARGET);
    EXPECT_EQ(MaskFrames(frame), (std::vector<int>{0, 1, 2}));
    // The undo item must be enabled, or the menu event would check nothing.
    ASSERT_TRUE(ItemEnabled(frame, menu::Undo));
    wxCommandEvent undo(wxEVT_MENU, menu::Undo);
    frame->GetEventHandler()->ProcessEvent(undo);
    EXPECT_EQ(MaskFrames(frame), (std::vector<int>{0, 1}));
    frame->GetEventHandler()->ProcessEvent(undo);
    EXPECT_EQ(MaskFrames(frame), (std::vector<int>{0}));
}

TEST_F(TrackingWindow, ClosingWhileTracking)
{
    // The project, then the window, while the worker tracks.
    MyFrame* frame = NewFrame(media.video);
    ASSERT_NO_FATAL_FAILURE(Outline(frame, 0, 0));
    // One pump lets the run begin. The project is then closed while the worker tracks, and the
    // worker has stopped by the time the close event returns.
    Send(frame, FRAMECMD_TRACK_RUN_REGION);
    Pump(1);
    wxCommandEvent close(wxEVT_MENU, menu::CloseProject);
    frame->GetEventHandler()->ProcessEvent(close);
    EXPECT_FALSE(frame->IsWorkerRunning());
    EXPECT_FALSE(frame->videoOpen);
    Pump(3);
    // A project is opened again in the same window, and the window is then closed with a new run
    // under way; Close must still succeed.
    ASSERT_TRUE(frame->CreateProjectFromMedia(2, wxString::FromUTF8(media.video)));
    ASSERT_NO_FATAL_FAILURE(Outline(frame, 0, 0));
    Send(frame, FRAMECMD_TRACK_RUN_DEFORMABLE);
    EXPECT_TRUE(frame->Close());
    Pump(3);
}

TEST_F(TrackingWindow, ShortcutKeys)
{
    MyFrame* frame = NewFrame(media.video);
    Player* player = frame->player;
    PlayerContainer* panel = frame->GetPlayerContainer();
    // The outline is on frame 2, taken from the disc of frame 2, so the frame keys have room to
    // move in both directions.
    ASSERT_NO_FATAL_FAILURE(Outline(frame, 2, 2));
    const int id = frame->Session().SelectedLayer();

    // Tools.
    struct ToolKey {
        int key;
        int tool;
    } tools[] = {{'R', TOOL_RECTANGLE}, {'c', TOOL_ELLIPSE}, {'V', TOOL_VERTEX},  {'w', TOOL_MAGIC_WAND},
                 {'M', TOOL_MOVE_RESIZE}, {'b', TOOL_BRUSH}};
    for (const ToolKey& t : tools) {
        Key(player, t.key);
        EXPECT_EQ(player->settings.currentTool, t.tool) << char(t.key);
    }

    // Frames.
    Key(player, WXK_RIGHT);
    EXPECT_EQ(frame->currentFrame, 3);
    Key(player, WXK_LEFT);
    EXPECT_EQ(frame->currentFrame, 2);
    Key(player, WXK_END);
    EXPECT_EQ(frame->currentFrame, TrackingMedia::kFrames - 1);
    Key(player, WXK_HOME);
    EXPECT_EQ(frame->currentFrame, 0);
    Key(player, WXK_RIGHT);
    Key(player, WXK_RIGHT);
    // Two Right presses from frame 0 bring the window back to frame 2, where the mask lies, for
    // the edits that follow.
    ASSERT_EQ(frame->currentFrame, 2);
    Pump(1);

    // Shift with an arrow moves the mask a pixel and stays on the frame.
    const BoundingBox before = frame->layerModel->GetMask(id, 2)->polygon->GetBoundingBox();
    // One Shift+Right and two Shift+Down presses move the mask by 1 and 2 pixels. The box's
    // minimum corner is expected to shift by exactly those amounts, with the frame unchanged.
    Key(player, WXK_RIGHT, true);
    Key(player, WXK_DOWN, true);
    Key(player, WXK_DOWN, true);
    EXPECT_EQ(frame->currentFrame, 2);
    const BoundingBox after = frame->layerModel->GetMask(id, 2)->polygon->GetBoundingBox();
    EXPECT_EQ(after.xMin, before.xMin + 1);
    EXPECT_EQ(after.yMin, before.yMin + 2);

    // Dilate, erode and simplify change the mask.
    auto area = [&] {
        std::vector<cv::Point2f> points;
        for (const Vertex& v : frame->layerModel->GetMask(id, 2)->polygon->Vertices())
            points.emplace_back(v.x, v.y);
        // contourArea is called without its oriented flag, so it gives an unsigned area whatever
        // way the vertices run.
        return cv::contourArea(points);
    };
    const double a0 = area();
    Key(player, 'D');
    const double a1 = area();
    EXPECT_GT(a1, a0);
    Key(player, 'E');
    // Erode is compared only with the dilated area, not with the original one. Simplify is only
    // required not to add vertices.
    EXPECT_LT(area(), a1);
    const int vertices = frame->layerModel->GetMask(id, 2)->polygon->GetCount();
    Key(player, 'S');
    EXPECT_LE(frame->layerModel->GetMask(id, 2)->polygon->GetCount(), vertices);

    // T tracks one frame.
    Key(player, 'T');
    EXPECT_EQ(frame->currentFrame, 3);
    EXPECT_TRUE(frame->layerModel->HasMask(id, 3));

    // Escape shows the plain frame while it is held.
    Key(player, WXK_ESCAPE);
    EXPECT_TRUE(player->plainFrame);
    // The release goes to the frame's own handler, not to the player, and still ends the
    // plain-frame view.
    wxKeyEvent up(wxEVT_KEY_UP);
    up.m_keyCode = WXK_ESCAPE;
    frame->GetEventHandler()->ProcessEvent(up);
    EXPECT_FALSE(player->plainFrame);
    // The same over another window: the release there ends it too.
    Key(panel->firstButton, WXK_ESCAPE);
    EXPECT_TRUE(player->plainFrame);
    // The press and the release over the panel's button both go to the button's handler, and the
    // player still follows them.
    up.SetEventObject(panel->firstButton);
    panel->firstButton->GetEventHandler()->ProcessEvent(up);
    EXPECT_FALSE(player->plainFrame);

    // Up and Down step through the layers.
    FrameCommandData none;
    // A second layer is added. Down is pressed from depth 0 and Up otherwise, so the step always
    // lands on the other of the two rows.
    frame->DispatchCommand(FRAMECMD_ADD_LAYER, none, CommandSender::LayerPanel);
    LayerManager* layers = frame->GetLayerManager();
    ASSERT_EQ(layers->GetRowCount(), 2);
    const int depth = layers->GetSelectedDepth();
    Key(player, depth == 0 ? WXK_DOWN : WXK_UP);
    EXPECT_NE(layers->GetSelectedDepth(), depth);
    // After the step, the session's selected layer must match the layer panel's selection.
    EXPECT_EQ(frame->Session().SelectedLayer(), layers->GetSelectedObjectId());

    // Space plays and pauses.
    Key(player, WXK_SPACE);
    EXPECT_TRUE(frame->IsWorkerRunning());
    Key(player, WXK_SPACE);
    EXPECT_FALSE(frame->IsWorkerRunning());
    // The pumps let the play stop settle before the text field checks.
    Pump(3);

    // A text field keeps its letters: its keys do not reach the shortcuts.
    const int tool = player->settings.currentTool;
    const int shown = frame->currentFrame;
    // None of these keys may change the tool or the frame, or start the worker, when they are
    // pressed in the name field.
    for (int key : {int('R'), int('T'), int(WXK_RIGHT), int(WXK_SPACE)})
        Key(panel->nameField, key);
    EXPECT_EQ(player->settings.currentTool, tool);
    EXPECT_EQ(frame->currentFrame, shown);
    EXPECT_FALSE(frame->IsWorkerRunning());
}

TEST_F(TrackingWindow, TheStatusBarSaysWhyARunEnded)
{
    MyFrame* frame = NewFrame(media.video);
    ASSERT_NO_FATAL_FAILURE(Outline(frame, 0, 0));
    wxStatusBar* bar = frame->GetStatusBar();
    // A whole run, then a run stopped by its own button while its first step is under
    // way (that step is kept: the last tracked frame is the second).
    Send(frame, FRAMECMD_TRACK_RUN_DEFORMABLE);
    RunToEnd(frame);
    // The first run goes all the way to the last frame; its status field is then checked.
    EXPECT_EQ(bar->GetStatusText(0).utf8_string(), "Tracked to the last frame");
    frame->GoToFrame(0);
    Send(frame, FRAMECMD_TRACK_RUN_DEFORMABLE);
    ASSERT_TRUE(frame->IsWorkerRunning());
    // The second send comes while the run's first step is under way and stops that run. The step
    // is kept, so the run ends on frame index 1, shown as frame 2.
    Send(frame, FRAMECMD_TRACK_RUN_DEFORMABLE);
    RunToEnd(frame);
    EXPECT_EQ(bar->GetStatusText(0).utf8_string(), "Stopped by the user at frame 2");

    // Every reason as the window words it, the frame counted from 1 as the frame field
    // counts; a step that went through clears the message.
    const struct {
        TrackingEnd why;
        const char* text;
    } cases[] = {
        {TrackingEnd::LastFrame, "Tracked to the last frame"},
        {TrackingEnd::ShotChange, "Shot change at frame 5"},
        {TrackingEnd::Lost, "Object lost at frame 5"},
        {TrackingEnd::Stopped, "Stopped by the user at frame 5"},
        {TrackingEnd::Blocked, "Cannot track past frame 5"},
        {TrackingEnd::Unreadable, "Frame 5 cannot be read"},
        {TrackingEnd::None, ""},
    };
    for (const auto& c : cases) {
        // The frame index 4 is shown as "frame 5". The None case leaves the field empty.
        frame->Session().View().ShowTrackingEnd(c.why, 4);
        EXPECT_EQ(bar->GetStatusText(0).utf8_string(), c.text) << static_cast<int>(c.why);
    }
}

TEST_F(TrackingWindow, WhatTheStatusBarSaidOfARunGoesAtTheNextAction)
{
    MyFrame* frame = NewFrame(media.video);
    ASSERT_NO_FATAL_FAILURE(Outline(frame, 0, 0));
    wxStatusBar* bar = frame->GetStatusBar();
    PlayerContainer* panel = frame->GetPlayerContainer();
    // A run's end stays told while the window goes about its own business.
    Send(frame, FRAMECMD_TRACK_RUN_DEFORMABLE);
    RunToEnd(frame);
    // The end message must survive an update pass and three pumps with no action taken.
    ASSERT_EQ(bar->GetStatusText(0).utf8_string(), "Tracked to the last frame");
    frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    Pump(3);
    EXPECT_EQ(bar->GetStatusText(0).utf8_string(), "Tracked to the last frame");

    TempDir saved("ombrelix-status-note");
    const struct {
        const char* action;
        std::function<void()> act;
    } cases[] = {
        {"an edit", [&] { Send(frame, FRAMECMD_ADD_LAYER); }},
        {"a seek with the panel's button", [&] { frame->SendPanelButton(ID_BUTTON_PREVIOUS); }},
        {"a seek with the wheel", [&] { Wheel(frame->player, 120); }},
        {"a seek from the frame field", [&] {
             LayerManager* layers = frame->GetLayerManager();
             layers->currentFrameText->ChangeValue("3");
             wxCommandEvent enter(wxEVT_TEXT_ENTER, layers->currentFrameText->GetId());
             enter.SetEventObject(layers->currentFrameText);
             layers->currentFrameText->GetEventHandler()->ProcessEvent(enter);
         }},
        {"an undo", [&] {
             wxCommandEvent undo(wxEVT_MENU, menu::Undo);
             frame->GetEventHandler()->ProcessEvent(undo);
         }},
        {"a save", [&] {
             // The prompter answers the save dialog with a file in the temporary folder, so the
             // save needs no real dialog.
             prompter.files = {saved.file("tracked.qvo")};
             wxCommandEvent save(wxEVT_MENU, menu::Save);
             frame->GetEventHandler()->ProcessEvent(save);
         }},
        {"another page of the editing panel", [&] { panel->notebook->SetSelection(1); }},
        {"back to the tools", [&] { panel->notebook->SetSelection(0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        // An update pass runs before the message is set. Only the action and the pumps after it
        // then stand between the message and the check.
        frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
        // Index 98 is shown as "frame 99"; the text is formatted even though the video has only 10
        // frames.
        frame->Session().View().ShowTrackingEnd(TrackingEnd::ShotChange, 98);
        ASSERT_EQ(bar->GetStatusText(0).utf8_string(), "Shot change at frame 99");
        c.act();
        Pump(2);
        EXPECT_EQ(bar->GetStatusText(0).utf8_string(), "");
    }
    // A frame number the frame field cannot take is told there too, and goes the same way.
    LayerManager* layers = frame->GetLayerManager();
    const int shown = frame->currentFrame;
    // "2.5" is no whole frame number, so the frame does not change. The status bar quotes the
    // rejected text, and the First button's seek clears it.
    layers->currentFrameText->ChangeValue("2.5");
    wxCommandEvent enter(wxEVT_TEXT_ENTER, layers->currentFrameText->GetId());
    enter.SetEventObject(layers->currentFrameText);
    layers->currentFrameText->GetEventHandler()->ProcessEvent(enter);
    EXPECT_EQ(frame->currentFrame, shown);
    EXPECT_NE(bar->GetStatusText(0).Find("\"2.5\""), wxNOT_FOUND) << bar->GetStatusText(0);
    frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    frame->SendPanelButton(ID_BUTTON_FIRST);
    EXPECT_EQ(bar->GetStatusText(0).utf8_string(), "");
}

TEST_F(TrackingWindow, KeysThatWouldChangeTheTrackedMaskWaitForTheRunsEnd)
{
    MyFrame* frame = NewFrame(media.video);
    FrameCommandData none;
    // A second layer is added first, so Up or Down would have a layer to move to if the run let
    // them act.
    frame->DispatchCommand(FRAMECMD_ADD_LAYER, none, CommandSender::LayerPanel);
    LayerManager* layers = frame->GetLayerManager();
    ASSERT_EQ(layers->GetRowCount(), 2);
    ASSERT_NO_FATAL_FAILURE(Outline(frame, 0, 0));
    const int id = frame->Session().SelectedLayer();
    const int depth = layers->GetSelectedDepth();
    auto box = [&] {
        const VOP* mask = frame->layerModel->GetMask(id, 0);
        // With no mask, a default box is returned. Since the ASSERT right after outlining requires
        // xMin below xMax, the outline must exist.
        return mask && mask->polygon ? mask->polygon->GetBoundingBox() : BoundingBox{};
    };
    const BoundingBox before = box();
    ASSERT_LT(before.xMin, before.xMax);

    // The run is under way until its results are taken in, which no key press does.
    Send(frame, FRAMECMD_TRACK_RUN_DEFORMABLE);
    ASSERT_TRUE(frame->IsWorkerRunning());
    const struct {
        int key;
        bool shift;
        const char* label;
    } keys[] = {
        {WXK_LEFT, true, "Shift+Left"}, {WXK_RIGHT, true, "Shift+Right"}, {WXK_UP, true, "Shift+Up"},
        {WXK_DOWN, true, "Shift+Down"}, {WXK_UP, false, "Up"},            {WXK_DOWN, false, "Down"},
    };
    // Each key is pressed while the worker runs. Neither the selected layer nor the corner of the
    // frame-0 mask may change.
    for (const auto& k : keys) {
        SCOPED_TRACE(k.label);
        Key(frame->player, k.key, k.shift);
        EXPECT_EQ(layers->GetSelectedDepth(), depth);
        EXPECT_EQ(frame->Session().SelectedLayer(), id);
        const BoundingBox now = box();
        EXPECT_EQ(now.xMin, before.xMin);
        EXPECT_EQ(now.yMin, before.yMin);
    }
    RunToEnd(frame);
    // Ten masks after the run, the same count as an undisturbed run.
    EXPECT_EQ(MaskFrames(frame).size(), static_cast<std::size_t>(TrackingMedia::kFrames));

    // Once it has ended the same keys act again.
    Key(frame->player, depth == 0 ? WXK_DOWN : WXK_UP);
    EXPECT_NE(layers->GetSelectedDepth(), depth);
}

TEST_F(TrackingWindow, TheWheel)
{
    MyFrame* frame = NewFrame(media.video);
    Player* player = frame->player;
    // From frame 0, one step forward gives frame 1. The shifted step then moves to frame 2 and
    // extends the selection to run from 1 to 2.
    Wheel(player, -120);
    EXPECT_EQ(frame->currentFrame, 1);
    Wheel(player, -120, false, true);   // Shift: the selection's end follows
    EXPECT_EQ(frame->currentFrame, 2);
    int first = 0, last = 0;
    frame->GetLayerManager()->GetSelectionRange(first, last);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 2);
    Wheel(player, 120);
    EXPECT_EQ(frame->currentFrame, 1);
    frame->GoToFrame(0);
    // At frame 0 a backward step leaves the frame unchanged.
    Wheel(player, 120);
    EXPECT_EQ(frame->currentFrame, 0);
    const int zoom = player->GetZoomIndex();
    // With control held, a positive rotation raises the zoom index by one and a negative one
    // lowers it back.
    Wheel(player, 120, true);
    EXPECT_EQ(player->GetZoomIndex(), zoom + 1);
    Wheel(player, -120, true);
    EXPECT_EQ(player->GetZoomIndex(), zoom);
    // Nothing while the worker plays, except the zoom.
    Send(frame, FRAMECMD_PLAY_PAUSE);
    const int playing = frame->currentFrame;
    // While the worker plays, the wheel does not move the frame, but the zoom still changes; the
    // second play-pause command stops the play.
    Wheel(player, 120);
    EXPECT_EQ(frame->currentFrame, playing);
    Wheel(player, 120, true);
    EXPECT_EQ(player->GetZoomIndex(), zoom + 1);
    Send(frame, FRAMECMD_PLAY_PAUSE);
    Pump(3);
}

TEST_F(TrackingWindow, ControlsAndItemsFollowTheStateOncePerPass)
{
    MyFrame* frame = NewFrame(media.video);
    // No mask yet: nothing to track; the first frame cannot go back.
    EXPECT_FALSE(ControlEnabled(frame, ID_BUTTON_TRACK_ONE));
    EXPECT_FALSE(ControlEnabled(frame, ID_BUTTON_TRACK));
    EXPECT_FALSE(ControlEnabled(frame, ID_BUTTON_PREVIOUS));
    EXPECT_TRUE(ControlEnabled(frame, ID_BUTTON_NEXT));
    EXPECT_FALSE(ItemEnabled(frame, menu::Undo));
    EXPECT_FALSE(ItemEnabled(frame, menu::MaskCopy));
    ASSERT_NO_FATAL_FAILURE(Outline(frame, 0, 0));
    EXPECT_TRUE(ControlEnabled(frame, ID_BUTTON_TRACK_ONE));
    EXPECT_TRUE(ControlEnabled(frame, ID_BUTTON_TRACK));
    EXPECT_TRUE(ItemEnabled(frame, menu::Undo));
    EXPECT_TRUE(ItemEnabled(frame, menu::MaskCopy));
    // The second field uses the singular " 1 mask " for one mask; after the ten-frame run it shows
    // the plural " masks".
    EXPECT_NE(frame->GetStatusBar()->GetStatusText(1).Find(" 1 mask "), wxNOT_FOUND);
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(1).Find("masks"), wxNOT_FOUND);
    EXPECT_TRUE(frame->GetStatusBar()->GetStatusText(2).StartsWith(" x="));
    // What the items hang on is read from the canvas and the layer model: the mask in the
    // time selection gives Delete, a copied mask Paste, a locked layer takes the editing
    // tools away.
    EXPECT_TRUE(ItemEnabled(frame, menu::MaskDelete));
    EXPECT_FALSE(ItemEnabled(frame, menu::MaskPaste));
    wxCommandEvent copy(wxEVT_MENU, menu::MaskCopy);
    frame->GetEventHandler()->ProcessEvent(copy);
    // Paste becomes enabled only once a mask has been copied.
    EXPECT_TRUE(ItemEnabled(frame, menu::MaskPaste));
    const int id = frame->Session().SelectedLayer();
    // Locking the layer disables the brush tool and the mask loading item; unlocking restores
    // both.
    frame->layerModel->SetLayerLocked(id, true);
    EXPECT_FALSE(ControlEnabled(frame, ID_TOOL_BRUSH));
    EXPECT_FALSE(ItemEnabled(frame, menu::MaskLoad));
    frame->layerModel->SetLayerLocked(id, false);
    EXPECT_TRUE(ControlEnabled(frame, ID_TOOL_BRUSH));
    EXPECT_TRUE(ItemEnabled(frame, menu::MaskLoad));
    // The two fields are as wide as their texts, in a narrow window too; the size grip
    // covers the end of the last one.
    frame->SetSize(wxSize(720, 600));
    frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    Pump(2);
    wxStatusBar* bar = frame->GetStatusBar();
    // The grip is taken as wide as the bar is high, and only the last field, field 2, gives up
    // that width to it.
    const int grip = bar->HasFlag(wxSTB_SIZEGRIP) ? bar->GetClientSize().y : 0;
    for (int field : {1, 2}) {
        wxRect rect;
        ASSERT_TRUE(bar->GetFieldRect(field, rect));
        EXPECT_GE(rect.width - (field == 2 ? grip : 0), bar->GetTextExtent(bar->GetStatusText(field)).x)
            << bar->GetStatusText(field);
    }

    // While a run goes on: no navigation, the Track button stays to stop it.
    Send(frame, FRAMECMD_TRACK_RUN_DEFORMABLE);
    // During the run only the Track button stays enabled, as the way to stop it; the listed
    // controls and the open-video item are disabled.
    EXPECT_TRUE(ControlEnabled(frame, ID_BUTTON_TRACK));
    for (int id : {ID_BUTTON_TRACK_ONE, ID_BUTTON_PLAY, ID_BUTTON_NEXT, ID_BUTTON_FIRST, ID_TOOL_BRUSH})
        EXPECT_FALSE(ControlEnabled(frame, id)) << id;
    EXPECT_FALSE(ItemEnabled(frame, menu::OpenVideo));
    RunToEnd(frame);
    EXPECT_TRUE(ItemEnabled(frame, menu::OpenVideo));
    EXPECT_NE(frame->GetStatusBar()->GetStatusText(1).Find(" masks"), wxNOT_FOUND);

    // One pass of update events reads the state once, whatever number of controls ask.
    const int before = frame->MenuStates().Computations();
    frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_EQ(frame->MenuStates().Computations(), before + 1);
    frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_EQ(frame->MenuStates().Computations(), before + 2);
}

TEST_F(TrackingWindow, ClosingTheProjectLeavesNothingOfItInTheStatusBarAndTitle)
{
    MyFrame* frame = NewFrame(media.video);
    ASSERT_NO_FATAL_FAILURE(Outline(frame, 0, 0));
    frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    ASSERT_TRUE(frame->GetStatusBar()->GetStatusText(2).StartsWith(" x="));
    wxCommandEvent close(wxEVT_MENU, menu::CloseProject);
    frame->GetEventHandler()->ProcessEvent(close);
    frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    Pump(2);
    EXPECT_FALSE(frame->videoOpen);
    // After the project is closed, both status fields are empty and the title is back to the plain
    // name given in NewFrame.
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(1), "");
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(2), "");
    EXPECT_EQ(frame->GetTitle(), "Ombrelix");
}
