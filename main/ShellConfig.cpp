/*
 * Reads and writes the per-user key=value configuration and finds the directory that holds it.
 * parseConfig splits the bytes into LF-ended lines, turns each line into UTF-8, cuts it to
 * kConfigLineMax characters and passes key and value to applyLine. formatConfig writes the values
 * back in a fixed order. getConfigDir finds the directory from the environment or the password
 * database and creates it, and writeFileAtomically replaces a file by renaming a temporary one
 * over it.
 */
#include "main/ShellConfig.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace ombrelix {

namespace {

// The lead byte gives the sequence length and its payload bits, and each following byte must be
// 10xxxxxx and adds six bits. For example, C3 A9 gives (0x03 << 6) | 0x29 = 0xE9, which is at
// least 0x80, so it passes. A stray continuation byte fails at once, and an empty text is valid.
bool isValidUtf8(const std::string& s)
{
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t len;
        unsigned int cp;
        if (c < 0x80) { ++i; continue; }
        if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
        else return false;
        if (i + len > n) return false;
        for (std::size_t k = 1; k < len; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Reject over-long forms, surrogates and values beyond Unicode.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
            (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
            return false;
        i += len;
    }
    return true;
}

// Handles code points up to 0xFFFF, the range legacyTextToUtf8 passes in: 0xE9 becomes C3 A9 and
// 0xFFFD becomes EF BF BD.
void appendUtf8(std::string& out, unsigned int cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Windows-1252 code points of the bytes 0x80-0x9F (0 where the code page has none).
const unsigned short kCp1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

// A decimal integer and nothing else (an optional sign, then digits).
std::optional<int> parseInt(const std::string& text)
{
    // from_chars accepts a leading minus but not a plus, so a plus is skipped by hand. "+5" gives
    // 5, while "+", "", "12px" and values beyond the int range give nothing.
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+') ++first;
    int value = 0;
    auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || ptr != last || first == last)
        return std::nullopt;
    return value;
}

bool hasLineBreak(const std::string& s)
{
    return s.find('\n') != std::string::npos || s.find('\r') != std::string::npos;
}

// An unknown key does nothing. A repeated scalar key keeps its last valid value, while the recent
// keys append on each line. A number that is not a whole integer leaves its field as it was. The
// empty-value test comes after the scalar keys, so an empty lastProject still clears it.
void applyLine(ConfigValues& v, const std::string& key, const std::string& value)
{
    if (key == "lastProject") v.lastProject = value;
    else if (key == "projectClosedSatus") v.closedStatus = value;
    else if (key == "lastVersionProposed") v.lastVersionProposed = value;
    else if (key == "updateAddress") v.updateAddress = value;
    else if (key == "mainFrameX") { if (auto n = parseInt(value)) v.mainFrameX = n; }
    else if (key == "mainFrameY") { if (auto n = parseInt(value)) v.mainFrameY = n; }
    else if (key == "mainFrameWidth") { if (auto n = parseInt(value)) v.mainFrameWidth = n; }
    else if (key == "mainFrameHeight") { if (auto n = parseInt(value)) v.mainFrameHeight = n; }
    else if (key == "mainFrameMaximized") { if (auto n = parseInt(value)) v.mainFrameMaximized = (*n != 0); }
    else if (value.empty()) return;  // an empty recent entry names no file
    else if (key == "recentProject") v.recentProjects.push_back(value);
    else if (key == "recentVideo") v.recentVideos.push_back(value);
    else if (key == "recentSequence") v.recentSequences.push_back(value);
    else if (key == "recentImage") v.recentImages.push_back(value);
}

// Keeps the first `count` characters of a UTF-8 text.
void cutToCharacters(std::string& text, std::size_t count)
{
    // Counts lead bytes only and cuts just before the lead byte of character count + 1. With count
    // 2, "aéb" (61 C3 A9 62) is cut at index 3, which keeps "aé". A text that is not longer than
    // count is left alone.
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;   // a continuation byte belongs to the character before it
        if (characters == count) {
            text.resize(i);
            return;
        }
        ++characters;
    }
}

// Creates the missing parents first, recursing up to the root, each with mode 0700. An existing
// path succeeds only if it is a directory. An EEXIST failure still counts as success when the path
// is a directory by then.
bool makeDirs(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    const std::size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !makeDirs(path.substr(0, slash)))
        return false;
    if (::mkdir(path.c_str(), 0700) == 0)
        return true;
    return errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// The choice covers the whole text: a single invalid byte makes every byte be converted on its
// own. Bytes 0x80-0x9F go through the table, where an empty slot gives U+FFFD. Bytes 0xA0-0xFF
// keep their value as the code point, so E9 becomes C3 A9.
std::string legacyTextToUtf8(const std::string& text)
{
    if (isValidUtf8(text))
        return text;
    std::string out;
    out.reserve(text.size() * 2);
    for (unsigned char c : text) {
        if (c < 0x80) out += static_cast<char>(c);
        else if (c < 0xA0) appendUtf8(out, kCp1252High[c - 0x80] ? kCp1252High[c - 0x80] : 0xFFFD);
        else appendUtf8(out, c);
    }
    return out;
}

ConfigValues parseConfig(const std::string& bytes)
{
    ConfigValues v;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t lf = bytes.find('\n', pos);
        if (lf == std::string::npos)
            break;  // a line without its line end is not taken
        std::string line = bytes.substr(pos, lf - pos);
        pos = lf + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Decoding comes before the cut, so the limit counts characters of the final text, where
        // one Windows-1252 byte may have grown to three.
        line = legacyTextToUtf8(line);
        cutToCharacters(line, kConfigLineMax);
        // Only the first '=' splits the line, so "recentVideo=a=b.mp4" gives the value "a=b.mp4".
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos)
            applyLine(v, line, std::string());
        else
            applyLine(v, line.substr(0, eq), line.substr(eq + 1));
    }
    return v;
}

