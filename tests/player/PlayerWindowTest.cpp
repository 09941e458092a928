// The canvas, the editing panel and the drawn controls in real windows.
#include <gtest/gtest.h>
#include <mutex>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/eventfilter.h>
#include <wx/frame.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <functional>
#include <thread>
#include <memory>
#include <vector>

#include "tests/fixtures/TempDir.h"
#include "tests/fixtures/WindowManager.h"
#include "model/VOManager.h"
#include "geometry/VertexList.h"
#include "export/ExportSettings.h"
#include "player/ControlGeometry.h"
#include "player/DrawnControls.h"
#include "player/PanelImage.h"
#include "player/Player.h"
#include "player/PlayerContainer.h"
#include "player/PlayerHost.h"
#include "player/Strip.h"
#include "project/Prompter.h"
#include "geometry/LayerBuffer.h"

using namespace ombrelix;

namespace {

// Runs five rounds of pending-event processing and yielding, because handling one batch (a size
// event, a shown window, a queued repaint) can queue more. A single round would leave late events
// to land in the middle of the next step.
void Pump()
{
    for (int i = 0; i < 5; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxYield();
    }
}

// One command as the host saw it: its code and a copy of its data. The copy's mask pointer is
// cleared, so a record never points at a mask that has been freed or handed on.
struct Recorded {
    int code;
    FrameCommandData data;
};

// Records the commands and plays the main window's other parts.
struct RecordingHost : PlayerHost, LayerPanelLink {
    // Every command the canvas, strip or panel dispatched, in order. Tests clear it before the
    // step they check.
    std::vector<Recorded> commands;
    // Each View menu check request as (id, checked), in the order it arrived.
    std::vector<std::pair<int, bool>> viewItems;
    // What IsWorkerRunning answers. Tests set it to see the mouse and seek paths send nothing
    // while it is true.
    bool worker = false;
    // The layer id handed back as the selection. -1 means none, which the thumbnail and rotation
    // checks rely on.
    int selected = -1;
    // The time line's visible frame range, which the panel reads when it sets a frame, as the
    // strip's band and scale checks show.
    int firstVisible = 0;
    int lastVisible = 0;
    // Copies the command first, so the record keeps the rest of its data. Only for
    // FRAMECMD_MASK_DRAWN does it then free the mask that came with it, since no model here takes
    // it.
    void DispatchCommand(int code, FrameCommandData& data) override
    {
        Recorded r{code, data};
        r.data.mask = nullptr;
        if (code == FRAMECMD_MASK_DRAWN)
            delete data.mask;
        commands.push_back(std::move(r));
    }
    bool IsWorkerRunning() const override { return worker; }
    void CheckViewItem(int id, bool checked) override { viewItems.emplace_back(id, checked); }
    int GetSelectedObjectId() const override { return selected; }
    int GetFirstVisibleFrame() const override { return firstVisible; }
    int GetLastVisibleFrame() const override { return lastVisible; }
};

// A prompter whose answers are set beforehand. Questions always answer No and file choice always
// fails. Text entry gives back the prepared answer only when accepting, and every message is kept
// for later checks.
struct AnsweringPrompter : Prompter {
    bool accept = true;
    std::string answer;
    std::string askedPrompt;
    std::string askedInitial;
    std::vector<std::string> messages;
    void Message(const std::string& text, const std::string&) override { messages.push_back(text); }
    Answer Question(const std::string&, const std::string&, bool, const std::string&, const std::string&) override
    {
        return Answer::No;
    }
    bool ChooseFile(const std::string&, const std::string&, bool, std::string&) override { return false; }
    // Keeps the prompt and the text as given before changing them, so a check can see both what
    // was asked and what the field held. On cancel the text is left as passed in, and false is
    // returned.
    bool EnterText(const std::string&, const std::string& prompt, std::string& text) override
    {
        askedPrompt = prompt;
        askedInitial = text;
        if (accept)
            text = answer;
        return accept;
    }
};

// Each test gets a fresh top-level frame at the screen's origin, large enough (1000 x 720) for the
// editing panel's panes.
struct WindowFixture : testing::Test {
    wxFrame* frame = nullptr;
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "test", wxPoint(0, 0), wxSize(1000, 720));
        // The frame is shown and pumped before the test body runs, so child windows get real
        // sizes. The strip test relies on this when it checks its 500-pixel client width.
        frame->Show();
        Pump();
    }
    void TearDown() override
    {
        // Destroy only queues the deletion; the pump lets it happen before the next test builds
        // its own frame.
        frame->Destroy();
        Pump();
    }
};

template <typename T>
T* Find(wxWindow* root, int id)
{
    // FindWindowById searches root and its children. The dynamic cast gives null both when nothing
    // is found and when the window found is not a T.
    return dynamic_cast<T*>(wxWindow::FindWindowById(id, root));
}

}

// --- Drawn controls -------------------------------------------------------------------------

using DrawnControls = WindowFixture;

TEST_F(DrawnControls, SliderKeysWheelRangeAndEvents)
{
    // The value is 9 in the range 0..53, on a track 150 pixels wide.
    auto* slider = new MySlider(frame, 166, 9, 0, 53, wxPoint(10, 10), wxSize(150, 25));
    std::vector<int> sliderValues;
    std::vector<wxEventType> scrolls;
    frame->Bind(wxEVT_SLIDER, [&](wxCommandEvent& e) { sliderValues.push_back(e.GetInt()); });
    // The scroll handlers call Skip, so the event travels on as it would without them; only their
    // types are noted.
    frame->Bind(wxEVT_SCROLL_LINEDOWN, [&](wxScrollEvent& e) { scrolls.push_back(e.GetEventType()); e.Skip(); });
    frame->Bind(wxEVT_SCROLL_LINEUP, [&](wxScrollEvent& e) { scrolls.push_back(e.GetEventType()); e.Skip(); });
    frame->Bind(wxEVT_SCROLL_TOP, [&](wxScrollEvent& e) { scrolls.push_back(e.GetEventType()); e.Skip(); });

    EXPECT_EQ(slider->GetValue(), 9);
    // The thumb position must agree with SliderThumbX for the same width, value and range.
    EXPECT_EQ(slider->ThumbX(), SliderThumbX(150, 9, 0, 53));
    // Sends a key-down straight to the slider's own handler, as a focused control would receive
    // it.
    auto key = [&](int code) {
        wxKeyEvent k(wxEVT_KEY_DOWN);
        k.m_keyCode = code;
        k.SetEventObject(slider);
        slider->GetEventHandler()->ProcessEvent(k);
    };
    // Right from 9 gives 10, Left gives 9, Home gives 0, and Left at 0 stays at 0. That is four
    // keys and four scroll events, but only three slider events, {10, 9, 0}, since the last key
    // changed nothing.
    key(WXK_RIGHT);
    EXPECT_EQ(slider->GetValue(), 10);
    key(WXK_LEFT);
    key(WXK_HOME);
    EXPECT_EQ(slider->GetValue(), 0);
    key(WXK_LEFT);  // already at the start: a scroll event but no change
    EXPECT_EQ(slider->GetValue(), 0);
    EXPECT_EQ(sliderValues, (std::vector<int>{10, 9, 0}));
    EXPECT_EQ(scrolls.size(), 4u);

    // The wheel does nothing until the pointer hovers the band.
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    // One full notch upward (rotation equal to delta). Once the slider is hovered, this raises the
    // value from 0 to 1.
    wheel.m_wheelRotation = 120;
    wheel.m_wheelDelta = 120;
    wheel.SetEventObject(slider);
    slider->GetEventHandler()->ProcessEvent(wheel);
    EXPECT_EQ(slider->GetValue(), 0);
    wxMouseEvent enter(wxEVT_ENTER_WINDOW);
    // y 15 lies inside the band the slider treats as hovered. The focus tests below leave it with
    // y 2 and y 40.
    enter.m_y = 15;
    slider->GetEventHandler()->ProcessEvent(enter);
    EXPECT_TRUE(slider->IsHovered());
    slider->GetEventHandler()->ProcessEvent(wheel);
    EXPECT_EQ(slider->GetValue(), 1);

    // A range below the value pulls the value in.
    slider->SetRange(0, 5);
    // With the range 0..5, SetValue(40) clamps to 5. Narrowing the range to 2..3 then pulls the
    // held 5 down to 3, so a range change also clamps the current value.
    slider->SetValue(40);
    EXPECT_EQ(slider->GetValue(), 5);
    slider->SetRange(2, 3);
    EXPECT_EQ(slider->GetValue(), 3);
}

