#include "project/JournalTrial.h"

#include "project/Database.h"
#include "project/WholeFileCheck.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <thread>
#include <vector>

namespace ombrelix {

namespace {

// What the trial keeps of a file in memory is kept in blocks of this size.
constexpr sqlite3_int64 kBlock = 4096;
// How often, at most, a check under way asks whether to go on.
constexpr std::chrono::milliseconds kAskEvery{40};
// How long a statement that meets another program's lock pauses before it tries again.
constexpr std::chrono::milliseconds kLockRetry{20};

// A file as the trial sees it: the file on the disk, with what the engine wrote, cut or
// deleted of it kept here instead.
struct Overlay {
    bool gone = false;      // deleted within the trial (or hidden from it)
    bool inMemory = false;  // made within the trial: no file on the disk lies behind it
    bool changed = false;   // written or cut: `size` and `blocks` say what it holds
    sqlite3_int64 size = 0;
    // How much of the file on the disk is still read through: nothing past a cut.
    sqlite3_int64 diskPart = 0;
    std::map<sqlite3_int64, std::vector<char>> blocks;  // by block number, kBlock bytes each
};

struct TrialFile {
    sqlite3_file base;
    Overlay* overlay;
    Overlay* own;        // the overlay of a file without a name (the engine's temporary ones)
    sqlite3_file* real;  // the file on the disk, read-only; null when there is none
};

// One trial's way to the files, registered under a name of its own while it lasts: two
// trials share nothing.
struct Trial {
    sqlite3_vfs vfs{};
    sqlite3_vfs* real = nullptr;
    std::string name;
    std::map<std::string, Overlay> files;  // by the names the engine uses
};

Trial& TrialOf(sqlite3_vfs* vfs)
{
    return *static_cast<Trial*>(vfs->pAppData);
}

TrialFile& FileOf(sqlite3_file* file)
{
    return *reinterpret_cast<TrialFile*>(file);
}

// Bytes of the file where no block holds them: from the disk up to the last cut, zeros
// past it.
int FromDisk(TrialFile& f, char* out, sqlite3_int64 n, sqlite3_int64 at)
{
    const sqlite3_int64 fromDisk = f.real ? std::clamp<sqlite3_int64>(f.overlay->diskPart - at, 0, n) : 0;
    std::memset(out + fromDisk, 0, static_cast<std::size_t>(n - fromDisk));
    if (fromDisk == 0)
        return SQLITE_OK;
    const int rc = f.real->pMethods->xRead(f.real, out, static_cast<int>(fromDisk), at);
    return rc == SQLITE_IOERR_SHORT_READ ? SQLITE_OK : rc;  // the rest is zeros, as the engine fills it
}

// From the first write or cut on, the file's size and bytes are kept here.
int StartChanges(TrialFile& f)
{
    Overlay& o = *f.overlay;
    if (o.changed)
        return SQLITE_OK;
    sqlite3_int64 size = 0;
    if (f.real) {
        const int rc = f.real->pMethods->xFileSize(f.real, &size);
        if (rc != SQLITE_OK)
            return rc;
    }
    o.size = o.diskPart = size;
    o.changed = true;
    return SQLITE_OK;
}

int Close(sqlite3_file* file)
{
    TrialFile& f = FileOf(file);
    int rc = SQLITE_OK;
    if (f.real) {
        rc = f.real->pMethods->xClose(f.real);
        delete[] reinterpret_cast<char*>(f.real);
    }
    delete f.own;
    f.real = nullptr;
    f.own = nullptr;
    return rc;
}

int Read(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset)
{
    TrialFile& f = FileOf(file);
    Overlay& o = *f.overlay;
    auto* p = static_cast<char*>(out);
    if (!o.changed) {
        if (f.real)
            return f.real->pMethods->xRead(f.real, out, amount, offset);
        std::memset(p, 0, static_cast<std::size_t>(amount));
        return SQLITE_IOERR_SHORT_READ;
    }
    const sqlite3_int64 end = offset + amount;
    const sqlite3_int64 stop = std::max(offset, std::min(end, o.size));
    for (sqlite3_int64 at = offset; at < stop;) {
        const sqlite3_int64 within = at % kBlock;
        const sqlite3_int64 n = std::min(kBlock - within, stop - at);
        const auto block = o.blocks.find(at / kBlock);
        if (block != o.blocks.end()) {
            std::memcpy(p, block->second.data() + within, static_cast<std::size_t>(n));
        } else {
            const int rc = FromDisk(f, p, n, at);
            if (rc != SQLITE_OK)
                return rc;
        }
        p += n;
        at += n;
    }
    if (stop == end)
        return SQLITE_OK;
    std::memset(p, 0, static_cast<std::size_t>(end - stop));
    return SQLITE_IOERR_SHORT_READ;
}

int Write(sqlite3_file* file, const void* in, int amount, sqlite3_int64 offset)
{
    TrialFile& f = FileOf(file);
    int rc = StartChanges(f);
    if (rc != SQLITE_OK)
        return rc;
    Overlay& o = *f.overlay;
    const auto* p = static_cast<const char*>(in);
    const sqlite3_int64 end = offset + amount;
    try {
        for (sqlite3_int64 at = offset; at < end;) {
            const sqlite3_int64 number = at / kBlock, within = at % kBlock;
            const sqlite3_int64 n = std::min(kBlock - within, end - at);
            auto block = o.blocks.find(number);
            if (block == o.blocks.end()) {
                std::vector<char> bytes(static_cast<std::size_t>(kBlock));
                rc = FromDisk(f, bytes.data(), kBlock, number * kBlock);
                if (rc != SQLITE_OK)
                    return rc;
                block = o.blocks.emplace(number, std::move(bytes)).first;
            }
            std::memcpy(block->second.data() + within, p, static_cast<std::size_t>(n));
            p += n;
            at += n;
        }
    } catch (const std::bad_alloc&) {
        return SQLITE_NOMEM;
    }
    o.size = std::max(o.size, end);
    return SQLITE_OK;
}

int Truncate(sqlite3_file* file, sqlite3_int64 size)
{
    TrialFile& f = FileOf(file);
    const int rc = StartChanges(f);
    if (rc != SQLITE_OK)
        return rc;
    Overlay& o = *f.overlay;
    if (size < o.size) {
        // What lay past the cut reads as zeros should the file grow again.
        o.diskPart = std::min(o.diskPart, size);
        o.blocks.erase(o.blocks.lower_bound((size + kBlock - 1) / kBlock), o.blocks.end());
        const auto last = o.blocks.find(size / kBlock);
        if (last != o.blocks.end())
            std::fill(last->second.begin() + size % kBlock, last->second.end(), '\0');
    }
    o.size = size;
    return SQLITE_OK;
}

int Sync(sqlite3_file*, int)
{
    return SQLITE_OK;
}

int FileSize(sqlite3_file* file, sqlite3_int64* size)
{
    TrialFile& f = FileOf(file);
    if (f.overlay->changed || !f.real) {
        *size = f.overlay->size;
        return SQLITE_OK;
    }
    return f.real->pMethods->xFileSize(f.real, size);
}

// The locks are the real file's: the trial holds it as the playback would.
int Lock(sqlite3_file* file, int level)
{
    sqlite3_file* real = FileOf(file).real;
    return real ? real->pMethods->xLock(real, level) : SQLITE_OK;
}

int Unlock(sqlite3_file* file, int level)
{
    sqlite3_file* real = FileOf(file).real;
    return real ? real->pMethods->xUnlock(real, level) : SQLITE_OK;
}

int CheckReservedLock(sqlite3_file* file, int* out)
{
    sqlite3_file* real = FileOf(file).real;
    if (real)
        return real->pMethods->xCheckReservedLock(real, out);
    *out = 0;
    return SQLITE_OK;
}

// None of the engine's requests reaches the real file (some would write it, a size hint
// for one): the engine goes on without them.
int FileControl(sqlite3_file*, int, void*)
{
    return SQLITE_NOTFOUND;
}

int SectorSize(sqlite3_file* file)
{
    sqlite3_file* real = FileOf(file).real;
    return real ? real->pMethods->xSectorSize(real) : static_cast<int>(kBlock);
}

int DeviceCharacteristics(sqlite3_file* file)
{
    sqlite3_file* real = FileOf(file).real;
    return real ? real->pMethods->xDeviceCharacteristics(real) : 0;
}

// No shared memory and no memory map: the trial's connection reads a file in the log's
// mode in the engine's exclusive locking mode, with the log's index in its own memory.
const sqlite3_io_methods kMethods = {
    1,           Close,      Read,  Write, Truncate,  Sync,    FileSize, Lock, Unlock, CheckReservedLock,
    FileControl, SectorSize, DeviceCharacteristics, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

constexpr int kTemporary = SQLITE_OPEN_DELETEONCLOSE | SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TEMP_JOURNAL |
                           SQLITE_OPEN_TRANSIENT_DB | SQLITE_OPEN_SUBJOURNAL;

int Open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    Trial& trial = TrialOf(vfs);
    TrialFile& f = FileOf(file);
    f.base.pMethods = nullptr;
    f.own = nullptr;
    f.real = nullptr;
    const bool create = (flags & SQLITE_OPEN_CREATE) != 0;
    try {
        if (!name || (flags & kTemporary) != 0) {
            f.own = new Overlay;
            f.own->inMemory = f.own->changed = true;
            f.overlay = f.own;
        } else {
            Overlay& o = trial.files[name];
            f.overlay = &o;
            if (!o.inMemory && !o.gone) {
                int exists = 0;
                int rc = trial.real->xAccess(trial.real, name, SQLITE_ACCESS_EXISTS, &exists);
                if (rc != SQLITE_OK)
                    return rc;
                if (exists) {
                    // Only read, whatever the engine asks for.
                    const int readOnly = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                                                    SQLITE_OPEN_EXCLUSIVE)) |
                                         SQLITE_OPEN_READONLY;
                    f.real = reinterpret_cast<sqlite3_file*>(
                        new char[static_cast<std::size_t>(trial.real->szOsFile)]());
                    rc = trial.real->xOpen(trial.real, name, f.real, readOnly, nullptr);
                    if (rc != SQLITE_OK || !f.real->pMethods) {
                        if (f.real->pMethods)
                            f.real->pMethods->xClose(f.real);
                        delete[] reinterpret_cast<char*>(f.real);
                        f.real = nullptr;
                        return rc != SQLITE_OK ? rc : SQLITE_CANTOPEN;
                    }
                } else {
                    o.gone = true;
                }
            }
            if (o.gone) {
                if (!create)
                    return SQLITE_CANTOPEN;
                o = Overlay{};
                o.inMemory = o.changed = true;
            }
        }
    } catch (const std::bad_alloc&) {
        delete f.own;
        f.own = nullptr;
        return SQLITE_NOMEM;
    }
    // What the engine asked for: a file it may write (it plays a journal back only into
    // one).
    if (outFlags)
        *outFlags = flags;
    f.base.pMethods = &kMethods;
    return SQLITE_OK;
}

