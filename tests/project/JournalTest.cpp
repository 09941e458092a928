// The journal, undo and redo, saving and Save as, on the tables alone (no layer model).

#include "ProjectTestSupport.h"
#include "tests/fixtures/FullDisk.h"
#include "tests/fixtures/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>

using namespace ombrelix;
using namespace ombrelix::test;
namespace fs = std::filesystem;

namespace {

struct JournalFixture : ::testing::Test {
    TempDir dir;
    RecordingPrompter prompter;
    RecordingSink sink;
    std::string path = dir.file("project.oms");
    std::unique_ptr<Project> project;

    void SetUp() override
    {
        project = std::make_unique<Project>(prompter, 100, 64, 48, MEDIAKIND_VIDEO, 25.0f, ProjectSettings{}, path,
                                            "/media/clip.avi", "clip.avi");
        project->SetCommandSink(&sink);
    }

    std::vector<std::string> HistoryTypes()
    {
        return Query(path, "SELECT type FROM HISTORY ORDER BY id;");
    }
};

}

TEST_F(JournalFixture, NewFileHoldsTheMediaRowAndTheSettings)
{
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_EQ(Query(path, "SELECT fullName || '|' || titre || '|' || nbFrames || '|' || width || '|' || height || '|' "
                          "|| fileType || '|' || typeof(frameRate) || '|' || frameRate FROM VIDEO;"),
              std::vector<std::string>{"/media/clip.avi|clip.avi|100|64|48|2|real|25.0"});
    const auto keys = Query(path, "SELECT key FROM MISC ORDER BY rowid;");
    ASSERT_EQ(keys.size(), 23u);
    EXPECT_EQ(keys[0], "version");
    EXPECT_EQ(keys[1], "zoomFactor");
    EXPECT_EQ(keys[9], "perspective");
    EXPECT_EQ(Query(path, "SELECT value FROM MISC WHERE key = 'version';"), std::vector<std::string>{"1.12.1"});
    EXPECT_EQ(Query(path, "SELECT value FROM MISC WHERE key = 'currentLayer';"), std::vector<std::string>{"-1"});
    EXPECT_EQ(Query(path, "SELECT count(*) FROM VO;"), std::vector<std::string>{"0"});
}

TEST_F(JournalFixture, CreatingOverAnExistingFileIsRefused)
{
    RecordingPrompter p2;
    Project again(p2, 10, 8, 8, MEDIAKIND_VIDEO, 25.0f, ProjectSettings{}, path, "x", "x");
    EXPECT_FALSE(again.IsConnected());
    ASSERT_EQ(p2.messages.size(), 1u);
    EXPECT_EQ(p2.messages[0], "Cannot create project (1)");
    // Journal calls on a project without a file report and change nothing.
    again.NewUndoStep();
    EXPECT_EQ(again.historyTop(), 0);
    EXPECT_EQ(Query(path, "SELECT count(*) FROM MISC;"), std::vector<std::string>{"23"});
}

TEST_F(JournalFixture, StepsWriteOneSeparatorAndUndoRedoWalkWholeActions)
{
    project->NewUndoStep();
    project->NewUndoStep();                 // still one separator
    project->RecordName(1, "a", "b");       // action A: 3-4
    project->NewUndoStep();                 // 5-6
    project->RecordColour(1, 0xFF0000, 0x00FF00);  // action B: 7-8
    project->RecordFlags(1, false, false, true, false);  // 9-10, still B
    project->NewUndoStep();                 // nothing recorded after it: no step left behind
    EXPECT_EQ(HistoryTypes(), (std::vector<std::string>{"0", "0", "7", "7", "0", "0", "13", "13", "12", "12"}));
    EXPECT_EQ(project->historyTop(), 10);
    EXPECT_FALSE(project->saved());

    project->Undo();  // undoes B in reverse order
    EXPECT_EQ(sink.Codes(), (std::vector<int>{FRAMECMD_REPLAY_FLAGS, FRAMECMD_REPLAY_COLOUR}));
    EXPECT_EQ(sink.sent[0].data.hiddenChar, '0');
    EXPECT_EQ(sink.sent[1].data.red, 255);
    EXPECT_EQ(sink.sent[1].data.green, 0);
    EXPECT_EQ(project->historyCursor(), 4);
    EXPECT_EQ(Query(path, "SELECT value FROM MISC WHERE key = 'historyCursor';"), std::vector<std::string>{"4"});

    sink.sent.clear();
    project->Undo();
    ASSERT_EQ(sink.Codes(), std::vector<int>{FRAMECMD_REPLAY_NAME});
    EXPECT_EQ(sink.sent[0].data.name, "a");
    EXPECT_EQ(project->historyCursor(), 0);
    EXPECT_FALSE(project->CanUndo());
    EXPECT_TRUE(project->CanRedo());

    sink.sent.clear();
    project->Undo();  // nothing left
    EXPECT_TRUE(sink.sent.empty());
    EXPECT_EQ(project->historyCursor(), 0);

    project->Redo();
    ASSERT_EQ(sink.Codes(), std::vector<int>{FRAMECMD_REPLAY_NAME});
    EXPECT_EQ(sink.sent[0].data.name, "b");
    EXPECT_EQ(project->historyCursor(), 4);  // where undoing B left it: the same state
    sink.sent.clear();
    project->Redo();  // the walk passes over B's separator
    EXPECT_EQ(sink.Codes(), (std::vector<int>{FRAMECMD_REPLAY_COLOUR, FRAMECMD_REPLAY_FLAGS}));
    EXPECT_EQ(sink.sent[1].data.hiddenChar, '1');
    EXPECT_EQ(sink.sent[1].data.lockedChar, '0');
    EXPECT_EQ(project->historyCursor(), 10);
    EXPECT_FALSE(project->CanRedo());
    EXPECT_TRUE(Query(path, "SELECT value FROM MISC WHERE key = 'historyCursor';").empty());
}

TEST_F(JournalFixture, ANewActionAfterUndoCutsTheUndoneTail)
{
    project->NewUndoStep();
    project->RecordUrl(2, "", "x");
    project->NewUndoStep();
    project->RecordUrl(2, "x", "y");
    project->Undo();  // cursor 4
    project->NewUndoStep();
    project->RecordUrl(2, "x", "it's");
    EXPECT_EQ(HistoryTypes(), (std::vector<std::string>{"0", "0", "9", "9", "0", "0", "9", "9"}));
    EXPECT_EQ(Query(path, "SELECT textField FROM HISTORY WHERE id = 8;"), std::vector<std::string>{"it's"});
    EXPECT_EQ(project->historyTop(), 8);
    EXPECT_EQ(project->historyCursor(), 8);

    // Everything undone: the cursor rests at 0, where a saved journal stands, and the
    // next action's record leaves one separator before it. The step opened alone cuts
    // nothing.
    project->Undo();
    project->Undo();
    EXPECT_EQ(project->historyCursor(), 0);
    project->NewUndoStep();
    EXPECT_EQ(HistoryTypes(), (std::vector<std::string>{"0", "0", "9", "9", "0", "0", "9", "9"}));
    EXPECT_TRUE(project->CanRedo());
    project->RecordUrl(2, "", "z");
    EXPECT_EQ(HistoryTypes(), (std::vector<std::string>{"0", "0", "9", "9"}));
    EXPECT_EQ(project->historyCursor(), 4);
}

TEST_F(JournalFixture, RecordsCarryTheirColumnsAndReplayTheirPayload)
{
    project->NewUndoStep();
    project->RecordLayerCreated(3, "Layer 3", 0x123456, 2);
    project->RecordDepthSwap(3, 2, 5, 1);
    project->RecordMaskChanged(3, 7, 1, "0,0", 4, "1,2,3,4,5,6,7,8", false, true);
    project->RecordInterpolation(3, 7, 5, 9, true, false, false);
    project->RecordEffects(3, "", "22|0|10|2|0|100||");
    EXPECT_EQ(Query(path, "SELECT textField || ',' || integerField || ',' || integerField2 || ',' || charField || ',' || "
                          "linkedRecord FROM HISTORY WHERE id = 4;"),
              std::vector<std::string>{"Layer 3,1193046,2,.,1"});
    EXPECT_EQ(Query(path, "SELECT charField FROM HISTORY WHERE id IN (9, 10) ORDER BY id;"),
              (std::vector<std::string>{"0", "1"}));

    project->Undo();
    EXPECT_EQ(sink.Codes(), (std::vector<int>{FRAMECMD_REPLAY_EFFECTS, FRAMECMD_REPLAY_INTERPOLATION,
                                              FRAMECMD_REPLAY_POLYGON, FRAMECMD_REPLAY_DEPTH_DOWN,
                                              FRAMECMD_UNDO_LAYER_CREATED}));
    EXPECT_EQ(sink.sent[0].data.effects, "");
    EXPECT_EQ(sink.sent[1].data.interpolationFlag, '0');
    EXPECT_EQ(sink.sent[1].data.spanFirst, 5);
    EXPECT_EQ(sink.sent[1].data.spanLast, 9);
    EXPECT_EQ(sink.sent[2].data.mask, nullptr);  // an old side of one point restores nothing
    EXPECT_EQ(sink.sent[3].data.otherLayerId, 5);
    EXPECT_EQ(sink.sent[4].data.layerId, 3);
    sink.sent.clear();
    project->Redo();
    EXPECT_EQ(sink.Codes(), (std::vector<int>{FRAMECMD_REDO_LAYER_CREATED, FRAMECMD_REPLAY_DEPTH_UP,
                                              FRAMECMD_REPLAY_POLYGON, FRAMECMD_REPLAY_INTERPOLATION,
                                              FRAMECMD_REPLAY_EFFECTS}));
    EXPECT_EQ(sink.sent[0].data.depth, 2);
    EXPECT_EQ(sink.sent[3].data.interpolationFlag, '1');
}

TEST_F(JournalFixture, UnknownRecordKindsEndAStepWithoutACommand)
{
    project->NewUndoStep();
    project->RecordName(1, "a", "b");
    project->RecordName(1, "b", "c");
    project->RecordName(1, "c", "d");
    // Kinds this program never writes (11, 14) in the middle of the action.
    ASSERT_TRUE(ExecOwn(*project, "UPDATE HISTORY SET type = 14 WHERE id IN (5, 6);"));
    project->Undo();
    EXPECT_EQ(sink.Codes(), std::vector<int>{FRAMECMD_REPLAY_NAME});
    EXPECT_EQ(project->historyCursor(), 5);
    sink.sent.clear();
    project->Undo();
    EXPECT_EQ(sink.Codes(), std::vector<int>{FRAMECMD_REPLAY_NAME});
    EXPECT_EQ(sink.sent[0].data.name, "a");
    EXPECT_EQ(project->historyCursor(), 0);
    ASSERT_TRUE(ExecOwn(*project, "UPDATE HISTORY SET type = 11 WHERE id IN (5, 6);"));
    sink.sent.clear();
    project->Redo();
    EXPECT_EQ(sink.Codes(), std::vector<int>{FRAMECMD_REPLAY_NAME});
    EXPECT_EQ(project->historyCursor(), 6);
}