namespace {

// A text box holding the keyboard, with a drawn slider above it. The window manager
// answers through the X server: its events are pumped as they come.
void TextWithTheKeyboardUnderASlider(wxFrame* frame, wxTextCtrl*& text, MySlider*& slider)
{
    // The text box is made first and is meant to hold the keyboard; the slider sits above it at
    // the top of the frame.
    text = new wxTextCtrl(frame, wxID_ANY, "", wxPoint(10, 100));
    slider = new MySlider(frame, 165, 50, 0, 100, wxPoint(10, 10), wxSize(150, 25));
    frame->Raise();
    text->SetFocus();
    // Focus arrives only once the window manager has made the frame active. The loop waits up to
    // 500 rounds of 10 ms, about five seconds, before the assertion fails.
    for (int i = 0; i < 500 && wxWindow::FindFocus() != text; ++i) {
        Pump();
        wxMilliSleep(10);
    }
    ASSERT_EQ(wxWindow::FindFocus(), text);
}

}

TEST_F(DrawnControls, HoverTakesAndReturnsTheFocus)
{
    // Keyboard focus on X needs a window manager to make the window active.
    test::WindowManager wm;
    ASSERT_TRUE(wm.Running()) << "openbox is needed (scripts/install-deps.sh installs it)";
    wxTextCtrl* text = nullptr;
    MySlider* slider = nullptr;
    ASSERT_NO_FATAL_FAILURE(TextWithTheKeyboardUnderASlider(frame, text, slider));
    // Entering the band hands the keyboard to the slider, as the next check expects.
    wxMouseEvent enter(wxEVT_ENTER_WINDOW);
    enter.m_y = 15;
    slider->GetEventHandler()->ProcessEvent(enter);
    Pump();
    EXPECT_EQ(wxWindow::FindFocus(), slider);
    // y 2 is above the band, so this motion ends the hover. The slider then gives the keyboard
    // back to the text box that held it before.
    wxMouseEvent motion(wxEVT_MOTION);
    motion.m_y = 2;
    slider->GetEventHandler()->ProcessEvent(motion);
    Pump();
    EXPECT_FALSE(slider->IsHovered());
    EXPECT_EQ(wxWindow::FindFocus(), text);
}

TEST_F(DrawnControls, HoverGivesTheFocusBackOnlyToAWindowStillThere)
{
    // The window that had the keyboard goes while the slider holds it (an undo builds the
    // Effects page's fields again): leaving the slider then gives the keyboard to nothing
    // that is gone.
    test::WindowManager wm;
    ASSERT_TRUE(wm.Running()) << "openbox is needed (scripts/install-deps.sh installs it)";
    wxTextCtrl* text = nullptr;
    MySlider* slider = nullptr;
    ASSERT_NO_FATAL_FAILURE(TextWithTheKeyboardUnderASlider(frame, text, slider));
    wxMouseEvent enter(wxEVT_ENTER_WINDOW);
    enter.m_y = 15;
    slider->GetEventHandler()->ProcessEvent(enter);
    Pump();
    ASSERT_EQ(wxWindow::FindFocus(), slider);
    // The text box that held the keyboard is deleted while the slider holds it. Leaving the band
    // then must not hand focus to the deleted window, so the slider keeps it.
    delete text;
    wxMouseEvent leave(wxEVT_LEAVE_WINDOW);
    // y 40 lies below the 25-pixel-high slider, outside its band.
    leave.m_y = 40;
    slider->GetEventHandler()->ProcessEvent(leave);
    Pump();
    EXPECT_FALSE(slider->IsHovered());
    EXPECT_EQ(wxWindow::FindFocus(), slider);
}

namespace {

// Where the last motion that reached a window of the program happened, on screen.
class MotionsSeen : public wxEventFilter {
public:
    // The filter is registered for the whole program on construction and removed on destruction,
    // so it sees events only while this object lives.
    MotionsSeen() { wxEvtHandler::AddFilter(this); }
    ~MotionsSeen() override { wxEvtHandler::RemoveFilter(this); }
    // Notes the screen position of each motion whose source is a window. It returns Event_Skip, so
    // every event is then handled as usual.
    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() == wxEVT_MOTION)
            if (auto* window = wxDynamicCast(event.GetEventObject(), wxWindow))
                last = window->ClientToScreen(static_cast<wxMouseEvent&>(event).GetPosition());
        return Event_Skip;
    }
    // Starts at (-1, -1), a point no move targets, so the wait below cannot pass before a real
    // motion has been seen.
    wxPoint last{-1, -1};
};

}

TEST_F(DrawnControls, AStillPointerHoversNoSliderUntilItHasMoved)
{
    // A menu closed over the slider with the pointer on its track (the user chose an
    // item there): the slider is not hovered. Once the pointer has been elsewhere, it is
    // again where the menu closed.
    auto* slider = new MySlider(frame, 165, 50, 0, 100, wxPoint(10, 10), wxSize(150, 25));
    Pump();
    // The middle of the slider's track (x 75 of 150, y 15) in screen coordinates, where the
    // simulated pointer is sent.
    const wxPoint track = slider->ClientToScreen(wxPoint(75, 15));
    wxUIActionSimulator pointer;
    MotionsSeen seen;
    // Each move waits for its own motion: the next one is made only once the program has
    // seen it.
    auto moveTo = [&](const wxPoint& to) {
        // Moves the real pointer, then waits up to about five seconds for the filter to see a
        // motion at exactly that point. One more pump lets the slider handle it before the next
        // step.
        pointer.MouseMove(to);
        for (int i = 0; i < 500 && seen.last != to; ++i) {
            Pump();
            wxMilliSleep(10);
        }
        ASSERT_EQ(seen.last, to);
        Pump();
    };
    // Sends an enter and then a leave, returning the hover state between the two. The leave resets
    // the slider, so each call starts unhovered.
    auto entered = [&] {
        wxMouseEvent enter(wxEVT_ENTER_WINDOW);
        enter.m_y = 15;
        slider->GetEventHandler()->ProcessEvent(enter);
        const bool hovered = slider->IsHovered();
        wxMouseEvent leave(wxEVT_LEAVE_WINDOW);
        leave.m_y = 15;
        slider->GetEventHandler()->ProcessEvent(leave);
        return hovered;
    };
    ASSERT_NO_FATAL_FAILURE(moveTo(track));
    EXPECT_TRUE(entered());
    // A menu closed over the slider means the pointer did not move by itself, so an enter at the
    // same spot must not hover it.
    wxMenuEvent closed(wxEVT_MENU_CLOSE);
    frame->GetEventHandler()->ProcessEvent(closed);
    EXPECT_FALSE(entered());
    // Away over the window (its motion is seen), then back.
    const wxPoint away = track + wxPoint(0, 150);
    ASSERT_NO_FATAL_FAILURE(moveTo(away));
    ASSERT_NO_FATAL_FAILURE(moveTo(track));
    EXPECT_TRUE(entered());

    // The motion away seen only once the pointer is back on the track, as on a busy
    // machine: the pointer has moved all the same.
    wxMenuEvent closedAgain(wxEVT_MENU_CLOSE);
    frame->GetEventHandler()->ProcessEvent(closedAgain);
    ASSERT_FALSE(entered());
    // A motion at the away point, delivered only after the real pointer has come back. The slider
    // goes by the pointer having moved, not by where that motion says it is, and hovers again.
    wxMouseEvent late(wxEVT_MOTION);
    late.SetPosition(frame->ScreenToClient(away));
    late.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(late);
    // The real pointer is still on the track: the late motion's position is not where the pointer
    // is.
    EXPECT_EQ(wxGetMousePosition(), track);
    EXPECT_TRUE(entered());
}

