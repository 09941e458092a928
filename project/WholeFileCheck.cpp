#include "project/WholeFileCheck.h"

#include "project/Database.h"
#include "project/WindowedReadVfs.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ombrelix {

namespace {

// The file is read into the system's cache this much at a time.
constexpr off_t kReadAheadStep = off_t{2} << 20;

}

const char* const kWholeFileCheckSql = "PRAGMA integrity_check(1);";  // the first fault is enough to refuse it

bool EngineRefusesWhatFileHolds(int code)
{
    switch (code & 0xFF) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_ERROR:
    case SQLITE_SCHEMA:
    case SQLITE_FORMAT:
    case SQLITE_RANGE:
    case SQLITE_TOOBIG:
    case SQLITE_MISMATCH:
        return true;
    default:
        return false;
    }
}

long long LengthFirstPageGives(const unsigned char* header, std::size_t bytes)
{
    if (bytes < 100 || std::memcmp(header, "SQLite format 3", 16) != 0)
        return 0;
    const auto field = [header](std::size_t at, std::size_t n) {
        unsigned long long value = 0;
        for (std::size_t i = 0; i < n; ++i)
            value = value << 8 | header[at + i];
        return value;
    };
    unsigned long long pageSize = field(16, 2);
    if (pageSize == 1)
        pageSize = 65536;
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        return 0;
    // The count holds only when it was written with the file's change counter (an older
    // engine changed the counter and left the count as it was).
    const unsigned long long pages = field(28, 4);
    if (pages == 0 || std::memcmp(header + 24, header + 92, 4) != 0)
        return 0;
    return static_cast<long long>(pages * pageSize);
}

WholeFileCheck::WholeFileCheck(std::string path, unsigned long long device, unsigned long long inode)
    : path_(std::move(path)), device_(device), inode_(inode)
{
    thread_ = std::thread([this] { Run(); });
}

WholeFileCheck::~WholeFileCheck()
{
    StopAndWait();
    if (thread_.joinable())
        thread_.join();
    CloseDatabaseDescriptor(readAhead_);
}

WholeFileCheck::Verdict WholeFileCheck::Peek() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return verdict_;
}

std::string WholeFileCheck::Reason() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return reason_;
}

bool WholeFileCheck::NoSpace() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return noSpace_;
}

bool WholeFileCheck::Locked() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return locked_;
}

WholeFileCheck::Verdict WholeFileCheck::Wait(const std::function<bool()>& goOn)
{
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (done_.wait_for(lock, interval, [this] { return verdict_ != Verdict::Running; }))
                return verdict_;
        }
        if (goOn && !goOn()) {
            StopAndWait();
            return Verdict::Stopped;
        }
    }
}

WholeFileCheck::Verdict WholeFileCheck::StopAndWait()
{
    // An interrupt that comes just before the engine starts its statement is forgotten
    // when it starts: it is sent again until the check has ended.
    std::unique_lock<std::mutex> lock(mutex_);
    stop_ = true;
    while (verdict_ == Verdict::Running) {
        if (running_)
            sqlite3_interrupt(running_);
        done_.wait_for(lock, interval);
    }
    return verdict_;
}

void WholeFileCheck::Finish(Verdict verdict, std::string reason, bool noSpace, bool locked)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        verdict_ = verdict;
        reason_ = std::move(reason);
        noSpace_ = verdict == Verdict::Unreadable && noSpace;
        locked_ = verdict == Verdict::Unreadable && locked;
    }
    done_.notify_all();
}

void WholeFileCheck::Run()
{
    std::string reason;
    bool noSpace = false;
    bool locked = false;
    Verdict verdict = Verdict::Stopped;
    if (ReadAhead())
        verdict = Check(reason, noSpace, locked);
    Finish(verdict, std::move(reason), noSpace, locked);
}

