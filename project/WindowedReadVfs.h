#pragma once
// A way for SQLite to read a database file that it walks from start to end (the
// whole-file check does): each page read comes out of a window of the file read in one
// go, rather than from a call into the system of its own. Reading a large file page by
// page costs more in calls than in bytes. Only the main database file is read so; its
// log, and every write, go straight to the system's files. The windows are dropped at
// each change of the file's locks, so nothing read under one lock is served under
// another.

namespace ombrelix {

// The name to open a connection with (sqlite3_open_v2's last argument); the reads
// reach the files through the default way of the moment (registered at the first call).
const char* WindowedReadVfsName();

}
