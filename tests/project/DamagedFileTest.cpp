// Files refused as damaged: which of them are told that they are cut short with their work
// in the log beside them, and that the refusal leaves that log in place. Beside the
// rollback journal of a transaction that never ended, the engine puts back what the
// journal holds only where the file that gives is sound; otherwise the file and every file
// beside it stay as they were.

#include "ModelHarness.h"
#include "ProjectTestSupport.h"
#include "tests/fixtures/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

using namespace ombrelix;
using namespace ombrelix::test;
namespace fs = std::filesystem;

namespace {

const char* const kDamaged = "This project file is damaged.\nIt cannot be opened";
const char* const kCorrupted =
    "This project is corrupted or it was created by an old Ombrelix version.\nIt cannot be opened";
const char* const kForeignSchema =
    "This file holds tables, indexes, triggers or views that a project file does not have.\nIt cannot be opened";

std::string JournalNotApplied(const std::string& journal)
{
    std::string said = "The rollback journal beside this project file, %s, could not be applied to it: with it, the "
                       "file would not be a sound project (the journal may belong to another file).\nThe project "
                       "cannot be opened; both files were left as they are.\nIf the journal belongs to another file, "
                       "move it back beside that file. To open the project without it, move the journal into "
                       "another folder and keep it there";
    said.replace(said.find("%s"), 2, journal);
    return said;
}

std::string WorkInLogBeside(const std::string& log)
{
    std::string said = "This project file is cut short, but its log, the file %s beside it, holds the work.\nThe "
                       "project cannot be opened; both files were left as they are. Keep them together";
    said.replace(said.find("%s"), 2, log);
    return said;
}

// The pages the frames of the log beside a file hold.
std::set<unsigned> PagesInLog(const std::string& path)
{
    const std::string log = FileBytes(path + "-wal");
    std::set<unsigned> pages;
    if (log.size() < 32)
        return pages;
    const std::size_t frame = 24 + BigEndian(log, 8, 4);
    for (std::size_t at = 32; at + frame <= log.size(); at += frame)
        pages.insert(BigEndian(log, at, 4));
    return pages;
}

// A page of the masks' table that the log does not hold.
int LeafOutsideTheLog(const std::string& path)
{
    const std::set<unsigned> inLog = PagesInLog(path);
    for (int n = 0;; ++n) {
        const int leaf = LeafOf(path, "VOP", n);
        if (leaf == 0 || inLog.count(static_cast<unsigned>(leaf)) == 0)
            return leaf;
    }
}

// A project opened and loaded as the window does, refused at the one or the other.
std::vector<std::string> RefusalOf(const std::string& path)
{
    ModelHarness h;
    int loaded = -1;
    try {
        loaded = h.Open(path);
    } catch (const BDD_MyException::Erreur&) {
    }
    EXPECT_EQ(loaded, -1);
    h.project.reset();
    LetGoOfFileCutShort();  // as the window does once it has told the refusal
    return h.prompter.messages;
}

const char* const kSideFiles[] = {"", "-journal", "-wal", "-shm"};

// The file at `path` and every file beside it, as they are now.
std::vector<OnDisk> FileAndSideFiles(const std::string& path)
{
    std::vector<OnDisk> files;
    for (const char* suffix : kSideFiles)
        files.push_back(OnDisk::Of(path + suffix));
    return files;
}

// Each of them is as it was: nothing changed, came or went.
void ExpectAsTheyWere(const std::string& path, const std::vector<OnDisk>& before)
{
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_TRUE(OnDisk::Of(path + kSideFiles[i]) == before[i])
            << "the file" << kSideFiles[i] << " changed, came or went";
}

// A transaction whose pages outgrow the shell's page cache many times over.
const char* const kLongerMasks = "UPDATE VOP SET vertices = vertices || printf('%.3000c', ',');";
const char* const kLongerLayerTexts = "UPDATE VO SET description = printf('%.200000c', 'd');";

// Everything the masks' table holds, as text.
std::vector<std::string> Masks(const std::string& path)
{
    return Query(path, "SELECT group_concat(timeCode || ':' || id_VO || ':' || vertices, '|') FROM "
                       "(SELECT * FROM VOP ORDER BY rowid);");
}

}

