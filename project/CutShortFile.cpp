// CutShortBesideItsLog and the hold of such a file (declared in Database.h): whether a
// file refused as damaged lost its end, the work being in the log beside it, or is damaged
// where no log reaches.

#include "project/Database.h"

#include <chrono>
#include <memory>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace ombrelix {

namespace {

// The file last told to be cut short, held by a read of the engine's (see
// HoldIfCutShortBesideItsLog). Only the thread of the windows uses it.
std::unique_ptr<BDD_Connexion>& HeldFileCutShort()
{
    static std::unique_ptr<BDD_Connexion> held;
    return held;
}

// Descriptors of a database file given up while such a file was held: closed only with
// the hold, since a close lets go of the locks the hold keeps.
std::vector<int>& ClosedWithTheHold()
{
    static std::vector<int> descriptors;
    return descriptors;
}

}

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

bool HoldIfCutShortBesideItsLog(const std::string& utf8Path)
{
    if (!CutShortBesideItsLog(utf8Path))
        return false;
    // Opened while the refusing connection still holds the file, so that no other program
    // comes between the two; it waits for no lock, and a read it cannot start still keeps
    // the file open.
    LetGoOfFileCutShort();
    try {
        LockWait noWait;
        noWait.limit = [] { return std::chrono::milliseconds(0); };
        auto held = std::make_unique<BDD_Connexion>(utf8Path, BDD_Connexion::Mode::ReadOnly, nullptr, std::move(noWait));
        try {
            held->BeginRead();
        } catch (const BDD_MyException::Erreur&) {
        }
        HeldFileCutShort() = std::move(held);
    } catch (const BDD_MyException::Erreur&) {
    }
    return true;
}

void LetGoOfFileCutShort()
{
    if (std::unique_ptr<BDD_Connexion> held = std::move(HeldFileCutShort()))
        held->CloseAsItIs();
    for (const int fd : std::exchange(ClosedWithTheHold(), {}))
        ::close(fd);
}

void CloseDatabaseDescriptor(int fd)
{
    if (fd < 0)
        return;
    if (HeldFileCutShort())
        ClosedWithTheHold().push_back(fd);
    else
        ::close(fd);
}

}
