// Create, edit, undo, redo, save, Save as, reload and crash recovery with the real
// layer model: every round trip must give back the same model.

#include "ModelHarness.h"
#include "tests/fixtures/TempDir.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

using namespace ombrelix;
using namespace ombrelix::test;

namespace {

// A session of edits touching every kind of record. Returns the snapshot after each
// user action (index 0: before the first).
std::vector<std::string> Edit(ModelHarness& h)
{
    std::vector<std::string> states{h.Snapshot()};
    h.DrawMask(1, 10, {10, 10, 30, 10, 30, 30, 10, 30});
    states.push_back(h.Snapshot());
    h.DrawMask(1, 20, {20, 12, 40, 12, 40, 36, 20, 36});
    states.push_back(h.Snapshot());
    h.project->NewUndoStep();
    h.model->Interpolate(1, 15, 10, 20, true);
    states.push_back(h.Snapshot());
    h.MoveMask(1, 20, 3, -2);  // rebuilds the span
    states.push_back(h.Snapshot());
    h.model->SetLayerName(1, true, "it's '); DROP TABLE VO;--");
    states.push_back(h.Snapshot());
    h.model->SetLayerDescription(1, true, "caf\xC3\xA9 \xE2\x9C\x93");
    states.push_back(h.Snapshot());
    h.model->SetLayerUrl(1, true, "http://x/?a='b'");
    states.push_back(h.Snapshot());
    h.model->SetLayerColour(1, 0x00332211, true);
    states.push_back(h.Snapshot());
    h.AddLayer(2, 0);  // on top: the first layer moves down
    states.push_back(h.Snapshot());
    h.DrawMask(2, 5, {1, 1, 9, 1, 9, 9});
    states.push_back(h.Snapshot());
    h.model->SetLayerFlags(2, true, false, true);
    states.push_back(h.Snapshot());
    h.model->SetLayerEffectSettings(2, true, "22|0|10|2|0|100||");
    states.push_back(h.Snapshot());
    std::unique_ptr<std::uint8_t[]> thumb(new std::uint8_t[kThumbnailRgbSize]);
    for (std::size_t i = 0; i < kThumbnailRgbSize; ++i)
        thumb[i] = static_cast<std::uint8_t>(i % 251);
    h.model->SetLayerThumbnail(1, std::move(thumb), true);
    states.push_back(h.Snapshot());
    h.project->NewUndoStep();
    h.model->RememberPolygon(h.model->GetMaskPolygon(2, 5));
    h.model->DeleteMask(2, 5, true, false, false);
    states.push_back(h.Snapshot());
    h.AddLayer(3, 2);
    states.push_back(h.Snapshot());
    h.model->DeleteLayer(3, true);
    states.push_back(h.Snapshot());
    // A layer carrying every attribute (texts, colour, thumbnail, masks, a span) comes back whole.
    h.project->NewUndoStep();
    h.model->DeleteLayer(1, true);
    states.push_back(h.Snapshot());
    return states;
}

// Counts the statements the project's connection starts while it lives.
class StatementCount {
public:
    explicit StatementCount(Project& project) : db_(project.Connection()->handle())
    {
        sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, &Count, this);
    }
    ~StatementCount() { sqlite3_trace_v2(db_, 0, nullptr, nullptr); }
    StatementCount(const StatementCount&) = delete;
    StatementCount& operator=(const StatementCount&) = delete;
    int value = 0;

private:
    static int Count(unsigned, void* self, void*, void*)
    {
        ++static_cast<StatementCount*>(self)->value;
        return 0;
    }
    sqlite3* db_;
};

struct RoundTrip : ::testing::Test {
    TempDir dir;
    std::string path = dir.file("work.oms");
    ModelHarness h;

    void SetUp() override
    {
        h.Create(path);
        h.AddLayer(1, 0);
        ASSERT_TRUE(h.project->Commit(ProjectSettings{}));
    }
};

}

TEST_F(RoundTrip, UndoAndRedoWalkBackAndForthThroughEveryState)
{
    const std::vector<std::string> states = Edit(h);
    for (std::size_t i = states.size() - 1; i > 0; --i) {
        h.project->Undo();
        EXPECT_EQ(h.Snapshot(), states[i - 1]) << "after undoing action " << i;
    }
    EXPECT_FALSE(h.project->CanUndo());
    for (std::size_t i = 1; i < states.size(); ++i) {
        h.project->Redo();
        EXPECT_EQ(h.Snapshot(), states[i]) << "after redoing action " << i;
    }
    EXPECT_FALSE(h.project->CanRedo());
    EXPECT_EQ(h.applier->refused, 0);
    EXPECT_TRUE(h.prompter.messages.empty());
}

