/*
 * Paints a layer grid of rows over frames in one buffered pass, and keeps the cursor and selected
 * row in view. Geometry comes from a pixels-per-frame value: client width over frame count in fit
 * mode, or a multiple of the zoom. The selection range is read from the manager and the cursor
 * frame is held here. Setters invalidate only the row bands or frame columns they change; OnPaint
 * redraws the damaged area in full.
 */
#include "layers/vopDisplay.h"

#include <algorithm>

#include <wx/dcbuffer.h>

#include "layers/LayerManager.h"
#include "model/VOManager.h"

vopDisplay::vopDisplay(LayerManager* manager_, wxWindow* parent, const wxSize& size)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, size, wxBORDER_NONE | wxHSCROLL | wxVSCROLL, "vopDisplay"),
      manager(manager_)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Nine pixels per horizontal unit and one row per vertical unit, so the vertical view start is
    // the first visible row.
    SetScrollRate(9, ombrelix::kLayerRowHeight);
    Bind(wxEVT_PAINT, &vopDisplay::OnPaint, this);
    Bind(wxEVT_ERASE_BACKGROUND, &vopDisplay::OnEraseBackground, this);
}

void vopDisplay::SetRowCount(int count)
{
    rowCount = std::max(0, count);
    // Shrinking the count pulls the selected row back to the last one; zero rows gives -1.
    if (selectedRow >= rowCount)
        selectedRow = rowCount - 1;
}

void vopDisplay::SetFrameCount(int count)
{
    frameCount = std::max(0, count);
    Refresh(false);
}

void vopDisplay::SetZoom(float zoom_)
{
    zoom = zoom_;
    Refresh(false);
}

double vopDisplay::GetPixelsPerFrame() const
{
    if (zoom == 0.0f)
        return frameCount > 0 ? static_cast<double>(GetClientSize().x) / frameCount : 0.0;
    return 3.0 * zoom;
}

int vopDisplay::GetFirstVisibleFrame() const
{
    return zoom == 0.0f ? 0 : GetViewStart().x;
}

int vopDisplay::GetLastVisibleFrame() const
{
    const double ppf = GetPixelsPerFrame();
    // No frames, or no positive width, gives frameCount - 1, so -1 when empty.
    if (frameCount <= 0 || !(ppf > 0.0))
        return frameCount - 1;
    // First frame 10, 600 pixels at 6.0 each reach frame 110, clamped to the last frame.
    const int last = GetFirstVisibleFrame() + static_cast<int>(GetClientSize().x / ppf);
    return std::min(frameCount - 1, last);
}

int vopDisplay::GetFirstVisibleRow() const
{
    return GetViewStart().y;
}

wxRect vopDisplay::FrameColumn(int frame) const
{
    const double ppf = GetPixelsPerFrame();
    const int x = static_cast<int>((frame - GetFirstVisibleFrame()) * ppf);
    // One pixel left and two right of the frame cover the rounded x and the cursor line.
    return wxRect(x - 1, 0, static_cast<int>(ppf) + 3, GetClientSize().y);
}

void vopDisplay::SetSelectedRow(int row)
{
    const int old = selectedRow;
    selectedRow = row;
    // A negative row means none: the old band is cleared and nothing scrolls.
    if (old >= 0)
        RefreshRow(old);
    if (row < 0)
        return;
    const int first = GetFirstVisibleRow();
    // At least one row counts as visible, so a very short window still scrolls.
    const int visibleRows = std::max(1, GetClientSize().y / ombrelix::kLayerRowHeight);
    if (row < first)
        Scroll(-1, row);
    else if (row >= first + visibleRows)
        Scroll(-1, row - visibleRows + 1);
    RefreshRow(row);
}

void vopDisplay::SetCursorFrame(int frame)
{
    const int old = cursorFrame;
    cursorFrame = frame;
    if (frameCount <= 0)
        return;
    RefreshRect(FrameColumn(old), false);
    RefreshRect(FrameColumn(frame), false);
}

