#pragma once
// Access to one project file: a connection opened with SQLite's defensive settings,
// statements that always bind their values, and transactions.

#include "project/ForeignWriteWatch.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace ombrelix {

namespace BDD_MyException {

// Base of every failure of the project file layer.
class Erreur : public std::exception {
public:
    const char* what() const noexcept override { return "Erreur BDD"; }
};

// A statement that the engine refused or that failed while running; message() holds
// the engine's own text, reason() what the system said when the disk was at fault (a
// full disk, a failing device), else the engine's text.
class ErreurRequete : public Erreur {
public:
    explicit ErreurRequete(std::string message, int code = 0, std::string reason = std::string(),
                           int systemError = 0, bool stopped = false)
        : message_(std::move(message)), code_(code), reason_(std::move(reason)), systemError_(systemError),
          stopped_(stopped)
    {
    }
    const char* what() const noexcept override { return "Impossible d'effectuer cette requête."; }
    const std::string& message() const { return message_; }
    int code() const { return code_; }
    const std::string& reason() const { return reason_.empty() ? message_ : reason_; }
    // The engine found pages of the file (or its header) that are not what it wrote.
    bool Damaged() const;
    // The system's error number when the disk was at fault (0 when none is known).
    int systemError() const { return systemError_; }
    // The statement waited for another program's lock and was told to stop waiting.
    bool Stopped() const { return stopped_; }

private:
    std::string message_;
    int code_;
    std::string reason_;
    int systemError_;
    bool stopped_;
};

// A write refused because another program wrote the file since this program last did:
// nothing is written over what it did.
class ErreurEcritAilleurs : public ErreurRequete {
public:
    ErreurEcritAilleurs() : ErreurRequete("another program changed the file") {}
};

// Why a failure of the project file happened, in the system's words where it has some.
std::string FailureReason(const Erreur& failure);
// Whether the same work may succeed later, once the machine is put right (room made on
// the disk, a device back, a lock released): the failure came from around the file, not
// from what the file holds.
bool MayPass(const Erreur& failure);
// Whether the disk (or the user's share of it) had no room left.
bool NoSpaceLeft(const Erreur& failure);
// Whether another program kept the file locked for longer than a statement waits (see
// LockWait), or the wait was stopped.
bool LockedElsewhere(const Erreur& failure);
// Whether a wait for another program's lock was stopped (nothing is to be said then).
bool WaitStopped(const Erreur& failure);

// A file that could not be opened; systemError() is the system's error number that kept
// it from being opened (0 when none is known), reason() what was found beside it instead
// (empty when nothing was).
class ErreurConnexion : public Erreur {
public:
    ErreurConnexion() = default;
    explicit ErreurConnexion(int systemError, std::string reason = std::string())
        : systemError_(systemError), reason_(std::move(reason))
    {
    }
    const char* what() const noexcept override { return "Echec lors de la tentative de connexion à la Base."; }
    int systemError() const { return systemError_; }
    const std::string& reason() const { return reason_; }

private:
    int systemError_ = 0;
    std::string reason_;
};

class ErreurProjetInexistant : public Erreur {
public:
    const char* what() const noexcept override { return "Erreur : le projet sélectionné n'existe pas"; }
};

}

class BDD_Connexion;

// A connection that only reads a file in the write-ahead log's mode makes an empty log
// beside it, and leaves it there when it closes. This removes such a log the way the
// engine removes it when the last connection to a file closes: nothing happens when the
// log holds anything, when a connection of this program or another still has the file
// open, or when a rollback journal lies beside it (the engine would play it into the file
// first). The file itself is only read.
void DropEmptyLog(const std::string& utf8Path);
// What a statement does while another program holds the file locked: it tries again
// now and then, for as long as the limit below allows, asking `goingOn` each time
// (false stops the wait: the statement fails at once). `shown` hears when a wait begins
// (true) and when it is over (false), whatever its end.
struct LockWait {
    std::function<bool()> goingOn;
    std::function<void(bool waiting)> shown;
    // How long a wait may last, asked as each wait begins (unset: LockWaitLimit). A
    // statement given no time at all fails at once, without `shown` hearing of it.
    std::function<std::chrono::milliseconds()> limit;
};
// How long a statement waits for another program's lock before it fails (ten seconds
// unless set otherwise). Process-wide.
std::chrono::milliseconds LockWaitLimit();
void SetLockWaitLimit(std::chrono::milliseconds limit);

