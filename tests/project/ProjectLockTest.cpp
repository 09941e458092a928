// One program per project file: the lock one program holds keeps every other off the
// file, whichever process asks, and goes when its holder does.

#include "project/ProjectLock.h"
#include "tests/fixtures/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ombrelix;
using namespace ombrelix::test;

namespace {

// What another process finds when it tries the lock: 0 taken, 1 held elsewhere, 2 not
// taken.
int TakeInAnotherProcess(const std::string& path)
{
    const pid_t child = ::fork();
    if (child == 0) {
        std::unique_ptr<ProjectLock> lock;
        const ProjectLock::Result r = ProjectLock::Take(path, lock);
        ::_exit(r == ProjectLock::Result::Taken ? 0 : r == ProjectLock::Result::HeldElsewhere ? 1 : 2);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}

TEST(ProjectLock, OneHolderAtATime)
{
    TempDir dir;
    const std::string path = dir.file("p.qvo");
    std::ofstream(path) << "project";

    std::unique_ptr<ProjectLock> first;
    ASSERT_EQ(ProjectLock::Take(path, first), ProjectLock::Result::Taken);
    EXPECT_EQ(TakeInAnotherProcess(path), 1);
    EXPECT_TRUE(ProjectLock::HeldElsewhere(path));
    // A second holder in the same process is another holder all the same.
    std::unique_ptr<ProjectLock> second;
    EXPECT_EQ(ProjectLock::Take(path, second), ProjectLock::Result::HeldElsewhere);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->Locked());
    // Closing another descriptor of the file leaves the lock in place.
    second.reset();
    EXPECT_EQ(TakeInAnotherProcess(path), 1);

    // A rename keeps the lock on the file, under its new name.
    const std::string moved = dir.file("moved.qvo");
    ASSERT_EQ(::rename(path.c_str(), moved.c_str()), 0);
    EXPECT_EQ(TakeInAnotherProcess(moved), 1);

    first.reset();
    EXPECT_EQ(TakeInAnotherProcess(moved), 0);
    EXPECT_FALSE(ProjectLock::HeldElsewhere(moved));
    EXPECT_FALSE(ProjectLock::HeldElsewhere(path));   // no such file
    // The file's bytes are not touched.
    std::ifstream in(moved);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "project");
}

TEST(ProjectLock, AFileThatCannotBeWrittenIsNotLocked)
{
    TempDir dir;
    const std::string path = dir.file("folder.qvo");
    std::filesystem::create_directory(path);
    std::unique_ptr<ProjectLock> lock;
    EXPECT_EQ(ProjectLock::Take(path, lock), ProjectLock::Result::NotTaken);
    EXPECT_EQ(ProjectLock::Take(dir.file("absent.qvo"), lock), ProjectLock::Result::NotTaken);
    EXPECT_EQ(lock, nullptr);
}
