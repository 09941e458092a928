#include "export/ExportDialog.h"

#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include "export/DialogParts.h"
#include "export/LinkedSizeFields.h"

namespace ombrelix {

ExportDialog::ExportDialog(wxWindow* parent, const wxString& title, const wxPoint& position,
                           const ExportSettings& settings)
    : wxDialog(parent, wxID_ANY, title, position),
      sourceWidth(settings.sourceWidth),
      sourceHeight(settings.sourceHeight),
      rangeLast(settings.rangeLast)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    const wxString kinds[] = {_("Video"), settings.sourceKind == 1 ? _("Image") : _("Image sequence")};
    exportAs = new wxRadioBox(this, wxID_ANY, _("Export as"), wxDefaultPosition, wxDefaultSize, 2, kinds, 1,
                              wxRA_SPECIFY_COLS);
    const wxString modes[] = {_("With effects"), _("Original + mask overlay"), _("Masks only")};
    rendering = new wxRadioBox(this, wxID_ANY, _("Rendering"), wxDefaultPosition, wxDefaultSize, 3, modes, 1,
                               wxRA_SPECIFY_COLS);
    const wxString frames[] = {_("Frames with or without masks"), _("Only frames with masks")};
    select = new wxRadioBox(this, wxID_ANY, _("Select"), wxDefaultPosition, wxDefaultSize, 2, frames, 1,
                            wxRA_SPECIFY_COLS);
    for (wxRadioBox* box : {exportAs, rendering, select})
        top->Add(box, 0, wxEXPAND | wxALL, 5);

    auto* grid = new wxFlexGridSizer(2, 5, 8);
    grid->AddGrowableCol(1);
    fromFrame = AddNumberField(this, grid, _("From frame"), settings.rangeLast, settings.firstFrame);
    toFrame = AddNumberField(this, grid, _("to frame"), settings.rangeLast, settings.lastFrame);
    widthField = AddNumberField(this, grid, _("Width"), 10 * settings.sourceWidth, settings.width);
    heightField = AddNumberField(this, grid, _("Height"), 10 * settings.sourceHeight, settings.height);
    top->Add(grid, 0, wxEXPAND | wxALL, 10);

    sizeNote = new wxStaticText(this, wxID_ANY, wxEmptyString);
    top->Add(sizeNote, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    sizeNote->Hide();

    problem = new wxStaticText(this, wxID_ANY, wxEmptyString);
    problem->SetForegroundColour(*wxRED);
    top->Add(problem, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    problem->Hide();

    AddOkCancel(this, top);
    SetSizerAndFit(top);

    sizeLink = std::make_unique<LinkedSizeFields>(widthField, heightField,
                                                  AspectRatio(settings.sourceWidth, settings.sourceHeight));
    exportAs->Bind(wxEVT_RADIOBOX, &ExportDialog::OnExportAsChanged, this);
    fromFrame->Bind(wxEVT_TEXT, &ExportDialog::OnRangeChanged, this);
    toFrame->Bind(wxEVT_TEXT, &ExportDialog::OnRangeChanged, this);
    for (wxSpinCtrl* field : {widthField, heightField}) {
        field->Bind(wxEVT_TEXT, &ExportDialog::OnSizeChanged, this);
        field->Bind(wxEVT_SPINCTRL, &ExportDialog::OnSizeChanged, this);
    }
    Bind(wxEVT_BUTTON, &ExportDialog::OnOk, this, wxID_OK);
    ShowWrittenSize();
}

ExportDialog::~ExportDialog()
{
    // GTK may still change the fields while it takes the dialog down.
    for (wxSpinCtrl* field : {widthField, heightField}) {
        field->Unbind(wxEVT_TEXT, &ExportDialog::OnSizeChanged, this);
        field->Unbind(wxEVT_SPINCTRL, &ExportDialog::OnSizeChanged, this);
    }
}

void ExportDialog::ShowChoices(const ExportChoices& c)
{
    choices = c;
    rendering->SetSelection(c.renderMode);
    exportAs->Enable(0, c.videoEnabled);
    exportAs->SetSelection(c.exportKind);
    select->SetSelection(c.select);
    select->Enable(1, c.onlyMasksEnabled);
    if (!c.selectEnabled)
        select->Disable();
}

void ExportDialog::SetChoices(const ExportSettings& settings)
{
    ShowChoices(InitialChoices(settings));
    ShowWrittenSize();
}

void ExportDialog::OnSizeChanged(wxCommandEvent& event)
{
    event.Skip();
    // Once the other field has followed this one.
    CallAfter(&ExportDialog::ShowWrittenSize);
}

// A video needs even sides: the size it is written at is shown when it is not the one asked.
void ExportDialog::ShowWrittenSize()
{
    int width = 0, height = 0;
    const bool changed = exportAs->GetSelection() == EXPORTKIND_VIDEO &&
                         VideoSizeChanged(widthField->GetValue(), heightField->GetValue(), width, height);
    const wxString text =
        changed ? wxString::Format(_("The video will be %d x %d: its width and height must be even."), width, height)
                : wxString();
    if (text == sizeNoteText)
        return;
    sizeNoteText = text;
    sizeNote->SetLabel(text);
    if (text.empty())
        return;  // the room stays, so the buttons do not move under the pointer
    sizeNote->Show();
    sizeNote->Wrap(GetClientSize().x > 40 ? GetClientSize().x - 20 : -1);
    Layout();
    GetSizer()->SetSizeHints(this);
}

void ExportDialog::OnExportAsChanged(wxCommandEvent&)
{
    ExportChoices c = choices;
    c.select = select->GetSelection();
    ExportKindChanged(c, exportAs->GetSelection());
    ShowChoices(c);
    ShowWrittenSize();
}

void ExportDialog::OnRangeChanged(wxCommandEvent& event)
{
    event.Skip();
    if (!problem->GetLabel().empty())
        ShowProblem(wxEmptyString);
}

void ExportDialog::ShowProblem(const wxString& text)
{
    problem->SetLabel(text);
    if (text.empty())
        return;  // the room stays, so the buttons do not move under the pointer
    problem->Show();
    Layout();
    GetSizer()->SetSizeHints(this);
}

bool ExportDialog::Accept()
{
    if (!OutputSizeAccepted(widthField->GetValue(), heightField->GetValue(), sourceWidth, sourceHeight)) {
        sizeLink->Set(sourceWidth, sourceHeight);
        widthField->SetFocus();
        return false;
    }
    if (!RangeAccepted(fromFrame->GetValue(), toFrame->GetValue(), rangeLast)) {
        ShowProblem(_("The first frame must not come after the last frame."));
        fromFrame->SetFocus();
        return false;
    }
    return true;
}

void ExportDialog::OnOk(wxCommandEvent&)
{
    if (Accept())
        EndModal(wxID_OK);
}

void ExportDialog::ReadChoices(ExportSettings& settings) const
{
    settings.exportKind = exportAs->GetSelection();
    settings.renderMode = rendering->GetSelection();
    settings.onlyFramesWithMasks = select->GetSelection();
    settings.firstFrame = fromFrame->GetValue();
    settings.lastFrame = toFrame->GetValue();
    settings.width = widthField->GetValue();
    settings.height = heightField->GetValue();
}

}
