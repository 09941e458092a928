// Loading files: files of the older program, the version question, and mask rows that
// cannot be trusted.

#include "CountingVfs.h"
#include "ModelHarness.h"
#include "tests/fixtures/FullDisk.h"
#include "tests/fixtures/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>

using namespace ombrelix;
using namespace ombrelix::test;

namespace {

// A project as the older program wrote it: no effects column, no key-frame columns, an
// old version, Windows-1252 texts and a journal left by a crash.
void WriteOldStyleProject(const std::string& path, const std::string& version, bool effectsColumn)
{
    std::string sql =
        "CREATE TABLE I_Frame ( cle_projet TEXT, offset INTEGER(8)  );"
        "CREATE TABLE VIDEO ( fullName TEXT , titre TEXT, nbFrames INTEGER(8), width INTEGER, height INTEGER , "
        "fileType INTEGER, frameRate FLOAT );"
        "CREATE UNIQUE INDEX cle_VIDEO ON VIDEO(fullName);"
        "CREATE TABLE MISC ( key TEXT , value TEXT );"
        "CREATE UNIQUE INDEX cle_MISC ON MISC(key);";
    sql += effectsColumn ? "CREATE TABLE VO ( id INTEGER PRIMARY KEY, caption TEXT, description TEXT, url TEXT, "
                           "effects TEXT, thumbnail BLOB, hidden CHAR, locked CHAR, rgb INTEGER, depth INTEGER);"
                         : "CREATE TABLE VO ( id INTEGER PRIMARY KEY, caption TEXT, description TEXT, url TEXT, "
                           "thumbnail BLOB, hidden CHAR, locked CHAR, rgb INTEGER, depth INTEGER);";
    sql += "CREATE TABLE VOP ( timeCode INTEGER(8), id_VO INTEGER, depth INTEGER, vertexCount INTEGER, vertices BLOB );"
           "CREATE TABLE HISTORY ( id INTEGER PRIMARY KEY, type INTEGER, vo INTEGER, frame INTEGER, textField TEXT, "
           "integerField INTEGER, integerField2 INTEGER, blobField BLOB, charField CHAR, linkedRecord INTEGER );"
           "INSERT INTO VIDEO (fullName, titre, nbFrames, width, height, fileType, frameRate) VALUES "
           "('C:\\videos\\clip.avi','clip.avi','60','64','48','2','25.000000');"
           "INSERT INTO MISC (key, value) VALUES ('version','" + version + "');"
           "INSERT INTO MISC (key, value) VALUES ('alpha','60');"
           "INSERT INTO MISC (key, value) VALUES ('perspective','layout=a b');";
    const std::string fx = effectsColumn ? "'5|0|12|3|0||', " : "";
    const std::string cols = effectsColumn ? "id, caption, description, url, effects, thumbnail, hidden, locked, rgb, depth"
                                           : "id, caption, description, url, thumbnail, hidden, locked, rgb, depth";
    sql += "INSERT INTO VO (" + cols + ") VALUES ('1', CAST(x'436166E9' AS TEXT), 'd', 'u', " + fx +
           "'', '0', '1', '16711680', '1');"
           "INSERT INTO VO (" + cols + ") VALUES ('2', 'Top', '', '', " + fx + "'', '1', '0', '255', '0');"
           "INSERT INTO VOP (timeCode, id_VO, vertexCount, vertices) VALUES ('3', '1', '3', '1,2,30,2,15,20');"
           "INSERT INTO VOP (timeCode, id_VO, vertexCount, vertices) VALUES ('4', '1', '0', '');"
           "INSERT INTO VOP (timeCode, id_VO, vertexCount, vertices) VALUES ('5', '1', '3', '2,2,31,3,16,21');"
           // The journal of a run that crashed: layer 2 renamed.
           "INSERT INTO HISTORY VALUES ('1','0','0','0','','0','0','',' ','0');"
           "INSERT INTO HISTORY VALUES ('2','0','0','0','','0','0','',' ','0');"
           "INSERT INTO HISTORY VALUES ('3','7','2','0','Top','0','0','',' ','0');"
           "INSERT INTO HISTORY VALUES ('4','7','2','0','Top''s new name','0','0','',' ','0');";
    ASSERT_TRUE(Exec(path, sql));
}

// A saved project of `layers` layers with a key mask on each of their 60 frames, whose
// vertex texts are long enough for the mask table to take many pages: each is a triangle
// followed by `padding` numbers, which are read and passed over.
void WriteProjectOfManyPages(const std::string& path, int layers, int padding)
{
    {
        ModelHarness h;
        h.Create(path);
        for (int id = 1; id <= layers; ++id)
            h.AddLayer(id, id - 1);
        ASSERT_TRUE(h.project->Commit(ProjectSettings{}));
    }
    ASSERT_TRUE(Exec(path, "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                               std::to_string(layers * kFrames - 1) +
                               ") INSERT INTO VOP (timeCode, id_VO, vertexCount, vertices, leftKeyFrame, rightKeyFrame) "
                               "SELECT i % " + std::to_string(kFrames) + ", 1 + i / " + std::to_string(kFrames) +
                               ", 3, '1,1,9,1,9,9' || replace(printf('%." + std::to_string(padding) +
                               "c', 'x'), 'x', ',0'), '0', '0' FROM n;"));
}

const char* const kDamaged = "This project file is damaged.\nIt cannot be opened";

}

TEST(Loader, OpensAFileOfTheOlderProgram)
{
    TempDir dir;
    const std::string path = dir.file("old.oms");
    WriteOldStyleProject(path, "1.7.0", false);
    ModelHarness h;
    ProjectSettings s;
    ASSERT_EQ(h.Open(path, &s), 2);
    EXPECT_TRUE(h.prompter.questions.empty());  // no effects column: nothing to reset
    EXPECT_TRUE(h.prompter.messages.empty());
    EXPECT_EQ(h.project->storedSettings().alpha, 60);
    EXPECT_EQ(h.project->GetVideoPath(), "C:\\videos\\clip.avi");
    // Without stored effects every layer keeps those of a new layer.
    const std::string fresh = VO(1).effectSettings;
    EXPECT_EQ(h.Snapshot(),
              "layer 1 'Caf\xC3\xA9' 'd' 'u' fx '" + fresh + "' rgb 255,0,0 depth 1 h0 l1 thumb none\n"
              "  3 key 1,2,30,2,15,20\n"
              "  5 key 2,2,31,3,16,21\n"
              "layer 2 'Top's new name' '' '' fx '" + fresh + "' rgb 0,0,255 depth 0 h1 l0 thumb none\n");
    // The journal's edit is shown as unsaved work; the file has it once saved.
    EXPECT_FALSE(h.project->saved());
    EXPECT_EQ(Query(path, "SELECT caption FROM VO WHERE id = 2;"), std::vector<std::string>{"Top"});
    ASSERT_TRUE(h.project->Commit(s));
    EXPECT_EQ(Query(path, "SELECT count(*) FROM HISTORY;"), std::vector<std::string>{"0"});
    EXPECT_EQ(Query(path, "SELECT caption FROM VO WHERE id = 2;"), std::vector<std::string>{"Top's new name"});
}

