#include "export/LinkedSizeFields.h"

#include "export/ExportRules.h"

namespace ombrelix {

LinkedSizeFields::LinkedSizeFields(wxSpinCtrl* width, wxSpinCtrl* height, float aspectRatio)
    : width_(width), height_(height), aspectRatio_(aspectRatio)
{
    // The typed text and the committed value both count: GTK sends the first on every
    // keystroke and the second on the arrows and on leaving the field.
    width_->Bind(wxEVT_TEXT, &LinkedSizeFields::OnWidth, this);
    width_->Bind(wxEVT_SPINCTRL, &LinkedSizeFields::OnWidth, this);
    height_->Bind(wxEVT_TEXT, &LinkedSizeFields::OnHeight, this);
    height_->Bind(wxEVT_SPINCTRL, &LinkedSizeFields::OnHeight, this);
}

LinkedSizeFields::~LinkedSizeFields()
{
    width_->Unbind(wxEVT_TEXT, &LinkedSizeFields::OnWidth, this);
    width_->Unbind(wxEVT_SPINCTRL, &LinkedSizeFields::OnWidth, this);
    height_->Unbind(wxEVT_TEXT, &LinkedSizeFields::OnHeight, this);
    height_->Unbind(wxEVT_SPINCTRL, &LinkedSizeFields::OnHeight, this);
}

void LinkedSizeFields::Set(int width, int height)
{
    updating_ = true;
    width_->SetValue(width);
    height_->SetValue(height);
    updating_ = false;
}

void LinkedSizeFields::OnWidth(wxCommandEvent& event)
{
    event.Skip();
    if (updating_)
        return;
    updating_ = true;
    height_->SetValue(HeightForWidth(width_->GetValue(), aspectRatio_, height_->GetMax()));
    updating_ = false;
}

void LinkedSizeFields::OnHeight(wxCommandEvent& event)
{
    event.Skip();
    if (updating_)
        return;
    updating_ = true;
    width_->SetValue(WidthForHeight(height_->GetValue(), aspectRatio_, width_->GetMax()));
    updating_ = false;
}

}