TEST_F(JournalFixture, CommitAppliesUpToTheCursorUnderTheModelsIds)
{
    project->NewUndoStep();
    project->RecordLayerCreated(7, "Layer 7", 0xFF0000, 0);
    project->RecordMaskCreated(7, 3);
    project->RecordMaskChanged(7, 3, 1, "0,0", 3, "1,2,3,4,5,6", false, false);
    project->NewUndoStep();
    project->RecordName(7, "Layer 7", "it's '); DROP TABLE VO;--");
    project->NewUndoStep();
    project->RecordColour(7, 0xFF0000, 0x0000FF);
    project->Undo();  // the colour change is not saved

    ProjectSettings s;
    s.alpha = 80;
    s.perspective = "a=b c=d";
    ASSERT_TRUE(project->Commit(s));
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_TRUE(project->saved());
    EXPECT_EQ(project->historyTop(), 0);
    EXPECT_EQ(Query(path, "SELECT id || '|' || caption || '|' || rgb || '|' || depth FROM VO;"),
              std::vector<std::string>{"7|it's '); DROP TABLE VO;--|16711680|0"});
    EXPECT_EQ(Query(path, "SELECT timeCode || '|' || vertexCount || '|' || vertices FROM VOP WHERE id_VO = 7;"),
              std::vector<std::string>{"3|3|1,2,3,4,5,6"});
    EXPECT_EQ(Query(path, "SELECT count(*) FROM HISTORY;"), std::vector<std::string>{"0"});
    EXPECT_EQ(Query(path, "SELECT value FROM MISC WHERE key = 'alpha';"), std::vector<std::string>{"80"});
    EXPECT_EQ(Query(path, "SELECT value FROM MISC WHERE key = 'perspective';"), std::vector<std::string>{"a=b c=d"});
    EXPECT_TRUE(Query(path, "SELECT value FROM MISC WHERE key = 'historyCursor';").empty());
    EXPECT_EQ(Query(path, "SELECT count(*) FROM MISC;"), std::vector<std::string>{"23"});

    // Everything undone: nothing is applied, the settings are still written.
    project->NewUndoStep();
    project->RecordLayerDeleted(7, 0);
    project->Undo();
    s.alpha = 10;
    ASSERT_TRUE(project->Commit(s));
    EXPECT_EQ(Query(path, "SELECT count(*) FROM VO;"), std::vector<std::string>{"1"});
    EXPECT_EQ(Query(path, "SELECT value FROM MISC WHERE key = 'alpha';"), std::vector<std::string>{"10"});
}

TEST_F(JournalFixture, AnActionTakenBackLeavesTheJournalAndTheSavedStateAsBefore)
{
    project->NewUndoStep();
    project->RecordUrl(2, "", "x");
    ASSERT_TRUE(project->Commit(ProjectSettings{}));
    ASSERT_TRUE(project->saved());

    // An action that made a mask and took it away again: nothing of it stays.
    project->NewUndoStep();
    project->MarkPosition();
    project->RecordMaskCreated(2, 3);
    project->RecordMaskDeleted(2, 3, 1, "0,0", false, false);
    EXPECT_FALSE(project->saved());
    project->TakeBackToMark();
    EXPECT_TRUE(HistoryTypes().empty());
    EXPECT_EQ(project->historyTop(), 0);
    EXPECT_TRUE(project->saved());
    // The step the action opened is still the one the next record goes in.
    project->RecordUrl(2, "x", "y");
    EXPECT_EQ(HistoryTypes(), (std::vector<std::string>{"0", "0", "9", "9"}));

    // A mark is good for the action that set it only: a later step, an undo or a save
    // drops it, and a take-back then leaves everything alone.
    auto markedThen = [&](const std::function<void()>& between) {
        project->NewUndoStep();
        project->MarkPosition();
        project->RecordName(2, "a", "b");
        between();
        const std::vector<std::string> rows = HistoryTypes();
        project->TakeBackToMark();
        EXPECT_EQ(HistoryTypes(), rows);
    };
    markedThen([&] {
        project->NewUndoStep();
        project->RecordName(2, "b", "c");
    });
    markedThen([&] { project->Undo(); });
    markedThen([&] { ASSERT_TRUE(project->Commit(ProjectSettings{})); });
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(JournalFixture, OneStateShowsOnePositionHoweverItIsReached)
{
    // Three actions: a name, a layer made at the bottom and swapped up, a colour.
    project->NewUndoStep();
    project->RecordName(1, "a", "b");
    project->NewUndoStep();
    project->RecordLayerCreated(2, "Layer 2", 0x00FF00, 1);
    project->RecordDepthSwap(2, 1, 1, 0);
    project->NewUndoStep();
    project->RecordColour(1, 0xFF0000, 0x0000FF);
    // The position of each state (actions applied) as undo reaches it from the top.
    std::vector<int> positionOf(4);
    positionOf[3] = project->historyCursor();
    for (int applied = 2; applied >= 0; --applied) {
        project->Undo();
        positionOf[applied] = project->historyCursor();
    }
    // Nothing applied is where the journal of a project just opened or saved stands.
    ASSERT_EQ(positionOf[0], 0);
    struct Case {
        const char* walk;   // from everything applied: u undoes an action, r redoes one
        int applied;
    } cases[] = {
        {"uur", 2},     // undo two, redo one
        {"ur", 3},
        {"uuurr", 2},   // the layer's creation undone and redone
        {"uuur", 1},
        {"uuurrur", 2},
        {"uuurrr", 3},
    };
    for (const Case& c : cases) {
        while (project->CanRedo())
            project->Redo();
        ASSERT_EQ(project->historyCursor(), positionOf[3]);
        for (const char* step = c.walk; *step; ++step) {
            if (*step == 'u')
                project->Undo();
            else
                project->Redo();
        }
        EXPECT_EQ(project->historyCursor(), positionOf[c.applied]) << c.walk;
        EXPECT_EQ(project->historyTop(), positionOf[3]) << c.walk;
    }
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(JournalFixture, AnActionAfterUndoThatRecordsNothingOrIsTakenBackKeepsWhatCanBeRedone)
{
    auto dump = [&] {
        return Query(path, "SELECT id || '|' || type || '|' || vo || '|' || frame || '|' || textField || '|' || "
                           "blobField || '|' || charField FROM HISTORY ORDER BY id;");
    };
    auto position = [&] { return Query(path, "SELECT value FROM MISC WHERE key = 'historyCursor';"); };
    project->NewUndoStep();
    project->RecordMaskCreated(2, 3);
    project->RecordMaskChanged(2, 3, 1, "0,0", 4, "1,1,9,1,9,9,1,9", false, false);
    project->NewUndoStep();
    project->RecordName(2, "l\xC3\xA9on", "it's");
    project->NewUndoStep();
    project->RecordMaskChanged(2, 3, 4, "1,1,9,1,9,9,1,9", 4, "2,2,9,2,9,9,2,9", false, false);
    const int top = project->historyTop();
    struct Case {
        const char* name;
        const char* walk;   // undos and redos before the action
        bool records;       // the action writes records before it is taken back
    } cases[] = {
        {"nothing recorded after one undo", "u", false},
        {"nothing recorded after undo two, redo one", "uur", false},
        {"nothing recorded with everything undone", "uuu", false},
        {"taken back after one undo", "u", true},
        {"taken back after undo two, redo one", "uur", true},
        {"taken back with everything undone", "uuu", true},
    };
    for (const Case& c : cases) {
        while (project->CanRedo())
            project->Redo();
        for (const char* step = c.walk; *step; ++step)
            *step == 'u' ? project->Undo() : project->Redo();
        const std::vector<std::string> rows = dump(), stored = position();
        const int cursor = project->historyCursor();
        project->NewUndoStep();
        project->MarkPosition();
        if (c.records) {
            project->RecordMaskCreated(2, 5);
            project->RecordMaskDeleted(2, 5, 1, "0,0", false, false);
            EXPECT_FALSE(project->CanRedo()) << c.name;
            project->TakeBackToMark();
        }
        EXPECT_EQ(dump(), rows) << c.name;
        EXPECT_EQ(position(), stored) << c.name;
        EXPECT_EQ(project->historyCursor(), cursor) << c.name;
        EXPECT_EQ(project->historyTop(), top) << c.name;
        // Redo goes on where it was.
        EXPECT_TRUE(project->CanRedo()) << c.name;
        sink.sent.clear();
        project->Redo();
        EXPECT_FALSE(sink.sent.empty()) << c.name;
    }
    // An action opened before an undo or a redo is its own step all the same.
    for (const char* between : {"u", "r"}) {
        while (project->CanRedo())
            project->Redo();
        project->Undo();
        project->NewUndoStep();
        *between == 'u' ? project->Undo() : project->Redo();
        const int cursor = project->historyCursor();
        project->RecordUrl(2, "", "x");
        sink.sent.clear();
        project->Undo();
        EXPECT_EQ(sink.Codes(), std::vector<int>{FRAMECMD_REPLAY_URL}) << between;
        EXPECT_EQ(project->historyCursor(), cursor) << between;
    }
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(JournalFixture, ABatchAfterUndoThatCannotBeWrittenLeavesTheFileAsItWasAndWaits)
{
    auto dump = [&] { return Query(path, "SELECT id || '|' || type || '|' || textField FROM HISTORY ORDER BY id;"); };
    project->NewUndoStep();
    project->RecordLayerCreated(1, "Layer 1", 0, 0);
    project->NewUndoStep();
    project->RecordName(1, "Layer 1", "kept");
    project->NewUndoStep();
    project->RecordName(1, "kept", "undone");
    project->Undo();
    const std::vector<std::string> rows = dump();
    const int cursor = project->historyCursor();
    // Room for the journal as it is, none for a thumbnail: the batch's second record fails
    // and nothing of the batch is written, its first record's cut included.
    BDD_Connexion* db = project->Connection();
    ASSERT_NE(db, nullptr);
    db->SetMaxPageCount(std::stoll(Query(path, "PRAGMA page_count;").at(0)));
    project->NewUndoStep();
    project->BeginBatch();
    project->RecordUrl(1, "", "x");
    std::vector<std::uint8_t> rgb(kThumbnailRgbSize, 0x11);
    project->RecordThumbnail(1, nullptr, rgb.data());
    project->EndBatch();
    EXPECT_FALSE(prompter.messages.empty());
    EXPECT_EQ(dump(), rows);
    // The batch's action is not lost: it waits in memory and has replaced the undone one,
    // which is never again taken for applied.
    EXPECT_TRUE(project->JournalHeld());
    EXPECT_FALSE(project->CanRedo());
    db->SetMaxPageCount(0);
    project->NewUndoStep();
    project->RecordUrl(1, "x", "y");
    ASSERT_FALSE(project->JournalHeld());
    for (const std::string& row : dump())
        EXPECT_EQ(row.find("undone"), std::string::npos) << row;
    // Undo walks back through the next action, the batch and the kept name, in that order.
    const std::vector<std::vector<int>> walk = {
        {FRAMECMD_REPLAY_URL},
        {FRAMECMD_REPLAY_THUMBNAIL, FRAMECMD_REPLAY_URL},
    };
    for (const std::vector<int>& codes : walk) {
        sink.sent.clear();
        project->Undo();
        EXPECT_EQ(sink.Codes(), codes);
    }
    EXPECT_EQ(project->historyCursor(), cursor);
    sink.sent.clear();
    project->Undo();
    ASSERT_EQ(sink.Codes(), std::vector<int>{FRAMECMD_REPLAY_NAME});
    EXPECT_EQ(sink.sent[0].data.name, "Layer 1");
}

TEST_F(JournalFixture, AFailedSaveLeavesTheFileAndTheJournalAsTheyWere)
{
    project->NewUndoStep();
    project->RecordLayerCreated(1, "Layer 1", 0, 0);
    // Room for the journal as it is, none for a save that grows the file.
    BDD_Connexion* db = project->Connection();
    ASSERT_NE(db, nullptr);
    const auto pages = Query(path, "PRAGMA page_count;");
    db->SetMaxPageCount(std::stoll(pages.at(0)));
    std::vector<std::uint8_t> rgb(kThumbnailRgbSize, 0x11);
    project->RecordThumbnail(1, nullptr, rgb.data());  // does not fit: it waits in memory
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].rfind("Problem with the project file\n", 0), 0u) << prompter.messages[0];
    EXPECT_EQ(project->historyTop(), 6);

    const std::string before = FileBytes(path);
    ProjectSettings s;
    s.perspective = std::string(200000, 'p');  // the settings no longer fit
    EXPECT_FALSE(project->Commit(s));
    EXPECT_EQ(prompter.messages.size(), 2u);
    EXPECT_FALSE(project->saved());
    EXPECT_EQ(project->historyTop(), 6);
    EXPECT_EQ(FileBytes(path), before);

    db->SetMaxPageCount(0);
    EXPECT_TRUE(project->Commit(ProjectSettings{}));
    EXPECT_EQ(Query(path, "SELECT count(*) FROM VO;"), std::vector<std::string>{"1"});
    EXPECT_EQ(Query(path, "SELECT length(thumbnail) > 0 FROM VO;"), std::vector<std::string>{"1"});
}

TEST_F(JournalFixture, RecoveryAppliesTheJournalOnlyUpToTheUndoPosition)
{
    project->NewUndoStep();
    project->RecordLayerCreated(1, "Layer 1", 0, 0);
    project->NewUndoStep();
    project->RecordName(1, "Layer 1", "kept");
    project->NewUndoStep();
    project->RecordName(1, "kept", "undone");
    project->Undo();
    project.reset();  // the program stops without saving

    RecordingPrompter p2;
    ProjectSettings s;
    Project reopened(p2, s, path);
    ASSERT_TRUE(reopened.RecoverJournal());
    EXPECT_EQ(Query(path, "SELECT caption FROM VO;"), std::vector<std::string>{"kept"});
    EXPECT_EQ(Query(path, "SELECT count(*) FROM HISTORY;"), std::vector<std::string>{"0"});
    EXPECT_TRUE(p2.messages.empty());

    // A file of the older program has no stored position: its journal applies whole.
    reopened.NewUndoStep();
    reopened.RecordName(1, "kept", "whole");
    reopened.Undo();
    ASSERT_TRUE(Exec(path, "DELETE FROM MISC WHERE key = 'historyCursor';"));
    reopened.Close();
    Project third(p2, s, path);
    ASSERT_TRUE(third.RecoverJournal());
    EXPECT_EQ(Query(path, "SELECT caption FROM VO;"), std::vector<std::string>{"whole"});
}

TEST_F(JournalFixture, LeftoverRowsAreDataNeverStatements)
{
    project->NewUndoStep();
    project->RecordLayerCreated(1, "Layer 1", 0, 0);
    ASSERT_TRUE(project->Commit(ProjectSettings{}));
    project.reset();
    // A journal written by someone else: SQL in the texts, a polygon that is not a
    // vertex text, a vertex count larger than its text and a frame outside the media.
    ASSERT_TRUE(Exec(path,
                     "INSERT INTO HISTORY (id, type, vo, frame, textField, integerField, integerField2, blobField, charField, linkedRecord) VALUES"
                     " (1, 0, 0, 0, '', 0, 0, '', ' ', 0), (2, 0, 0, 0, '', 0, 0, '', ' ', 0),"
                     " (3, 7, 1, 0, '', 0, 0, '', ' ', 0), (4, 7, 1, 0, '''); DROP TABLE VO;--', 0, 0, '', ' ', 0),"
                     " (5, 5, 1, 2, '', 0, 0, '', ' ', 0), (6, 5, 1, 2, '', 3, 0, '1,2); DELETE FROM VOP;--', ' ', 0),"
                     " (7, 5, 1, 2, '', 0, 0, '', ' ', 0), (8, 5, 1, 2, '', 50, 0, '1,2,3,4,5,6', ' ', 0),"
                     " (9, 5, 1, 500, '', 0, 0, '', ' ', 0), (10, 5, 1, 500, '', 3, 0, '1,2,3,4,5,6', ' ', 0),"
                     " (11, 5, 1, 4, '', 0, 0, '', ' ', 0), (12, 5, 1, 4, '', 3, 0, '1,2,3,4,5,6', ' ', 0);"));
    RecordingPrompter p2;
    ProjectSettings s;
    Project reopened(p2, s, path);
    ASSERT_TRUE(reopened.RecoverJournal());
    EXPECT_EQ(Query(path, "SELECT caption FROM VO;"), std::vector<std::string>{"'); DROP TABLE VO;--"});
    EXPECT_EQ(Query(path, "SELECT timeCode FROM VOP;"), std::vector<std::string>{"4"});
    ASSERT_EQ(p2.messages.size(), 1u);
    EXPECT_EQ(p2.messages[0], "Some records of the project file were not valid and were skipped");
}

namespace {

// Connections opened while it lives may not change the layers' rows: the engine refuses
// such a statement whenever it is tried, whatever the room on the disk.
class LayerRowsRefused {
public:
    LayerRowsRefused() { sqlite3_auto_extension(reinterpret_cast<void (*)()>(&Install)); }
    ~LayerRowsRefused() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&Install)); }
    LayerRowsRefused(const LayerRowsRefused&) = delete;
    LayerRowsRefused& operator=(const LayerRowsRefused&) = delete;

