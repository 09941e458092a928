// Another program writes the open project file: nothing more is written over what it did,
// the user is told once, the window keeps its work and Save As keeps exactly what the
// window shows.

#include "ModelHarness.h"
#include "tests/fixtures/LockHolder.h"
#include "tests/fixtures/TempDir.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace ombrelix;
using namespace ombrelix::test;
namespace fs = std::filesystem;

namespace {

const char* const kNotice =
    "Another program changed the project file while it was open.\nNothing more is written into it, so that what "
    "the other program did is not overwritten. Your work stays in the window: save it to keep it, in another "
    "file.";

// How another program writes the file the project has open.
struct OtherProgram {
    const char* label;
    std::function<void(const std::string& path, const std::string& otherProject)> write;
    bool copiesOver;  // the file becomes another project (no engine lock passed)
};

void RunSql(const std::string& path, const char* sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    char* err = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(db);
}

const OtherProgram kOthers[] = {
    {"a DELETE committed through the engine",
     [](const std::string& path, const std::string&) { RunSql(path, "DELETE FROM VOP WHERE timeCode = 5;"); }, false},
    {"another project copied over the file (same inode)",
     [](const std::string& path, const std::string& other) {
         std::ofstream(path, std::ios::binary | std::ios::trunc) << FileBytes(other);
     },
     true},
};

int Masks(const std::string& path)
{
    const auto n = Query(path, "SELECT count(*) FROM VOP;");
    return n.empty() ? -1 : std::stoi(n[0]);
}

int Shown(const ModelHarness& h)
{
    int n = 0;
    for (VO* l : h.model->GetLayers())
        for (int f = 0; f < l->frameCount; ++f)
            if (const VOP* m = l->GetMask(f); m && !m->interpolated)
                ++n;
    return n;
}

struct ForeignWrite : ::testing::Test {
    TempDir dir;
    std::string path;
    std::string other;
    std::unique_ptr<ModelHarness> harness;

    // A saved project (a layer, three key masks, a span) opened with one more mask
    // drawn and not saved; another project beside it. Each case has files of its own.
    void Prepare(const std::string& name)
    {
        path = dir.file(name + ".qvo");
        other = dir.file(name + "-other.qvo");
        harness = std::make_unique<ModelHarness>();
        ModelHarness& h = *harness;
        {
            ModelHarness o;
            o.Create(other);
            o.AddLayer(7, 0);
            o.DrawMask(7, 3, {1, 1, 20, 1, 20, 20});
            ASSERT_TRUE(o.project->Commit(ProjectSettings{}));
            o.project->Close();
        }
        {
            ModelHarness first;
            first.Create(path);
            first.AddLayer(1, 0);
            first.DrawMask(1, 5, {10, 10, 30, 10, 30, 30, 10, 30});
            first.DrawMask(1, 10, {12, 10, 32, 10, 32, 30});
            first.DrawMask(1, 20, {20, 12, 40, 12, 40, 36, 20, 36});
            first.project->NewUndoStep();
            first.model->Interpolate(1, 15, 10, 20, true);
            ASSERT_TRUE(first.project->Commit(ProjectSettings{}));
            first.project->Close();
        }
        ASSERT_EQ(h.Open(path), 1);
        // Unsaved work, journalled before the other program comes.
        h.DrawMask(1, 30, {5, 5, 25, 5, 25, 25});
        ASSERT_TRUE(h.prompter.messages.empty());
    }

    void SetUp() override { Prepare("walk"); }

    // The file and its log as they are now.
    std::string Disk() const { return FileBytes(path) + "|" + FileBytes(path + "-wal"); }
};

}

