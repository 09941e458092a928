/*
 * Makes the startup decisions that need no toolkit: the interface language, the first window size
 * and its fit to the work area, the instance name, the command-line path and the file names of an
 * image sequence. The language comes from the first token of a file when that token names one, and
 * otherwise from the locale environment.
 */
#include "main/StartupRules.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace ombrelix {

// Takes at most two non-blank characters after any leading whitespace, so "  en\n" gives English
// and "french" also gives French. A single letter gives Undetermined.
InterfaceLanguage languageFromText(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    std::string token;
    while (i < text.size() && token.size() < 2 && !std::isspace(static_cast<unsigned char>(text[i])))
        token += text[i++];
    if (token == "fr") return InterfaceLanguage::French;
    if (token == "en") return InterfaceLanguage::English;
    if (token == "it") return InterfaceLanguage::Italian;
    return InterfaceLanguage::Undetermined;
}

namespace {

// The language part of a locale name such as "fr_FR.UTF-8@euro".
InterfaceLanguage languageOfLocaleName(const std::string& name)
{
    const std::string code = name.substr(0, name.find_first_of("_.@"));
    if (code == "fr") return InterfaceLanguage::French;
    if (code == "en") return InterfaceLanguage::English;
    if (code == "it") return InterfaceLanguage::Italian;
    return InterfaceLanguage::Undetermined;
}

std::string environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

}

LocaleSettings localeFromEnvironment()
{
    return LocaleSettings{environmentValue("LANGUAGE"), environmentValue("LC_ALL"), environmentValue("LC_MESSAGES"),
                          environmentValue("LANG")};
}

// LC_ALL takes precedence over LC_MESSAGES, which takes precedence over LANG. No locale, C or
// POSIX (also in forms such as "C.UTF-8") gives Undetermined, and LANGUAGE is then ignored.
// Otherwise the first entry in the colon-separated LANGUAGE list that names a known language
// decides, so "de:it:en" gives Italian. When no entry does, the result is Undetermined even if the
// locale itself names a language.
InterfaceLanguage languageFromLocale(const LocaleSettings& locale)
{
    std::string name = locale.all;
    if (name.empty())
        name = locale.messages;
    if (name.empty())
        name = locale.lang;
    const std::string base = name.substr(0, name.find_first_of(".@"));
    if (base.empty() || base == "C" || base == "POSIX")
        return InterfaceLanguage::Undetermined;
    if (locale.language.empty())
        return languageOfLocaleName(name);
    std::size_t start = 0;
    while (start <= locale.language.size()) {
        const std::size_t end = std::min(locale.language.find(':', start), locale.language.size());
        const InterfaceLanguage l = languageOfLocaleName(locale.language.substr(start, end - start));
        if (l != InterfaceLanguage::Undetermined)
            return l;
        start = end + 1;
    }
    return InterfaceLanguage::Undetermined;
}

InterfaceLanguage chooseInterfaceLanguage(InterfaceLanguage fromFile, const LocaleSettings& locale)
{
    return fromFile != InterfaceLanguage::Undetermined ? fromFile : languageFromLocale(locale);
}

InterfaceLanguage readLanguageFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return InterfaceLanguage::Undetermined;
    // Leading blanks plus a two-letter token: a few kilobytes are more than enough.
    std::string text(4096, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return languageFromText(text);
}

const char* languageCode(InterfaceLanguage language)
{
    switch (language) {
    case InterfaceLanguage::French: return "fr";
    case InterfaceLanguage::English: return "en";
    case InterfaceLanguage::Italian: return "it";
    default: return "";
    }
}

// Displays 1200 wide or more get 940 and displays 950 high or more get 800. Smaller displays get
// their full width and their height less 60, so 1024 x 768 gives 1024 x 708 before the minimum is
// applied.
FrameSize initialFrameSize(int displayWidth, int displayHeight)
{
    const int w = displayWidth >= 1200 ? 940 : displayWidth;
    const int h = displayHeight >= 950 ? 800 : displayHeight - 60;
    return FrameSize{std::max(w, kMinFrameSize.width), std::max(h, kMinFrameSize.height)};
}

// The size is raised to the minimum and then capped by the area, so an area that is too small
// wins. A zero or negative area size counts as 1. With a minimum width of at most 900, a saved x
// of 1800 and width of 900 in an area at 0 with width 1920 gives x 1020.
FrameRect fitFrameToWorkArea(const FrameRect& saved, const FrameRect& area)
{
    const int areaWidth = std::max(area.width, 1);
    const int areaHeight = std::max(area.height, 1);
    FrameRect r;
    r.width = std::min(std::max(saved.width, kMinFrameSize.width), areaWidth);
    r.height = std::min(std::max(saved.height, kMinFrameSize.height), areaHeight);
    // Past the right or bottom edge it comes back in; past the left or top edge too, and
    // that edge wins (the title bar stays reachable).
    r.x = std::max(std::min(saved.x, area.x + areaWidth - r.width), area.x);
    r.y = std::max(std::min(saved.y, area.y + areaHeight - r.height), area.y);
    return r;
}

std::string instanceName(const std::string& userId)
{
    std::string name = "MyApp-" + userId;
    // The name becomes a file name in the home directory.
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

// Exactly one argument after the program name is taken as the path; no argument or several give
// the empty text.
std::string startupPath(const std::vector<std::string>& args)
{
    return args.size() == 2 ? args[1] : std::string();
}

// The accepted forms are '%', an optional '0', at most one digit, then 'd'. "%05d" pads with
// zeros, "%4d" pads with spaces, "%0d" acts as "%d", and "%10d" or "%lld" fall back to plain
// decimal. With "%03d", first 1 and n 9 give "010".
std::string sequenceFileName(const std::string& directory, const std::string& prefix, const std::string& format,
                             long long first, long long n, const std::string& extension)
{
    // Only a plain integer conversion is accepted, so the format never reads
    // arguments that are not there.
    bool zeroPad = false;
    int width = 0;
    bool ok = format.size() >= 2 && format.front() == '%' && format.back() == 'd';
    if (ok) {
        std::string mid = format.substr(1, format.size() - 2);
        if (!mid.empty() && mid[0] == '0') {
            zeroPad = true;
            mid.erase(0, 1);
        }
        ok = mid.size() <= 1 && std::all_of(mid.begin(), mid.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (ok && !mid.empty())
            width = mid[0] - '0';
        if (ok && zeroPad && mid.empty())
            zeroPad = false;
    }
    if (!ok) {
        zeroPad = false;
        width = 0;
    }
    char number[48];
    if (zeroPad)
        std::snprintf(number, sizeof number, "%0*lld", width, first + n);
    else
        std::snprintf(number, sizeof number, "%*lld", width, first + n);
    // An empty directory gets no slash, which leaves a bare file name.
    std::string dir = directory;
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    return dir + prefix + number + extension;
}

}
