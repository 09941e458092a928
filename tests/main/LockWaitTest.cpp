// The main window waiting for another program's lock, under a private X server: an edit
// made while a second connection holds the project file's write lock is shown at once;
// once the window idles, it waits for the lock in a notice whose button stops the wait,
// and writes the edit's records when the lock goes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sqlite3.h>
#include <wx/button.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "SessionSupport.h"
#include "tests/fixtures/LockHolder.h"
#include "tests/main/WindowTestSupport.h"
#include "main/MyFrame.h"
#include "main/WxPrompter.h"
#include "player/Player.h"
#include "tests/fixtures/WindowManager.h"

using namespace ombrelix;
using namespace ombrelix::test;

namespace {

// The toolkit's prompter with its real wait notice, whose messages and questions are
// noted and answered instead of shown (a modal box would wait for a user). Each look the
// wait takes calls `onWait` first.
class NoticePrompter : public WxPrompter {
public:
    void Message(const std::string& text, const std::string&) override { messages.push_back(text); }
    Answer Question(const std::string& text, const std::string&, bool, const std::string&,
                    const std::string&) override
    {
        questions.push_back(text);
        return Answer::No;
    }
    bool ChooseFile(const std::string&, const std::string&, bool, std::string& path) override
    {
        if (file.empty())
            return false;
        path = file;
        return true;
    }
    bool EnterText(const std::string&, const std::string&, std::string&) override { return false; }
    bool KeepWaiting() override
    {
        ++looks;
        if (onWait)
            onWait();
        return WxPrompter::KeepWaiting();
    }

    std::vector<std::string> messages, questions;
    std::string file;
    std::function<void()> onWait;
    int looks = 0;
};


// Asks a window to close from a timer, as the window manager would, once started.
class CloseLater : public wxTimer {
public:
    explicit CloseLater(wxWindow* window_) : window(window_) {}
    void Notify() override { window->Close(); }
    wxWindow* window;
};

// The journal rows the file holds, read by a connection of its own (-1 when it cannot).
long long JournalRows(const std::string& path)
{
    sqlite3* db = nullptr;
    long long rows = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM HISTORY;", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            rows = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return rows;
}

class WindowLockWait : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        App().SetPrompter(&notices);
    }

    // How the file stands when the other program takes its lock.
    enum class Made {
        SavedAs,    // just written by Save As: the rollback journal's mode, until a write
        Edited,     // then edited once: the log's mode
        Reopened,   // opened from its file by another window, then edited once
    };
    // The test video as a project saved at `path`, with one edit in it.
    MyFrame* ProjectWithOneEdit(const std::string& path, Made made)
    {
        MyFrame* frame = NewFrame();
        EXPECT_TRUE(frame->CreateProjectFromMedia(2, media.video));
        if (made == Made::SavedAs)
            DrawMask(frame, 1, 2);
        notices.file = path;
        EXPECT_TRUE(frame->SaveProjectAs());
        if (made == Made::Reopened) {
            EXPECT_TRUE(frame->Close());
            Pump(3);
            frame = NewFrame();
            EXPECT_TRUE(frame->OpenProject(path));
        }
        if (made != Made::SavedAs)
            DrawMask(frame, 1, 2);
        Pump();
        // The start-up's offer of the last project, answered No.
        notices.messages.clear();
        notices.questions.clear();
        return frame;
    }

    MyFrame* NewFrame()
    {
        auto* frame = new MyFrame("Ombrelix", wxSize(940, 800), nullptr, &notices);
        notices.SetParent(frame);
        frame->StartUp(wxString());
        return frame;
    }

    // A key mask drawn on the canvas at frame f.
    static void DrawMask(MyFrame* frame, int id, int f)
    {
        ASSERT_NE(frame->project, nullptr);
        LayerBuffer* buffer = frame->layerBuffers->Find(id);
        ASSERT_NE(buffer, nullptr);
        float xy[] = {10, 10, 30, 10, 30, 30, 10, 30};
        frame->project->NewUndoStep();
        frame->player->SendNewMask(id, f, new VertexList(buffer, xy, 4), false, false);
        frame->player->SendMaskChanged(id, f, false, false);
    }

    NoticePrompter notices;
    SessionMedia& media = SessionMedia::Get();
};

}  // namespace