TEST_F(ForeignWrite, NothingIsWrittenOverItTheUserIsToldOnceAndSaveAsKeepsWhatIsShown)
{
    for (const OtherProgram& o : kOthers) {
        SCOPED_TRACE(o.label);
        Prepare(std::string("case") + std::to_string(&o - kOthers));
        ModelHarness& h = *harness;
        o.write(path, other);
        const std::string left = Disk();

        // Edits go on in the window; their records wait in memory.
        h.DrawMask(1, 40, {2, 2, 22, 2, 22, 22});
        h.model->SetLayerName(1, true, "after");
        EXPECT_TRUE(h.project->JournalHeld());
        EXPECT_EQ(std::count(h.prompter.messages.begin(), h.prompter.messages.end(), kNotice), 1);
        EXPECT_EQ(h.prompter.messages.size(), 1u);
        EXPECT_TRUE(Disk() == left) << "an edit was written over the other program's";
        const std::string shown = h.Snapshot();

        // Undo needs the journal of the file: refused, the window unchanged.
        h.prompter.messages.clear();
        EXPECT_FALSE(h.project->Undo());
        EXPECT_EQ(h.Snapshot(), shown);
        ASSERT_EQ(h.prompter.messages.size(), 1u);
        EXPECT_NE(h.prompter.messages[0].find("Nothing was undone: another program"), std::string::npos);
        h.prompter.messages.clear();

        // Settings and the save do not go in either; the save leaves the offer of another
        // file to the caller.
        ProjectSettings s;
        s.currentFrame = 40;
        EXPECT_FALSE(h.project->StoreSettings(s));
        EXPECT_FALSE(h.project->Commit(s));
        EXPECT_EQ(h.project->LastFileTrouble(), FileTrouble::WrittenElsewhere);
        EXPECT_EQ(h.project->CheckFile(), FileTrouble::WrittenElsewhere);
        EXPECT_FALSE(h.project->saved());
        EXPECT_TRUE(h.prompter.messages.empty());
        EXPECT_TRUE(Disk() == left) << "the save was written over the other program's";

        // Save As holds exactly what the window shows, not what the other program left.
        const std::string target = path + ".kept.qvo";
        ASSERT_TRUE(h.project->SaveAs(s, path, target));
        EXPECT_TRUE(h.prompter.messages.empty());
        EXPECT_EQ(h.project->CheckFile(), FileTrouble::None);
        const std::string savedShown = h.Snapshot();
        h.project->Close();
        ModelHarness reopened;
        ProjectSettings read;
        EXPECT_EQ(reopened.Open(target, &read), 1);
        EXPECT_EQ(reopened.Snapshot(), shown);
        EXPECT_EQ(savedShown, shown);
        EXPECT_EQ(Masks(target), Shown(h));
        EXPECT_EQ(read.currentFrame, 40);
        EXPECT_TRUE(reopened.prompter.messages.empty());
        reopened.project->Close();

        // The file the other program wrote is left as it made it, standing alone.
        if (o.copiesOver) {
            EXPECT_TRUE(FileBytes(path) == FileBytes(other));
            EXPECT_FALSE(fs::exists(path + "-wal"));
            EXPECT_EQ(Query(path, "SELECT id_VO || ':' || timeCode FROM VOP;"), std::vector<std::string>{"7:3"});
        } else {
            EXPECT_EQ(Query(path, "SELECT count(*) FROM VOP WHERE timeCode = 5;"), std::vector<std::string>{"0"});
            EXPECT_EQ(Query(path, "SELECT caption FROM VO;"), std::vector<std::string>{"Layer 1"});
        }
    }
}

