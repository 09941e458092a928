#pragma once
// SQLite's locks on a database file, on Linux, are the process's: closing any descriptor
// of the file anywhere in the process lets go of all of them. A file chooser, a preview or
// any check of ours that opens the project file or its "-shm" and closes it would then let
// another program take the file as unused, fold the log and delete it under the open
// project. Here every lock SQLite takes goes through one open file description per file
// (opened when SQLite first locks the file, kept until SQLite closes its last descriptor
// of it), as an open-file-description lock: a lock that only that description's closing
// lets go of. Connections of this process on one file still share
// their locks as before, since they all lock through that one description; other
// programs' ordinary locks still meet them.

#include <string>

namespace ombrelix {

// Puts the above in place for SQLite's default files. Done once, before any file is
// opened (at the program's start); later calls do nothing. False where the system has no
// such locks, in which case SQLite keeps its own.
bool ShareFileLocks();

// The log ("-wal") or its index ("-shm") that SQLite has open for the database file now at
// `databasePath` (the name SQLite gives it, sqlite3_db_filename) and that is no longer the
// file at its path beside it: it was deleted or another file took its name. Writes through
// such a log are lost to the file, and a fold through such an index misses what others
// wrote into the log. Empty when every one is in place, when none is open, and when no
// file is at `databasePath` (that is another trouble, found otherwise).
std::string SideFileLeft(const std::string& databasePath);
bool OpenLogIsBeside(const std::string& databasePath);

// Whether the file now at `sideFilePath` (a "-wal" or a "-shm") is one SQLite has open in
// this program beside the database file of that device and inode: the one a connection to
// that file may fold, truncate or remove. Anything else at that path belongs to another file.
bool SideFileIsOpen(const std::string& sideFilePath, unsigned long long databaseDevice,
                    unsigned long long databaseInode);

}
