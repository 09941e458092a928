#pragma once
// One running program per project file. The program that opens a project holds an
// advisory lock on the file for as long as it is open; another program (another user,
// another configuration) that finds the lock taken refuses the project before it reads or
// writes anything. The lock belongs to an open file description of its own (so closing
// another descriptor of the file never drops it), lies on a byte the database engine
// never locks (so the engine's own locks are left alone), and goes with the process when
// it ends, however it ends.

#include <memory>
#include <string>

namespace ombrelix {

class ProjectLock {
public:
    enum class Result {
        Taken,          // the lock is ours
        HeldElsewhere,  // another program holds it
        NotTaken,       // the file cannot be opened for writing (absent, read-only) or locked
    };

    // Locks the file at path; on Taken, `lock` holds the lock until it is destroyed.
    // Whenever the file could be opened, `lock` keeps its descriptor (locked or not):
    // closing a descriptor of a file drops the locks the database engine holds on it, so
    // that object goes only after the engine's connection to the file closed (or when no
    // connection was made).
    static Result Take(const std::string& path, std::unique_ptr<ProjectLock>& lock);
    // Whether another program holds the lock of the file at path (false when there is no
    // such file). Not for a file this program has a database connection on: the look
    // opens and closes a descriptor of the file.
    static bool HeldElsewhere(const std::string& path);

    ~ProjectLock();
    ProjectLock(const ProjectLock&) = delete;
    ProjectLock& operator=(const ProjectLock&) = delete;

    bool Locked() const { return locked_; }

private:
    ProjectLock(int fd, bool locked) : fd_(fd), locked_(locked) {}
    int fd_;
    bool locked_;
};

}
