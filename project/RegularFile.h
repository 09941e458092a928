#pragma once
// Opening a file by its name only when it is a regular file.

#include <string>

namespace ombrelix {

// Opens the file at a path with open(2)'s `flags` (O_RDONLY, O_RDWR) only when it is a
// regular file, without ever waiting: a plain open of a pipe waits for a writer. The
// descriptor opened is the one judged, so what is read is what was judged. The
// descriptor is closed on exec; -1 when the path names no regular file or cannot be
// opened.
int OpenRegularFile(const std::string& path, int flags);

}
