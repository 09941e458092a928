#pragma once
// Toolkit fonts from the stored fifteen-field descriptions and back. A face this machine
// lacks is replaced by an installed font of the same generic family; the height is the
// character height in pixels at 96 dots per inch, as the descriptions were written.

#include <string>

#include <wx/font.h>

namespace ombrelix {

// The font a description names; an unreadable description gives the default font.
wxFont FontFromDescription(const std::string& description);

// The fifteen-field description of a font.
std::string DescriptionOfFont(const wxFont& font);

}
