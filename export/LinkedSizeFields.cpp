#include "export/LinkedSizeFields.h"

#include "export/ExportRules.h"
#include "export/WholeNumberField.h"

namespace ombrelix {

LinkedSizeFields::LinkedSizeFields(WholeNumberField* width, WholeNumberField* height, float aspectRatio)
    : width_(width), height_(height), aspectRatio_(aspectRatio)
{
    // A field tells every change of its text, typed or stepped by the arrows. While its
    // text is not a number it takes, its value is the one it held.
    width_->Bind(wxEVT_TEXT, &LinkedSizeFields::OnWidth, this);
    height_->Bind(wxEVT_TEXT, &LinkedSizeFields::OnHeight, this);
}

LinkedSizeFields::~LinkedSizeFields()
{
    width_->Unbind(wxEVT_TEXT, &LinkedSizeFields::OnWidth, this);
    height_->Unbind(wxEVT_TEXT, &LinkedSizeFields::OnHeight, this);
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
