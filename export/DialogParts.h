#pragma once
// Pieces both export dialogs are built from.

#include <wx/string.h>

class wxDialog;
class wxFlexGridSizer;
class wxSizer;
class wxSpinCtrl;
class wxWindow;

namespace ombrelix {

// A label and a spin control of 1 .. max in a two-column grid.
wxSpinCtrl* AddNumberField(wxWindow* parent, wxFlexGridSizer* grid, const wxString& label, int max, int value);
// The OK and Cancel buttons, centred under the rest.
void AddOkCancel(wxDialog* dialog, wxSizer* sizer);

}