private:
    static int Deny(void*, int action, const char* table, const char*, const char*, const char*)
    {
        return action == SQLITE_UPDATE && table && std::string(table) == "VO" ? SQLITE_DENY : SQLITE_OK;
    }
    static int Install(sqlite3* db, char**, const sqlite3_api_routines*)
    {
        sqlite3_set_authorizer(db, &Deny, nullptr);
        return SQLITE_OK;
    }
};

// The start of what is said when changes left in a file cannot be applied, with the reason.
std::string NotApplied(const std::string& reason)
{
    return "The unsaved changes left in this project could not be applied:\n" + reason + "\n";
}

}

TEST_F(JournalFixture, AJournalThatCannotBeAppliedSaysWhyAndIsOnlyDroppedWhereNoTryCanApplyIt)
{
    project->NewUndoStep();
    project->RecordLayerCreated(1, "Layer 1", 0, 0);
    ASSERT_TRUE(project->Commit(ProjectSettings{}));
    project->NewUndoStep();
    project->RecordName(1, "Layer 1", "renamed");
    // The file and its log as a killed program leaves them.
    const std::string killed = dir.file("killed.oms");
    fs::copy_file(path, killed);
    fs::copy_file(path + "-wal", killed + "-wal");
    project.reset();
    const std::string file = FileBytes(killed), log = FileBytes(killed + "-wal");
    const auto unchanged = [&] { return FileBytes(killed) == file && FileBytes(killed + "-wal") == log; };
    const auto journal = [&] { return Query(killed, "SELECT count(*) FROM HISTORY;").at(0); };
    ASSERT_NE(journal(), "0");
    // The project may be refused as it is opened, or when its journal is applied.
    const auto reopen = [&](RecordingPrompter& p, std::deque<Prompter::Answer> answers) {
        p.answers = std::move(answers);
        ProjectSettings s;
        try {
            Project reopened(p, s, killed);
            return reopened.RecoverJournal();
        } catch (const BDD_MyException::Erreur&) {
            return false;
        }
    };

    // A full disk: the reason, what to do, and the journal stays for the next opening;
    // nothing is offered that would drop it. The log's index beside the file is gone (a
    // project moved with its log, or set aside, has it rebuilt at the next opening): with
    // no room at all, the file cannot even be read, and that must be told the same way.
    struct FullCase {
        const char* label;
        long long room;
    };
    const FullCase fullCases[] = {{"no room at all", 0}, {"room for the log's index alone", 40 * 1024}};
    for (const FullCase& c : fullCases) {
        SCOPED_TRACE(c.label);
        fs::remove(killed + "-shm");
        FullDisk disk;
        disk.LeaveRoom(c.room);
        RecordingPrompter p;
        EXPECT_FALSE(reopen(p, {Prompter::Answer::Yes}));
        EXPECT_TRUE(p.questions.empty());
        EXPECT_EQ(p.messages, std::vector<std::string>{NotApplied(std::strerror(ENOSPC)) +
                                                       "The project was not opened; its file keeps those changes.\n"
                                                       "Make room on the disk that holds it, then open the project "
                                                       "again."});
        EXPECT_TRUE(unchanged()) << "the file or its log changed";
    }

    // A failure that would come back at every try: the user chooses, told why. No keeps
    // the file as it is; Yes drops the journal and opens the last save.
    const std::string choice = NotApplied("not authorized") +
                               "Choose Yes to open the project as it was last saved (those changes are dropped from "
                               "the file).\nChoose No to leave the project file as it is (it is not opened).";
    {
        LayerRowsRefused refused;
        RecordingPrompter no;
        EXPECT_FALSE(reopen(no, {Prompter::Answer::No}));
        EXPECT_EQ(no.questions, std::vector<std::string>{choice});
        EXPECT_TRUE(no.messages.empty());
        EXPECT_TRUE(unchanged()) << "the file or its log changed";
        RecordingPrompter yes;
        EXPECT_TRUE(reopen(yes, {Prompter::Answer::Yes}));
        EXPECT_EQ(yes.questions, std::vector<std::string>{choice});
    }
    EXPECT_EQ(journal(), "0");
    EXPECT_EQ(Query(killed, "SELECT caption FROM VO;"), std::vector<std::string>{"Layer 1"});
}

