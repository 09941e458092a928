#pragma once
// Start-up decisions that need no window: the interface language named by
// "Language.txt" or by the desktop's locale, the main window's first size, the single-instance name, the path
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

// The desktop's locale settings that choose the language of messages.
struct LocaleSettings {
    std::string language;     // LANGUAGE: a list of languages in order of preference
    std::string all;          // LC_ALL
    std::string messages;     // LC_MESSAGES
    std::string lang;         // LANG
};

// The settings of this process's environment.
LocaleSettings localeFromEnvironment();

// The interface language the locale asks for, as programs translated with gettext read
// it: the first of LC_ALL, LC_MESSAGES and LANG that is set names the locale; a "C" or
// "POSIX" locale (or none) means untranslated texts; otherwise LANGUAGE, when set, lists
// the languages in order of preference, else the locale's own language counts. The first
// of French, English or Italian found wins; Undetermined when none is.
InterfaceLanguage languageFromLocale(const LocaleSettings& locale);

// "Language.txt" first, then the locale.
InterfaceLanguage chooseInterfaceLanguage(InterfaceLanguage fromFile, const LocaleSettings& locale);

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

// A window's place and outer size on the screen.
struct FrameRect {
    int x;
    int y;
    int width;
    int height;
};

// The geometry remembered from an earlier run fitted to the work area of the display it
// opens on (which may be smaller than the one it was saved on): the size is cut to the
// area (a size under kMinFrameSize grows to it where the area has room), then the window
// is moved as little as needed for the whole of it to lie inside the area.
FrameRect fitFrameToWorkArea(const FrameRect& saved, const FrameRect& area);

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