int Delete(sqlite3_vfs* vfs, const char* name, int)
{
    Overlay& o = TrialOf(vfs).files[name];
    o = Overlay{};
    o.gone = true;
    return SQLITE_OK;
}

int Access(sqlite3_vfs* vfs, const char* name, int flags, int* out)
{
    Trial& trial = TrialOf(vfs);
    const auto known = trial.files.find(name);
    if (known != trial.files.end() && (known->second.gone || known->second.inMemory)) {
        *out = known->second.gone ? 0 : 1;
        return SQLITE_OK;
    }
    return trial.real->xAccess(trial.real, name, flags, out);
}

sqlite3_vfs* RealOf(sqlite3_vfs* vfs)
{
    return TrialOf(vfs).real;
}

// Registered while it lives.
class RegisteredTrial {
public:
    RegisteredTrial(const std::string& utf8Path, JournalInTrial journal)
    {
        trial_.real = sqlite3_vfs_find(nullptr);
        char self[48];
        std::snprintf(self, sizeof self, "ombrelix-journal-trial-%p", static_cast<void*>(&trial_));
        trial_.name = self;
        sqlite3_vfs& v = trial_.vfs;
        v.iVersion = 1;
        v.szOsFile = static_cast<int>(sizeof(TrialFile));
        v.mxPathname = trial_.real->mxPathname;
        v.zName = trial_.name.c_str();
        v.pAppData = &trial_;
        v.xOpen = Open;
        v.xDelete = Delete;
        v.xAccess = Access;
        v.xFullPathname = [](sqlite3_vfs* s, const char* name, int n, char* out) {
            return RealOf(s)->xFullPathname(RealOf(s), name, n, out);
        };
        // No extensions: the trial's connection loads none.
        v.xDlOpen = [](sqlite3_vfs*, const char*) -> void* { return nullptr; };
        v.xDlError = [](sqlite3_vfs*, int n, char* out) { if (n > 0) out[0] = '\0'; };
        v.xDlSym = [](sqlite3_vfs*, void*, const char*) -> void (*)(void) { return nullptr; };
        v.xDlClose = [](sqlite3_vfs*, void*) {};
        v.xRandomness = [](sqlite3_vfs* s, int n, char* out) { return RealOf(s)->xRandomness(RealOf(s), n, out); };
        v.xSleep = [](sqlite3_vfs* s, int microseconds) { return RealOf(s)->xSleep(RealOf(s), microseconds); };
        v.xCurrentTime = [](sqlite3_vfs* s, double* out) { return RealOf(s)->xCurrentTime(RealOf(s), out); };
        v.xGetLastError = [](sqlite3_vfs* s, int n, char* out) {
            return RealOf(s)->xGetLastError ? RealOf(s)->xGetLastError(RealOf(s), n, out) : 0;
        };
        if (journal == JournalInTrial::Hidden) {
            // Named as the engine names it: after the file's full path.
            std::vector<char> full(static_cast<std::size_t>(trial_.real->mxPathname) + 1);
            if (trial_.real->xFullPathname(trial_.real, utf8Path.c_str(), static_cast<int>(full.size()),
                                           full.data()) == SQLITE_OK)
                trial_.files[std::string(full.data()) + "-journal"].gone = true;
        }
        registered_ = sqlite3_vfs_register(&trial_.vfs, 0) == SQLITE_OK;
    }
    ~RegisteredTrial()
    {
        if (registered_)
            sqlite3_vfs_unregister(&trial_.vfs);
    }
    RegisteredTrial(const RegisteredTrial&) = delete;
    RegisteredTrial& operator=(const RegisteredTrial&) = delete;

