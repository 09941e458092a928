#pragma once
// Small file helpers that the editor session's files share.

#include <exception>
#include <string>

namespace ombrelix {
namespace sessionfiles {

bool FileExists(const std::string& path);
void RemoveFile(const std::string& path);
// Whether an exception thrown while opening says that memory ran out: the standard
// library's, or OpenCV's own when a picture cannot be allocated.
bool OutOfMemory(std::exception_ptr failure);
extern const char* const kImageFilter;
// Moves a project file that no program has open to the first free name "unsaved-N.qvo"
// of its folder, replacing nothing: the new path, or empty when it cannot be moved (it
// then stays as it was). The log a stopped program left beside it is folded into it
// first, so that the file alone holds the work (alone); where that cannot be done (the
// disk is full, the file cannot be written) the log moves with it and nothing is lost.
// A rollback journal of a transaction left unfinished is not put back here: it moves with
// the file (not alone), to be judged when the file is opened.
std::string MoveProjectAside(const std::string& path, bool& alone);

}
}
