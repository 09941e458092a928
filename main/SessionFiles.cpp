#include "main/SessionFiles.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <new>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include <opencv2/core.hpp>

#include "project/Database.h"

namespace ombrelix {
namespace sessionfiles {

namespace {

// Renames from to to unless to exists; false (errno set) when it cannot.
bool RenameWithoutReplacing(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system that cannot refuse to replace: the name was found free just before.
    if (::access(to.c_str(), F_OK) == 0) {
        errno = EEXIST;
        return false;
    }
    return std::rename(from.c_str(), to.c_str()) == 0;
}

// Folds the log beside a project file into it; false when the log stays.
bool FoldLogIntoFile(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const std::string log = path + "-wal";
    if (!fs::exists(fs::symlink_status(log, ec)) && !fs::exists(fs::symlink_status(path + "-journal", ec)))
        return true;
    // A transaction left unfinished is put back by the engine at the first reading,
    // whatever file its journal was written for: it is not done here, unjudged. The
    // journal goes along with the file, and the opening of the file judges it.
    if (HotJournalBeside(path))
        return false;
    try {
        BDD_Connexion db(path, BDD_Connexion::Mode::Existing);
        // The first reading takes the log in (or rolls back a transaction the program
        // left half written); the closing copies the log into the file and removes it.
        db.HasTable("VIDEO");
        if (!db.Close())
            return false;
    } catch (const BDD_MyException::Erreur&) {
        return false;
    }
    return !fs::exists(fs::symlink_status(log, ec));
}

}

bool FileExists(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

void RemoveFile(const std::string& path)
{
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

bool OutOfMemory(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        return true;
    } catch (const cv::Exception& e) {
        return e.code == cv::Error::StsNoMem;
    } catch (...) {
        return false;
    }
}

const char* const kImageFilter =
    "Image files (.bmp, .gif, .jpg, .png, .tif, .pgm)|*.bmp;*.gif;*.jpg;*.png;*.tif;*.pgm";

std::string MoveProjectAside(const std::string& path, bool& alone)
{
    namespace fs = std::filesystem;
    alone = FoldLogIntoFile(path);
    const fs::path folder = fs::path(path).parent_path();
    const std::string log = path + "-wal", journal = path + "-journal";
    for (int n = 1; n < 100000; ++n) {
        const std::string aside = (folder / ("unsaved-" + std::to_string(n) + ".qvo")).string();
        std::error_code ec;
        // A log, a journal or an index under the new name, left by anything, would be read
        // with it.
        if (fs::exists(fs::symlink_status(aside, ec)) || fs::exists(fs::symlink_status(aside + "-wal", ec)) ||
            fs::exists(fs::symlink_status(aside + "-shm", ec)) ||
            fs::exists(fs::symlink_status(aside + "-journal", ec)))
            continue;
        if (!RenameWithoutReplacing(path, aside)) {
            if (errno == EEXIST)
                continue;
            return std::string();
        }
        if (fs::exists(fs::symlink_status(log, ec)) && !RenameWithoutReplacing(log, aside + "-wal")) {
            std::rename(aside.c_str(), path.c_str());
            return std::string();
        }
        // A journal left there (see FoldLogIntoFile) stays the file's.
        if (fs::exists(fs::symlink_status(journal, ec)) && !RenameWithoutReplacing(journal, aside + "-journal")) {
            if (fs::exists(fs::symlink_status(aside + "-wal", ec)))
                std::rename((aside + "-wal").c_str(), log.c_str());
            std::rename(aside.c_str(), path.c_str());
            return std::string();
        }
        // The shared index of the log is rebuilt from the log by the next opening.
        fs::remove(path + "-shm", ec);
        return aside;
    }
    return std::string();
}

}
}
