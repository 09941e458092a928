#pragma once
// The progress of an export in the toolkit's progress dialog, with a button to stop it.

#include <memory>

#include <wx/progdlg.h>

#include "export/ExportJob.h"

namespace ombrelix {

class ExportProgressDialog : public ExportProgress {
public:
    ExportProgressDialog(wxWindow* parent, const wxString& message);
    ~ExportProgressDialog() override;

    bool Update(int done, int total) override;

private:
    wxWindow* parent_;
    wxString message_;
    std::unique_ptr<wxProgressDialog> dialog_;  // made at the first update, when the total is known
};

}
