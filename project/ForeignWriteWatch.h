#pragma once
// Whether another program wrote a database file since this program last did. Another
// program's commit goes through SQLite's own locks at any time while the file is open
// (nothing of ours holds it between two writes), and a file copied over the open one by
// a program that is no database at all passes no lock either. So, after each write of
// ours, the watch notes how the file and its log stand: the engine's data version and, for
// each of the two files, its identity, size and modification time, with the log's header
// (its salts change whenever it starts anew). Before the next write it compares. The data version also moves when a program that only reads leaves
// the log's shared index otherwise than it found it (a read, a fold of an empty log): a
// commit is confirmed by what it changes in the file or its log, which every commit does.
// One comparison is a pragma, two stat calls and a short read: cheap enough for every
// write, never done per frame.

#include <cstddef>
#include <string>

namespace ombrelix {

class ForeignWriteWatch {
public:
    // How one file stands on the disk.
    struct FileMark {
        bool exists = false;
        unsigned long long device = 0, inode = 0;
        long long size = 0;
        long long modifiedSeconds = 0, modifiedNanoseconds = 0;
        std::string head;  // the file's first bytes
        bool operator==(const FileMark& other) const;
        bool operator!=(const FileMark& other) const { return !(*this == other); }
        // The same file with the same bytes where they tell: an empty file whose time
        // alone moved (truncated again to nothing) holds nothing new.
        bool SameContent(const FileMark& other) const;
        // `headBytes` of the file's first bytes are read, none by default: the database
        // file itself is never opened here, only looked at (its log's head tells what the
        // log holds).
        static FileMark Of(const std::string& path, std::size_t headBytes = 0);
    };
    static constexpr std::size_t kLogHead = 32;

    // Takes what the file at `path` (and its log) look like now, with the engine's data
    // version read through the connection that wrote, as ours.
    void Settle(long long dataVersion, const std::string& path);
    // What another program did since the last Settle.
    struct Change {
        bool committed = false;    // another connection committed through the engine
        bool fileWritten = false;  // the file itself changed (not the log alone)
        bool logWritten = false;   // the log changed
        // The log the connection writes into is no longer the file beside the database
        // (deleted, or another file put in its place): what goes into it is lost.
        bool logLeft = false;
        bool Any() const { return committed || fileWritten || logWritten || logLeft; }
        // The file was written by something that passed no lock of the engine (a copy put
        // over it, say): the log beside it no longer belongs to what it holds.
        bool Rewritten() const { return fileWritten && !committed; }
    };
    Change Compare(long long dataVersion, const std::string& path) const;
    bool Settled() const { return settled_; }
    // Takes a data version that moved with nothing changed in the file or its log (see
    // above) as the one to compare with from now on.
    void TakeVersion(long long dataVersion) { dataVersion_ = dataVersion; }
    long long DataVersion() const { return dataVersion_; }

private:
    bool settled_ = false;
    long long dataVersion_ = -1;
    FileMark file_, log_;
};

}