TEST_F(JournalFixture, AJournalAppliedInTheLogThatCannotGoIntoTheFileIsKeptThereAndSaysRoomMustBeMade)
{
    // A killed program's journal that makes the file longer (a new thumbnail), with a log
    // longer than what it holds (room an earlier session gave it): on a disk with little
    // room left (the log's index, a few pages), the changes are applied into the log, and
    // cannot go on into the file. The project opens with them; the user is told that the
    // log beside the file keeps them and that room must be made for a save to put them
    // into the file; the file alone is as it was.
    std::vector<std::uint8_t> rgb(kThumbnailRgbSize);
    for (std::size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
    project->NewUndoStep();
    project->RecordLayerCreated(1, "Layer 1", 0, 0);
    ASSERT_TRUE(project->Commit(ProjectSettings{}));
    project->NewUndoStep();
    project->RecordThumbnail(1, nullptr, rgb.data());
    const std::string killed = dir.file("killed.oms");
    fs::copy_file(path, killed);
    fs::copy_file(path + "-wal", killed + "-wal");
    project.reset();
    {
        std::ofstream pad(killed + "-wal", std::ios::binary | std::ios::app);
        const std::string zeros(8 << 20, '\0');
        pad.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
    }
    const std::string file = FileBytes(killed);

    RecordingPrompter p;
    {
        FullDisk disk;
        disk.LeaveRoom(128 * 1024);
        ProjectSettings s;
        Project reopened(p, s, killed);
        EXPECT_TRUE(reopened.RecoverJournal());
        EXPECT_FALSE(reopened.saved());
    }
    EXPECT_EQ(p.messages, std::vector<std::string>{"The unsaved changes left in this project were applied, but the "
                                                   "disk that holds it has no room to put them into the project "
                                                   "file.\nThey are kept in the log beside the file, " + killed +
                                                   "-wal, and come back whenever the project is opened; keep the two "
                                                   "files together.\nMake room on that disk, then save the project: "
                                                   "the save puts the changes into its file."});
    EXPECT_TRUE(FileBytes(killed) == file) << "the file changed";
    // With its log, the file holds the changes; once there is room they reach the file.
    EXPECT_EQ(Query(killed, "SELECT count(*) FROM HISTORY;"), std::vector<std::string>{"0"});
    EXPECT_EQ(Query(killed, "SELECT length(thumbnail) > 0 FROM VO;"), std::vector<std::string>{"1"});
    ProjectSettings s;
    RecordingPrompter later;
    Project reopened(later, s, killed);
    EXPECT_TRUE(reopened.RecoverJournal());
    EXPECT_TRUE(later.messages.empty());
}

TEST_F(JournalFixture, SaveAsMovesTheUnsavedWorkToTheNewFile)
{
    project->NewUndoStep();
    project->RecordLayerCreated(1, "Layer 1", 0, 0);
    ASSERT_TRUE(project->Commit(ProjectSettings{}));
    project->NewUndoStep();
    project->RecordName(1, "Layer 1", "renamed");

    // A target that cannot be written: reported with the system's reason, nothing changes.
    const std::string bad = dir.file("no-such-folder/out.oms");
    EXPECT_FALSE(project->SaveAs(ProjectSettings{}, path, bad));
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0], "Could not save the temporary project into your project\n" +
                                        std::string(std::strerror(ENOENT)));
    EXPECT_FALSE(fs::exists(bad));
    EXPECT_EQ(project->historyTop(), 4);
    EXPECT_TRUE(project->IsConnected());

    // An edit in the log, not yet in the file: the copy must hold it all the same.
    project->NewUndoStep();
    project->RecordDescription(1, "", "in the log");
    ASSERT_TRUE(fs::exists(path + "-wal"));
    EXPECT_GT(fs::file_size(path + "-wal"), 0u);
    const std::string target = dir.file("projet \xC3\xA9t\xC3\xA9 \xE2\x9C\x93.oms");
    ASSERT_TRUE(Exec(target, "CREATE TABLE junk (x);"));  // replaced
    ASSERT_TRUE(project->SaveAs(ProjectSettings{}, path, target));
    EXPECT_EQ(project->path(), target);
    EXPECT_EQ(Query(target, "SELECT caption FROM VO;"), std::vector<std::string>{"renamed"});
    EXPECT_EQ(Query(target, "SELECT description FROM VO;"), std::vector<std::string>{"in the log"});
    EXPECT_EQ(Query(target, "SELECT count(*) FROM HISTORY;"), std::vector<std::string>{"0"});
    // The original keeps its last save and no longer holds the unsaved journal.
    EXPECT_EQ(Query(path, "SELECT caption FROM VO;"), std::vector<std::string>{"Layer 1"});
    EXPECT_EQ(Query(path, "SELECT count(*) FROM HISTORY;"), std::vector<std::string>{"0"});
    EXPECT_FALSE(fs::exists(target + ".part"));

    // The next save goes to the new file.
    project->NewUndoStep();
    project->RecordName(1, "renamed", "again");
    ASSERT_TRUE(project->Commit(ProjectSettings{}));
    EXPECT_EQ(Query(target, "SELECT caption FROM VO;"), std::vector<std::string>{"again"});
    EXPECT_EQ(Query(path, "SELECT caption FROM VO;"), std::vector<std::string>{"Layer 1"});
}

namespace {

// Another project under `target`, with a layer of its own, closed as a program closes it.
void MakeOtherProject(const std::string& target)
{
    RecordingPrompter quiet;
    Project other(quiet, 100, 64, 48, MEDIAKIND_VIDEO, 25.0f, ProjectSettings{}, target, "/media/other.avi",
                  "other.avi");
    other.NewUndoStep();
    other.RecordLayerCreated(7, "Hand layer", 0, 0);
    ASSERT_TRUE(other.Commit(ProjectSettings{}));
}

}

// A program killed in the project file the user chooses to replace left its log, or the
// journal of a transaction, beside it: the copy put in its place takes in neither, right
// after the Save As and after the next save and close.
TEST_F(JournalFixture, SaveAsOverAFileAKilledProgramLeftTakesNoneOfItsSideFiles)
{
    enum class Left { Log, HotJournal, LogWithoutItsFile, Nothing };
    const struct {
        const char* name;
        Left left;
    } rows[] = {
        {"a log with a commit", Left::Log},
        {"a hot journal", Left::HotJournal},
        {"a log whose file is gone", Left::LogWithoutItsFile},
        {"nothing", Left::Nothing},
    };
    project->NewUndoStep();
    project->RecordLayerCreated(1, "Layer 1", 0, 0);
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string target = dir.file("t" + std::to_string(++n) + ".qvo");
        MakeOtherProject(target);
        switch (row.left) {
        case Left::Log:
        case Left::LogWithoutItsFile:
            ASSERT_TRUE(Exec(target, "UPDATE VO SET caption = 'killed';", true));
            ASSERT_TRUE(fs::exists(target + "-wal"));
            if (row.left == Left::LogWithoutItsFile)
                fs::rename(target, target + ".moved");
            break;
        case Left::HotJournal:
            ASSERT_TRUE(KilledInsideATransaction(
                target, "UPDATE VO SET caption = 'killed'; CREATE TABLE spill (x); "
                        "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 200) "
                        "INSERT INTO spill SELECT randomblob(3000) FROM c;"));
            ASSERT_TRUE(fs::exists(target + "-journal"));
            break;
        case Left::Nothing:
            break;
        }
        const std::string shown = "shown " + std::to_string(n);
        project->NewUndoStep();
        project->RecordName(1, "", shown);
        prompter.messages.clear();
        ASSERT_TRUE(project->SaveAs(ProjectSettings{}, project->path(), target));
        EXPECT_TRUE(prompter.messages.empty());
        EXPECT_FALSE(fs::exists(target + "-journal"));
        EXPECT_EQ(Query(target, "SELECT id || ' ' || caption FROM VO ORDER BY id;"),
                  std::vector<std::string>{"1 " + shown});
        EXPECT_EQ(Query(target, "PRAGMA integrity_check;"), std::vector<std::string>{"ok"});
        // The next save goes into the same file, which stays the project shown.
        project->NewUndoStep();
        project->RecordName(1, shown, shown + " saved");
        ASSERT_TRUE(project->Commit(ProjectSettings{}));
        EXPECT_EQ(Query(target, "SELECT id || ' ' || caption FROM VO ORDER BY id;"),
                  std::vector<std::string>{"1 " + shown + " saved"});
    }
    project.reset();
    EXPECT_EQ(Query(dir.file("t1.qvo"), "SELECT caption FROM VO;"), std::vector<std::string>{"shown 1 saved"});
    EXPECT_EQ(Query(dir.file("t4.qvo"), "PRAGMA integrity_check;"), std::vector<std::string>{"ok"});
}

// The file chosen to be replaced has a folder under the name of one of its side files, and
// the journal of a transaction a killed program left: no folder can go, so nothing of that
// file may go either. Its journal stays with the pages that put it back, the copy made for
// it is gone by the time the user is told, and the project stays where it was.
TEST_F(JournalFixture, SaveAsOverAFileWithAFolderAtASideFilesNameRemovesNothingOfIt)
{
    project->NewUndoStep();
    project->RecordLayerCreated(1, "Layer 1", 0, 0);
    int n = 0;
    // The journal is the first side file removed: a folder at a later name is the case
    // where something of the file could go before the refusal.
    for (const char* folder : {"-wal", "-shm"}) {
        SCOPED_TRACE(folder);
        const std::string target = dir.file("folder" + std::to_string(++n) + ".qvo");
        MakeOtherProject(target);
        ASSERT_TRUE(KilledInsideATransaction(
            target, "UPDATE VO SET caption = 'killed'; CREATE TABLE spill (x); "
                    "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 200) "
                    "INSERT INTO spill SELECT randomblob(3000) FROM c;"));
        ASSERT_TRUE(fs::exists(target + "-journal"));
        ASSERT_TRUE(fs::create_directory(target + folder));
        const OnDisk file = OnDisk::Of(target), journal = OnDisk::Of(target + "-journal");
        const int top = project->historyTop();

        std::vector<bool> partWhenTold;
        prompter.onMessage = [&](const std::string&) { partWhenTold.push_back(fs::exists(target + ".part")); };
        prompter.messages.clear();
        EXPECT_FALSE(project->SaveAs(ProjectSettings{}, project->path(), target));
        prompter.onMessage = nullptr;
        EXPECT_EQ(prompter.messages, std::vector<std::string>{"Could not save the temporary project into your "
                                                              "project\n" +
                                                              target + folder + ": " + std::strerror(EISDIR)});
        EXPECT_EQ(partWhenTold, std::vector<bool>{false}) << "the copy was still there when the user was told";
        EXPECT_TRUE(OnDisk::Of(target) == file) << "the file changed";
        EXPECT_TRUE(OnDisk::Of(target + "-journal") == journal) << "its journal was removed or changed";
        EXPECT_TRUE(fs::is_directory(target + folder));
        EXPECT_EQ(project->path(), path);
        EXPECT_EQ(project->historyTop(), top);
        EXPECT_TRUE(project->IsConnected());
    }
}

