// The engine's locks on an open project file against descriptors of the file opened and
// closed elsewhere in the program (a file chooser telling the type of the files it lists
// does so), against a log that is no longer the file beside the project, against a read-only
// look that took them first, a program launched meanwhile, and projects closed long ago.
#include "project/Database.h"
#include "project/SharedFileLocks.h"
#include "tests/fixtures/TempDir.h"
#include "tests/project/ModelHarness.h"
#include "tests/project/ProjectTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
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

// The locks SQLite holds on an open project are the file description's, not the process's:
// the system names no process as their owner (l_pid -1), where a process's lock names it.
TEST(SharedFileLocks, AreInPlace)
{
    ASSERT_TRUE(ShareFileLocks());
    const struct Case {
        const char* name;
        bool log;
        const char* locked;   // the file asked about
    } cases[] = {
        {"rollback journal, the file", false, ""},
        {"log, the file", true, ""},
        {"log, its index", true, "-shm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const std::string path = dir.file("p.qvo");
        BDD_Connexion db(path, BDD_Connexion::Mode::CreateNew);
        db.ExecuteScript("CREATE TABLE t (x INTEGER);");
        if (c.log)
            db.UseWriteAheadLog();
        db.ExecuteScript("INSERT INTO t VALUES (1);");
        db.BeginRead();
        const int fd = ::open((path + c.locked).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        struct flock asked {};
        asked.l_type = F_WRLCK;
        asked.l_whence = SEEK_SET;
        ASSERT_EQ(::fcntl(fd, F_OFD_GETLK, &asked), 0);
        ::close(fd);
        EXPECT_NE(asked.l_type, F_UNLCK) << "no lock of the open connection was found";
        EXPECT_EQ(asked.l_pid, -1) << "a lock of process " << asked.l_pid;
        db.EndRead();
    }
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

// A read-only look at the file (as the opening of a project, or the look for unsaved work,
// makes) reads it first, the project's own connection joins it, and the look ends first:
// the lock the look took for both stays the project's, and is let go of with it, so that
// the project goes on writing and closing while other programs are still kept out.
TEST(SharedFileLocks, StayTheProjectsWhenAReadOnlyLookThatTookThemFirstEnds)
{
    // A lock left behind makes the project's own writes wait for it: a short wait shows it.
    const auto limit = LockWaitLimit();
    SetLockWaitLimit(std::chrono::seconds(2));
    for (const bool log : {false, true}) {
        SCOPED_TRACE(log ? "log" : "rollback journal");
        test::TempDir dir;
        const std::string path = dir.file("p.qvo");
        {
            BDD_Connexion made(path, BDD_Connexion::Mode::CreateNew);
            made.ExecuteScript("CREATE TABLE t (x INTEGER);");
            if (log)
                made.UseWriteAheadLog();
            made.ExecuteScript("INSERT INTO t VALUES (1);");
            made.CloseAsItIs();
        }
        auto look = std::make_unique<BDD_Connexion>(path, BDD_Connexion::Mode::ReadOnly);
        look->BeginRead();
        BDD_Connexion db(path, BDD_Connexion::Mode::Existing);
        db.BeginRead();
        look->EndRead();
        db.EndRead();
        EXPECT_NO_THROW(db.ExecuteScript("INSERT INTO t VALUES (2);"));
        look.reset();
        db.Begin();
        EXPECT_FALSE(test::AnotherProcessCanWrite(path, "INSERT INTO t VALUES (7);"));
        db.ExecuteScript("INSERT INTO t VALUES (3);");
        EXPECT_NO_THROW(db.Commit());
        EXPECT_TRUE(db.Close());
        EXPECT_FALSE(fs::exists(path + "-wal")) << "the log was not folded in at the close";
        EXPECT_TRUE(test::AnotherProcessCanWrite(path, "INSERT INTO t VALUES (4);"));
        EXPECT_EQ(test::Query(path, "SELECT group_concat(x) FROM t;"), std::vector<std::string>{"1,2,3,4"});
    }
    SetLockWaitLimit(limit);
}

// A program launched while the project is open (a video player, the desktop's opener) is
// no holder of the project's locks: once ours is gone without closing (killed), the file is
// free for another program, however long the launched one lives.
TEST(SharedFileLocks, AreNotHandedToAProgramLaunchedWhileTheProjectIsOpen)
{
    test::TempDir dir;
    const std::string path = dir.file("p.qvo");
    {
        BDD_Connexion made(path, BDD_Connexion::Mode::CreateNew);
        made.ExecuteScript("CREATE TABLE t (x INTEGER);");
    }
    int launched[2];
    ASSERT_EQ(::pipe2(launched, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Another run of this program: it opens the project in the log's mode, writes,
        // launches a program, and is killed.
        pid_t sleeper = 0;
        try {
            BDD_Connexion db(path, BDD_Connexion::Mode::Existing);
            db.UseWriteAheadLog();
            db.ExecuteScript("INSERT INTO t VALUES (1);");
            const char* argv[] = {"sleep", "300", nullptr};
            if (db.journalMode() != BDD_Connexion::JournalMode::WriteAheadLog ||
                posix_spawnp(&sleeper, "sleep", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
                sleeper = 0;
            (void)!::write(launched[1], &sleeper, sizeof sleeper);
            ::_exit(0);
        } catch (...) {
            ::_exit(1);
        }
    }
    ::close(launched[1]);
    pid_t sleeper = 0;
    const bool heard = ::read(launched[0], &sleeper, sizeof sleeper) == static_cast<ssize_t>(sizeof sleeper);
    ::close(launched[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    ASSERT_TRUE(heard && sleeper > 0) << "the other run did not write and launch its program";
    struct Ended {
        pid_t pid;
        ~Ended() { ::kill(pid, SIGKILL); }
    } ended{sleeper};
    ASSERT_TRUE(fs::exists(path + "-wal"));
    EXPECT_EQ(::kill(sleeper, 0), 0) << "the launched program is gone already";
    // Leaving the log's mode needs the file to itself.
    EXPECT_TRUE(test::AnotherProcessCanWrite(path, "INSERT INTO t VALUES (2); PRAGMA journal_mode = DELETE;"));
    EXPECT_EQ(test::Query(path, "SELECT group_concat(x) FROM t;"), std::vector<std::string>{"1,2"});
    EXPECT_FALSE(fs::exists(path + "-wal"));
}

// Projects opened, written and closed one after another, for as long as the program runs:
// nothing of them stays open.
TEST(SharedFileLocks, LeaveNoDescriptorOfAProjectOnceItIsClosed)
{
    test::TempDir dir;
    for (int n = 0; n < 3; ++n) {
        const std::string path = dir.file("p" + std::to_string(n) + ".qvo");
        {
            test::ModelHarness h;
            h.Create(path);
            h.AddLayer(1, 0);
            h.DrawMask(1, 0, {1, 1, 20, 1, 20, 20});
            ASSERT_TRUE(h.project->Commit(ProjectSettings{}));
            h.project->Close();
        }
        test::ModelHarness h;
        ASSERT_EQ(h.Open(path), 1);
        h.DrawMask(1, 5, {2, 2, 22, 2, 22, 22});
        ASSERT_TRUE(h.project->Commit(ProjectSettings{}));
        h.project->Close();
    }
    const fs::path folder = fs::canonical(dir.path());
    std::vector<std::string> left;
    for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
        std::error_code unnamed;
        const fs::path named = fs::read_symlink(fd.path(), unnamed);
        if (!unnamed && named.parent_path() == folder)
            left.push_back(fd.path().filename().string() + " -> " + named.string());
    }
    EXPECT_EQ(left, std::vector<std::string>{});
}
