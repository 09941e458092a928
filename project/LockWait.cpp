// A connection's wait for another program's lock: SQLite's busy handler, which tries
// again now and then for as long as the connection's LockWait allows, and says when the
// wait begins and ends.

#include "project/Database.h"

#include <sqlite3.h>

#include <atomic>
#include <thread>

namespace ombrelix {

namespace {

std::atomic<long long> lockWaitLimitMs{10000};

// How long a waiting statement pauses between two tries.
constexpr std::chrono::milliseconds kLockRetry{20};

}

std::chrono::milliseconds LockWaitLimit()
{
    return std::chrono::milliseconds(lockWaitLimitMs.load());
}

void SetLockWaitLimit(std::chrono::milliseconds limit)
{
    lockWaitLimitMs = limit.count();
}

namespace BDD_MyException {

bool LockedElsewhere(const Erreur& failure)
{
    const auto* statement = dynamic_cast<const ErreurRequete*>(&failure);
    return statement && ((statement->code() & 0xff) == SQLITE_BUSY || statement->Stopped());
}

bool WaitStopped(const Erreur& failure)
{
    const auto* statement = dynamic_cast<const ErreurRequete*>(&failure);
    return statement && statement->Stopped();
}

}

int BDD_Connexion::WaitForLock(void* self, int tries)
{
    auto* db = static_cast<BDD_Connexion*>(self);
    const auto now = std::chrono::steady_clock::now();
    if (tries == 0 || !db->waiting_)
        db->waitLimit_ = db->wait_.limit ? db->wait_.limit() : LockWaitLimit();
    if (db->waitLimit_.count() <= 0)
        return 0;
    if (tries == 0 || !db->waiting_) {
        db->waitStart_ = now;
        db->waitStopped_ = false;
        if (!db->waiting_) {
            db->waiting_ = true;
            if (db->wait_.shown)
                db->wait_.shown(true);
        }
    }
    if (now - db->waitStart_ >= db->waitLimit_)
        return 0;
    if (db->wait_.goingOn && !db->wait_.goingOn()) {
        db->waitStopped_ = true;
        return 0;
    }
    std::this_thread::sleep_for(kLockRetry);
    return 1;
}

void BDD_Connexion::WaitOver()
{
    if (!waiting_)
        return;
    waiting_ = false;
    if (wait_.shown)
        wait_.shown(false);
}

}