// Another program working in the file chosen to be replaced keeps it: the Save As says why
// and changes nothing there, and the project stays where it was.
TEST_F(JournalFixture, SaveAsOverAFileAnotherProgramUsesSaysWhyAndChangesNothing)
{
    const struct {
        const char* name;
        bool log;           // the file in the log's mode, with a log beside it
        const char* begin;  // what the other program holds
    } rows[] = {
        {"a write in the rollback journal's mode", false, "BEGIN IMMEDIATE;"},
        {"a write in the log's mode", true, "BEGIN IMMEDIATE;"},
        {"a reader of the log, between its reads", true, ""},
    };
    project->NewUndoStep();
    project->RecordLayerCreated(1, "Layer 1", 0, 0);
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string target = dir.file("held" + std::to_string(++n) + ".qvo");
        MakeOtherProject(target);
        if (row.log)
            ASSERT_TRUE(Exec(target, "UPDATE VO SET caption = 'in the log';", true));
        std::vector<std::string> before;
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            before.push_back(fs::exists(target + suffix) ? FileBytes(target + suffix) : "(none)");
        const int top = project->historyTop();
        {
            AnotherProgramsLock other(target, row.begin);
            ASSERT_TRUE(other.Held());
            prompter.messages.clear();
            std::vector<bool> partWhenTold;
            prompter.onMessage = [&](const std::string&) { partWhenTold.push_back(fs::exists(target + ".part")); };
            EXPECT_FALSE(project->SaveAs(ProjectSettings{}, project->path(), target));
            prompter.onMessage = nullptr;
            // The file chosen is named, and what the user can do about it said.
            EXPECT_EQ(prompter.messages,
                      std::vector<std::string>{"The project could not be saved as " + target +
                                               ": another program is using that file and keeps it locked.\nClose "
                                               "that program and save again, or save the project under another "
                                               "name."});
            EXPECT_EQ(partWhenTold, std::vector<bool>{false}) << "the copy was still there when the user was told";
            std::vector<std::string> after;
            for (const char* suffix : {"", "-wal", "-shm", "-journal"})
                after.push_back(fs::exists(target + suffix) ? FileBytes(target + suffix) : "(none)");
            EXPECT_TRUE(after[0] == before[0]) << "the file changed";
            EXPECT_TRUE(after[1] == before[1]) << "its log changed";
            EXPECT_FALSE(fs::exists(target + ".part"));
        }
        EXPECT_EQ(project->path(), path);
        EXPECT_EQ(project->historyTop(), top);
        EXPECT_TRUE(project->IsConnected());
        EXPECT_EQ(Query(target, "SELECT caption FROM VO;"),
                  std::vector<std::string>{row.log ? "in the log" : "Hand layer"});
    }
}

TEST_F(JournalFixture, WritesFromTwoThreadsKeepTheJournalWhole)
{
    auto writer = [this](int id) {
        for (int i = 0; i < 150; ++i) {
            project->NewUndoStep();
            project->RecordName(id, "old", "new " + std::to_string(i));
            project->RecordColour(id, i, i + 1);
        }
    };
    std::thread a(writer, 1);
    std::thread b(writer, 2);
    a.join();
    b.join();
    EXPECT_TRUE(prompter.messages.empty());
    const int top = project->historyTop();
    EXPECT_EQ(Query(path, "SELECT count(*) || ',' || min(id) || ',' || max(id) FROM HISTORY;"),
              std::vector<std::string>{std::to_string(top) + ",1," + std::to_string(top)});
    // Every record is a whole pair: its two rows carry the same kind and layer.
    EXPECT_EQ(Query(path, "SELECT count(*) FROM HISTORY u JOIN HISTORY r ON r.id = u.id + 1 "
                          "WHERE u.id % 2 = 1 AND (u.type <> r.type OR u.vo <> r.vo);"),
              std::vector<std::string>{"0"});
    EXPECT_EQ(Query(path, "SELECT count(*) FROM HISTORY WHERE type = 7;"), std::vector<std::string>{"600"});
}

TEST_F(JournalFixture, ReplayedMaskRecordsOutsideTheMediaAreSkippedWithOneMessage)
{
    project->NewUndoStep();
    project->RecordMaskChanged(1, 5, 3, "1,2,3,4,5,6", 3, "2,3,4,5,6,7", false, false);
    project->RecordMaskChanged(1, 6, 3, "1,2,3,4,5,6", 3, "2,3,4,5,6,7", false, false);
    project->RecordMaskChanged(1, 7, 3, "1,2,3,4,5,6", 3, "2,3,4,5,6,7", false, false);
    ASSERT_TRUE(ExecOwn(*project, "UPDATE HISTORY SET frame = 5000 WHERE id IN (3, 4);"
                           "UPDATE HISTORY SET integerField = 40 WHERE id = 5;"));
    project->Undo();
    // Frame 7 replays; frame 6's old side has fewer numbers than its count; frame 5000
    // lies outside the media.
    EXPECT_EQ(sink.Codes(), (std::vector<int>{FRAMECMD_REPLAY_POLYGON, FRAMECMD_REPLAY_POLYGON}));
    EXPECT_EQ(sink.sent[1].data.frame, 6);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0], "Some records of the project file were not valid and were skipped");
    EXPECT_EQ(project->historyCursor(), 0);
}

namespace {

// Bytes 18 and 19 of a database file: 1 and 1 for the rollback journal, 2 and 2 for the
// write-ahead log.
std::string FormatBytes(const std::string& path)
{
    const std::string bytes = FileBytes(path);
    if (bytes.size() < 20)
        return "short file";
    return std::to_string(static_cast<int>(bytes[18])) + "," + std::to_string(static_cast<int>(bytes[19]));
}

// What the sqlite3 command line prints for a query on the file (its exit status last).
std::string CommandLine(const std::string& path, const std::string& sql)
{
    const std::string command = "sqlite3 -readonly '" + path + "' '" + sql + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return "cannot run sqlite3";
    std::string out;
    char buf[256];
    while (std::fgets(buf, sizeof buf, pipe))
        out += buf;
    return out + "exit " + std::to_string(::pclose(pipe));
}

}

TEST_F(JournalFixture, EditsGoToTheLogAndACleanCloseLeavesTheClassicFileAlone)
{
    project->NewUndoStep();
    project->RecordLayerCreated(1, "Layer 1", 0, 0);
    ASSERT_TRUE(project->Commit(ProjectSettings{}));
    project->NewUndoStep();
    project->RecordName(1, "Layer 1", "in the log");
    EXPECT_EQ(project->Connection()->journalMode(), BDD_Connexion::JournalMode::WriteAheadLog);
    EXPECT_EQ(FormatBytes(path), "2,2");
    ASSERT_TRUE(fs::exists(path + "-wal"));
    EXPECT_GT(fs::file_size(path + "-wal"), 0u);

    project->Close();
    EXPECT_EQ(FormatBytes(path), "1,1");
    EXPECT_FALSE(fs::exists(path + "-wal"));
    EXPECT_FALSE(fs::exists(path + "-shm"));
    // Every table reads: a count and a clean exit.
    const std::pair<const char*, const char*> counts[] = {{"I_Frame", "0"}, {"VIDEO", "1"}, {"MISC", "23"},
                                                           {"VO", "1"},      {"VOP", "0"},   {"HISTORY", "4"}};
    for (const auto& [table, count] : counts)
        EXPECT_EQ(CommandLine(path, std::string("SELECT count(*) FROM ") + table + ";"), std::string(count) + "\nexit 0");
    EXPECT_EQ(CommandLine(path, "SELECT caption FROM VO;"), "Layer 1\nexit 0");
    EXPECT_EQ(CommandLine(path, "PRAGMA journal_mode;"), "delete\nexit 0");
}

TEST(JournalModes, WhereTheLogCannotBeMadeTheRollbackJournalIsKept)
{
    // SQLite refuses the log where the file system gives no shared memory.
    sqlite3_vfs* standard = sqlite3_vfs_find(nullptr);
    ASSERT_EQ(sqlite3_vfs_register(sqlite3_vfs_find("unix-none"), 1), SQLITE_OK);
    TempDir dir;
    const std::string path = dir.file("fallback.oms");
    RecordingPrompter prompter;
    {
        Project project(prompter, 100, 64, 48, MEDIAKIND_VIDEO, 25.0f, ProjectSettings{}, path, "/m/c.avi", "c.avi");
        project.NewUndoStep();
        project.RecordLayerCreated(1, "Layer 1", 0, 0);
        project.NewUndoStep();
        project.RecordName(1, "Layer 1", "journaled");
        EXPECT_EQ(project.Connection()->journalMode(), BDD_Connexion::JournalMode::Rollback);
        EXPECT_EQ(FormatBytes(path), "1,1");
        EXPECT_EQ(Query(path, "SELECT count(*) FROM HISTORY;"), std::vector<std::string>{"8"});
    }
    {
        ProjectSettings s;
        Project reopened(prompter, s, path);
        ASSERT_TRUE(reopened.RecoverJournal());
        EXPECT_EQ(reopened.Connection()->journalMode(), BDD_Connexion::JournalMode::Rollback);
    }
    EXPECT_EQ(Query(path, "SELECT caption FROM VO;"), std::vector<std::string>{"journaled"});
    EXPECT_EQ(FormatBytes(path), "1,1");
    EXPECT_FALSE(fs::exists(path + "-wal"));
    EXPECT_TRUE(prompter.messages.empty());
    sqlite3_vfs_register(standard, 1);
}

namespace {

// A vertex text of n points.
std::string LongPolygon(int n)
{
    std::string text;
    for (int i = 0; i < n; ++i)
        text += (i ? "," : "") + std::to_string(i % 60) + "," + std::to_string((i * 7) % 45);
    return text;
}

// Layer 1 with a key mask of `polygon` (2000 vertices) on each of frames 0 to 59.
void RecordLongMasks(Project& project, const std::string& polygon)
{
    project.NewUndoStep();
    project.RecordLayerCreated(1, "Layer 1", 0, 0);
    for (int f = 0; f < 60; ++f) {
        project.NewUndoStep();
        project.RecordMaskCreated(1, f);
        project.RecordMaskChanged(1, f, 0, "", 2000, polygon, false, false);
    }
}

// The masks of frames 0 to count - 1 deleted, one undo step each.
void DeleteLongMasks(Project& project, const std::string& polygon, int count)
{
    for (int f = 0; f < count; ++f) {
        project.NewUndoStep();
        project.RecordMaskDeleted(1, f, 2000, polygon, false, false);
    }
}

}

