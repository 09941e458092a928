// CutShortBesideItsLog (declared in Database.h): whether a file refused as damaged lost
// its end, the work being in the log beside it, or is damaged where no log reaches.

#include "project/Database.h"

#include <sys/stat.h>

namespace ombrelix {

bool CutShortBesideItsLog(const std::string& utf8Path)
{
    const LogCommits log = ReadLogCommits(utf8Path + "-wal");
    if (!log.any || log.pageSize == 0)
        return false;
    // Only its length is asked of the file: a descriptor of it, once closed, would let go
    // of every lock the engine holds on it for this process, and another program could
    // then fold the log into what is left of the file and delete it.
    struct stat st {};
    if (::stat(utf8Path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const std::uint32_t pages = log.firstPageDeclares != 0 ? log.firstPageDeclares : log.pages;
    // The pages the file holds whole; the engine reads the rest of the database from the
    // log, and a page it finds in neither is lost with the file's end.
    const long long whole = static_cast<long long>(st.st_size) / log.pageSize;
    if (static_cast<long long>(pages) - whole > static_cast<long long>(log.pagesHeld.size()))
        return true;  // more pages missing than the log holds at all
    for (long long page = whole + 1; page <= static_cast<long long>(pages); ++page)
        if (log.pagesHeld.count(static_cast<std::uint32_t>(page)) == 0)
            return true;
    return false;
}

}