TEST_F(DrawnControls, ChoiceSliderAndButtons)
{
    // Four labels give the range 0..3.
    const wxString labels[4] = {"Target", "Deformable", "Rigid", "Affine"};
    auto* choice = new MyChoiceSlider(frame, labels, wxPoint(10, 10), wxSize(220, -1));
    EXPECT_EQ(choice->GetId(), 181);
    EXPECT_EQ(choice->GetMin(), 0);
    EXPECT_EQ(choice->GetMax(), 3);
    EXPECT_EQ(choice->GetLabelAt(3), "Affine");
    // 7 is past the last index, so the value is clamped to 3.
    choice->SetValue(7);
    EXPECT_EQ(choice->GetValue(), 3);

    wxBitmap off(8, 8), on(8, 8);
    auto* fast = new MyBitmapFastToggleButton(frame, 129, off, on, wxPoint(10, 60), wxSize(50, 36));
    // Toggle returns the new state: on, then off. A third toggle turns it on again, and Reset puts
    // it back off.
    EXPECT_TRUE(fast->Toggle());
    EXPECT_FALSE(fast->Toggle());
    fast->Toggle();
    fast->Reset();
    EXPECT_FALSE(fast->IsToggled());
    auto* plain = new MyBitmapButton(frame, 131, off, wxPoint(70, 60));
    // The plain bitmap button is expected not to take focus from the keyboard.
    EXPECT_FALSE(plain->AcceptsFocusFromKeyboard());
    Pump();
}

// --- Seek strip and thumbnail panel -----------------------------------------------------------

using StripWindow = WindowFixture;

TEST_F(StripWindow, ClicksAndDragsSeek)
{
    RecordingHost host;
    // A strip 500 pixels wide, whose width the pixel-to-frame checks below depend on.
    auto* strip = new Strip(frame, wxPoint(0, 0), wxSize(500, 35));
    strip->SetMainFrame(&host);
    Pump();
    ASSERT_EQ(strip->GetClientSize().GetWidth(), 500);
    // 1000 frames across 500 pixels: each pixel covers two frames.
    strip->SetFrameCount(1000);
    auto press = [&](wxEventType type, int x, bool leftDown) {
        wxMouseEvent m(type);
        m.m_x = x;
        m.m_y = 10;
        m.m_leftDown = leftDown;
        m.SetEventObject(strip);
        strip->GetEventHandler()->ProcessEvent(m);
    };
    struct Case {
        int x;
        int frame;
    };
    // x 125 gives frame 250 and x 499 gives 998, at two frames per pixel, and x 0 gives 0. Each
    // press and release together send exactly one FRAMECMD_GOTO_FRAME, and the strip shows that
    // frame as current.
    for (const Case c : {Case{125, 250}, Case{499, 998}, Case{0, 0}}) {
        host.commands.clear();
        press(wxEVT_LEFT_DOWN, c.x, true);
        press(wxEVT_LEFT_UP, c.x, false);
        ASSERT_EQ(host.commands.size(), 1u);
        EXPECT_EQ(host.commands[0].code, FRAMECMD_GOTO_FRAME);
        EXPECT_EQ(host.commands[0].data.frame, c.frame);
        EXPECT_EQ(strip->GetCurrent(), c.frame);
    }
    // Dragging past the right end seeks to the frame count.
    host.commands.clear();
    // A press at 400 (frame 800), then a drag to 900, past the 500-pixel strip, gives two
    // commands. The drag's command is clamped to the frame count, 1000, one above the 998 a click
    // at the right edge gives.
    press(wxEVT_LEFT_DOWN, 400, true);
    press(wxEVT_MOTION, 900, true);
    press(wxEVT_LEFT_UP, 900, false);
    ASSERT_EQ(host.commands.size(), 2u);
    EXPECT_EQ(host.commands[1].data.frame, 1000);

    // A narrow band keeps the mapping of the whole video.
    strip->SetVisibleRange(500, 502);
    strip->Update();
    Pump();
    EXPECT_EQ(strip->GetScale(), 1000);

    // While the worker runs, the strip does nothing; with one frame every click is 0;
    // with none clicks are ignored.
    host.commands.clear();
    // With the worker flag on, press and drag send nothing. The release is sent with the flag off
    // and still sends nothing, since after the next click the count is exactly one.
    host.worker = true;
    press(wxEVT_LEFT_DOWN, 200, true);
    press(wxEVT_MOTION, 220, true);
    EXPECT_TRUE(host.commands.empty());
    host.worker = false;
    press(wxEVT_LEFT_UP, 220, false);
    // With one frame, any x maps to frame 0.
    strip->SetFrameCount(1);
    press(wxEVT_LEFT_DOWN, 450, true);
    press(wxEVT_LEFT_UP, 450, false);
    ASSERT_EQ(host.commands.size(), 1u);
    EXPECT_EQ(host.commands[0].data.frame, 0);
    // With no frames a press sends nothing, so the count stays at one.
    strip->SetFrameCount(0);
    press(wxEVT_LEFT_DOWN, 450, true);
    EXPECT_EQ(host.commands.size(), 1u);
}

TEST_F(StripWindow, ThumbnailPanelShowsThePictureUnscaled)
{
    auto* panel = new PanelImage(frame, wxPoint(0, 0), wxSize(230, 230));
    // A red picture of the panel's 230 x 230 size, three bytes per pixel.
    std::vector<std::uint8_t> rgb(230 * 230 * 3, 0);
    for (std::size_t i = 0; i < rgb.size(); i += 3)
        rgb[i] = 255;
    // GetPixels gives back the very pointer passed in, so the buffer must stay alive while the
    // panel shows it; null clears the picture.
    panel->SetPixels(rgb.data());
    EXPECT_EQ(panel->GetPixels(), rgb.data());
    panel->Update();
    Pump();
    panel->SetPixels(nullptr);
    panel->Update();
    Pump();
    EXPECT_EQ(panel->GetPixels(), nullptr);
}

// --- Editing panel ----------------------------------------------------------------------------

struct PanelFixture : WindowFixture {
    RecordingHost host;
    PlayerContainer* panel = nullptr;
    void SetUp() override
    {
        // The panel is built inside the shown frame and given the recording host both as its main
        // frame and as its layer panel link. A size event and a pump then lay out its panes.
        WindowFixture::SetUp();
        panel = new PlayerContainer(frame);
        panel->SetMainFrame(&host);
        panel->SetLayerPanel(&host);
        frame->SendSizeEvent();
        Pump();
    }
    // A default command event, passed to handlers that read the controls themselves rather than
    // the event.
    wxCommandEvent empty;
};

TEST_F(PanelFixture, BuiltWithItsIdsAndInitialStates)
{
    // Each listed id must be found under the panel; the failure message names the one that is
    // missing.
    for (int id : {117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 131, 132, 160, 161, 162, 163,
                   165, 166, 167, 168, 169, 171, 172, 173, 174, 181, 186, 187, 188, 189, 190, 191, 198, 1000, 1001})
        EXPECT_NE(wxWindow::FindWindowById(id, panel), nullptr) << id;
    EXPECT_TRUE(panel->brushButton->GetValue());
    for (auto* b : {panel->vertexButton, panel->scissorsButton, panel->moveResizeButton, panel->wandButton,
                    panel->rotationButton, panel->rectangleButton, panel->ellipseButton})
        EXPECT_FALSE(b->GetValue());
    EXPECT_TRUE(panel->surfaceCheck->GetValue());
    EXPECT_TRUE(panel->contourCheck->GetValue());
    EXPECT_FALSE(panel->vertexCheck->GetValue());
    EXPECT_FALSE(panel->zoomCheck->GetValue());
    EXPECT_EQ(panel->trackingChoice->GetValue(), 0);
    EXPECT_EQ(panel->trackingChoice->GetMax() - panel->trackingChoice->GetMin() + 1, 4);
    EXPECT_EQ(panel->simplifyChoice->GetSelection(), 0);
    EXPECT_EQ(panel->zoomSlider->GetValue(), 9);
    EXPECT_EQ(panel->zoomSlider->GetValueText(), "x1");
    EXPECT_EQ(panel->vertexSlider->GetValueText(), "3");
    EXPECT_EQ(panel->brushSlider->GetLineSize(), 2);
    EXPECT_EQ(panel->notebook->GetPageCount(), 3u);
    EXPECT_EQ(panel->notebook->GetPage(0), panel->toolsPage);
    // The brush is pressed, and its size pane shows with it.
    for (const char* name : {"trackingModeTB", "editionTB", "genericTB", "brushTB"})
        EXPECT_TRUE(panel->ToolsManager().GetPane(name).IsShown()) << name;
    for (const char* name : {"vertexTB", "wandTB", "scissorsTB"})
        EXPECT_FALSE(panel->ToolsManager().GetPane(name).IsShown()) << name;
    EXPECT_TRUE(panel->PanelManager().GetPane("videoTB").IsOk());
    EXPECT_TRUE(panel->PanelManager().GetPane("player").IsOk());
    EXPECT_TRUE(panel->PanelManager().GetPane(_("Object Edition")).IsOk());
    // The pages start disabled until EnablePanels(true), which the next checks confirm.
    EXPECT_FALSE(panel->toolsPage->IsEnabled());
    EXPECT_FALSE(panel->layerInfoPage->IsEnabled());
    EXPECT_FALSE(panel->videoBarPanel->IsEnabled());
    panel->EnablePanels(true);
    EXPECT_TRUE(panel->toolsPage->IsEnabled());
    EXPECT_TRUE(panel->effectsPage->IsEnabled());

    Player* player = panel->GetPlayer();
    ASSERT_NE(player, nullptr);
    // Index 9 is the zoom slider's starting value, shown as x1 above.
    EXPECT_EQ(player->GetZoomIndex(), 9);
    EXPECT_EQ(player->settings.currentTool, TOOL_BRUSH);
    EXPECT_EQ(player->GetBrushRadius(), 7);
    EXPECT_FLOAT_EQ(player->settings.alpha, 0.5f);
    EXPECT_EQ(player->settings.marginStyle, 2);
    EXPECT_EQ(player->frameMasks.Count(), 0);

    // Tracking state of a new canvas: no run under way, no Target patch, no start outline.
    EXPECT_TRUE(player->trackingFirstStep);
    EXPECT_EQ(player->settings.trackingMode, 0);
    for (int value : {player->frameDifference, player->previousFrameDifference, player->mossePatchSide,
                      player->mosseCentre.x, player->mosseCentre.y})
        EXPECT_EQ(value, 0);
    EXPECT_EQ(player->eccStartMask, nullptr);
    // Both dialog positions stay at their default until a dialog has been placed.
    EXPECT_TRUE(player->exportDialogPosition.IsDefault());
    EXPECT_TRUE(player->exportImageDialogPosition.IsDefault());
}

