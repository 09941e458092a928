#pragma once
// Two number fields holding an output width and height that keep the source's
// proportions: typing in one sets the other.

#include <wx/event.h>

namespace ombrelix {

class WholeNumberField;

class LinkedSizeFields {
public:
    // Binds to both controls; aspectRatio is the source's width over height.
    LinkedSizeFields(WholeNumberField* width, WholeNumberField* height, float aspectRatio);
    ~LinkedSizeFields();
    LinkedSizeFields(const LinkedSizeFields&) = delete;
    LinkedSizeFields& operator=(const LinkedSizeFields&) = delete;

    // Sets both fields without one recomputing the other.
    void Set(int width, int height);

private:
    void OnWidth(wxCommandEvent& event);
    void OnHeight(wxCommandEvent& event);

    WholeNumberField* width_;
    WholeNumberField* height_;
    float aspectRatio_;
    bool updating_ = false;  // the other field is being set from here
};

}
