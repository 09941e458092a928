/*
 * Registers as SQLite's default a file layer that passes every call to the VFS that was the
 * default when the first instance was made, except that its files get version 1 I/O methods, which
 * carry no shared-memory entries. The constructor fills one static Layer once, sizing each file
 * slot to hold the File header with the real file object right after it, and registers the layer
 * as default. Open places the real file in that trailing space, and each I/O method reaches it
 * through the header's pointer. The destructor puts back the default that stood when that instance
 * was made.
 */
#pragma once
// The default file layer as it stands on a file system that gives no shared memory:
// everything, the locks included, is handed to the layer it replaces, but SQLite cannot
// keep its write-ahead log there, so a project file stays in the rollback journal's mode
// for good. It stands in as the default while it lives; the files opened meanwhile keep
// using it after (its tables are never freed).

#include <sqlite3.h>

namespace ombrelix::test {

class NoSharedMemoryVfs {
public:
    NoSharedMemoryVfs() : before_(sqlite3_vfs_find(nullptr))
    {
        Layer& layer = TheLayer();
        // The Layer is static and filled only on the first construction, so Real stays the VFS
        // that was default at that time even if a later instance finds another default.
        if (!layer.real) {
            layer.real = before_;
            sqlite3_vfs& v = layer.vfs;
            // Version 2 is the first with xCurrentTimeInt64, which is set below; the members of
            // later versions stay zero from the value-initialised vfs{}.
            v.iVersion = 2;
            // SQLite allocates szOsFile bytes per open file: the File header first, then the real
            // VFS's own file object, which Open reaches as file + 1.
            v.szOsFile = static_cast<int>(sizeof(File)) + layer.real->szOsFile;
            v.mxPathname = layer.real->mxPathname;
            v.zName = "ombrelix-no-shared-memory";
            v.xOpen = &Open;
            v.xDelete = [](sqlite3_vfs*, const char* name, int sync) { return Real()->xDelete(Real(), name, sync); };
            v.xAccess = [](sqlite3_vfs*, const char* name, int flags, int* out) {
                return Real()->xAccess(Real(), name, flags, out);
            };
            v.xFullPathname = [](sqlite3_vfs*, const char* name, int n, char* out) {
                return Real()->xFullPathname(Real(), name, n, out);
            };
            v.xDlOpen = [](sqlite3_vfs*, const char* name) { return Real()->xDlOpen(Real(), name); };
            v.xDlError = [](sqlite3_vfs*, int n, char* out) { Real()->xDlError(Real(), n, out); };
            v.xDlSym = [](sqlite3_vfs*, void* h, const char* sym) { return Real()->xDlSym(Real(), h, sym); };
            v.xDlClose = [](sqlite3_vfs*, void* h) { Real()->xDlClose(Real(), h); };
            v.xRandomness = [](sqlite3_vfs*, int n, char* out) { return Real()->xRandomness(Real(), n, out); };
            v.xSleep = [](sqlite3_vfs*, int us) { return Real()->xSleep(Real(), us); };
            v.xCurrentTime = [](sqlite3_vfs*, double* t) { return Real()->xCurrentTime(Real(), t); };
            v.xGetLastError = [](sqlite3_vfs*, int n, char* out) { return Real()->xGetLastError(Real(), n, out); };
            v.xCurrentTimeInt64 = [](sqlite3_vfs*, sqlite3_int64* t) { return Real()->xCurrentTimeInt64(Real(), t); };
        }
        // The 1 makes this layer the default; registering the same object again on a later
        // construction moves it to the front without adding a second entry.
        sqlite3_vfs_register(&layer.vfs, 1);
    }
    // Puts back the default that stood at construction; this layer stays registered, only no
    // longer the default, so files already open through it keep their methods.
    ~NoSharedMemoryVfs() { sqlite3_vfs_register(before_, 1); }
    NoSharedMemoryVfs(const NoSharedMemoryVfs&) = delete;
    NoSharedMemoryVfs& operator=(const NoSharedMemoryVfs&) = delete;

private:
    struct Layer {
        sqlite3_vfs* real = nullptr;
        sqlite3_vfs vfs{};
    };
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
    };
    static Layer& TheLayer()
    {
        static Layer layer;
        return layer;
    }
    static sqlite3_vfs* Real() { return TheLayer().real; }
    // f is the start of the slot SQLite allocated, so it can be read as the File header.
    static sqlite3_file* RealFile(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

    static int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags)
    {
        auto* file = reinterpret_cast<File*>(f);
        // The real file object sits in the bytes just past the header, which szOsFile reserved.
        file->real = reinterpret_cast<sqlite3_file*>(file + 1);
        const int rc = Real()->xOpen(Real(), name, file->real, flags, outFlags);
        // When the real open leaves pMethods null, ours is null too, so SQLite does not call
        // xClose on a file that was never opened; otherwise kMethods forwards each call, and its
        // version 1 leaves the shared-memory entries null.
        file->base.pMethods = file->real->pMethods ? &kMethods : nullptr;
        return rc;
    }

    // The first version of the methods: no shared memory.
    static constexpr sqlite3_io_methods kMethods = {
        1,
        [](sqlite3_file* f) { return RealFile(f)->pMethods->xClose(RealFile(f)); },
        [](sqlite3_file* f, void* p, int n, sqlite3_int64 o) {
            return RealFile(f)->pMethods->xRead(RealFile(f), p, n, o);
        },
        [](sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
            return RealFile(f)->pMethods->xWrite(RealFile(f), p, n, o);
        },
        [](sqlite3_file* f, sqlite3_int64 size) { return RealFile(f)->pMethods->xTruncate(RealFile(f), size); },
        [](sqlite3_file* f, int flags) { return RealFile(f)->pMethods->xSync(RealFile(f), flags); },
        [](sqlite3_file* f, sqlite3_int64* size) { return RealFile(f)->pMethods->xFileSize(RealFile(f), size); },
        [](sqlite3_file* f, int level) { return RealFile(f)->pMethods->xLock(RealFile(f), level); },
        [](sqlite3_file* f, int level) { return RealFile(f)->pMethods->xUnlock(RealFile(f), level); },
        [](sqlite3_file* f, int* out) { return RealFile(f)->pMethods->xCheckReservedLock(RealFile(f), out); },
        [](sqlite3_file* f, int op, void* arg) { return RealFile(f)->pMethods->xFileControl(RealFile(f), op, arg); },
        [](sqlite3_file* f) { return RealFile(f)->pMethods->xSectorSize(RealFile(f)); },
        [](sqlite3_file* f) { return RealFile(f)->pMethods->xDeviceCharacteristics(RealFile(f)); },
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };

    // The default found at construction, put back by the destructor, so nested instances unwind
    // each to its own.
    sqlite3_vfs* before_;
};

}
