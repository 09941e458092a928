#pragma once
// Whether a project file that a run did not close properly holds work that was never
// saved: the journal of edits made since its last save.
#include <string>

namespace ombrelix {

// False only when the file at a UTF-8 path could be read and holds no such journal: it
// is then exactly as its last save left it (the edits of that run, if any, never
// reached it). True when it holds some, and when it cannot be told now (another
// program's lock, a damaged file, something beside it the opening must look at): the
// opening says what there is. Only reads, waits for no lock, and leaves the file and
// what lies beside it as they were. `unread`, when given, tells whether the answer is
// true only because the file could not be read now.
bool MayHoldUnsavedWork(const std::string& utf8Path, bool* unread = nullptr);

}