TEST(Loader, AsksOnceAboutEffectsOfOldVersions)
{
    TempDir dir;
    {
        const std::string path = dir.file("abort.oms");
        WriteOldStyleProject(path, "1.7.9", true);
        ASSERT_TRUE(Exec(path, "DELETE FROM HISTORY;"));
        const std::string before = FileBytes(path);
        ModelHarness h;
        h.prompter.answers = {Prompter::Answer::No};
        EXPECT_EQ(h.Open(path), -1);
        EXPECT_EQ(h.prompter.questions.size(), 1u);
        EXPECT_EQ(FileBytes(path), before);
    }
    {
        const std::string path = dir.file("reset.oms");
        WriteOldStyleProject(path, "1.7.9", true);
        ModelHarness h;
        h.prompter.answers = {Prompter::Answer::Yes};
        EXPECT_EQ(h.Open(path), 2);
        EXPECT_EQ(h.prompter.questions.size(), 1u);
        EXPECT_EQ(Query(path, "SELECT DISTINCT effects FROM VO;"), std::vector<std::string>{""});
        EXPECT_EQ(Query(path, "SELECT value FROM MISC WHERE key = 'version';"), std::vector<std::string>{"1.12.1"});
        for (VO* l : h.model->GetLayers())
            EXPECT_EQ(l->effectSettings, VO(1).effectSettings);
    }
    {
        const std::string path = dir.file("current.oms");
        WriteOldStyleProject(path, "1.8.0", true);
        ModelHarness h;
        EXPECT_EQ(h.Open(path), 2);
        EXPECT_TRUE(h.prompter.questions.empty());
        EXPECT_EQ(h.model->FindLayer(1)->effectSettings, "5|0|12|3|0||");
    }
}

TEST(Loader, RebuildsSpansAndSkipsMaskRowsItCannotTrust)
{
    TempDir dir;
    const std::string path = dir.file("masks.oms");
    {
        ModelHarness h;
        h.Create(path);
        h.AddLayer(1, 0);
        ASSERT_TRUE(h.project->Commit(ProjectSettings{}));
    }
    ASSERT_TRUE(Exec(path,
                     "INSERT INTO VOP (timeCode, id_VO, vertexCount, vertices, leftKeyFrame, rightKeyFrame) VALUES"
                     " (2, 1, 4, '1,2,3', '0', '0'),"                     // more vertices than the text
                     " (500, 1, 3, '1,1,9,1,9,9', '0', '0'),"              // past the last frame
                     " (-1, 1, 3, '1,1,9,1,9,9', '0', '0'),"
                     " (6, 1, 3, '1,2); DELETE FROM VOP;--', '0', '0'),"   // not a vertex text
                     " (7, 1, 0, '', '1', '0'),"                            // empty row: ignored
                     " (10, 1, 3, '0,0,20,0,10,20', '1', '0'),"             // span 10 .. 20
                     " (20, 1, 3, '4,4,24,4,14,24', '0', '1'),"
                     " (30, 1, 3, '1,1,9,1,9,9', '1', '0'),"                // next key adjacent: no span
                     " (31, 1, 3, '1,1,9,1,9,9', '0', '1'),"
                     " (40, 1, 3, '1,1,9,1,9,9', '1', '0');"));              // last key: no span, no fault
    ModelHarness h;
    ASSERT_EQ(h.Open(path), 1);
    ASSERT_EQ(h.prompter.messages.size(), 1u);
    EXPECT_EQ(h.prompter.messages[0], "Some masks or layers of the project file were not valid and were skipped");
    EXPECT_FALSE(h.model->HasMask(1, 2));
    EXPECT_FALSE(h.model->HasMask(1, 6));
    EXPECT_FALSE(h.model->HasMask(1, 7));
    EXPECT_TRUE(h.model->IsSpanStart(1, 10));
    for (int f = 11; f < 20; ++f)
        EXPECT_TRUE(h.model->IsInterpolated(1, f)) << f;
    EXPECT_FALSE(h.model->IsSpanStart(1, 30));
    EXPECT_FALSE(h.model->GetMask(1, 31)->spanEnd);
    EXPECT_FALSE(h.model->IsSpanStart(1, 40));
    EXPECT_EQ(Query(path, "SELECT count(*) FROM VOP;"), std::vector<std::string>{"10"});  // the file is untouched
}

TEST(Loader, RefusesAProjectWithoutLayers)
{
    TempDir dir;
    const std::string path = dir.file("empty.oms");
    {
        ModelHarness h;
        h.Create(path);
    }
    ModelHarness h;
    EXPECT_EQ(h.Open(path), -1);
    ASSERT_EQ(h.prompter.messages.size(), 1u);
    EXPECT_EQ(h.prompter.messages[0], "There was a problem with this project. It can't be open, sorry");
}

TEST(Loader, AnOldProjectTakesTheColumnsItsFirstSaveNeeds)
{
    // No effects column and no key-frame columns: an effect change and a span are saved
    // all the same, and come back at the next opening.
    TempDir dir;
    const std::string path = dir.file("old.oms");
    WriteOldStyleProject(path, "1.7.0", false);
    ASSERT_TRUE(Exec(path, "DELETE FROM HISTORY;"));
    const std::string effects = "5|0|12|3|0||";
    {
        ModelHarness h;
        ASSERT_EQ(h.Open(path), 2);
        h.project->NewUndoStep();
        h.model->SetLayerEffectSettings(1, true, effects);
        h.project->NewUndoStep();
        ASSERT_NE(h.model->Interpolate(1, 4, 3, 5, true), nullptr);
        ASSERT_TRUE(h.project->Commit(ProjectSettings{}));
        EXPECT_TRUE(h.prompter.messages.empty());
    }
    ModelHarness h;
    ASSERT_EQ(h.Open(path), 2);
    EXPECT_TRUE(h.prompter.questions.empty());
    EXPECT_TRUE(h.prompter.messages.empty());
    EXPECT_EQ(h.model->FindLayer(1)->effectSettings, effects);
    // The layer the change did not touch keeps what it showed: a new layer's effects.
    EXPECT_EQ(h.model->FindLayer(2)->effectSettings, VO(1).effectSettings);
    EXPECT_TRUE(h.model->IsSpanStart(1, 3));
    EXPECT_TRUE(h.model->IsInterpolated(1, 4));
}

