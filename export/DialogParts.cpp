#include "export/DialogParts.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

namespace ombrelix {

wxSpinCtrl* AddNumberField(wxWindow* parent, wxFlexGridSizer* grid, const wxString& label, int max, int value)
{
    grid->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT);
    auto* field = new wxSpinCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
                                 1, std::max(max, 1), value);
    grid->Add(field, 0, wxEXPAND);
    return field;
}

void AddOkCancel(wxDialog* dialog, wxSizer* sizer)
{
    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(dialog, wxID_OK, _("OK")));
    buttons->AddButton(new wxButton(dialog, wxID_CANCEL, _("Cancel")));
    buttons->Realize();
    sizer->Add(buttons, 0, wxALIGN_CENTER | wxALL, 10);
}

}
