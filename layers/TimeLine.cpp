#include "layers/TimeLine.h"

#include <algorithm>
#include <cmath>

#include <wx/dcbuffer.h>

#include "layers/LayerManager.h"

TimeLine::TimeLine(LayerManager* manager_, wxWindow* parent, const wxPoint& pos, const wxSize& size)
    : wxScrolledWindow(parent, wxID_ANY, pos, size, wxBORDER_NONE, "timeLine"), manager(manager_)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetMinSize(wxSize(-1, size.y));
    ShowScrollbars(wxSHOW_SB_NEVER, wxSHOW_SB_NEVER);
    Bind(wxEVT_PAINT, &TimeLine::OnPaint, this);
    Bind(wxEVT_ERASE_BACKGROUND, &TimeLine::OnEraseBackground, this);
    Bind(wxEVT_LEFT_DOWN, &TimeLine::OnLeftDown, this);
}

void TimeLine::SetFrameCount(int count, float zoom_)
{
    frameCount = std::max(0, count);
    zoom = zoom_;
    Refresh(false);
}

void TimeLine::SetZoom(float zoom_)
{
    zoom = zoom_;
    Refresh(false);
}

void TimeLine::SetCursorFrame(int frame)
{
    cursorFrame = frame;
}

double TimeLine::PixelsPerFrame() const
{
    if (zoom == 0.0f)
        return frameCount > 0 ? static_cast<double>(GetClientSize().x) / frameCount : 0.0;
    return 3.0 * zoom;
}

void TimeLine::OnLeftDown(wxMouseEvent& event)
{
    event.Skip();
    if (manager->IsWorkerRunning())
        return;
    manager->rulerDrag = true;
}

void TimeLine::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    dc.SetBackground(wxBrush(wxColour(38, 38, 38)));
    dc.Clear();
    if (manager->timeControlsHidden || frameCount <= 0)
        return;
    const double ppf = PixelsPerFrame();
    if (!(ppf > 0.0))
        return;
    const int first = zoom == 0.0f ? 0 : GetViewStart().x;
    const int visible = static_cast<int>(size.x / ppf) + 2;
    const int last = std::min(frameCount - 1, first + visible);
    const int spacing = std::max(1, tickSpacing);
    dc.SetPen(wxPen(wxColour(160, 160, 160)));
    dc.SetTextForeground(wxColour(0, 189, 241));
    dc.SetFont(wxFont(7, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    for (int f = first; f <= last; ++f) {
        const int x = static_cast<int>((f - first) * ppf);
        if (f % spacing == 0) {
            dc.DrawLine(x, size.y - 12, x, size.y);
            dc.DrawText(wxString::Format("%d", f + 1), x + 2, 1);
        } else if (ppf >= 3.0) {
            dc.DrawLine(x, size.y - 4, x, size.y);
        }
    }
    if (cursorFrame >= first && cursorFrame <= last) {
        const int x = static_cast<int>((cursorFrame - first) * ppf);
        dc.SetPen(wxPen(wxColour(255, 60, 60)));
        dc.SetBrush(wxBrush(wxColour(255, 60, 60)));
        dc.DrawRectangle(x, 0, std::max(2, static_cast<int>(ppf)), size.y);
    }
}