    const char* Name() const { return registered_ ? trial_.name.c_str() : nullptr; }

private:
    Trial trial_;
    bool registered_ = false;
};

// The wait for another program's lock, as the project's connections wait, and the
// check's questions whether to go on.
struct Patience {
    const LockWait& wait;
    std::chrono::steady_clock::time_point waitStart{};
    std::chrono::milliseconds limit{0};
    std::chrono::steady_clock::time_point asked = std::chrono::steady_clock::now();
    bool waiting = false;
    bool stopped = false;

    static int OnLock(void* self, int tries)
    {
        auto& p = *static_cast<Patience*>(self);
        const auto now = std::chrono::steady_clock::now();
        if (tries == 0) {
            p.limit = p.wait.limit ? p.wait.limit() : LockWaitLimit();
            p.waitStart = now;
        }
        if (p.limit.count() <= 0 || now - p.waitStart >= p.limit)
            return 0;
        if (!p.waiting) {
            p.waiting = true;
            if (p.wait.shown)
                p.wait.shown(true);
        }
        if (p.wait.goingOn && !p.wait.goingOn()) {
            p.stopped = true;
            return 0;
        }
        std::this_thread::sleep_for(kLockRetry);
        return 1;
    }

    static int OnProgress(void* self)
    {
        auto& p = *static_cast<Patience*>(self);
        const auto now = std::chrono::steady_clock::now();
        if (now - p.asked < kAskEvery || !p.wait.goingOn)
            return 0;
        p.asked = now;
        p.stopped = p.stopped || !p.wait.goingOn();
        return p.stopped ? 1 : 0;
    }

