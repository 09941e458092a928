#include "export/ExportDialog.h"

#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include "export/DialogParts.h"
#include "export/LinkedSizeFields.h"
#include "export/WholeNumberEntry.h"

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
    const auto refused = [this](wxWindow* field, const wxString& text) {
        ShowProblem(WholeNumbersOnlyText(text), field);
    };
    fromFrame = AddNumberField(this, grid, _("From frame"), settings.rangeLast, settings.firstFrame, refused);
    toFrame = AddNumberField(this, grid, _("to frame"), settings.rangeLast, settings.lastFrame, refused);
    widthField = AddNumberField(this, grid, _("Width"), 10 * settings.sourceWidth, settings.width, refused);
    heightField = AddNumberField(this, grid, _("Height"), 10 * settings.sourceHeight, settings.height, refused);
    top->Add(grid, 0, wxEXPAND | wxALL, 10);

    AddOkCancel(this, top);
    sizeNote = AddMessageLine(this, top, GetForegroundColour());
    problem = AddMessageLine(this, top, *wxRED);
    SetSizerAndFit(top);

    sizeLink = std::make_unique<LinkedSizeFields>(widthField, heightField,
                                                  AspectRatio(settings.sourceWidth, settings.sourceHeight));
    exportAs->Bind(wxEVT_RADIOBOX, &ExportDialog::OnExportAsChanged, this);
    fromFrame->Bind(wxEVT_TEXT, &ExportDialog::OnRangeChanged, this);
    toFrame->Bind(wxEVT_TEXT, &ExportDialog::OnRangeChanged, this);
    for (wxSpinCtrl* field : {widthField, heightField}) {
        field->Bind(wxEVT_TEXT, &ExportDialog::OnSizeTyped, this);
        field->Bind(wxEVT_SPINCTRL, &ExportDialog::OnSizeSettled, this);
        field->Bind(wxEVT_KILL_FOCUS, &ExportDialog::OnSizeSettled, this);
    }
    Bind(wxEVT_BUTTON, &ExportDialog::OnOk, this, wxID_OK);
    ShowWrittenSize(true);
}

ExportDialog::~ExportDialog()
{
    // GTK may still change the fields while it takes the dialog down.
    for (wxSpinCtrl* field : {widthField, heightField}) {
        field->Unbind(wxEVT_TEXT, &ExportDialog::OnSizeTyped, this);
        field->Unbind(wxEVT_SPINCTRL, &ExportDialog::OnSizeSettled, this);
        field->Unbind(wxEVT_KILL_FOCUS, &ExportDialog::OnSizeSettled, this);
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
    ShowWrittenSize(true);
}

void ExportDialog::OnSizeTyped(wxCommandEvent& event)
{
    event.Skip();
    // What another field left out no longer concerns the fields; the range stays as it was.
    if (refusedIn && refusedIn != event.GetEventObject())
        ShowProblem(wxEmptyString);
    // Once the other field has followed this one.
    CallAfter([this] { ShowWrittenSize(false); });
}

void ExportDialog::OnSizeSettled(wxEvent& event)
{
    event.Skip();
    CallAfter([this] { ShowWrittenSize(true); });
}

// A video needs even sides: the size it is written at is shown when it is not the one asked.
void ExportDialog::ShowWrittenSize(bool settled)
{
    int width = 0, height = 0;
    const bool changed = exportAs->GetSelection() == EXPORTKIND_VIDEO &&
                         VideoSizeChanged(widthField->GetValue(), heightField->GetValue(), width, height);
    const wxString text =
        changed ? wxString::Format(_("The video will be %d x %d: its width and height must be even."), width, height)
                : wxString();
    // A size still being typed passes through others ("5", "51" on the way to "512"):
    // until it is settled the note only goes.
    if (text == sizeNoteText || (!settled && !text.empty() && sizeNoteText.empty()))
        return;
    sizeNoteText = settled ? text : wxString();
    ShowMessageLine(this, sizeNote, sizeNoteText);
}

void ExportDialog::OnExportAsChanged(wxCommandEvent&)
{
    ExportChoices c = choices;
    c.select = select->GetSelection();
    ExportKindChanged(c, exportAs->GetSelection());
    ShowChoices(c);
    ShowWrittenSize(true);
}

void ExportDialog::OnRangeChanged(wxCommandEvent& event)
{
    event.Skip();
    // A character this field left out stays told while the user goes on typing in it.
    if (!problem->GetLabel().empty() && refusedIn != event.GetEventObject())
        ShowProblem(wxEmptyString);
}

void ExportDialog::ShowProblem(const wxString& text, wxWindow* field)
{
    refusedIn = text.empty() ? nullptr : field;
    ShowMessageLine(this, problem, text);
}

bool ExportDialog::Accept()
{
    if (!OutputSizeAccepted(widthField->GetValue(), heightField->GetValue(), sourceWidth, sourceHeight)) {
        sizeLink->Set(sourceWidth, sourceHeight);
        ShowWrittenSize(true);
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
