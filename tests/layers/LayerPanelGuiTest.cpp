// The layer panel's windows over the layer list: tools, header tools and menu, colour
// picker, removal of a row from its own header, Escape on the panel's own question, and
// frame moves from the worker thread.
#include <gtest/gtest.h>


#include <memory>
#include <thread>

#include <wx/app.h>
#include <wx/clrpicker.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/stattext.h>

#include "GuiPump.h"
#include "LayerTestSupport.h"
#include "layers/Header.h"
#include "layers/LayerManager.h"
#include "tests/fixtures/WindowManager.h"

using namespace ombrelix;
using layertest::FixedPrompter;
using layertest::Pump;
using layertest::Project;
using layertest::RecordingHost;

namespace {

class LayerPanelTest : public ::testing::Test {
protected:
    // Each test gets a fresh 1000x300 frame with an 800x150 LayerManager. The panel's questions go
    // to the FixedPrompter, which records each text and returns its `answer` field (No unless a
    // test changes it). Tests that never call Load see the panel with no rows and no host.
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "layers", wxDefaultPosition, wxSize(1000, 300));
        panel = new LayerManager(frame, wxSize(800, 150));
        frame->Show();
        panel->SetPrompter(&prompter);
    }
    void TearDown() override
    {
        // Destroy is deferred, so Pump lets the frame and panel actually go. Only then is the
        // project released: the panel's list points at the project's model, and releasing it first
        // would leave a live panel holding a dangling model.
        frame->Destroy();
        Pump();
        project.reset();
    }
    void Load(int layers)
    {
        // Project inserts each row and selects it in turn, so the last id ends up selected. On the
        // first Load the host is not yet attached, so those selections are not in host.sent.
        project = std::make_unique<Project>(*panel, layers);
        // Matches the Project's default of 100 frames, which the "n/100" frame text relies on.
        panel->SetFrameCount(100);
        panel->EnableTools();
        panel->SetHost(&host);
        Pump();
    }
    // Searches the display's child windows for a Header whose row carries the object id. Returns
    // nullptr once that header has been destroyed, which only shows after pending events run, or
    // when a header has no row.
    Header* FindHeader(int id)
    {
        for (wxWindow* child : panel->layerDisplay->GetChildren()) {
            auto* header = dynamic_cast<Header*>(child);
            if (header && header->GetRow() && header->GetRow()->objectId == id)
                return header;
        }
        return nullptr;
    }
    // Delivers the tool event straight to the header's toolbar handler without simulating any
    // mouse input. The tests therefore see only the commands the handler sends, not a tool toggled
    // by a real click.
    void ClickTool(Header* header, int id)
    {
        wxCommandEvent event(wxEVT_TOOL, id);
        event.SetEventObject(header->GetToolBar());
        header->GetToolBar()->GetEventHandler()->ProcessEvent(event);
    }
    bool ToolEnabled(int id) { return panel->layerToolBar->GetToolEnabled(id); }

    wxFrame* frame = nullptr;
    LayerManager* panel = nullptr;
    RecordingHost host;
    FixedPrompter prompter;
    std::unique_ptr<Project> project;
};