namespace {

// The twelve export fields in their order, for whole-record comparisons.
std::vector<int> Fields(const ExportSettings& e)
{
    // The order must match the expected vectors below: frames, ranges, kind and render mode, the
    // only-masks flag, output size, source size and source kind.
    return {e.firstFrame, e.lastFrame,  e.rangeFirst, e.rangeLast,   e.exportKind,   e.renderMode,
            e.onlyFramesWithMasks, e.width, e.height, e.sourceWidth, e.sourceHeight, e.sourceKind};
}

}

TEST_F(PanelFixture, ExportChoicesFollowMediaOpeningAndClosing)
{
    Player* player = panel->GetPlayer();
    test::TempDir dir{"ombrelix-export-choices"};
    ASSERT_TRUE(cv::imwrite(dir.file("seq0.png"), cv::Mat(30, 40, CV_8UC3, cv::Scalar(1, 2, 3))));
    ASSERT_TRUE(cv::imwrite(dir.file("single.png"), cv::Mat(10, 20, CV_8UC3, cv::Scalar(4, 5, 6))));
    std::vector<std::uint8_t> picture(80 * 60 * 3, 9);

    // Open as the main window does: the media, then its frame count.
    auto openVideo = [&](int w, int h, int count) {
        player->SetMediaKind(MEDIAKIND_VIDEO);
        player->OpenVideo(w, h, picture.data(), nullptr);
        player->SetFrameCount(count);
    };
    auto openFile = [&](int kind, const char* name, int count) {
        player->SetMediaKind(kind);
        const wxString path = wxString::FromUTF8(dir.file(name));
        ASSERT_TRUE(kind == MEDIAKIND_IMAGE ? player->OpenImage(path) : player->OpenSequence(path));
        player->SetFrameCount(count);
    };
    // The export dialog's answers, which every later step must keep unless it names them.
    auto answerDialog = [&] {
        player->exportSettings.exportKind = EXPORTKIND_IMAGES;
        player->exportSettings.renderMode = 2;
        player->exportSettings.onlyFramesWithMasks = 1;
        player->exportSettings.firstFrame = 5;
        player->exportSettings.lastFrame = 9;
        player->exportSettings.width = 32;
        player->exportSettings.height = 24;
        player->imageExportSettings.renderMode = 1;
        player->imageExportSettings.width = 7;
    };

    struct Step {
        const char* what;
        std::function<void()> run;
        std::vector<int> expected;   // first, last, rangeFirst, rangeLast, kind, render, only, w, h, sw, sh, source
        std::vector<int> image;      // render, width, height
    };
    // After "open video", the last frame and range end follow the count of 30 and the size becomes
    // the video's 64 x 48. Kind, render mode and the only-masks flag keep the dialog's answers,
    // and the first frame goes back to 1. Closing sets the last frame and range end to 0 but keeps
    // the answered 32 x 24. An image opened over a sequence keeps the sequence as source kind and
    // gives the image export the picture's 20 x 10.
    const Step steps[] = {
        {"construction", [] {}, {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0}},
        {"open video", [&] { answerDialog(); openVideo(64, 48, 30); },
         {1, 30, 1, 30, 1, 2, 1, 64, 48, 0, 0, MEDIAKIND_VIDEO}, {1, 7, 0}},
        {"close", [&] { answerDialog(); player->CloseMedia(); },
         {1, 0, 1, 0, 1, 2, 1, 32, 24, 0, 0, MEDIAKIND_VIDEO}, {1, 7, 0}},
        {"open sequence", [&] { openFile(MEDIAKIND_SEQUENCE, "seq0.png", 7); },
         {1, 7, 1, 7, 1, 2, 1, 40, 30, 0, 0, MEDIAKIND_SEQUENCE}, {1, 7, 0}},
        {"open image over it", [&] { answerDialog(); openFile(MEDIAKIND_IMAGE, "single.png", 1); },
         {1, 1, 1, 1, 1, 2, 1, 32, 24, 0, 0, MEDIAKIND_SEQUENCE}, {1, 20, 10}},
        {"close, open another video", [&] { player->CloseMedia(); openVideo(80, 60, 12); },
         {1, 12, 1, 12, 1, 2, 1, 80, 60, 0, 0, MEDIAKIND_VIDEO}, {1, 20, 10}},
    };
    for (const Step& step : steps) {
        step.run();
        const ImageExportSettings& image = player->imageExportSettings;
        EXPECT_EQ(Fields(player->exportSettings), step.expected) << step.what;
        EXPECT_EQ((std::vector<int>{image.renderMode, image.width, image.height}), step.image) << step.what;
        // The frame count must equal rangeLast, the fourth field, at every step.
        EXPECT_EQ(player->GetFrameCount(), step.expected[3]) << step.what;
    }

    // A Rigid or Affine start outline does not outlive the media and its work buffers.
    player->eccStartMask = std::make_unique<VertexList>(1, nullptr);
    player->CloseMedia();
    EXPECT_EQ(player->eccStartMask, nullptr);
    EXPECT_FALSE(player->IsMediaOpen());
}

