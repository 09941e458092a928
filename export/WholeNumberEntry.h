#pragma once
// Number fields (spin controls) that take a whole number. GTK's number field drops a point
// or a letter without a sign, so that "12.5" typed becomes 125: here such a character is
// still not typed, nor a paste that holds one, but the field's owner is told what was left
// out, so that it can say so.

#include <functional>

#include <wx/string.h>

class wxWindow;

namespace ombrelix {

// Whether `text` holds only digits; an empty text holds none other.
bool OnlyDigits(const wxString& text);

// Keeps `field` to whole numbers as the user types and pastes; `refused` gets the field and
// what it left out.
void KeepToWholeNumbers(wxWindow* field, std::function<void(wxWindow* field, const wxString& refused)> refused);

// What a window says when a field left out a character or a paste.
wxString WholeNumbersOnlyText(const wxString& refused);

}
