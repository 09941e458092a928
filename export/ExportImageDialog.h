#pragma once
// The dialog of the export of a project made from a single image: how to render it and at
// what size.

#include <memory>

#include <wx/dialog.h>

#include "export/ExportSettings.h"

class wxRadioBox;
class wxStaticText;

namespace ombrelix {

class LinkedSizeFields;
class WholeNumberField;

class ExportImageDialog : public wxDialog {
public:
    ExportImageDialog(wxWindow* parent, const wxString& title, const wxPoint& position,
                      const ImageExportSettings& settings);
    ~ExportImageDialog() override;

    // Selects the saved rendering.
    void SetChoices(const ImageExportSettings& settings);
    // What OK does: true when the answers are accepted. A field whose text it does not
    // take shows its value again, the note line says why, and the dialog stays open.
    bool Accept();
    void ReadChoices(ImageExportSettings& settings) const;

    wxRadioBox* rendering = nullptr;
    WholeNumberField* widthField = nullptr;
    WholeNumberField* heightField = nullptr;
    // Under the buttons while it has something to say: why a field does not take its text.
    wxStaticText* problem = nullptr;

private:
    void OnSizeTyped(wxCommandEvent& event);
    void OnOk(wxCommandEvent& event);
    void ShowNotes();

    wxString notesShown;    // the note line as shown, before it was wrapped
    bool notesDue = false;  // the note line is to be written once the fields have settled

    std::unique_ptr<LinkedSizeFields> sizeLink;
};

}
