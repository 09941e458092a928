// What the window does while a project loads on the GUI thread: it paints, and draws the
// busy notice with its bar (in the room it had from the start, on the window it belongs
// to), but what the user does meanwhile reaches no handler. So during a wait for another
// program's lock, but for a save (to its file or to another) or a quit, kept for the wait's
// end.

#include "tests/main/WindowTestSupport.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include <wx/frame.h>
#include <wx/menu.h>

#include "main/LoadingPump.h"
#include "main/WaitPump.h"
#include "main/WxPrompter.h"
#include "resources/MenuIds.h"

using namespace ombrelix::test;

TEST(LoadingPump, LetsThroughWhatShowsTheWindowAndDropsWhatTheUserDoes)
{
    struct Case {
        const char* label;
        wxEventType type;
        bool through;
    };
    const Case cases[] = {
        {"paint", wxEVT_PAINT, true},
        {"erase the background", wxEVT_ERASE_BACKGROUND, true},
        {"size", wxEVT_SIZE, true},
        {"move", wxEVT_MOVE, true},
        {"show", wxEVT_SHOW, true},
        {"close asked for", wxEVT_CLOSE_WINDOW, true},
        {"button pressed", wxEVT_LEFT_DOWN, false},
        {"pointer moved", wxEVT_MOTION, false},
        {"wheel", wxEVT_MOUSEWHEEL, false},
        {"key", wxEVT_KEY_DOWN, false},
        {"character", wxEVT_CHAR, false},
        {"menu command", wxEVT_MENU, false},
        {"button command", wxEVT_BUTTON, false},
        {"context menu", wxEVT_CONTEXT_MENU, false},
        {"focus lost (a text field would store its text)", wxEVT_KILL_FOCUS, false},
        {"idle (the settings would be stored)", wxEVT_IDLE, false},
        {"queued call", wxEVT_ASYNC_METHOD_CALL, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoadingPump::LetsThrough(c.type), c.through) << c.label;
    // What is dropped counts as handled, so the toolkit does not act on it either.
    LoadingPump pump;
    wxKeyEvent key(wxEVT_KEY_DOWN);
    EXPECT_EQ(pump.FilterEvent(key), wxEventFilter::Event_Processed);
    wxSizeEvent size(wxSize(10, 10));
    EXPECT_EQ(pump.FilterEvent(size), wxEventFilter::Event_Skip);
}

TEST(LoadingPump, DrawsTheBusyNoticeWithItsBar)
{
    auto* owner = new wxFrame(nullptr, wxID_ANY, "owner");
    owner->Show();
    Pump();
    WxPrompter prompter(owner);
    prompter.Busy("Loading project...");
    prompter.Progress(42);
    BusyNotice* notice = prompter.Notice();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->Progress(), 42);
    // Only the pump lets it be drawn while the step goes on; it waits for the X server
    // to put the notice up.
    LoadingPump pump;
    for (int round = 0; round < 100 && !notice->Drawn(); ++round) {
        pump.Pump();
        std::this_thread::sleep_for(LoadingPump::interval);
    }
    EXPECT_TRUE(notice->Drawn());
    prompter.Progress(100);
    EXPECT_EQ(notice->Progress(), 100);
    prompter.Busy(std::string());
    EXPECT_EQ(prompter.Notice(), nullptr);
    owner->Destroy();
    Pump();
}

