#include "project/Database.h"

#include "project/RegularFile.h"
#include "project/SharedFileLocks.h"
#include "project/TextCodec.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ombrelix {

namespace {

// One text, so that every reading of the data version shares one cached statement.
const char* const kDataVersionSql = "PRAGMA data_version;";

}

namespace BDD_MyException {

bool ErreurRequete::Damaged() const
{
    return (code_ & 0xFF) == SQLITE_CORRUPT || (code_ & 0xFF) == SQLITE_NOTADB;
}

}

// ---------------------------------------------------------------- Statement

Statement::Statement(BDD_Connexion& db, const char* sql) : db_(&db), stmt_(nullptr), cached_(false)
{
    stmt_ = db.Borrow(sql, cached_);
}

Statement::Statement(Statement&& other) noexcept : db_(other.db_), stmt_(other.stmt_), cached_(other.cached_)
{
    other.stmt_ = nullptr;
}

Statement::~Statement()
{
    if (!stmt_)
        return;
    if (cached_)
        db_->GiveBack(stmt_);
    else
        sqlite3_finalize(stmt_);
}

Statement& Statement::Bind(int index, int value)
{
    const int rc = sqlite3_bind_int(stmt_, index, value);
    if (rc != SQLITE_OK)
        db_->Fail(rc);
    return *this;
}

Statement& Statement::Bind(int index, long long value)
{
    const int rc = sqlite3_bind_int64(stmt_, index, value);
    if (rc != SQLITE_OK)
        db_->Fail(rc);
    return *this;
}

Statement& Statement::Bind(int index, double value)
{
    const int rc = sqlite3_bind_double(stmt_, index, value);
    if (rc != SQLITE_OK)
        db_->Fail(rc);
    return *this;
}

Statement& Statement::Bind(int index, const std::string& utf8)
{
    const int rc = sqlite3_bind_text64(stmt_, index, utf8.data(), utf8.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK)
        db_->Fail(rc);
    return *this;
}

Statement& Statement::Bind(int index, const char* utf8)
{
    return Bind(index, std::string(utf8 ? utf8 : ""));
}

Statement& Statement::BindNull(int index)
{
    const int rc = sqlite3_bind_null(stmt_, index);
    if (rc != SQLITE_OK)
        db_->Fail(rc);
    return *this;
}

bool Statement::Step()
{
    const bool writes = !sqlite3_stmt_readonly(stmt_);
    const bool alone = writes && sqlite3_get_autocommit(db_->handle_) != 0;
    if (writes)
        db_->BeforeWrite();
    // A write on its own gets a transaction of its own: the comparison with what another
    // program may have written is made once the write lock is ours, so that no commit of
    // another program can come between it and the write.
    if (alone)
        db_->Begin();
    const int rc = sqlite3_step(stmt_);
    db_->WaitOver();
    if (rc == SQLITE_ROW && !alone)
        return true;
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) {
        if (alone) {
            // Our writes return no rows: one that did is run to its end here.
            if (rc == SQLITE_ROW)
                while (sqlite3_step(stmt_) == SQLITE_ROW) {
                }
            sqlite3_reset(stmt_);
            db_->Commit();
        }
        return false;
    }
    if (!alone) {
        sqlite3_reset(stmt_);
        db_->Fail(rc);
    }
    // The failure as the engine tells it, before the rollback says something else; a
    // write that failed half way (a full disk) changed the files all the same, which the
    // rollback takes as ours.
    try {
        db_->Fail(rc);
    } catch (...) {
        sqlite3_reset(stmt_);
        db_->Rollback();
        throw;
    }
}

void Statement::Run()
{
    while (Step()) {
    }
}

void Statement::Reset()
{
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

int Statement::ColumnCount() const
{
    return sqlite3_column_count(stmt_);
}

bool Statement::IsNull(int column) const
{
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

long long Statement::ColumnInt64(int column) const
{
    return sqlite3_column_int64(stmt_, column);
}

int Statement::ColumnInt(int column) const
{
    const long long v = sqlite3_column_int64(stmt_, column);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

double Statement::ColumnDouble(int column) const
{
    return sqlite3_column_double(stmt_, column);
}

std::string Statement::ColumnBytes(int column) const
{
    const auto* p = sqlite3_column_text(stmt_, column);
    const int n = sqlite3_column_bytes(stmt_, column);
    if (!p)
        return std::string();
    return std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n));
}

std::string_view Statement::ColumnView(int column) const
{
    const auto* p = sqlite3_column_text(stmt_, column);
    const int n = sqlite3_column_bytes(stmt_, column);
    if (!p || n <= 0)
        return std::string_view();
    return std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n));
}

std::string Statement::ColumnText(int column) const
{
    return TextFromFile(ColumnBytes(column));
}

