/*
 * Wraps the system's SQLite file layer so that reads of the main database file that continue one
 * another are served from four windows of up to 256 KiB, each filled by one call; every other call
 * passes to the default layer found at that moment. Open builds each WindowedFile around a file of
 * the real layer, and the engine then calls through kMethods. Read looks in the windows, and
 * otherwise decides whether to fill one. Write, Truncate, Lock, Unlock and ShmLock call Forget
 * first, so no window outlives a change of the file or of its locks. WindowedReadVfsName registers
 * the layer once and gives its name.
 */
#include "project/WindowedReadVfs.h"

#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace ombrelix {

namespace {

// 1 << 18 is 262,144 bytes per window: a request larger than this is never windowed, and a window
// near the file's end is cut to what remains.
constexpr sqlite3_int64 kWindowBytes = sqlite3_int64{1} << 18;
// A table's pages and its index's lie in different places of the file: a window each,
// and a few more.
constexpr int kWindows = 4;
// How many places of the file the reads are followed from.
constexpr int kStreams = 8;

// The system's way to the files, as it is when asked (a test may put another in place).
sqlite3_vfs* Real()
{
    // Asked anew at each call rather than kept, so a layer made the default later is the one used;
    // this layer registers itself as not the default, so the lookup does not find it.
    return sqlite3_vfs_find(nullptr);
}

// A copy of length bytes of the file from start, with start -1 marking it empty; the window with
// the smallest lastUse is refilled first, and bytes keeps a full window's room once filled.
struct Window {
    sqlite3_int64 start = -1;
    sqlite3_int64 length = 0;
    unsigned long long lastUse = 0;
    std::vector<char> bytes;
};

// SQLite allocates szOsFile bytes for each open file and passes them as sqlite3_file*; base comes
// first so those pointers cast to this struct. real is the real layer's file, allocated by Open
// and freed by Close.
struct WindowedFile {
    sqlite3_file base;
    sqlite3_file* real;
    bool mainDatabase;
    Window* windows;
    unsigned long long uses;
    sqlite3_int64 ends[kStreams];  // where the last reads ended
    // The slot of ends that the next read overwrites, so ends holds the ends of the last eight
    // reads, oldest replaced first.
    int nextEnd;
};

sqlite3_file* RealOf(sqlite3_file* f)
{
    return reinterpret_cast<WindowedFile*>(f)->real;
}

// Marks every window empty and every remembered end as none, so the next read neither finds old
// bytes nor counts as going on from an old read; a file without windows only has its ends reset.
void Forget(WindowedFile* f)
{
    if (f->windows)
        for (int i = 0; i < kWindows; ++i)
            f->windows[i].start = -1;
    for (sqlite3_int64& end : f->ends)
        end = -1;
}

int Close(sqlite3_file* file)
{
    auto* f = reinterpret_cast<WindowedFile*>(file);
    // The real file is closed only when its open gave it methods; what Open allocated is freed
    // either way.
    const int rc = f->real->pMethods ? f->real->pMethods->xClose(f->real) : SQLITE_OK;
    std::free(f->real);
    delete[] f->windows;
    f->windows = nullptr;
    return rc;
}

int Read(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset)
{
    auto* f = reinterpret_cast<WindowedFile*>(file);
    sqlite3_file* real = f->real;
    // Files without windows, empty requests and requests larger than one window go to the system
    // as asked.
    if (!f->windows || amount <= 0 || amount > kWindowBytes)
        return real->pMethods->xRead(real, out, amount, offset);
    for (int i = 0; i < kWindows; ++i) {
        Window& w = f->windows[i];
        // A hit needs the whole request inside one window: with a window at 4,096 of length
        // 262,144, a read of 4,096 bytes at 8,192 is copied from its bytes 4,096 to 8,191.
        if (w.start >= 0 && offset >= w.start && offset + amount <= w.start + w.length) {
            w.lastUse = ++f->uses;
            std::memcpy(out, w.bytes.data() + (offset - w.start), static_cast<std::size_t>(amount));
            return SQLITE_OK;
        }
    }
    // A window is read only where a read goes on from where a recent one ended: pages
    // wanted here and there are read alone, as the engine asks for them.
    bool goesOn = false;
    for (const sqlite3_int64 end : f->ends)
        goesOn = goesOn || end == offset;
    // Every read that misses the windows records its end, windowed or not: with pages of 4,096
    // bytes read at 0 and then at 4,096, the second goes on from the first and fills a window.
    f->ends[f->nextEnd] = offset + amount;
    f->nextEnd = (f->nextEnd + 1) % kStreams;
    sqlite3_int64 size = 0;
    // A window is filled only when the file's size is known and the request lies within it, so the
    // window's read never starts past the end.
    if (!goesOn || real->pMethods->xFileSize(real, &size) != SQLITE_OK || offset + amount > size)
        return real->pMethods->xRead(real, out, amount, offset);
    // The least recently used window is refilled; windows never used have lastUse 0 and are taken
    // first.
    Window* window = &f->windows[0];
    for (int i = 1; i < kWindows; ++i)
        if (f->windows[i].lastUse < window->lastUse)
            window = &f->windows[i];
    // Marked empty before its bytes change, so a failure below leaves no window claiming bytes it
    // does not hold.
    window->start = -1;
    // Cut at the file's end: in a file of 1,000,000 bytes, a window filled at 900,000 holds
    // 100,000 bytes.
    window->length = size - offset < kWindowBytes ? size - offset : kWindowBytes;
    try {
        // If the room for a full window cannot be had, the request is read alone.
        window->bytes.resize(static_cast<std::size_t>(kWindowBytes));
    } catch (const std::bad_alloc&) {
        return real->pMethods->xRead(real, out, amount, offset);
    }
    if (real->pMethods->xRead(real, window->bytes.data(), static_cast<int>(window->length), offset) != SQLITE_OK)
        return real->pMethods->xRead(real, out, amount, offset);  // the system says why
    window->start = offset;
    window->lastUse = ++f->uses;
    std::memcpy(out, window->bytes.data(), static_cast<std::size_t>(amount));
    return SQLITE_OK;
}

int Write(sqlite3_file* file, const void* in, int amount, sqlite3_int64 offset)
{
    // A write changes bytes a window may hold, so every window and end is dropped before it.
    Forget(reinterpret_cast<WindowedFile*>(file));
    return RealOf(file)->pMethods->xWrite(RealOf(file), in, amount, offset);
}

int Truncate(sqlite3_file* file, sqlite3_int64 size)
{
    // Bytes past the new end must not be served from a window afterwards.
    Forget(reinterpret_cast<WindowedFile*>(file));
    return RealOf(file)->pMethods->xTruncate(RealOf(file), size);
}

int Sync(sqlite3_file* file, int flags)
{
    return RealOf(file)->pMethods->xSync(RealOf(file), flags);
}

int FileSize(sqlite3_file* file, sqlite3_int64* size)
{
    return RealOf(file)->pMethods->xFileSize(RealOf(file), size);
}

int Lock(sqlite3_file* file, int level)
{
    // Another connection may have written while this one held no lock; forgetting at each change
    // of lock keeps what was read under one lock from being served under another.
    Forget(reinterpret_cast<WindowedFile*>(file));
    return RealOf(file)->pMethods->xLock(RealOf(file), level);
}

int Unlock(sqlite3_file* file, int level)
{
    Forget(reinterpret_cast<WindowedFile*>(file));
    return RealOf(file)->pMethods->xUnlock(RealOf(file), level);
}

int CheckReservedLock(sqlite3_file* file, int* out)
{
    return RealOf(file)->pMethods->xCheckReservedLock(RealOf(file), out);
}

int FileControl(sqlite3_file* file, int op, void* arg)
{
    return RealOf(file)->pMethods->xFileControl(RealOf(file), op, arg);
}

int SectorSize(sqlite3_file* file)
{
    return RealOf(file)->pMethods->xSectorSize(RealOf(file));
}

int DeviceCharacteristics(sqlite3_file* file)
{
    return RealOf(file)->pMethods->xDeviceCharacteristics(RealOf(file));
}

int ShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out)
{
    sqlite3_file* real = RealOf(file);
    // A real layer below version 2 has no shared-memory methods, and the call then answers
    // SQLITE_IOERR instead of calling one.
    return real->pMethods->iVersion >= 2 ? real->pMethods->xShmMap(real, region, size, extend, out) : SQLITE_IOERR;
}