TEST(LoadingPump, TheBusyNoticeKeepsItsSizeAndStaysOnItsWindow)
{
    auto* owner = new wxFrame(nullptr, wxID_ANY, "owner", wxPoint(40, 40), wxSize(640, 480));
    owner->Show();
    Pump();
    WxPrompter prompter(owner);
    prompter.Busy("Parsing video... Please wait");
    BusyNotice* notice = prompter.Notice();
    ASSERT_NE(notice, nullptr);
    LoadingPump pump;
    for (int round = 0; round < 100 && !notice->Drawn(); ++round) {
        pump.Pump();
        std::this_thread::sleep_for(LoadingPump::interval);
    }
    // The bar comes in the room it had from the start: nothing of the notice moves.
    const wxRect before = notice->GetScreenRect();
    prompter.Progress(10);
    Pump();
    EXPECT_EQ(notice->GetScreenRect(), before);

    // It goes where its window goes, and stays centred on it when it changes its size.
    auto offsetFromOwner = [&] { return notice->GetScreenRect().GetPosition() - owner->GetScreenRect().GetPosition(); };
    const wxPoint offset = offsetFromOwner();
    owner->Move(owner->GetPosition() + wxPoint(150, 80));
    for (int round = 0; round < 100 && offsetFromOwner() != offset; ++round)
        Pump(1);
    EXPECT_EQ(offsetFromOwner(), offset);
    owner->SetSize(owner->GetSize() + wxSize(200, 100));
    const wxPoint grown = offset + wxPoint(100, 50);
    for (int round = 0; round < 100 && offsetFromOwner() != grown; ++round)
        Pump(1);
    EXPECT_LE(std::abs(offsetFromOwner().x - grown.x), 1);
    EXPECT_LE(std::abs(offsetFromOwner().y - grown.y), 1);
    prompter.Busy(std::string());
    owner->Destroy();
    Pump();
}

TEST(WaitPump, KeepsASaveOrAQuitAskedForFromTheMenuOrWithItsKeyForTheEndOfTheWait)
{
    // The main window's menu bar names the keys: the save's own, and the quit's, which
    // GTK gives its stock item. Saving to another file has no key.
    auto* frame = new wxFrame(nullptr, wxID_ANY, "menus");
    auto* file = new wxMenu;
    file->Append(ombrelix::menu::Save, "&Save project\tCtrl-S");
    file->Append(ombrelix::menu::SaveAs, "&Save project as...");
    file->Append(ombrelix::menu::Exit, "&Exit");
    auto* edit = new wxMenu;
    edit->Append(ombrelix::menu::Undo, "&Undo\tCtrl-Z");
    auto* bar = new wxMenuBar;
    bar->Append(file, "&File");
    bar->Append(edit, "&Edit");
    frame->SetMenuBar(bar);
    auto menu = [](int id) { return std::make_unique<wxCommandEvent>(wxEVT_MENU, id); };
    auto key = [](int code, bool ctrl) {
        auto event = std::make_unique<wxKeyEvent>(wxEVT_CHAR_HOOK);
        event->m_keyCode = code;
        event->SetControlDown(ctrl);
        return event;
    };
    struct Case {
        const char* label;
        std::unique_ptr<wxEvent> event;
        std::vector<int> asked;  // what the pump keeps, in order
        bool quit;
    };
    Case cases[] = {
        {"File > Save", menu(ombrelix::menu::Save), {ombrelix::menu::Save}, false},
        {"File > Save project as", menu(ombrelix::menu::SaveAs), {ombrelix::menu::SaveAs}, false},
        {"File > Exit", menu(ombrelix::menu::Exit), {ombrelix::menu::Exit}, true},
        {"Ctrl+S", key('S', true), {ombrelix::menu::Save}, false},
        {"Ctrl+Q", key('Q', true), {ombrelix::menu::Exit}, true},
        {"Edit > Undo", menu(ombrelix::menu::Undo), {}, false},
        {"Ctrl+Z", key('Z', true), {}, false},
        {"S alone", key('S', false), {}, false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.label);
        WaitPump pump;
        pump.SetMenuWindow(frame);
        // Kept or dropped, nothing reaches a handler during the wait.
        EXPECT_EQ(pump.FilterEvent(*c.event), wxEventFilter::Event_Processed);
        EXPECT_EQ(pump.FilterEvent(*c.event), wxEventFilter::Event_Processed);
        EXPECT_EQ(pump.CommandsAsked(), c.asked) << "asked twice, kept once";
        EXPECT_EQ(pump.QuitAsked(), c.quit);
    }
    frame->Destroy();
}