TEST_F(LayerPanelTest, ToolsFollowTheSelection)
{
    // Before Load the layer tools and the zoom slider start disabled.
    EXPECT_FALSE(ToolEnabled(LAYER_TOOL_ADD));
    EXPECT_FALSE(panel->zoomSlider->IsEnabled());
    Load(3);
    EXPECT_TRUE(panel->zoomSlider->IsEnabled());
    struct Case {
        int id;
        bool add, remove, up, down;
    };
    // Row 1 is at the top (depth 0), so it cannot move up. Row 3 is at the bottom, so it cannot
    // move down. Add and remove stay on for every row of three.
    const Case cases[] = {
        {1, true, true, false, true},
        {2, true, true, true, true},
        {3, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        panel->SelectLayer(c.id);
        EXPECT_EQ(ToolEnabled(LAYER_TOOL_ADD), c.add);
        EXPECT_EQ(ToolEnabled(LAYER_TOOL_DELETE), c.remove);
        EXPECT_EQ(ToolEnabled(LAYER_TOOL_UP), c.up);
        EXPECT_EQ(ToolEnabled(LAYER_TOOL_DOWN), c.down);
    }
    // Both switches turn the add tool off. Reset also disables the slider, but the header windows
    // only disappear after Pump.
    panel->DisableLayerTools();
    EXPECT_FALSE(ToolEnabled(LAYER_TOOL_ADD));
    panel->Reset();
    EXPECT_FALSE(ToolEnabled(LAYER_TOOL_ADD));
    EXPECT_FALSE(panel->zoomSlider->IsEnabled());
    Pump();
    EXPECT_EQ(FindHeader(1), nullptr);
}

TEST_F(LayerPanelTest, LockToolTable)
{
    Load(1);
    Header* header = FindHeader(1);
    ASSERT_NE(header, nullptr);
    struct Case {
        bool hidden, locked;
        int sent;  // -1: nothing
    };
    // On a visible row the lock tool toggles the lock. On a hidden locked row it sends a show
    // instead. On a hidden unlocked row it sends nothing.
    const Case cases[] = {
        {false, false, FRAMECMD_LOCK_LAYER},
        {false, true, FRAMECMD_UNLOCK_LAYER},
        {true, true, FRAMECMD_SHOW_LAYER},
        {true, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "hidden " << c.hidden << " locked " << c.locked);
        panel->SetLayerHiddenLocked(1, c.hidden, c.locked);
        // Cleared after setting the flags so that only the click's own commands are compared.
        host.sent.clear();
        ClickTool(header, HEADER_TOOL_LOCKED);
        if (c.sent == -1) {
            EXPECT_TRUE(host.sent.empty());
        } else {
            ASSERT_EQ(host.Codes(), std::vector<int>{c.sent});
            EXPECT_EQ(host.sent[0].data.layerId, 1);
        }
        // Until the main window reports new flags, the tools show the old ones.
        EXPECT_EQ(header->GetToolBar()->GetToolState(HEADER_TOOL_LOCKED), c.locked);
        EXPECT_EQ(header->GetToolBar()->GetToolState(HEADER_TOOL_VISIBLE), c.hidden);
    }
    // The visible tool hides and locks, or shows and unlocks.
    panel->SetLayerHiddenLocked(1, false, false);
    host.sent.clear();
    // Clicking the visible tool on a shown, unlocked row sends one hide command that carries '1'
    // for both the hidden and the locked flag.
    ClickTool(header, HEADER_TOOL_VISIBLE);
    ASSERT_EQ(host.Codes(), std::vector<int>{FRAMECMD_HIDE_LAYER});
    EXPECT_EQ(host.sent[0].data.hiddenChar, '1');
    EXPECT_EQ(host.sent[0].data.lockedChar, '1');
}

TEST_F(LayerPanelTest, HeaderMenuEnabledStates)
{
    struct Case {
        const char* name;
        int rows;
        bool locked;
        bool copied;
        bool rename, remove, copy, paste;
    };
    // A single row cannot be removed. Paste is enabled only after CopyEffects. A locked row keeps
    // only Copy enabled. In every case the menu has 5 items.
    const Case cases[] = {
        {"single unlocked row", 1, false, false, true, false, true, false},
        {"two rows, nothing copied", 2, false, false, true, true, true, false},
        {"two rows, effects copied", 2, false, true, true, true, true, true},
        {"locked row", 2, true, true, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset clears the rows built on the previous Project's model before Load replaces that
        // Project and frees its model.
        panel->Reset();
        Load(c.rows);
        if (c.copied)
            panel->CopyEffects();
        if (c.locked) {
            // The lock is set both in the model and on the panel; each case sets them together.
            project->model.SetLayerLocked(1, true);
            panel->SetLayerLocked(1, true);
        }
        Header* header = FindHeader(1);
        ASSERT_NE(header, nullptr);
        std::unique_ptr<wxMenu> menu = header->BuildContextMenu();
        EXPECT_EQ(menu->IsEnabled(HEADER_MENU_RENAME), c.rename);
        EXPECT_EQ(menu->IsEnabled(HEADER_MENU_REMOVE), c.remove);
        EXPECT_EQ(menu->IsEnabled(HEADER_MENU_COPY_EFFECTS), c.copy);
        EXPECT_EQ(menu->IsEnabled(HEADER_MENU_PASTE_EFFECTS), c.paste);
        EXPECT_EQ(menu->GetMenuItemCount(), 5u);
    }
}

TEST_F(LayerPanelTest, ColourPickRecordsHistoryAndSelectsWithoutCommand)
{
    Load(2);
    Header* header = FindHeader(1);
    ASSERT_NE(header, nullptr);
    // Picks colour (200, 100, 50), which as a packed RGB value is 0xC8 0x64 0x32 = 0xC86432, the
    // newRgb the journal is expected to hold.
    wxColourPickerEvent event(header->GetColourPicker(), HEADER_COLOUR_PICKER, wxColour(200, 100, 50));
    header->GetColourPicker()->GetEventHandler()->ProcessEvent(event);

    // After Load row 2 was selected. The pick moves the selection to row 1, yet the only command
    // sent is the colour change, with no select command. It also makes one undo step and one
    // colour record.
    EXPECT_EQ(panel->GetSelectedObjectId(), 1);
    EXPECT_EQ(project->journal.steps, 1);
    ASSERT_EQ(project->journal.colours.size(), 1u);
    EXPECT_EQ(project->journal.colours[0].id, 1);
    EXPECT_EQ(project->journal.colours[0].newRgb, 0xC86432);
    EXPECT_EQ(host.Codes(), std::vector<int>{FRAMECMD_LAYER_COLOUR_CHANGED});
    const LayerColour c = project->model.GetLayerColour(1);
    EXPECT_EQ(c.red, 200);
    EXPECT_EQ(c.green, 100);
    EXPECT_EQ(c.blue, 50);
}

TEST_F(LayerPanelTest, RemovingARowFromItsOwnHeaderMenu)
{
    Load(2);
    Header* header = FindHeader(1);
    ASSERT_NE(header, nullptr);
    panel->SelectLayer(1);
    // The main window deletes the layer while the header's menu handler runs.
    host.onCommand = [&](int code, FrameCommandData&) {
        if (code == FRAMECMD_DELETE_LAYER)
            panel->RemoveLayer(panel->GetSelectedObjectId());
    };
    // The removal is confirmed only if the question is answered Yes.
    prompter.answer = Prompter::Answer::Yes;
    wxCommandEvent remove(wxEVT_MENU, HEADER_MENU_REMOVE);
    header->GetEventHandler()->ProcessEvent(remove);
    // The row count and the selection update at once: selection passes to row 2, and the delete
    // command is followed by a select. The header of row 1 is gone only after Pump, when row 2 has
    // moved up to y 0.
    EXPECT_EQ(panel->rowCount, 1);
    EXPECT_EQ(panel->GetSelectedObjectId(), 2);
    EXPECT_EQ(host.Codes(), (std::vector<int>{FRAMECMD_DELETE_LAYER, FRAMECMD_SELECT_LAYER}));
    Pump();
    EXPECT_EQ(FindHeader(1), nullptr);
    ASSERT_NE(FindHeader(2), nullptr);
    EXPECT_EQ(FindHeader(2)->GetPosition().y, 0);
}

namespace {

// Notes the dialog each question shows, and lets it show.
class QuestionWatch : public wxModalDialogHook {
public:
    // The hook is registered for the watch's lifetime. Enter returns wxID_NONE so the dialog still
    // shows, and Exit clears the pointer when the question ends.
    QuestionWatch() { Register(); }
    ~QuestionWatch() override { Unregister(); }
    int Enter(wxDialog* d) override
    {
        dialog = d;
        return wxID_NONE;
    }
    void Exit(wxDialog*) override { dialog = nullptr; }
    wxDialog* dialog = nullptr;
};

// While the question is up, presses Escape as a user does, again until it has gone (the
// first presses may come before the dialog takes keys, later on a busy machine). A
// question that ignores the key many times over is answered Yes, the answer the test
// refuses, rather than left waiting.
class EscapePresser : public wxTimer {
public:
    // The timer fires every 50 ms, including during the question's modal loop.
    explicit EscapePresser(QuestionWatch& w) : watch(w) { Start(50); }
    void Notify() override
    {
        wxDialog* d = watch.dialog;
        // Waits until a dialog is both known and shown.
        if (!d || !d->IsShown())
            return;
        // At 50 ms per tick, 1000 presses give the dialog about 50 seconds before the fallback
        // answer.
        if (++presses <= 1000) {
            // Brought to the front, the dialog has the keyboard.
            d->Raise();
            wxUIActionSimulator().Char(WXK_ESCAPE);
            return;
        }
        d->EndModal(wxID_YES);
    }
    QuestionWatch& watch;
    int presses = 0;
};

}

TEST_F(LayerPanelTest, EscapeOnThePanelsOwnQuestionAnswersTheSafeWay)
{
    // The question has the keyboard as a user's would: given by a window manager. Without
    // one, the keys go to the window under the pointer, wherever the last test left it.
    test::WindowManager wm;
    ASSERT_TRUE(wm.Running()) << "openbox is needed (scripts/install-deps.sh installs it)";
    // This second panel is left on its own dialogs instead of the FixedPrompter. It is a child of
    // the fixture's frame, so TearDown destroys it along with the frame.
    auto* own = new LayerManager(frame, wxSize(400, 150));
    ASSERT_TRUE(own->UsesOwnDialogs());
    Prompter* asks = own->GetPrompter();
    ASSERT_NE(asks, nullptr);
    for (bool allowCancel : {false, true}) {
        SCOPED_TRACE(allowCancel ? "with Cancel" : "Yes or No");
        // Both objects are built for each question and destroyed in reverse order. The timer that
        // reads the watch therefore stops before the hook is unregistered.
        QuestionWatch watch;
        EscapePresser escape(watch);
        // Escape must give No when only Yes or No is offered, and Cancel when Cancel is offered,
        // never the Yes that the presser falls back to.
        EXPECT_EQ(asks->Question("Do you really want to delete the layer: Layer 1?", "Confirmation", allowCancel),
                  allowCancel ? Prompter::Answer::Cancel : Prompter::Answer::No);
    }
}

TEST_F(LayerPanelTest, ClicksOnTheNameReachTheHeader)
{
    Load(2);
    // The child with window id 0 is the row's name label.
    wxWindow* name1 = FindHeader(1)->FindWindow(0);
    ASSERT_NE(name1, nullptr);
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    down.SetEventObject(name1);
    // A left press on the label selects row 1, which moves the selection from row 2 where Load
    // left it, and sends exactly one select command.
    name1->GetEventHandler()->ProcessEvent(down);
    EXPECT_EQ(panel->GetSelectedObjectId(), 1);
    ASSERT_EQ(host.Codes(), std::vector<int>{FRAMECMD_SELECT_LAYER});

    // A double click on another row's name selects it, then asks for the new name.
    host.sent.clear();
    wxWindow* name2 = FindHeader(2)->FindWindow(0);
    wxMouseEvent dclick(wxEVT_LEFT_DCLICK);
    dclick.SetEventObject(name2);
    name2->GetEventHandler()->ProcessEvent(dclick);
    EXPECT_EQ(panel->GetSelectedObjectId(), 2);
    EXPECT_EQ(host.Codes(), std::vector<int>{FRAMECMD_SELECT_LAYER});  // cancelled: no rename
    // The prompter refuses the entry (acceptEntry is false), so only the preset name offered for
    // editing is recorded.
    ASSERT_EQ(prompter.entryPresets.size(), 1u);
    EXPECT_EQ(prompter.entryPresets[0], "Layer 2");
}

TEST_F(LayerPanelTest, RenameFromTheHeaderShowsAndSendsTheName)
{
    Load(2);
    Header* header = FindHeader(2);
    ASSERT_NE(header, nullptr);
    auto* shown = dynamic_cast<wxStaticText*>(header->FindWindow(0));
    ASSERT_NE(shown, nullptr);
    // With acceptEntry on, EnterText replaces the offered name with entryText and reports success.
    prompter.acceptEntry = true;
    // The row shows the name as typed: an "&" is no mnemonic marker.
    for (const char* name : {"Bicycle", "A&B", "&&x&", "Caf\xc3\xa9 & bar"}) {
        host.sent.clear();
        prompter.entryText = name;
        wxCommandEvent rename(wxEVT_MENU, HEADER_MENU_RENAME);
        header->GetEventHandler()->ProcessEvent(rename);
        // GetLabelText drops mnemonic markers, so it equals the typed name only if the label was
        // stored with each "&" escaped.
        EXPECT_EQ(shown->GetLabelText().utf8_string(), name);
        EXPECT_EQ(header->GetLayerName().utf8_string(), name);
        ASSERT_EQ(host.Codes(), std::vector<int>{FRAMECMD_SET_NAME});
        EXPECT_EQ(host.sent[0].data.name, name);
    }
}

TEST_F(LayerPanelTest, FrameMovesFromTheWorkerReachTheGuiThread)
{
    Load(1);
    // The frame rate and the playing flag are set directly on the panel's fields before the worker
    // starts.
    panel->fps = 25.0f;
    panel->playing = true;
    std::thread worker([&] {
        for (int f = 1; f <= 10; ++f)
            panel->SetCurrentFrame(f);
        panel->ShowFps(24.5f);
    });
    worker.join();
    // The worker's calls change nothing directly. Their effect arrives only when Pump runs the
    // queued events.
    EXPECT_EQ(panel->currentFrame, 0);  // nothing changed on the worker thread
    Pump();
    // The last of the ten moves wins. Frame 10 becomes a one-frame selection of 10..10, and the
    // frame text shows it one-based, 11 of 100.
    EXPECT_EQ(panel->currentFrame, 10);
    int first = -1, last = -1;
    panel->GetSelectionRange(first, last);
    EXPECT_EQ(first, 10);
    EXPECT_EQ(last, 10);
    EXPECT_EQ(panel->currentFrameText->GetValue(), "11/100");
    EXPECT_EQ(panel->fpsLabel->GetLabel(), " 24.5 fps");

    // A move queued by the worker never overrides a later move made on the GUI thread.
    std::thread late([&] {
        panel->SetCurrentFrame(70);
        panel->ShowFps(12.0f);
    });
    late.join();
    // The GUI-thread move to 5 and the cleared fields come after the worker's queued frame 70 and
    // 12 fps. After Pump the later state must still stand.
    panel->SetCurrentFrame(5);
    panel->ClearTimeFields();
    Pump();
    EXPECT_EQ(panel->currentFrame, 5);
    EXPECT_EQ(panel->fpsLabel->GetLabel(), " --- fps");
}

TEST_F(LayerPanelTest, TimeFieldsShowTheFrame)
{
    struct Case {
        float fps;
        int frame;
        const char *current, *hours, *minutes, *seconds, *frames;
    };
    // At 25 fps, frame 1000 is second 40 (1000 / 25), and frame 90000 is 3600 s, one hour. At
    // 29.97 fps, second 3 starts at frame 90 (3 × 29.97 = 89.91, rounded up), making frame 100 its
    // tenth. At 0 fps only the frame counter is filled in and the time fields show dashes.
    const Case cases[] = {
        {25.0f, 1000, "1001/100000", "00", "00", "40", "00"},
        {25.0f, 90000, "90001/100000", "01", "00", "00", "00"},
        // Second 3 begins at frame 90: frame 100 is its tenth (not 100 mod 29, which two
        // frames of a second can share).
        {29.97f, 100, "101/100000", "00", "00", "03", "10"},
        {0.0f, 10, "11/100000", "--", "--", "--", "--"},
    };
    Load(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        panel->SetFps(c.fps);
        panel->SetFrameCount(100000);
        panel->ShowFrameTime(c.frame);
        EXPECT_EQ(panel->currentFrameText->GetValue(), c.current);
        EXPECT_EQ(panel->hoursText->GetValue(), c.hours);
        EXPECT_EQ(panel->minutesText->GetValue(), c.minutes);
        EXPECT_EQ(panel->secondsText->GetValue(), c.seconds);
        EXPECT_EQ(panel->framesText->GetValue(), c.frames);
    }
    // Clearing resets the counter to "-/-" and the rate label to its dashed form.
    panel->ClearTimeFields();
    EXPECT_EQ(panel->currentFrameText->GetValue(), "-/-");
    EXPECT_EQ(panel->fpsLabel->GetLabel(), " --- fps");
}

}
