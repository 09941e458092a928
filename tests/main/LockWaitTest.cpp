// The main window waiting for another program's lock, under a private X server: an edit
// made while a second connection holds the project file's write lock is shown at once;
// once the window idles, it waits for the lock in a notice whose button stops the wait,
// and writes the edit's records when the lock goes.
#include <gtest/gtest.h>

#include <functional>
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

    // The test video as a project saved at `path`, with one edit in it, so that the file
    // is in the mode it keeps while open. `reopened`: the window that edits it opened it
    // from its file.
    MyFrame* ProjectWithOneEdit(const std::string& path, bool reopened)
    {
        MyFrame* frame = NewFrame();
        EXPECT_TRUE(frame->CreateProjectFromMedia(2, media.video));
        notices.file = path;
        EXPECT_TRUE(frame->SaveProjectAs());
        if (reopened) {
            EXPECT_TRUE(frame->Close());
            Pump(3);
            frame = NewFrame();
            EXPECT_TRUE(frame->OpenProject(path));
        }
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
    };
    struct Case {
        const char* label;
        Ending ending;
        bool reopened;  // the project was opened from its file
    };
    const Case cases[] = {
        {"the user stops the wait", Ending::Button, false},
        {"the lock goes during the wait", Ending::Released, false},
        {"the window's close is asked for during the wait", Ending::Close, false},
        {"the user stops the wait of a project opened from its file", Ending::Button, true},
    };
    // Made first: it lets the window idle as it starts.
    wxUIActionSimulator mouse;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = config.file("locked" + std::to_string(n++) + ".qvo");
        MyFrame* frame = ProjectWithOneEdit(path, c.reopened);
        ASSERT_NE(frame->project, nullptr);
        const long long rowsBefore = JournalRows(path);
        ASSERT_GT(rowsBefore, 0);

        LockHolder other(path);
        notices.looks = 0;
        DrawMask(frame, 1, 7);
        // Shown at once, without a wait: the records wait in memory.
        EXPECT_TRUE(frame->layerModel->HasMask(1, 7));
        EXPECT_TRUE(frame->project->JournalHeld());
        EXPECT_EQ(notices.looks, 0) << "the edit waited for the lock";

        // The window's idle time starts the wait; the notice comes with its button.
        bool noticeSeen = false, buttonSeen = false, acted = false;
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
                } else if (stop) {
                    // A real click through the X server, on the button's middle.
                    const wxRect rect = stop->GetScreenRect();
                    mouse.MouseMove(rect.GetPosition() + rect.GetSize() / 2);
                    mouse.MouseClick();
                }
            }
            // The close's save question is answered No: giving up the edits waits for
            // the lock too, which then goes.
            if (c.ending == Ending::Close && !notices.questions.empty())
                other.Release();
            // A window that never shows its notice, or whose button does nothing, is not
            // waited on for ever.
            if (notices.looks > 1500)
                other.Release();
        };
        if (c.ending == Ending::Close) {
            PumpUntil([&] { return !wxTopLevelWindows.Find(frame); });
            notices.onWait = nullptr;
            EXPECT_TRUE(noticeSeen);
            EXPECT_LE(notices.looks, 1500) << "the wait did not end as it should";
            // Told where the edits are, then asked whether to save them: No gives them up.
            ASSERT_EQ(notices.messages.size(), 1u);
            EXPECT_NE(notices.messages[0].find("Your changes are kept in the window"), std::string::npos);
            EXPECT_EQ(notices.questions.size(), 1u);
            EXPECT_FALSE(wxTopLevelWindows.Find(frame)) << "the window did not close";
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