TEST(Loader, ReadsEveryLayersMasksWhateverTheirOrderInTheTable)
{
    // Three layers' rows interleaved, latest frame first, as a file edited over many
    // sessions may hold them; enough rows that they are parsed in several batches. A
    // span's left key comes after its right key, and rows of a layer the file does not
    // have are passed over.
    TempDir dir;
    const std::string path = dir.file("order.oms");
    {
        ModelHarness h;
        h.Create(path);
        for (int id : {1, 2, 3})
            h.AddLayer(id, id - 1);
        ASSERT_TRUE(h.project->Commit(ProjectSettings{}));
    }
    constexpr int kLongFrames = 800;
    auto text = [](int id, int f) {
        const int x = f % 40, y = id * 5;
        std::string t = std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(x + 20) + "," +
                        std::to_string(y) + "," + std::to_string(x + 10) + "," + std::to_string(y + 20);
        for (int k = 0; k < f % 3; ++k)  // 3 to 5 vertices
            t += "," + std::to_string(x - k) + "," + std::to_string(y + 10 + k);
        return t;
    };
    auto stored = [](int id, int f) { return !(id == 2 && f > 100 && f < 110); };
    std::string sql = "UPDATE VIDEO SET nbFrames = " + std::to_string(kLongFrames) + ";BEGIN;";
    for (int f = kLongFrames - 1; f >= 0; --f) {
        for (int id : {3, 9, 2, 1}) {
            if (!stored(id, f))
                continue;
            const std::string t = text(id, f);
            const int count = static_cast<int>(std::count(t.begin(), t.end(), ',') + 1) / 2;
            sql += "INSERT INTO VOP (timeCode, id_VO, vertexCount, vertices, leftKeyFrame, rightKeyFrame) VALUES (" +
                   std::to_string(f) + "," + std::to_string(id) + "," + std::to_string(count) + ",'" + t + "','" +
                   (id == 2 && f == 100 ? "1" : "0") + "','" + (id == 2 && f == 110 ? "1" : "0") + "');";
        }
    }
    ASSERT_TRUE(Exec(path, sql + "COMMIT;"));

    ModelHarness h;
    ASSERT_EQ(h.Open(path), 3);
    EXPECT_TRUE(h.prompter.messages.empty());
    EXPECT_EQ(h.model->FindLayer(9), nullptr);
    for (int id : {1, 2, 3}) {
        for (int f = 0; f < kLongFrames; ++f) {
            const VertexList* polygon = h.model->GetMaskPolygon(id, f);
            ASSERT_NE(polygon, nullptr) << id << " " << f;
            if (stored(id, f))
                ASSERT_EQ(VertexText(*polygon), text(id, f)) << id << " " << f;
            else
                ASSERT_TRUE(h.model->IsInterpolated(id, f)) << f;
        }
    }
    EXPECT_TRUE(h.model->IsSpanStart(2, 100));
    EXPECT_TRUE(h.model->GetMask(2, 110)->spanEnd);
}

TEST(Loader, RefusesAFileWhoseMaskPagesAreDamagedAndLeavesItUnchanged)
{
    // Found by the load's reading or by the check of the whole file beside it, whichever
    // comes first. The file is refused before anything is written to it: the reset of old
    // effects asked for on the way is not, nor the journal.
    TempDir dir;
    const char* const middleLeaf =
        "SELECT pageno FROM dbstat WHERE name = 'VOP' AND pagetype = 'leaf' ORDER BY pageno LIMIT 1 OFFSET 40;";
    struct Case {
        const char* label;
        const char* page;     // the query giving the page to damage
        const char* version;  // the version the file declares
        const char* journal;  // records a run that ended uncleanly left, or none
    };
    // Layer 2 renamed: the load would write it into the tables before reading them.
    const char* const renamed = "INSERT INTO HISTORY VALUES ('1','0','0','0','','0','0','',' ','0');"
                                "INSERT INTO HISTORY VALUES ('2','0','0','0','','0','0','',' ','0');"
                                "INSERT INTO HISTORY VALUES ('3','7','2','0','Layer','0','0','',' ','0');"
                                "INSERT INTO HISTORY VALUES ('4','7','2','0','Renamed','0','0','',' ','0');";
    const Case cases[] = {
        {"a page of mask rows in the middle of the table", middleLeaf, "1.12.1", ""},
        {"the index of the masks' frames", "SELECT rootpage FROM sqlite_master WHERE name = 'cle_VOP';", "1.12.1", ""},
        {"a page of mask rows of a file whose effects are reset", middleLeaf, "1.7.9", ""},
        {"a page of mask rows of a file with a journal to apply", middleLeaf, "1.12.1", renamed},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = dir.file("damaged" + std::to_string(n++) + ".oms");
        WriteProjectOfManyPages(path, 5, 1000);
        ASSERT_TRUE(Exec(path, std::string("UPDATE MISC SET value = '") + c.version + "' WHERE key = 'version';" +
                                   c.journal));
        const std::vector<std::string> page = Query(path, c.page);
        ASSERT_EQ(page.size(), 1u);
        DamagePage(path, std::stoi(page[0]));
        const std::string before = FileBytes(path);
        ModelHarness h;
        h.prompter.answers = {Prompter::Answer::Yes};
        EXPECT_EQ(h.Open(path), -1);
        EXPECT_EQ(h.prompter.messages, std::vector<std::string>{kDamaged});
        EXPECT_EQ(h.prompter.busy, "");
        EXPECT_TRUE(FileBytes(path) == before) << "the refused file changed";
        EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
        EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
    }
}

TEST(Loader, ShowsHowFarItHasComeAndStopsWhenAsked)
{
    TempDir dir;
    const std::string path = dir.file("progress.oms");
    WriteProjectOfManyPages(path, 5, 10);
    {
        ModelHarness h;
        std::vector<int> seen;
        ASSERT_EQ(h.Open(path, nullptr, [&](int percent) {
            seen.push_back(percent);
            return true;
        }),
                  5);
        // From 0 to 100, never back, with a step in between; the notice's bar shows each
        // new value under the loading notice, which is down at the end.
        ASSERT_GE(seen.size(), 3u);
        EXPECT_EQ(seen.front(), 0);
        EXPECT_EQ(seen.back(), 100);
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](int p) { return p > 0 && p < 100; }));
        std::vector<int> distinct = seen;
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        std::vector<int> bar;
        for (const auto& shown : h.prompter.progress) {
            EXPECT_EQ(shown.notice, "Loading project...");
            bar.push_back(shown.percent);
        }
        EXPECT_EQ(bar, distinct);
        EXPECT_EQ(h.prompter.busy, "");
    }
    // Told to stop at its first look at the rows: nothing is loaded, said or written.
    const std::string before = FileBytes(path);
    ModelHarness h;
    int calls = 0;
    EXPECT_EQ(h.Open(path, nullptr, [&](int) { return ++calls < 2; }), -1);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(h.prompter.messages.empty());
    EXPECT_EQ(h.prompter.busy, "");
    EXPECT_TRUE(FileBytes(path) == before);
}