TEST_F(ForeignWrite, EditsGivenUpOrSavedElsewhereNeverComeBackOverTheOtherProgramsWork)
{
    // The journal rows of ours that a file another program committed to still holds would
    // be applied over its work at the next opening: giving the edits up, or taking them
    // into another file, takes them out. Only ours: a journal the other program changed,
    // or a file copied over the open one, is left exactly as it was.
    enum class Then { GiveUp, SaveElsewhere };
    struct Other {
        const char* label;
        std::function<void(const std::string& path, const std::string& otherProject)> write;
        bool ourJournalGoes;
        const char* kept;   // what the other program did, as a query's answer in the file
        const char* keptAnswer;
        // What our journal went through just before the other program came (nothing more
        // than the drawn mask when unset): each way of changing its last row.
        std::function<void(ModelHarness&)> before = {};
    };
    const auto deleteOf = [](const char* label, std::function<void(ModelHarness&)> before) {
        return Other{label, kOthers[0].write, true, "SELECT count(*) FROM VOP WHERE timeCode = 5;", "0",
                     std::move(before)};
    };
    const Other others[] = {
        {kOthers[0].label, kOthers[0].write, true, "SELECT count(*) FROM VOP WHERE timeCode = 5;", "0"},
        {"a caption changed",
         [](const std::string& path, const std::string&) {
             RunSql(path, "UPDATE VO SET caption = 'Outside' WHERE id = 1;");
         },
         true, "SELECT caption FROM VO WHERE id = 1;", "Outside"},
        {"a caption changed by the sqlite3 shell",
         [](const std::string& path, const std::string&) {
             const std::string command =
                 "sqlite3 '" + path + "' \"UPDATE VO SET caption = 'Shell' WHERE id = 1;\"";
             ASSERT_EQ(std::system(command.c_str()), 0);
         },
         true, "SELECT caption FROM VO WHERE id = 1;", "Shell"},
        {"the journal's last row changed by the other program",
         [](const std::string& path, const std::string&) {
             RunSql(path, "UPDATE HISTORY SET textField = 'theirs' WHERE id = (SELECT max(id) FROM HISTORY);");
         },
         false, "SELECT count(*) FROM HISTORY WHERE textField = 'theirs';", "1"},
        {kOthers[1].label, kOthers[1].write, false, "SELECT id_VO || ':' || timeCode FROM VOP;", "7:3"},
        deleteOf("a DELETE after a take-back",
                 [](ModelHarness& h) {
                     h.project->NewUndoStep();
                     h.project->MarkPosition();
                     h.project->RecordName(1, "", "pressed");
                     h.project->TakeBackToMark();
                 }),
        deleteOf("a DELETE after a batch",
                 [](ModelHarness& h) {
                     h.project->BeginBatch();
                     h.DrawMask(1, 41, {2, 2, 22, 2, 22, 22});
                     h.DrawMask(1, 42, {3, 3, 23, 3, 23, 23});
                     h.project->EndBatch();
                 }),
        deleteOf("a DELETE after records held under a lock, then written",
                 [](ModelHarness& h) {
                     LockHolder locker(h.project->path());
                     h.DrawMask(1, 43, {2, 2, 22, 2, 22, 22});
                     ASSERT_TRUE(h.project->JournalHeld());
                     locker.Release();
                     ASSERT_TRUE(h.project->AwaitHeldRecords());
                     ASSERT_FALSE(h.project->JournalHeld());
                 }),
        deleteOf("a DELETE after an undo, then a new edit",
                 [](ModelHarness& h) {
                     ASSERT_TRUE(h.project->Undo());
                     h.DrawMask(1, 44, {2, 2, 22, 2, 22, 22});
                 }),
        deleteOf("a DELETE after an undo, then the undone action dropped",
                 [](ModelHarness& h) {
                     // (The drawn mask stays in the journal below the cut.)
                     h.DrawMask(1, 45, {2, 2, 22, 2, 22, 22});
                     ASSERT_TRUE(h.project->Undo());
                     h.project->DropRedoTail();
                     ASSERT_FALSE(h.project->CanRedo());
                 }),
    };
    int n = 0;
    for (const Then then : {Then::GiveUp, Then::SaveElsewhere}) {
        for (const Other& o : others) {
            SCOPED_TRACE(std::string(then == Then::GiveUp ? "given up after " : "saved elsewhere after ") + o.label);
            Prepare("given" + std::to_string(n++));
            ModelHarness& h = *harness;
            if (o.before) {
                ASSERT_NO_FATAL_FAILURE(o.before(h));
                ASSERT_TRUE(h.prompter.messages.empty());
            }
            o.write(path, other);
            // (A file copied over the open one is read alone: the log beside it is ours.)
            const std::vector<std::string> journalLeft =
                Query(&o == &others[4] ? other : path, "SELECT id, textField FROM HISTORY ORDER BY id;");
            const std::string copiedOver = FileBytes(path);
            const std::string logBeside = FileBytes(path + "-wal");
            // The edit that meets the other program's work, told.
            h.AddLayer(2, 1);
            ASSERT_EQ(h.prompter.messages, std::vector<std::string>{kNotice});
            if (then == Then::GiveUp)
                ASSERT_TRUE(h.project->DropUnsavedChanges());
            else
                ASSERT_TRUE(h.project->SaveAs(ProjectSettings{}, path, path + ".kept.qvo"));
            EXPECT_EQ(h.project->JournalLeftInOriginal(), "");
            // A file copied over the open one is no longer what the engine's view of it
            // shows (our log still beside it): nothing at all is written through it. (Save
            // As lets that log go with the file.)
            if (&o == &others[4] && then == Then::GiveUp)
                EXPECT_TRUE(FileBytes(path + "-wal") == logBeside) << "written through a view of another file";
            h.project->Close();

            EXPECT_EQ(Query(path, o.kept), std::vector<std::string>{o.keptAnswer}) << "the other program's work";
            if (o.ourJournalGoes)
                EXPECT_EQ(Query(path, "SELECT count(*) FROM HISTORY;"), std::vector<std::string>{"0"});
            else
                EXPECT_EQ(Query(path, "SELECT id, textField FROM HISTORY ORDER BY id;"), journalLeft);
            if (&o == &others[4]) {
                EXPECT_TRUE(FileBytes(path) == copiedOver);
                EXPECT_FALSE(fs::exists(path + "-wal"));
            }
            if (!o.ourJournalGoes)
                continue;
            // Opened again: what the other program left, none of the edits of ours.
            ModelHarness reopened;
            EXPECT_EQ(reopened.Open(path), 1);
            EXPECT_TRUE(reopened.prompter.messages.empty());
            reopened.project->Close();
            EXPECT_EQ(Query(path, o.kept), std::vector<std::string>{o.keptAnswer});
            EXPECT_EQ(Query(path, "SELECT count(*) FROM VOP WHERE timeCode >= 30;"), std::vector<std::string>{"0"});
        }
    }
}