// Whether the file at a UTF-8 path begins the way every database file of the engine
// begins (false when it cannot be read). A file in the log's mode may hold its first page
// as it is now only in its log (the page in the file itself written halfway, say, when
// the program stopped): the last copy of that page the log commits counts then.
bool StartsLikeADatabase(const std::string& utf8Path);

// Whether the file at a UTF-8 path may be written: it exists and the system lets this
// program write it. A file nobody may write counts as read-only, also for a privileged
// user.
bool FileTakesWrites(const std::string& utf8Path);

// Whether the file at a UTF-8 path is cut short while the log beside it commits changes
// the engine reads: the database the log completes needs pages past the file's end that
// the log does not hold. Its size is the one the log's newest committed copy of the first
// page gives (or, where the log holds no such copy, the size its last commit gives), so a
// file of full length damaged elsewhere is not cut short. The work of the last session is
// then in that log, which must stay with the file. The file itself is never opened (see
// WholeFileCheck on closing a descriptor of a file the engine has open).
bool CutShortBesideItsLog(const std::string& utf8Path);
// The same, and a file cut short stays held by a read of the engine's until
// LetGoOfFileCutShort (or the next such file): while the user is told to keep the log,
// another program that opens and closes the file does not fold the log into what is left
// of it and delete it, even once the connection that refused it is closed. Called while
// that connection is still open.
bool HoldIfCutShortBesideItsLog(const std::string& utf8Path);
void LetGoOfFileCutShort();
// Closes a descriptor of a database file that this program opened itself; while a file cut
// short is held (above), only once it is let go of, so that the hold keeps its locks.
void CloseDatabaseDescriptor(int fd);

// What the engine reads of the log at a path (the path of the log itself).
struct LogCommits {
    bool any = false;                 // it commits at least one change
    bool databaseHeader = false;      // its newest committed copy of the first page begins as a database
    std::uint32_t pageSize = 0;       // the size of a page
    std::uint32_t pages = 0;          // the database's size in pages after the last commit
    std::uint32_t firstPageDeclares = 0;  // the size in the newest committed copy of the first page (0: none)
    std::unordered_set<std::uint32_t> pagesHeld;  // the pages that committed frames hold
};
LogCommits ReadLogCommits(const std::string& logPath);

// What lies beside a database file that the engine must not be given the file with.
enum class SideFileTrouble {
    None,
    // A log or a rollback journal beside it that is no regular file (a pipe, a folder, a
    // symbolic link): reading it could wait forever or read what no program wrote, and
    // the engine refuses a link. So too the log's index beside a log, through which alone
    // the engine reads the file.
    NotAFile,
    // A log whose header names a format of the log the engine does not read: it refuses
    // every file with such a log.
    LogOfAnotherVersion,
    // The file is shorter than two bytes: the engine takes it for a new, empty database
    // and deletes the log beside it (and the journal, where it may write), whatever they
    // hold.
    SideFileWouldBeDeleted,
};
// Looks at the files beside the file at a UTF-8 path, reading them only when they are
// regular files and without waiting; `sideFile`, when given, receives the path of the one
// found at fault.
SideFileTrouble TroubleBeside(const std::string& utf8Path, std::string* sideFile = nullptr);

// Whether a rollback journal lies beside the file at a UTF-8 path that the engine may play
// back into it at the first read of a connection that may write it: one whose first byte
// is not zero (or one that cannot be read: the engine would try). Whether another program
// writes it just now (and holds the file's write lock) is not looked at. Such a file is
// given to the engine with write access only once it is judged with the journal played
// back (see JournalTrial).
bool HotJournalBeside(const std::string& utf8Path);