TEST_F(PanelFixture, OptionHandlersFromTheControlsValues)
{
    Player* player = panel->GetPlayer();
    // The vertex slider shows the radius it sets (as it does before any change) and turns
    // the markers on.
    panel->vertexSlider->SetValue(3);
    panel->OnVertexSlider(empty);
    EXPECT_EQ(panel->vertexSlider->GetValueText(), "3");
    EXPECT_TRUE(player->GetVertexOn());
    EXPECT_TRUE(panel->vertexCheck->GetValue());

    // The surface slider turns the surface display back on and checks its View item.
    panel->surfaceCheck->SetValue(false);
    // Unchecking the surface box turns the surface display off, so the slider below can be seen
    // turning it back on.
    panel->OnDisplayCheckBox(empty);
    EXPECT_FALSE(player->GetSurfaceOn());
    host.viewItems.clear();
    // 80 gives an alpha of 0.8 and the text "80".
    panel->surfaceSlider->SetValue(80);
    panel->OnSurfaceSlider(empty);
    EXPECT_TRUE(player->GetSurfaceOn());
    EXPECT_TRUE(panel->surfaceCheck->GetValue());
    EXPECT_FLOAT_EQ(player->settings.alpha, 0.8f);
    EXPECT_EQ(panel->surfaceSlider->GetValueText(), "80");
    ASSERT_FALSE(host.viewItems.empty());
    // The last View item request must check item 171.
    EXPECT_EQ(host.viewItems.back(), std::make_pair(171, true));

    panel->contourSlider->SetValue(4);
    panel->OnContourSlider(empty);
    EXPECT_EQ(player->GetContourWidth(), 4);

    struct SliderCase {
        MySlider* slider;
        std::function<void()> handler;
        int value;
        int* field;
    };
    // For these four sliders the handler copies the value into its settings field unchanged and
    // shows it as a plain integer.
    const SliderCase plain[] = {
        {panel->vertexRangeSlider, [this] { panel->OnVertexRangeSlider(empty); }, 40, &player->settings.vertexHotRadius},
        {panel->sensitivitySlider, [this] { panel->OnSensitivitySlider(empty); }, 99, &player->settings.wandSensitivity},
        {panel->scissorsSlider, [this] { panel->OnScissorsRangeSlider(empty); }, 12, &player->settings.scissorsRadius},
        {panel->brushSlider, [this] { panel->OnBrushSlider(empty); }, 11, &player->settings.brushRadius},
    };
    for (const SliderCase& c : plain) {
        c.slider->SetValue(c.value);
        c.handler();
        EXPECT_EQ(*c.field, c.value);
        EXPECT_EQ(c.slider->GetValueText(), wxString::Format("%d", c.value));
    }

    // Zoom: texts from the table, zoom turned on, ends clamped.
    struct ZoomCase {
        int index;
        const char* text;
    };
    // Index 0 shows x0.1, index 53 (the last) shows x60, and index 10 shows x1.2. Each call also
    // turns zoom on, as the checks after the loop show.
    for (const ZoomCase c : {ZoomCase{0, "x0.1"}, ZoomCase{53, "x60"}, ZoomCase{10, "x1.2"}}) {
        panel->zoomSlider->SetValue(c.index);
        panel->OnZoomSlider(empty);
        EXPECT_EQ(panel->zoomSlider->GetValueText(), c.text);
        EXPECT_EQ(player->GetZoomIndex(), c.index);
    }
    EXPECT_TRUE(player->GetZoomOn());
    EXPECT_TRUE(panel->zoomCheck->GetValue());
    // StepZoom adds to the index and clamps it: +100 from 10 stops at 53, and -100 stops at 0.
    panel->StepZoom(100);
    EXPECT_EQ(player->GetZoomIndex(), 53);
    panel->StepZoom(-100);
    EXPECT_EQ(player->GetZoomIndex(), 0);
    panel->zoomCheck->SetValue(false);
    panel->OnZoomCheckBox(empty);
    EXPECT_FALSE(player->GetZoomOn());

    panel->trackingChoice->SetValue(2);
    // The first-step flag is cleared by hand, so the check can see the choice handler set it again
    // when the tracking mode changes.
    player->trackingFirstStep = false;
    panel->OnTrackingChoice(empty);
    EXPECT_EQ(player->settings.trackingMode, 2);
    EXPECT_TRUE(player->trackingFirstStep);
}

TEST_F(PanelFixture, NotebookPagesSetTheDisplayMode)
{
    Player* player = panel->GetPlayer();
    // Hands the panel a page-changed event going from one page to another.
    auto change = [&](int from, int to) {
        wxAuiNotebookEvent e(wxEVT_AUINOTEBOOK_PAGE_CHANGED, ID_NOTEBOOK);
        e.SetOldSelection(from);
        e.SetSelection(to);
        panel->OnNotebookPageChanged(e);
    };
    // Starting in mode 1, going from -1 (no page before) to page 1 keeps mode 1. From page 0 to 1
    // gives mode 2, and from 1 to 2 keeps 2. After mode 1 is set again, going to page 0 gives mode
    // 0.
    player->SetDisplayMode(1);
    change(-1, 1);
    EXPECT_EQ(player->GetDisplayMode(), 1);
    change(0, 1);
    EXPECT_EQ(player->GetDisplayMode(), 2);
    change(1, 2);
    EXPECT_EQ(player->GetDisplayMode(), 2);
    player->SetDisplayMode(1);
    change(2, 0);
    EXPECT_EQ(player->GetDisplayMode(), 0);
}

TEST_F(PanelFixture, LayerInfoServicesAndCommands)
{
    AnsweringPrompter prompter;
    panel->SetPrompter(&prompter);
    panel->ShowLayerName("Layer 1");
    prompter.answer = "Face";
    wxMouseEvent click(wxEVT_LEFT_DOWN);
    click.SetEventObject(panel->nameField);
    // The pane manager's flags before the click, which the name edit must leave as they were.
    const int flags = panel->PanelManager().GetFlags();
    // A click on the name field asks "Edit name" with the current name as the starting text. When
    // accepted, it shows the answer and sends one FRAMECMD_SET_NAME carrying it.
    panel->OnLeftDown(click);
    EXPECT_EQ(panel->PanelManager().GetFlags(), static_cast<unsigned>(flags));
    EXPECT_EQ(prompter.askedPrompt, "Edit name");
    EXPECT_EQ(prompter.askedInitial, "Layer 1");
    EXPECT_EQ(panel->nameField->GetValue(), "Face");
    ASSERT_EQ(host.commands.size(), 1u);
    EXPECT_EQ(host.commands[0].code, FRAMECMD_SET_NAME);
    EXPECT_EQ(host.commands[0].data.name, "Face");

    // Cancelling changes nothing; a click elsewhere opens nothing.
    prompter.accept = false;
    click.SetEventObject(panel->urlField);
    panel->OnLeftDown(click);
    click.SetEventObject(panel);
    panel->OnLeftDown(click);
    EXPECT_EQ(host.commands.size(), 1u);
    EXPECT_EQ(panel->PanelManager().GetFlags(), static_cast<unsigned>(flags));

    // The three senders add three commands in order: effects for layer 3 with its settings text, a
    // view refresh, and the description.
    panel->SendEffectSettings(3, "7|1|");
    panel->SendRedraw();
    panel->SendDescription("");
    ASSERT_EQ(host.commands.size(), 4u);
    EXPECT_EQ(host.commands[1].code, FRAMECMD_SET_EFFECTS);
    EXPECT_EQ(host.commands[1].data.layerId, 3);
    EXPECT_EQ(host.commands[1].data.effects, "7|1|");
    EXPECT_EQ(host.commands[2].code, FRAMECMD_REFRESH_VIEW);
    EXPECT_EQ(host.commands[3].code, FRAMECMD_SET_DESCRIPTION);

    // Frames: the strip follows the frame and the time line's visible range.
    panel->SetFrameCount(99);
    host.firstVisible = 0;
    host.lastVisible = 99;
    panel->SetFrame(42, 100);
    EXPECT_EQ(panel->GetFrameCount(), 100);
    EXPECT_EQ(panel->strip->GetCurrent(), 42);
    EXPECT_EQ(panel->strip->GetBandLast(), 99);
    EXPECT_EQ(panel->strip->GetScale(), 99);

    // Bars and panes.
    panel->HideVideoBars();
    EXPECT_FALSE(panel->PanelManager().GetPane("videoTB").IsShown());
    EXPECT_FALSE(panel->ToolsManager().GetPane("trackingModeTB").IsShown());
    // Showing the bars a second time leaves them as one call does.
    panel->ShowVideoBars();
    panel->ShowVideoBars();
    EXPECT_TRUE(panel->PanelManager().GetPane("videoTB").IsShown());
    panel->ToolsManager().GetPane("wandTB").Show();
    // Hides the tool option panes, including the wand pane just shown.
    panel->HideToolPanes(true);
    EXPECT_FALSE(panel->ToolsManager().GetPane("wandTB").IsShown());

    std::vector<std::uint8_t> thumb(230 * 230 * 3, 9);
    // The thumbnail panel is handed the caller's buffer as is; null clears it.
    panel->ShowLayerThumbnail(thumb.data());
    EXPECT_EQ(panel->thumbnailPanel->GetPixels(), thumb.data());
    panel->ShowLayerThumbnail(nullptr);
    EXPECT_EQ(panel->thumbnailPanel->GetPixels(), nullptr);
}

// --- The canvas with a project ----------------------------------------------------------------

namespace {

struct CanvasFixture : PanelFixture {
    // A small 160 x 120 frame, so pixels can be checked exactly.
    static constexpr int W = 160, H = 120;
    test::TempDir dir{"ombrelix-canvas"};
    std::unique_ptr<LayerBufferSet> buffers;
    std::unique_ptr<VOManager> model;
    Player* player = nullptr;

