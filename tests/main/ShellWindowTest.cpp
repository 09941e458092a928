// The main window and the start-up, under a private X server and home directory.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/slider.h>
#include <wx/snglinst.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include "layers/LayerManager.h"
#include "platform/DesktopLauncher.h"
#include "resources/MenuIds.h"
#include "main/MyApp.h"
#include "model/Translatable.h"
#include "main/MyFrame.h"
#include "resources/Resources.h"
#include "main/ShellConfig.h"
#include "main/WxPrompter.h"
#include "main/StartupRules.h"
#include "tests/fixtures/TempDir.h"
#include "tests/fixtures/WindowManager.h"
#include "tests/main/LoopbackServer.h"
#include "tests/main/TestPrompter.h"
#include "tests/main/WindowTestSupport.h"

using namespace ombrelix;
using test::App;
using test::Pump;
using test::ReadText;

namespace {


// Counts top-level windows, leaving out any already scheduled for destruction. Destroy only
// schedules a frame, so it stays in wxTopLevelWindows until idle processing; without the filter, a
// count taken right after Close or Destroy would include it.
std::size_t TopWindowCount()
{
    std::size_t n = 0;
    for (wxWindow* w : wxTopLevelWindows)
        if (!wxTheApp->IsScheduledForDestruction(w))
            ++n;
    return n;
}


// Each test gets its own configuration folder.
class ShellWindow : public test::MainWindowTest {};

// Expected state of one menu item, compared by position. The id picks how the item is matched, and
// checked is compared only when it is 0 or 1.
struct ItemSpec {
    int id;  // wxID_SEPARATOR for a separator, wxID_ANY for a submenu (matched by label)
    const char* label;
    bool enabled;
    int checked;  // -1: not a check or radio item
};

// Compares a menu's items, in order, with the wanted list. Separators are checked only for being
// separators. Submenus are matched by label, since their ids are not fixed. Any other item must
// match its id, its full label (mnemonic and tab-separated accelerator included) and its enabled
// state.
void ExpectMenu(wxMenu* menu, const std::vector<ItemSpec>& wanted)
{
    const wxMenuItemList& items = menu->GetMenuItems();
    // A failed ASSERT here returns from this helper only, not from the calling test. Checking the
    // count first keeps wanted[i++] from reading past the list's end.
    ASSERT_EQ(items.size(), wanted.size());
    std::size_t i = 0;
    for (wxMenuItem* item : items) {
        const ItemSpec& s = wanted[i++];
        // i has already been incremented, so items are numbered from 1 in failure traces.
        SCOPED_TRACE(std::string("item ") + std::to_string(i) + " " + s.label);
        if (s.id == wxID_SEPARATOR) {
            EXPECT_TRUE(item->IsSeparator());
            continue;
        }
        if (s.id == wxID_ANY) {
            EXPECT_TRUE(item->IsSubMenu());
        } else {
            EXPECT_EQ(item->GetId(), s.id);
        }
        EXPECT_EQ(item->GetItemLabel().utf8_string(), s.label);
        EXPECT_EQ(item->IsEnabled(), s.enabled);
        // -1 skips the check state; 1 expects a checked item and 0 an unchecked one.
        if (s.checked >= 0) {
            EXPECT_EQ(item->IsChecked(), s.checked == 1);
        }
    }
}

}  // namespace

