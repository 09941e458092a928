#pragma once
// Pieces both export dialogs are built from.

#include <functional>

#include <wx/string.h>

class wxColour;
class wxDialog;
class wxFlexGridSizer;
class wxSizer;
class wxSpinCtrl;
class wxStaticText;
class wxWindow;

namespace ombrelix {

// A label and a spin control of 1 .. max in a two-column grid. The control takes whole
// numbers only; `refused` gets the control and what it left out.
wxSpinCtrl* AddNumberField(wxWindow* parent, wxFlexGridSizer* grid, const wxString& label, int max, int value,
                           std::function<void(wxWindow*, const wxString&)> refused);
// The OK and Cancel buttons, centred under the rest.
void AddOkCancel(wxDialog* dialog, wxSizer* sizer);
// A line of the dialog's messages, under its buttons: the dialog grows and shrinks below
// them, so nothing moves under the pointer. Hidden while it has nothing to say.
wxStaticText* AddMessageLine(wxDialog* dialog, wxSizer* sizer, const wxColour& colour);
// Shows `text` on the line (an empty text hides it) and fits the dialog to what it shows.
void ShowMessageLine(wxDialog* dialog, wxStaticText* line, const wxString& text);

}