TEST_F(RoundTrip, SaveAndReloadGiveTheSameModel)
{
    const std::vector<std::string> states = Edit(h);
    h.project->Undo();
    h.project->Undo();  // the last two actions are not part of the save
    const std::string expected = states[states.size() - 3];
    ASSERT_EQ(h.Snapshot(), expected);
    ProjectSettings s;
    s.currentFrame = 20;
    s.perspective = "layout|name=x";
    ASSERT_TRUE(h.project->Commit(s));

    ModelHarness reloaded;
    ProjectSettings read;
    EXPECT_EQ(reloaded.Open(path, &read), 3);
    EXPECT_EQ(reloaded.Snapshot(), expected);
    EXPECT_EQ(reloaded.project->storedSettings(), s);
    EXPECT_TRUE(reloaded.prompter.messages.empty());

    // Undo after reloading works on the reloaded model.
    reloaded.model->SetLayerName(2, true, "renamed");
    reloaded.project->Undo();
    EXPECT_EQ(reloaded.Snapshot(), expected);
}

TEST_F(RoundTrip, SaveAsReloadsFromTheNewFile)
{
    const std::vector<std::string> states = Edit(h);
    const std::string target = dir.file("copie \xC3\xA9t\xC3\xA9.oms");
    ASSERT_TRUE(h.project->SaveAs(ProjectSettings{}, path, target));
    ModelHarness fromCopy;
    EXPECT_EQ(fromCopy.Open(target), 1);
    EXPECT_EQ(fromCopy.Snapshot(), states.back());
    // The original keeps its last save: one layer, no mask.
    ModelHarness original;
    EXPECT_EQ(original.Open(path), 1);
    EXPECT_EQ(original.Snapshot(), states.front());
}

TEST_F(RoundTrip, AStoppedProgramIsRecoveredAtItsUndoPosition)
{
    const std::vector<std::string> states = Edit(h);
    h.project->Undo();
    const std::string expected = h.Snapshot();
    h.project.reset();  // stops without saving; the journal stays in the file

    ModelHarness next;
    EXPECT_EQ(next.Open(path), 2);  // the deletion of the first layer was undone
    EXPECT_EQ(next.Snapshot(), expected);
    // As unsaved work, with the undone deletion still to redo.
    EXPECT_FALSE(next.project->saved());
    EXPECT_TRUE(next.project->CanRedo());
}