TEST_F(ForeignWrite, ReadersAndOurOwnWritesAreNoOtherProgram)
{
    // Another program that only reads changes nothing; saves, compaction and the log's
    // folding are ours.
    ModelHarness& h = *harness;
    EXPECT_EQ(Masks(path), 3);
    h.DrawMask(1, 41, {2, 2, 22, 2, 22, 22});
    ASSERT_TRUE(h.project->Commit(ProjectSettings{}));
    h.model->DeleteLayer(1, true);
    ASSERT_TRUE(h.project->Commit(ProjectSettings{}));
    EXPECT_TRUE(h.project->StoreSettings(ProjectSettings{}));
    EXPECT_EQ(h.project->CheckFile(), FileTrouble::None);
    EXPECT_FALSE(h.project->JournalHeld());
    EXPECT_TRUE(h.prompter.messages.empty());
}

TEST_F(ForeignWrite, WhicheverWriteComesFirstSaysItOnceAndNothingElse)
{
    struct FirstWrite {
        const char* label;
        std::function<void(ModelHarness&)> write;
        bool tells;  // false: said later, by the caller (a save offers another file) or by the next edit
    };
    const FirstWrite firsts[] = {
        {"an edit", [](ModelHarness& h) { h.DrawMask(1, 40, {2, 2, 22, 2, 22, 22}); }, true},
        {"the settings", [](ModelHarness& h) { EXPECT_FALSE(h.project->StoreSettings(ProjectSettings{})); }, false},
        {"a batch of records",
         [](ModelHarness& h) {
             h.project->BeginBatch();
             h.model->SetLayerName(1, true, "batch");
             h.project->EndBatch();
         },
         true},
        {"a save",
         [](ModelHarness& h) {
             EXPECT_FALSE(h.project->Commit(ProjectSettings{}));
             EXPECT_EQ(h.project->LastFileTrouble(), FileTrouble::WrittenElsewhere);
         },
         false},
    };
    int n = 0;
    for (const FirstWrite& first : firsts) {
        for (const OtherProgram& o : kOthers) {
            SCOPED_TRACE(std::string(first.label) + " after " + o.label);
            Prepare("first" + std::to_string(n++));
            ModelHarness& h = *harness;
            o.write(path, other);
            const std::string left = Disk();
            first.write(h);
            EXPECT_EQ(h.prompter.messages, first.tells ? std::vector<std::string>{kNotice} : std::vector<std::string>{})
                << "not said at once, or said more";
            h.model->SetLayerDescription(1, true, "later");
            EXPECT_EQ(h.prompter.messages, std::vector<std::string>{kNotice});
            EXPECT_TRUE(Disk() == left);
        }
    }
}

TEST_F(ForeignWrite, TheFileSavedAsIsWatchedAfresh)
{
    for (const OtherProgram& o : kOthers) {
        SCOPED_TRACE(o.label);
        Prepare(std::string("afresh") + std::to_string(&o - kOthers));
        ModelHarness& h = *harness;
        o.write(path, other);
        h.DrawMask(1, 40, {2, 2, 22, 2, 22, 22});
        const std::string target = path + ".kept.qvo";
        ASSERT_TRUE(h.project->SaveAs(ProjectSettings{}, path, target));
        h.DrawMask(1, 41, {2, 2, 22, 2, 22, 22});
        EXPECT_FALSE(h.project->JournalHeld());
        h.prompter.messages.clear();

        // The same happens to the new file: it is said again, and nothing goes over it.
        o.write(target, other);
        const std::string left = FileBytes(target) + "|" + FileBytes(target + "-wal");
        h.DrawMask(1, 42, {2, 2, 22, 2, 22, 22});
        EXPECT_EQ(h.prompter.messages, std::vector<std::string>{kNotice});
        EXPECT_TRUE(h.project->JournalHeld());
        EXPECT_TRUE(FileBytes(target) + "|" + FileBytes(target + "-wal") == left);
    }
}

namespace {

// The sqlite3 shell, as another program that only reads the file: `sql` is what it runs.
void ReadWithTheShell(const std::string& path, const char* sql)
{
    const std::string command = "sqlite3 -readonly '" + path + "' '" + sql + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    // A fold a read-only program asks for is refused where the log holds anything.
    if (std::string(sql).find("SELECT") == 0)
        ASSERT_EQ(status, 0);
}

}