    void SetUp() override
    {
        PanelFixture::SetUp();
        player = panel->GetPlayer();
        // A plain grey frame of 100, so a mask's colour over it can be worked out: half of 250
        // plus half of 100 gives 175.
        cv::Mat grey(H, W, CV_8UC3, cv::Scalar(100, 100, 100));
        const std::string file = dir.file("frame.png");
        ASSERT_TRUE(cv::imwrite(file, grey));
        // These statics are shared by every VertexList, so they are set to the frame size before
        // any mask is made.
        VertexList::frameWidth = W;
        VertexList::frameHeight = H;
        buffers = std::make_unique<LayerBufferSet>(W, H);
        model = std::make_unique<VOManager>(25.0f, 1, W, H, buffers.get());
        // The canvas gets the model and buffers before the image is opened. After that the panels
        // are enabled and laid out.
        player->SetModel(model.get());
        player->SetLayerBuffers(buffers.get());
        player->SetMediaKind(MEDIAKIND_IMAGE);
        player->SetMediaPath(wxString::FromUTF8(file));
        ASSERT_TRUE(player->OpenImage(wxString::FromUTF8(file)));
        panel->EnablePanels(true);
        frame->SendSizeEvent();
        Pump();
    }
    void TearDown() override
    {
        // The media is closed and the model detached first, so the canvas holds no model while the
        // frame and its children are destroyed.
        player->CloseMedia();
        player->SetModel(nullptr);
        PanelFixture::TearDown();
    }
    // Adds a layer in the given colour with a square key mask of the given side, placed at (x0,
    // y0) on frame 0. The square's buffer is created with buffers->Add under the same id.
    VO* AddSquareLayer(int id, int depth, std::uint8_t r, std::uint8_t g, std::uint8_t b, float x0, float y0,
                       float side)
    {
        VO* layer = model->AddLayer(id, depth, false);
        layer->red = r;
        layer->green = g;
        layer->blue = b;
        auto* v = new VertexList(id, buffers->Add(id));
        v->Append(x0, y0);
        v->Append(x0 + side, y0);
        v->Append(x0 + side, y0 + side);
        v->Append(x0, y0 + side);
        model->AddKeyMask(id, 0, v, false);
        return layer;
    }
    // The displayed frame pixel (x, y).
    std::vector<int> Shown(int x, int y) const
    {
        // Three bytes per pixel in rows of W pixels: pixel (x, y) starts at 3 * (y * W + x).
        const std::uint8_t* p = player->displayFrame.data() + 3 * (y * W + x);
        return {p[0], p[1], p[2]};
    }
};

// Colour of the window's pixel at the frame pixel (x, y), read back from the screen.
wxColour ScreenPixel(Player* player, int x, int y)
{
    // Maps the frame pixel through the canvas's view geometry into window coordinates, then into
    // screen coordinates.
    const ViewGeometry& g = player->Geometry();
    const wxPoint at = player->ClientToScreen(wxPoint(g.FrameToWindowX(x), g.FrameToWindowY(y)));
    // Copies one screen pixel into a 1 x 1 bitmap. The bitmap is unselected before conversion, so
    // the DC no longer holds it.
    wxBitmap shot(1, 1);
    wxMemoryDC mem(shot);
    wxScreenDC screen;
    mem.Blit(0, 0, 1, 1, &screen, at.x, at.y);
    mem.SelectObject(wxNullBitmap);
    const wxImage image = shot.ConvertToImage();
    return wxColour(image.GetRed(0, 0), image.GetGreen(0, 0), image.GetBlue(0, 0));
}

}

TEST_F(CanvasFixture, TwoOverlappingMasksPaintedOnScreen)
{
    // The red square spans 40..90 by 30..80 at depth 0, and the blue one spans 70..120 by 60..110
    // at depth 1. They overlap on 70..90 by 60..80.
    AddSquareLayer(1, 0, 250, 0, 0, 40, 30, 50);   // top: red
    AddSquareLayer(2, 1, 0, 0, 250, 70, 60, 50);   // below: blue
    host.selected = 2;
    ASSERT_TRUE(player->IsMediaOpen());
    player->Refresh(false);
    player->Update();
    Pump();

    // Composition: half alpha over grey 100; the upper (red) layer wins on the overlap.
    EXPECT_EQ(Shown(50, 40), (std::vector<int>{175, 50, 50}));
    // At (110, 100) only blue covers the frame: half of 0 and 100 gives 50, and half of 250 and
    // 100 gives 175. (80, 70) lies in both squares and shows red, the depth-0 layer.
    EXPECT_EQ(Shown(110, 100), (std::vector<int>{50, 50, 175}));
    EXPECT_EQ(Shown(80, 70), (std::vector<int>{175, 50, 50}));
    EXPECT_EQ(Shown(5, 5), (std::vector<int>{100, 100, 100}));
    EXPECT_EQ(player->frameMasks.Count(), 2);
    // host.selected set to 2 makes the blue layer's mask the selected one.
    ASSERT_NE(player->GetSelectedMask(), nullptr);
    EXPECT_EQ(player->GetSelectedMask()->GetObjectId(), 2);

    // What the window shows (the view scaled to the canvas, nearest neighbour).
    const wxColour red = ScreenPixel(player, 50, 40);
    const wxColour blue = ScreenPixel(player, 110, 100);
    const wxColour grey = ScreenPixel(player, 5, 5);
    EXPECT_EQ(red, wxColour(175, 50, 50));
    EXPECT_EQ(blue, wxColour(50, 50, 175));
    EXPECT_EQ(grey, wxColour(100, 100, 100));

    // Focus mode: outside the selected (blue) mask tinted blue.
    player->SetDisplayMode(1);
    player->ComposeForPaint();
    EXPECT_EQ(Shown(5, 5), (std::vector<int>{50, 50, 175}));
    EXPECT_EQ(Shown(110, 100), (std::vector<int>{100, 100, 100}));

    // Hidden and plain frame.
    player->SetDisplayMode(0);
    // A hidden layer draws nothing. With the original shown, no mask is drawn at all.
    model->FindLayer(1)->hidden = true;
    player->ComposeForPaint();
    EXPECT_EQ(Shown(50, 40), (std::vector<int>{100, 100, 100}));
    player->SetShowOriginal(true);
    player->ComposeForPaint();
    EXPECT_EQ(Shown(110, 100), (std::vector<int>{100, 100, 100}));
    player->SetShowOriginal(false);

    // Effects mode: a layer without pixel effects leaves the frame shown and exported
    // untinted; a renderer runs under the canvas lock (so the worker cannot change the
    // frame under it) and its picture is what the view shows.
    player->SetDisplayMode(2);
    // With every effect slot off, the composite must equal the working frame.
    for (int id : {1, 2})
        for (EffectSlot& slot : model->FindLayer(id)->slots)
            slot.enabled = 0;
    // The composite is zeroed first, so the check proves it was written again rather than left
    // over.
    std::fill(player->compositeFrame.begin(), player->compositeFrame.end(), 0);
    player->ComposeForPaint();
    EXPECT_EQ(Shown(110, 100), (std::vector<int>{100, 100, 100}));
    EXPECT_EQ(player->compositeFrame, player->workingFrame);
    bool lockFree = true;
    // The renderer checks the canvas lock: try_lock fails while ComposeForPaint holds it, so
    // lockFree must end false. It then fills the display with 7, which the view must show.
    player->SetEffectsRenderer([&](Player& p) {
        lockFree = p.semaphore.try_lock();
        if (lockFree)
            p.semaphore.unlock();
        std::fill(p.displayFrame.begin(), p.displayFrame.end(), 7);
    });
    player->ComposeForPaint();
    EXPECT_FALSE(lockFree);
    EXPECT_EQ(Shown(110, 100), (std::vector<int>{7, 7, 7}));
    ASSERT_FALSE(player->ViewPixels().empty());
    EXPECT_EQ(player->ViewPixels()[0], 7);
    // An empty renderer puts the default path back.
    player->SetEffectsRenderer({});
    player->SetDisplayMode(0);
}