TEST(Loader, NothingIsShownOpenedBeforeTheWholeFileIsJudgedAndTheWindowAnswersMeanwhile)
{
    // The check of the whole file is held back until the load has read every row and
    // waits for its verdict: the window keeps being answered meanwhile; damage only the
    // check sees refuses the file then, a sound file opens, and a close stops both with
    // nothing said.
    TempDir dir;
    const struct Case {
        const char* label;
        bool damaged;
        bool closed;  // the window is closed while the load waits
    } cases[] = {
        {"an index naming rows its table does not hold", true, false},
        {"a sound file", false, false},
        {"a sound file, the window closed meanwhile", false, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = dir.file("held" + std::to_string(n++) + ".oms");
        WriteProjectOfManyPages(path, 5, 10);
        if (c.damaged)
            ASSERT_TRUE(ChangeRowOfFirstEntry(path, "cle_VOP"));
        const std::string before = FileBytes(path);
        CountingVfs disk;
        disk.HoldOtherThreads();
        std::vector<int> answered;
        ModelHarness h;
        const int loaded = h.Open(path, nullptr, [&](int percent) {
            answered.push_back(percent);
            if (percent < 99)
                return true;
            disk.ReleaseOtherThreads();  // the load has read everything: the check may go on
            return !c.closed;
        });
        disk.ReleaseOtherThreads();
        // Answered while it waited (the first answer at 99 released the check), and told
        // the window it was over only once the verdict was in.
        const auto waiting = std::find(answered.begin(), answered.end(), 99);
        ASSERT_NE(waiting, answered.end());
        EXPECT_EQ(std::find(answered.begin(), waiting, 100), waiting);
        EXPECT_EQ(loaded, c.damaged || c.closed ? -1 : 5);
        if (!c.closed)
            EXPECT_EQ(answered.back() == 100, !c.damaged);
        EXPECT_EQ(h.prompter.messages, c.damaged ? std::vector<std::string>{kDamaged} : std::vector<std::string>{});
        EXPECT_EQ(h.prompter.busy, "");
        h.project.reset();
        if (loaded < 0)
            EXPECT_TRUE(FileBytes(path) == before) << "the refused file changed";
    }
}

TEST(Loader, OpeningReadsTheWholeFileForItsCheckAndOnceMoreForTheLoad)
{
    // Every page is read by the check of the whole file (a check of some tables reads
    // less), which reads the rows once more to hold them against their indexes; the load
    // reads them once, and nothing reads the file a fourth time. The file is larger than
    // the engine's page cache, so each reading shows.
    TempDir dir;
    const std::string path = dir.file("large.oms");
    WriteProjectOfManyPages(path, 20, 1500);
    const long long size = static_cast<long long>(std::filesystem::file_size(path));
    ASSERT_GT(size, 3'000'000);
    CountingVfs counting;
    ModelHarness h;
    ASSERT_EQ(h.Open(path), 20);
    EXPECT_TRUE(h.prompter.messages.empty());
    EXPECT_GE(counting.MainFileBytesRead(), 2 * size * 9 / 10);
    EXPECT_LE(counting.MainFileBytesRead(), 3 * size + size / 10);
}

TEST(Loader, KeepsItsHoldOnTheFileWhileTheWholeFileIsChecked)
{
    // A file in the log's mode, as a program that stopped leaves it: the load's reader
    // holds it from the start. The check reads the whole file ahead beside the load, with
    // a descriptor of its own; once the check is over, with the load still reading the
    // masks, another program still cannot take the file out of the log's mode under it.
    // The load may also have waited for the verdict before it reads the masks (to ask
    // about the effects of an older version).
    TempDir dir;
    const char* const versions[] = {"1.12.1", "1.7.9"};
    for (const char* version : versions) {
        SCOPED_TRACE(version);
        const std::string path = dir.file(std::string("held-") + version + ".oms");
        WriteProjectOfManyPages(path, 5, 10);  // enough masks that the load looks up as it reads them
        ASSERT_TRUE(Exec(path,
                         "UPDATE VO SET caption = 'Last' WHERE id = 1;"
                         "UPDATE MISC SET value = '" + std::string(version) + "' WHERE key = 'version';",
                         true));
        ASSERT_TRUE(std::filesystem::exists(path + "-wal"));
        const std::string leaveTheLog = "PRAGMA journal_mode = DELETE;";
        CountingVfs disk;
        bool tried = false;
        bool changed = false;
        {
            ModelHarness h;
            h.prompter.answers = {Prompter::Answer::Yes};
            ASSERT_EQ(h.Open(path, nullptr, [&](int percent) {
                if (!tried && percent > 0 && percent < 99) {
                    tried = true;
                    disk.WaitForAnotherThreadsClose();  // the check is over
                    changed = AnotherProcessCanWrite(path, leaveTheLog);
                }
                return true;
            }),
                      5);
            EXPECT_EQ(h.model->FindLayer(1)->name, "Last");
        }
        ASSERT_TRUE(tried);
        EXPECT_FALSE(changed) << "another program changed the file while it was being loaded";
        EXPECT_TRUE(AnotherProcessCanWrite(path, leaveTheLog)) << "nothing holds the file once the project is closed";
    }
}

TEST(Loader, AJournalLeftInTheFileIsWrittenOnlyByALoadThatEnds)
{
    // A run that ended uncleanly left new layer texts in the journal, in the file itself
    // or in its log: a small journal, and one whose changes are larger than the engine's
    // page cache (which the engine would write out before the load ends). Whenever the
    // load does not end (the window closed, the effects question of an older version
    // answered Abort), the file and its log keep their bytes and times; a load let to end
    // shows the whole journal as unsaved work, which a save puts into the file. A disk
    // full as the load ends stops nothing: the load writes nothing of the journal.
    TempDir dir;
    const auto journal = [](int layers, int length) {
        std::string rows = "INSERT INTO HISTORY VALUES ('1','0','0','0','','0','0','',' ','0');"
                           "INSERT INTO HISTORY VALUES ('2','0','0','0','','0','0','',' ','0');"
                           "INSERT INTO HISTORY VALUES ('3','7','2','0','Layer 2','0','0','',' ','0');"
                           "INSERT INTO HISTORY VALUES ('4','7','2','0','Renamed','0','0','',' ','0');";
        for (int id = 1; id <= layers; ++id) {
            const std::string row = std::to_string(3 + 2 * id);
            rows += "INSERT INTO HISTORY VALUES ('" + row + "','8','" + std::to_string(id) +
                    "','0','','0','0','',' ','0');"
                    "INSERT INTO HISTORY VALUES ('" + std::to_string(4 + 2 * id) + "','8','" +
                    std::to_string(id) + "','0',printf('%." + std::to_string(length) +
                    "c', 'd'),'0','0','',' ','0');";
        }
        return rows;
    };
    const struct Size {
        const char* label;
        int layers;  // whose description the journal changes
        int length;  // of each new description
    } sizes[] = {
        {"a small journal", 0, 0},
        {"a journal larger than the page cache", 5, 1'000'000},
    };
    enum class Where { InFile, InLog, InFileLeftInLogMode };
    const struct Kept {
        const char* label;
        Where where;
    } kept[] = {
        {"the journal in the file", Where::InFile},
        {"the journal in the log", Where::InLog},
        {"the journal in a file left in the log's mode without its log", Where::InFileLeftInLogMode},
    };
    enum class End { AtTheLastLook, WhileTheMasksAreRead, AsTheCheckEnds, Abort, DiskFull, Never };
    const struct Moment {
        const char* label;
        End end;
        long long room;  // left on the disk as the load ends (DiskFull)
    } moments[] = {
        {"closed at the load's last look", End::AtTheLastLook, 0},
        {"closed while the masks are read", End::WhileTheMasksAreRead, 0},
        {"closed as the check of the whole file ends", End::AsTheCheckEnds, 0},
        {"Abort at the question on an older version", End::Abort, 0},
        {"the disk full as the load ends", End::DiskFull, 0},
        {"the disk with room for less than a page as the load ends", End::DiskFull, 1024},
        {"let to end", End::Never, 0},
    };
    int n = 0;
    for (const Size& size : sizes) {
        for (const Kept& k : kept) {
            for (const Moment& c : moments) {
                SCOPED_TRACE(std::string(size.label) + ", " + k.label + ", " + c.label);
                const std::string path = dir.file("journal" + std::to_string(n++) + ".oms");
                WriteProjectOfManyPages(path, 5, 10);
                if (c.end == End::Abort) {
                    ASSERT_TRUE(Exec(path, "UPDATE MISC SET value = '1.7.9' WHERE key = 'version';"));
                }
                ASSERT_TRUE(Exec(path, journal(size.layers, size.length), k.where == Where::InLog));
                if (k.where == Where::InLog) {
                    ASSERT_GT(std::filesystem::file_size(path + "-wal"), 0u);
                }
                if (k.where == Where::InFileLeftInLogMode) {
                    ASSERT_TRUE(Exec(path, "PRAGMA journal_mode = WAL;"));
                }
                ASSERT_FALSE(std::filesystem::exists(path + "-wal") && k.where != Where::InLog);
                const OnDisk before = OnDisk::Of(path), logBefore = OnDisk::Of(path + "-wal");
                std::unique_ptr<FullDisk> disk;
                if (c.end == End::DiskFull)
                    disk = std::make_unique<FullDisk>();
                CountingVfs reads;
                if (c.end == End::AsTheCheckEnds)
                    reads.HoldOtherThreads();
                bool closed = false;
                int calls = 0;
                ModelHarness h;
                h.prompter.answers = {Prompter::Answer::No};  // Abort
                const int loaded = h.Open(path, nullptr, [&](int percent) {
                    ++calls;
                    switch (c.end) {
                    case End::AtTheLastLook: closed = percent == 100; break;
                    case End::WhileTheMasksAreRead: closed = closed || (percent > 0 && percent < 99); break;
                    case End::AsTheCheckEnds:
                        // The load waits for the verdict before it applies the journal: the
                        // verdict comes in while the window says it is closed.
                        if (calls == 2) {
                            reads.ReleaseOtherThreads();
                            reads.WaitForAnotherThreadsClose();
                            closed = true;
                        }
                        break;
                    case End::DiskFull:
                        if (percent == 100)
                            disk->LeaveRoom(c.room);
                        break;
                    case End::Abort:
                    case End::Never: break;
                    }
                    return !closed;
                });
                reads.ReleaseOtherThreads();
                h.project.reset();
                disk.reset();
                EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
                if (c.end == End::Never || c.end == End::DiskFull) {
                    EXPECT_TRUE(h.prompter.messages.empty());
                    EXPECT_EQ(loaded, 5);
                    EXPECT_EQ(Query(path, "SELECT caption FROM VO WHERE id = 2;"),
                              std::vector<std::string>{"Layer 2"});
                    EXPECT_EQ(Query(path, "SELECT count(*) FROM HISTORY;"),
                              std::vector<std::string>{std::to_string(4 + 2 * size.layers)});
                    if (c.end == End::DiskFull)
                        continue;
                    ModelHarness saving;
                    ASSERT_EQ(saving.Open(path), 5);
                    EXPECT_EQ(saving.model->FindLayer(2)->name, "Renamed");
                    ASSERT_TRUE(saving.project->Commit(ProjectSettings{}));
                    saving.project.reset();
                    EXPECT_EQ(Query(path, "SELECT caption FROM VO WHERE id = 2;"),
                              std::vector<std::string>{"Renamed"});
                    EXPECT_EQ(Query(path, "SELECT count(*) FROM VO WHERE length(description) = " +
                                              std::to_string(size.length) + ";"),
                              std::vector<std::string>{std::to_string(size.layers ? size.layers : 5)});
                    EXPECT_EQ(Query(path, "SELECT count(*) FROM HISTORY;"), std::vector<std::string>{"0"});
                    continue;
                }
                EXPECT_EQ(loaded, -1);
                if (c.end == End::Abort) {
                    EXPECT_EQ(h.prompter.questions.size(), 1u);
                } else if (c.end != End::DiskFull) {
                    EXPECT_TRUE(closed);
                }
                EXPECT_TRUE(h.prompter.messages.empty());
                EXPECT_TRUE(OnDisk::Of(path) == before) << "the file of a project that was not opened changed";
                EXPECT_TRUE(OnDisk::Of(path + "-wal") == logBefore) << "its log changed, or came or went";
            }
        }
    }
}

TEST(Loader, AJournalAppliedIntoTheLogThatCannotGoIntoTheFileOpensAndSaysWhereTheChangesAre)
{
    // A run that ended uncleanly left changes to five layers' descriptions in the journal,
    // in the log, with a record the file cannot keep (such a journal is applied at the
    // opening, the record left out, rather than kept as unsaved work). The disk has room for the commit that applies them (into the log), not
    // for their fold into the file. The changes are in the project all the same: it opens
    // with them, unsaved, and the user is told that the log beside the file keeps them and
    // that room must be made for a save to put them into the file. Closed on the full
    // disk, the file alone is as it was; the next opening has the changes, and a save with
    // room puts them into the file.
    TempDir dir;
    // The room at which the commit fits and the fold does not depends on how the engine
    // lays the pages out: the rooms tried step through a range that holds such rooms,
    // each telling one of three stories, and some must tell this one.
    std::vector<long long> rooms;
    for (long long room = 700'000; room <= 2'600'000; room += 100'000)
        rooms.push_back(room);
    int keptInLog = 0;
    std::string journal = "INSERT INTO HISTORY VALUES ('1','0','0','0','','0','0','',' ','0');"
                          "INSERT INTO HISTORY VALUES ('2','0','0','0','','0','0','',' ','0');"
                          "INSERT INTO HISTORY VALUES ('3','7','2','0','Layer 2','0','0','',' ','0');"
                          "INSERT INTO HISTORY VALUES ('4','7','2','0','Renamed','0','0','',' ','0');";
    for (int id = 1; id <= 5; ++id)
        journal += "INSERT INTO HISTORY VALUES ('" + std::to_string(3 + 2 * id) + "','8','" + std::to_string(id) +
                   "','0','','0','0','',' ','0');INSERT INTO HISTORY VALUES ('" + std::to_string(4 + 2 * id) +
                   "','8','" + std::to_string(id) + "','0',printf('%.100000c', 'd'),'0','0','',' ','0');";
    journal += "INSERT INTO HISTORY VALUES ('15','5','1','500','','0','0','',' ','0');"
               "INSERT INTO HISTORY VALUES ('16','5','1','500','','3','0','1,2,3,4,5,6',' ','0');";
    const std::string skipped = "Some records of the project file were not valid and were skipped";
    const auto fileAlone = [&](const std::string& path, const std::string& sql) {
        const std::string alone = path + ".alone";
        std::filesystem::copy_file(path, alone, std::filesystem::copy_options::overwrite_existing);
        return Query(alone, sql);
    };
    const std::string renamed = "SELECT caption FROM VO WHERE id = 2;";
    int n = 0;
    for (const long long room : rooms) {
        SCOPED_TRACE(room);
        const std::string path = dir.file("kept" + std::to_string(n++) + ".oms");
        WriteProjectOfManyPages(path, 5, 10);
        ASSERT_TRUE(Exec(path, journal, true));
        const std::string file = FileBytes(path);
        const std::string kept = "The unsaved changes left in this project were applied, but the disk that holds it "
                                 "has no room to put them into the project file.\nThey are kept in the log beside the "
                                 "file, " + path + "-wal, and come back whenever the project is opened; keep the two "
                                 "files together.\nMake room on that disk, then save the project: the save puts the "
                                 "changes into its file.";
        {
            FullDisk disk;
            ModelHarness h;
            const int loaded = h.Open(path, nullptr, [&](int percent) {
                if (percent == 100)
                    disk.LeaveRoom(room);
                return true;
            });
            // Too little room for the commit: refused, told, the file as it was (seen
            // elsewhere); room for all of it: opened and nothing to say.
            if (loaded == -1) {
                EXPECT_EQ(h.prompter.messages.size(), 1u);
                EXPECT_TRUE(FileBytes(path) == file);
                continue;
            }
            ASSERT_EQ(loaded, 5);
            if (h.prompter.messages == std::vector<std::string>{skipped} && h.project->saved())
                continue;
            ++keptInLog;
            EXPECT_EQ(h.prompter.messages, (std::vector<std::string>{skipped, kept}));
            EXPECT_EQ(h.model->FindLayer(2)->name, "Renamed");
            EXPECT_EQ(h.model->FindLayer(4)->description, std::string(100000, 'd'));
            EXPECT_FALSE(h.project->saved());
            h.project.reset();  // on the disk still full
        }
        EXPECT_TRUE(FileBytes(path) == file) << "the file changed, though the changes could not go into it";
        // The commit is in the log: read with it, the journal is applied and empty.
        ASSERT_EQ(Query(path, "SELECT count(*) FROM HISTORY;"), std::vector<std::string>{"0"});
        EXPECT_EQ(Query(path, renamed), std::vector<std::string>{"Renamed"});

        ModelHarness again;
        ASSERT_EQ(again.Open(path), 5);
        EXPECT_TRUE(again.prompter.messages.empty());
        EXPECT_EQ(again.model->FindLayer(2)->name, "Renamed");
        ASSERT_TRUE(again.project->Commit(ProjectSettings{}));
        EXPECT_EQ(fileAlone(path, renamed), std::vector<std::string>{"Renamed"});
    }
    EXPECT_GT(keptInLog, 0) << "no room tried lets the commit in and keeps the fold out";
}

TEST(Loader, AFileInTheLogsModeRefusedWithoutALogIsLeftWithoutOne)
{
    // A file a program left in the write-ahead log's mode, with no log beside it: the
    // engine makes an empty log as soon as the file is read. Refused as it is opened or
    // as it is loaded, the file is left with no log, as it was found.
    TempDir dir;
    const struct Case {
        const char* label;
        const char* change;
    } cases[] = {
        {"a table a project does not have (refused as it is opened)", "CREATE TABLE junk (x);"},
        {"an index naming rows its table does not hold (refused by the load)", nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = dir.file("refused" + std::to_string(n++) + ".oms");
        WriteProjectOfManyPages(path, 2, 10);
        if (c.change) {
            ASSERT_TRUE(Exec(path, c.change));
        } else {
            ASSERT_TRUE(ChangeRowOfFirstEntry(path, "cle_VOP"));
        }
        ASSERT_TRUE(Exec(path, "PRAGMA journal_mode = WAL;"));
        ASSERT_FALSE(std::filesystem::exists(path + "-wal"));
        const OnDisk before = OnDisk::Of(path);
        {
            ModelHarness h;
            try {
                EXPECT_EQ(h.Open(path), -1);
            } catch (const BDD_MyException::Erreur&) {
            }
            EXPECT_EQ(h.prompter.messages.size(), 1u);
        }
        EXPECT_TRUE(OnDisk::Of(path) == before) << "the refused file changed";
        EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
    }
}

TEST(Loader, AskedNothingAboutTheEffectsOfAFileTheCheckRefuses)
{
    // A file of a version that asks whether to reset the effects, damaged where only the
    // check of the whole file looks: the check's verdict comes before the question.
    TempDir dir;
    const std::string path = dir.file("old-damaged.oms");
    WriteOldStyleProject(path, "1.7.9", true);
    ASSERT_TRUE(Exec(path, "DELETE FROM HISTORY;"));
    ASSERT_TRUE(ChangeRowOfFirstEntry(path, "cle_MISC"));
    const std::string before = FileBytes(path);
    CountingVfs disk;
    disk.HoldOtherThreads();  // the verdict cannot come before the load waits for it
    int calls = 0;
    ModelHarness h;
    h.prompter.answers = {Prompter::Answer::Yes};
    const int loaded = h.Open(path, nullptr, [&](int) {
        if (++calls == 2)
            disk.ReleaseOtherThreads();
        return true;
    });
    disk.ReleaseOtherThreads();
    EXPECT_EQ(loaded, -1);
    EXPECT_TRUE(h.prompter.questions.empty());
    EXPECT_EQ(h.prompter.messages, std::vector<std::string>{kDamaged});
    h.project.reset();
    EXPECT_TRUE(FileBytes(path) == before) << "the refused file changed";
}

TEST(Loader, ACheckStoppedOnItsWayIsNotTakenForAVerdict)
{
    // The window is closed while the check of the whole file is half way through the
    // file (the load has read everything and waits for it): the check is interrupted,
    // which says nothing about the file, and nothing is told.
    TempDir dir;
    const std::string path = dir.file("stopped.oms");
    WriteProjectOfManyPages(path, 2, 20000);  // few rows (the load looks up only to wait), many pages
    const auto size = static_cast<sqlite3_int64>(std::filesystem::file_size(path));
    ASSERT_GT(size, 2'000'000);
    const std::string before = FileBytes(path);
    CountingVfs disk;
    disk.HoldOtherThreads(size / 2);
    bool closed = false;
    ModelHarness h;
    const int loaded = h.Open(path, nullptr, [&](int) {
        if (!closed && disk.Holding()) {
            closed = true;
            disk.ReleaseOtherThreads();
        }
        return !closed;
    });
    disk.ReleaseOtherThreads();
    ASSERT_TRUE(closed);
    EXPECT_EQ(loaded, -1);
    EXPECT_TRUE(h.prompter.messages.empty());
    h.project.reset();
    EXPECT_TRUE(FileBytes(path) == before);
}

namespace {

const char* const kWaiting = "Waiting for another program to release the project file...";
const char* const kLocked = "Problem with the project file\nAnother program is using the project file and kept it "
                            "locked.\n\nThe project was not opened; its file was left as it was.";
const char* const kChanged = "Problem with the project file\nAnother program changed or replaced the project file "
                             "while it was being opened.\n\nThe project was not opened; its file was left as it was.";

// A prompter that lets the test act when the notice says the opening waits for another
// program.
struct WaitingPrompter : RecordingPrompter {
    std::function<void()> onWaiting;
    std::vector<std::string> notices;
    void Busy(const std::string& text) override
    {
        RecordingPrompter::Busy(text);
        notices.push_back(text);
        if (text == kWaiting && onWaiting)
            onWaiting();
    }
};

// Opens and loads as the window does, the window's answer given to the opening and the
// load alike; -1 also when the opening refuses the file.
int OpenAsTheWindowDoes(ModelHarness& h, Prompter& prompter, const std::string& path,
                        const std::function<bool()>& keepLoading)
{
    ProjectSettings s;
    try {
        h.Wire(std::make_unique<Project>(prompter, s, path, [&](int) { return keepLoading(); }));
    } catch (const BDD_MyException::Erreur&) {
        return -1;
    }
    return h.project->Load(h.model.get(), h.buffers.get(), {}, [&](int) { return keepLoading(); });
}

}

TEST(Loader, WaitsForAnotherProgramsLockSayingSoThenOpensOrRefusesTheFileUnchanged)
{
    // Another program holds the file as the window opens it. The opening waits, says so
    // in the notice, and opens once the lock is released; held past the wait's limit the
    // file is refused with the reason; a window closed meanwhile stops the wait, with
    // nothing said. The file stays as it was whatever the end.
    enum class End { Released, HeldOn, WindowClosed };
    const struct Case {
        const char* label;
        End end;
    } cases[] = {
        {"released while the opening waits", End::Released},
        {"held past the wait's limit", End::HeldOn},
        {"the window closed while it waits", End::WindowClosed},
    };
    TempDir dir;
    const std::chrono::milliseconds limit = LockWaitLimit();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = dir.file("locked" + std::to_string(n++) + ".oms");
        WriteProjectOfManyPages(path, 3, 10);
        const std::string before = FileBytes(path);
        AnotherProgramsLock other(path);
        ASSERT_TRUE(other.Held());
        // Held on: the limit is the program's; a short one keeps the test short.
        if (c.end == End::HeldOn)
            SetLockWaitLimit(std::chrono::milliseconds(200));
        bool closed = false;
        WaitingPrompter prompter;
        prompter.onWaiting = [&] {
            if (c.end == End::Released)
                other.Release();
            else if (c.end == End::WindowClosed)
                closed = true;
        };
        ModelHarness h;
        const int loaded = OpenAsTheWindowDoes(h, prompter, path, [&] { return !closed; });
        SetLockWaitLimit(limit);
        EXPECT_NE(std::find(prompter.notices.begin(), prompter.notices.end(), kWaiting), prompter.notices.end());
        EXPECT_EQ(prompter.busy, "");
        if (c.end == End::Released) {
            ASSERT_EQ(loaded, 3);  // the model is read below
            EXPECT_TRUE(prompter.messages.empty());
            EXPECT_EQ(h.model->GetLayers().size(), 3u);
        } else {
            EXPECT_EQ(loaded, -1);
            EXPECT_EQ(prompter.messages,
                      c.end == End::HeldOn ? std::vector<std::string>{kLocked} : std::vector<std::string>{});
        }
        h.project.reset();
        other.Release();
        EXPECT_TRUE(FileBytes(path) == before) << "the file changed";
        EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
    }
}

TEST(Loader, WhatWasCheckedIsWhatIsLoaded)
{
    // Between the opening (where the check of the whole file starts) and the end of the
    // load, another program tries to change the file. In the rollback journal's mode the
    // load holds the file, so the other program cannot commit and the file opens as it
    // was checked. In the log's mode a reader keeps no writer out: the commit is noticed
    // and the file refused, left as the other program made it; so is a file written in
    // place behind the engine's back.
    enum class Mode { Rollback, Log, WrittenInPlace };
    const struct Case {
        const char* label;
        Mode mode;
    } cases[] = {
        {"rollback journal", Mode::Rollback},
        {"write-ahead log", Mode::Log},
        {"written in place", Mode::WrittenInPlace},
    };
    TempDir dir;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = dir.file("held" + std::to_string(n++) + ".oms");
        WriteProjectOfManyPages(path, 3, 10);
        if (c.mode == Mode::Log)
            ASSERT_TRUE(Exec(path, "PRAGMA journal_mode = WAL;"));
        RecordingPrompter prompter;
        ModelHarness h;
        ProjectSettings s;
        h.Wire(std::make_unique<Project>(prompter, s, path));
        bool wrote = false;
        if (c.mode == Mode::WrittenInPlace) {
            // The same bytes written again: the file's time says it was written.
            const std::string bytes = FileBytes(path);
            std::fstream(path, std::ios::binary | std::ios::in | std::ios::out).write(bytes.data(),
                                                                                      static_cast<std::streamsize>(bytes.size()));
            const struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
            wrote = true;
        } else {
            wrote = AnotherProcessCanWrite(path, "UPDATE VO SET caption = 'Theirs' WHERE id = 1;");
        }
        const std::string file = FileBytes(path);
        const std::string log = std::filesystem::exists(path + "-wal") ? FileBytes(path + "-wal") : std::string();
        const int loaded = h.project->Load(h.model.get(), h.buffers.get());
        if (c.mode == Mode::Rollback) {
            EXPECT_FALSE(wrote) << "another program committed to the file while it was being loaded";
            EXPECT_EQ(loaded, 3);
            EXPECT_TRUE(prompter.messages.empty());
            EXPECT_NE(h.model->FindLayer(1)->name, "Theirs");
        } else {
            EXPECT_TRUE(wrote);
            EXPECT_EQ(loaded, -1);
            EXPECT_EQ(prompter.messages, std::vector<std::string>{kChanged});
            h.project.reset();
            EXPECT_TRUE(FileBytes(path) == file) << "the refused file changed";
            if (!log.empty())
                EXPECT_TRUE(FileBytes(path + "-wal") == log) << "its log changed";
        }
    }
}

