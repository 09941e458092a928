#pragma once
// The dialog of the export of a video or an image sequence: what to export, how to render
// it, which frames, and at what size. It only collects the answers; the caller reads them
// after OK.

#include <memory>

#include <wx/dialog.h>

#include "export/ExportRules.h"
#include "export/ExportSettings.h"

class wxRadioBox;
class wxStaticText;

namespace ombrelix {

class LinkedSizeFields;
class WholeNumberField;

class ExportDialog : public wxDialog {
public:
    ExportDialog(wxWindow* parent, const wxString& title, const wxPoint& position, const ExportSettings& settings);
    ~ExportDialog() override;

    // Selects the radio items from the previous choices and the kind of media.
    void SetChoices(const ExportSettings& settings);
    // What OK does: true when the answers are accepted. A field whose text it does not
    // take shows its value again; a size below half the source's puts the source size
    // back; a range out of order is pointed out; each time the note line says why and the
    // dialog stays open.
    bool Accept();
    // Copies the answers into settings.
    void ReadChoices(ExportSettings& settings) const;

    wxRadioBox* exportAs = nullptr;
    wxRadioBox* rendering = nullptr;
    wxRadioBox* select = nullptr;
    WholeNumberField* fromFrame = nullptr;
    WholeNumberField* toFrame = nullptr;
    WholeNumberField* widthField = nullptr;
    WholeNumberField* heightField = nullptr;
    // Under the buttons, shown while they have something to say: the size a video is
    // written at when not the one asked, and why a field does not take its text and why
    // OK did not close the dialog.
    wxStaticText* sizeNote = nullptr;
    wxStaticText* problem = nullptr;

private:
    void OnExportAsChanged(wxCommandEvent& event);
    void OnFieldTyped(wxCommandEvent& event);
    void OnSizeTyped(wxCommandEvent& event);
    void OnSizeSettled(wxEvent& event);
    // The note on the size a video is written at. While the user types it only goes
    // when it no longer holds; it comes once the size is settled (the field left, the
    // arrows, the kind of export chosen).
    void ShowWrittenSize(bool settled);
    void OnOk(wxCommandEvent& event);
    void ShowChoices(const ExportChoices& choices);
    // Shows why OK did not close the dialog (empty: nothing) below the fields' notes.
    void ShowProblem(const wxString& text);
    // The note line: why each field does not take its text, then why OK did not close.
    void ShowNotes();

    int sourceWidth;
    int sourceHeight;
    int rangeLast;
    wxString sizeNoteText;  // the note as shown, before it was wrapped
    wxString okProblem;     // why OK did not close the dialog, if it says so
    wxString notesShown;    // the note line as shown, before it was wrapped
    bool notesDue = false;  // the note line is to be written once the fields have settled
    ExportChoices choices;
    std::unique_ptr<LinkedSizeFields> sizeLink;
};

}