bool WholeFileCheck::ReadAhead()
{
    // Kept open (see the class): only the destructor closes it, after the thread.
    readAhead_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    const int fd = readAhead_;
    if (fd < 0)
        return !stop_;  // the check's own opening says why
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
        // As far as the first page gives the file's length, where it gives one: the engine
        // reads nothing past it.
        off_t end = st.st_size;
        unsigned char header[100];
        const ssize_t got = ::pread(fd, header, sizeof header, 0);
        const long long given = got > 0 ? LengthFirstPageGives(header, static_cast<std::size_t>(got)) : 0;
        if (given > 0 && given < end)
            end = static_cast<off_t>(given);
        // A part at a time, each asked for and then waited for through its last page: the
        // disk reads in order at its own pace, and the load's reads meanwhile wait behind
        // one part at most, not behind the whole file.
        char last[512];
        for (off_t at = 0; at < end && !stop_; at += kReadAheadStep) {
            const off_t length = std::min<off_t>(kReadAheadStep, end - at);
            ::posix_fadvise(fd, at, length, POSIX_FADV_WILLNEED);
            if (::pread(fd, last, sizeof last, at + length - static_cast<off_t>(sizeof last)) < 0)
                break;
            readAheadTo_ = static_cast<long long>(at + length);
        }
    }
    return !stop_;
}

bool WholeFileCheck::SameFile(BDD_Connexion& db) const
{
    if (device_ == 0 && inode_ == 0)
        return true;
    struct stat st {};
    return ::stat(path_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_ && !db.HasMoved();
}

WholeFileCheck::Verdict WholeFileCheck::Check(std::string& reason, bool& noSpace, bool& locked)
{
    std::unique_ptr<BDD_Connexion> db;
    // Another program's lock is waited for as long as the connections of the project wait,
    // unless the check is stopped meanwhile.
    LockWait wait{[this] { return !stop_; }, [this](bool waiting) { waitingForLock_ = waiting; }};
    try {
        // Read in windows of the file: the check walks it from start to end.
        db = std::make_unique<BDD_Connexion>(path_, BDD_Connexion::Mode::ReadOnly, WindowedReadVfsName(),
                                             std::move(wait));
    } catch (const BDD_MyException::Erreur& e) {
        const int error = errno;
        // A file refused for what lies beside it says so; otherwise the system says why.
        const auto* opening = dynamic_cast<const BDD_MyException::ErreurConnexion*>(&e);
        reason = opening && !opening->reason().empty() ? opening->reason() : std::strerror(error ? error : EIO);
        noSpace = error == ENOSPC || error == EDQUOT;
        return stop_ ? Verdict::Stopped : Verdict::Unreadable;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stop_)
            return Verdict::Stopped;
        running_ = db->handle();
    }
    Verdict verdict = Verdict::Sound;
    try {
        // One read from the look at the file's identity to the verdict.
        db->BeginRead();
        if (!SameFile(*db)) {
            std::lock_guard<std::mutex> lock(mutex_);
            running_ = nullptr;
            return stop_ ? Verdict::Stopped : Verdict::Replaced;
        }
        Statement st(*db, kWholeFileCheckSql);
        std::string found = st.Step() ? st.ColumnBytes(0) : std::string();
        if (found != "ok") {
            verdict = stop_ ? Verdict::Stopped : Verdict::Damaged;
            reason = std::move(found);
        }
    } catch (const BDD_MyException::ErreurRequete& e) {
        const int code = e.code() & 0xFF;
        if (code == SQLITE_INTERRUPT || stop_)
            verdict = Verdict::Stopped;
        else if (EngineRefusesWhatFileHolds(e.code()))
            verdict = Verdict::Damaged;
        else
            verdict = Verdict::Unreadable;
        reason = e.reason();
        noSpace = BDD_MyException::NoSpaceLeft(e);
        locked = BDD_MyException::LockedElsewhere(e);
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        running_ = nullptr;
    }
    db.reset();
    return verdict;
}

}