TEST_F(CanvasFixture, RenderModesLeaveTheFrameInTheCompositeBuffer)
{
    VO* red = AddSquareLayer(1, 0, 250, 0, 0, 40, 30, 50);   // top
    AddSquareLayer(2, 1, 0, 0, 250, 70, 60, 50);             // below
    // Every slot is turned off, then only the negative effect is turned on, for the red layer,
    // with parameter 3 at 0 for a hard edge.
    for (VO* layer : {red, model->FindLayer(2)})
        for (EffectSlot& slot : layer->slots)
            slot.enabled = 0;
    red->slots[EFFECT_NEGATIVE].enabled = 1;
    red->slots[EFFECT_NEGATIVE].params[3].value = 0;   // hard edge
    // SetAlpha(50) gives the half blend the overlay values below are worked from.
    player->SetAlpha(50);
    player->LoadFrameMasks(0);
    auto composite = [&](int x, int y) {
        const std::uint8_t* p = player->compositeFrame.data() + 3 * (y * W + x);
        return std::vector<int>{p[0], p[1], p[2]};
    };
    // Masks only: each mask in its full colour on black.
    player->RenderMasksOnly();
    EXPECT_EQ(composite(60, 50), (std::vector<int>{250, 0, 0}));
    EXPECT_EQ(composite(110, 100), (std::vector<int>{0, 0, 250}));
    EXPECT_EQ(composite(5, 5), (std::vector<int>{0, 0, 0}));
    // Overlay: the half blend over grey gives 175, 50, 50 inside red, and the frame's 100 outside.
    player->RenderMaskOverlay();
    EXPECT_EQ(composite(60, 50), (std::vector<int>{175, 50, 50}));
    EXPECT_EQ(composite(5, 5), (std::vector<int>{100, 100, 100}));
    // Effects: the negative of grey 100 is 255 - 100 = 155 inside red. Blue has no effect and
    // shows the plain frame. The display buffer ends equal to the composite.
    player->RenderEffects();
    EXPECT_EQ(composite(60, 50), (std::vector<int>{155, 155, 155}));
    EXPECT_EQ(composite(110, 100), (std::vector<int>{100, 100, 100}));
    EXPECT_EQ(player->displayFrame, player->compositeFrame);
}

TEST_F(CanvasFixture, ThumbnailSendersAndRotationFallback)
{
    // A green square of side 99 at (20, 20), selected below so the thumbnail has a layer.
    AddSquareLayer(1, 0, 10, 200, 10, 20, 20, 99);
    host.selected = 1;
    player->LoadFrameMasks(0);
    auto thumb = player->MakeThumbnail(0);
    ASSERT_TRUE(thumb);
    // The 100 x 100 box is centred at (65, 65) unscaled.
    const std::uint8_t* p = thumb.get() + 3 * (65 * 230 + 65);
    EXPECT_EQ(p[0], 100);
    // No layer selected: no thumbnail instead of a crash.
    host.selected = -1;
    player->LoadFrameMasks(0);
    // With no layer selected, MakeThumbnail gives back an empty result.
    EXPECT_FALSE(player->MakeThumbnail(0));

    host.commands.clear();
    host.selected = 1;
    player->LoadFrameMasks(0);
    // Four senders give four commands in order. SendMaskChanged's last argument, true, shows up as
    // groupedAfter.
    player->SendGoToFrame(3);
    player->SendMaskChanged(1, 0, false, true);
    player->SendSelectLayer(player->GetSelectedMask());
    player->DeleteSelectedMasks();
    ASSERT_EQ(host.commands.size(), 4u);
    EXPECT_EQ(host.commands[0].code, FRAMECMD_GOTO_FRAME);
    EXPECT_EQ(host.commands[0].data.frame, 3);
    EXPECT_EQ(host.commands[1].code, FRAMECMD_MASK_EDITED);
    EXPECT_TRUE(host.commands[1].data.groupedAfter);
    EXPECT_EQ(host.commands[2].code, FRAMECMD_SELECT_LAYER);
    EXPECT_EQ(host.commands[2].data.layerId, 1);
    EXPECT_EQ(host.commands[3].code, FRAMECMD_DELETE_MASKS);

    // With the rotation tool and no selected mask the brush comes back, its button pressed.
    panel->brushButton->SetValue(false);
    host.selected = -1;
    player->settings.currentTool = TOOL_ROTATION;
    // Reloading the masks with the rotation tool and no selection brings the brush back.
    player->LoadFrameMasks(0);
    EXPECT_EQ(player->settings.currentTool, TOOL_BRUSH);
}

TEST_F(CanvasFixture, ZoomAndReopenWithoutClose)
{
    // Zoom x4 on the 160 x 120 frame, then back to the fit factor.
    panel->zoomSlider->SetValue(18);
    panel->OnZoomSlider(empty);
    EXPECT_DOUBLE_EQ(player->Geometry().zoom, 4.0);
    EXPECT_EQ(player->Geometry().scaledWidth, 640);
    panel->zoomCheck->SetValue(false);
    panel->OnZoomCheckBox(empty);
    // Turning zoom off returns to the fit factor, which here is not 4.
    EXPECT_NE(player->Geometry().zoom, 4.0);

    // A second open without a close replaces the buffers (no leak, no stale size).
    cv::Mat other(30, 40, CV_8UC3, cv::Scalar(1, 2, 3));
    const std::string file = dir.file("other.png");
    ASSERT_TRUE(cv::imwrite(file, other));
    // A 40 x 30 image opened over the 160 x 120 one without a close: the working frame becomes 40
    // * 30 * 3 = 3600 bytes.
    ASSERT_TRUE(player->OpenImage(wxString::FromUTF8(file)));
    EXPECT_EQ(player->frameWidth, 40);
    EXPECT_EQ(player->workingFrame.size(), 40u * 30u * 3u);
    // An unreadable file leaves the open media as it was.
    EXPECT_FALSE(player->OpenImage(wxString::FromUTF8(dir.file("missing.png"))));
    EXPECT_EQ(player->frameWidth, 40);
    int w = 0, h = 0;
    // For an unreadable file the width comes back as -1; for the 40 x 30 file both sizes come
    // back.
    Player::GetImageFileSize(wxString::FromUTF8(dir.file("missing.png")), w, h);
    EXPECT_EQ(w, -1);
    Player::GetImageFileSize(wxString::FromUTF8(file), w, h);
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 30);
}

TEST_F(CanvasFixture, SequenceImagesOfAnotherSizeAreBroughtToTheFrameSize)
{
    // The fixture's image is closed so a sequence can be opened in its place.
    player->CloseMedia();
    cv::Mat first(H, W, CV_8UC3, cv::Scalar(10, 20, 30));
    // The second image is twice the frame size, so bringing it to 160 x 120 keeps the working
    // frame at W * H * 3 bytes.
    cv::Mat bigger(H * 2, W * 2, CV_8UC3, cv::Scalar(40, 50, 60));
    ASSERT_TRUE(cv::imwrite(dir.file("s0.png"), first));
    ASSERT_TRUE(cv::imwrite(dir.file("s1.png"), bigger));
    player->SetMediaKind(MEDIAKIND_SEQUENCE);
    ASSERT_TRUE(player->OpenSequence(wxString::FromUTF8(dir.file("s0.png"))));
    ASSERT_TRUE(player->LoadSequenceImage(wxString::FromUTF8(dir.file("s1.png"))));
    player->SetCurrentFrame(1);
    EXPECT_EQ(player->GetCurrentFrame(), 1);
    ASSERT_EQ(player->workingFrame.size(), static_cast<std::size_t>(W * H * 3));
    // OpenCV stores (40, 50, 60) in BGR order, so red reads back as 60, and the blue channel at
    // index 2 is 40.
    EXPECT_EQ(player->workingFrame[0], 60);   // written as BGR, read back as RGB
    EXPECT_EQ(player->originalFrame[2], 40);
    // A picture that cannot be read shows as plain grey, never as the picture before it.
    EXPECT_FALSE(player->LoadSequenceImage(wxString::FromUTF8(dir.file("none.png"))));
    EXPECT_EQ(player->workingFrame[0], 128);
}

namespace {

// Notes the thread of every repaint request, so a request made straight from a worker
// thread shows up.
template <typename Base>
struct RepaintThreads : Base {
    using Base::Base;
    // Notes the calling thread, then repaints as the base class does.
    void Refresh(bool erase = true, const wxRect* rect = nullptr) override
    {
        Note();
        Base::Refresh(erase, rect);
    }
    void Update() override
    {
        Note();
        Base::Update();
    }
    void Note()
    {
        // A lock guards the list, since a worker thread and the GUI thread may both add to it.
        std::lock_guard<std::mutex> lock(m);
        threads.push_back(std::this_thread::get_id());
    }
    std::mutex m;
    std::vector<std::thread::id> threads;
};

}