// Builds the frame without showing it, then checks the whole menu structure, the bitmaps, the
// status bar, the docked panes and the frame's starting fields.
TEST_F(ShellWindow, MenusInOrderWithIdsAndInitialStates)
{
    // The frame reports through the fixture's prompter, whose shown list must still be empty at
    // the end: building the frame alone shows nothing.
    auto* frame = new MyFrame("Ombrelix", wxSize(940, 800), nullptr, &prompter);
    ASSERT_TRUE(frame->IsBuilt());
    wxMenuBar* bar = frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);

    // Titles keep their mnemonic ampersands; "&?" is the last menu, which holds About, Help and
    // the demos.
    const std::vector<std::string> titles = {"&File", "&Edit", "&View", "&Mask", "&Interpolation", "&?"};
    ASSERT_EQ(bar->GetMenuCount(), titles.size());
    for (std::size_t i = 0; i < titles.size(); ++i)
        EXPECT_EQ(bar->GetMenuLabel(i).utf8_string(), titles[i]);

    // Short names for the two special ids that ItemSpec treats as a separator and as a submenu.
    const int S = wxID_SEPARATOR, SUB = wxID_ANY;
    // File menu: the open commands and recent lists are enabled, while save, close and every
    // export start disabled because no project is open.
    ExpectMenu(bar->GetMenu(0), {{108, "&Open video...", true, -1},
                                 {106, "&Open image sequence...", true, -1},
                                 {105, "&Open image...", true, -1},
                                 {109, "&Open project...", true, -1},
                                 {S, "", true, -1},
                                 {SUB, "&Recent projects...", true, -1},
                                 {SUB, "&Recent videos...", true, -1},
                                 {SUB, "&Recent sequences...", true, -1},
                                 {SUB, "&Recent images...", true, -1},
                                 {S, "", true, -1},
                                 {110, "&Save project\tCtrl-S", false, -1},
                                 {111, "&Save project as...", false, -1},
                                 {112, "&Close project", false, -1},
                                 {S, "", true, -1},
                                 {157, "Export &video/image sequence...", false, -1},
                                 {155, "Export &SWF...", false, -1},
                                 {156, "Export &XML...", false, -1},
                                 {S, "", true, -1},
                                 {5006, "&Exit", true, -1}});
    ExpectMenu(bar->GetMenu(1), {{113, "&Undo\tCtrl-Z", true, -1},
                                 {114, "&Redo\tCtrl-Y", true, -1},
                                 {115, "&Copy view to clipboard", true, -1},
                                 {116, "&Paste image from clipboard", true, -1}});
    // View menu: every entry is a check item. The media-dependent ones start disabled, with
    // Surface and Contour checked and Vertex not. Only the three overlay toggles are enabled, and
    // of these Mask overlay starts checked.
    ExpectMenu(bar->GetMenu(2), {{176, "&Full screen\tF1", false, 0},
                                 {174, "&Zoom on\tF2", false, 0},
                                 {S, "", true, -1},
                                 {171, "&Surface\tF3", false, 1},
                                 {172, "&Contour\tF4", false, 1},
                                 {173, "&Vertex\tF5", false, 0},
                                 {S, "", true, -1},
                                 {193, "&Mask overlay\tF6", true, 1},
                                 {194, "&Focus\tF7", true, 0},
                                 {195, "&Effects\tF8", true, 0}});
    ExpectMenu(bar->GetMenu(3), {{7, "&Select all\tCtrl-A", true, -1},
                                 {6, "&Cut\tCtrl-X", true, -1},
                                 {101, "Copy mask \tCtrl-C", true, -1},
                                 {102, "&Paste\tCtrl-V", true, -1},
                                 {8, "&Delete\tDEL", true, -1},
                                 {S, "", true, -1},
                                 {100, "Load mask from file...", true, -1}});
    ExpectMenu(bar->GetMenu(4),
               {{103, "&Interpolate masks\tCtrl-I", true, -1}, {104, "&Remove interpolation", true, -1}});
    // The fifth entry of the last menu is the Demos submenu, which is why FindItemByPosition(4) is
    // used below.
    ExpectMenu(bar->GetMenu(5), {{5014, "&About...", true, -1},
                                 {138, "&Check update...", true, -1},
                                 {140, "&Help...", true, -1},
                                 {148, "&Versions...", true, -1},
                                 {SUB, "&Demos", true, -1},
                                 {147, "&Facebook...", true, -1},
                                 {139, "&Cite Ombrelix...", true, -1},
                                 {149, "&Your feedback...", true, -1}});
    wxMenuItem* demos = bar->GetMenu(5)->FindItemByPosition(4);
    ASSERT_TRUE(demos->IsSubMenu());
    ExpectMenu(demos->GetSubMenu(), {{141, "&General demo...", true, -1},
                                     {142, "&Smart scissors...", true, -1},
                                     {144, "&Rigid tracking...", true, -1},
                                     {145, "&Applying an effect to the whole video...", true, -1},
                                     {146, "&Mask interpolation...", true, -1}});

    // Items drawn with a bitmap of the resource bundle, and only those.
    const std::set<int> withBitmap = {108, 106, 105, 110, 112, 5006, 113, 114, 115, 116, 7, 8, 103,
                                      5014, 138, 140, 148, 141, 142, 144, 145, 146, 147, 139, 149};
    // Every command id of the File, Edit, Mask, Interpolation and last menus, Demos included, but
    // none of the View check items. Each must have a valid bitmap exactly when it is in
    // withBitmap; for example 109 (Open project) is listed here but not there, so it must have
    // none.
    for (int id : {108, 106, 105, 109, 110, 111, 112, 157, 155, 156, 5006, 113, 114, 115, 116, 7, 6, 101, 102, 8,
                   100, 103, 104, 5014, 138, 140, 148, 141, 142, 144, 145, 146, 147, 139, 149}) {
        SCOPED_TRACE(id);
        // FindItem on the menu bar also searches submenus, so the Demos ids 141 to 146 are found
        // too.
        wxMenuItem* item = bar->FindItem(id);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetBitmap().IsOk(), withBitmap.count(id) == 1);
    }

    // Status bar, panes and the remaining initial state.
    wxStatusBar* status = frame->GetStatusBar();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->GetName(), "status_line");
    // Three status fields; the first holds the opening hint while nothing is loaded.
    EXPECT_EQ(status->GetFieldsCount(), 3);
    EXPECT_EQ(status->GetStatusText(0), "Open a video, a sequence image, an image or a project");
    EXPECT_TRUE(frame->GetDockManager().GetPane("layerManager").IsOk());
    EXPECT_TRUE(frame->GetDockManager().GetPane("layerManager").IsDocked());
    // The layer manager pane is docked at the top and the player fills the centre.
    EXPECT_EQ(frame->GetDockManager().GetPane("layerManager").dock_direction, wxAUI_DOCK_TOP);
    EXPECT_TRUE(frame->GetDockManager().GetPane("Player").IsOk());
    EXPECT_EQ(frame->GetDockManager().GetPane("Player").dock_direction, wxAUI_DOCK_CENTER);
    // A new frame numbers its first layer 1, stands at frame 0 and has neither image nor video
    // open.
    EXPECT_EQ(frame->nextLayerId, 1);
    EXPECT_EQ(frame->currentFrame, 0);
    EXPECT_FALSE(frame->imageOpen || frame->videoOpen);
    // The temporary project lives in the test's own configuration folder, under ombrelix.
    EXPECT_EQ(frame->tempProjectPath, wxString::FromUTF8(config.file("ombrelix/.tmp.qvo")));
    EXPECT_TRUE(prompter.shown.empty());
}

