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
// Moves a project file that no program has open, with its log, to the first free name
// "unsaved-N.qvo" of its folder, replacing nothing: the new path, or empty when it
// cannot be moved (it then stays as it was).
std::string MoveProjectAside(const std::string& path);

}
}
