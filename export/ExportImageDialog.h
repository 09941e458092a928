#pragma once
// The dialog of the export of a project made from a single image: how to render it and at
// what size.

#include <memory>

#include <wx/dialog.h>

#include "export/ExportSettings.h"

class wxRadioBox;
class wxSpinCtrl;
class wxStaticText;

namespace ombrelix {

class LinkedSizeFields;

class ExportImageDialog : public wxDialog {
public:
    ExportImageDialog(wxWindow* parent, const wxString& title, const wxPoint& position,
                      const ImageExportSettings& settings);
    ~ExportImageDialog() override;

    // Selects the saved rendering.
    void SetChoices(const ImageExportSettings& settings);
    void ReadChoices(ImageExportSettings& settings) const;

    wxRadioBox* rendering = nullptr;
    wxSpinCtrl* widthField = nullptr;
    wxSpinCtrl* heightField = nullptr;
    // Under the buttons while it has something to say: why a character typed was left out.
    wxStaticText* problem = nullptr;

private:
    void OnSizeTyped(wxCommandEvent& event);

    wxWindow* refusedIn = nullptr;  // the field whose left-out character is told, if any

    std::unique_ptr<LinkedSizeFields> sizeLink;
};

}