// Fills the recent lists, checks the submenus they drive, then saves, rebuilds a frame and reloads
// to see what survives the configuration file.
TEST_F(ShellWindow, RecentListsFillSubmenusAndSurviveTheConfiguration)
{
    auto* frame = new MyFrame("Ombrelix", wxSize(940, 800), nullptr, &prompter);
    // Twelve videos go into a history that keeps 10. The newest comes first, so clip&12 ends at
    // position 0 and clip&3 at position 9, and clip&1 and clip&2 fall out.
    for (int i = 1; i <= 12; ++i)
        frame->GetRecentVideos()->AddFileToHistory(wxString::Format("/videos/clip&%d.mp4", i));
    frame->GetRecentProjects()->AddFileToHistory("/p/a.qvo");
    frame->GetRecentProjects()->AddFileToHistory("/p/b.qvo");
    // Adding a.qvo again moves it to the front instead of adding a duplicate, so the projects list
    // stays at 2 entries with a.qvo first.
    frame->GetRecentProjects()->AddFileToHistory("/p/a.qvo");

    wxMenu* videos = frame->GetRecentVideos()->GetMenu();
    ASSERT_EQ(videos->GetMenuItemCount(), 10u);
    EXPECT_EQ(videos->FindItemByPosition(0)->GetId(), menu::RecentVideoFirst);
    // The menu label gets a numbered mnemonic and doubles the file name's ampersand, so it is
    // drawn rather than taken as a mnemonic. GetHistoryFile still returns the raw path.
    EXPECT_EQ(videos->FindItemByPosition(0)->GetItemLabel(), "&1 /videos/clip&&12.mp4");
    EXPECT_EQ(videos->FindItemByPosition(9)->GetId(), menu::RecentVideoFirst + 9);
    EXPECT_EQ(frame->GetRecentVideos()->GetHistoryFile(9), "/videos/clip&3.mp4");
    EXPECT_EQ(frame->GetRecentProjects()->GetMenu()->GetMenuItemCount(), 2u);

    frame->SaveConfig(false);
    frame->Destroy();
    // Lets the scheduled destruction run before a second frame reads and writes the same
    // configuration.
    Pump(3);

    auto* again = new MyFrame("Ombrelix", wxSize(940, 800), nullptr, &prompter);
    // The file written by SaveConfig(false) lacks the projectClosedSatus=OK mark. LoadConfig
    // returns false for it, while the hand-written files below that carry the mark give true.
    EXPECT_FALSE(again->LoadConfig());
    ASSERT_EQ(again->GetRecentVideos()->GetCount(), 10u);
    EXPECT_EQ(again->GetRecentVideos()->GetHistoryFile(0), "/videos/clip&12.mp4");
    EXPECT_EQ(again->GetRecentVideos()->GetHistoryFile(9), "/videos/clip&3.mp4");
    ASSERT_EQ(again->GetRecentProjects()->GetCount(), 2u);
    EXPECT_EQ(again->GetRecentProjects()->GetHistoryFile(0), "/p/a.qvo");
    // Nothing was added to the sequences, so that list reloads empty.
    EXPECT_EQ(again->GetRecentSequences()->GetCount(), 0u);
    again->Destroy();
    Pump(3);

    // A temporary project written into the list by an older run is not offered.
    const std::string temp = config.file("ombrelix/.tmp.qvo");
    // Overwrites the configuration with two project entries, the second being this run's temporary
    // project path. Only the first must come back.
    std::ofstream(ConfigFile()) << "recentProject=/p/a.qvo\nrecentProject=" << temp << "\n";
    again = new MyFrame("Ombrelix", wxSize(940, 800), nullptr, &prompter);
    again->LoadConfig();
    ASSERT_EQ(again->GetRecentProjects()->GetCount(), 1u);
    EXPECT_EQ(again->GetRecentProjects()->GetHistoryFile(0), "/p/a.qvo");
}

// An empty OMBRELIX_UPDATE_URL leaves no address to check.
TEST_F(ShellWindow, CheckUpdateWithoutAnAddressSaysWhereToSetOne)
{
    setenv("OMBRELIX_UPDATE_URL", "", 1);
    auto* frame = new MyFrame("Ombrelix", wxSize(940, 800), nullptr, &prompter);
    frame->StartUp(wxString());
    // Drops whatever the start-up showed, so that only the check's message is counted.
    prompter.shown.clear();
    wxCommandEvent check(wxEVT_MENU, menu::CheckUpdate);
    frame->GetEventHandler()->ProcessEvent(check);
    // The answer may arrive through later events, so events are pumped, up to 500 times, until
    // something is shown.
    for (int i = 0; i < 500 && prompter.shown.empty(); ++i)
        Pump(1);
    // The one message must name both places an address can be set: the environment variable and
    // the updateAddress configuration key.
    ASSERT_EQ(prompter.Messages().size(), 1u);
    const std::string text = prompter.Messages()[0];
    EXPECT_NE(text.find("No update address is configured"), std::string::npos) << text;
    EXPECT_NE(text.find("OMBRELIX_UPDATE_URL"), std::string::npos) << text;
    EXPECT_NE(text.find("updateAddress"), std::string::npos) << text;
}