TEST(DamagedProject, IsToldItIsCutShortOnlyWhenItLacksPagesItsLogDoesNotHold)
{
    // A project as a program that stopped leaves it in the log's mode: the log holds its
    // last changes. Then the file alone is damaged: a page zeroed where the log does not
    // reach, or its end cut off. Only a file whose missing end the log does not make up
    // for is cut short; a file the log completes, or one of full length, is damaged
    // elsewhere, and the log does not hold the work that was lost.
    TempDir dir;
    const char* const inPlace = "UPDATE VOP SET depth = 2 WHERE rowid = 1;";
    const char* const withItsHeader = "PRAGMA user_version = 3; UPDATE VOP SET depth = 2 WHERE timeCode < 3;";
    const char* const grown = "UPDATE VO SET description = printf('%.20000c', 'd') WHERE id = 1;";
    enum class Damage { LeafZeroed, FirstPageAndLeafZeroed, CutToTwoPages, CutByAThird };
    const struct Case {
        const char* label;
        const char* lastChanges;
        bool firstPageInLog;
        Damage damage;
        // Pages the log's last commit counts past the size its first page gives: the
        // engine reads a database of the first page's size.
        unsigned lastCommitCountsMore;
        bool cutShort;
    } cases[] = {
        {"full length, its first page only in its log, a leaf zeroed", withItsHeader, true,
         Damage::FirstPageAndLeafZeroed, 0, false},
        {"full length, no first page in its log, a leaf zeroed", inPlace, false, Damage::LeafZeroed, 0, false},
        {"grown in its log, a leaf zeroed", grown, true, Damage::LeafZeroed, 0, false},
        {"grown in its log, its last commit counting more pages than its first page, a leaf zeroed", grown, true,
         Damage::LeafZeroed, 8, false},
        {"grown in its log, cut to two pages", grown, true, Damage::CutToTwoPages, 0, true},
        {"no first page in its log, cut by a third", inPlace, false, Damage::CutByAThird, 0, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = dir.file("damaged" + std::to_string(n++) + ".qvo");
        ProjectOfManyMasks(path);
        ASSERT_TRUE(Exec(path, c.lastChanges, true));
        ASSERT_EQ(PagesInLog(path).count(1) == 1, c.firstPageInLog);
        if (c.lastCommitCountsMore > 0) {
            Log log = Log::Of(FileBytes(path + "-wal"));
            ASSERT_FALSE(log.frames.empty());
            std::string& commit = log.frames.back();
            ASSERT_NE(BigEndian(commit, 4, 4), 0u);
            PutBigEndian(commit, 4, 4, BigEndian(commit, 4, 4) + c.lastCommitCountsMore);
            std::ofstream(path + "-wal", std::ios::binary | std::ios::trunc) << log.Bytes();
        }
        const auto pageSize = static_cast<std::uintmax_t>(PageSize(path));
        const std::uintmax_t pages = fs::file_size(path) / pageSize;
        switch (c.damage) {
        case Damage::FirstPageAndLeafZeroed:
            WritePage(path, 1, std::string(pageSize, '\0'));
            [[fallthrough]];
        case Damage::LeafZeroed: {
            const int leaf = LeafOutsideTheLog(path);
            ASSERT_GT(leaf, 1);
            WritePage(path, leaf, std::string(pageSize, '\0'));
            break;
        }
        case Damage::CutToTwoPages:
            fs::resize_file(path, 2 * pageSize);
            break;
        case Damage::CutByAThird:
            fs::resize_file(path, pages * 2 / 3 * pageSize);
            break;
        }
        const std::string before = FileBytes(path), log = FileBytes(path + "-wal");
        EXPECT_EQ(RefusalOf(path),
                  std::vector<std::string>{c.cutShort ? WorkInLogBeside(path + "-wal") : std::string(kDamaged)});
        EXPECT_TRUE(FileBytes(path) == before) << "the file changed";
        ASSERT_TRUE(fs::exists(path + "-wal"));
        EXPECT_TRUE(FileBytes(path + "-wal") == log) << "the log changed";
    }
}

TEST(DamagedProject, ItsLogStaysWhileTheCutShortRefusalIsUp)
{
    // While the user reads that the log holds the work, another program (SQLite's shell)
    // opens the file and closes it. A program that closes a file last folds its log into
    // it and deletes the log unless another one keeps it open: this one does, while the
    // refusal is told by the project and then by the window, which tells it once the
    // refused project is gone.
    TempDir dir;
    const std::string path = dir.file("cut.qvo");
    ProjectOfManyMasks(path);
    ASSERT_TRUE(Exec(path, "UPDATE VO SET description = printf('%.20000c', 'd') WHERE id = 1;", true));
    // Cut by a third: the engine folds a log into a file no shorter than that.
    const auto pageSize = static_cast<std::uintmax_t>(PageSize(path));
    fs::resize_file(path, fs::file_size(path) / pageSize * 2 / 3 * pageSize);
    const std::string before = FileBytes(path), log = FileBytes(path + "-wal");
    // The file itself is read only at the end: closing a descriptor of it would let go
    // of this process's locks on it, as the program never does.
    const auto logStays = [&](const char* when) {
        AnotherProcessCanWrite(path, "SELECT count(*) FROM sqlite_master;");
        ASSERT_TRUE(fs::exists(path + "-wal")) << "the other program deleted the log " << when;
        EXPECT_TRUE(FileBytes(path + "-wal") == log) << "the log changed " << when;
    };

    struct ShellAtTheMessage : RecordingPrompter {
        std::function<void()> shell;
        void Message(const std::string& text, const std::string& title) override
        {
            RecordingPrompter::Message(text, title);
            shell();
        }
    } prompter;
    prompter.shell = [&] { logStays("while the project tells it"); };
    LayerBufferSet buffers(kWidth, kHeight);
    VOManager model(25.0f, kFrames, kWidth, kHeight, &buffers);
    int loaded = -1;
    try {
        ProjectSettings settings;
        Project project(prompter, settings, path);
        loaded = project.Load(&model, &buffers, {}, {});
    } catch (const BDD_MyException::Erreur&) {
    }
    EXPECT_EQ(loaded, -1);
    EXPECT_EQ(prompter.messages, std::vector<std::string>{WorkInLogBeside(path + "-wal")});
    logStays("while the window tells it");
    LetGoOfFileCutShort();
    EXPECT_TRUE(FileBytes(path) == before) << "the file changed";
}

TEST(DamagedProject, IsToldSoWhateverTheEngineFoundAgainstItsHeaderAndSchema)
{
    // Fields of the file's header changed, with or without a damaged schema (a table's
    // statement that no longer parses). The engine refuses such files in words of its own
    // that depend on the order of its readings (the first one fails on the schema, the
    // next on the text encoding the first one fixed): each is told it is damaged.
    TempDir dir;
    const struct Case {
        const char* label;
        std::size_t field;  // in the header, 4 bytes
        unsigned value;
        bool schemaDamaged;
    } cases[] = {
        {"a text encoding of no kind, a damaged schema", 56, 0x0700, true},
        {"a schema format of a later engine", 44, 5, false},
        {"a schema format of a later engine, a damaged schema", 44, 5, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = dir.file("header" + std::to_string(n++) + ".qvo");
        ProjectOfManyMasks(path);
        ASSERT_FALSE(fs::exists(path + "-wal"));
        std::string first = ReadPage(path, 1);
        PutBigEndian(first, c.field, 4, c.value);
        if (c.schemaDamaged) {
            const std::size_t at = first.find("CREATE TABLE I_Frame");
            ASSERT_NE(at, std::string::npos);
            first[at + 5] = 'X';
        }
        WritePage(path, 1, first);
        const std::string before = FileBytes(path);
        EXPECT_EQ(RefusalOf(path), std::vector<std::string>{kDamaged});
        EXPECT_TRUE(FileBytes(path) == before) << "the file changed";
        EXPECT_FALSE(fs::exists(path + "-wal"));
    }
}

TEST(JournalBeside, OneThatWouldNotGiveASoundProjectIsLeftWithTheFile)
{
    // The journal of another project's crash beside a sound project (restored from a
    // backup, say), in either journal mode of the project; and a damaged project beside
    // the journal of its own crash. Put back, each journal would leave the file damaged:
    // none is, and where the file alone is sound the journal is named.
    TempDir dir;
    // The other project, small, and the journal its crash left: played into a larger
    // project it cuts it to its own length.
    const std::string other = dir.file("other.qvo");
    ProjectOfManyMasks(other);
    ASSERT_TRUE(Exec(other, "DELETE FROM VOP WHERE rowid > 2; VACUUM;"));
    ASSERT_TRUE(KilledInsideATransaction(other, kLongerMasks + std::string(kLongerLayerTexts)));
    const std::string othersJournal = FileBytes(other + "-journal");
    ASSERT_FALSE(othersJournal.empty());

    enum class Pair { Sound, InTheLogsMode, DamagedWithItsOwnJournal };
    const struct Case {
        const char* label;
        Pair pair;
        bool damaged;  // told damaged, else the journal is named
    } cases[] = {
        {"a sound project beside another project's journal", Pair::Sound, false},
        {"a project in the log's mode, with its log, beside another project's journal", Pair::InTheLogsMode,
         false},
        {"a damaged project beside its own journal", Pair::DamagedWithItsOwnJournal, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = dir.file("beside" + std::to_string(n++) + ".qvo");
        ProjectOfManyMasks(path);
        switch (c.pair) {
        case Pair::Sound:
            std::ofstream(path + "-journal", std::ios::binary) << othersJournal;
            break;
        case Pair::InTheLogsMode:
            ASSERT_TRUE(Exec(path, "UPDATE VOP SET vertices = '1,1,8,1,8,8' WHERE rowid = 5;", true));
            ASSERT_TRUE(fs::exists(path + "-wal"));
            std::ofstream(path + "-journal", std::ios::binary) << othersJournal;
            break;
        case Pair::DamagedWithItsOwnJournal: {
            // A page of masks the crashed transaction did not touch, damaged afterwards.
            const int leaf = LeafOf(path, "VOP", 3);
            const int pageSize = PageSize(path);
            ASSERT_GT(leaf, 1);
            ASSERT_TRUE(KilledInsideATransaction(path, kLongerLayerTexts));
            WritePage(path, leaf, std::string(static_cast<std::size_t>(pageSize), '\xA5'));
            break;
        }
        }
        ASSERT_TRUE(fs::exists(path + "-journal"));
        const std::vector<OnDisk> before = FileAndSideFiles(path);

        EXPECT_EQ(RefusalOf(path),
                  std::vector<std::string>{c.damaged ? std::string(kDamaged) : JournalNotApplied(path + "-journal")});
        ExpectAsTheyWere(path, before);
    }
}

TEST(JournalBeside, ThatOfARealCrashIsPutBackAndTheProjectOpensWhole)
{
    // A program killed inside a transaction whose pages already went into the file: the
    // file alone is not what was last committed. The journal the crash left is the file's
    // own: it is put back, and the project opens with its last commit, as any program of
    // the engine's would open it.
    TempDir dir;
    const std::string path = dir.file("crashed.qvo");
    ProjectOfManyMasks(path);
    const std::vector<std::string> committed = Masks(path);
    const std::string committedBytes = FileBytes(path);
    ASSERT_TRUE(KilledInsideATransaction(path, kLongerMasks));
    ASSERT_TRUE(fs::exists(path + "-journal"));
    ASSERT_FALSE(FileBytes(path) == committedBytes) << "nothing of the transaction reached the file";

    ModelHarness h;
    EXPECT_EQ(h.Open(path), 2);
    EXPECT_TRUE(h.prompter.messages.empty());
    h.project.reset();
    EXPECT_FALSE(fs::exists(path + "-journal"));
    EXPECT_EQ(Masks(path), committed);
    EXPECT_EQ(Query(path, "PRAGMA integrity_check;"), std::vector<std::string>{"ok"});
}

TEST(JournalBeside, KeepsTheEmptyLogOfAReadingFromBeingRemovedThroughTheFile)
{
    // The empty log a reading leaves beside a file is removed through a connection of the
    // engine's that may write the file; beside a journal to put back, that connection would
    // put it back first, unjudged. There the log stays and nothing changes; elsewhere it
    // goes as before.
    TempDir dir;
    const struct Case {
        const char* label;
        bool journal;
    } cases[] = {
        {"a journal to put back beside it", true},
        {"no journal beside it", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = dir.file("log" + std::to_string(n++) + ".qvo");
        ProjectOfManyMasks(path);
        ASSERT_TRUE(Exec(path, "PRAGMA journal_mode = WAL;"));
        if (c.journal) {  // the shell leaves the log's mode first
            ASSERT_TRUE(KilledInsideATransaction(path, kLongerMasks));
        }
        std::ofstream(path + "-wal", std::ios::binary).flush();
        const std::vector<OnDisk> before = FileAndSideFiles(path);
        DropEmptyLog(path);
        EXPECT_TRUE(FileBytes(path) == before[0].bytes) << "the file changed";
        EXPECT_EQ(fs::exists(path + "-wal"), c.journal);
        if (c.journal) {
            ExpectAsTheyWere(path, before);
        }
    }
}

TEST(JournalBeside, WhosePlaybackIsASoundDatabaseButNoProjectIsToldWhy)
{
    // Put back, the journal gives a sound database that is no project. Beside a plain
    // database named like a project, or a project holding a table of the user's, it is the
    // file's own (its program was killed inside a transaction): the file is told its own
    // reason, as it would be without the journal, which stays to undo that transaction.
    // Beside a sound project, a journal that would leave another program's database in
    // its place is named.
    TempDir dir;
    // Another program's small database: its crash leaves every page of it in the journal.
    const std::string other = dir.file("other.db");
    ASSERT_TRUE(Exec(other, "CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('a');"));
    ASSERT_TRUE(KilledInsideATransaction(
        other, "UPDATE notes SET text = 'b'; INSERT INTO notes SELECT printf('%.100000c', 'n');"));
    const std::string othersJournal = FileBytes(other + "-journal");
    ASSERT_FALSE(othersJournal.empty());

    enum class Pair { PlainDatabase, ProjectWithATableOfTheUsers, ProjectBesideAnotherProgramsJournal };
    const struct Case {
        const char* label;
        Pair pair;
        const char* said;  // null: the journal is named
    } cases[] = {
        {"a plain database named like a project, beside its own journal", Pair::PlainDatabase, kCorrupted},
        {"a project with a table of the user's, beside its own journal", Pair::ProjectWithATableOfTheUsers,
         kForeignSchema},
        {"a sound project beside the journal of another program's database", Pair::ProjectBesideAnotherProgramsJournal,
         nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = dir.file("noproject" + std::to_string(n++) + ".qvo");
        switch (c.pair) {
        case Pair::PlainDatabase:
            ASSERT_TRUE(Exec(path, "CREATE TABLE numbers (n INTEGER, padding BLOB);"
                                   "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < 300) "
                                   "INSERT INTO numbers SELECT i, zeroblob(200) FROM r;"));
            ASSERT_TRUE(KilledInsideATransaction(path, "UPDATE numbers SET padding = zeroblob(600);"));
            break;
        case Pair::ProjectWithATableOfTheUsers:
            ProjectOfManyMasks(path);
            ASSERT_TRUE(Exec(path, "CREATE TABLE mine (x);"));
            ASSERT_TRUE(KilledInsideATransaction(path, kLongerMasks));
            break;
        case Pair::ProjectBesideAnotherProgramsJournal:
            ProjectOfManyMasks(path);
            std::ofstream(path + "-journal", std::ios::binary) << othersJournal;
            break;
        }
        ASSERT_TRUE(fs::exists(path + "-journal"));
        const std::vector<OnDisk> before = FileAndSideFiles(path);

        EXPECT_EQ(RefusalOf(path),
                  std::vector<std::string>{c.said ? std::string(c.said) : JournalNotApplied(path + "-journal")});
        ExpectAsTheyWere(path, before);
    }
}

TEST(JournalBeside, WhoseHeaderGivesTheFileALengthPastItsPagesIsRefusedAndTheFileKeepsItsSize)
{
    // The journal of a real crash, with one bit of its header damaged: the top bit of the
    // file's page count before the transaction (bytes 16 to 19). Put back, it would leave
    // the file terabytes long, holes past the pages that the file's first page counts,
    // which the integrity check does not read: the journal is refused at once, and the
    // file keeps its size and every byte.
    TempDir dir;
    const std::string path = dir.file("grown.qvo");
    ProjectOfManyMasks(path);
    ASSERT_TRUE(KilledInsideATransaction(path, kLongerMasks));
    std::string journal = FileBytes(path + "-journal");
    ASSERT_GE(journal.size(), 28u);
    journal[16] = static_cast<char>(journal[16] ^ 0x80);
    std::ofstream(path + "-journal", std::ios::binary | std::ios::trunc) << journal;
    const std::uintmax_t size = fs::file_size(path);
    const std::vector<OnDisk> before = FileAndSideFiles(path);

    EXPECT_EQ(RefusalOf(path), std::vector<std::string>{JournalNotApplied(path + "-journal")});
    // Its size first: a file grown by terabytes is not read.
    ASSERT_EQ(fs::file_size(path), size) << "the file grew";
    ExpectAsTheyWere(path, before);
}
