#include "export/ExportImageDialog.h"

#include <algorithm>

#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include "export/DialogParts.h"
#include "export/ExportRules.h"
#include "export/LinkedSizeFields.h"
#include "export/WholeNumberEntry.h"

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
    const auto refused = [this](wxWindow* field, const wxString& text) {
        refusedIn = field;
        ShowMessageLine(this, problem, WholeNumbersOnlyText(text));
    };
    widthField = AddNumberField(this, grid, _("Width"), 10 * settings.sourceWidth, settings.width, refused);
    heightField = AddNumberField(this, grid, _("Height"), 10 * settings.sourceHeight, settings.height, refused);
    top->Add(grid, 0, wxEXPAND | wxALL, 10);

    AddOkCancel(this, top);
    problem = AddMessageLine(this, top, *wxRED);
    SetSizerAndFit(top);
    for (wxSpinCtrl* field : {widthField, heightField})
        field->Bind(wxEVT_TEXT, &ExportImageDialog::OnSizeTyped, this);

    sizeLink = std::make_unique<LinkedSizeFields>(widthField, heightField,
                                                  AspectRatio(settings.sourceWidth, settings.sourceHeight));
}

ExportImageDialog::~ExportImageDialog()
{
    for (wxSpinCtrl* field : {widthField, heightField})
        field->Unbind(wxEVT_TEXT, &ExportImageDialog::OnSizeTyped, this);
}

void ExportImageDialog::OnSizeTyped(wxCommandEvent& event)
{
    event.Skip();
    // Told until the user types in the other field.
    if (refusedIn && refusedIn != event.GetEventObject()) {
        refusedIn = nullptr;
        ShowMessageLine(this, problem, wxEmptyString);
    }
}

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
