#pragma once
// What the main window's tests share: the application object, a pump for the toolkit's
// pending work, and a fixture that gives every test its own configuration folder and a
// prompter that answers instead of the user.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/xrc/xmlres.h>

#include "main/MyApp.h"
#include "resources/Resources.h"
#include "main/ShellConfig.h"
#include "tests/fixtures/TempDir.h"
#include "tests/main/TestPrompter.h"

namespace ombrelix::test {

inline MyApp& App() { return *static_cast<MyApp*>(wxTheApp); }

// Lets the toolkit draw, deliver posted calls and run deferred deletions.
inline void Pump(int rounds = 5)
{
    for (int i = 0; i < rounds; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->Yield(true);
        wxTheApp->ProcessIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Pumps until `done` holds (events that come back through the X server arrive as they
// come), for ten seconds or so at the most.
inline void PumpUntil(const std::function<bool()>& done)
{
    for (int i = 0; i < 1000 && !done(); ++i)
        Pump(1);
}

// A menu command sent to a window as its menu bar sends it.
inline void Menu(wxWindow* window, int id)
{
    wxCommandEvent event(wxEVT_MENU, id);
    window->GetEventHandler()->ProcessEvent(event);
}

// Gives a window the focus and waits until the toolkit says it has it.
inline bool FocusOn(wxWindow* w)
{
    w->SetFocus();
    PumpUntil([w] { return wxWindow::FindFocus() == w; });
    return wxWindow::FindFocus() == w;
}

// The modal dialog on the screen, null when there is none.
inline wxDialog* ModalDialog()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(w); dialog && dialog->IsShown() && dialog->IsModal())
            return dialog;
    return nullptr;
}

inline std::string ReadText(const std::string& path)
{
    std::string bytes;
    readFileBytes(path, bytes);
    return bytes;
}

class MainWindowTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // What the start-up does before it builds the window.
        wxInitAllImageHandlers();
        wxXmlResource::Get()->InitAllHandlers();
        InitXmlResource();
    }
    void SetUp() override
    {
        setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
        App().SetPrompter(&prompter);
    }
    void TearDown() override
    {
        for (wxWindow* w : wxTopLevelWindows)
            w->Destroy();
        Pump(3);
        App().OnExit();  // as at the end of the program: the instance lock goes
        App().SetPrompter(nullptr);
    }

    std::string ConfigFile() const { return config.file("ombrelix/.ombrelix.cfg"); }

    TempDir config{"ombrelix-window-config"};
    TestPrompter prompter;
};

}
