// Looks into a project file left by a run that did not end properly, without opening it
// as a project: only its journal's last row is read.
#include "project/UnsavedWork.h"

#include "project/Database.h"
#include "project/Tables.h"

#include <sys/stat.h>

#include <chrono>

namespace ombrelix {

bool MayHoldUnsavedWork(const std::string& utf8Path, bool* unread)
{
    struct stat st {};
    const bool logBefore = ::lstat((utf8Path + "-wal").c_str(), &st) == 0;
    bool journal = true;
    bool read = false;
    try {
        // Another program's lock is not waited for: what cannot be read now may hold work.
        LockWait noWait;
        noWait.limit = [] { return std::chrono::milliseconds(0); };
        BDD_Connexion db(utf8Path, BDD_Connexion::Mode::ReadOnly, nullptr, noWait);
        BDD_HISTORY history(db);
        journal = history.MaxId() > 0;
        read = true;
    } catch (const BDD_MyException::Erreur&) {
        journal = true;
    }
    if (unread)
        *unread = !read;
    // Reading a file in the log's mode makes an empty log beside it.
    if (!logBefore)
        DropEmptyLog(utf8Path);
    return journal;
}

}
