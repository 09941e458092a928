#pragma once
// Text between the toolkit's strings and the UTF-8 strings the window-free libraries take.
#include <string>
#include <wx/string.h>

namespace ombrelix {

inline std::string U(const wxString& s) { return s.utf8_string(); }
inline wxString W(const std::string& s) { return wxString::FromUTF8(s); }

}  // namespace ombrelix
