// The open project waits for another program's lock in a notice the user may stop. A
// stop ends the write it stopped in whatever phase meets the lock (the comparison with
// what another program wrote, the start of the transaction, its commit), is told once in
// the program's words, and no wait starts again by itself.

#include "ModelHarness.h"
#include "NoSharedMemoryVfs.h"
#include "tests/fixtures/LockHolder.h"
#include "tests/fixtures/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

using namespace ombrelix;
using namespace ombrelix::test;

namespace {

namespace fs = std::filesystem;

const char* const kWaitingNotice = "Waiting for another program to release the project file...";
const char* const kLockedReason = "Another program is using the project file and kept it locked.";

// Long enough for any wait a sound program ends itself; a broken one fails then.
constexpr std::chrono::seconds kBound{20};

struct StoppedWait : ::testing::Test {
    TempDir dir;
    std::string path;
    std::unique_ptr<ModelHarness> harness;

    // A project of one layer and one mask, just saved into a file of its own by Save As,
    // which keeps that file in the rollback journal's mode until the next write. With
    // `logMode`, it is opened again from that file and edited once: the write puts the
    // file into the log's mode.
    void Prepare(const std::string& name, bool logMode)
    {
        const std::string first = dir.file(name + "-first.qvo");
        path = dir.file(name + ".qvo");
        harness = std::make_unique<ModelHarness>();
        ModelHarness& h = *harness;
        h.Create(first);
        h.AddLayer(1, 0);
        h.DrawMask(1, 5, {10, 10, 30, 10, 30, 30, 10, 30});
        ASSERT_TRUE(h.project->SaveAs(ProjectSettings{}, first, path));
        if (logMode) {
            h.project->Close();
            ASSERT_EQ(h.Open(path), 1);
            h.DrawMask(1, 10, {12, 10, 32, 10, 32, 30});
        }
        ASSERT_TRUE(h.prompter.messages.empty());
    }

    // What a program killed now leaves of the file, opened as the next start opens it.
    std::string ShownAfterAKill(const std::string& name)
    {
        const std::string killed = dir.file(name + "-killed.qvo");
        for (const char* side : {"", "-wal", "-journal"})
            if (fs::exists(path + side))
                fs::copy_file(path + side, killed + side);
        ModelHarness reopened;
        if (reopened.Open(killed) < 0)
            return "not opened";
        return reopened.Snapshot();
    }
};

}  // namespace