TEST_F(JournalFixture, SavingCompactsTheFile)
{
    const std::string polygon = LongPolygon(2000);
    RecordLongMasks(*project, polygon);
    ASSERT_TRUE(project->Commit(ProjectSettings{}));
    const auto full = fs::file_size(path);
    DeleteLongMasks(*project, polygon, 60);
    ASSERT_TRUE(project->Commit(ProjectSettings{}));
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_EQ(Query(path, "SELECT count(*) FROM VOP;"), std::vector<std::string>{"0"});
    // The pages the masks and the journal took are given back.
    EXPECT_EQ(Query(path, "PRAGMA freelist_count;"), std::vector<std::string>{"0"});
    EXPECT_LT(fs::file_size(path) * 4, full);
}

TEST_F(JournalFixture, SavingLeavesAFewFreePagesInPlace)
{
    // Compacting rewrites the whole file: a save that frees only a small part of it keeps
    // the free pages for later writes instead of rewriting gigabytes each time.
    const std::string polygon = LongPolygon(2000);
    RecordLongMasks(*project, polygon);
    ASSERT_TRUE(project->Commit(ProjectSettings{}));
    auto number = [&](const char* sql) {
        const std::vector<std::string> rows = Query(path, sql);
        return rows.size() == 1 ? std::stoll(rows[0]) : -1LL;
    };
    const long long pages = number("PRAGMA page_count;");
    ASSERT_GT(pages, 0);
    DeleteLongMasks(*project, polygon, 4);
    ASSERT_TRUE(project->Commit(ProjectSettings{}));
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_EQ(number("SELECT count(*) FROM VOP;"), 56);
    const long long unused = number("PRAGMA freelist_count;");
    EXPECT_GT(unused, 0);
    EXPECT_LT(unused * 4, pages);
    EXPECT_GE(number("PRAGMA page_count;"), pages);
}