// Absent numbers and an absent maximized flag are written as 0, so after a round trip they read
// back as set values rather than empty ones.
std::string formatConfig(const ConfigValues& v, bool closedOk)
{
    auto safe = [](const std::string& s) { return hasLineBreak(s) ? std::string() : s; };
    auto num = [](const std::optional<int>& n) { return std::to_string(n.value_or(0)); };
    std::string out;
    out += "lastProject=" + safe(v.lastProject) + "\n";
    out += "mainFrameX=" + num(v.mainFrameX) + "\n";
    out += "mainFrameY=" + num(v.mainFrameY) + "\n";
    out += "mainFrameWidth=" + num(v.mainFrameWidth) + "\n";
    out += "mainFrameHeight=" + num(v.mainFrameHeight) + "\n";
    out += std::string("mainFrameMaximized=") + (v.mainFrameMaximized.value_or(false) ? "1" : "0") + "\n";
    out += "lastVersionProposed=" + safe(v.lastVersionProposed) + "\n";
    if (!v.updateAddress.empty() && !hasLineBreak(v.updateAddress))
        out += "updateAddress=" + v.updateAddress + "\n";
    // Only the argument decides this line, and v.closedStatus is never written. Without the line,
    // the next read gets the default status.
    if (closedOk)
        out += "projectClosedSatus=OK\n";
    auto list = [&out](const char* key, const std::vector<std::string>& entries) {
        for (const std::string& e : entries)
            if (!e.empty() && !hasLineBreak(e))
                out += std::string(key) + "=" + e + "\n";
    };
    list("recentProject", v.recentProjects);
    list("recentVideo", v.recentVideos);
    list("recentSequence", v.recentSequences);
    list("recentImage", v.recentImages);
    return out;
}

// Only absolute paths count: a relative or empty XDG_CONFIG_HOME falls back to home, and a
// relative or empty home gives the empty text. Trailing slashes are trimmed and a root base
// becomes empty. So home "/home/u/" gives "/home/u/.config/ombrelix", and home "/" gives
// "/.config/ombrelix".
std::string configDirFor(const char* xdgConfigHome, const char* home)
{
    std::string base;
    if (xdgConfigHome && xdgConfigHome[0] == '/') {
        base = xdgConfigHome;
    } else {
        std::string h = home ? home : "";
        if (h.empty() || h[0] != '/')
            return std::string();
        while (h.size() > 1 && h.back() == '/')
            h.pop_back();
        base = (h == "/" ? std::string() : h) + "/.config";
    }
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return (base == "/" ? std::string() : base) + "/ombrelix";
}

// When HOME is unset or relative, the password entry of the real user supplies the home directory,
// and fallbackHome must stay alive while home points into it. If that entry is missing too, home
// is empty and only an absolute XDG_CONFIG_HOME gives a directory.
std::string getConfigDir()
{
    const char* home = std::getenv("HOME");
    std::string fallbackHome;
    if (!home || home[0] != '/') {
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
            fallbackHome = pw->pw_dir;
        home = fallbackHome.c_str();
    }
    const std::string dir = configDirFor(std::getenv("XDG_CONFIG_HOME"), home);
    if (dir.empty() || !makeDirs(dir))
        return std::string();
    return dir;
}

std::string configFilePath(const std::string& configDir) { return configDir + "/.ombrelix.cfg"; }

std::string tempProjectFilePath(const std::string& configDir) { return configDir + "/.tmp.qvo"; }

bool readFileBytes(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    bytes = ss.str();
    return true;
}

// mkstemp creates the temporary file beside path, so the rename stays on one file system. Writes
// retry on EINTR and continue after partial writes. On any failure the temporary file is removed
// and path keeps its old contents.
std::string writeFileAtomically(const std::string& path, const std::string& text)
{
    std::string tmpl = path + ".XXXXXX";
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0)
        return std::strerror(errno);
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            const std::string err = std::strerror(errno);
            ::close(fd);
            ::unlink(tmpl.c_str());
            return err;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // fsync's errno is saved before close can overwrite it, so the reported reason is that of the
    // first step that failed.
    const bool synced = ::fsync(fd) == 0;
    const int syncErr = errno;
    const bool closed = ::close(fd) == 0;
    if (!synced || !closed) {
        const std::string err = std::strerror(synced ? errno : syncErr);
        ::unlink(tmpl.c_str());
        return err;
    }
    if (::rename(tmpl.c_str(), path.c_str()) != 0) {
        const std::string err = std::strerror(errno);
        ::unlink(tmpl.c_str());
        return err;
    }
    return std::string();
}

}
