#pragma once
// Counts the bytes SQLite reads from the main database files of every connection opened
// while it lives, from any thread, and can hold back the reads of the threads other than
// the one that made it (all of them, or those from some place of a file on): it stands in
// as the default file layer and hands everything to the one it replaced. It also tells
// when another thread has closed a main database file. In a child process it can end the
// process at a chosen change of the disk, as a crash would.

#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace ombrelix::test {

class CountingVfs {
public:
    CountingVfs() : real_(sqlite3_vfs_find(nullptr))
    {
        vfs_.iVersion = 2;
        vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
        vfs_.mxPathname = real_->mxPathname;
        vfs_.zName = "ombrelix-counting";
        vfs_.pAppData = this;
        vfs_.xOpen = &Open;
        vfs_.xDelete = [](sqlite3_vfs* v, const char* name, int sync) {
            static_cast<CountingVfs*>(v->pAppData)->Change();
            return Real(v)->xDelete(Real(v), name, sync);
        };
        vfs_.xAccess = [](sqlite3_vfs* v, const char* name, int flags, int* out) {
            return Real(v)->xAccess(Real(v), name, flags, out);
        };
        vfs_.xFullPathname = [](sqlite3_vfs* v, const char* name, int n, char* out) {
            return Real(v)->xFullPathname(Real(v), name, n, out);
        };
        vfs_.xDlOpen = [](sqlite3_vfs* v, const char* name) { return Real(v)->xDlOpen(Real(v), name); };
        vfs_.xDlError = [](sqlite3_vfs* v, int n, char* out) { Real(v)->xDlError(Real(v), n, out); };
        vfs_.xDlSym = [](sqlite3_vfs* v, void* h, const char* sym) { return Real(v)->xDlSym(Real(v), h, sym); };
        vfs_.xDlClose = [](sqlite3_vfs* v, void* h) { Real(v)->xDlClose(Real(v), h); };
        vfs_.xRandomness = [](sqlite3_vfs* v, int n, char* out) { return Real(v)->xRandomness(Real(v), n, out); };
        vfs_.xSleep = [](sqlite3_vfs* v, int us) { return Real(v)->xSleep(Real(v), us); };
        vfs_.xCurrentTime = [](sqlite3_vfs* v, double* t) { return Real(v)->xCurrentTime(Real(v), t); };
        vfs_.xGetLastError = [](sqlite3_vfs* v, int n, char* out) { return Real(v)->xGetLastError(Real(v), n, out); };
        vfs_.xCurrentTimeInt64 = [](sqlite3_vfs* v, sqlite3_int64* t) {
            return Real(v)->xCurrentTimeInt64(Real(v), t);
        };
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~CountingVfs()
    {
        sqlite3_vfs_unregister(&vfs_);
        sqlite3_vfs_register(real_, 1);
    }
    CountingVfs(const CountingVfs&) = delete;
    CountingVfs& operator=(const CountingVfs&) = delete;

    // Bytes read from main database files so far.
    long long MainFileBytesRead() const { return mainBytes_; }

    // From now on, the changes the engine makes to the disk (a write, a cut, a sync or a
    // removal of any of its files) are counted, and the process ends at once, with `code`
    // and before the change is made, at the `n`th (never when n is 0): as if killed.
    void EndProcessAtChange(long long n, int code)
    {
        changes_ = 0;
        endAt_ = n;
        endCode_ = code;
    }
    // Changes counted since.
    long long Changes() const { return changes_; }

    // From now on, reads made by other threads (from `offset` of a file on) wait until
    // ReleaseOtherThreads.
    void HoldOtherThreads(sqlite3_int64 offset = 0)
    {
        std::lock_guard<std::mutex> lock(gate_);
        held_ = true;
        heldFrom_ = offset;
    }
    void ReleaseOtherThreads()
    {
        {
            std::lock_guard<std::mutex> lock(gate_);
            held_ = false;
        }
        opened_.notify_all();
    }
    // Whether a read of another thread is waiting now.
    bool Holding()
    {
        std::lock_guard<std::mutex> lock(gate_);
        return waiting_ > 0;
    }
    // Waits until another thread has closed a main database file it opened.
    void WaitForAnotherThreadsClose()
    {
        std::unique_lock<std::mutex> lock(gate_);
        opened_.wait(lock, [&] { return othersClosed_ > 0; });
    }

private:
    struct File {
        sqlite3_file base;
        CountingVfs* owner;
        sqlite3_file* real;
        bool mainDatabase;
        bool openedByAnother;  // opened by a thread other than the maker
    };

    static sqlite3_vfs* Real(sqlite3_vfs* v) { return static_cast<CountingVfs*>(v->pAppData)->real_; }
    static sqlite3_file* RealFile(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

    static int Open(sqlite3_vfs* v, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags)
    {
        auto* file = reinterpret_cast<File*>(f);
        file->owner = static_cast<CountingVfs*>(v->pAppData);
        file->real = reinterpret_cast<sqlite3_file*>(file + 1);
        file->mainDatabase = (flags & SQLITE_OPEN_MAIN_DB) != 0;
        file->openedByAnother = std::this_thread::get_id() != file->owner->maker_;
        const int rc = Real(v)->xOpen(Real(v), name, file->real, flags, outFlags);
        file->base.pMethods = file->real->pMethods ? &kMethods : nullptr;
        return rc;
    }

    static int Read(sqlite3_file* f, void* out, int n, sqlite3_int64 offset)
    {
        auto* file = reinterpret_cast<File*>(f);
        CountingVfs& owner = *file->owner;
        if (std::this_thread::get_id() != owner.maker_) {
            std::unique_lock<std::mutex> lock(owner.gate_);
            if (owner.held_ && offset + n > owner.heldFrom_) {
                ++owner.waiting_;
                owner.opened_.wait(lock, [&] { return !owner.held_; });
                --owner.waiting_;
            }
        }
        if (file->mainDatabase)
            owner.mainBytes_ += n;
        return file->real->pMethods->xRead(file->real, out, n, offset);
    }

    void Change()
    {
        if (++changes_ == endAt_)
            ::_exit(endCode_);
    }

    static int Close(sqlite3_file* f)
    {
        auto* file = reinterpret_cast<File*>(f);
        const int rc = file->real->pMethods->xClose(file->real);
        if (file->mainDatabase && file->openedByAnother) {
            CountingVfs& owner = *file->owner;
            {
                std::lock_guard<std::mutex> lock(owner.gate_);
                ++owner.othersClosed_;
            }
            owner.opened_.notify_all();
        }
        return rc;
    }

    static constexpr sqlite3_io_methods kMethods = {
        2,
        &Close,
        &Read,
        [](sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
            reinterpret_cast<File*>(f)->owner->Change();
            return RealFile(f)->pMethods->xWrite(RealFile(f), p, n, o);
        },
        [](sqlite3_file* f, sqlite3_int64 size) {
            reinterpret_cast<File*>(f)->owner->Change();
            return RealFile(f)->pMethods->xTruncate(RealFile(f), size);
        },
        [](sqlite3_file* f, int flags) {
            reinterpret_cast<File*>(f)->owner->Change();
            return RealFile(f)->pMethods->xSync(RealFile(f), flags);
        },
        [](sqlite3_file* f, sqlite3_int64* size) { return RealFile(f)->pMethods->xFileSize(RealFile(f), size); },
        [](sqlite3_file* f, int level) { return RealFile(f)->pMethods->xLock(RealFile(f), level); },
        [](sqlite3_file* f, int level) { return RealFile(f)->pMethods->xUnlock(RealFile(f), level); },
        [](sqlite3_file* f, int* out) { return RealFile(f)->pMethods->xCheckReservedLock(RealFile(f), out); },
        [](sqlite3_file* f, int op, void* arg) { return RealFile(f)->pMethods->xFileControl(RealFile(f), op, arg); },
        [](sqlite3_file* f) { return RealFile(f)->pMethods->xSectorSize(RealFile(f)); },
        [](sqlite3_file* f) { return RealFile(f)->pMethods->xDeviceCharacteristics(RealFile(f)); },
        [](sqlite3_file* f, int region, int size, int extend, void volatile** out) {
            return RealFile(f)->pMethods->xShmMap(RealFile(f), region, size, extend, out);
        },
        [](sqlite3_file* f, int offset, int n, int flags) {
            return RealFile(f)->pMethods->xShmLock(RealFile(f), offset, n, flags);
        },
        [](sqlite3_file* f) { RealFile(f)->pMethods->xShmBarrier(RealFile(f)); },
        [](sqlite3_file* f, int deleteFlag) { return RealFile(f)->pMethods->xShmUnmap(RealFile(f), deleteFlag); },
        nullptr,
        nullptr,
    };

    sqlite3_vfs* real_;
    sqlite3_vfs vfs_{};
    std::atomic<long long> mainBytes_{0};
    std::atomic<long long> changes_{0};
    long long endAt_ = 0;
    int endCode_ = 0;
    const std::thread::id maker_ = std::this_thread::get_id();
    std::mutex gate_;
    std::condition_variable opened_;
    bool held_ = false;
    sqlite3_int64 heldFrom_ = 0;
    int waiting_ = 0;       // reads waiting at the gate
    int othersClosed_ = 0;  // main files other threads closed
};

}
