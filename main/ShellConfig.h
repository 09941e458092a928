#pragma once
// The per-user configuration of the program: where it lives, how its key=value lines
// are read and written. No toolkit here; the main window applies the values.
#include <optional>
#include <string>
#include <vector>

namespace ombrelix {

// Values read from the configuration file. Absent numbers stay empty so that the
// window keeps its current geometry for them.
struct ConfigValues {
    std::string lastProject;
    std::optional<int> mainFrameX, mainFrameY, mainFrameWidth, mainFrameHeight;
    std::optional<bool> mainFrameMaximized;
    std::string lastVersionProposed;
    std::string updateAddress;  // where the update check asks; written only when set
    std::string closedStatus = "--";  // "OK" only after a clean close
    // Recent lists in file order (oldest first); adding them in this order rebuilds
    // each list with its newest entry first.
    std::vector<std::string> recentProjects, recentVideos, recentSequences, recentImages;

    bool closedOk() const { return closedStatus == "OK"; }
};

// Most characters of a line that the reader keeps (a path of the longest length the
// system allows fits whole); the rest of a longer line is dropped.
constexpr std::size_t kConfigLineMax = 8191;

// Parses the file's bytes. Lines end with LF or CR LF; a last line without a line end
// is ignored, a line without "=" is a key with an empty value, unknown keys and
// non-numeric numbers are skipped. Each line is decoded whole (bytes that are not UTF-8
// are taken as Windows-1252 text) and then cut to kConfigLineMax characters, so a cut
// never splits a character.
ConfigValues parseConfig(const std::string& bytes);

// The file's text: one line per key in a fixed order, the recent lists last, oldest
// entry first. The clean-close line only when closedOk. A value holding a line break
// is written empty (and such a recent entry is left out) so no value can add lines.
std::string formatConfig(const ConfigValues& values, bool closedOk);

// Directory of the per-user files: $XDG_CONFIG_HOME/ombrelix, else ~/.config/ombrelix.
// Pure: decides from the given environment values (either may be null).
std::string configDirFor(const char* xdgConfigHome, const char* home);

// The configuration directory, created with mode 0700 (parents included) when
// missing; the empty text when it neither exists nor can be created.
std::string getConfigDir();

// File names inside the configuration directory.
std::string configFilePath(const std::string& configDir);       // ".ombrelix.cfg"
std::string tempProjectFilePath(const std::string& configDir);  // ".tmp.qvo"

// Reads a whole file; false when it cannot be opened.
bool readFileBytes(const std::string& path, std::string& bytes);

// Writes text to path through a private temporary file in the same directory that is
// renamed over path, so a reader never sees half a file. Empty result on success,
// otherwise the reason.
std::string writeFileAtomically(const std::string& path, const std::string& text);

// Converts text that is not valid UTF-8 from Windows-1252; valid UTF-8 is unchanged.
std::string legacyTextToUtf8(const std::string& text);

}