TEST_F(ForeignWrite, AProgramThatOnlyReadsAfterAnyWriteOfOursIsNoWriter)
{
    struct OurWrite {
        const char* label;
        std::function<void(ForeignWrite&)> write;
    };
    const OurWrite writes[] = {
        {"an edit", [](ForeignWrite& t) { t.harness->DrawMask(1, 41, {2, 2, 22, 2, 22, 22}); }},
        {"a save", [](ForeignWrite& t) { ASSERT_TRUE(t.harness->project->Commit(ProjectSettings{})); }},
        {"an undo", [](ForeignWrite& t) { ASSERT_TRUE(t.harness->project->Undo()); }},
        {"an undo then a save",
         [](ForeignWrite& t) {
             ASSERT_TRUE(t.harness->project->Undo());
             ASSERT_TRUE(t.harness->project->Commit(ProjectSettings{}));
         }},
        {"a redo",
         [](ForeignWrite& t) {
             ASSERT_TRUE(t.harness->project->Undo());
             ASSERT_TRUE(t.harness->project->Redo());
         }},
        {"a settings change", [](ForeignWrite& t) { ASSERT_TRUE(t.harness->project->StoreSettings(ProjectSettings{})); }},
        {"a batch of records, as a tracking run writes",
         [](ForeignWrite& t) {
             t.harness->project->BeginBatch();
             t.harness->DrawMask(1, 42, {2, 2, 22, 2, 22, 22});
             t.harness->DrawMask(1, 43, {2, 2, 22, 2, 22, 22});
             t.harness->project->EndBatch();
         }},
        {"the media's path", [](ForeignWrite& t) { t.harness->project->SetVideoPath("/m/elsewhere.avi"); }},
        {"a Save As",
         [](ForeignWrite& t) {
             const std::string to = t.path + ".as.qvo";
             ASSERT_TRUE(t.harness->project->SaveAs(ProjectSettings{}, t.path, to));
             t.path = to;
         }},
        {"dropping the unsaved edits", [](ForeignWrite& t) { ASSERT_TRUE(t.harness->project->DropUnsavedChanges()); }},
    };
    // What the readers run: a query, and a fold asked for in the read-only mode (which
    // moves the engine's data version, and the time of an empty log, and writes nothing).
    const char* const reads[] = {"SELECT count(*) FROM VOP;", "PRAGMA wal_checkpoint(TRUNCATE);"};
    int n = 0;
    for (const char* read : reads)
    for (const OurWrite& write : writes) {
        SCOPED_TRACE(std::string(write.label) + ", then " + read);
        Prepare("reader" + std::to_string(n++));
        ModelHarness& h = *harness;
        // Saved and edited again, as a user goes on after a save.
        ASSERT_TRUE(h.project->Commit(ProjectSettings{}));
        h.model->SetLayerName(1, true, "edited");
        write.write(*this);
        ReadWithTheShell(path, read);
        h.model->SetLayerDescription(1, true, "after the read");
        ReadWithTheShell(path, read);
        h.DrawMask(1, 44, {3, 3, 23, 3, 23, 23});
        EXPECT_TRUE(h.prompter.messages.empty()) << h.prompter.messages.front();
        EXPECT_FALSE(h.project->JournalHeld());
        EXPECT_FALSE(h.project->ChangedElsewhere());
        ASSERT_TRUE(h.project->Commit(ProjectSettings{}));
        h.project->Close();
        EXPECT_EQ(Query(path, "SELECT count(*) FROM VOP WHERE timeCode = 44;"), std::vector<std::string>{"1"});
    }
}