TEST(Loader, RefusesAFileWhoseMasksCannotBeReadRatherThanShowPartOfIt)
{
    // The mask table of this program's files cannot be read (here: its vertex texts are
    // longer than the engine will hand over): the project is refused with the reason, not
    // shown with empty layers that a save would then write as the project. A table of the
    // older program without key-flag columns is still read without them.
    TempDir dir;
    const std::string path = dir.file("unreadable.oms");
    WriteProjectOfManyPages(path, 2, 600);
    const std::string before = FileBytes(path);
    RecordingPrompter prompter;
    ModelHarness h;
    ProjectSettings s;
    h.Wire(std::make_unique<Project>(prompter, s, path));
    ASSERT_GE(sqlite3_limit(h.project->Connection()->handle(), SQLITE_LIMIT_LENGTH, 1000), 1000);
    EXPECT_EQ(h.project->Load(h.model.get(), h.buffers.get()), -1);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].rfind("Problem when getting layer masks\n", 0), 0u) << prompter.messages[0];
    EXPECT_NE(prompter.messages[0].find("\n\nThe project was not opened; its file was left as it was."),
              std::string::npos);
    h.project.reset();
    EXPECT_TRUE(FileBytes(path) == before);
}

TEST(Loader, ASoundProjectCopiedOverTheFileWhileItIsReadIsToldAsAChangeNotAsDamage)
{
    // Another sound project is copied over the file (in place, as a copy command does)
    // while the whole-file check reads it, or while the load reads its masks. The reads
    // then meet pages of two files, which may look like damage; the file is not damaged
    // but changed, and the user is told so. The file is left as the copy made it.
    enum class Moment { DuringTheCheck, DuringTheMaskReads };
    const struct Case {
        const char* label;
        Moment moment;
    } cases[] = {
        {"while the whole file is checked", Moment::DuringTheCheck},
        {"while the masks are read", Moment::DuringTheMaskReads},
    };
    TempDir dir;
    const std::string other = dir.file("other.oms");
    WriteProjectOfManyPages(other, 2, 400);
    const std::string otherBytes = FileBytes(other);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = dir.file("copied-over" + std::to_string(n++) + ".oms");
        WriteProjectOfManyPages(path, 5, 10);
        const auto copyOver = [&] {
            std::ofstream(path, std::ios::binary | std::ios::trunc)
                .write(otherBytes.data(), static_cast<std::streamsize>(otherBytes.size()));
        };
        CountingVfs disk;
        if (c.moment == Moment::DuringTheCheck)
            disk.HoldOtherThreads();  // the check waits for the copy
        bool copied = false;
        ModelHarness h;
        const int loaded = h.Open(path, nullptr, [&](int percent) {
            if (!copied && (c.moment == Moment::DuringTheCheck || (percent > 0 && percent < 99))) {
                copied = true;
                copyOver();
                disk.ReleaseOtherThreads();
            }
            return true;
        });
        disk.ReleaseOtherThreads();
        ASSERT_TRUE(copied);
        EXPECT_EQ(loaded, -1);
        EXPECT_EQ(h.prompter.messages, std::vector<std::string>{kChanged});
        h.project.reset();
        EXPECT_TRUE(FileBytes(path) == otherBytes) << "the file is not as the copy left it";
    }
}

