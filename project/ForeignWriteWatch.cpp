#include "project/ForeignWriteWatch.h"

#include <sys/stat.h>

namespace ombrelix {

bool ForeignWriteWatch::FileMark::operator==(const FileMark& other) const
{
    return exists == other.exists && device == other.device && inode == other.inode && size == other.size &&
           modifiedSeconds == other.modifiedSeconds && modifiedNanoseconds == other.modifiedNanoseconds;
}

ForeignWriteWatch::FileMark ForeignWriteWatch::FileMark::Of(const std::string& path)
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
    return mark;
}

void ForeignWriteWatch::Settle(long long dataVersion, const std::string& path)
{
    dataVersion_ = dataVersion;
    file_ = FileMark::Of(path);
    log_ = FileMark::Of(path + "-wal");
    settled_ = true;
}

ForeignWriteWatch::Change ForeignWriteWatch::Compare(long long dataVersion, const std::string& path) const
{
    Change change;
    if (!settled_)
        return change;
    change.committed = dataVersion != dataVersion_;
    change.fileWritten = FileMark::Of(path) != file_;
    change.logWritten = FileMark::Of(path + "-wal") != log_;
    return change;
}

}