namespace {

const char kDatabaseHeader[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};

std::uint32_t BigEndian32(const unsigned char* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// The engine's running checksum of a log: over 32-bit words, read in the order the log's
// magic number names, two at a time.
void LogChecksum(const unsigned char* p, std::size_t n, bool bigEndian, std::uint32_t& s0, std::uint32_t& s1)
{
    for (std::size_t at = 0; at + 8 <= n; at += 8) {
        std::uint32_t x0, x1;
        if (bigEndian) {
            x0 = BigEndian32(p + at);
            x1 = BigEndian32(p + at + 4);
        } else {
            std::memcpy(&x0, p + at, 4);
            std::memcpy(&x1, p + at + 4, 4);
        }
        s0 += x0 + s1;
        s1 += x1 + s0;
    }
}

// The one version of the log's format the engine writes and reads.
constexpr std::uint32_t kLogVersion = 3007000;
constexpr std::size_t kLogHeaderBytes = 32;

// Side files and the file's head are only read.
int OpenToRead(const std::string& path)
{
    return OpenRegularFile(path, O_RDONLY);
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Reads exactly n bytes at an offset; false at the end of the file or on an error.
bool ReadAt(int fd, void* out, std::size_t n, off_t at)
{
    auto* p = static_cast<char*>(out);
    while (n > 0) {
        const ssize_t got = ::pread(fd, p, n, at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        p += got;
        n -= static_cast<std::size_t>(got);
        at += got;
    }
    return true;
}

// What the engine makes of a log's header.
enum class LogHeader {
    Ignored,       // no log to it: it reads the file alone (and starts the log anew at a write)
    OtherVersion,  // it refuses the file
    Read,          // it reads the frames after it
};

// The engine looks at a header only in a log longer than the header, and at the version
// only once the rest of the header holds.
LogHeader ReadLogHeader(int fd, unsigned char (&header)[kLogHeaderBytes])
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size <= static_cast<off_t>(kLogHeaderBytes) ||
        !ReadAt(fd, header, kLogHeaderBytes, 0))
        return LogHeader::Ignored;
    const std::uint32_t magic = BigEndian32(header);
    if ((magic & 0xFFFFFFFEu) != 0x377F0682u)
        return LogHeader::Ignored;
    const std::uint32_t pageSize = BigEndian32(header + 8);
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        return LogHeader::Ignored;
    std::uint32_t s0 = 0, s1 = 0;
    LogChecksum(header, 24, (magic & 1) != 0, s0, s1);
    if (s0 != BigEndian32(header + 24) || s1 != BigEndian32(header + 28))
        return LogHeader::Ignored;
    return BigEndian32(header + 4) == kLogVersion ? LogHeader::Read : LogHeader::OtherVersion;
}

}

namespace {

// Whether the name of the log's index ("-shm") beside the file is free for the engine: no
// file there, or a regular file (the index of a run that stopped, which it takes over).
bool IndexNameFree(const std::string& utf8Path)
{
    struct stat st {};
    return ::lstat((utf8Path + "-shm").c_str(), &st) != 0 || S_ISREG(st.st_mode);
}

}

// Frames are taken as the engine takes them: with the log's salts and an unbroken
// checksum from its start, up to a frame that names no page.
LogCommits ReadLogCommits(const std::string& logPath)
{
    LogCommits found;
    const FileDescriptor log(OpenToRead(logPath));
    if (log.get() < 0)
        return found;
    unsigned char header[kLogHeaderBytes];
    if (ReadLogHeader(log.get(), header) != LogHeader::Read)
        return found;
    const bool bigEndian = (BigEndian32(header) & 1) != 0;
    const std::uint32_t pageSize = BigEndian32(header + 8);
    std::uint32_t s0 = BigEndian32(header + 24), s1 = BigEndian32(header + 28);
    std::vector<unsigned char> frame(24 + std::size_t{pageSize});
    // Since the last commit: whether a copy of the first page came, how it begins and the
    // size it gives the database, and the pages written.
    bool firstPageSeen = false;
    bool firstPageStarts = false;
    std::uint32_t firstPageDeclares = 0;
    std::vector<std::uint32_t> written;
    for (off_t at = kLogHeaderBytes; ReadAt(log.get(), frame.data(), frame.size(), at);
         at += static_cast<off_t>(frame.size())) {
        if (std::memcmp(frame.data() + 8, header + 16, 8) != 0)
            break;  // another generation of the log
        const std::uint32_t page = BigEndian32(frame.data());
        if (page == 0)
            break;  // no frame of the engine's: the log ends here
        LogChecksum(frame.data(), 8, bigEndian, s0, s1);
        LogChecksum(frame.data() + 24, pageSize, bigEndian, s0, s1);
        if (s0 != BigEndian32(frame.data() + 16) || s1 != BigEndian32(frame.data() + 20))
            break;  // written halfway: the log ends here
        written.push_back(page);
        if (page == 1) {
            const unsigned char* copy = frame.data() + 24;
            firstPageSeen = true;
            firstPageStarts = std::equal(kDatabaseHeader, kDatabaseHeader + sizeof kDatabaseHeader, copy);
            // The size in the header counts only where the change counter it was written
            // with is the header's own.
            firstPageDeclares = BigEndian32(copy + 92) == BigEndian32(copy + 24) ? BigEndian32(copy + 28) : 0;
        }
        const std::uint32_t pagesAfter = BigEndian32(frame.data() + 4);
        if (pagesAfter != 0) {  // a commit
            found.any = true;
            found.pageSize = pageSize;
            found.pages = pagesAfter;
            if (firstPageSeen) {
                found.databaseHeader = firstPageStarts;
                found.firstPageDeclares = firstPageDeclares;
            }
            found.pagesHeld.insert(written.begin(), written.end());
            written.clear();
            firstPageSeen = false;
        }
    }
    return found;
}

bool StartsLikeADatabase(const std::string& utf8Path)
{
    char head[sizeof kDatabaseHeader] = {};
    {
        const FileDescriptor file(OpenToRead(utf8Path));
        if (file.get() >= 0 && ReadAt(file.get(), head, sizeof head, 0) &&
            std::equal(head, head + sizeof head, kDatabaseHeader))
            return true;
    }
    return ReadLogCommits(utf8Path + "-wal").databaseHeader;
}

void DropEmptyLog(const std::string& utf8Path)
{
    struct stat st {};
    if (::lstat((utf8Path + "-wal").c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0 ||
        HotJournalBeside(utf8Path))
        return;
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(utf8Path.c_str(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK) {
        sqlite3_db_config(h, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(h, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        // Read alone (no other connection may have the file, or the read fails and
        // nothing happens), the log's index kept in memory: a full disk has no room for
        // the one beside the file. The read opens the log; the close finds it empty and
        // removes it.
        sqlite3_exec(h, "PRAGMA locking_mode = EXCLUSIVE; PRAGMA schema_version;", nullptr, nullptr, nullptr);
    }
    sqlite3_close(h);
}

SideFileTrouble TroubleBeside(const std::string& utf8Path, std::string* sideFile)
{
    struct stat file {};
    const bool tooShort = ::stat(utf8Path.c_str(), &file) == 0 && S_ISREG(file.st_mode) && file.st_size < 2;
    bool logBeside = false;
    for (const char* suffix : {"-wal", "-journal"}) {
        const std::string side = utf8Path + suffix;
        struct stat st {};
        if (::lstat(side.c_str(), &st) != 0)
            continue;
        logBeside = logBeside || std::string(suffix) == "-wal";
        if (sideFile)
            *sideFile = side;
        // The engine opens its side files without following a link, and fails on one.
        if (S_ISLNK(st.st_mode))
            return SideFileTrouble::NotAFile;
        const FileDescriptor opened(OpenToRead(side));
        if (opened.get() < 0)
            return SideFileTrouble::NotAFile;
        if (tooShort)
            return SideFileTrouble::SideFileWouldBeDeleted;
        unsigned char header[kLogHeaderBytes];
        if (std::string(suffix) == "-wal" && ReadLogHeader(opened.get(), header) == LogHeader::OtherVersion)
            return SideFileTrouble::LogOfAnotherVersion;
    }
    // Beside a log the engine reads the file only through the log's index, which it opens
    // or makes under its own name: a pipe there fails the first read, a folder lets the
    // file be read but never written.
    if (logBeside && !IndexNameFree(utf8Path)) {
        if (sideFile)
            *sideFile = utf8Path + "-shm";
        return SideFileTrouble::NotAFile;
    }
    if (sideFile)
        sideFile->clear();
    return SideFileTrouble::None;
}

bool HotJournalBeside(const std::string& utf8Path)
{
    const std::string journal = utf8Path + "-journal";
    struct stat st {};
    if (::lstat(journal.c_str(), &st) != 0)
        return false;
    const FileDescriptor opened(OpenToRead(journal));
    unsigned char first = 0;
    return opened.get() < 0 || (ReadAt(opened.get(), &first, 1, 0) && first != 0);
}

// ---------------------------------------------------------------- BDD_Connexion

BDD_Connexion::BDD_Connexion(const std::string& utf8Path, Mode mode, const char* vfs, LockWait wait)
    : wait_(std::move(wait)), path_(utf8Path)
{
    ShareFileLocks();   // in place since the program's start; the call keeps it linked in
    struct stat st {};
    const bool exists = ::stat(utf8Path.c_str(), &st) == 0;
    const int notFound = errno;
    if (mode != Mode::CreateNew && (!exists || !S_ISREG(st.st_mode)))
        throw BDD_MyException::ErreurConnexion(!exists ? notFound : S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    if (mode == Mode::CreateNew && exists)
        throw BDD_MyException::ErreurConnexion(EEXIST);
    // Never handed to the engine with a side file it would wait on, refuse the file for or
    // delete.
    if (mode != Mode::CreateNew) {
        std::string side;
        switch (TroubleBeside(utf8Path, &side)) {
        case SideFileTrouble::None:
            break;
        case SideFileTrouble::NotAFile:
            throw BDD_MyException::ErreurConnexion(0, side + ": not a regular file");
        case SideFileTrouble::LogOfAnotherVersion:
            throw BDD_MyException::ErreurConnexion(0, side + ": a log of a format SQLite does not read");
        case SideFileTrouble::SideFileWouldBeDeleted:
            throw BDD_MyException::ErreurConnexion(0, "the file is cut short and " + side +
                                                          " beside it would be deleted by opening it");
        }
    }

    int flags = (mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    if (mode == Mode::CreateNew)
        flags |= SQLITE_OPEN_CREATE;
    sqlite3* h = nullptr;
    const int rc = sqlite3_open_v2(utf8Path.c_str(), &h, flags, vfs);
    if (rc != SQLITE_OK) {
        const int opening = errno;
        int error = h ? sqlite3_system_errno(h) : 0;
        if (!error)
            error = opening;
        sqlite3_close(h);
        errno = error;
        throw BDD_MyException::ErreurConnexion(error);
    }
    handle_ = h;
    // The file this connection has open, whatever comes to its path later.
    if (::stat(utf8Path.c_str(), &st) == 0) {
        fileDevice_ = st.st_dev;
        fileInode_ = st.st_ino;
    }
    // Another program may hold the file for a moment: each statement waits for it (the
    // pragmas below already read the file).
    sqlite3_busy_handler(h, &BDD_Connexion::WaitForLock, this);
    // The file is untrusted: no schema tricks, no attached databases, no extensions.
    sqlite3_db_config(h, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(h, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(h, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(h, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_limit(h, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_extended_result_codes(h, 1);
    // A file only read keeps its log as it is: the engine would fold it in at the close.
    if (mode == Mode::ReadOnly)
        sqlite3_db_config(h, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // Each page is checked as it is read, so a damaged one fails the statement reading
    // it rather than being used.
    sqlite3_exec(h, "PRAGMA cell_size_check = ON;", nullptr, nullptr, nullptr);
    // Each commit is on the disk before a later one can be: a power cut loses at most the
    // last commits, never the file. The write-ahead log keeps this cheap.
    sqlite3_exec(h, "PRAGMA synchronous = NORMAL;", nullptr, nullptr, nullptr);
    // The log is folded into the file at each save and at closing (Checkpoint), when the
    // user waits anyway; in between only a log grown past 256 MiB of pages is folded, so
    // a long tracking run is not held up by the disk.
    sqlite3_exec(h, "PRAGMA wal_autocheckpoint = 65536;", nullptr, nullptr, nullptr);
    journalMode_ = JournalPragma("PRAGMA journal_mode;");   // a file left in the log's mode by a stopped program
    // From here on, what changes the file is either this connection or another program.
    if (mode != Mode::ReadOnly) {
        watching_ = true;
        Settle();
    }
}

bool BDD_Connexion::NoticeWriteElsewhere()
{
    if (!watching_ || !handle_)
        return false;
    // A log deleted or put aside under the open connection takes writes no other program
    // sees and a kill loses, and an index put aside no longer shows what others append to
    // the log: nothing more goes through them, and neither is folded. Looked at again
    // after another program's write was found, since what closing may do depends on it.
    std::string left;
    if (!elsewhere_.logLeft)
        left = SideFileLeft(sqlite3_db_filename(handle_, "main"));
    if (!writtenElsewhere_) {
        const long long version = DataVersionNow();
        elsewhere_ = watch_.Compare(version, path_);
        writtenElsewhere_ = elsewhere_.Any() || !left.empty();
        // A version that moved alone was moved by a program that only read.
        if (!writtenElsewhere_ && version != watch_.DataVersion())
            watch_.TakeVersion(version);
    }
    if (!left.empty()) {
        elsewhere_.logLeft = true;
        writtenElsewhere_ = true;
        leftSideFile_ = left;
    }
    return writtenElsewhere_;
}

bool BDD_Connexion::OnlyCommitsElsewhere()
{
    if (!elsewhere_.committed || elsewhere_.Rewritten() || elsewhere_.logLeft || HasMoved())
        return false;
    const ForeignWriteWatch::Change now = watch_.Compare(DataVersionNow(), path_);
    return now.committed && !now.Rewritten();
}

void BDD_Connexion::RefuseWriteElsewhere()
{
    if (NoticeWriteElsewhere())
        throw BDD_MyException::ErreurEcritAilleurs();
}

void BDD_Connexion::SettleUnlessCommittedBetween()
{
    // Our own compaction and folding leave the data version as it was: a version moved
    // since the comparison before them is another program's commit, which came before
    // the engine took the lock for them.
    if (watching_ && !writtenElsewhere_ && handle_ && watch_.Settled() &&
        DataVersionNow() != watch_.DataVersion()) {
        elsewhere_.committed = true;
        writtenElsewhere_ = true;
        return;
    }
    Settle();
}

void BDD_Connexion::Settle()
{
    if (watching_ && !writtenElsewhere_ && handle_)
        watch_.Settle(DataVersionNow(), path_);
}

void BDD_Connexion::BeginRead()
{
    if (!handle_)
        throw BDD_MyException::ErreurRequete("no connection");
    if (readHeld_)
        return;
    int rc = sqlite3_exec(handle_, "BEGIN DEFERRED;", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        Fail(rc);
    // A deferred transaction takes its lock with its first read.
    sqlite3_stmt* st = nullptr;
    rc = sqlite3_prepare_v2(handle_, "SELECT count(*) FROM sqlite_master;", -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(st);
        WaitOver();
        if (rc == SQLITE_ROW)
            rc = SQLITE_OK;
    }
    sqlite3_finalize(st);
    if (rc == SQLITE_OK)
        journalMode_ = JournalPragma("PRAGMA journal_mode;");  // known for sure once the file is read
    if (rc != SQLITE_OK) {
        const int failed = rc;
        // The failure, as the engine tells it, before the rollback says something else.
        try {
            Fail(failed);
        } catch (...) {
            sqlite3_exec(handle_, "ROLLBACK;", nullptr, nullptr, nullptr);
            throw;
        }
    }
    readHeld_ = true;
}

void BDD_Connexion::EndRead()
{
    if (!readHeld_)
        return;
    readHeld_ = false;
    if (handle_ && sqlite3_get_autocommit(handle_) == 0)
        sqlite3_exec(handle_, "COMMIT;", nullptr, nullptr, nullptr);
    WaitOver();
}

long long BDD_Connexion::DataVersion()
{
    Statement st(*this, kDataVersionSql);
    return st.Step() ? st.ColumnInt64(0) : -1;
}

long long BDD_Connexion::DataVersionNow() noexcept
{
    if (!handle_)
        return -1;
    bool cached = false;
    sqlite3_stmt* st = nullptr;
    try {
        st = Borrow(kDataVersionSql, cached);
    } catch (const BDD_MyException::Erreur&) {
        return -1;
    }
    const long long value = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    // In the rollback journal's mode another program's lock can keep even this read
    // waiting: its wait ends here like any statement's, and a stop says nothing here (the
    // write that follows fails as stopped).
    WaitOver();
    waitStopped_ = false;
    if (cached)
        GiveBack(st);
    else
        sqlite3_finalize(st);
    return value;
}

bool BDD_Connexion::HasMoved()
{
    int moved = 0;
    if (!handle_ || sqlite3_file_control(handle_, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK)
        return true;
    return moved != 0;
}

BDD_Connexion::JournalMode BDD_Connexion::JournalPragma(const char* sql, bool* locked)
{
    std::string mode;
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(handle_, sql, -1, &st, nullptr);
    if (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        if (const unsigned char* t = sqlite3_column_text(st, 0))
            mode = reinterpret_cast<const char*>(t);
    }
    WaitOver();
    if (locked)
        *locked = (rc & 0xff) == SQLITE_BUSY;
    sqlite3_finalize(st);
    return mode == "wal" ? JournalMode::WriteAheadLog : JournalMode::Rollback;
}

namespace {

// The log and its index are new files beside the file: a folder that takes no new files
// rules the log out before SQLite is asked.
bool FolderTakesFiles(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

}

bool FileTakesWrites(const std::string& utf8Path)
{
    struct stat st {};
    if (::stat(utf8Path.c_str(), &st) != 0)
        return false;
    // A file nobody may write counts as read-only, also for a privileged user.
    return (st.st_mode & 0222) != 0 && ::access(utf8Path.c_str(), W_OK) == 0;
}

void BDD_Connexion::UseWriteAheadLog()
{
    logWanted_ = journalMode_ != JournalMode::WriteAheadLog;
}

void BDD_Connexion::BeforeWrite()
{
    if (!logWanted_ || !handle_ || sqlite3_get_autocommit(handle_) == 0)
        return;
    // The switch writes the file's header: not over another program's writes. The engine
    // never waits for a lock to switch (another program's lock refuses it at once), so
    // nothing comes between this comparison and the switch.
    RefuseWriteElsewhere();
    logWanted_ = false;   // one try: the fallback stays for the connection's life
    if (!FolderTakesFiles(path_) || !IndexNameFree(path_))
        return;
    struct Settled {
        BDD_Connexion& db;
        ~Settled() { db.Settle(); }
    } settled{*this};
    // SQLite answers with the mode it keeps: it refuses the log where the file system
    // has no shared memory. Another program's lock refuses it for now only: the next
    // write tries again.
    bool locked = false;
    journalMode_ = JournalPragma("PRAGMA journal_mode = WAL;", &locked);
    logWanted_ = locked;
    if (journalMode_ != JournalMode::WriteAheadLog)
        return;
    // Shared memory that cannot be mapped after all shows at the first read: back to the
    // rollback journal then.
    sqlite3_stmt* st = nullptr;
    const bool readable = sqlite3_prepare_v2(handle_, "PRAGMA schema_version;", -1, &st, nullptr) == SQLITE_OK &&
                          sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    if (!readable)
        journalMode_ = JournalPragma("PRAGMA journal_mode = DELETE;");
}

BDD_Connexion::~BDD_Connexion()
{
    CloseIfOpen();
}

void BDD_Connexion::FinalizeCache()
{
    for (auto& kv : cache_)
        sqlite3_finalize(kv.second.stmt);
    cache_.clear();
}

bool BDD_Connexion::Close()
{
    FinalizeCache();
    bool folded = true;
    // Another program wrote the file itself (not only through the log): folding the log
    // in would write this connection's pages over what it wrote. A log that belonged to
    // the file before something else was copied over it, without any commit of another
    // connection, is of no use to the file now there and would mix with it at the next
    // opening: it goes.
    // A file made read-only while it was open is not written through the descriptor the
    // engine still holds either: its log stays beside it and keeps what it holds.
    bool dropLog = false;
    if (handle_ && journalMode_ == JournalMode::WriteAheadLog && !IsReadOnly()) {
        const bool writtenOver = NoticeWriteElsewhere() && (elsewhere_.fileWritten || elsewhere_.logLeft);
        // In the log's mode this connection writes no rollback journal: one that lies
        // beside the file now was put there by another program (a transaction of its own
        // left unfinished, in this file or in a copy of it). Leaving the log's mode would
        // have the engine take it for the file's and play it in, unjudged. The file stays
        // in the log's mode with its log, and the journal as it is, for the next opening
        // to judge.
        if (writtenOver || !FileTakesWrites(path_) || HotJournalBeside(path_)) {
            sqlite3_db_config(handle_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            journalMode_ = JournalMode::Rollback;
            folded = false;
            dropLog = writtenOver && elsewhere_.Rewritten();
        }
    }
    if (handle_ && journalMode_ == JournalMode::WriteAheadLog && !IsReadOnly()) {
        // Everything into the file, then back to the classic journal; should another
        // connection hold the file, or the file refuse writes, the log stays and the next
        // opening replays it.
        if (sqlite3_get_autocommit(handle_) == 0)
            sqlite3_exec(handle_, "ROLLBACK;", nullptr, nullptr, nullptr);
        txDepth_ = 0;
        // Commits of another connection are whole in the log: folding them in is what
        // the engine's own close does, and leaves the file standing alone.
        folded = WrittenElsewhere() ? FoldLog() : Checkpoint();
        if (folded)
            JournalPragma("PRAGMA journal_mode = DELETE;");
        else  // the engine's own fold at the close would start what Checkpoint held back
            sqlite3_db_config(handle_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    journalMode_ = JournalMode::Rollback;
    FinalizeCache();   // what the fold and the watch borrowed meanwhile
    // Only the log and the index this connection has open are its own to remove: what
    // another file put at their names (a file made anew with its log, say) stays.
    struct Own {
        std::string path;
        struct stat id {};
        bool ours = false;
    } own[2] = {{path_ + "-wal"}, {path_ + "-shm"}};
    if (dropLog)
        for (Own& side : own)
            side.ours = SideFileIsOpen(side.path, fileDevice_, fileInode_) && ::lstat(side.path.c_str(), &side.id) == 0;
    sqlite3_close_v2(handle_);
    handle_ = nullptr;
    readHeld_ = false;
    waiting_ = false;
    txDepth_ = 0;
    txFailed_ = false;
    for (const Own& side : own) {
        struct stat now {};
        if (side.ours && ::lstat(side.path.c_str(), &now) == 0 && now.st_dev == side.id.st_dev &&
            now.st_ino == side.id.st_ino)
            ::unlink(side.path.c_str());
    }
    return folded;
}

void BDD_Connexion::CloseAsItIs()
{
    if (handle_) {
        sqlite3_db_config(handle_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        journalMode_ = JournalMode::Rollback;  // nothing to fold
    }
    Close();
}

void BDD_Connexion::CloseIfOpen()
{
    if (handle_)
        Close();
}

bool BDD_Connexion::IsReadOnly() const
{
    return handle_ && sqlite3_db_readonly(handle_, "main") == 1;
}

namespace {

// The system's error number behind a failure the disk caused, 0 for others: a full
// disk is no error number of SQLite's (it reports a short write as "full"), a failing
// device is.
int SystemError(sqlite3* handle, int rc)
{
    switch (rc & 0xff) {
    case SQLITE_FULL:
        return ENOSPC;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
        return handle ? sqlite3_system_errno(handle) : 0;
    default:
        return 0;
    }
}

// The system's words for it.
std::string SystemReason(sqlite3* handle, int rc)
{
    const int error = SystemError(handle, rc);
    return error ? std::strerror(error) : std::string();
}

}

namespace BDD_MyException {

std::string FailureReason(const Erreur& failure)
{
    if (const auto* statement = dynamic_cast<const ErreurRequete*>(&failure))
        return statement->reason();
    if (const auto* opening = dynamic_cast<const ErreurConnexion*>(&failure)) {
        if (!opening->reason().empty())
            return opening->reason();
        if (opening->systemError())
            return std::strerror(opening->systemError());
    }
    return failure.what();
}

bool MayPass(const Erreur& failure)
{
    const auto* statement = dynamic_cast<const ErreurRequete*>(&failure);
    if (!statement)
        return true;
    switch (statement->code() & 0xff) {
    // What the file holds or how it is made: the same work fails the same way again.
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH:
    case SQLITE_TOOBIG:
    case SQLITE_RANGE:
    case SQLITE_FORMAT:
    case SQLITE_ERROR:
    case SQLITE_SCHEMA:
    case SQLITE_AUTH:
    case SQLITE_MISUSE:
        return false;
    default:
        return true;
    }
}

bool NoSpaceLeft(const Erreur& failure)
{
    if (const auto* opening = dynamic_cast<const ErreurConnexion*>(&failure))
        return opening->systemError() == ENOSPC || opening->systemError() == EDQUOT;
    const auto* statement = dynamic_cast<const ErreurRequete*>(&failure);
    if (!statement)
        return false;
    const int error = statement->systemError();
    return (statement->code() & 0xff) == SQLITE_FULL || error == ENOSPC || error == EDQUOT;
}

}

void BDD_Connexion::Fail(int rc)
{
    WaitOver();
    std::string msg = handle_ ? sqlite3_errmsg(handle_) : "no connection";
    const bool stopped = waitStopped_ && (rc & 0xff) == SQLITE_BUSY;
    waitStopped_ = false;
    throw BDD_MyException::ErreurRequete(msg, rc, SystemReason(handle_, rc), SystemError(handle_, rc), stopped);
}

sqlite3_stmt* BDD_Connexion::Borrow(const char* sql, bool& cached)
{
    if (!handle_)
        throw BDD_MyException::ErreurRequete("no connection");
    auto it = cache_.find(sql);
    if (it != cache_.end() && !it->second.busy) {
        it->second.busy = true;
        cached = true;
        return it->second.stmt;
    }
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v3(handle_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, &tail);
    if (rc != SQLITE_OK || !stmt) {
        sqlite3_finalize(stmt);
        Fail(rc == SQLITE_OK ? SQLITE_MISUSE : rc);
    }
    if (it == cache_.end()) {
        cache_[sql] = CacheEntry{stmt, true};
        cached = true;
    } else {
        cached = false;  // the cached one is in use further up the stack
    }
    return stmt;
}

void BDD_Connexion::GiveBack(sqlite3_stmt* stmt)
{
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    for (auto& kv : cache_) {
        if (kv.second.stmt == stmt) {
            kv.second.busy = false;
            return;
        }
    }
    sqlite3_finalize(stmt);
}

namespace {

// The number a pragma without argument answers, or -1.
long long PragmaNumber(sqlite3* h, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    long long value = -1;
    if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        value = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return value;
}

}

bool BDD_Connexion::Vacuum()
{
    if (!handle_ || txDepth_ != 0)
        return false;
    const long long pages = PragmaNumber(handle_, "PRAGMA page_count;");
    const long long unused = PragmaNumber(handle_, "PRAGMA freelist_count;");
    if (pages < 0 || unused < 0)
        return false;
    if (unused * 4 < pages)
        return true;
    if (NoticeWriteElsewhere())
        return false;
    BeforeWrite();
    // The engine compacts through a database it attaches for the time of the statement;
    // the file itself may attach none.
    sqlite3_limit(handle_, SQLITE_LIMIT_ATTACHED, 1);
    const int rc = sqlite3_exec(handle_, "VACUUM;", nullptr, nullptr, nullptr);
    WaitOver();
    sqlite3_limit(handle_, SQLITE_LIMIT_ATTACHED, 0);
    // A compaction that failed (a full disk) resets the engine's view, which moves the
    // data version of its own: what it left in the files is ours.
    if (rc == SQLITE_OK)
        SettleUnlessCommittedBetween();
    else
        Settle();
    return rc == SQLITE_OK;
}

bool BDD_Connexion::Checkpoint()
{
    if (!handle_ || journalMode_ != JournalMode::WriteAheadLog)
        return true;
    if (txDepth_ != 0 || NoticeWriteElsewhere())
        return false;
    return FoldLog();
}

bool BDD_Connexion::FoldLog()
{
    return Fold(SQLITE_CHECKPOINT_TRUNCATE);
}

bool BDD_Connexion::CheckpointKeepingLog()
{
    if (!handle_ || journalMode_ != JournalMode::WriteAheadLog)
        return false;
    if (txDepth_ != 0 || NoticeWriteElsewhere())
        return false;
    return Fold(SQLITE_CHECKPOINT_RESTART);
}

bool BDD_Connexion::Fold(int checkpointMode)
{
    foldFailure_.reset();
    if (txDepth_ != 0)
        return false;
    // The engine copies the log's pages in page order and stops at the first write the
    // disk refuses: the pages past the file's end come last, once the pages inside it
    // have been overwritten, and the file alone would be neither the old one nor the new.
    if (!MakeRoomForFold())
        return false;
    int logFrames = -1, copiedFrames = -1;
    const int rc = sqlite3_wal_checkpoint_v2(handle_, "main", checkpointMode, &logFrames, &copiedFrames);
    WaitOver();
    if (rc != SQLITE_OK)
        foldFailure_ = std::make_unique<BDD_MyException::ErreurRequete>(sqlite3_errmsg(handle_), rc,
                                                                        SystemReason(handle_, rc),
                                                                        SystemError(handle_, rc));
    if (rc == SQLITE_OK)
        SettleUnlessCommittedBetween();
    else
        Settle();
    return rc == SQLITE_OK && logFrames == copiedFrames;
}

bool BDD_Connexion::MakeRoomForFold()
{
    const auto failed = [&](int rc, int error) {
        foldFailure_ = std::make_unique<BDD_MyException::ErreurRequete>(
            sqlite3_errstr(rc), rc, error ? std::strerror(error) : std::string(), error);
        return false;
    };
    // The database as the log's last commit has it, and the file SQLite has open.
    const long long pages = PragmaNumber(handle_, "PRAGMA page_count;");
    const long long pageSize = pages < 0 ? -1 : PragmaNumber(handle_, "PRAGMA page_size;");
    if (pages < 0 || pageSize <= 0) {
        const int rc = sqlite3_extended_errcode(handle_);
        return failed(rc == SQLITE_OK ? SQLITE_ERROR : rc, SystemError(handle_, rc));
    }
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(handle_, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods)
        return failed(SQLITE_ERROR, 0);
    sqlite3_int64 length = 0;
    if (const int rc = file->pMethods->xFileSize(file, &length); rc != SQLITE_OK)
        return failed(rc, errno);
    const long long wanted = pages * pageSize;
    if (wanted <= length)
        return true;
    struct stat before {};
    const bool timed = ::stat(path_.c_str(), &before) == 0;
    // Zeros past the database's end, which the file alone does not count as its own: it
    // stays what it was until the fold writes them over. (The system's files take at most
    // a little under 128 KiB in one write.)
    const std::vector<char> zeros(static_cast<std::size_t>(std::min<long long>(wanted - length, 64 << 10)), 0);
    for (long long at = length; at < wanted;) {
        const int amount = static_cast<int>(std::min<long long>(wanted - at, static_cast<long long>(zeros.size())));
        errno = 0;
        const int rc = file->pMethods->xWrite(file, zeros.data(), amount, at);
        if (rc != SQLITE_OK) {
            const int error = (rc & 0xff) == SQLITE_FULL ? ENOSPC : errno;
            // Back to the length and the times the file had (a refused write marks the
            // file changed all the same).
            sqlite3_int64 now = length;
            if (file->pMethods->xFileSize(file, &now) == SQLITE_OK && now != length)
                file->pMethods->xTruncate(file, length);
            if (timed) {
                const struct timespec times[2] = {before.st_atim, before.st_mtim};
                ::utimensat(AT_FDCWD, path_.c_str(), times, 0);
            }
            return failed(rc, error);
        }
        at += amount;
    }
    return true;
}

void BDD_Connexion::CopyTo(BDD_Connexion& target)
{
    if (!handle_ || !target.handle_)
        throw BDD_MyException::ErreurRequete("no connection");
    target.FinalizeCache();
    sqlite3_backup* copy = sqlite3_backup_init(target.handle_, "main", handle_, "main");
    if (!copy)
        target.Fail(sqlite3_errcode(target.handle_));
    target.RefuseWriteElsewhere();
    const int stepped = sqlite3_backup_step(copy, -1);
    const int rc = sqlite3_backup_finish(copy);
    target.Settle();
    if (stepped != SQLITE_DONE)
        target.Fail(stepped);
    if (rc != SQLITE_OK)
        target.Fail(rc);
}

void BDD_Connexion::ExecuteScript(const std::string& script)
{
    if (!handle_)
        throw BDD_MyException::ErreurRequete("no connection");
    BeforeWrite();
    const char* p = script.c_str();
    while (p && *p) {
        sqlite3_stmt* stmt = nullptr;
        const char* tail = nullptr;
        int rc = sqlite3_prepare_v2(handle_, p, -1, &stmt, &tail);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(stmt);
            Fail(rc);
        }
        if (stmt) {
            do {
                rc = sqlite3_step(stmt);
            } while (rc == SQLITE_ROW);
            WaitOver();
            sqlite3_finalize(stmt);
            if (rc != SQLITE_DONE)
                Fail(rc);
        }
        p = tail;
    }
    if (sqlite3_get_autocommit(handle_) != 0)
        Settle();
}

bool BDD_Connexion::HasTable(const std::string& name)
{
    Statement st(*this, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE;");
    st.Bind(1, name);
    return st.Step();
}

bool BDD_Connexion::HasColumn(const std::string& table, const std::string& column)
{
    Statement st(*this, "SELECT 1 FROM pragma_table_info(?1) WHERE name = ?2 COLLATE NOCASE;");
    st.Bind(1, table).Bind(2, column);
    return st.Step();
}

void BDD_Connexion::Begin()
{
    BeginWith("BEGIN IMMEDIATE;");
}

void BDD_Connexion::BeginWholeFile()
{
    BeginWith("BEGIN EXCLUSIVE;");
}

void BDD_Connexion::BeginWith(const char* begin)
{
    if (!handle_)
        throw BDD_MyException::ErreurRequete("no connection");
    if (txDepth_ == 0) {
        const bool ownRows = std::exchange(ownRowsRemoval_, false);
        BeforeWrite();
        if (holdPages_ && !pagesHeld_)
            pagesHeld_ = sqlite3_exec(handle_, "PRAGMA cache_spill = OFF;", nullptr, nullptr, nullptr) == SQLITE_OK;
        char* err = nullptr;
        const int rc = sqlite3_exec(handle_, begin, nullptr, nullptr, &err);
        sqlite3_free(err);
        WaitOver();
        if (rc != SQLITE_OK) {
            EndPageHold();
            Fail(rc);
        }
        // Holding the write lock, no other connection commits until this one is done:
        // the comparison is exact for them.
        if (NoticeWriteElsewhere() && !(ownRows && OnlyCommitsElsewhere())) {
            sqlite3_exec(handle_, "ROLLBACK;", nullptr, nullptr, nullptr);
            EndPageHold();
            throw BDD_MyException::ErreurEcritAilleurs();
        }
        txFailed_ = false;
    }
    ++txDepth_;
}

void BDD_Connexion::Commit()
{
    if (txDepth_ <= 0)
        return;
    if (--txDepth_ > 0)
        return;
    if (txFailed_) {
        sqlite3_exec(handle_, "ROLLBACK;", nullptr, nullptr, nullptr);
        txFailed_ = false;
        EndPageHold();
        Settle();
        throw BDD_MyException::ErreurRequete("an inner step failed; nothing was written");
    }
    const int rc = sqlite3_exec(handle_, "COMMIT;", nullptr, nullptr, nullptr);
    WaitOver();
    if (rc != SQLITE_OK) {
        const std::string msg = sqlite3_errmsg(handle_);
        std::string reason = SystemReason(handle_, rc);
        const int error = SystemError(handle_, rc);
        const bool stopped = waitStopped_ && (rc & 0xff) == SQLITE_BUSY;
        waitStopped_ = false;
        if (sqlite3_get_autocommit(handle_) == 0)
            sqlite3_exec(handle_, "ROLLBACK;", nullptr, nullptr, nullptr);
        EndPageHold();
        Settle();   // what the failed commit left in the files is ours
        throw BDD_MyException::ErreurRequete(msg, rc, std::move(reason), error, stopped);
    }
    EndPageHold();
    Settle();
}

void BDD_Connexion::EndPageHold()
{
    holdPages_ = false;
    if (pagesHeld_ && handle_)
        sqlite3_exec(handle_, "PRAGMA cache_spill = ON;", nullptr, nullptr, nullptr);
    pagesHeld_ = false;
}

void BDD_Connexion::Rollback()
{
    if (txDepth_ <= 0)
        return;
    if (--txDepth_ > 0) {
        txFailed_ = true;
        return;
    }
    txFailed_ = false;
    if (handle_ && sqlite3_get_autocommit(handle_) == 0)
        sqlite3_exec(handle_, "ROLLBACK;", nullptr, nullptr, nullptr);
    EndPageHold();
    Settle();   // pages a failed step wrote out and the rollback took back were ours
}

void BDD_Connexion::SetMaxPageCount(long long pages)
{
    if (!handle_)
        throw BDD_MyException::ErreurRequete("no connection");
    // A pragma takes no bound value; the text is built from a number only. The engine
    // leaves its limit as it is for 0: no limit is the largest count it takes.
    const std::string sql = "PRAGMA max_page_count = " + std::to_string(pages <= 0 ? 0xFFFFFFFELL : pages) + ";";
    sqlite3_exec(handle_, sql.c_str(), nullptr, nullptr, nullptr);
}

}

namespace ombrelix {
int BDD_Connexion::Changes() const
{
    return handle_ ? sqlite3_changes(handle_) : 0;
}
}
