#pragma once
// Start-up decisions that need no window: the interface language named by
// "Language.txt", the main window's first size, the single-instance name, the path
// given on the command line, and the file name of a frame of an image sequence.
#include <string>
#include <vector>

namespace ombrelix {

enum class InterfaceLanguage { Undetermined, French, English, Italian };

// The language named by the first whitespace-delimited token of "Language.txt", of
// which at most two characters count, compared exactly: "fr", "en" or "it".
InterfaceLanguage languageFromText(const std::string& text);

// Reads "Language.txt" (or another file); Undetermined when missing or unreadable.
InterfaceLanguage readLanguageFile(const std::string& path);

// Two-letter code of a language, empty for Undetermined.
const char* languageCode(InterfaceLanguage language);

struct FrameSize {
    int width;
    int height;
};

constexpr FrameSize kMinFrameSize{400, 200};

// The main window's first size on a display of the given size: 940 wide from a
// 1200-pixel display on (else the display's width), 800 high from a 950-pixel display
// on (else its height less 60), never under kMinFrameSize.
FrameSize initialFrameSize(int displayWidth, int displayHeight);

// Name of the per-user single-instance lock: "MyApp-" and the user id.
std::string instanceName(const std::string& userId);

// The project named on the command line: the one argument after the program's name,
// or empty with no argument or more than one.
std::string startupPath(const std::vector<std::string>& args);

// File of frame n (counted from 0) of an image sequence: directory, prefix, the
// number first + n written by the sequence's number format, extension. The format
// is one of "%d", "%Nd" or "%0Nd" (N up to 9); any other is read as "%d".
std::string sequenceFileName(const std::string& directory, const std::string& prefix, const std::string& format,
                             long long first, long long n, const std::string& extension);

}