// Three starts on one configuration: a clean close writes the mark, a save without close removes
// it, and the next start sees the unclean end.
TEST_F(ShellWindow, CloseWritesCleanMarkAndUncleanEndIsDetected)
{
    // First start: no configuration yet counts as a clean end.
    auto* frame = new MyFrame("Ombrelix", wxSize(940, 800), nullptr, &prompter);
    frame->StartUp(wxString());
    // No configuration file exists yet, and that counts as a clean previous end.
    EXPECT_TRUE(frame->PreviousRunEndedCleanly());
    frame->SetLastVersionProposed("1.13.0");
    // Close must succeed and, once events have run, leave no top-level window.
    EXPECT_TRUE(frame->Close());
    Pump(3);
    EXPECT_EQ(TopWindowCount(), 0u);
    const std::string text = ReadText(ConfigFile());
    // The mark is matched with its surrounding newlines, so it must stand on a line of its own,
    // spelled exactly as the file writes it.
    EXPECT_NE(text.find("\nprojectClosedSatus=OK\n"), std::string::npos) << text;
    EXPECT_NE(text.find("lastVersionProposed=1.13.0\n"), std::string::npos) << text;

    // Second start after the clean close; then a media opening rewrites the file
    // without the mark and the program dies before closing.
    frame = new MyFrame("Ombrelix", wxSize(940, 800), nullptr, &prompter);
    frame->StartUp(wxString());
    EXPECT_TRUE(frame->PreviousRunEndedCleanly());
    EXPECT_EQ(frame->GetLastVersionProposed(), "1.13.0");
    // Saving with false rewrites the file without the mark; Destroy then stands for a crash, since
    // no close handler runs to write it back.
    frame->SaveConfig(false);
    frame->Destroy();
    Pump(3);
    EXPECT_EQ(ReadText(ConfigFile()).find("projectClosedSatus"), std::string::npos);

    // The clean starts without a last project greeted the user; the unclean one with
    // nothing to recover asks nothing.
    EXPECT_EQ(prompter.Messages().size(), 2u);
    prompter.shown.clear();
    frame = new MyFrame("Ombrelix", wxSize(940, 800), nullptr, &prompter);
    frame->StartUp(wxString());
    // The third start sees the missing mark, but with nothing to recover it shows nothing at all.
    EXPECT_FALSE(frame->PreviousRunEndedCleanly());
    EXPECT_TRUE(prompter.shown.empty());
}

// Saving must report a failure it cannot get around, and must not remove what stands in the file's
// place.
TEST_F(ShellWindow, UnwritableConfigurationIsReported)
{
    auto* frame = new MyFrame("Ombrelix", wxSize(940, 800), nullptr, &prompter);
    // A folder in the file's place: the new file cannot replace it.
    std::filesystem::create_directories(ConfigFile() + "/inside");
    // SaveConfig(true) is the form that shows the error through the prompter.
    frame->SaveConfig(true);
    EXPECT_EQ(prompter.Messages(), std::vector<std::string>{"Ombrelix configuration file cannot be saved"});
    EXPECT_TRUE(std::filesystem::is_directory(ConfigFile() + "/inside"));
}

// Reads the window's geometry from the configuration, with one bad value, then checks that a new
// size is written back.
TEST_F(ShellWindow, ConfigurationPlacesTheWindowAndSizeIsRemembered)
{
    std::filesystem::create_directories(config.file("ombrelix"));
    // "abc" is not a number, so the x coordinate from the constructor must stay while y, width and
    // height are applied.
    std::ofstream(ConfigFile()) << "mainFrameX=abc\nmainFrameY=40\nmainFrameWidth=700\nmainFrameHeight=500\n"
                                   "mainFrameMaximized=0\nprojectClosedSatus=OK\n";
    auto* frame = new MyFrame("Ombrelix", wxSize(940, 800), nullptr, &prompter);
    const int xBefore = frame->GetPosition().x;
    EXPECT_TRUE(frame->LoadConfig());
    EXPECT_EQ(frame->GetSize(), wxSize(700, 500));
    EXPECT_EQ(frame->GetPosition(), wxPoint(xBefore, 40));  // the letters leave x alone

    frame->Show();
    // The size is changed after showing, and events are pumped so the frame reports it before
    // saving.
    frame->SetSize(wxSize(720, 510));
    Pump(10);
    frame->SaveConfig(false);
    const std::string text = ReadText(ConfigFile());
    // The three keys must be written one after another, in this order, with the new 720 x 510 size
    // and not the loaded 700 x 500.
    EXPECT_NE(text.find("mainFrameWidth=720\nmainFrameHeight=510\nmainFrameMaximized=0\n"), std::string::npos)
        << text;
}

// A saved geometry larger than the screen, placed near its bottom right corner, must be pulled
// back inside the display's client area.
TEST_F(ShellWindow, AGeometrySavedOnALargerScreenFitsThisOne)
{
    // This display is 1600 x 1200: the window was last seen on a much larger one, low on it.
    std::filesystem::create_directories(config.file("ombrelix"));
    std::ofstream(ConfigFile()) << "mainFrameX=1500\nmainFrameY=1100\nmainFrameWidth=2400\nmainFrameHeight=1900\n"
                                   "mainFrameMaximized=0\nprojectClosedSatus=OK\n";
    auto* frame = new MyFrame("Ombrelix", wxSize(940, 800), nullptr, &prompter);
    EXPECT_TRUE(frame->LoadConfig());
    const wxRect area = wxDisplay(0u).GetClientArea();
    EXPECT_TRUE(area.Contains(frame->GetRect())) << frame->GetRect().x << "," << frame->GetRect().y << " "
                                                  << frame->GetSize().x << "x" << frame->GetSize().y << " on "
                                                  << area.width << "x" << area.height;
    // At 2400 x 1900 the saved size exceeds the 1600 x 1200 display in both directions, so the
    // window takes exactly the client area's size.
    EXPECT_EQ(frame->GetSize(), area.GetSize());

    // Shown, it stays whole on the screen, its status bar too.
    frame->Show();
    Pump(10);
    // The window's frame and decorations must not push the status bar below or to the right of the
    // usable area.
    const wxRect bar = frame->GetStatusBar()->GetScreenRect();
    EXPECT_LE(bar.GetBottom(), area.GetBottom());
    EXPECT_LE(bar.GetRight(), area.GetRight());
}

