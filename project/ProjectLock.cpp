#include "project/ProjectLock.h"

#include "project/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ombrelix {

namespace {

// Just past the bytes the database engine locks (from 0x40000000, 512 bytes); no page of
// a database file is ever stored there, and an advisory lock changes no byte anyway.
constexpr off_t kLockByte = 0x40000400;

struct flock LockRecord(short type)
{
    struct flock record {};
    record.l_type = type;
    record.l_whence = SEEK_SET;
    record.l_start = kLockByte;
    record.l_len = 1;
    record.l_pid = 0;  // required for locks of an open file description
    return record;
}

}

ProjectLock::Result ProjectLock::Take(const std::string& path, std::unique_ptr<ProjectLock>& lock)
{
    lock.reset();
    const int fd = OpenRegularFile(path, O_RDWR);
    if (fd < 0)
        return HeldElsewhere(path) ? Result::HeldElsewhere : Result::NotTaken;
    struct flock record = LockRecord(F_WRLCK);
    const bool locked = ::fcntl(fd, F_OFD_SETLK, &record) == 0;
    const int error = errno;
    lock.reset(new ProjectLock(fd, locked));
    if (locked)
        return Result::Taken;
    return error == EAGAIN || error == EACCES ? Result::HeldElsewhere : Result::NotTaken;
}

bool ProjectLock::HeldElsewhere(const std::string& path)
{
    const int fd = OpenRegularFile(path, O_RDONLY);
    if (fd < 0)
        return false;
    struct flock record = LockRecord(F_WRLCK);
    const bool held = ::fcntl(fd, F_OFD_GETLK, &record) == 0 && record.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

ProjectLock::~ProjectLock()
{
    ::close(fd_);
}

}
