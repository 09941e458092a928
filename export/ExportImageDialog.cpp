/*
 * Builds the dialog for exporting a single-image project: a rendering choice, width and height
 * fields, OK and Cancel, and a red line for notes. The size fields are tied together by a
 * LinkedSizeFields object built from the source's aspect ratio. Each text change in either field
 * schedules one ShowNotes call for when the events under way are done. OK runs Accept, which
 * restores any field holding text it rejects, shows the notes and focuses that field, so the
 * dialog closes only when both fields accept their text.
 */
#include "export/ExportImageDialog.h"

#include <algorithm>

#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "export/DialogParts.h"
#include "export/ExportRules.h"
#include "export/LinkedSizeFields.h"
#include "export/WholeNumberField.h"

namespace ombrelix {

ExportImageDialog::ExportImageDialog(wxWindow* parent, const wxString& title, const wxPoint& position,
                                     const ImageExportSettings& settings)
    : wxDialog(parent, wxID_ANY, title, position)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    const wxString modes[] = {_("With effects"), _("Original + mask overlay"), _("Masks only")};
    rendering = new wxRadioBox(this, wxID_ANY, _("Rendering"), wxDefaultPosition, wxDefaultSize, 3, modes, 1,
                               wxRA_SPECIFY_COLS);
    // Masks only is the default until SetChoices selects the saved mode.
    rendering->SetSelection(RENDERMODE_MASKS);
    top->Add(rendering, 0, wxEXPAND | wxALL, 5);

    auto* grid = new wxFlexGridSizer(2, 5, 8);
    grid->AddGrowableCol(1);
    // Each side may be up to ten times the source's, so a 640-pixel-wide source allows widths 1 to
    // 6400.
    widthField = AddNumberField(this, grid, _("Width"), 10 * settings.sourceWidth, settings.width);
    heightField = AddNumberField(this, grid, _("Height"), 10 * settings.sourceHeight, settings.height);
    top->Add(grid, 0, wxEXPAND | wxALL, 10);

    AddOkCancel(this, top);
    problem = AddMessageLine(this, top, *wxRED);
    SetSizerAndFit(top);
    for (WholeNumberField* field : {widthField, heightField})
        field->Bind(wxEVT_TEXT, &ExportImageDialog::OnSizeTyped, this);
    Bind(wxEVT_BUTTON, &ExportImageDialog::OnOk, this, wxID_OK);

    sizeLink = std::make_unique<LinkedSizeFields>(widthField, heightField,
                                                  AspectRatio(settings.sourceWidth, settings.sourceHeight));
}

ExportImageDialog::~ExportImageDialog()
{
    // Unbinding stops text events sent while the toolkit destroys the fields from reaching a
    // dialog that is being torn down.
    for (WholeNumberField* field : {widthField, heightField})
        field->Unbind(wxEVT_TEXT, &ExportImageDialog::OnSizeTyped, this);
}

void ExportImageDialog::OnSizeTyped(wxCommandEvent& event)
{
    // Skip lets other handlers of the same event, such as the linked size fields, still run.
    event.Skip();
    // Once the other field has followed this one and the text has settled.
    ShowOnceSettled(this, notesDue, [this] { ShowNotes(); });
}

void ExportImageDialog::ShowNotes()
{
    const wxString text = FieldNotes({widthField, heightField});
    // Unchanged text is not set again, which spares a relayout and a possible move of the dialog.
    if (text == notesShown)
        return;
    notesShown = text;
    ShowMessageLine(this, problem, text);
}

bool ExportImageDialog::Accept()
{
    WholeNumberField* wrong = PutBackWrongFields({widthField, heightField});
    if (!wrong)
        return true;
    ShowNotes();
    wrong->SetFocus();
    return false;
}

void ExportImageDialog::OnOk(wxCommandEvent&)
{
    if (Accept())
        EndModal(wxID_OK);
}

void ExportImageDialog::SetChoices(const ImageExportSettings& settings)
{
    // A saved mode outside the three items is clamped, so 5 selects item 2 and -1 selects item 0.
    rendering->SetSelection(std::clamp(settings.renderMode, 0, 2));
}

void ExportImageDialog::ReadChoices(ImageExportSettings& settings) const
{
    settings.renderMode = rendering->GetSelection();
    settings.width = widthField->GetValue();
    settings.height = heightField->GetValue();
}

}