// Puts the status fields in states where a naive layout would give some field a negative width.
TEST_F(ShellWindow, StatusFieldsNeverMeasureLessThanNothing)
{
    auto* frame = new MyFrame("Ombrelix", wxSize(400, 300), nullptr, &prompter);
    frame->Show();
    Pump(5);
    wxStatusBar* bar = frame->GetStatusBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->GetFieldsCount(), 3);
    // Checks every field's rectangle for a non-negative width and height. A failed ASSERT inside
    // the lambda ends only that call.
    auto expectNoNegativeField = [bar](const char* when) {
        for (int i = 0; i < bar->GetFieldsCount(); ++i) {
            wxRect r;
            ASSERT_TRUE(bar->GetFieldRect(i, r));
            EXPECT_GE(r.width, 0) << when << ": field " << i;
            EXPECT_GE(r.height, 0) << when << ": field " << i;
        }
    };
    // With nothing open the media and mask fields are empty and take no width.
    expectNoNegativeField("empty fields");
    // Their texts wider than the window leave nothing to the first field.
    frame->SetStatusText(wxString('m', 120), 1);
    frame->SetStatusText(wxString('k', 60), 2);
    frame->FitStatusFields();
    Pump(3);
    expectNoNegativeField("texts wider than the window");

    // The drawing library says so when a field is repainted with a negative width.
    test::StderrCapture capture;
    frame->SetStatusText("Playing", 0);
    // Empties fields 1 and 2 and refits, so they take no width. The new texts are then set without
    // refitting, and the repaint must still not produce a negative rectangle.
    frame->SetStatusText(wxString(), 1);
    frame->SetStatusText(wxString(), 2);
    frame->FitStatusFields();
    frame->SetStatusText("0 mask", 1);
    frame->SetStatusText("no current mask", 2);
    Pump(3);
    const std::string log = capture.Stop();
    EXPECT_EQ(log.find("Invalid rectangle"), std::string::npos) << log;
}

// ConnectKeyEvents hooks a child's key events to the frame's handlers; one plain panel and one
// slider are compared.
TEST_F(ShellWindow, KeysOfChildWindowsReachTheMainWindow)
{
    auto* frame = new MyFrame("Ombrelix", wxSize(940, 800), nullptr, &prompter);
    auto* plain = new wxPanel(frame->GetLayerPanel());
    auto* slider = new wxSlider(frame->GetLayerPanel(), wxID_ANY, 0, 0, 10);
    frame->ConnectKeyEvents(plain);
    frame->ConnectKeyEvents(slider);

    // With no media open the main window consumes the keys of its children...
    for (wxEventType type : {wxEVT_KEY_DOWN, wxEVT_CHAR}) {
        wxKeyEvent key(type);
        key.m_keyCode = 'B';
        key.SetEventObject(plain);
        // ProcessEvent returns true: the frame handled both the key-down and the char event of a
        // plain child.
        EXPECT_TRUE(plain->GetEventHandler()->ProcessEvent(key));
    }
    // ...but sliders keep their own keys.
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = WXK_LEFT;
    key.SetEventObject(slider);
    // False means no handler took the event, so the slider's own arrow-key handling still gets it.
    EXPECT_FALSE(slider->GetEventHandler()->ProcessEvent(key));
}

