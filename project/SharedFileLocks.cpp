#include "project/SharedFileLocks.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <pthread.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace ombrelix {

namespace {

using OpenCall = int (*)(const char*, int, int);
using CloseCall = int (*)(int);
using FcntlCall = int (*)(int, int, ...);

OpenCall systemOpen = nullptr;
CloseCall systemClose = nullptr;
FcntlCall systemFcntl = nullptr;

struct FileId {
    dev_t device;
    ino_t inode;
    bool operator<(const FileId& other) const
    {
        return device != other.device ? device < other.device : inode < other.inode;
    }
};

// The description every lock of one file goes through, and SQLite's descriptors of the
// file that locked through it.
struct LockDescription {
    int fd = -1;
    std::set<int> users;
};

// A log or its index SQLite opened: its name, and the database file that name was beside
// then.
struct OpenLog {
    std::string path;
    FileId database;
};

struct Registry {
    std::mutex guard;
    std::map<FileId, LockDescription> byFile;
    std::map<int, FileId> lockers;   // SQLite's descriptor -> its file
    std::map<int, OpenLog> logs;     // SQLite's descriptors of logs and of their indexes
};

Registry& TheRegistry()
{
    static Registry* registry = new Registry;  // never destroyed: SQLite may close files at exit
    return *registry;
}

bool EndsWith(const char* text, const char* end)
{
    const std::string t(text), e(end);
    return t.size() >= e.size() && t.compare(t.size() - e.size(), e.size(), e) == 0;
}

int SharedOpen(const char* path, int flags, int mode)
{
    const int fd = systemOpen(path, flags, mode);
    if (fd >= 0 && path && (EndsWith(path, "-wal") || EndsWith(path, "-shm"))) {
        const std::string log(path);
        struct stat database {};
        if (::stat(log.substr(0, log.size() - 4).c_str(), &database) == 0) {
            Registry& r = TheRegistry();
            std::lock_guard<std::mutex> lock(r.guard);
            r.logs[fd] = OpenLog{log, FileId{database.st_dev, database.st_ino}};
        }
    }
    return fd;
}

// Forgets `fd` as one of SQLite's; the description of its file is closed with the last.
void Forget(Registry& r, int fd)
{
    r.logs.erase(fd);
    const auto locker = r.lockers.find(fd);
    if (locker == r.lockers.end())
        return;
    const auto file = r.byFile.find(locker->second);
    r.lockers.erase(locker);
    if (file == r.byFile.end())
        return;
    file->second.users.erase(fd);
    if (file->second.users.empty()) {
        ::close(file->second.fd);
        r.byFile.erase(file);
    }
}

int SharedClose(int fd)
{
    {
        Registry& r = TheRegistry();
        std::lock_guard<std::mutex> lock(r.guard);
        Forget(r, fd);
    }
    return systemClose(fd);
}

// A description of `fd`'s file of its own, for the locks of all SQLite's descriptors of it.
// A write lock needs one open for writing, whichever descriptor locked first (a read-only
// look at the file may come before the project's own connection): the file is opened
// anew for reading and writing where it allows that; otherwise (a file this program may
// only read, and so only ever read-locks) the descriptor is duplicated.
int OpenForLocks(int fd, const FileId& id)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const int opened = ::open(self.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (opened >= 0) {
        struct stat st {};
        if (::fstat(opened, &st) == 0 && st.st_dev == id.device && st.st_ino == id.inode)
            return opened;
        ::close(opened);
    }
    return ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

// The description to lock `fd`'s file through, -1 (errno set) when there is none to be had.
int LockDescriptionOf(Registry& r, int fd)
{
    const auto known = r.lockers.find(fd);
    if (known != r.lockers.end())
        return r.byFile[known->second].fd;
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return -1;
    const FileId id{st.st_dev, st.st_ino};
    LockDescription& description = r.byFile[id];
    if (description.fd < 0) {
        description.fd = OpenForLocks(fd, id);
        if (description.fd < 0) {
            const int error = errno;
            r.byFile.erase(id);
            errno = error;
            return -1;
        }
    }
    description.users.insert(fd);
    r.lockers[fd] = id;
    return description.fd;
}

int SharedFcntl(int fd, int command, ...)
{
    va_list args;
    va_start(args, command);
    if (command != F_SETLK && command != F_SETLKW && command != F_GETLK) {
        // SQLite's other uses: reading and setting the descriptor's flags.
        const long argument = (command == F_GETFD || command == F_GETFL) ? 0 : va_arg(args, long);
        va_end(args);
        return systemFcntl(fd, command, argument);
    }
    struct flock* asked = va_arg(args, struct flock*);
    va_end(args);
    const int ofdCommand = command == F_SETLK ? F_OFD_SETLK : command == F_SETLKW ? F_OFD_SETLKW : F_OFD_GETLK;
    struct flock lock = *asked;
    lock.l_pid = 0;   // the system asks it of these locks
    int description = -1;
    Registry& r = TheRegistry();
    {
        std::unique_lock<std::mutex> held(r.guard);
        description = LockDescriptionOf(r, fd);
        if (description < 0)
            return -1;
        // A lock that waits is not taken under the registry's guard (SQLite's own never
        // wait): the description stays open meanwhile, since SQLite closes no descriptor
        // of a file it is locking.
        if (ofdCommand != F_OFD_SETLKW) {
            const int rc = ::fcntl(description, ofdCommand, &lock);
            if (rc == 0 && command == F_GETLK)
                *asked = lock;
            return rc;
        }
    }
    return ::fcntl(description, ofdCommand, &lock);
}

// A child made by fork has the parent's descriptors but is another program: its own
// connections lock through descriptions of its own, not through its parent's.
void PrepareFork()
{
    TheRegistry().guard.lock();
}

void AfterForkInParent()
{
    TheRegistry().guard.unlock();
}

void AfterForkInChild()
{
    Registry& r = TheRegistry();
    for (auto& file : r.byFile)
        ::close(file.second.fd);
    r.byFile.clear();
    r.lockers.clear();
    r.guard.unlock();
}

bool SystemHasDescriptionLocks()
{
    FILE* probe = std::tmpfile();
    if (!probe)
        return false;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const bool works = ::fcntl(::fileno(probe), F_OFD_GETLK, &lock) == 0;
    std::fclose(probe);
    return works;
}

bool Install()
{
    sqlite3_vfs* vfs = sqlite3_vfs_find("unix");
    if (!vfs || vfs->iVersion < 3 || !vfs->xGetSystemCall || !vfs->xSetSystemCall)
        return false;
    systemOpen = reinterpret_cast<OpenCall>(vfs->xGetSystemCall(vfs, "open"));
    systemClose = reinterpret_cast<CloseCall>(vfs->xGetSystemCall(vfs, "close"));
    systemFcntl = reinterpret_cast<FcntlCall>(vfs->xGetSystemCall(vfs, "fcntl"));
    if (!systemOpen || !systemClose || !systemFcntl)
        return false;
    TheRegistry();
    pthread_atfork(&PrepareFork, &AfterForkInParent, &AfterForkInChild);
    // The calls are shared by all of SQLite's files of the system's kind. The logs are
    // followed whatever the locks.
    if (vfs->xSetSystemCall(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(&SharedOpen)) != SQLITE_OK ||
        vfs->xSetSystemCall(vfs, "close", reinterpret_cast<sqlite3_syscall_ptr>(&SharedClose)) != SQLITE_OK)
        return false;
    return SystemHasDescriptionLocks() &&
           vfs->xSetSystemCall(vfs, "fcntl", reinterpret_cast<sqlite3_syscall_ptr>(&SharedFcntl)) == SQLITE_OK;
}

// In place before main, so that no file SQLite opens has ever been locked otherwise.
[[maybe_unused]] const bool kShared = ShareFileLocks();

}

bool ShareFileLocks()
{
    static const bool installed = Install();
    return installed;
}

namespace {

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}

std::string SideFileLeft(const std::string& databasePath)
{
    // Only the side files of the file now at that path: a file deleted, or put aside, with
    // its log still open by a connection of ours, is no longer the one asked about.
    struct stat database {};
    if (::stat(databasePath.c_str(), &database) != 0)
        return std::string();
    const FileId asked{database.st_dev, database.st_ino};
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.guard);
    for (const auto& log : r.logs) {
        if (log.second.database < asked || asked < log.second.database ||
            (log.second.path != databasePath + "-wal" && log.second.path != databasePath + "-shm"))
            continue;
        struct stat open {}, named {};
        if (::fstat(log.first, &open) != 0 || open.st_nlink == 0 || ::stat(log.second.path.c_str(), &named) != 0 ||
            !SameFile(named, open))
            return log.second.path;
    }
    return std::string();
}

bool OpenLogIsBeside(const std::string& databasePath)
{
    return SideFileLeft(databasePath).empty();
}

bool SideFileIsOpen(const std::string& sideFilePath, unsigned long long databaseDevice,
                    unsigned long long databaseInode)
{
    struct stat named {};
    if (::lstat(sideFilePath.c_str(), &named) != 0 || !S_ISREG(named.st_mode))
        return false;
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.guard);
    for (const auto& log : r.logs) {
        struct stat open {};
        if (log.second.path == sideFilePath && log.second.database.device == databaseDevice &&
            log.second.database.inode == databaseInode && ::fstat(log.first, &open) == 0 && SameFile(named, open))
            return true;
    }
    return false;
}

}