TEST_F(ForeignWrite, TheLogsModeKeepsTheFileHeldAgainstAnotherProgramsClose)
{
    // Once our first write has put the file in the log's mode, this program holds it as
    // every connection in that mode does: another program that reads and closes its own
    // connection does not take the log away (folding it in and deleting it, as the last
    // connection to a file does), and cannot take the file out of that mode.
    // So too once this program has opened and closed the file or its side files
    // elsewhere, as the toolkit's file chooser does with the files of a folder it shows
    // (closing a descriptor of a file let go of every lock the process held on it).
    const std::vector<std::vector<std::string>> looks = {{}, {""}, {"-shm"}, {"", "-wal", "-shm"}};
    for (const auto& look : looks) {
        SCOPED_TRACE(&look - looks.data());
        Prepare("look" + std::to_string(&look - looks.data()));
        ModelHarness& h = *harness;
        ASSERT_TRUE(fs::exists(path + "-wal"));
        for (const std::string& suffix : look) {
            const int fd = ::open((path + suffix).c_str(), O_RDONLY | O_NOATIME | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            ::close(fd);
        }
        ASSERT_TRUE(AnotherProcessCanWrite(path, "SELECT count(*) FROM VOP;"));
        EXPECT_TRUE(fs::exists(path + "-wal")) << "another program's close took the log away";
        EXPECT_FALSE(AnotherProcessCanWrite(path, "PRAGMA journal_mode = DELETE;"));
        const std::vector<std::string> journalBefore = Query(path, "SELECT count(*) FROM HISTORY;");
        h.DrawMask(1, 41, {2, 2, 22, 2, 22, 22});
        EXPECT_TRUE(h.prompter.messages.empty()) << h.prompter.messages.front();
        EXPECT_FALSE(h.project->JournalHeld());
        // The edit's records are in the log beside the file, where others read them.
        EXPECT_NE(Query(path, "SELECT count(*) FROM HISTORY;"), journalBefore);
    }
}

TEST_F(ForeignWrite, ALogTakenAwayUnderTheOpenProjectTakesNoMoreEditsAndIsNeitherFoldedNorRemoved)
{
    // Whatever took it away, the log the project's connection has open is no longer the
    // file beside the project: an edit written into it would be seen by no other program
    // and lost at a kill, and folding it in at the close would write over the file. So too
    // with the log's index, through which alone the log is read: the notice names the side
    // file that left.
    enum class Away { Deleted, Replaced, RenamedAside };
    const struct Case {
        const char* label;
        const char* side;  // the log, or its index
        Away away;
    } cases[] = {
        {"deleted", "-wal", Away::Deleted},
        {"replaced by another file", "-wal", Away::Replaced},
        // Still a file of its own under another name, with a copy of it put at its path.
        {"renamed aside, a copy put in its place", "-wal", Away::RenamedAside},
        {"the index deleted", "-shm", Away::Deleted},
        {"the index renamed aside, a copy put in its place", "-shm", Away::RenamedAside},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Prepare("away" + std::to_string(&c - cases));
        const bool replaced = c.away != Away::Deleted;
        const bool index = std::string(c.side) == "-shm";
        const std::string away = path + c.side;
        ModelHarness& h = *harness;
        ASSERT_TRUE(fs::exists(path + "-wal"));
        ASSERT_TRUE(fs::exists(away));
        const std::string log = FileBytes(path + "-wal"), taken = FileBytes(away);
        if (c.away == Away::RenamedAside)
            ASSERT_EQ(::rename(away.c_str(), (path + "-aside").c_str()), 0);
        else
            ASSERT_EQ(::unlink(away.c_str()), 0);
        if (replaced)
            std::ofstream(away, std::ios::binary) << taken;
        const std::string file = FileBytes(path);
        const int shown = Shown(h);

        h.DrawMask(1, 40, {2, 2, 22, 2, 22, 22});
        EXPECT_EQ(Shown(h), shown + 1);
        EXPECT_TRUE(h.project->JournalHeld());
        ASSERT_EQ(h.prompter.messages.size(), 1u);
        EXPECT_EQ(h.prompter.messages[0],
                  "The log of the project file, " + away +
                      ", was deleted or replaced while the project was open.\nNothing more is written into the "
                      "project file, so that no change goes where no program would find it again. Your work stays "
                      "in the window: save it to keep it, in another file.");
        EXPECT_TRUE(h.project->LogLeft());
        EXPECT_FALSE(h.project->Commit(ProjectSettings{}));
        EXPECT_EQ(h.project->CheckFile(), FileTrouble::WrittenElsewhere);

        h.project->Close();
        EXPECT_TRUE(FileBytes(path) == file) << "the log taken away was folded into the file";
        EXPECT_EQ(fs::exists(away), replaced);
        if (replaced && !index)
            EXPECT_TRUE(FileBytes(away) == log) << "the log now beside the file was changed";
        if (c.away == Away::RenamedAside && !index)
            EXPECT_TRUE(FileBytes(path + "-aside") == log) << "the log put aside was written";
        if (index)
            EXPECT_TRUE(FileBytes(path + "-wal") == log) << "the log beside the file was changed";
    }
}

TEST_F(ForeignWrite, TheCloseFoldsTruncatesAndRemovesOnlyTheSideFilesThatAreItsOwn)
{
    // Side files go with a file by name alone: whatever another program or the user put
    // under the names of the project's log and index belongs to another file, or holds
    // another program's commits, and the close of the project leaves it as it is.
    enum class Then {
        ANewLogAfterOursWasTakenAway,   // after another program's commit was already found
        TheFileMadeAnewWithItsLog,
        AnotherCommitAfterTheIndexWasTakenAway,
        AnotherFileCopiedOverWithItsLogMovedIn,
    };
    const struct {
        const char* name;
        Then then;
        bool savedElsewhere;  // the project ends in a Save As into another file, else in a close
    } rows[] = {
        {"a new log after ours was taken away", Then::ANewLogAfterOursWasTakenAway, false},
        {"the same, then saved elsewhere", Then::ANewLogAfterOursWasTakenAway, true},
        {"the file made anew with its log", Then::TheFileMadeAnewWithItsLog, false},
        {"another commit after the index was taken away", Then::AnotherCommitAfterTheIndexWasTakenAway, false},
        {"another file copied over, its log moved in", Then::AnotherFileCopiedOverWithItsLogMovedIn, false},
    };
    const char* const theirs = "INSERT INTO MISC (key, value) VALUES ('theirs', 'kept');";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Prepare("own" + std::to_string(&row - rows));
        ModelHarness& h = *harness;
        ASSERT_TRUE(fs::exists(path + "-wal"));
        switch (row.then) {
        case Then::ANewLogAfterOursWasTakenAway:
            ASSERT_TRUE(AnotherProcessCanWrite(path, "UPDATE MISC SET value = 'first' WHERE key = 'version';"));
            h.DrawMask(1, 40, {2, 2, 22, 2, 22, 22});
            ASSERT_EQ(h.prompter.messages, std::vector<std::string>{kNotice});
            ASSERT_EQ(::unlink((path + "-wal").c_str()), 0);
            ASSERT_EQ(::unlink((path + "-shm").c_str()), 0);
            ASSERT_TRUE(AnotherProcessCanWrite(path, std::string("PRAGMA journal_mode = WAL; ") + theirs));
            break;
        case Then::TheFileMadeAnewWithItsLog:
            for (const char* suffix : {"", "-wal", "-shm"})
                ASSERT_EQ(::unlink((path + suffix).c_str()), 0);
            ASSERT_TRUE(Exec(path, "CREATE TABLE MISC (key TEXT, value TEXT); " + std::string(theirs), true));
            break;
        case Then::AnotherCommitAfterTheIndexWasTakenAway:
            ASSERT_EQ(::unlink((path + "-shm").c_str()), 0);
            ASSERT_TRUE(AnotherProcessCanWrite(path, theirs));
            break;
        case Then::AnotherFileCopiedOverWithItsLogMovedIn:
            ASSERT_TRUE(Exec(other, theirs, true));
            std::ofstream(path, std::ios::binary | std::ios::trunc) << FileBytes(other);
            fs::rename(other + "-wal", path + "-wal");
            break;
        }
        ASSERT_TRUE(fs::exists(path + "-wal"));
        const std::string file = FileBytes(path), log = FileBytes(path + "-wal");

        if (row.savedElsewhere) {
            const std::string target = dir.file("own" + std::to_string(&row - rows) + "-saved.qvo");
            ASSERT_TRUE(h.project->SaveAs(ProjectSettings{}, path, target));
            EXPECT_EQ(Masks(target), Shown(h));
        }
        h.project->Close();
        EXPECT_TRUE(FileBytes(path) == file) << "the close wrote into the file";
        ASSERT_TRUE(fs::exists(path + "-wal")) << "the close removed a log that was not its own";
        EXPECT_TRUE(FileBytes(path + "-wal") == log) << "the close changed a log that was not its own";
        EXPECT_EQ(Query(path, "SELECT value FROM MISC WHERE key = 'theirs';"), std::vector<std::string>{"kept"});
    }
}

