/*
 * Shows export progress in a toolkit progress dialog made at the first Update, once the total is
 * known.
 */
#include "export/ExportProgressDialog.h"

#include <algorithm>

namespace ombrelix {

ExportProgressDialog::ExportProgressDialog(wxWindow* parent, const wxString& message)
    : parent_(parent), message_(message)
{
}

ExportProgressDialog::~ExportProgressDialog() = default;

bool ExportProgressDialog::Update(int done, int total)
{
    if (!dialog_)
        dialog_ = std::make_unique<wxProgressDialog>(wxEmptyString, message_, std::max(total, 1), parent_,
                                                     wxPD_AUTO_HIDE | wxPD_REMAINING_TIME | wxPD_CAN_ABORT |
                                                         wxPD_APP_MODAL);
    // done is capped at the dialog's range, max(total, 1); false means the user stopped the
    // export.
    return dialog_->Update(std::min(done, std::max(total, 1)));
}

}
