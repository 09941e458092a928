// Another program writes the open project file: nothing more is written over what it did,
// the user is told once, the window keeps its work and Save As keeps exactly what the
// window shows.

#include "ModelHarness.h"
#include "tests/fixtures/TempDir.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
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

TEST_F(ForeignWrite, DroppingTheUnsavedWorkWritesNothingEither)
{
    for (const OtherProgram& o : kOthers) {
        SCOPED_TRACE(o.label);
        Prepare(std::string("case") + std::to_string(&o - kOthers));
        ModelHarness& h = *harness;
        o.write(path, other);
        const std::string left = Disk();
        EXPECT_TRUE(h.project->DropUnsavedChanges());
        EXPECT_FALSE(h.project->JournalHeld());
        EXPECT_TRUE(Disk() == left);
        h.project->Close();
        if (o.copiesOver)
            EXPECT_TRUE(FileBytes(path) == FileBytes(other));
        EXPECT_EQ(Query(path, "SELECT count(*) FROM VOP WHERE timeCode = 5;"), std::vector<std::string>{"0"});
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
