// The check of a project file as a whole, and the windowed reads it walks the file with.

#include "CountingVfs.h"
#include "ProjectTestSupport.h"
#include "project/Database.h"
#include "project/WholeFileCheck.h"
#include "project/WindowedReadVfs.h"
#include "tests/fixtures/TempDir.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>

#include <vector>

using namespace ombrelix;
using namespace ombrelix::test;

namespace {

// A database of `rows` rows of numbers, each padded so that the table takes many pages,
// in the write-ahead log's mode.
void WriteNumbers(const std::string& path, int rows)
{
    ASSERT_TRUE(Exec(path, "PRAGMA journal_mode = WAL;"
                           "CREATE TABLE numbers (n INTEGER, padding BLOB);"
                           "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < " +
                               std::to_string(rows) + ") INSERT INTO numbers SELECT i, zeroblob(200) FROM r;"));
}

long long SumThrough(BDD_Connexion& db)
{
    Statement st(db, "SELECT sum(n) FROM numbers;");
    return st.Step() ? st.ColumnInt64(0) : -1;
}

}

TEST(WholeFileCheck, AStopAskedForIsAStopEvenWhenTheVerdictCameMeanwhile)
{
    // The verdict comes in while the window is asked whether to go on, and the window
    // says no: what was asked to stop does not go on, whatever the verdict.
    TempDir dir;
    const std::string path = dir.file("sound.db");
    WriteNumbers(path, 100);
    CountingVfs disk;
    disk.HoldOtherThreads();
    WholeFileCheck check(path);
    const WholeFileCheck::Verdict answer = check.Wait([&] {
        disk.ReleaseOtherThreads();
        disk.WaitForAnotherThreadsClose();  // the check has read the file to its end
        return false;
    });
    EXPECT_EQ(answer, WholeFileCheck::Verdict::Stopped);
}

TEST(WholeFileCheck, LeavesTheLocksOfTheProcesssReadersAsTheyAre)
{
    // A reader of this process holds the file (a statement of the load is under way)
    // while the check reads it ahead and judges it: after the verdict another program
    // still cannot write to the file, as before the check.
    TempDir dir;
    const std::string path = dir.file("read.db");
    ASSERT_TRUE(Exec(path, "CREATE TABLE MISC (key TEXT, value TEXT); INSERT INTO MISC VALUES ('version', '1');"
                           "INSERT INTO MISC VALUES ('alpha', '2');"));
    ASSERT_TRUE(AnotherProcessCanWrite(path));
    BDD_Connexion reader(path, BDD_Connexion::Mode::ReadOnly);
    Statement st(reader, "SELECT key FROM MISC;");
    ASSERT_TRUE(st.Step());
    ASSERT_FALSE(AnotherProcessCanWrite(path));
    WholeFileCheck check(path);
    ASSERT_EQ(check.Wait({}), WholeFileCheck::Verdict::Sound);
    EXPECT_FALSE(AnotherProcessCanWrite(path)) << "another program wrote to the file under the reader";
}

