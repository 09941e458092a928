#pragma once
// Names, file extensions and keys are ASCII, and their case is ASCII case. The C
// library's locale follows the desktop's, and its case rules are not the same everywhere:
// in Turkish the lower case of "I" is a dotless "ı", which one byte cannot hold, so
// tolower leaves "I" as it is and towlower gives "ı". These never consult the locale.

#include <string>

namespace ombrelix {

inline char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string AsciiLower(std::string s)
{
    for (char& c : s)
        c = AsciiLower(c);
    return s;
}

}