// One prepared statement. Values are always bound (never pasted into the SQL text);
// texts are bound as UTF-8. Statements borrowed from the connection's cache go back to
// it (reset, bindings cleared) when this object goes.
class Statement {
public:
    Statement(BDD_Connexion& db, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;

    // Binding, 1-based like SQLite. Each returns *this so a call can chain.
    Statement& Bind(int index, int value);
    Statement& Bind(int index, long long value);
    Statement& Bind(int index, double value);
    Statement& Bind(int index, const std::string& utf8);
    Statement& Bind(int index, const char* utf8);
    Statement& BindNull(int index);

    // Runs to the next row: true when a row is available, false when done.
    bool Step();
    // Runs a statement that returns no rows to its end.
    void Run();
    // Rewinds so the statement can run again with new bindings.
    void Reset();

    int ColumnCount() const;
    bool IsNull(int column) const;
    long long ColumnInt64(int column) const;
    // An integer column clamped into the int range.
    int ColumnInt(int column) const;
    double ColumnDouble(int column) const;
    // A text column as UTF-8 (bytes that are not valid UTF-8 are read as Windows-1252).
    std::string ColumnText(int column) const;
    // The raw bytes of a column, exactly as stored.
    std::string ColumnBytes(int column) const;
    // The same bytes without a copy: valid until the statement steps, resets or goes.
    std::string_view ColumnView(int column) const;

private:
    BDD_Connexion* db_;
    sqlite3_stmt* stmt_;
    bool cached_;
};

// The connection to one project file.
class BDD_Connexion {
public:
    enum class Mode {
        CreateNew,  // the file must not exist; it is created empty
        Existing,   // the file must exist; nothing is created
        ReadOnly,   // the file must exist; it is only read, and closing leaves it and its log as they were
    };
    // How committed writes reach the file.
    enum class JournalMode {
        Rollback,        // the classic rollback journal beside the file while writing
        WriteAheadLog,   // commits go to a log beside the file, copied in at a checkpoint
    };

    // Opens the file at a UTF-8 path. Throws BDD_MyException::ErreurConnexion when the
    // file cannot be opened in that mode. Every commit is made durable in the order it
    // was made (synchronous writes "normal"), in whatever journal mode the file has.
    // `vfs` names SQLite's way to the file (null: the default). Every statement waits
    // for another program's lock as `wait` says, from the opening on.
    BDD_Connexion(const std::string& utf8Path, Mode mode, const char* vfs = nullptr, LockWait wait = {});
    ~BDD_Connexion();
    BDD_Connexion(const BDD_Connexion&) = delete;
    BDD_Connexion& operator=(const BDD_Connexion&) = delete;

    // From the next write on, the file uses the write-ahead log, which keeps it whole
    // through a power cut at a fraction of the cost of syncing a rollback journal. Where
    // the log cannot be made (its name or its index's taken by something that is not a
    // file, a folder that cannot be written, a file system without shared memory) the
    // connection stays on the rollback journal. Called once the file is known to be a
    // project; a file that is only read is left exactly as it was.
    void UseWriteAheadLog();
    JournalMode journalMode() const { return journalMode_; }

    // Closing checkpoints the log and puts the file back on the rollback journal, so the
    // file left on disk has the classic format and nothing beside it. False when the log
    // could not be folded into the file and stays beside it. A read-only connection folds
    // nothing. Nor does a close that finds a rollback journal beside the file that this
    // connection did not write (see HotJournalBeside): the file keeps its log.
    bool Close();
    void CloseIfOpen();
    // Closes without folding the log into the file (a transaction under way is rolled
    // back): the file and its log keep what they held.
    void CloseAsItIs();
    bool IsOpen() const { return handle_ != nullptr; }
    bool IsReadOnly() const;
    sqlite3* handle() const { return handle_; }
    const std::string& path() const { return path_; }

