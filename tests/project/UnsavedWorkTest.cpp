// The look into a project file left by a run that did not end properly: whether it may
// hold work never saved, and what the look leaves beside the file.

#include "ProjectTestSupport.h"
#include "tests/fixtures/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "project/UnsavedWork.h"

using namespace ombrelix;
using namespace ombrelix::test;
namespace fs = std::filesystem;

TEST(UnsavedWork, IsFoundInTheJournalOrAssumedWhereTheFileCannotBeReadAndTheLookLeavesNoLog)
{
    // A saved project as its last save left it, in the one journal mode or the other, then
    // changed as a case says. A file that cannot be read now counts as holding work: only
    // its opening can tell. Reading a file in the log's mode makes a log beside it; the
    // look removes one it made, and leaves one that was there before as it was.
    TempDir dir;
    enum class Log { None, EmptyBefore, Committed };
    struct Case {
        const char* label;
        bool logMode;
        const char* change;   // run on the file before the look, null for none
        Log log;              // what lies beside the file before the look
        bool lockedElsewhere; // another program holds the whole file during the look
        bool notADatabase;
        bool mayHold, unread;
    };
    const char* const journalRow = "INSERT INTO HISTORY (id, type) VALUES (1, 0);";
    const Case cases[] = {
        {"its last save, the rollback journal's mode", false, nullptr, Log::None, false, false, false, false},
        {"its last save, the log's mode, no log beside it", true, nullptr, Log::None, false, false, false, false},
        {"its last save, an empty log that was there before", true, nullptr, Log::EmptyBefore, false, false, false,
         false},
        {"a journal, the rollback journal's mode", false, journalRow, Log::None, false, false, true, false},
        {"a journal in the log beside it", true, journalRow, Log::Committed, false, false, true, false},
        {"held by another program's lock, the rollback journal's mode", false, nullptr, Log::None, true, false, true,
         true},
        {"held by another program's lock, the log's mode", true, nullptr, Log::None, true, false, true, true},
        {"not a database", false, nullptr, Log::None, false, true, true, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = dir.file("last" + std::to_string(n++) + ".qvo");
        {
            RecordingPrompter quiet;
            Project made(quiet, 10, 64, 48, MEDIAKIND_VIDEO, 25.0f, ProjectSettings{}, path, "/media/clip.avi",
                         "clip.avi");
            ASSERT_TRUE(made.Commit(ProjectSettings{}));
        }
        ASSERT_TRUE(Exec(path, c.logMode ? "PRAGMA journal_mode = WAL;" : "PRAGMA journal_mode = DELETE;"));
        if (c.change)
            ASSERT_TRUE(Exec(path, c.change, c.log == Log::Committed));
        if (c.log == Log::EmptyBefore)
            std::ofstream(path + "-wal", std::ios::binary);
        if (c.notADatabase)
            std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(4096, 'x');
        ASSERT_EQ(fs::exists(path + "-wal"), c.log != Log::None);
        const std::string file = FileBytes(path), log = FileBytes(path + "-wal");
        // The shell's lock: with the log's mode, only a connection that keeps its locks
        // for good keeps readers out.
        std::unique_ptr<AnotherProgramsLock> other;
        if (c.lockedElsewhere)
            other = std::make_unique<AnotherProgramsLock>(
                path, c.logMode ? "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE;" : "BEGIN EXCLUSIVE;");

        bool unread = !c.unread;
        EXPECT_EQ(MayHoldUnsavedWork(path, &unread), c.mayHold);
        EXPECT_EQ(unread, c.unread);
        EXPECT_EQ(MayHoldUnsavedWork(path), c.mayHold);
        other.reset();
        EXPECT_EQ(fs::exists(path + "-wal"), c.log != Log::None) << "the look left the log beside the file otherwise";
        EXPECT_TRUE(FileBytes(path) == file) << "the file changed";
        EXPECT_TRUE(FileBytes(path + "-wal") == log) << "the log changed";
    }
}