TEST(Loader, EditsLeftInTheJournalComeBackAsUnsavedWorkOverTheLastSave)
{
    // A run that ended without saving, or whose edits were given up at a close that could
    // not take them out of the file: the next load shows them, not saved, and the file
    // keeps its last save until the user chooses.
    enum class Then { Save, GiveUp, UndoAll };
    const struct {
        const char* name;
        Then then;
    } cases[] = {
        {"saved", Then::Save},
        {"given up", Then::GiveUp},
        {"undone", Then::UndoAll},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("left.oms");
        ModelHarness h;
        h.Create(path);
        h.project->NewUndoStep();
        h.AddLayer(1, 0);
        h.DrawMask(1, 2, {1, 1, 20, 1, 20, 20});
        ASSERT_TRUE(h.project->Commit(ProjectSettings{}));
        const std::string atSave = h.Snapshot();
        // Unsaved: a layer made and removed again, a mask moved, a layer renamed and that
        // renaming undone (the journal keeps it to redo).
        h.project->NewUndoStep();
        h.AddLayer(2, 1);
        h.DrawMask(2, 4, {2, 2, 30, 2, 30, 30});
        h.project->NewUndoStep();
        h.model->DeleteLayer(2, true);
        h.MoveMask(1, 2, 3, 4);
        h.project->NewUndoStep();
        h.model->SetLayerName(1, true, "renamed");
        ASSERT_TRUE(h.project->Undo());
        const std::string left = h.Snapshot();
        const int top = h.project->historyTop(), cursor = h.project->historyCursor();
        ASSERT_LT(cursor, top);
        h.project.reset();  // the run ends with the edits in the journal

        ModelHarness again;
        ASSERT_EQ(again.Open(path), 1);
        EXPECT_EQ(again.Snapshot(), left);
        EXPECT_FALSE(again.project->saved());
        EXPECT_EQ(again.project->historyTop(), top);
        EXPECT_EQ(again.project->historyCursor(), cursor);
        EXPECT_TRUE(again.project->CanUndo());
        EXPECT_TRUE(again.project->CanRedo());
        // The layer the journal made keeps its id from a new one.
        EXPECT_EQ(again.project->GetMaxLayerId(), 2);
        // The file itself is still at its save, with the journal in it.
        EXPECT_EQ(Query(path, "SELECT count(*) FROM VO;"), std::vector<std::string>{"1"});
        EXPECT_EQ(Query(path, "SELECT count(*) FROM HISTORY;"), std::vector<std::string>{std::to_string(top)});
        EXPECT_TRUE(again.prompter.messages.empty());

        std::string expected;
        switch (c.then) {
        case Then::Save:
            ASSERT_TRUE(again.project->Commit(ProjectSettings{}));
            expected = left;
            break;
        case Then::GiveUp:
            again.project->ClearHistory();
            expected = atSave;
            break;
        case Then::UndoAll:
            for (int before = again.project->historyCursor() + 1;
                 again.project->CanUndo() && again.project->historyCursor() < before;) {
                before = again.project->historyCursor();
                ASSERT_TRUE(again.project->Undo());
            }
            EXPECT_EQ(again.Snapshot(), atSave);
            for (int before = -1; again.project->historyCursor() < cursor && again.project->historyCursor() > before;) {
                before = again.project->historyCursor();
                ASSERT_TRUE(again.project->Redo());
            }
            EXPECT_EQ(again.project->historyCursor(), cursor);
            EXPECT_EQ(again.Snapshot(), left);
            again.project->ClearHistory();
            expected = atSave;
            break;
        }
        again.project.reset();
        EXPECT_EQ(Query(path, "SELECT count(*) FROM HISTORY;"), std::vector<std::string>{"0"});
        ModelHarness third;
        ASSERT_EQ(third.Open(path), 1);
        EXPECT_EQ(third.Snapshot(), expected);
        EXPECT_TRUE(third.project->saved());
        EXPECT_EQ(third.project->historyTop(), 0);
    }
}
