/*
 * Records how a database file and its "-wal" log stand on disk, and later tells what changed.
 * Settle stores the engine's data version with a FileMark of each file; Compare, once settled,
 * takes fresh marks and checks them against the stored ones. The file must match exactly, while
 * the log only needs SameContent.
 */
#include "project/ForeignWriteWatch.h"

#include "project/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ombrelix {

bool ForeignWriteWatch::FileMark::operator==(const FileMark& other) const
{
    return exists == other.exists && device == other.device && inode == other.inode && size == other.size &&
           modifiedSeconds == other.modifiedSeconds && modifiedNanoseconds == other.modifiedNanoseconds &&
           head == other.head;
}

bool ForeignWriteWatch::FileMark::SameContent(const FileMark& other) const
{
    if (*this == other)
        return true;
    // Both exist, with the same device and inode, and both are empty: a log truncated to nothing
    // again at a later time counts as unchanged.
    return exists && other.exists && device == other.device && inode == other.inode && size == 0 && other.size == 0;
}

ForeignWriteWatch::FileMark ForeignWriteWatch::FileMark::Of(const std::string& path, std::size_t headBytes)
{
    FileMark mark;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return mark;
    mark.exists = true;
    mark.device = st.st_dev;
    mark.inode = st.st_ino;
    mark.size = st.st_size;
    mark.modifiedSeconds = st.st_mtim.tv_sec;
    mark.modifiedNanoseconds = st.st_mtim.tv_nsec;
    const int fd = headBytes > 0 ? OpenRegularFile(path, O_RDONLY) : -1;
    if (fd >= 0) {
        mark.head.resize(headBytes);
        const ssize_t got = ::pread(fd, mark.head.data(), headBytes, 0);
        // A failed pread returns -1 and leaves an empty head. A short read keeps only what was
        // read: a 10-byte log keeps 10 of 32 bytes.
        mark.head.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        ::close(fd);
    }
    return mark;
}

void ForeignWriteWatch::Settle(long long dataVersion, const std::string& path)
{
    dataVersion_ = dataVersion;
    file_ = FileMark::Of(path);
    log_ = FileMark::Of(path + "-wal", kLogHead);
    settled_ = true;
}

ForeignWriteWatch::Change ForeignWriteWatch::Compare(long long dataVersion, const std::string& path) const
{
    Change change;
    // Before any Settle, every flag stays false.
    if (!settled_)
        return change;
    change.fileWritten = FileMark::Of(path) != file_;
    change.logWritten = !FileMark::Of(path + "-wal", kLogHead).SameContent(log_);
    // A moved data version counts as a commit only together with a change in the file or its log.
    change.committed = dataVersion != dataVersion_ && (change.fileWritten || change.logWritten);
    return change;
}

}
