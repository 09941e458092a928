#include "player/PanelImage.h"

#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/intl.h>

#include <algorithm>

wxBEGIN_EVENT_TABLE(PanelImage, wxPanel)
    EVT_PAINT(PanelImage::OnPaint)
wxEND_EVENT_TABLE()

PanelImage::PanelImage(wxWindow* parent, const wxPoint& pos, const wxSize& size)
    : wxPanel(parent, wxID_ANY, pos, size, wxBORDER_STATIC, "panel")
{
}

void PanelImage::SetPixels(const std::uint8_t* rgb)
{
    pixels = rgb;
    width = height = 230;
    Refresh();
}

void PanelImage::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    if (pixels) {
        // The image only looks at the bytes while it is turned into a bitmap.
        wxImage image(width, height, const_cast<unsigned char*>(pixels), true);
        dc.DrawBitmap(wxBitmap(image), 0, 0, false);
        return;
    }
    dc.Clear();
    const wxString text = _("Select a thumbnail...");
    const wxSize client = GetClientSize();
    const wxSize extent = dc.GetTextExtent(text);
    // A text wider than the panel starts at its left edge.
    const int x = std::max(0, (client.GetWidth() - extent.GetWidth()) / 2);
    const int y = (client.GetHeight() - extent.GetHeight()) / 2;
    dc.SetTextForeground(PromptColour());
    dc.DrawText(text, x, y);
}

wxColour PanelImage::PromptColour() const
{
    // Dark on a light background, light on a dark one.
    const wxColour back = GetBackgroundColour();
    const double luminance = (0.299 * back.Red() + 0.587 * back.Green() + 0.114 * back.Blue()) / 255.0;
    return luminance > 0.5 ? wxColour(60, 60, 60) : wxColour(235, 235, 235);
}
