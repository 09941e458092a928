#pragma once
// Media paths split the way the main window keeps them, and the numbered pattern of an
// image sequence found from any one of its files. No toolkit.
#include <functional>
#include <string>

namespace ombrelix {

struct MediaPathParts {
    std::string directory;  // before the last '/', empty when there is none
    std::string fileName;   // after the last '/', the whole path when there is none
    std::string baseName;   // fileName before its last '.', empty when it has none
};

MediaPathParts splitMediaPath(const std::string& path);

// The numbered run of files around one chosen file. File k of the run (counted from
// the number `first`) is named by sequenceFileName (main/StartupRules.h) with these
// fields and n = k - first.
struct SequencePattern {
    std::string directory;
    std::string prefix;     // the file name before its trailing digits
    std::string extension;  // "." and what follows the last '.', empty when none
    std::string format;     // "%d" or "%0Nd"
    int digits = 0;         // how many trailing digits the chosen name has (0: not numbered)
    long long first = 0;
    long long last = 0;

    long long count() const { return last - first + 1; }
};

// Finds the unbroken run of existing numbered files on both sides of path. The number
// is the run of digits just before the extension (a '-' or '+' before it belongs to
// the prefix). When the chosen number is written without leading zeros the run may
// still be zero-padded to its width (img1000.png among img0998.png .. img1002.png):
// the writing that reaches more files below it is taken. A name without digits gives
// a run of one (first = last = 0). exists tests a file; by default the file system.
SequencePattern findSequence(const std::string& path,
                             const std::function<bool(const std::string&)>& exists = {});

}