    ~Patience()
    {
        if (waiting && wait.shown)
            wait.shown(false);
    }
};

JournalTrialOutcome Failure(sqlite3* h, int rc, std::string reason, const Patience& patience)
{
    JournalTrialOutcome outcome;
    outcome.reason = std::move(reason);
    if (patience.stopped || (rc & 0xFF) == SQLITE_INTERRUPT)
        outcome.verdict = JournalTrialVerdict::Stopped;
    else if ((rc & 0xFF) == SQLITE_BUSY)
        outcome.verdict = JournalTrialVerdict::Locked;
    else if (EngineRefusesWhatFileHolds(rc))
        outcome.verdict = JournalTrialVerdict::Refused;
    else if (h && ((rc & 0xFF) == SQLITE_IOERR || (rc & 0xFF) == SQLITE_CANTOPEN) && sqlite3_system_errno(h))
        outcome.reason = std::strerror(sqlite3_system_errno(h));  // the system's words where it has some
    return outcome;
}

// Whether the main file of the trial's connection is longer than its first page gives it.
bool LongerThanFirstPageGives(sqlite3* h)
{
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(h, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
        return false;
    sqlite3_int64 size = 0;
    unsigned char header[100];
    if (file->pMethods->xFileSize(file, &size) != SQLITE_OK ||
        file->pMethods->xRead(file, header, sizeof header, 0) != SQLITE_OK)
        return false;  // too short for a header: the integrity check said what it is
    const long long given = LengthFirstPageGives(header, sizeof header);
    return given > 0 && size > given;
}

JournalTrialOutcome Judge(sqlite3* h, JournalInTrial journal, const Patience& patience,
                          const std::function<bool(sqlite3*)>& judge)
{
    // The first read plays the journal back (and the log's index is built in memory).
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(h, kWholeFileCheckSql, -1, &st, nullptr);
    std::string found;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            const auto* text = static_cast<const char*>(sqlite3_column_blob(st, 0));
            found.assign(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
            rc = SQLITE_OK;
        }
    }
    const std::string engineSays = sqlite3_errmsg(h);
    sqlite3_finalize(st);
    if (rc != SQLITE_OK)
        return Failure(h, rc, engineSays, patience);
    JournalTrialOutcome outcome;
    if (found != "ok") {
        outcome.verdict = JournalTrialVerdict::Refused;
        outcome.reason = found;
        return outcome;
    }
    // Only the playback's length is judged: a file another program grew is read no
    // further than its pages, and opens.
    if (journal == JournalInTrial::PlayedBack && LongerThanFirstPageGives(h)) {
        outcome.verdict = JournalTrialVerdict::Overlong;
        outcome.reason = "the file would be longer than its first page gives it";
        return outcome;
    }
    try {
        outcome.verdict = !judge || judge(h) ? JournalTrialVerdict::Sound : JournalTrialVerdict::Refused;
    } catch (const BDD_MyException::ErreurRequete& e) {
        return Failure(h, e.code(), e.reason(), patience);
    }
    return outcome;
}

}