TEST_F(JournalFixture, ASaveTheFileAloneDoesNotHoldIsNoSave)
{
    project->NewUndoStep();
    project->RecordLayerCreated(1, "Layer 1", 0, 0);
    ASSERT_TRUE(project->Commit(ProjectSettings{}));
    project->NewUndoStep();
    project->RecordName(1, "Layer 1", "renamed");
    // Another program reads the file meanwhile: the log cannot be folded into the file,
    // so the file alone would miss the save.
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM VO;", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_FALSE(project->Commit(ProjectSettings{}));
    EXPECT_FALSE(project->saved());
    EXPECT_EQ(project->LastFileTrouble(), FileTrouble::NotWritable);
    EXPECT_TRUE(prompter.messages.empty());   // the caller offers another file
    sqlite3_exec(reader, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(reader);

    // Once the file takes the log again, the next save is one.
    ASSERT_TRUE(project->Commit(ProjectSettings{}));
    EXPECT_TRUE(project->saved());
    EXPECT_EQ(project->LastFileTrouble(), FileTrouble::None);
    EXPECT_EQ(fs::file_size(path + "-wal"), 0u);
    EXPECT_EQ(Query(path, "SELECT caption FROM VO;"), std::vector<std::string>{"renamed"});
}

TEST_F(JournalFixture, AFileGoneFromItsPathIsNotSavedIntoAndSaveAsKeepsEverything)
{
    struct Case {
        const char* label;
        std::function<void(const std::string&)> act;   // on the project's path
        FileTrouble trouble;
    };
    const Case cases[] = {
        {"deleted", [](const std::string& p) { fs::remove(p); }, FileTrouble::Missing},
        {"moved away", [&](const std::string& p) { fs::rename(p, p + ".moved"); }, FileTrouble::Missing},
        {"replaced",
         [&](const std::string& p) {
             const std::string other = p + ".other";
             std::ofstream(other) << "someone else's file";
             fs::rename(other, p);
         },
         FileTrouble::Replaced},
        {"made read-only", [](const std::string& p) { fs::permissions(p, fs::perms::owner_read); }, FileTrouble::NotWritable},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string file = dir.file("case" + std::to_string(n) + ".oms");
        const std::string target = dir.file("saved" + std::to_string(n++) + ".oms");
        RecordingPrompter p;
        Project project(p, 100, 64, 48, MEDIAKIND_VIDEO, 25.0f, ProjectSettings{}, file, "/media/clip.avi", "clip.avi");
        project.NewUndoStep();
        project.RecordLayerCreated(1, "Layer 1", 0, 0);
        ASSERT_TRUE(project.Commit(ProjectSettings{}));
        EXPECT_EQ(project.CheckFile(), FileTrouble::None);
        project.NewUndoStep();
        project.RecordName(1, "Layer 1", "unsaved");

        c.act(file);
        const std::string left = fs::exists(file) ? FileBytes(file) : std::string();
        EXPECT_EQ(project.CheckFile(), c.trouble);
        EXPECT_FALSE(project.Commit(ProjectSettings{}));
        EXPECT_EQ(project.LastFileTrouble(), c.trouble);
        EXPECT_FALSE(project.saved());
        EXPECT_EQ(project.historyTop(), 4);   // the journal is kept for another file
        EXPECT_TRUE((fs::exists(file) ? FileBytes(file) : std::string()) == left) << "the file at the path changed";

        // The work goes to another file whole, taken from the open connection.
        ASSERT_TRUE(project.SaveAs(ProjectSettings{}, file, target));
        EXPECT_TRUE(p.messages.empty());
        EXPECT_EQ(project.path(), target);
        EXPECT_EQ(project.CheckFile(), FileTrouble::None);
        project.Close();
        EXPECT_EQ(Query(target, "SELECT caption FROM VO;"), std::vector<std::string>{"unsaved"});
        EXPECT_EQ(Query(target, "SELECT count(*) FROM HISTORY;"), std::vector<std::string>{"0"});
        EXPECT_FALSE(fs::exists(target + "-wal"));
        // Whatever is at the old path now is left as it was; a file that refuses writes
        // keeps its last save.
        if (c.trouble == FileTrouble::NotWritable)
            EXPECT_EQ(Query(file, "SELECT caption FROM VO;"), std::vector<std::string>{"Layer 1"});
        else
            EXPECT_TRUE((fs::exists(file) ? FileBytes(file) : std::string()) == left) << "the file at the path changed";
    }
}

// ---------------------------------------------------------------- a disk that fills up

namespace {

// A project written through a disk that fills up when the test says so.
struct FullDiskJournal : ::testing::Test {
    FullDisk disk;  // made first: the project's connection writes through it
    TempDir dir;
    RecordingPrompter prompter;
    RecordingSink sink;

    std::unique_ptr<Project> Make(const std::string& name)
    {
        auto p = std::make_unique<Project>(prompter, 100, 64, 48, MEDIAKIND_VIDEO, 25.0f, ProjectSettings{},
                                           dir.file(name), "/media/clip.avi", "clip.avi");
        p->SetCommandSink(&sink);
        return p;
    }
    // The project of that name and one to compare it with ("ref-" before the name), each
    // saved with one layer.
    std::pair<std::unique_ptr<Project>, std::unique_ptr<Project>> MakeSavedPair(const std::string& name)
    {
        std::unique_ptr<Project> project = Make(name), reference = Make("ref-" + name);
        for (Project* p : {project.get(), reference.get()}) {
            p->NewUndoStep();
            p->RecordLayerCreated(1, "Layer 1", 0xFF0000, 0);
            EXPECT_TRUE(p->Commit(ProjectSettings{}));
        }
        return {std::move(project), std::move(reference)};
    }

    // Every column of every journal row, and the layers and masks a save wrote.
    static std::vector<std::string> Journal(const std::string& path)
    {
        return Query(path, "SELECT id || '|' || type || '|' || vo || '|' || frame || '|' || ifnull(textField, '') || "
                           "'|' || integerField || '|' || integerField2 || '|' || length(blobField) || '|' || "
                           "charField FROM HISTORY ORDER BY id;");
    }
    static std::vector<std::string> Tables(const std::string& path)
    {
        std::vector<std::string> rows = Query(
            path, "SELECT id || '|' || caption || '|' || url || '|' || rgb || '|' || length(thumbnail) FROM VO "
                  "ORDER BY id;");
        for (const std::string& r : Query(path, "SELECT vo || '|' || frame || '|' || vertices FROM VOP ORDER BY "
                                                "vo, frame;"))
            rows.push_back(r);
        return rows;
    }
};

const std::string kFullReason = std::strerror(ENOSPC);

}  // namespace

TEST_F(FullDiskJournal, RecordsTheFileRefusesWaitAndGoInWithTheNextWriteOrTheSave)
{
    // Each script runs twice: on a project whose disk fills at `fill` and gets room again
    // at `free`, and on one whose disk never fills. The file must end the same.
    using Step = std::function<void()>;
    struct Case {
        const char* label;
        std::function<void(Project&, const Step& fill, const Step& free)> script;
        bool pageLimit = false;   // the file, not the disk, stops growing (a write fails inside a batch)
    };
    const std::vector<std::uint8_t> rgb(kThumbnailRgbSize, 0x22);
    const std::vector<Case> cases = {
        {"a lone record",
         [](Project& p, const Step& fill, const Step& free) {
             p.NewUndoStep();
             p.RecordName(1, "Layer 1", "a");
             fill();
             p.NewUndoStep();
             p.RecordColour(1, 0xFF0000, 0x00FF00);
             p.NewUndoStep();
             p.RecordUrl(1, "", "u");
             free();
         }},
        {"the middle of a step",
         [](Project& p, const Step& fill, const Step& free) {
             p.NewUndoStep();
             p.RecordName(1, "Layer 1", "a");
             fill();
             p.RecordColour(1, 0xFF0000, 0x00FF00);
             p.RecordFlags(1, false, false, true, false);
             free();
         }},
        {"a batch whose commit fails",
         [](Project& p, const Step& fill, const Step& free) {
             fill();
             p.NewUndoStep();
             p.BeginBatch();
             p.RecordMaskCreated(1, 2);
             p.RecordMaskChanged(1, 2, 0, "", 4, "10,10,20,10,20,20,10,20", false, false);
             p.EndBatch();
             free();
         }},
        {"a batch with a record too large for the file",
         [&rgb](Project& p, const Step& fill, const Step& free) {
             fill();
             p.NewUndoStep();
             p.BeginBatch();
             p.RecordMaskCreated(1, 2);
             p.RecordThumbnail(1, nullptr, rgb.data());
             p.RecordMaskChanged(1, 2, 0, "", 4, "10,10,20,10,20,20,10,20", false, false);
             p.EndBatch();
             free();
         },
         true},
        {"a record that cuts an undone tail",
         [](Project& p, const Step& fill, const Step& free) {
             p.NewUndoStep();
             p.RecordName(1, "Layer 1", "a");
             p.NewUndoStep();
             p.RecordColour(1, 0xFF0000, 0x00FF00);
             p.Undo();
             fill();
             p.NewUndoStep();
             p.RecordUrl(1, "", "u");
             free();
         }},
        {"an action taken back",
         [](Project& p, const Step& fill, const Step& free) {
             p.NewUndoStep();
             p.RecordName(1, "Layer 1", "a");
             fill();
             p.NewUndoStep();
             p.MarkPosition();
             p.RecordUrl(1, "", "gone");
             p.TakeBackToMark();
             p.NewUndoStep();
             p.RecordUrl(1, "", "u");
             free();
         }},
        {"an action taken back where the file still holds the undone tail",
         [](Project& p, const Step& fill, const Step& free) {
             p.NewUndoStep();
             p.RecordName(1, "Layer 1", "a");
             p.NewUndoStep();
             p.RecordColour(1, 0xFF0000, 0x00FF00);
             p.NewUndoStep();
             p.RecordUrl(1, "", "u");
             p.Undo();
             p.Undo();
             fill();
             // The waiting step ends where the file, which could not cut the undone
             // actions, still holds a separator of theirs: the next step's records are
             // still a step of their own.
             p.NewUndoStep();
             p.RecordDescription(1, "", "d");
             p.RecordFlags(1, false, false, true, false);
             p.NewUndoStep();
             p.MarkPosition();
             p.RecordDescription(1, "d", "gone");
             p.TakeBackToMark();
             p.RecordFlags(1, true, false, false, false);
             free();
         }},
    };
    enum class Then { Record, Batch, Save };   // what writes them once there is room
    for (const Case& c : cases) {
        for (const Then then : {Then::Record, Then::Batch, Then::Save}) {
            const bool bySave = then == Then::Save;
            SCOPED_TRACE(std::string(c.label) + (bySave                ? ", written by the save"
                                                 : then == Then::Batch ? ", written by the next batch"
                                                                       : ", written by the next record"));
            prompter.messages.clear();
            auto begin = [&](Project& p) {
                p.NewUndoStep();
                p.RecordLayerCreated(1, "Layer 1", 0xFF0000, 0);
            };
            const std::string name = std::to_string(static_cast<int>(then)) + "-" + c.label;
            std::unique_ptr<Project> reference = Make(name + ".ref");
            begin(*reference);
            c.script(*reference, [] {}, [] {});
            ASSERT_TRUE(prompter.messages.empty());

            std::unique_ptr<Project> project = Make(name);
            begin(*project);
            bool held = false;
            std::size_t messages = 0;
            std::vector<std::string> fileBefore;
            auto fill = [&] {
                fileBefore = Journal(project->path());
                if (c.pageLimit)
                    project->Connection()->SetMaxPageCount(std::stoll(Query(project->path(), "PRAGMA page_count;").at(0)));
                else
                    disk.Fill();
            };
            auto free = [&] {
                held = project->JournalHeld();
                messages = prompter.messages.size();
                // Nothing of what waits is in the file yet.
                EXPECT_EQ(Journal(project->path()), fileBefore);
                if (!bySave) {
                    if (c.pageLimit)
                        project->Connection()->SetMaxPageCount(0);
                    else
                        disk.Free();
                }
            };
            c.script(*project, fill, free);
            EXPECT_TRUE(held);
            // Told once, with the system's reason.
            ASSERT_EQ(messages, 1u);
            EXPECT_NE(prompter.messages[0].find("Problem with the project file\n" + kFullReason), std::string::npos)
                << prompter.messages[0];
            EXPECT_EQ(project->historyTop(), reference->historyTop());
            EXPECT_FALSE(project->saved());

            if (bySave) {
                // A save while the file still cannot take them says so and changes nothing.
                const std::vector<std::string> tables = Tables(project->path());
                EXPECT_FALSE(project->Commit(ProjectSettings{}));
                ASSERT_EQ(prompter.messages.size(), 2u);
                EXPECT_NE(prompter.messages[1].find(kFullReason + "\n\nThe project was not saved."), std::string::npos)
                    << prompter.messages[1];
                EXPECT_FALSE(project->saved());
                EXPECT_TRUE(project->JournalHeld());
                EXPECT_EQ(Tables(project->path()), tables);
                if (c.pageLimit)
                    project->Connection()->SetMaxPageCount(0);
                else
                    disk.Free();
                EXPECT_TRUE(project->Commit(ProjectSettings{}));
                EXPECT_TRUE(reference->Commit(ProjectSettings{}));
                EXPECT_TRUE(project->saved());
                EXPECT_EQ(Tables(project->path()), Tables(reference->path()));
                EXPECT_EQ(prompter.messages.size(), 2u);
            } else {
                // The next record takes them along, in their order.
                for (Project* p : {project.get(), reference.get()}) {
                    p->NewUndoStep();
                    if (then == Then::Batch)
                        p->BeginBatch();
                    p->RecordDescription(1, "", "next");
                    if (then == Then::Batch)
                        p->EndBatch();
                }
                EXPECT_FALSE(project->JournalHeld());
                EXPECT_EQ(Journal(project->path()), Journal(reference->path()));
                EXPECT_EQ(prompter.messages.size(), 1u);
            }
            EXPECT_FALSE(project->JournalHeld());
        }
    }
}

TEST_F(FullDiskJournal, DroppingTheUnsavedChangesTakesTheWaitingRecordsOrWaitsForTheFile)
{
    // The answer No to the save question, once the disk is full. Edits the file holds in
    // its journal go only with a write, which the disk refuses: nothing goes, and the
    // project stays as it was, to be saved once there is room. Edits that all wait in
    // memory go with no write, and what comes after is journalled and saved as on a disk
    // that never filled.
    struct Case {
        const char* label;
        bool inTheFile;  // an edit since the save reached the file's journal
    };
    const Case cases[] = {{"an edit in the file's journal", true}, {"every edit waiting in memory", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        prompter.messages.clear();
        auto [project, reference] = MakeSavedPair(c.label);
        if (c.inTheFile) {
            for (Project* p : {reference.get(), project.get()}) {
                p->NewUndoStep();
                p->RecordName(1, "Layer 1", "in the file");
            }
        }
        disk.Fill();
        project->NewUndoStep();
        project->RecordColour(1, 0xFF0000, 0x00FF00);
        ASSERT_TRUE(project->JournalHeld());
        ASSERT_EQ(prompter.messages.size(), 1u);
        const std::vector<std::string> journal = Journal(project->path());
        const int top = project->historyTop();

        EXPECT_EQ(project->DropUnsavedChanges(), !c.inTheFile);
        EXPECT_EQ(prompter.messages.size(), 1u);  // the caller tells
        if (c.inTheFile) {
            EXPECT_EQ(project->WriteFailure(), kFullReason);
            EXPECT_TRUE(project->JournalHeld());
            EXPECT_EQ(project->historyTop(), top);
            EXPECT_FALSE(project->saved());
            EXPECT_EQ(Journal(project->path()), journal);
            disk.Free();
            reference->NewUndoStep();
            reference->RecordColour(1, 0xFF0000, 0x00FF00);
        } else {
            EXPECT_FALSE(project->JournalHeld());
            EXPECT_EQ(project->historyTop(), 0);
            disk.Free();
            for (Project* p : {reference.get(), project.get()}) {
                p->NewUndoStep();
                p->RecordUrl(1, "", "after");
            }
            EXPECT_FALSE(project->JournalHeld());
            EXPECT_EQ(Journal(project->path()), Journal(reference->path()));
        }
        EXPECT_TRUE(project->Commit(ProjectSettings{}));
        EXPECT_TRUE(reference->Commit(ProjectSettings{}));
        EXPECT_EQ(Tables(project->path()), Tables(reference->path()));
        EXPECT_EQ(prompter.messages.size(), 1u);
    }
}

TEST_F(FullDiskJournal, ASaveAsThatFailsKeepsTheWaitingRecordsForTheNextSave)
{
    // Records wait in memory and the project is saved as another file, which fails: the
    // disk is still full (no copy can be made), or the copy took everything but cannot
    // have the chosen name (a folder has it). The project stays on its file, its records
    // still waiting: once there is room, a save stores them.
    // Either way the user is told why, in the system's words.
    struct Case {
        const char* label;
        bool roomForTheCopy;
        int reason;
    };
    const Case cases[] = {{"the disk still full", false, ENOSPC}, {"a folder at the chosen name", true, EISDIR}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        prompter.messages.clear();
        auto [project, reference] = MakeSavedPair(c.label);
        disk.Fill();
        project->NewUndoStep();
        project->RecordName(1, "Layer 1", "renamed");
        ASSERT_TRUE(project->JournalHeld());
        const std::string chosen = dir.file(std::string("copy of ") + c.label + ".qvo");
        if (c.roomForTheCopy) {
            fs::create_directory(chosen);
            disk.Free();
        }
        prompter.messages.clear();
        EXPECT_FALSE(project->SaveAs(ProjectSettings{}, project->path(), chosen));
        EXPECT_EQ(prompter.messages, std::vector<std::string>{"Could not save the temporary project into your "
                                                              "project\n" +
                                                              std::string(std::strerror(c.reason))});
        EXPECT_EQ(project->path(), dir.file(c.label));
        EXPECT_TRUE(project->JournalHeld());
        EXPECT_FALSE(project->saved());

        disk.Free();
        EXPECT_TRUE(project->Commit(ProjectSettings{}));
        reference->NewUndoStep();
        reference->RecordName(1, "Layer 1", "renamed");
        EXPECT_TRUE(reference->Commit(ProjectSettings{}));
        EXPECT_EQ(Tables(project->path()), Tables(reference->path()));
    }
}

TEST_F(FullDiskJournal, ASaveAsElsewhereLeavesTheOriginalAsLastSavedOrSaysWhyNot)
{
    // A saved project on a disk that fills (its own folder), saved as a file on another
    // disk. The new file holds every change, whether it reached the original's journal or
    // waited in memory. The original must not gain those changes, unseen, at its next
    // opening: it ends as its last save (on a full disk too, where the room its log took
    // can be used again), or, where it cannot be written, it stays whole as it was and
    // the reason is there for the caller to tell.
    using Edits = std::function<void(Project&)>;
    const std::vector<std::uint8_t> rgb(kThumbnailRgbSize, 0x22);
    const Edits none = [](Project&) {};
    const Edits rename = [](Project& p) {
        p.NewUndoStep();
        p.RecordName(1, "Layer 1", "renamed");
    };
    const Edits recolour = [](Project& p) {
        p.NewUndoStep();
        p.RecordColour(1, 0xFF0000, 0x00FF00);
    };
    const Edits renameAndRecolour = [&](Project& p) {
        rename(p);
        recolour(p);
    };
    // Records too large for the pages the file has: its journal makes it grow.
    const Edits renameAndThumbnail = [&](Project& p) {
        rename(p);
        p.RecordThumbnail(1, nullptr, rgb.data());
    };
    enum class Then { Room, DiskFull, ReadOnly };   // what happens to the original after `written`
    struct Case {
        const char* label;
        Edits written;   // edits the original's journal takes
        Then then;
        Edits held;      // edits made once its disk is full
        std::string left;
    };
    const Case cases[] = {
        {"room on the disk", renameAndRecolour, Then::Room, none, ""},
        {"an edit in the journal, then the disk full", rename, Then::DiskFull, recolour, ""},
        {"edits that made the file grow, then the disk full", renameAndThumbnail, Then::DiskFull, recolour,
         kFullReason},
        {"every edit waiting in memory", none, Then::DiskFull, renameAndRecolour, ""},
        {"the original made read-only", renameAndRecolour, Then::ReadOnly, none, std::strerror(EACCES)},
    };
    const std::string full = dir.file("full");
    for (const char* folder : {"full", "ref-full", "back", "ref-back"})
        fs::create_directory(dir.file(folder));   // the projects to compare with are on the other disk
    disk.MountAt(full);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        prompter.messages.clear();
        disk.Free();
        auto [project, reference] = MakeSavedPair(std::string("full/") + c.label);
        // What the original holds once its journal is applied: the written edits alone.
        auto back = MakeSavedPair(std::string("back/") + c.label).first;
        const std::string original = project->path();
        const std::vector<std::string> lastSave = Tables(original);
        for (Project* p : {project.get(), reference.get(), back.get()})
            c.written(*p);
        if (c.then == Then::DiskFull)
            disk.Fill();
        for (Project* p : {project.get(), reference.get()})
            c.held(*p);
        EXPECT_EQ(project->JournalHeld(), c.then == Then::DiskFull);
        // Old times on the original and its log, which any write would change.
        const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
        for (const std::string& f : {original, original + "-wal"})
            ASSERT_EQ(::utimensat(AT_FDCWD, f.c_str(), old, 0), 0) << f;
        project->Connection()->TakeFilesAsTheyAre();   // the test's doing, not another program's
        const std::string file = FileBytes(original), log = FileBytes(original + "-wal");
        if (c.then == Then::ReadOnly)
            fs::permissions(original, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        const std::size_t told = prompter.messages.size();

        const std::string chosen = dir.file(std::string("saved as ") + c.label + ".qvo");
        ASSERT_TRUE(project->SaveAs(ProjectSettings{}, original, chosen));
        EXPECT_EQ(project->path(), chosen);
        EXPECT_EQ(project->JournalLeftInOriginal(), c.left);
        EXPECT_EQ(prompter.messages.size(), told);   // the caller tells
        ASSERT_TRUE(reference->Commit(ProjectSettings{}));
        EXPECT_EQ(Tables(chosen), Tables(reference->path()));
        EXPECT_EQ(Query(chosen, "SELECT count(*) FROM HISTORY;"), std::vector<std::string>{"0"});
        // An original said to keep its changes, or that the system refuses to write, was
        // not written at all, its log included.
        if (!c.left.empty() || c.then == Then::ReadOnly) {
            EXPECT_TRUE(FileBytes(original) == file) << "the original changed";
            EXPECT_TRUE(FileBytes(original + "-wal") == log) << "the original's log changed";
            for (const std::string& f : {original, original + "-wal"}) {
                struct stat st {};
                EXPECT_TRUE(::stat(f.c_str(), &st) == 0 && st.st_mtim.tv_sec == old[1].tv_sec) << f;
            }
        }
        // The original alone, without its log, is a sound file: its last save, with its
        // journal or without.
        const std::string alone = dir.file(std::string("alone ") + c.label);
        fs::copy_file(original, alone);
        EXPECT_EQ(Query(alone, "PRAGMA integrity_check;"), std::vector<std::string>{"ok"});
        EXPECT_EQ(Tables(alone), lastSave);
        const std::vector<std::string> journalAlone = Journal(alone);
        EXPECT_TRUE(journalAlone.empty() || journalAlone == Journal(back->path()));

        // The original, read once there is room (even reading may need some): its last
        // save, with no journal or with its journal whole, as it was.
        disk.Free();
        fs::permissions(original, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(Tables(original), lastSave);
        EXPECT_EQ(Journal(original), c.left.empty() ? std::vector<std::string>{} : Journal(back->path()));
        {
            // What its next opening brings back.
            RecordingPrompter quiet;
            ProjectSettings settings;
            Project reopened(quiet, settings, original);
            ASSERT_TRUE(reopened.RecoverJournal());
        }
        ASSERT_TRUE(back->Commit(ProjectSettings{}));
        EXPECT_EQ(Tables(original), c.left.empty() ? lastSave : Tables(back->path()));
    }
}

TEST_F(FullDiskJournal, UndoAndRedoWaitUntilTheFileTakesTheWaitingRecords)
{
    std::unique_ptr<Project> project = Make("undo.oms");
    project->NewUndoStep();
    project->RecordLayerCreated(1, "Layer 1", 0xFF0000, 0);
    project->NewUndoStep();
    project->RecordName(1, "Layer 1", "a");
    disk.Fill();
    project->RecordColour(1, 0xFF0000, 0x00FF00);   // the same step as the name
    ASSERT_TRUE(project->JournalHeld());
    ASSERT_EQ(prompter.messages.size(), 1u);

    EXPECT_FALSE(project->Undo());
    ASSERT_EQ(prompter.messages.size(), 2u);
    // Told that nothing was undone, and why.
    EXPECT_EQ(prompter.messages[1],
              "Problem with the project file\n" + kFullReason +
                  "\n\nNothing was undone: undoing needs your last changes in the project file, which cannot take "
                  "them now. They stay in the window and go into the file as soon as it can be written again.");
    EXPECT_TRUE(sink.sent.empty());
    EXPECT_TRUE(project->CanUndo());
    // Redo asked for all the same (the menu offers it only with something to redo) is
    // refused in its own words.
    EXPECT_FALSE(project->Redo());
    ASSERT_EQ(prompter.messages.size(), 3u);
    EXPECT_EQ(prompter.messages[2],
              "Problem with the project file\n" + kFullReason +
                  "\n\nNothing was redone: redoing needs your last changes in the project file, which cannot take "
                  "them now. They stay in the window and go into the file as soon as it can be written again.");
    EXPECT_TRUE(sink.sent.empty());

    disk.Free();
    EXPECT_TRUE(project->Undo());
    EXPECT_FALSE(project->JournalHeld());
    // The whole step goes back, the record that waited first.
    EXPECT_EQ(sink.Codes(), (std::vector<int>{FRAMECMD_REPLAY_COLOUR, FRAMECMD_REPLAY_NAME}));
    sink.sent.clear();
    EXPECT_TRUE(project->Redo());
    EXPECT_EQ(sink.Codes(), (std::vector<int>{FRAMECMD_REPLAY_NAME, FRAMECMD_REPLAY_COLOUR}));
    EXPECT_EQ(prompter.messages.size(), 3u);
}

TEST_F(FullDiskJournal, ATrackingRunCanReportTheRefusalItself)
{
    std::unique_ptr<Project> project = Make("quiet.oms");
    project->NewUndoStep();
    project->RecordLayerCreated(1, "Layer 1", 0xFF0000, 0);
    EXPECT_EQ(project->WriteFailure(), "");
    project->ReportWriteFailures(false);
    disk.Fill();
    project->NewUndoStep();
    project->RecordName(1, "Layer 1", "a");
    project->ReportWriteFailures(true);
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_TRUE(project->JournalHeld());
    EXPECT_EQ(project->WriteFailure(), kFullReason);
}

TEST_F(FullDiskJournal, AnActionAfterUndosTakenBackLeavesWhatCanBeRedoneWhereverItsRecordsWent)
{
    // A marked action after an undo writes two records and is taken back: while both wait
    // in memory, or after the file took both. What was undone then comes back to be
    // redone, and the file ends as a project's whose disk never filled. When the file took
    // the first and the second waits, putting the undone actions back needs a write the
    // full disk refuses: the action then stays as it was recorded, nothing of it lost.
    struct Case {
        const char* label;
        bool roomBefore;  // the file takes the first record
        bool roomAfter;   // the file takes the second
        bool takenBack;
    };
    const Case cases[] = {
        {"all of it waits", false, false, true},
        {"the first waits, the second takes both in", false, true, true},
        {"the first goes in, the second waits", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        prompter.messages.clear();
        std::unique_ptr<Project> reference = Make(std::string("ref-") + c.label);
        std::unique_ptr<Project> project = Make(c.label);
        for (Project* p : {reference.get(), project.get()}) {
            p->NewUndoStep();
            p->RecordLayerCreated(1, "Layer 1", 0xFF0000, 0);
            p->NewUndoStep();
            p->RecordName(1, "Layer 1", "a");
            p->NewUndoStep();
            p->RecordColour(1, 0xFF0000, 0x00FF00);
            p->Undo();
        }
        const int cursor = project->historyCursor(), top = project->historyTop();
        for (Project* p : {reference.get(), project.get()}) {
            const bool real = p == project.get();
            if (real && !c.roomBefore)
                disk.Fill();
            p->NewUndoStep();
            p->MarkPosition();
            p->RecordUrl(1, "", "gone");
            if (real)
                c.roomAfter ? disk.Free() : disk.Fill();
            p->RecordUrl(1, "gone", "gone too");
            if (real || c.takenBack)
                p->TakeBackToMark();
        }
        disk.Free();
        EXPECT_FALSE(prompter.messages.empty());
        if (c.takenBack) {
            EXPECT_FALSE(project->JournalHeld());
            EXPECT_EQ(project->historyCursor(), cursor);
            EXPECT_EQ(project->historyTop(), top);
            EXPECT_EQ(Journal(project->path()), Journal(reference->path()));
            ASSERT_TRUE(project->CanRedo());
            sink.sent.clear();
            EXPECT_TRUE(project->Redo());
            EXPECT_EQ(sink.Codes(), std::vector<int>{FRAMECMD_REPLAY_COLOUR});
        } else {
            EXPECT_EQ(project->historyTop(), reference->historyTop());
            EXPECT_FALSE(project->CanRedo());
            for (Project* p : {reference.get(), project.get()}) {
                p->NewUndoStep();
                p->RecordDescription(1, "", "next");
            }
            EXPECT_FALSE(project->JournalHeld());
            EXPECT_EQ(Journal(project->path()), Journal(reference->path()));
        }
    }
}