    // Compacts the file when at least a quarter of its pages are free (a compaction
    // rewrites the whole file, which is not worth it for a few pages). False when the
    // compaction was needed and failed; the file holds what it held before.
    bool Vacuum();
    // Folds the write-ahead log into the file and empties it. True when the file alone
    // holds every commit (always in the rollback journal's mode); false when the log
    // keeps some of them (the file cannot be written, or someone else reads it). A fold
    // starts only once the file has the room for all of it: where the log makes the file
    // longer and the disk cannot give that room, nothing is folded, and the file and its
    // log stay as they were (the file stands alone, as of before the log).
    bool Checkpoint();
    // The same, but the log keeps its length: the next commits are written over it from
    // its start, in room the disk gave already (a full disk has none for a longer log).
    bool CheckpointKeepingLog();
    // Why the last fold did not happen or stopped, in the engine's and the system's words
    // (null when the last fold went through, or was only held back by another reader).
    const BDD_MyException::ErreurRequete* FoldFailure() const { return foldFailure_.get(); }
    // Copies the whole database, as this connection sees it (the log's commits
    // included), into `target`, replacing what it holds. Throws ErreurRequete.
    void CopyTo(BDD_Connexion& target);

    // Runs a script of our own (the schema) statement by statement; the first failing
    // statement stops it and is thrown as ErreurRequete.
    void ExecuteScript(const std::string& script);

    // True when the database has a table of that name (case-insensitive, like SQL).
    bool HasTable(const std::string& name);
    // True when the table has that column.
    bool HasColumn(const std::string& table, const std::string& column);

    // The next outermost transaction writes nothing to the file or its log before its
    // commit: however many pages it changes, the engine keeps them in memory instead of
    // writing them out as its page cache fills (beside the file only the rollback
    // journal of the file's own pages is written, in that journal's mode). Rolled back,
    // it leaves the file and its log as they were.
    void HoldPagesUntilCommit() { holdPages_ = true; }
    // A read that holds the file until EndRead: as long as it lasts, this connection
    // sees the file as it was when it began and, in the rollback journal's mode, no other
    // program can commit to it (in the log's mode others still can: see DataVersion).
    void BeginRead();
    void EndRead();
    bool ReadHeld() const { return readHeld_; }
    // A number that changes whenever another connection commits to the file; inside a
    // read it stays as it was when the read began.
    long long DataVersion();
    // Whether the path no longer names the file this connection has open (it was
    // deleted, renamed or another file put in its place).
    bool HasMoved();

    // Transactions nest: only the outermost level begins and commits.
    void Begin();
    // The same, holding the whole file from the start: in the rollback journal's mode
    // the begin waits for other programs' readers as well, so that the commit waits for
    // nobody and what is done inside the transaction goes into the file with it. (In the
    // log's mode readers never hold a commit back: it is Begin.)
    void BeginWholeFile();
    void Commit();
    void Rollback();
    int TransactionDepth() const { return txDepth_; }
    // Rows changed by the last INSERT, UPDATE or DELETE.
    int Changes() const;

    // --- Another program's writes -------------------------------------------------------
    // A connection that may write notes, after each of its own writes, how the file and
    // its log stand (see ForeignWriteWatch). Every write first compares: once another
    // program is found to have written the file, no write of this connection goes
    // through any more (each throws ErreurEcritAilleurs, a checkpoint folds nothing), and
    // closing leaves the file as the other program left it.
    // Compares now; true when another program wrote the file (then, and from then on).
    bool NoticeWriteElsewhere();
    // Whether that was found already (no comparison is made).
    bool WrittenElsewhere() const { return writtenElsewhere_; }
    // Whether what was found is that the log this connection writes into is no longer the
    // one beside the file.
    bool LogLeft() const { return writtenElsewhere_ && elsewhere_.logLeft; }
    // The path of the side file that left (the log, or its index), when LogLeft.
    const std::string& LeftSideFile() const { return leftSideFile_; }
    // Lets the next outermost transaction through after another program's writes, for
    // removing rows this program wrote itself (the caller makes sure, inside it, that the
    // rows are its own): only while every such write went through the engine's locks into
    // this very file. A file copied over the open one, or written past the engine, holds
    // nothing this connection can still read for sure, and is never written (the
    // transaction then throws ErreurEcritAilleurs as any other).
    void AllowOwnRowsRemoval() { ownRowsRemoval_ = true; }

