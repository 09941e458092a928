#include "project/FileInPlace.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ombrelix {

namespace {

// Where the engine takes its locks: on the database file, the bytes from its "pending"
// byte over its "reserved" byte and the range of its shared locks; on the index of the
// log, the byte every connection that has the log open keeps read-locked.
constexpr off_t kDatabaseLocks = 0x40000000;
constexpr off_t kDatabaseLockBytes = 2 + 510;
constexpr off_t kIndexInUse = 128;

// A descriptor of the file at a path that holds a write lock over the given bytes for as
// long as it is open. Where the file cannot be opened for writing, the bytes are only
// looked at. `busy` tells whether another lock was found on them.
class HeldBytes {
public:
    HeldBytes(const std::string& path, off_t start, off_t length)
    {
        fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
        const bool writable = fd_ >= 0;
        if (fd_ < 0)
            fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
        if (fd_ < 0)
            return;  // nothing there, or nothing that is locked
        struct stat st {};
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))
            return;
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = start;
        lock.l_len = length;
        // Locks of the open file description: they meet the engine's locks of every
        // program, ours included, and closing another descriptor of the file drops none.
        if (writable) {
            busy_ = ::fcntl(fd_, F_OFD_SETLK, &lock) != 0;
        } else {
            busy_ = ::fcntl(fd_, F_OFD_GETLK, &lock) != 0 || lock.l_type != F_UNLCK;
        }
    }
    ~HeldBytes()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    HeldBytes(const HeldBytes&) = delete;
    HeldBytes& operator=(const HeldBytes&) = delete;
    bool busy() const { return busy_; }

private:
    int fd_ = -1;
    bool busy_ = false;
};

struct HeldFile {
    explicit HeldFile(const std::string& path)
        : database(path, kDatabaseLocks, kDatabaseLockBytes), index(path + "-shm", kIndexInUse, 1)
    {
    }
    bool busy() const { return database.busy() || index.busy(); }
    HeldBytes database;
    HeldBytes index;
};

}

PutInPlaceResult PutInPlace(const std::string& from, const std::string& to)
{
    PutInPlaceResult result;
    const HeldFile held(to);
    if (held.busy()) {
        result.outcome = PutInPlaceResult::InUse;
        return result;
    }
    const char* const sides[] = {"-journal", "-wal", "-shm"};
    // A folder under such a name cannot go: found before anything is removed.
    for (const char* suffix : sides) {
        struct stat st {};
        if (::lstat((to + suffix).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            result.outcome = PutInPlaceResult::SideFile;
            result.sideFile = to + suffix;
            result.error = EISDIR;
            return result;
        }
    }
    for (const char* suffix : sides) {
        const std::string side = to + suffix;
        if (::unlink(side.c_str()) != 0 && errno != ENOENT) {
            result.outcome = PutInPlaceResult::SideFile;
            result.sideFile = side;
            result.error = errno;
            return result;
        }
    }
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        result.outcome = PutInPlaceResult::Rename;
        result.error = errno;
    }
    return result;
}

}
