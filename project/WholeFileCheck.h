#pragma once
// Whether a project file is sound as a whole: every page, the list of free pages, and each
// index against its table (the engine's integrity check). A file the load reads without
// a fault can still be damaged where the load does not look (a free page that is also
// in use, an index that no longer matches its table), and such a file fails later, at a
// save, after the user's work went into it; so the whole file is judged before anything
// is written to it or it is shown as opened.
//
// The check runs beside the load: on a thread of its own, through a read-only connection
// of its own that nothing else uses, so it shares nothing with the rest of the program
// but its verdict. Before checking, it reads the file from start to end (the engine then
// finds its pages in the system's cache rather than reading them one by one at random
// places of a cold disk).
//
// It judges the very file the project's own connection has open: it is given that file's
// identity on the disk (device and inode), and a path that names another file by then
// (one put in its place) is not judged but refused. It holds its read from the identity's
// check to the verdict, so that what it judges is one state of that file.
//
// The file it reads ahead stays open until the check is destroyed: closing any
// descriptor of a file drops every lock this process holds on it, those the project's
// own connection holds included. Whoever owns a check destroys it only once its own
// connection to the file is closed (and while a file told to be cut short is held, the
// descriptor waits for that hold to end: see CloseDatabaseDescriptor).

#include <atomic>
#include <condition_variable>
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

struct sqlite3;

namespace ombrelix {

class BDD_Connexion;

// The engine's check of a whole file, as the check below runs it: its one row says "ok" for
// a sound file, else the first fault found.
extern const char* const kWholeFileCheckSql;

// Whether a failure code of the engine's, met by statements of our own that only read,
// says that the engine refuses what the file holds, rather than what lies around it (the
// disk, the memory, another program's lock): a schema that does not parse, a text encoding
// given one way and read another, a format number it does not know, a record out of range.
bool EngineRefusesWhatFileHolds(int code);

// The length of a database file as its first page gives it (its page count times its page
// size), from the first `bytes` bytes of the file; 0 when they give none: no header of the
// engine's, or a page count that the last engine to write the file did not keep up to date
// (the engine then takes the file's own size). Past that length the file holds nothing the
// engine reads.
long long LengthFirstPageGives(const unsigned char* header, std::size_t bytes);

class WholeFileCheck {
public:
    enum class Verdict {
        Running,     // no verdict yet
        Sound,       // the file is whole
        Damaged,     // pages, the free list, an index, the header or the schema are not what the engine wrote
        Unreadable,  // the file could not be read to the end (see Reason)
        Stopped,     // stopped before its end (see Wait)
        Replaced,    // the path names another file than the one to judge
    };

    // Starts checking the file at a UTF-8 path; with an identity other than 0, 0, only
    // the file of that device and inode.
    explicit WholeFileCheck(std::string path, unsigned long long device = 0, unsigned long long inode = 0);
    // Stops the check and waits for its thread.
    ~WholeFileCheck();
    WholeFileCheck(const WholeFileCheck&) = delete;
    WholeFileCheck& operator=(const WholeFileCheck&) = delete;

    // The verdict so far (Running while the check goes on).
    Verdict Peek() const;
    // Waits for the verdict; meanwhile `goOn` is called about every `interval`, and when
    // it answers false the check is stopped and Stopped returned, even when the verdict
    // came in meanwhile (Peek still tells it): what was asked to stop does not go on.
    Verdict Wait(const std::function<bool()>& goOn);
    // Why the file could not be read (Unreadable), in the system's or the engine's words;
    // what the engine found (Damaged).
    std::string Reason() const;
    // Whether the file could not be read for lack of room on its disk (Unreadable): a file
    // left in the log's mode by a program that stopped needs room for the index the engine
    // keeps beside it before it can be read at all.
    bool NoSpace() const;
    // Whether the file could not be read because another program kept it locked
    // (Unreadable).
    bool Locked() const;
    // Whether the check waits for another program's lock just now.
    bool WaitingForLock() const { return waitingForLock_; }
    // How far from its start the file has been read ahead so far, in bytes.
    long long ReadAheadSoFar() const { return readAheadTo_; }

    static constexpr std::chrono::milliseconds interval{40};

private:
    // Interrupts the engine and waits for the thread's verdict.
    Verdict StopAndWait();
    void Run();
    // Reads the file in order so that its pages are in the system's cache; false when
    // stopped meanwhile.
    bool ReadAhead();
    Verdict Check(std::string& reason, bool& noSpace, bool& locked);
    // Whether the path still names the file to judge, which `db` has open.
    bool SameFile(BDD_Connexion& db) const;
    void Finish(Verdict verdict, std::string reason, bool noSpace, bool locked);

    const std::string path_;
    const unsigned long long device_, inode_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> waitingForLock_{false};
    std::atomic<long long> readAheadTo_{0};
    bool locked_ = false;
    mutable std::mutex mutex_;
    std::condition_variable done_;
    Verdict verdict_ = Verdict::Running;
    std::string reason_;
    bool noSpace_ = false;
    sqlite3* running_ = nullptr;  // the connection while it runs, for StopAndWait to interrupt
    int readAhead_ = -1;          // the file read ahead, closed with the check (see above)
    std::thread thread_;
};

}