TEST(WindowedReads, EachReadSeesTheFileAsItIsThenInTheLogsMode)
{
    // A reader in the log's mode keeps its lock on the file from one read to the next;
    // meanwhile another connection changes every row and folds its log into the file.
    // The next read sees the new rows, not the windows of the file the first one read.
    TempDir dir;
    const std::string path = dir.file("numbers.db");
    constexpr int kRows = 2500;  // some 600 KB: the file fits in the windows
    WriteNumbers(path, kRows);
    const long long sum = 1LL * kRows * (kRows + 1) / 2;
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "SELECT count(*) FROM numbers;", nullptr, nullptr, nullptr), SQLITE_OK);
    BDD_Connexion reader(path, BDD_Connexion::Mode::ReadOnly, WindowedReadVfsName());
    ASSERT_EQ(SumThrough(reader), sum);
    EXPECT_EQ(sqlite3_exec(writer, "UPDATE numbers SET n = n + 1; PRAGMA wal_checkpoint(TRUNCATE);", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    EXPECT_EQ(SumThrough(reader), sum + kRows);
    sqlite3_close(writer);
}

TEST(WholeFileCheck, JudgesOnlyTheFileItWasGiven)
{
    // The check is given the file the project's connection has open; the path may name
    // another file by the time the check opens it (one put in its place), which it then
    // refuses to judge in the other's stead.
    TempDir dir;
    const std::string path = dir.file("given.db");
    const std::string other = dir.file("other.db");
    WriteNumbers(path, 10);
    WriteNumbers(other, 10);
    struct stat given {}, another {};
    ASSERT_EQ(::stat(path.c_str(), &given), 0);
    ASSERT_EQ(::stat(other.c_str(), &another), 0);
    const struct Case {
        const char* label;
        unsigned long long device, inode;
        WholeFileCheck::Verdict verdict;
    } cases[] = {
        {"the file at the path", given.st_dev, given.st_ino, WholeFileCheck::Verdict::Sound},
        {"another file", another.st_dev, another.st_ino, WholeFileCheck::Verdict::Replaced},
        {"the same inode on another device", given.st_dev + 1, given.st_ino, WholeFileCheck::Verdict::Replaced},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WholeFileCheck check(path, c.device, c.inode);
        EXPECT_EQ(check.Wait({}), c.verdict);
    }
}

TEST(WholeFileCheck, WaitsForAnotherProgramsLockUntilStopped)
{
    // Another program holds the file: the check waits for it (it says so) rather than
    // judging the file unreadable at once, and a stop ends the wait. While it says it
    // waits, it has no verdict yet, through several looks of the window: the Stopped that
    // the wait returns is the stop's, not one that a verdict of its own came before.
    TempDir dir;
    const std::string path = dir.file("locked.db");
    ASSERT_TRUE(Exec(path, "CREATE TABLE numbers (n INTEGER); INSERT INTO numbers VALUES (1);"));
    AnotherProgramsLock other(path);
    ASSERT_TRUE(other.Held());
    {
        WholeFileCheck check(path);
        constexpr int kLooksWhileWaiting = 3;
        int looksWhileWaiting = 0;
        std::vector<WholeFileCheck::Verdict> seenWhileWaiting;
        const WholeFileCheck::Verdict verdict = check.Wait([&] {
            if (check.WaitingForLock()) {
                ++looksWhileWaiting;
                seenWhileWaiting.push_back(check.Peek());
            }
            return looksWhileWaiting < kLooksWhileWaiting;
        });
        EXPECT_EQ(seenWhileWaiting, std::vector<WholeFileCheck::Verdict>(kLooksWhileWaiting,
                                                                         WholeFileCheck::Verdict::Running));
        EXPECT_EQ(verdict, WholeFileCheck::Verdict::Stopped);
        EXPECT_EQ(check.Peek(), WholeFileCheck::Verdict::Stopped);
    }

    // The stop itself ends the wait: with no limit to the wait, nothing else could. The
    // check above has ended its thread first: a child forked beside a running thread can
    // inherit a lock that thread held, and wait on it for good.
    EXPECT_TRUE(FinishesInAChild([&] {
        SetLockWaitLimit(std::chrono::hours(24));
        WholeFileCheck stopped(path);
        return stopped.Wait([&] { return !stopped.WaitingForLock(); }) == WholeFileCheck::Verdict::Stopped;
    }));
}

TEST(WholeFileCheck, ReadsAheadNoFurtherThanTheFirstPageGivesTheFile)
{
    // Another program grew a sound file by a terabyte of holes: its size, not its pages.
    // The engine reads only the pages its first page counts, and so does the read-ahead:
    // the file is judged sound once those are read (a read-ahead that goes past them is
    // stopped at once, rather than left to read the holes for an hour).
    TempDir dir;
    const std::string path = dir.file("grown.db");
    WriteNumbers(path, 2000);
    ASSERT_FALSE(std::filesystem::exists(path + "-wal"));
    const auto length = static_cast<long long>(std::filesystem::file_size(path));
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(length) + (std::uintmax_t{1} << 40));
    WholeFileCheck check(path);
    EXPECT_EQ(check.Wait([&] { return check.ReadAheadSoFar() <= length; }), WholeFileCheck::Verdict::Sound);
    EXPECT_EQ(check.ReadAheadSoFar(), length);
}

TEST(WholeFileCheck, TakesTheLengthOfAFileFromItsFirstPageOnlyWhereTheEngineKeptIt)
{
    // Files of every page size the engine writes: their first page gives their length. A
    // page count an older engine left behind (its change counter moved on without it), or
    // a file that is no database, gives none.
    TempDir dir;
    enum class Change { None, CountOutOfDate, NoDatabase };
    const struct Case {
        const char* label;
        int pageSize;
        Change change;
        bool given;
    } cases[] = {
        {"pages of 512 bytes", 512, Change::None, true},
        {"pages of 4096 bytes", 4096, Change::None, true},
        {"pages of 65536 bytes (written as 1)", 65536, Change::None, true},
        {"a page count out of date", 4096, Change::CountOutOfDate, false},
        {"no database", 4096, Change::NoDatabase, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = dir.file("length" + std::to_string(n++) + ".db");
        ASSERT_TRUE(Exec(path, "PRAGMA page_size = " + std::to_string(c.pageSize) +
                                   "; CREATE TABLE t (x BLOB); INSERT INTO t VALUES (zeroblob(300000));"));
        std::string first = FileBytes(path).substr(0, 100);
        ASSERT_EQ(first.size(), 100u);
        if (c.change == Change::CountOutOfDate)
            PutBigEndian(first, 24, 4, BigEndian(first, 24, 4) + 1);
        if (c.change == Change::NoDatabase)
            first.replace(0, 16, "Ombrelix format.");
        const long long given =
            LengthFirstPageGives(reinterpret_cast<const unsigned char*>(first.data()), first.size());
        EXPECT_EQ(given, c.given ? static_cast<long long>(std::filesystem::file_size(path)) : 0);
    }
}