TEST_F(ShellWindow, LanguageTxtPicksTheCatalog)
{
    // No preferred language from the environment: without a choice the texts are English.
    for (const char* var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
        setenv(var, "C", 1);
    test::TempDir work("ombrelix-shell-cwd");
    const std::filesystem::path previous = std::filesystem::current_path();
    // Language.txt is written into this empty folder, which is the current directory while OnInit
    // runs.
    std::filesystem::current_path(work.path());

    // Unset choices first: within one process a language once set stays set.
    struct Case {
        const char* file;  // content of Language.txt, null for no file
        InterfaceLanguage language;
        const char* editTitle;
        const char* layerName;  // the model's texts follow the same catalog
    } cases[] = {
        {nullptr, InterfaceLanguage::Undetermined, "&Edit", "Layer %d"},
        {"FR\n", InterfaceLanguage::Undetermined, "&Edit", "Layer %d"},
        {"\x01garbage", InterfaceLanguage::Undetermined, "&Edit", "Layer %d"},
        {"fr\n", InterfaceLanguage::French, "&\xC3\x89" "dition", "Calque %d"},
        {"  it", InterfaceLanguage::Italian, "&Modifica", "Livello %d"},
        {"en", InterfaceLanguage::English, "&Edit", "Layer %d"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "(no file)");
        std::filesystem::remove(work.file("Language.txt"));
        if (c.file)
            std::ofstream(work.file("Language.txt")) << c.file;
        // Each OnInit builds a new main frame in the chosen language; it is destroyed at the end
        // of the iteration.
        ASSERT_TRUE(App().OnInit());
        EXPECT_EQ(App().GetLanguage(), c.language);
        EXPECT_EQ(App().GetMainFrame()->GetMenuBar()->GetMenuLabel(1).utf8_string(), c.editTitle);
        EXPECT_EQ(ombrelix::TranslateText("Layer %d"), c.layerName);
        App().GetMainFrame()->Destroy();
        Pump(2);
    }
    // Restores the working directory before the temporary folder goes out of scope.
    std::filesystem::current_path(previous);
}

// Shows how LANGUAGE, LC_MESSAGES and LANG pick the language, and how Language.txt overrides them,
// for the program's texts, the toolkit's own texts and the status bar's rate unit.
TEST_F(ShellWindow, DesktopLocalePicksTheLanguageOfOursAndTheToolkitsTexts)
{
    test::TempDir work("ombrelix-shell-locale");
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(work.path());
    struct Case {
        const char* language;  // LANGUAGE
        const char* messages;  // LC_MESSAGES
        const char* lang;      // LANG
        const char* file;      // content of Language.txt, null for no file
        InterfaceLanguage expected;
        const char* editTitle;
        const char* yes;        // the toolkit's own texts
        const char* remaining;
        const char* fps;        // the rate beside the time fields, as the status bar writes it
    } cases[] = {
        {"", "", "fr_FR.UTF-8", nullptr, InterfaceLanguage::French, "&\xC3\x89" "dition", "&Oui", "Temps restant\xC2\xA0:", "i/s"},
        {"", "it_IT.UTF-8", "C", nullptr, InterfaceLanguage::Italian, "&Modifica", "&Si", "Tempo rimanente :", "fps"},
        {"", "", "de_DE.UTF-8", nullptr, InterfaceLanguage::Undetermined, "&Edit", "&Yes", "Remaining time:", "fps"},
        {"de:it", "", "fr_FR.UTF-8", nullptr, InterfaceLanguage::Italian, "&Modifica", "&Si", "Tempo rimanente :", "fps"},
        {"", "", "it_IT.UTF-8", "fr", InterfaceLanguage::French, "&\xC3\x89" "dition", "&Oui", "Temps restant\xC2\xA0:", "i/s"},
        {"", "", "fr_FR.UTF-8", "en", InterfaceLanguage::English, "&Edit", "&Yes", "Remaining time:", "fps"},
        {"", "", "C", nullptr, InterfaceLanguage::Undetermined, "&Edit", "&Yes", "Remaining time:", "fps"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + "|" + c.messages + "|" + c.lang + "|" + (c.file ? c.file : "-"));
        setenv("LANGUAGE", c.language, 1);
        // LC_ALL is emptied so that it cannot override LC_MESSAGES and LANG.
        setenv("LC_ALL", "", 1);
        setenv("LC_MESSAGES", c.messages, 1);
        setenv("LANG", c.lang, 1);
        std::filesystem::remove(work.file("Language.txt"));
        if (c.file)
            std::ofstream(work.file("Language.txt")) << c.file;
        ASSERT_TRUE(App().OnInit());
        EXPECT_EQ(App().GetLanguage(), c.expected);
        EXPECT_EQ(App().GetMainFrame()->GetMenuBar()->GetMenuLabel(1).utf8_string(), c.editTitle);
        EXPECT_EQ(wxGetTranslation("&Yes").utf8_string(), c.yes);
        EXPECT_EQ(wxGetTranslation("Remaining time:").utf8_string(), c.remaining);
        LayerManager* layers = App().GetMainFrame()->GetLayerManager();
        // ShowFps formats 25.0 with one decimal between spaces, then the unit in the chosen
        // language: "i/s" for French, "fps" otherwise.
        layers->ShowFps(25.0f);
        EXPECT_EQ(layers->fpsLabel->GetLabel().utf8_string(), std::string(" 25.0 ") + c.fps);
        // With the time fields cleared, the rate becomes three dashes but keeps the unit.
        layers->ClearTimeFields();
        EXPECT_EQ(layers->fpsLabel->GetLabel().utf8_string(), std::string(" --- ") + c.fps);
        App().GetMainFrame()->Destroy();
        Pump(2);
    }
    // Back to "C" so that later tests start with no preferred language.
    for (const char* var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
        setenv(var, "C", 1);
    std::filesystem::current_path(previous);
}

namespace {

// Once the question is up, dismisses it without a button, as a user does with Escape or
// with the window's close button.
void DismissQuestionWhenShown(bool escape)
{
    // CallAfter queues the lambda for the event loop. Question blocks in its modal loop, and that
    // loop runs the lambda once the dialog is up.
    wxTheApp->CallAfter([escape] {
        wxDialog* shown = nullptr;
        // Takes the last modal dialog among the top-level windows.
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<wxDialog*>(w); dialog && dialog->IsModal())
                shown = dialog;
        if (!shown) {
            // Queues itself again, and keeps doing so until the dialog appears.
            DismissQuestionWhenShown(escape);  // not up yet: after the next events
            return;
        }
        if (escape) {
            // An Escape char-hook sent to the dialog, the way a real key press would reach it.
            wxKeyEvent key(wxEVT_CHAR_HOOK);
            key.m_keyCode = WXK_ESCAPE;
            key.SetEventObject(shown);
            shown->GetEventHandler()->ProcessEvent(key);
        } else {
            // Close sends the dialog a close event, the same path as the title bar's close button.
            shown->Close();
        }
        // A question still up ignored the user: it ends as if Yes had been chosen, the
        // answer the test refuses, rather than waiting for ever.
        if (shown->IsModal())
            shown->EndModal(wxID_YES);
    });
}

}

// A question closed by Escape or by the close button must never count as Yes. It is No when there
// is no Cancel button, and Cancel when there is one, even with a custom Yes label.
TEST_F(ShellWindow, QuestionsDismissedWithoutAButtonAnswerTheSafeWay)
{
    using Answer = Prompter::Answer;
    struct Case {
        bool allowCancel;
        bool escape;         // else the close button
        const char* yesLabel;
        Answer expected;
    } cases[] = {
        {false, true, "", Answer::No},
        {false, false, "", Answer::No},
        {true, true, "", Answer::Cancel},
        {true, false, "", Answer::Cancel},
        {false, true, "Reset", Answer::No},
    };
    // The program's real prompter, so a real modal dialog is shown and dismissed.
    WxPrompter prompter;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.escape ? "Escape" : "close") + (c.allowCancel ? " with Cancel" : "") + c.yesLabel);
        // The dismissal is queued before Question, because Question does not return until the
        // dialog ends.
        DismissQuestionWhenShown(c.escape);
        EXPECT_EQ(prompter.Question("Do you want to open the last saved project?", "Message", c.allowCancel,
                                    c.yesLabel),
                  c.expected);
    }
}