JournalTrialOutcome TryJournal(const std::string& utf8Path, JournalInTrial journal, const LockWait& wait,
                               const std::function<bool(sqlite3*)>& judge)
{
    const RegisteredTrial trial(utf8Path, journal);
    Patience patience{wait};
    if (!trial.Name())
        return Failure(nullptr, SQLITE_NOMEM, "the trial could not be set up", patience);
    sqlite3* h = nullptr;
    int rc = sqlite3_open_v2(utf8Path.c_str(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, trial.Name());
    JournalTrialOutcome outcome;
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(h, 1);
        sqlite3_busy_handler(h, &Patience::OnLock, &patience);
        sqlite3_progress_handler(h, 1000, &Patience::OnProgress, &patience);
        // Read as the project's connections read it, what it holds untrusted; and nothing
        // folded at the close (it would only go to memory, but it costs time).
        sqlite3_db_config(h, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(h, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_db_config(h, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
        sqlite3_db_config(h, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_limit(h, SQLITE_LIMIT_ATTACHED, 0);
        // Before the first read: a file in the log's mode is then read with the log's
        // index in this connection's memory, not in the shared file beside it.
        rc = sqlite3_exec(h, "PRAGMA locking_mode = EXCLUSIVE; PRAGMA cell_size_check = ON;", nullptr, nullptr,
                          nullptr);
    }
    if (rc == SQLITE_OK)
        outcome = Judge(h, journal, patience, judge);
    else
        outcome = Failure(h, rc, h ? sqlite3_errmsg(h) : sqlite3_errstr(rc), patience);
    // Every file of the trial closes here, before its way to them goes.
    sqlite3_close(h);
    return outcome;
}

}