TEST_F(ForeignWrite, AWriteBeforeOurFirstAfterOpeningIsFound)
{
    // Opened and loaded, nothing written yet (not even the switch to the log's mode): the
    // other program's change is found by the first write of ours all the same.
    for (const OtherProgram& o : kOthers) {
        SCOPED_TRACE(o.label);
        Prepare(std::string("firstwrite") + std::to_string(&o - kOthers));
        ASSERT_TRUE(harness->project->Commit(ProjectSettings{}));
        harness->project->Close();
        ModelHarness h;
        ASSERT_EQ(h.Open(path), 1);
        o.write(path, other);
        const std::string left = Disk();
        h.DrawMask(1, 40, {2, 2, 22, 2, 22, 22});
        EXPECT_EQ(h.prompter.messages, std::vector<std::string>{kNotice});
        EXPECT_TRUE(h.project->JournalHeld());
        EXPECT_TRUE(Disk() == left);
    }
}

TEST_F(ForeignWrite, AFileMadeReadOnlyWhileOpenIsNotWrittenWhenItsEditsAreGivenUp)
{
    // The edits given up do not come back, and the file the system refuses to write keeps
    // its bytes and its time: the journal is emptied in the log beside it alone.
    ModelHarness& h = *harness;
    ASSERT_TRUE(h.project->Commit(ProjectSettings{}));
    const std::string saved = h.Snapshot();
    h.DrawMask(1, 31, {5, 5, 25, 5, 25, 25});
    const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
    h.project->Connection()->TakeFilesAsTheyAre();
    const std::string file = FileBytes(path);
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    ASSERT_TRUE(h.project->DropUnsavedChanges());
    h.project->Close();
    EXPECT_TRUE(FileBytes(path) == file) << "the read-only file was written";
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, old[1].tv_sec);
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    ModelHarness reopened;
    ASSERT_EQ(reopened.Open(path), 1);
    EXPECT_EQ(reopened.Snapshot(), saved) << "edits given up came back";
}

