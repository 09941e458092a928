#pragma once
#include <string>

namespace ombrelix {

// The program's own version.
inline constexpr const char* kProgramVersion = "1.12.1";

// Version texts have the form major.minor.patch. A text with a single dot reads its
// minor and patch as the same number for validity ("1.12" is valid), while the
// comparisons read its missing patch as 0 ("1.12" is older than "1.12.1").

// True when the major, minor and patch parts are all whole base-10 integers.
bool isValidVersion(const std::string& v);

// True when v is strictly newer than ref (major, then minor, then patch).
bool isNewerVersion(const std::string& v, const std::string& ref);

// True when v is ref or newer.
bool isVersionAtLeast(const std::string& v, const std::string& ref);

}