TEST_F(StoppedWait, AStopEndsTheWriteInEveryPhaseIsToldOnceAndNothingWaitsAgain)
{
    enum class Op { AwaitHeld, Save, Undo, Redo, GiveUp };
    struct Case {
        const char* label;
        bool logMode;
        LockHolder::Hold hold;
        Op op;
        const char* told;  // what the one message says after the reason; null: nothing is told
        // Whether an edit made under the lock waits in memory as the write is asked for;
        // otherwise the file holds everything, and the write meets the lock itself. (The
        // rollback journal's mode is then the file system's: it gives no shared memory.)
        bool edited = true;
    };
    using Hold = LockHolder::Hold;
    const char* const kept = "Your changes are kept in the window";
    const char* const notSaved = "The project was not saved.";
    const char* const notUndone = "Nothing was undone";
    const char* const notRedone = "Nothing was redone";
    const Case cases[] = {
        // Rollback journal: the whole file locked keeps even the comparison before the
        // write waiting; a write lock, the start of the transaction; a reader, its commit.
        {"held records, comparison", false, Hold::WholeFile, Op::AwaitHeld, kept},
        {"held records, start", false, Hold::Write, Op::AwaitHeld, kept},
        {"held records, commit", false, Hold::Read, Op::AwaitHeld, kept},
        {"save, comparison", false, Hold::WholeFile, Op::Save, notSaved},
        {"save, start", false, Hold::Write, Op::Save, notSaved},
        {"save, commit", false, Hold::Read, Op::Save, notSaved},
        {"undo, comparison", false, Hold::WholeFile, Op::Undo, notUndone},
        {"undo, start", false, Hold::Write, Op::Undo, notUndone},
        {"undo, commit", false, Hold::Read, Op::Undo, notUndone},
        {"giving up, comparison", false, Hold::WholeFile, Op::GiveUp, nullptr},
        // Nothing waits in memory: the walk itself meets the lock, before it moves
        // anything, also where a reader would only keep its commit back.
        {"undo of the file, start", false, Hold::Write, Op::Undo, notUndone, false},
        {"undo of the file, commit", false, Hold::Read, Op::Undo, notUndone, false},
        {"redo of the file, start", false, Hold::Write, Op::Redo, notRedone, false},
        {"redo of the file, commit", false, Hold::Read, Op::Redo, notRedone, false},
        // The log's mode: only a writer keeps a write from starting.
        {"log: held records", true, Hold::Write, Op::AwaitHeld, kept},
        {"log: save", true, Hold::Write, Op::Save, notSaved},
        {"log: undo", true, Hold::Write, Op::Undo, notUndone},
        {"log: undo of the file", true, Hold::Write, Op::Undo, notUndone, false},
        {"log: redo", true, Hold::Write, Op::Redo, notRedone, false},
        {"log: giving up", true, Hold::Write, Op::GiveUp, nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string name = "stop" + std::to_string(n++);
        std::optional<NoSharedMemoryVfs> noLog;
        if (!c.edited && !c.logMode)
            noLog.emplace();
        Prepare(name, c.logMode);
        ModelHarness& h = *harness;
        if (noLog) {
            h.DrawMask(1, 15, {4, 4, 24, 4, 24, 24});
            ASSERT_EQ(h.project->Connection()->journalMode(), BDD_Connexion::JournalMode::Rollback);
        }
        if (c.op == Op::Redo)
            ASSERT_TRUE(h.project->Undo());
        LockHolder other(path, c.hold, kBound);
        int asked = 0;
        h.prompter.keepWaiting = [&] {
            ++asked;
            return false;  // the user stops the first wait at once
        };
        // An edit under the lock is shown, its records wait in memory.
        if (c.edited) {
            h.DrawMask(1, 20, {2, 2, 22, 2, 22, 22});
            ASSERT_TRUE(h.project->JournalHeld());
        }
        EXPECT_EQ(asked, 0) << "an edit waited";
        const std::string shown = h.Snapshot();

        bool done = true;
        switch (c.op) {
        case Op::AwaitHeld: done = h.project->AwaitHeldRecords(); break;
        case Op::Save: done = h.project->Commit(ProjectSettings{}); break;
        case Op::Undo: done = h.project->Undo(); break;
        case Op::Redo: done = h.project->Redo(); break;
        case Op::GiveUp: done = h.project->DropUnsavedChanges(); break;
        }
        EXPECT_FALSE(done);
        EXPECT_EQ(asked, 1) << "the stopped wait went on, or never came";
        EXPECT_EQ(h.prompter.waits, (std::vector<std::string>{kWaitingNotice, ""}));
        if (c.told) {
            ASSERT_EQ(h.prompter.messages.size(), 1u);
            EXPECT_NE(h.prompter.messages[0].find(kLockedReason), std::string::npos) << h.prompter.messages[0];
            EXPECT_NE(h.prompter.messages[0].find(c.told), std::string::npos) << h.prompter.messages[0];
        } else {
            // Said by the caller, in the program's words.
            EXPECT_TRUE(h.prompter.messages.empty());
            EXPECT_EQ(h.project->WriteFailure(), kLockedReason);
        }
        EXPECT_EQ(h.Snapshot(), shown);
        // Nothing waits again by itself: the window's wait for held records is over.
        EXPECT_FALSE(h.project->LockWaitPending());
        EXPECT_FALSE(h.project->AwaitHeldRecords());
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(h.prompter.messages.size(), c.told ? 1u : 0u);
        EXPECT_FALSE(other.BoundReached()) << "the wait was not stopped";
        // With nothing waiting in memory, the file holds what the window shows: a kill
        // now brings it back as it is shown.
        if (!c.edited)
            EXPECT_EQ(ShownAfterAKill(name), shown);

        // Once the lock has gone, the save takes what is shown.
        other.Release();
        h.prompter.keepWaiting = nullptr;
        EXPECT_TRUE(h.project->Commit(ProjectSettings{}));
    }
}

TEST_F(StoppedWait, AWriteAskedForAfterAStopWaitsAgain)
{
    // A stop ends the wait it was given in: the next write the user asks for, under the
    // same lock, waits again, and goes through once the lock goes.
    enum class Op { AwaitHeld, Save, SaveAs, Undo, Redo, GiveUp, MediaPath };
    struct Case {
        const char* label;
        Op stopped;  // the write whose wait the user stops
        Op asked;    // the write asked for next
    };
    const Case cases[] = {
        {"save, then save", Op::Save, Op::Save},
        {"save, then save as", Op::Save, Op::SaveAs},
        {"save, then an edit's held records", Op::Save, Op::AwaitHeld},
        {"undo, then undo", Op::Undo, Op::Undo},
        {"redo, then redo", Op::Redo, Op::Redo},
        {"giving up, then giving up", Op::GiveUp, Op::GiveUp},
        {"save, then the media's new path", Op::Save, Op::MediaPath},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string name = "again" + std::to_string(n++);
        Prepare(name, true);
        ModelHarness& h = *harness;
        if (c.stopped == Op::Redo || c.asked == Op::Redo)
            ASSERT_TRUE(h.project->Undo());
        const std::string copy = dir.file(name + "-as.qvo");
        auto run = [&](Op op) {
            switch (op) {
            case Op::AwaitHeld: return h.project->AwaitHeldRecords();
            case Op::Save: return h.project->Commit(ProjectSettings{});
            case Op::SaveAs: return h.project->SaveAs(ProjectSettings{}, path, copy);
            case Op::Undo: return h.project->Undo();
            case Op::Redo: return h.project->Redo();
            case Op::GiveUp: return h.project->DropUnsavedChanges();
            case Op::MediaPath:
                try {
                    h.project->SetVideoPath("/m/other.avi");
                    return true;
                } catch (const BDD_MyException::Erreur&) {
                    return false;
                }
            }
            return false;
        };

        LockHolder other(path, LockHolder::Hold::Write, kBound);
        int asked = 0;
        h.prompter.keepWaiting = [&] {
            if (++asked == 1)
                return false;  // the first wait is stopped at once
            other.Release();   // the second goes on until the lock goes
            return true;
        };
        EXPECT_FALSE(run(c.stopped));
        ASSERT_EQ(asked, 1);
        const std::size_t told = h.prompter.messages.size();
        if (c.asked == Op::AwaitHeld) {
            // Records kept out of the file by the lock are waited for by the window.
            h.DrawMask(1, 20, {2, 2, 22, 2, 22, 22});
            ASSERT_TRUE(h.project->JournalHeld());
            ASSERT_TRUE(h.project->LockWaitPending());
        }
        const std::string before = h.Snapshot();

        EXPECT_TRUE(run(c.asked));
        EXPECT_EQ(asked, 2) << "the write asked for did not wait";
        EXPECT_EQ(h.prompter.waits, (std::vector<std::string>{kWaitingNotice, "", kWaitingNotice, ""}));
        EXPECT_EQ(h.prompter.messages.size(), told) << h.prompter.messages.back();
        EXPECT_FALSE(other.BoundReached()) << "the second wait did not go on";
        switch (c.asked) {
        case Op::AwaitHeld: EXPECT_FALSE(h.project->JournalHeld()); break;
        case Op::Save: EXPECT_TRUE(h.project->saved()); break;
        case Op::SaveAs:
            EXPECT_EQ(h.project->path(), copy);
            EXPECT_EQ(h.project->JournalLeftInOriginal(), "");
            break;
        case Op::Undo: EXPECT_NE(h.Snapshot(), before); break;
        case Op::Redo: EXPECT_NE(h.Snapshot(), before); break;
        case Op::GiveUp:
            EXPECT_EQ(Query(path, "SELECT count(*) FROM HISTORY;"), std::vector<std::string>{"0"});
            break;
        case Op::MediaPath:
            EXPECT_EQ(Query(path, "SELECT fullName FROM VIDEO;"), std::vector<std::string>{"/m/other.avi"});
            break;
        }
    }
}

// A lock that goes while the batch's records wait: the records written after that join
// them, and none of them reaches the file until the batch is over and the window has
// waited for the file, so that a program killed meanwhile comes back without the batch's
// action rather than with part of it.
TEST_F(StoppedWait, ALockGoneInTheMiddleOfABatchLetsNoPartOfItIntoTheFile)
{
    for (const bool logMode : {false, true}) {
        SCOPED_TRACE(logMode ? "the log's mode" : "the rollback journal's mode");
        const std::string name = logMode ? "halfway-log" : "halfway";
        Prepare(name, logMode);
        ModelHarness& h = *harness;
        const std::string before = ShownAfterAKill(name + "-before");
        LockHolder other(path, logMode ? LockHolder::Hold::Write : LockHolder::Hold::WholeFile, kBound);
        h.project->NewUndoStep();
        h.project->BeginBatch();
        h.model->AddKeyMask(1, 30, h.Polygon(1, {1, 1, 9, 1, 9, 9}), true);
        h.model->CommitMaskEdit(1, 30, false, true);
        ASSERT_TRUE(h.project->JournalHeld());
        other.Release();
        h.model->AddKeyMask(1, 31, h.Polygon(1, {1, 1, 9, 1, 9, 9}), true);
        h.model->CommitMaskEdit(1, 31, true, false);
        EXPECT_EQ(ShownAfterAKill(name + "-in-the-batch"), before);
        h.project->EndBatch();
        EXPECT_EQ(ShownAfterAKill(name + "-after-the-batch"), before);
        EXPECT_TRUE(h.project->AwaitHeldRecords());
        EXPECT_FALSE(h.project->JournalHeld());
        EXPECT_EQ(ShownAfterAKill(name + "-written"), h.Snapshot());
        EXPECT_TRUE(h.prompter.messages.empty()) << h.prompter.messages[0];
    }
}

TEST_F(StoppedWait, ABatchUnderAnotherProgramsLockWaitsInMemoryLikeAnyEdit)
{
    for (const bool logMode : {false, true}) {
        SCOPED_TRACE(logMode ? "the log's mode" : "the rollback journal's mode");
        Prepare(logMode ? "batch-log" : "batch", logMode);
        ModelHarness& h = *harness;
        LockHolder other(path, logMode ? LockHolder::Hold::Write : LockHolder::Hold::WholeFile, kBound);
        int asked = 0;
        h.prompter.keepWaiting = [&] {
            ++asked;
            other.Release();
            return true;
        };
        h.project->NewUndoStep();
        h.project->BeginBatch();
        h.model->AddKeyMask(1, 30, h.Polygon(1, {1, 1, 9, 1, 9, 9}), true);
        h.model->CommitMaskEdit(1, 30, false, true);
        h.model->AddKeyMask(1, 31, h.Polygon(1, {1, 1, 9, 1, 9, 9}), true);
        h.model->CommitMaskEdit(1, 31, true, false);
        h.project->EndBatch();
        EXPECT_TRUE(h.prompter.messages.empty()) << h.prompter.messages[0];
        EXPECT_EQ(asked, 0) << "the batch waited";
        EXPECT_TRUE(h.project->JournalHeld());
        EXPECT_TRUE(h.project->LockWaitPending());
        // The window's wait then writes them once the lock goes.
        EXPECT_TRUE(h.project->AwaitHeldRecords());
        EXPECT_EQ(asked, 1);
        EXPECT_FALSE(h.project->JournalHeld());
        EXPECT_TRUE(h.prompter.messages.empty());
        EXPECT_FALSE(other.BoundReached());
    }
}