namespace {

const char* const kWaitingNotice = "Waiting for another program to release the project file...";

}

TEST_F(ForeignWrite, AnEditUnderAnotherProgramsLockIsShownAtOnceAndKeptWhateverTheWaitsEnd)
{
    // Edits never wait for the lock: they are shown and their records wait in memory.
    // The window then waits, saying so in a notice the user may stop; a save waits the
    // same way. Whatever ends the waits, nothing of the edits is lost.
    struct Case {
        const char* label;
        bool releasedDuringWait;  // else the user stops the wait
        bool saveFirst;           // Ctrl+S comes before the window's own wait
    };
    const Case cases[] = {
        {"the lock goes while the window waits", true, false},
        {"the user stops the window's wait", false, false},
        {"the lock goes while a save waits", true, true},
        {"the user stops a save's wait", false, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Prepare("locked" + std::to_string(n++));
        ModelHarness& h = *harness;
        // A wait that nothing ends fails the case in seconds instead of hanging.
        LockHolder other(path, LockHolder::Hold::Write, std::chrono::seconds(20));
        int asked = 0;
        h.prompter.keepWaiting = [&] {
            ++asked;
            if (c.releasedDuringWait)
                other.Release();
            return c.releasedDuringWait;
        };
        h.DrawMask(1, 40, {2, 2, 22, 2, 22, 22});
        h.model->SetLayerName(1, true, "renamed");
        EXPECT_EQ(asked, 0) << "an edit waited for the lock";
        EXPECT_TRUE(h.prompter.waits.empty());
        EXPECT_TRUE(h.prompter.messages.empty());
        EXPECT_TRUE(h.project->JournalHeld());
        const std::string shown = h.Snapshot();
        EXPECT_NE(shown.find("renamed"), std::string::npos);
        EXPECT_TRUE(h.project->LockWaitPending());

        if (c.saveFirst) {
            EXPECT_EQ(h.project->Commit(ProjectSettings{}), c.releasedDuringWait);
            EXPECT_EQ(h.prompter.waits, (std::vector<std::string>{kWaitingNotice, ""}));
            if (!c.releasedDuringWait) {
                ASSERT_EQ(h.prompter.messages.size(), 1u);
                EXPECT_NE(h.prompter.messages[0].find("Another program is using the project file"),
                          std::string::npos);
                EXPECT_NE(h.prompter.messages[0].find("The project was not saved."), std::string::npos);
            }
        } else {
            EXPECT_EQ(h.project->AwaitHeldRecords(), c.releasedDuringWait);
            EXPECT_EQ(h.prompter.waits, (std::vector<std::string>{kWaitingNotice, ""}));
            EXPECT_FALSE(h.project->LockWaitPending());
            if (c.releasedDuringWait) {
                EXPECT_TRUE(h.prompter.messages.empty());
                EXPECT_FALSE(h.project->JournalHeld());
            } else {
                // Told once where the edits are; later edits wait in memory quietly.
                ASSERT_EQ(h.prompter.messages.size(), 1u);
                EXPECT_NE(h.prompter.messages[0].find("Your changes are kept in the window"), std::string::npos);
                h.model->SetLayerDescription(1, true, "later");
                EXPECT_EQ(h.prompter.messages.size(), 1u);
                EXPECT_FALSE(h.project->LockWaitPending());
            }
        }
        EXPECT_GT(asked, 0);
        EXPECT_FALSE(other.BoundReached()) << "a wait went on that the case had ended";
        EXPECT_EQ(h.Snapshot().find("renamed") != std::string::npos, true);
        // Once the lock has gone, everything shown goes into the file with the save.
        other.Release();
        h.prompter.keepWaiting = nullptr;
        const std::string last = h.Snapshot();
        ASSERT_TRUE(h.project->Commit(ProjectSettings{}));
        h.project->Close();
        ModelHarness reopened;
        ASSERT_EQ(reopened.Open(path), 1);
        EXPECT_EQ(reopened.Snapshot(), last);
    }
}
