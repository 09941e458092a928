#include "export/ExportImageDialog.h"

#include <algorithm>

#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>

#include "export/DialogParts.h"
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
    widthField = AddNumberField(this, grid, _("Width"), 10 * settings.sourceWidth, settings.width);
    heightField = AddNumberField(this, grid, _("Height"), 10 * settings.sourceHeight, settings.height);
    top->Add(grid, 0, wxEXPAND | wxALL, 10);

    AddOkCancel(this, top);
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
