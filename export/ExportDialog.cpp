#include "export/ExportDialog.h"

#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include "export/DialogParts.h"
#include "export/LinkedSizeFields.h"
#include "export/WholeNumberField.h"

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

    AddOkCancel(this, top);
    sizeNote = AddMessageLine(this, top, GetForegroundColour());
    problem = AddMessageLine(this, top, *wxRED);
    SetSizerAndFit(top);

    sizeLink = std::make_unique<LinkedSizeFields>(widthField, heightField,
                                                  AspectRatio(settings.sourceWidth, settings.sourceHeight));
    exportAs->Bind(wxEVT_RADIOBOX, &ExportDialog::OnExportAsChanged, this);
    for (WholeNumberField* field : {fromFrame, toFrame, widthField, heightField})
        field->Bind(wxEVT_TEXT, &ExportDialog::OnFieldTyped, this);
    for (WholeNumberField* field : {widthField, heightField}) {
        field->Bind(wxEVT_TEXT, &ExportDialog::OnSizeTyped, this);
        field->Bind(wxEVT_SPINCTRL, &ExportDialog::OnSizeSettled, this);
    }
    Bind(wxEVT_BUTTON, &ExportDialog::OnOk, this, wxID_OK);
    ShowWrittenSize(true);
}

ExportDialog::~ExportDialog()
{
    // The fields may still tell of a change (leaving the one with the keyboard) while the
    // toolkit takes the dialog down.
    for (WholeNumberField* field : {fromFrame, toFrame, widthField, heightField}) {
        field->Unbind(wxEVT_TEXT, &ExportDialog::OnFieldTyped, this);
        field->Unbind(wxEVT_TEXT, &ExportDialog::OnSizeTyped, this);
        field->Unbind(wxEVT_SPINCTRL, &ExportDialog::OnSizeSettled, this);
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

void ExportDialog::OnFieldTyped(wxCommandEvent& event)
{
    event.Skip();
    // Why OK did not close the dialog is told again at the next OK, if it still holds.
    okProblem.clear();
    // Written once the other size field has followed this one and the text has settled (a
    // text typed over a selection passes through an empty one).
    ShowOnceSettled(this, notesDue, [this] { ShowNotes(); });
}

void ExportDialog::OnSizeTyped(wxCommandEvent& event)
{
    event.Skip();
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

void ExportDialog::ShowProblem(const wxString& text)
{
    okProblem = text;
    ShowNotes();
}

void ExportDialog::ShowNotes()
{
    wxString text = FieldNotes({fromFrame, toFrame, widthField, heightField});
    if (!okProblem.empty())
        text += (text.empty() ? "" : "\n") + okProblem;
    if (text == notesShown)
        return;
    notesShown = text;
    ShowMessageLine(this, problem, text);
}

bool ExportDialog::Accept()
{
    // A text a field does not take is never read as another number: the field shows the
    // value it kept, its note says why, and the user sees both before anything is done.
    if (WholeNumberField* wrong = PutBackWrongFields({fromFrame, toFrame, widthField, heightField})) {
        ShowNotes();
        wrong->SetFocus();
        return false;
    }
    if (!OutputSizeAccepted(widthField->GetValue(), heightField->GetValue(), sourceWidth, sourceHeight)) {
        ShowProblem(wxString::Format(
            _("Width and height must be at least half the source's, %d x %d: they are set back to %d x %d."),
            sourceWidth / 2, sourceHeight / 2, sourceWidth, sourceHeight));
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