    // Largest page count the file may reach (0 = no limit); used to refuse growth.
    void SetMaxPageCount(long long pages);
    // Takes the file and its log as they are now as this connection left them, as after a
    // write of its own: for tests that give the files old times to see whether anything
    // writes them afterwards (another program's change is noticed from the next write on).
    void TakeFilesAsTheyAre() { Settle(); }

private:
    friend class Statement;
    sqlite3_stmt* Borrow(const char* sql, bool& cached);
    void GiveBack(sqlite3_stmt* stmt);
    void FinalizeCache();
    [[noreturn]] void Fail(int rc);
    // SQLite's busy handler: the wait for another program's lock.
    static int WaitForLock(void* self, int tries);
    // After a statement that may have waited: the wait, if any, is over.
    void WaitOver();
    LockWait wait_;
    std::chrono::steady_clock::time_point waitStart_;
    std::chrono::milliseconds waitLimit_{0};
    bool waiting_ = false;
    bool waitStopped_ = false;
    bool readHeld_ = false;

    // Runs a journal-mode pragma and returns the mode SQLite reports after it; `locked`,
    // when given, tells whether another program's lock refused it.
    JournalMode JournalPragma(const char* sql, bool* locked = nullptr);
    // Called before anything is written: refuses the write when another program wrote
    // the file, then makes the switch to the log asked for.
    void BeforeWrite();
    // Begin's work, with the statement that begins the outermost transaction.
    void BeginWith(const char* begin);
    bool logWanted_ = false;
    // Ends the hold of HoldPagesUntilCommit with the outermost transaction.
    void EndPageHold();
    bool holdPages_ = false;
    bool pagesHeld_ = false;
    // Folds the log in one of SQLite's checkpoint modes, once the room is there.
    bool Fold(int checkpointMode);
    // Makes the file as long as the log's last commit makes the database, before a fold
    // writes anything into it: the fold then writes only where the file has room. False,
    // with the file as it was (length and times), when the disk has no room for it.
    bool MakeRoomForFold();
    std::unique_ptr<BDD_MyException::ErreurRequete> foldFailure_;
    // Checkpoint without looking for another program's writes.
    bool FoldLog();
    // Throws ErreurEcritAilleurs when another program wrote the file.
    void RefuseWriteElsewhere();
    // DataVersion for the watch, which also runs on the way out of a failure: -1 rather
    // than a throw when it cannot be read.
    long long DataVersionNow() noexcept;
    // This connection's own write went through: what the file looks like now is ours.
    void Settle();
    // The same after a write the engine locks the file for by itself (a compaction, a
    // fold), checked first to hold no commit of another program.
    void SettleUnlessCommittedBetween();

    bool watching_ = false;
    bool writtenElsewhere_ = false;
    bool ownRowsRemoval_ = false;
    // Whether every write of another program since our last one was a commit through
    // the engine into the file this connection has open.
    bool OnlyCommitsElsewhere();
    ForeignWriteWatch::Change elsewhere_;
    std::string leftSideFile_;
    ForeignWriteWatch watch_;
    // The file this connection opened (its device and inode).
    unsigned long long fileDevice_ = 0, fileInode_ = 0;

    sqlite3* handle_ = nullptr;
    std::string path_;
    JournalMode journalMode_ = JournalMode::Rollback;
    int txDepth_ = 0;
    bool txFailed_ = false;
    struct CacheEntry {
        sqlite3_stmt* stmt = nullptr;
        bool busy = false;
    };
    std::unordered_map<const char*, CacheEntry> cache_;
};

// A transaction scope: rolls back unless Commit() was called.
class Transaction {
public:
    // What the transaction holds from its start: the file's write lock, or the whole
    // file (see BDD_Connexion::BeginWholeFile).
    enum class Hold { Write, WholeFile };
    explicit Transaction(BDD_Connexion& db, Hold hold = Hold::Write) : db_(db)
    {
        if (hold == Hold::WholeFile)
            db_.BeginWholeFile();
        else
            db_.Begin();
    }
    ~Transaction()
    {
        if (!done_) {
            try {
                db_.Rollback();
            } catch (...) {
            }
        }
    }
    void Commit()
    {
        done_ = true;
        db_.Commit();
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    BDD_Connexion& db_;
    bool done_ = false;
};

}