TEST_F(ShellWindow, SecondInstanceOfTheSameUserIsRefused)
{
    // Another process of this user holds the lock: a child that takes it and waits.
    const std::string name = instanceName(wxGetUserId().utf8_string());
    int ready[2];
    // The pipe lets the parent wait until the child has tried to take the lock.
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child takes the lock, reports '1' or '0', then sleeps in pause until it is killed.
        // _exit keeps the child from running the test framework's exit handlers.
        wxSingleInstanceChecker holder;
        const char ok = holder.Create(name) ? '1' : '0';
        (void)!write(ready[1], &ok, 1);
        pause();
        _exit(0);
    }
    char ok = '0';
    // The read blocks until the child has written, so OnInit only runs once the lock is held.
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    close(ready[0]);
    close(ready[1]);
    ASSERT_EQ(ok, '1');

    const bool started = App().OnInit();
    // The child is killed and reaped right after OnInit, before any assertion can leave the test
    // early with it still running.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);

    EXPECT_FALSE(started);
    EXPECT_EQ(prompter.Messages(),
              std::vector<std::string>{"Another application instance is already running, cannot continue"});
    // The refusal comes through the prompter under the "Message" caption, and no window is left
    // behind.
    EXPECT_EQ(prompter.shown.at(0).caption, "Message");
    EXPECT_EQ(TopWindowCount(), 0u);
}

TEST_F(ShellWindow, TheProgramsQuestionsAndNoticeBelongToItsMainWindow)
{
    // A start that asks nothing: the last run ended cleanly, with no project of its own.
    std::filesystem::create_directories(config.file("ombrelix"));
    // The last project is the temporary one, and the previous run ended with the mark, so the
    // start asks nothing.
    std::ofstream(ConfigFile()) << "lastProject=" << config.file("ombrelix/.tmp.qvo") << "\nprojectClosedSatus=OK\n";
    // With no test prompter the app uses its own WxPrompter, whose dialogs and notice are real
    // windows.
    App().SetPrompter(nullptr);  // the program's own prompter, as when it runs
    ASSERT_TRUE(App().OnInit());
    MyFrame* frame = App().GetMainFrame();
    ASSERT_NE(frame, nullptr);
    auto* own = dynamic_cast<WxPrompter*>(&frame->GetPrompter());
    ASSERT_NE(own, nullptr);
    // The notice of a long step goes where the window goes (see LoadingPumpTest).
    own->Busy("Loading project...");
    // The busy notice is created with the main frame as its parent.
    ASSERT_NE(own->Notice(), nullptr);
    EXPECT_EQ(own->Notice()->GetParent(), frame);
    // An empty text ends the busy state before the frame is destroyed.
    own->Busy(std::string());
    frame->Destroy();
    Pump(2);
}

TEST_F(ShellWindow, MissingConfigurationFolderEndsTheStartCleanly)
{
    // A regular file is put where XDG_CONFIG_HOME points, so the program's configuration folder
    // cannot be created under it.
    std::ofstream(config.file("not-a-folder")) << "x";
    setenv("XDG_CONFIG_HOME", config.file("not-a-folder").c_str(), 1);

    // The start fails with a single message about the temporary project, and leaves neither a
    // window nor a main frame.
    EXPECT_FALSE(App().OnInit());
    Pump(3);
    EXPECT_EQ(prompter.Messages(), std::vector<std::string>{"Ombrelix temporary project cannot be saved"});
    EXPECT_EQ(TopWindowCount(), 0u);
    EXPECT_EQ(App().GetMainFrame(), nullptr);
}

TEST_F(ShellWindow, DroppedFilesOpenOnlyTheFirst)
{
    auto* frame = new MyFrame("Ombrelix", wxSize(940, 800), nullptr, &prompter);
    // Two paths that do not exist; the drop event takes the array.
    auto* files = new wxString[2]{"/nowhere/first.xyz", "/nowhere/second.xyz"};  // the event frees them
    wxDropFilesEvent drop(wxEVT_DROP_FILES, 2, files);
    frame->GetEventHandler()->ProcessEvent(drop);
    // Only the first path is taken; the failure message ends with the system's reason in
    // parentheses.
    EXPECT_EQ(frame->openFilePath, "/nowhere/first.xyz");
    EXPECT_EQ(prompter.Messages(),
              std::vector<std::string>{"Cannot open the file\n/nowhere/first.xyz\n\n(No such file or directory)"});
}