TEST(Durability, AKilledProcessIsRecoveredExactly)
{
    TempDir dir;
    const std::string path = dir.file("killed.oms");
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        ModelHarness h;
        h.Create(path);
        h.AddLayer(1, 0);
        h.project->Commit(ProjectSettings{});
        Edit(h);
        h.project->Undo();
        h.project->Undo();
        h.model->SetLayerName(1, true, "last edit");  // cuts the undone tail
        h.project->Undo();                             // and is undone again
        const std::string snap = h.Snapshot() + '\0';
        if (::write(fds[1], snap.data(), snap.size()) < 0)
            ::_exit(2);
        for (;;)
            ::pause();  // killed here, after the edits returned
    }
    ::close(fds[1]);
    std::string snap;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0)
            break;
        snap.append(buf, static_cast<std::size_t>(n));
        if (!snap.empty() && snap.back() == '\0')
            break;
    }
    ::close(fds[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_FALSE(snap.empty());
    snap.pop_back();
    // The edits were left in the write-ahead log beside the file.
    ASSERT_TRUE(std::filesystem::exists(path + "-wal"));
    EXPECT_GT(std::filesystem::file_size(path + "-wal"), 0u);

    ModelHarness next;
    EXPECT_EQ(next.Open(path), 3);
    EXPECT_EQ(next.Snapshot(), snap);
}

TEST_F(RoundTrip, UndoSkipsJournalRowsALoadedFileWouldRefuse)
{
    // The undo row of a mask change rewritten by someone else; undo must skip it (one
    // message) and go on with the rest of the step.
    struct Case {
        const char* label;
        const char* update;
    };
    const Case cases[] = {
        {"span starting at the largest int", "type = 6, integerField = 2147483647, integerField2 = 5, charField = '1'"},
        {"span whose first frame is its last", "type = 6, integerField = 8, integerField2 = 8, charField = '1'"},
        {"span outside the media", "type = 6, integerField = 2, integerField2 = 600, charField = '1'"},
        {"layer that does not exist", "type = 7, vo = 99, textField = 'ghost'"},
        {"polygon far outside the frame", "type = 5, integerField = 3, blobField = '0,0,100000,0,5,5'"},
        {"polygon beyond the fill limit", "type = 5, integerField = 10000, blobField = substr(replace(hex(zeroblob(20000)), '00', '1,'), 1, 39999)"},
        {"depth swap with a layer that does not exist", "type = 15, frame = 77, integerField = 0, integerField2 = 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir caseDir;
        ModelHarness m;
        const std::string file = caseDir.file("crafted.oms");
        m.Create(file);
        m.AddLayer(1, 0);
        ASSERT_TRUE(m.project->Commit(ProjectSettings{}));
        const std::string empty = m.Snapshot();
        m.DrawMask(1, 10, {10, 10, 30, 10, 30, 30, 10, 30});
        ASSERT_EQ(m.project->historyTop(), 6);
        ASSERT_TRUE(ExecOwn(*m.project, std::string("UPDATE HISTORY SET ") + c.update + " WHERE id = 5;"));
        ASSERT_TRUE(m.project->Undo());
        EXPECT_EQ(m.prompter.messages,
                  std::vector<std::string>{"Some records of the project file were not valid and were skipped"});
        EXPECT_EQ(m.applier->refused, 0);
        EXPECT_EQ(m.Snapshot(), empty);
    }
}

TEST_F(RoundTrip, MaskRowsHoldNoAddressAndRowsThatDoReplayAlike)
{
    const std::string empty = h.Snapshot();
    h.DrawMask(1, 10, {10, 10, 30, 10, 30, 30, 10, 30});
    const std::string drawn = h.Snapshot();
    h.project->NewUndoStep();
    h.model->DeleteMask(1, 10, true, false, false);
    // Created: nothing but the frame; deleted: the frame, and the polygon to bring back.
    EXPECT_EQ(Query(path, "SELECT type || ':' || integerField || ':' || integerField2 FROM HISTORY "
                          "WHERE type IN (3, 4) ORDER BY id;"),
              (std::vector<std::string>{"3:0:0", "3:0:0", "4:4:0", "4:0:0"}));

    // The older program put part of a memory address in those fields.
    ASSERT_TRUE(ExecOwn(*h.project, "UPDATE HISTORY SET integerField = 1515870810 WHERE type = 3;"
                           "UPDATE HISTORY SET integerField2 = 2147483647 WHERE type = 4;"));
    ASSERT_TRUE(h.project->Undo());
    EXPECT_EQ(h.Snapshot(), drawn);
    ASSERT_TRUE(h.project->Undo());
    EXPECT_EQ(h.Snapshot(), empty);
    ASSERT_TRUE(h.project->Redo());
    EXPECT_EQ(h.Snapshot(), drawn);
    EXPECT_TRUE(h.prompter.messages.empty());
    EXPECT_EQ(h.applier->refused, 0);
}

TEST(BulkActions, UndoAndRedoOfABulkActionReadItsJournalAStretchAtATime)
{
    // Actions of sizes around the stretches a walk reads (its first covers 8 records),
    // up to one that a walk reading a row at a time would read in hundreds of statements.
    for (int masks : {1, 3, 4, 5, 40, 300}) {
        SCOPED_TRACE(testing::Message() << masks << " masks");
        TempDir caseDir;
        const std::string file = caseDir.file("bulk.oms");
        ModelHarness m;
        m.Wire(std::make_unique<Project>(m.prompter, 400, kWidth, kHeight, MEDIAKIND_VIDEO, 25.0f, ProjectSettings{},
                                         file, "/m/clip.avi", "clip.avi"));
        m.AddLayer(1, 0);
        m.AddLayer(2, 1);
        ASSERT_TRUE(m.project->Commit(ProjectSettings{}));
        std::vector<std::string> states{m.Snapshot()};
        // Masks pasted over a selection of frames: one step, each mask a new key mask and
        // its shape, and a span between the first two keys two frames apart.
        m.project->NewUndoStep();
        m.project->BeginBatch();
        for (int f = 0; f < masks; ++f) {
            const float x = 5.0f + f % 20, y = 4.0f + f % 17;
            m.model->AddKeyMask(1, 2 * f, m.Polygon(1, {x, y, x + 20, y, x + 18, y + 22, x - 3, y + 15}), true);
            m.model->CommitMaskEdit(1, 2 * f, f > 0, f + 1 < masks);
        }
        if (masks > 1)
            m.model->Interpolate(1, 1, 0, 2, true);
        m.project->EndBatch();
        states.push_back(m.Snapshot());
        // The layer removed from its header's menu: its masks go one by one.
        m.project->NewUndoStep();
        m.model->DeleteLayer(1, true);
        states.push_back(m.Snapshot());

        int most = 0;
        auto walk = [&](bool redo, std::size_t expected) {
            StatementCount statements(*m.project);
            ASSERT_TRUE(redo ? m.project->Redo() : m.project->Undo());
            most = std::max(most, statements.value);
            EXPECT_EQ(m.Snapshot(), states[expected]) << (redo ? "redo" : "undo") << " to state " << expected;
        };
        walk(false, 1);
        walk(false, 0);
        walk(true, 1);
        walk(true, 2);
        walk(false, 1);
        // (The undo position a walk leaves is written in a transaction of its own, whose
        // beginning and commit count too.)
        EXPECT_LE(most, 14);
        EXPECT_TRUE(m.prompter.messages.empty());
        EXPECT_EQ(m.applier->refused, 0);

        // Saved where the walks left it, the file holds that state.
        ASSERT_TRUE(m.project->Commit(ProjectSettings{}));
        ModelHarness reloaded;
        EXPECT_EQ(reloaded.Open(file), 2);
        EXPECT_EQ(reloaded.Snapshot(), states[1]);
    }
}
