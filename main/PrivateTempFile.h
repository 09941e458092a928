#pragma once
// A file that only this user can read, in a folder of its own under the temporary
// directory: the folder is made with mode 0700 under a random name and the file is
// created exclusively with mode 0600, so nobody else can read it, replace it or put
// a link in its place. Both go when the object goes.
#include <string>

namespace ombrelix {

class PrivateTempFile {
public:
    // name: the file's name inside the private folder (for example "paste.png").
    // tempDir: where the folder is made; empty uses $TMPDIR, else /tmp.
    explicit PrivateTempFile(const std::string& name, const std::string& tempDir = std::string());
    ~PrivateTempFile();
    PrivateTempFile(const PrivateTempFile&) = delete;
    PrivateTempFile& operator=(const PrivateTempFile&) = delete;

    // False when the folder or the file could not be made; Path() is then empty.
    bool IsOk() const { return !path.empty(); }
    const std::string& Path() const { return path; }
    const std::string& Folder() const { return folder; }
    // Leaves the file and its folder on the disk when the object goes.
    void Keep()
    {
        path.clear();
        folder.clear();
    }

private:
    std::string folder;
    std::string path;
};

}
