#pragma once
// A rollback journal left beside a file by a transaction that never ended (a hot
// "-journal") is played back into the file by the engine at the first read of any
// connection that may write it. The engine pairs the two by name alone: a journal that
// another file left (a project restored from a backup beside the journal a crash of its
// older copy left, say), or one that cannot make a damaged file whole, is played into the
// file all the same and then deleted, and both are lost.
//
// Here the engine plays the journal back as it would, but through a way to the files of
// the trial's own in which every write, every cut and every deletion stays in memory: the
// file, its journal and its log are only read. The file is locked as the engine locks it
// for the playback, so that the journal is taken for one to play back exactly when the
// engine would take it so (no program holds the file's write lock). The file as the
// engine would leave it is then judged as a whole, and only once it is known sound may
// the engine be let to play the journal into the real file.
//
// The journal's header gives the length the file is put back to, and the engine cuts or
// grows the file to it whatever the file's first page says: one damaged field of that
// header grows the file by terabytes of holes, which the integrity check does not read.
// A playback that leaves the file longer than its first page gives it is refused.

#include <functional>
#include <string>

struct sqlite3;

namespace ombrelix {

struct LockWait;

enum class JournalTrialVerdict {
    Sound,       // whole (the engine's integrity check), and the caller's judgment takes it
    Refused,     // damaged, or the caller's judgment refused it (see reason)
    Overlong,    // the playback would leave the file longer than its first page gives it
    Locked,      // another program kept the file locked for longer than the wait allows
    Stopped,     // stopped before its end: the wait's goingOn answered false
    Unreadable,  // the file or a file beside it could not be read (see reason)
};

struct JournalTrialOutcome {
    JournalTrialVerdict verdict = JournalTrialVerdict::Unreadable;
    std::string reason;  // in the engine's or the system's words
};

// What the trial does with the journal beside the file.
enum class JournalInTrial {
    PlayedBack,  // as the engine would: the file as its first connection that writes would find it
    Hidden,      // the file alone, as if no journal lay beside it (its log, if any, still read)
};

// Judges the file at a UTF-8 path as it would be once the engine read it, nothing being
// written to it or beside it: with the journal played back or hidden, and with the
// commits of its log. `judge` (when given) runs on the trial's connection once the file
// passed the integrity check, may read it as it likes, and answers whether it is a file
// the caller takes (it may throw BDD_MyException::ErreurRequete). Another program's lock
// is waited for as `wait` says; its goingOn is also asked now and then while the file is
// checked, and a false answer stops the trial.
JournalTrialOutcome TryJournal(const std::string& utf8Path, JournalInTrial journal, const LockWait& wait,
                               const std::function<bool(sqlite3*)>& judge = {});

}
