#include "export/ExportImageDialog.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include "export/ExportRules.h"
#include "export/LinkedSizeFields.h"

namespace ombrelix {

ExportImageDialog::ExportImageDialog(wxWindow* parent, const wxString& title, const wxPoint& position,
                                     const ImageExportSettings& settings)
    : wxDialog(parent, wxID_ANY, title, position)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    const wxString modes[] = {_("With effects"), _("Original + mask overlay"), _("Masks only")};
    rendering = new wxRadioBox(this, wxID_ANY, _("Rendering"), wxDefaultPosition, wxDefaultSize, 3, modes, 1,
                               wxRA_SPECIFY_COLS);
    rendering->SetSelection(RENDERMODE_MASKS);
    top->Add(rendering, 0, wxEXPAND | wxALL, 5);

    auto* grid = new wxFlexGridSizer(2, 5, 8);
    grid->AddGrowableCol(1);
    auto field = [&](const wxString& label, int max, int value) {
        grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT);
        auto* spin = new wxSpinCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
                                    1, std::max(max, 1), value);
        grid->Add(spin, 0, wxEXPAND);
        return spin;
    };
    widthField = field(_("Width"), 10 * settings.sourceWidth, settings.width);
    heightField = field(_("Height"), 10 * settings.sourceHeight, settings.height);
    top->Add(grid, 0, wxEXPAND | wxALL, 10);

    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, wxID_OK, _("OK")));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, _("Cancel")));
    buttons->Realize();
    top->Add(buttons, 0, wxALIGN_CENTER | wxALL, 10);
    SetSizerAndFit(top);

    sizeLink = std::make_unique<LinkedSizeFields>(widthField, heightField,
                                                  AspectRatio(settings.sourceWidth, settings.sourceHeight));
}

ExportImageDialog::~ExportImageDialog() = default;

void ExportImageDialog::SetChoices(const ImageExportSettings& settings)
{
    rendering->SetSelection(std::clamp(settings.renderMode, 0, 2));
}

void ExportImageDialog::ReadChoices(ImageExportSettings& settings) const
{
    settings.renderMode = rendering->GetSelection();
    settings.width = widthField->GetValue();
    settings.height = heightField->GetValue();
}

}
