#pragma once
// Whether another program wrote a database file since this program last did. Another
// program's commit goes through SQLite's own locks at any time while the file is open
// (nothing of ours holds it between two writes), and a file copied over the open one by
// a program that is no database at all passes no lock either. So, after each write of
// ours, the watch notes how the file and its log stand: the engine's data version (which
// moves with every commit made by another connection) and, for each of the two files,
// its identity, size and modification time. Before the next write it compares. One
// comparison is a pragma and two stat calls: cheap enough for every write, never done per
// frame.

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
        bool operator==(const FileMark& other) const;
        bool operator!=(const FileMark& other) const { return !(*this == other); }
        static FileMark Of(const std::string& path);
    };

    // Takes what the file at `path` (and its log) look like now, with the engine's data
    // version read through the connection that wrote, as ours.
    void Settle(long long dataVersion, const std::string& path);
    // What another program did since the last Settle.
    struct Change {
        bool committed = false;    // another connection committed through the engine
        bool fileWritten = false;  // the file itself changed (not the log alone)
        bool logWritten = false;   // the log changed
        bool Any() const { return committed || fileWritten || logWritten; }
        // The file was written by something that passed no lock of the engine (a copy put
        // over it, say): the log beside it no longer belongs to what it holds.
        bool Rewritten() const { return fileWritten && !committed; }
    };
    Change Compare(long long dataVersion, const std::string& path) const;
    bool Settled() const { return settled_; }
    long long DataVersion() const { return dataVersion_; }

private:
    bool settled_ = false;
    long long dataVersion_ = -1;
    FileMark file_, log_;
};

}
