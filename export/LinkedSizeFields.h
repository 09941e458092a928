#pragma once
// Two spin controls holding an output width and height that keep the source's
// proportions: typing in one sets the other.

#include <wx/spinctrl.h>

namespace ombrelix {

class LinkedSizeFields {
public:
    // Binds to both controls; aspectRatio is the source's width over height.
    LinkedSizeFields(wxSpinCtrl* width, wxSpinCtrl* height, float aspectRatio);
    ~LinkedSizeFields();
    LinkedSizeFields(const LinkedSizeFields&) = delete;
    LinkedSizeFields& operator=(const LinkedSizeFields&) = delete;

    // Sets both fields without one recomputing the other.
    void Set(int width, int height);

private:
    void OnWidth(wxCommandEvent& event);
    void OnHeight(wxCommandEvent& event);

    wxSpinCtrl* width_;
    wxSpinCtrl* height_;
    float aspectRatio_;
    bool updating_ = false;  // the other field is being set from here
};

}