void vopDisplay::ScrollToCursor()
{
    if (zoom == 0.0f || frameCount <= 0)
        return;
    const int first = GetFirstVisibleFrame();
    const int last = GetLastVisibleFrame();
    if (cursorFrame < first)
        Scroll(cursorFrame, -1);
    else if (cursorFrame > last)
        Scroll(std::max(0, cursorFrame - (last - first)), -1);
}

void vopDisplay::CentreOnCursor()
{
    if (zoom == 0.0f || frameCount <= 0)
        return;
    const int span = GetLastVisibleFrame() - GetFirstVisibleFrame();
    Scroll(std::max(0, cursorFrame - span / 2), -1);
}

void vopDisplay::RefreshSelectedRow()
{
    if (selectedRow < 0)
        return;
    RefreshRect(wxRect(0, (selectedRow - GetFirstVisibleRow()) * ombrelix::kLayerRowHeight, GetClientSize().x,
                       ombrelix::kLayerRowHeight),
                false);
    // Paints the invalidated band at once.
    Update();
}

void vopDisplay::RefreshRow(int row)
{
    RefreshRect(wxRect(0, (row - GetFirstVisibleRow()) * ombrelix::kLayerRowHeight, GetClientSize().x,
                       ombrelix::kLayerRowHeight),
                true);
}

void vopDisplay::ScrollWindow(int dx, int dy, const wxRect* rect)
{
    wxScrolledWindow::ScrollWindow(dx, dy, rect);
    if (dy != 0)
        manager->LayoutHeaders();
}

void vopDisplay::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    dc.SetBackground(wxBrush(wxColour(60, 60, 60)));
    dc.Clear();
    const double ppf = GetPixelsPerFrame();
    const int firstFrame = GetFirstVisibleFrame();
    const int lastFrame = GetLastVisibleFrame();
    const int firstRow = GetFirstVisibleRow();
    ombrelix::VOManager* model = manager->layerModel;
    int selFirst = 0, selLast = 0;
    manager->GetSelectionRange(selFirst, selLast);

    // Stops at the first row whose top lies past the client bottom.
    for (int r = firstRow; r < rowCount; ++r) {
        const int y = (r - firstRow) * ombrelix::kLayerRowHeight;
        if (y > size.y)
            break;
        const ombrelix::LayerItem* item = manager->GetItemAtRow(r);
        const bool selected = r == selectedRow;
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(selected ? wxColour(90, 90, 110) : wxColour(75, 75, 75)));
        dc.DrawRectangle(0, y, size.x, ombrelix::kLayerRowHeight - 1);
        if (!item || !(ppf > 0.0))
            continue;
        wxColour colour(item->red, item->green, item->blue);
        // The model's colour replaces the item's own; a hidden layer is always drawn grey.
        if (model) {
            const ombrelix::LayerColour c = model->GetLayerColour(item->objectId);
            colour = wxColour(c.red, c.green, c.blue);
        }
        if (item->hidden)
            colour = wxColour(80, 80, 80);
        for (int f = firstFrame; f <= lastFrame; ++f) {
            const int x = static_cast<int>((f - firstFrame) * ppf);
            const int w = std::max(1, static_cast<int>(ppf));
            // Range cells are shaded before the mask bars, so masks sit on top.
            if (selected && f >= selFirst && f <= selLast) {
                dc.SetBrush(wxBrush(wxColour(130, 130, 160)));
                dc.DrawRectangle(x, y, w, ombrelix::kLayerRowHeight - 1);
            }
            if (model && model->HasMask(item->objectId, f)) {
                dc.SetBrush(wxBrush(colour));
                // Interpolated masks get thinner bars, inset 8 pixels instead of 4.
                const int inset = model->IsInterpolated(item->objectId, f) ? 8 : 4;
                dc.DrawRectangle(x, y + inset, w, ombrelix::kLayerRowHeight - 1 - 2 * inset);
            }
        }
    }
    if (frameCount > 0 && ppf > 0.0 && cursorFrame >= firstFrame && cursorFrame <= lastFrame) {
        const int x = static_cast<int>((cursorFrame - firstFrame) * ppf);
        dc.SetPen(wxPen(wxColour(255, 60, 60)));
        dc.DrawLine(x, 0, x, size.y);
    }
}
