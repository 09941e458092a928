// A project's opening under a private X server, waiting once the load has read the file
// for the verdict of the check of the whole file: Escape stops that wait as the window's
// close does, with the file left as it was, nothing said and the window still open.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include <wx/uiaction.h>

#include "SessionSupport.h"
#include "tests/fixtures/WindowManager.h"
#include "tests/main/WindowTestSupport.h"
#include "tests/project/CountingVfs.h"
#include "main/LoadingPump.h"
#include "main/MyFrame.h"
#include "player/Player.h"
#include "resources/MenuIds.h"

using namespace ombrelix;
using namespace ombrelix::test;

namespace {

class OpeningWait : public MainWindowTest {};

}

TEST_F(OpeningWait, EscapeStopsTheWaitForTheCheckOfTheWholeFile)
{
    // Keys reach the window only through a window manager.
    WindowManager wm;
    ASSERT_TRUE(wm.Running()) << "openbox is needed (scripts/install-deps.sh installs it)";
    auto* frame = new MyFrame("Ombrelix", wxSize(940, 800), nullptr, &prompter);
    frame->StartUp(wxString());
    frame->Show();
    frame->Raise();
    ASSERT_TRUE(frame->CreateProjectFromMedia(2, SessionMedia::Get().video));
    const std::string saved = config.file("held.qvo");
    prompter.files = {saved};
    ASSERT_TRUE(frame->SaveProjectAs());
    Menu(frame, menu::CloseProject);
    ASSERT_FALSE(frame->videoOpen);
    ASSERT_TRUE(FocusOn(frame->player));
    const std::string before = ReadText(saved);

    // The check's reads are held back: its verdict cannot come before the load waits for
    // it, and that wait goes on until the user stops it.
    CountingVfs disk;
    disk.HoldOtherThreads();
    bool waiting = false, stopped = false;
    prompter.onProgress = [&](int percent) {
        if (percent != 99 || waiting)
            return;
        waiting = true;
        wxUIActionSimulator().Char(WXK_ESCAPE);
        // The key comes back through the X server; the window looks at it as the load
        // asks whether to go on.
        for (int i = 0; i < 400 && !stopped; ++i) {
            stopped = !frame->Session().View().KeepLoading();
            if (!stopped)
                std::this_thread::sleep_for(LoadingPump::interval);
        }
        // A wait that ignored the key ends all the same, and the project opens.
        disk.ReleaseOtherThreads();
    };
    prompter.shown.clear();
    Menu(frame, menu::RecentProjectFirst);
    prompter.onProgress = nullptr;
    disk.ReleaseOtherThreads();
    EXPECT_TRUE(waiting) << "the load did not wait for the check";
    EXPECT_TRUE(stopped) << "Escape did not stop the opening";
    EXPECT_FALSE(frame->videoOpen);
    EXPECT_TRUE(prompter.Messages().empty());
    EXPECT_EQ(frame->GetRecentProjects()->GetCount(), 1u) << "the recent entry went";
    EXPECT_TRUE(ReadText(saved) == before) << "the file changed";
    Pump();
    EXPECT_TRUE(frame->IsShown());

    // The next opening is not stopped by the Escape of the last one.
    EXPECT_TRUE(frame->OpenProject(wxString::FromUTF8(saved)));
    EXPECT_TRUE(frame->videoOpen);
}