int ShmLock(sqlite3_file* file, int offset, int n, int flags)
{
    // In the log's mode a reader keeps its lock on the file from one read to the next,
    // and another connection may fold the log into the file in between: each read
    // begins and ends with a lock of the shared index, and the windows go with it.
    Forget(reinterpret_cast<WindowedFile*>(file));
    sqlite3_file* real = RealOf(file);
    return real->pMethods->iVersion >= 2 ? real->pMethods->xShmLock(real, offset, n, flags) : SQLITE_IOERR;
}

void ShmBarrier(sqlite3_file* file)
{
    sqlite3_file* real = RealOf(file);
    if (real->pMethods->iVersion >= 2)
        real->pMethods->xShmBarrier(real);
}

int ShmUnmap(sqlite3_file* file, int deleteFlag)
{
    sqlite3_file* real = RealOf(file);
    // With no shared memory on the real layer there is nothing to unmap, so the call succeeds.
    return real->pMethods->iVersion >= 2 ? real->pMethods->xShmUnmap(real, deleteFlag) : SQLITE_OK;
}

// No memory map: every page comes through Read.
int Fetch(sqlite3_file*, sqlite3_int64, int, void** out)
{
    *out = nullptr;
    return SQLITE_OK;
}

int Unfetch(sqlite3_file*, sqlite3_int64, void*)
{
    return SQLITE_OK;
}

