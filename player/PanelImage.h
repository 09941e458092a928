#pragma once
#include <wx/panel.h>

#include <cstdint>

// The thumbnail panel of the "Layer info" page: shows the selected layer's 230 x 230
// thumbnail (not copied: the layer keeps the bytes), or an invitation to take one.
class PanelImage : public wxPanel {
public:
    PanelImage(wxWindow* parent, const wxPoint& pos, const wxSize& size);

    // The picture (230 x 230 packed RGB) or null to remove it; repaints.
    void SetPixels(const std::uint8_t* rgb);
    const std::uint8_t* GetPixels() const { return pixels; }

    void OnPaint(wxPaintEvent& event);
    // Colour of the invitation text, readable on the panel's background.
    wxColour PromptColour() const;

private:
    const std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;

    wxDECLARE_EVENT_TABLE();
};