TEST_F(WindowLockWait, AnEditUnderAnotherProgramsLockIsShownThenWaitedForInANoticeThatStops)
{
    enum class Ending {
        Button,    // the user presses the notice's button
        Released,  // the other program lets the lock go
        Close,     // the user asks to close the window
        Quit,      // the user presses the quit's key
        SaveKey,   // the user presses the save's key, then the lock goes
    };
    struct Case {
        const char* label;
        Ending ending;
        Made made;
    };
    const Case cases[] = {
        {"the user stops the wait", Ending::Button, Made::Edited},
        {"the lock goes during the wait", Ending::Released, Made::Edited},
        {"the window's close is asked for during the wait", Ending::Close, Made::Edited},
        {"the user stops the wait of a project opened from its file", Ending::Button, Made::Reopened},
        // The other program locks the whole file, which the rollback journal's mode lets
        // it do: even the look at what it wrote waits.
        {"the user stops the wait of a file just saved as", Ending::Button, Made::SavedAs},
        {"the window's close is asked for during the wait of a file just saved as", Ending::Close, Made::SavedAs},
        {"the lock goes during the wait of a file just saved as", Ending::Released, Made::SavedAs},
        {"the quit's key during the wait", Ending::Quit, Made::SavedAs},
        {"the save's key during the wait", Ending::SaveKey, Made::SavedAs},
        {"the save's key during the wait of a file in the log's mode", Ending::SaveKey, Made::Edited},
    };
    // Made first: it lets the window idle as it starts.
    wxUIActionSimulator mouse;
    int n = 0;
    for (const Case& c : cases) {
        // A case that failed ends the test: the cases after it would only wait out the
        // same bounds, one after another.
        if (HasFailure())
            break;
        SCOPED_TRACE(c.label);
        const std::string path = config.file("locked" + std::to_string(n++) + ".qvo");
        const bool keys = c.ending == Ending::Quit || c.ending == Ending::SaveKey;
        // Keys reach the focused window only through a window manager.
        std::unique_ptr<WindowManager> wm;
        if (keys) {
            wm = std::make_unique<WindowManager>();
            ASSERT_TRUE(wm->Running()) << "openbox is needed (scripts/install-deps.sh installs it)";
        }
        MyFrame* frame = ProjectWithOneEdit(path, c.made);
        ASSERT_NE(frame->project, nullptr);
        const long long rowsBefore = JournalRows(path);
        ASSERT_EQ(rowsBefore > 0, c.made != Made::SavedAs);

        // A wait nothing ends fails the case instead of hanging the program's tests.
        LockHolder other(path, c.made == Made::SavedAs ? LockHolder::Hold::WholeFile : LockHolder::Hold::Write,
                         std::chrono::seconds(30));
        if (keys) {
            frame->Raise();
            ASSERT_TRUE(FocusOn(frame->player));
        }
        notices.looks = 0;
        DrawMask(frame, 1, 7);
        // Shown at once, without a wait: the records wait in memory.
        EXPECT_TRUE(frame->layerModel->HasMask(1, 7));
        EXPECT_TRUE(frame->project->JournalHeld());
        EXPECT_EQ(notices.looks, 0) << "the edit waited for the lock";

        // The window's idle time starts the wait; the notice comes with its button.
        bool noticeSeen = false, buttonSeen = false, acted = false;
        const bool closes = c.ending == Ending::Close || c.ending == Ending::Quit;
        const bool saves = c.ending == Ending::SaveKey;
        // The close comes as the window manager's would, while the wait lets the window
        // answer.
        CloseLater closer(frame);
        notices.onWait = [&] {
            BusyNotice* notice = notices.WaitNotice();
            if (notice && notice->Drawn() && notice->IsShown() && !acted) {
                acted = true;
                noticeSeen = true;
                wxButton* stop = notice->StopButton();
                buttonSeen = stop && stop->IsShown() && !stop->GetLabel().empty();
                if (c.ending == Ending::Released) {
                    other.Release();
                } else if (c.ending == Ending::Close) {
                    closer.StartOnce(10);
                } else if (keys) {
                    // A real key through the X server, to whichever window has the focus.
                    const std::string key = c.ending == Ending::Quit ? "ctrl+q" : "ctrl+s";
                    EXPECT_EQ(std::system(("xdotool key --clearmodifiers " + key).c_str()), 0);
                } else if (stop) {
                    // A real click through the X server, on the button's middle.
                    const wxRect rect = stop->GetScreenRect();
                    mouse.MouseMove(rect.GetPosition() + rect.GetSize() / 2);
                    mouse.MouseClick();
                }
            }
            // The close's save question is answered No: giving up the edits waits for
            // the lock too, which then goes.
            if (closes && !notices.questions.empty())
                other.Release();
            // A save asked for goes on waiting; the lock goes once the save is kept.
            if (saves && !notices.WaitingPump().CommandsAsked().empty())
                other.Release();
            // A window that never shows its notice, or whose button does nothing, is not
            // waited on for ever.
            if (notices.looks > 1500)
                other.Release();
        };
        // The window's next idle time starts the wait (it runs within it): a wait that
        // does not start there fails now, not once every bound below has run out.
        Pump(1);
        ASSERT_GT(notices.looks, 0) << "the window's idle time did not wait for the lock";
        if (saves) {
            // Carried out once the wait is over: everything shown is saved.
            PumpUntil([&] { return frame->project && frame->project->saved(); });
            notices.onWait = nullptr;
            EXPECT_TRUE(noticeSeen);
            EXPECT_LE(notices.looks, 1500) << "the save was not kept during the wait";
            EXPECT_TRUE(frame->project->saved()) << "the save asked for during the wait was dropped";
            EXPECT_TRUE(notices.messages.empty());
            EXPECT_FALSE(frame->project->JournalHeld());
            EXPECT_EQ(JournalRows(path), 0);
            EXPECT_TRUE(frame->layerModel->HasMask(1, 7));
            EXPECT_FALSE(other.BoundReached());
            EXPECT_TRUE(frame->Close());
            Pump(3);
            notices.messages.clear();
            notices.questions.clear();
            continue;
        }
        if (closes) {
            PumpUntil([&] { return !wxTopLevelWindows.Find(frame); });
            notices.onWait = nullptr;
            EXPECT_TRUE(noticeSeen);
            EXPECT_LE(notices.looks, 1500) << "the wait did not end as it should";
            // Told where the edits are, then asked whether to save them: No gives them up.
            ASSERT_EQ(notices.messages.size(), 1u);
            EXPECT_NE(notices.messages[0].find("Your changes are kept in the window"), std::string::npos);
            EXPECT_EQ(notices.questions.size(), 1u);
            EXPECT_FALSE(wxTopLevelWindows.Find(frame)) << "the window did not close";
            EXPECT_FALSE(other.BoundReached()) << "the close did not stop the wait";
            EXPECT_EQ(JournalRows(path), 0);
            notices.messages.clear();
            notices.questions.clear();
            continue;
        }
        PumpUntil([&] { return notices.looks > 0 && !notices.WaitNotice(); });
        notices.onWait = nullptr;
        EXPECT_TRUE(noticeSeen);
        EXPECT_TRUE(buttonSeen);
        EXPECT_LE(notices.looks, 1500) << "the wait did not end as it should";
        EXPECT_EQ(notices.WaitNotice(), nullptr);
        EXPECT_FALSE(frame->project->LockWaitPending());
        EXPECT_FALSE(other.BoundReached()) << "the wait was not stopped";
        // Nothing waits again by itself, however long the window idles.
        const int looks = notices.looks;
        Pump(20);
        EXPECT_EQ(notices.looks, looks) << "a new wait started by itself";
        // Still shown, whatever ended the wait.
        EXPECT_TRUE(frame->layerModel->HasMask(1, 7));
        if (c.ending == Ending::Released) {
            EXPECT_TRUE(notices.messages.empty());
            EXPECT_FALSE(frame->project->JournalHeld());
            EXPECT_GT(JournalRows(path), rowsBefore);
        } else {
            // Told where the edit is kept; the file holds none of it.
            ASSERT_EQ(notices.messages.size(), 1u);
            EXPECT_NE(notices.messages[0].find("Your changes are kept in the window"), std::string::npos);
            EXPECT_TRUE(frame->project->JournalHeld());
            other.Release();
            EXPECT_EQ(JournalRows(path), rowsBefore);
        }
        // Once the lock is gone, the save takes everything shown.
        notices.messages.clear();
        EXPECT_TRUE(frame->SaveProject());
        EXPECT_TRUE(notices.messages.empty());
        EXPECT_TRUE(frame->Close());
        Pump(3);
        notices.messages.clear();
        notices.questions.clear();
    }
}