const sqlite3_io_methods kMethods = {
    3,        Close,      Read,     Write,    Truncate,  Sync,     FileSize,  Lock,  Unlock, CheckReservedLock,
    FileControl, SectorSize, DeviceCharacteristics, ShmMap, ShmLock, ShmBarrier, ShmUnmap, Fetch, Unfetch,
};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    auto* f = reinterpret_cast<WindowedFile*>(file);
    // pMethods stays null until the open has succeeded: SQLite calls xClose after a failed open
    // only when pMethods is set, so a half-built file never reaches Close.
    f->base.pMethods = nullptr;
    sqlite3_vfs* real = Real();
    // Zeroed room of the default layer's own file size, allocated apart because WindowedFile's
    // size is fixed when this layer is registered.
    f->real = static_cast<sqlite3_file*>(std::calloc(1, static_cast<std::size_t>(real->szOsFile)));
    if (!f->real)
        return SQLITE_NOMEM;
    const int rc = real->xOpen(real, name, f->real, flags, outFlags);
    // A real open that reports success but gives no methods counts as a failure to open.
    if (rc != SQLITE_OK || !f->real->pMethods) {
        if (f->real->pMethods)
            f->real->pMethods->xClose(f->real);
        std::free(f->real);
        f->real = nullptr;
        return rc != SQLITE_OK ? rc : SQLITE_CANTOPEN;
    }
    f->mainDatabase = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    // Only the main database gets windows; when their allocation fails the file has none and every
    // read goes straight through.
    f->windows = f->mainDatabase ? new (std::nothrow) Window[kWindows] : nullptr;
    f->uses = 0;
    f->nextEnd = 0;
    Forget(f);
    f->base.pMethods = &kMethods;
    return SQLITE_OK;
}

int Delete(sqlite3_vfs*, const char* name, int syncDir)
{
    return Real()->xDelete(Real(), name, syncDir);
}

int Access(sqlite3_vfs*, const char* name, int flags, int* out)
{
    return Real()->xAccess(Real(), name, flags, out);
}

int FullPathname(sqlite3_vfs*, const char* name, int n, char* out)
{
    return Real()->xFullPathname(Real(), name, n, out);
}

void* DlOpen(sqlite3_vfs*, const char*)
{
    return nullptr;  // no extensions
}

void DlError(sqlite3_vfs*, int n, char* out)
{
    if (n > 0)
        out[0] = '\0';
}

void (*DlSym(sqlite3_vfs*, void*, const char*))(void)
{
    return nullptr;
}

void DlClose(sqlite3_vfs*, void*) {}

int Randomness(sqlite3_vfs*, int n, char* out)
{
    return Real()->xRandomness(Real(), n, out);
}

int Sleep(sqlite3_vfs*, int microseconds)
{
    return Real()->xSleep(Real(), microseconds);
}

int CurrentTime(sqlite3_vfs*, double* out)
{
    return Real()->xCurrentTime(Real(), out);
}

int GetLastError(sqlite3_vfs*, int n, char* out)
{
    // 0 when the real layer has no xGetLastError.
    return Real()->xGetLastError ? Real()->xGetLastError(Real(), n, out) : 0;
}

int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out)
{
    sqlite3_vfs* real = Real();
    if (real->iVersion >= 2 && real->xCurrentTimeInt64)
        return real->xCurrentTimeInt64(real, out);
    double days = 0;
    const int rc = real->xCurrentTime(real, &days);
    *out = static_cast<sqlite3_int64>(days * 86400000.0);
    return rc;
}

}

const char* WindowedReadVfsName()
{
    static const char* const kName = "ombrelix-windowed-read";
    static std::once_flag once;
    // Registered once, whichever thread asks first; the sqlite3_vfs is static because SQLite keeps
    // its pointer, and makeDflt 0 leaves the default layer as it was.
    std::call_once(once, [] {
        static sqlite3_vfs vfs{};
        sqlite3_vfs* real = Real();
        vfs.iVersion = 2;
        vfs.szOsFile = static_cast<int>(sizeof(WindowedFile));
        // Paths may be as long as the real layer allows.
        vfs.mxPathname = real->mxPathname;
        vfs.zName = kName;
        vfs.xOpen = Open;
        vfs.xDelete = Delete;
        vfs.xAccess = Access;
        vfs.xFullPathname = FullPathname;
        vfs.xDlOpen = DlOpen;
        vfs.xDlError = DlError;
        vfs.xDlSym = DlSym;
        vfs.xDlClose = DlClose;
        vfs.xRandomness = Randomness;
        vfs.xSleep = Sleep;
        vfs.xCurrentTime = CurrentTime;
        vfs.xGetLastError = GetLastError;
        vfs.xCurrentTimeInt64 = CurrentTimeInt64;
        sqlite3_vfs_register(&vfs, 0);
    });
    return kName;
}

}