// Starts the program for real on the test display, lets it draw, then reads back screen pixels to
// check that the menu bar, the panes, the layer caption and the status bar are painted.
TEST_F(ShellWindow, StartedWindowIsDrawnWithMenusAndPanes)
{
    ASSERT_TRUE(App().OnInit());
    MyFrame* frame = App().GetMainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->IsShown());
    EXPECT_EQ(wxTheApp->GetTopWindow(), frame);
    const wxRect display(wxPoint(0, 0), wxGetDisplaySize());
    // initialFrameSize derives the starting size from the display's full size; the minimum size is
    // 400 x 200.
    const FrameSize expected = initialFrameSize(display.width, display.height);
    EXPECT_EQ(frame->GetSize(), wxSize(expected.width, expected.height));
    EXPECT_EQ(frame->GetMinSize(), wxSize(400, 200));
    // Pumps enough events for the window manager to map the frame and for every part to paint.
    Pump(40);

    // Grab the whole screen and look at the window's parts.
    wxScreenDC screen;
    wxBitmap shot(display.width, display.height);
    {
        wxMemoryDC mem(shot);
        // Copies the screen into a bitmap the size of the display, so pixels can be read through
        // wxImage.
        mem.Blit(0, 0, display.width, display.height, &screen, 0, 0);
    }
    const wxImage image = shot.ConvertToImage();
    // Collects the distinct colours inside r, clamped to the image bounds. Each pixel is packed as
    // red, green and blue bytes, so (1, 2, 3) becomes 0x010203.
    auto colours = [&image](const wxRect& r) {
        std::set<unsigned long> seen;
        for (int y = std::max(r.y, 0); y < std::min(r.GetBottom() + 1, image.GetHeight()); ++y)
            for (int x = std::max(r.x, 0); x < std::min(r.GetRight() + 1, image.GetWidth()); ++x)
                seen.insert((unsigned long)image.GetRed(x, y) << 16 | image.GetGreen(x, y) << 8 | image.GetBlue(x, y));
        return seen;
    };
    // The pixel at (0, 0) is taken as the desktop's background colour; the next check makes sure
    // the frame does not cover it.
    const unsigned long background =
        (unsigned long)image.GetRed(0, 0) << 16 | image.GetGreen(0, 0) << 8 | image.GetBlue(0, 0);
    ASSERT_FALSE(frame->GetScreenRect().Contains(0, 0));

    const wxRect client(frame->ClientToScreen(wxPoint(0, 0)), frame->GetClientSize());
    const wxRect whole = frame->GetScreenRect();
    // The menu bar sits between the window's top and its client area: titles drawn in it.
    const wxRect menuBar(whole.x, whole.y, whole.width, std::max(client.y - whole.y, 1));
    EXPECT_GE(colours(menuBar).size(), 3u) << "menu bar " << menuBar.y << " " << menuBar.height;

    for (wxWindow* pane : {static_cast<wxWindow*>(frame->GetLayerPanel()), static_cast<wxWindow*>(frame->GetEditingPanel())}) {
        SCOPED_TRACE(pane->GetName().utf8_string());
        const wxRect r = pane->GetScreenRect();
        EXPECT_GT(r.width, 100);
        EXPECT_GT(r.height, 50);
        const auto seen = colours(r);
        // A pane must be larger than 100 x 50 and must not be filled only with the background
        // colour.
        EXPECT_FALSE(seen.size() == 1 && *seen.begin() == background);
    }
    // The layer pane's caption bar with its text and buttons.
    const wxRect layer = frame->GetLayerPanel()->GetScreenRect();
    // A 16-pixel strip just above the layer panel, where its caption bar is drawn.
    EXPECT_GE(colours(wxRect(layer.x, layer.y - 18, layer.width, 16)).size(), 3u);
    EXPECT_GE(colours(frame->GetStatusBar()->GetScreenRect()).size(), 3u);

    EXPECT_TRUE(frame->Close());
    Pump(3);
    // Closing the started program writes the clean mark.
    EXPECT_NE(ReadText(ConfigFile()).find("projectClosedSatus=OK"), std::string::npos);
}

// A local HTTP server stands in for the update address, and the web launcher is replaced so no
// browser opens.
TEST_F(ShellWindow, UpdateOfferedOnceAndAcceptingEndsTheProgram)
{
    test::LoopbackServer server;
    server.Set("/version.txt", 200, "1.13.0");
    setenv("OMBRELIX_UPDATE_URL", server.Url("/version.txt").c_str(), 1);
    std::vector<wxString> opened;
    // SetWebLauncher returns the previous launcher, which is restored at the end. The replacement
    // only records addresses and reports success.
    const WebLauncher previous = SetWebLauncher([&opened](const wxString& a) {
        opened.push_back(a);
        return true;
    });
    // Pumps events, at most 500 times, until the condition holds.
    auto waitFor = [](const std::function<bool()>& done) {
        for (int i = 0; i < 500 && !done(); ++i)
            Pump(1);
    };

    // Declined at start-up: remembered, the window stays.
    prompter.answers = {Prompter::Answer::No};
    ASSERT_TRUE(App().OnInit());
    MyFrame* frame = App().GetMainFrame();
    // The first start greets the user before the check answers.
    waitFor([&] { return prompter.shown.size() >= 2; });
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_EQ(prompter.shown[0].text.rfind("Open or drag", 0), 0u);
    prompter.shown.erase(prompter.shown.begin());
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].kind, "question");
    // The offer is a question with an empty caption that names the version 1.13.0. Declining it
    // still records that version as proposed.
    EXPECT_EQ(prompter.shown[0].caption, "");
    EXPECT_NE(prompter.shown[0].text.find("(1.13.0)"), std::string::npos);
    EXPECT_EQ(frame->GetLastVersionProposed(), "1.13.0");
    EXPECT_EQ(TopWindowCount(), 1u);

    // From the menu the same version is not offered again and the result is reported.
    wxCommandEvent check(wxEVT_MENU, menu::CheckUpdate);
    // A manual check of the same version offers nothing and reports instead, with the "Message"
    // caption.
    frame->GetEventHandler()->ProcessEvent(check);
    waitFor([&] { return prompter.shown.size() >= 2; });
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[1].text, "You are using the last version of Ombrelix");
    EXPECT_EQ(prompter.shown[1].caption, "Message");
    EXPECT_TRUE(frame->Close());
    Pump(3);
    // The declined version is stored on close, so the next start only offers a newer one.
    EXPECT_NE(ReadText(ConfigFile()).find("lastVersionProposed=1.13.0\n"), std::string::npos);

    // A newer number is offered at the next start; accepting opens the download page and
    // ends the program without the close handler (the configuration is not rewritten).
    server.Set("/version.txt", 200, "1.14.0");
    // Keeps the file as it is now, to prove that accepting the update leaves it untouched.
    const std::string before = ReadText(ConfigFile());
    prompter.shown.clear();
    prompter.answers = {Prompter::Answer::Yes};
    ASSERT_TRUE(App().OnInit());
    // Accepting opens the download page once and closes every window without going through the
    // close handler.
    waitFor([&] { return TopWindowCount() == 0; });
    EXPECT_EQ(TopWindowCount(), 0u);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(ReadText(ConfigFile()), before);

    SetWebLauncher(previous);
    // Clears the update address so the following tests make no request.
    setenv("OMBRELIX_UPDATE_URL", "", 1);
}
