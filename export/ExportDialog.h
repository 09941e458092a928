#pragma once
// The dialog of the export of a video or an image sequence: what to export, how to render
// it, which frames, and at what size. It only collects the answers; the caller reads them
// after OK.

#include <memory>

#include <wx/dialog.h>

#include "export/ExportRules.h"
#include "export/ExportSettings.h"

class wxRadioBox;
class wxSpinCtrl;
class wxStaticText;

namespace ombrelix {

class LinkedSizeFields;

class ExportDialog : public wxDialog {
public:
    ExportDialog(wxWindow* parent, const wxString& title, const wxPoint& position, const ExportSettings& settings);
    ~ExportDialog() override;

    // Selects the radio items from the previous choices and the kind of media.
    void SetChoices(const ExportSettings& settings);
    // What OK does: true when the answers are accepted. A size below half the source's
    // puts the source size back; a range out of order is pointed out; either way the
    // dialog stays open.
    bool Accept();
    // Copies the answers into settings.
    void ReadChoices(ExportSettings& settings) const;

    wxRadioBox* exportAs = nullptr;
    wxRadioBox* rendering = nullptr;
    wxRadioBox* select = nullptr;
    wxSpinCtrl* fromFrame = nullptr;
    wxSpinCtrl* toFrame = nullptr;
    wxSpinCtrl* widthField = nullptr;
    wxSpinCtrl* heightField = nullptr;
    // Under the buttons, shown while they have something to say: the size a video is
    // written at when not the one asked, and why OK did not close the dialog or why a
    // character typed was left out.
    wxStaticText* sizeNote = nullptr;
    wxStaticText* problem = nullptr;

private:
    void OnExportAsChanged(wxCommandEvent& event);
    void OnRangeChanged(wxCommandEvent& event);
    void OnSizeTyped(wxCommandEvent& event);
    void OnSizeSettled(wxEvent& event);
    // The note on the size a video is written at. While the user types it only goes
    // when it no longer holds; it comes once the size is settled (the field left, the
    // arrows, the kind of export chosen).
    void ShowWrittenSize(bool settled);
    void OnOk(wxCommandEvent& event);
    void ShowChoices(const ExportChoices& choices);
    // Shows why OK did not close the dialog, or (field given) what that field left out.
    void ShowProblem(const wxString& text, wxWindow* field = nullptr);

    int sourceWidth;
    int sourceHeight;
    int rangeLast;
    wxString sizeNoteText;         // the note as shown, before it was wrapped
    wxWindow* refusedIn = nullptr;  // the field the problem shown tells of, if any
    ExportChoices choices;
    std::unique_ptr<LinkedSizeFields> sizeLink;
};

}
