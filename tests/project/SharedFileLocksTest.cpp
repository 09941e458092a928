// The engine's locks on an open project file against descriptors of the file opened and
// closed elsewhere in the program (a file chooser telling the type of the files it lists
// does so), and against a log that is no longer the file beside the project.
#include "project/Database.h"
#include "project/SharedFileLocks.h"
#include "tests/fixtures/TempDir.h"
#include "tests/project/ProjectTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace ombrelix;
namespace fs = std::filesystem;

namespace {

// Opens each file and closes it again, read-only and without touching its time, as the
// toolkit's file chooser does with the files of a folder it shows.
void LookAt(const std::string& path, const std::vector<std::string>& suffixes)
{
    for (const std::string& suffix : suffixes) {
        const int fd = ::open((path + suffix).c_str(), O_RDONLY | O_NOATIME | O_CLOEXEC);
        ASSERT_GE(fd, 0) << path + suffix;
        char byte;
        (void)::read(fd, &byte, 1);
        ::close(fd);
    }
}

int Rows(const std::string& path)
{
    const std::vector<std::string> rows = test::Query(path, "SELECT count(*) FROM t;");
    return rows.empty() ? -1 : std::stoi(rows.front());
}

struct LookCase {
    const char* name;
    bool log;                          // the file in the log's mode, else the rollback journal's
    std::vector<std::string> looked;   // the files opened and closed elsewhere in the program
    bool secondConnection;             // another connection of ours opens and closes the file too
};

// One case: ours writes and reads while the files are looked at elsewhere in the program.
void WriteAndReadWhileLookedAt(const LookCase& c, const std::string& path)
{
    BDD_Connexion db(path, BDD_Connexion::Mode::CreateNew);
    db.ExecuteScript("CREATE TABLE t (x INTEGER);");
    if (c.log)
        db.UseWriteAheadLog();
    db.Begin();
    db.ExecuteScript("INSERT INTO t VALUES (1);");
    db.Commit();
    ASSERT_EQ(fs::exists(path + "-wal"), c.log);

    // Ours reads (in the log's mode the connection always does).
    if (!c.log)
        db.BeginRead();
    LookAt(path, c.looked);
    if (c.secondConnection) {
        BDD_Connexion look(path, BDD_Connexion::Mode::ReadOnly);
        look.BeginRead();
        look.EndRead();
    }
    // Another program's read and close leaves the log where it is.
    EXPECT_TRUE(test::AnotherProcessCanWrite(path, "SELECT count(*) FROM t;"));
    EXPECT_EQ(fs::exists(path + "-wal"), c.log);
    if (!c.log) {
        EXPECT_FALSE(test::AnotherProcessCanWrite(path, "INSERT INTO t VALUES (7);"));
        db.EndRead();
    }

    // Ours writes: no other program writes meanwhile.
    db.Begin();
    db.ExecuteScript("INSERT INTO t VALUES (2);");
    LookAt(path, c.looked);
    EXPECT_FALSE(test::AnotherProcessCanWrite(path, "INSERT INTO t VALUES (7);"));
    db.Commit();
    EXPECT_FALSE(db.NoticeWriteElsewhere());
}

}

TEST(SharedFileLocks, AreInPlace)
{
    EXPECT_TRUE(ShareFileLocks());
}

// Before, closing any of those descriptors let go of the process's locks: another
// program then found the file unused, folded the log and deleted it under the open
// connection, and could write while ours was writing.
TEST(SharedFileLocks, OutlastDescriptorsOfTheFileClosedElsewhereAndStillKeepOtherProgramsOut)
{
    const LookCase cases[] = {
        {"log, the file", true, {""}, false},
        {"log, its index", true, {"-shm"}, false},
        {"log, all three files", true, {"", "-wal", "-shm"}, false},
        {"log, all three files and another connection of ours", true, {"", "-wal", "-shm"}, true},
        {"rollback journal, the file", false, {""}, false},
        {"rollback journal, the file and another connection of ours", false, {""}, true},
    };
    for (const LookCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const std::string path = dir.file("p.qvo");
        EXPECT_NO_THROW(WriteAndReadWhileLookedAt(c, path));
        // Once ours is closed, nothing of it holds the file any more.
        EXPECT_TRUE(test::AnotherProcessCanWrite(path, "INSERT INTO t VALUES (3);"));
        EXPECT_EQ(test::Query(path, "SELECT group_concat(x) FROM t;"), std::vector<std::string>{"1,2,3"});
        EXPECT_FALSE(fs::exists(path + "-wal"));
    }
}

// A file deleted while open and another made under its name are two files: the locks on
// the new one keep other programs out of it, whatever became of the old one.
TEST(SharedFileLocks, KeepAFileMadeAnewUnderTheSameNameApartFromTheOldOne)
{
    test::TempDir dir;
    const std::string path = dir.file("p.qvo");
    BDD_Connexion old(path, BDD_Connexion::Mode::CreateNew);
    old.ExecuteScript("CREATE TABLE t (x INTEGER);");
    old.UseWriteAheadLog();
    old.Begin();
    old.ExecuteScript("INSERT INTO t VALUES (1);");
    old.Commit();
    ASSERT_EQ(::unlink(path.c_str()), 0);
    ::unlink((path + "-wal").c_str());
    ::unlink((path + "-shm").c_str());

    BDD_Connexion made(path, BDD_Connexion::Mode::CreateNew);
    made.ExecuteScript("CREATE TABLE t (x INTEGER);");
    made.UseWriteAheadLog();
    made.Begin();
    made.ExecuteScript("INSERT INTO t VALUES (5);");
    made.Commit();
    old.CloseAsItIs();
    made.Begin();
    LookAt(path, {"", "-wal", "-shm"});
    EXPECT_FALSE(test::AnotherProcessCanWrite(path, "INSERT INTO t VALUES (7);"));
    made.Commit();
    EXPECT_EQ(Rows(path), 1);
    EXPECT_TRUE(fs::exists(path + "-wal"));
}

// The locks of a file go through one description whichever connection of ours locked it
// first: a read-only look that came first must not leave the project's own connection
// unable to take its write locks.
TEST(SharedFileLocks, LetTheProjectWriteAfterAReadOnlyLookLockedTheFileFirst)
{
    for (const bool log : {false, true}) {
        SCOPED_TRACE(log ? "log" : "rollback journal");
        test::TempDir dir;
        const std::string path = dir.file("p.qvo");
        {
            BDD_Connexion made(path, BDD_Connexion::Mode::CreateNew);
            made.ExecuteScript("CREATE TABLE t (x INTEGER);");
            if (log)
                made.UseWriteAheadLog();
            made.Begin();
            made.ExecuteScript("INSERT INTO t VALUES (1);");
            made.Commit();
            made.CloseAsItIs();
        }
        BDD_Connexion look(path, BDD_Connexion::Mode::ReadOnly);
        look.BeginRead();
        BDD_Connexion db(path, BDD_Connexion::Mode::Existing);
        look.EndRead();
        EXPECT_NO_THROW({
            db.Begin();
            db.ExecuteScript("INSERT INTO t VALUES (2);");
            db.Commit();
        });
        look.CloseAsItIs();
        db.Begin();
        LookAt(path, {""});
        EXPECT_FALSE(test::AnotherProcessCanWrite(path, "INSERT INTO t VALUES (7);"));
        db.Commit();
        db.CloseAsItIs();
        EXPECT_EQ(test::Query(path, "SELECT group_concat(x) FROM t;"), std::vector<std::string>{"1,2"});
    }
}