TEST_F(CanvasFixture, FrameChangesFromAnotherThreadRepaintOnTheGuiThread)
{
    // A canvas and a strip of their own, whose repaint requests are watched.
    auto* canvas = new RepaintThreads<Player>(frame, wxPoint(0, 0), wxSize(W, H));
    auto* seek = new RepaintThreads<Strip>(frame, wxPoint(0, 200), wxSize(300, 35));
    cv::Mat picture(H, W, CV_8UC3, cv::Scalar(10, 20, 30));
    ASSERT_TRUE(cv::imwrite(dir.file("w0.png"), picture));
    canvas->SetMediaKind(MEDIAKIND_SEQUENCE);
    ASSERT_TRUE(canvas->OpenSequence(wxString::FromUTF8(dir.file("w0.png"))));
    seek->SetFrameCount(10);
    Pump();
    // Requests made while opening are cleared, so only the ones made after this count.
    canvas->threads.clear();
    seek->threads.clear();
    // The thread changes frames and asks for repaints. After it joins, the pump runs whatever it
    // queued. Every request recorded must come from the GUI thread, and each list must hold at
    // least one.
    std::thread watched([&] {
        canvas->SetCurrentFrame(3);
        seek->SetCurrentFrame(3);
        seek->RepaintNow();
        seek->SetVisibleRange(0, 5);
    });
    watched.join();
    Pump();
    const std::thread::id gui = std::this_thread::get_id();
    for (auto* threads : {&canvas->threads, &seek->threads}) {
        ASSERT_FALSE(threads->empty());
        for (const std::thread::id& t : *threads)
            EXPECT_EQ(t, gui);
    }
    EXPECT_EQ(canvas->GetCurrentFrame(), 3);
    EXPECT_EQ(seek->GetCurrent(), 3);
    canvas->CloseMedia();
    canvas->Destroy();
    seek->Destroy();

    // The same through the editing panel's own canvas and strip.
    player->CloseMedia();
    // A picture written in BGR as 10, 20, 30 reads back with a red channel of 30, which
    // displayFrame[0] must show after the move to frame 4.
    cv::Mat first(H, W, CV_8UC3, cv::Scalar(10, 20, 30));
    ASSERT_TRUE(cv::imwrite(dir.file("t0.png"), first));
    player->SetMediaKind(MEDIAKIND_SEQUENCE);
    ASSERT_TRUE(player->OpenSequence(wxString::FromUTF8(dir.file("t0.png"))));
    panel->SetFrameCount(9);
    // The same path through the panel's own canvas and strip, driven from a second thread.
    std::thread worker([&] {
        player->SetCurrentFrame(4);
        panel->SetFrame(4, 10);
    });
    worker.join();
    Pump();
    EXPECT_EQ(player->GetCurrentFrame(), 4);
    EXPECT_EQ(panel->strip->GetCurrent(), 4);
    EXPECT_EQ(player->displayFrame[0], 30);
}

namespace {

// Carries the canvas's mask commands out on the layer model, as the dispatcher does.
struct ModelHost : RecordingHost {
    VOManager* model = nullptr;
    // Records each command like the recording host. A drawn mask goes to the model as the key mask
    // of its layer and frame. A delete removes the selected layer's mask on frame 0.
    void DispatchCommand(int code, FrameCommandData& data) override
    {
        Recorded r{code, data};
        r.data.mask = nullptr;
        commands.push_back(std::move(r));
        if (code == FRAMECMD_MASK_DRAWN)
            model->AddKeyMask(data.layerId, data.frame, data.mask, false);
        else if (code == FRAMECMD_DELETE_MASKS)
            model->DeleteMask(selected, 0, false, false, false);
    }
};

}

TEST_F(CanvasFixture, ImportedDrawingBecomesTheLayersMaskCentred)
{
    ModelHost modelHost;
    modelHost.model = model.get();
    // Layer 1 is the selection, so the import replaces its mask.
    modelHost.selected = 1;
    AnsweringPrompter prompter;
    player->SetMainFrame(&modelHost);
    player->SetLayerSelection(&modelHost);
    player->SetPrompter(&prompter);
    // A small square at (5, 5), so the import has a mask to replace.
    AddSquareLayer(1, 0, 200, 0, 0, 5, 5, 10);
    player->LoadFrameMasks(0);

    // A black disc near the top-left corner of a white page of the frame's size.
    cv::Mat page(H, W, CV_8UC3, cv::Scalar(255, 255, 255));
    // A black disc of radius 15 at (30, 30), about 30 pixels wide. Once imported, its box must be
    // centred near (80, 60), the frame's centre.
    cv::circle(page, cv::Point(30, 30), 15, cv::Scalar(0, 0, 0), cv::FILLED);
    ASSERT_TRUE(cv::imwrite(dir.file("drawing.png"), page));
    ASSERT_TRUE(player->ImportMaskFromFile(wxString::FromUTF8(dir.file("drawing.png"))));
    VertexList* mask = model->GetMaskPolygon(1, 0);
    ASSERT_NE(mask, nullptr);
    const BoundingBox box = mask->GetBoundingBox();
    EXPECT_NEAR((box.xMin + box.xMax) / 2.0, W / 2.0, 2.0);   // centred in the frame
    EXPECT_NEAR((box.yMin + box.yMax) / 2.0, H / 2.0, 2.0);
    EXPECT_NEAR(box.xMax - box.xMin, 30, 3);
    // The import deletes the old mask, then sends the drawn mask, then an edit, in that order.
    ASSERT_GE(modelHost.commands.size(), 3u);
    EXPECT_EQ(modelHost.commands[0].code, FRAMECMD_DELETE_MASKS);
    EXPECT_EQ(modelHost.commands[1].code, FRAMECMD_MASK_DRAWN);
    EXPECT_EQ(modelHost.commands[2].code, FRAMECMD_MASK_EDITED);

    // A drawing on a transparent page: what is transparent is paper, whatever colour it
    // stores (here black), so only the disc becomes the mask.
    cv::Mat clear(H / 2, W / 2, CV_8UC4, cv::Scalar(0, 0, 0, 0));
    // The page is half the frame's size and fully transparent black. The opaque disc of radius 10
    // must give a mask about 20 by 20.
    cv::circle(clear, cv::Point(40, 30), 10, cv::Scalar(0, 0, 0, 255), cv::FILLED);
    ASSERT_TRUE(cv::imwrite(dir.file("transparent.png"), clear));
    ASSERT_TRUE(player->ImportMaskFromFile(wxString::FromUTF8(dir.file("transparent.png"))));
    VertexList* disc = model->GetMaskPolygon(1, 0);
    ASSERT_NE(disc, nullptr);
    EXPECT_NEAR(disc->GetBoundingBox().xMax - disc->GetBoundingBox().xMin, 20, 3);
    EXPECT_NEAR(disc->GetBoundingBox().yMax - disc->GetBoundingBox().yMin, 20, 3);
    // The disc mask is kept, so the blank page can be checked to leave it untouched.
    mask = disc;

    // A blank page gives no mask and says so; the mask there stays as it was.
    cv::Mat blank(H, W, CV_8UC3, cv::Scalar(255, 255, 255));
    ASSERT_TRUE(cv::imwrite(dir.file("blank.png"), blank));
    // The command count and the mask's left edge before the blank import, which must change
    // neither.
    const std::size_t sent = modelHost.commands.size();
    const int xMin = mask->GetBoundingBox().xMin;
    EXPECT_FALSE(player->ImportMaskFromFile(wxString::FromUTF8(dir.file("blank.png"))));
    EXPECT_EQ(modelHost.commands.size(), sent);
    ASSERT_EQ(model->GetMaskPolygon(1, 0), mask);
    EXPECT_EQ(mask->GetBoundingBox().xMin, xMin);
    ASSERT_FALSE(prompter.messages.empty());
    EXPECT_EQ(prompter.messages.back(), "Could not load the mask");
    // The recording host is put back, so the canvas no longer points at this test's local host and
    // prompter once they go.
    player->SetMainFrame(&host);
    player->SetLayerSelection(&host);
}
