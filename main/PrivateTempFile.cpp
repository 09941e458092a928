/*
 * Makes an empty file in a folder of its own: the folder first, then the file created with O_EXCL
 * and closed at once. On failure both strings stay empty. The destructor removes the file before
 * the folder, since rmdir fails on a folder that still holds entries.
 */
#include "main/PrivateTempFile.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ombrelix {

PrivateTempFile::PrivateTempFile(const std::string& name, const std::string& tempDir)
{
    std::string base = tempDir;
    if (base.empty()) {
        const char* env = std::getenv("TMPDIR");
        base = env && *env ? env : "/tmp";
    }
    // A slash would place the file outside the private folder, so such names, and empty ones, make
    // nothing.
    if (name.empty() || name.find('/') != std::string::npos)
        return;
    std::string pattern = base + "/ombrelix-XXXXXX";
    // mkdtemp rewrites the X's in place, so it needs a writable, null-terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))  // mode 0700
        return;
    folder = buffer.data();
    const std::string file = folder + "/" + name;
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // The folder goes too, so a failed object leaves nothing behind.
    if (fd < 0) {
        ::rmdir(folder.c_str());
        folder.clear();
        return;
    }
    ::close(fd);
    path = file;
}

PrivateTempFile::~PrivateTempFile()
{
    if (!path.empty())
        ::unlink(path.c_str());
    if (!folder.empty())
        ::rmdir(folder.c_str());
}

}
