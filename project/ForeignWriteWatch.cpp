#include "project/ForeignWriteWatch.h"

#include <sqlite3.h>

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

long long ForeignWriteWatch::DataVersion(sqlite3* db)
{
    sqlite3_stmt* st = nullptr;
    long long value = -1;
    if (sqlite3_prepare_v2(db, "PRAGMA data_version;", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        value = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return value;
}

void ForeignWriteWatch::Settle(sqlite3* db, const std::string& path)
{
    dataVersion_ = DataVersion(db);
    file_ = FileMark::Of(path);
    log_ = FileMark::Of(path + "-wal");
    settled_ = true;
}

ForeignWriteWatch::Change ForeignWriteWatch::Compare(sqlite3* db, const std::string& path) const
{
    Change change;
    if (!settled_)
        return change;
    change.committed = DataVersion(db) != dataVersion_;
    change.fileWritten = FileMark::Of(path) != file_;
    change.logWritten = FileMark::Of(path + "-wal") != log_;
    return change;
}

}
