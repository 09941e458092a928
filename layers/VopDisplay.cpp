/*
 * Paints the layer panel's mask rows and turns mouse, scroll and menu events into calls on the
 * panel's list model. The timescale helpers do the geometry: visible frames and rows, the frame
 * under a point, frame edges and scroll targets. They are fed the view start, client size,
 * frameWidth and frameCount held here. SetZoom derives frameWidth from frameCount, so the frame
 * count has to be set first. Selection range, current frame and rulerDrag live in the list model
 * and are shared with the panel. Draw paints in layers: grey background, white rows, each row's
 * runs, selection hatch, current cell box, grid, then cursor.
 */
#include "layers/VopDisplay.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/intl.h>

#include "layers/LayerPane.h"
#include "layers/MaskRowMenu.h"
#include "model/VOManager.h"

using namespace ombrelix;
namespace ts = ombrelix::timescale;

// Thumb events scroll live, erasing is swallowed because Draw fills every box itself, and the row
// menu's two ids go to the lock toggle and mask deletion.
wxBEGIN_EVENT_TABLE(vopDisplay, wxScrolledWindow)
    EVT_SCROLLWIN_THUMBTRACK(vopDisplay::OnThumbTrack)
    EVT_SCROLLWIN_THUMBRELEASE(vopDisplay::OnThumbRelease)
    EVT_SIZE(vopDisplay::OnSize)
    EVT_MOTION(vopDisplay::OnMouseMotion)
    EVT_LEFT_DOWN(vopDisplay::OnLeftDown)
    EVT_LEFT_UP(vopDisplay::OnLeftUp)
    EVT_MOUSE_CAPTURE_LOST(vopDisplay::OnCaptureLost)
    EVT_ERASE_BACKGROUND(vopDisplay::OnEraseBackground)
    EVT_PAINT(vopDisplay::OnPaint)
    EVT_CONTEXT_MENU(vopDisplay::OnContextMenu)
    EVT_MENU(MASKROW_MENU_TOGGLE_LOCK, vopDisplay::OnToggleLock)
    EVT_MENU(MASKROW_MENU_DELETE_SELECTED, vopDisplay::OnDeleteSelectedMasks)
wxEND_EVENT_TABLE()

namespace {

// One pixel short of a row, so the grid line at each row's last pixel (top - 1 + kLayerRowHeight *
// k in DrawGrid) is never covered by a cell body.
constexpr int kCellHeight = kLayerRowHeight - 1;
const wxColour kGrey(128, 128, 128);
const wxColour kLightGrey(192, 192, 192);
const wxColour kCursorBlue(0, 0, 255);

// Each shift is cut to its low 8 bits by the cast, so 0x123456 gives red 0x12, green 0x34, blue
// 0x56.
wxColour Colour(std::uint32_t rgb)
{
    return wxColour(static_cast<unsigned char>(rgb >> 16), static_cast<unsigned char>(rgb >> 8),
                    static_cast<unsigned char>(rgb));
}

void FillRect(wxDC& dc, const wxColour& colour, int x, int y, int w, int h)
{
    // An empty or inverted size, such as a clipped span with x1 < x0, draws nothing and leaves the
    // DC's pen and brush untouched.
    if (w <= 0 || h <= 0)
        return;
    // Filled without an outline: the toolkit's outline of a rectangle may straddle pixel
    // edges and blend with the neighbours. Pen and brush are set only when they differ
    // from the DC's: making them costs more than filling a thin rectangle.
    const wxPen& pen = dc.GetPen();
    if (!pen.IsOk() || !pen.IsTransparent())
        dc.SetPen(*wxTRANSPARENT_PEN);
    const wxBrush& brush = dc.GetBrush();
    if (!brush.IsOk() || brush.GetStyle() != wxBRUSHSTYLE_SOLID || brush.GetColour() != colour)
        dc.SetBrush(wxBrush(colour));
    dc.DrawRectangle(x, y, w, h);
}

// A black checkerboard (black where x + y is even) on a mask.
wxBitmap MakeHatch(int width)
{
    // One cell high, so a single blit covers a row's body and never the grid line below it.
    wxImage image(width, kCellHeight);
    unsigned char* rgb = image.GetData();
    for (int y = 0; y < kCellHeight; ++y) {
        for (int x = 0; x < width; ++x, rgb += 3) {
            const unsigned char v = (x + y) % 2 == 0 ? 0 : 255;
            rgb[0] = rgb[1] = rgb[2] = v;
        }
    }
    // White is the mask, so a masked blit lays only the black pixels and every other pixel of the
    // row shows through.
    image.SetMaskColour(255, 255, 255);
    return wxBitmap(image);
}

}

// owner_ must not be null: the list pointer is taken from it in the initialiser, and both pointers
// are stored for every handler to use.
vopDisplay::vopDisplay(LayerPane* owner_, wxWindow* parent, const wxSize& size)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, size, wxHSCROLL | wxVSCROLL | wxBORDER_NONE, "panel"),
      owner(owner_), list(&owner_->List())
{
    // With the paint style nothing erases the window before OnPaint.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // An explicit colour spares every paint the toolkit's look-up of its theme's default.
    SetBackgroundColour(wxColour(128, 128, 128));
    SetFont(GetFont());
    SetForegroundColour(*wxBLACK);
    // One vertical scroll unit is one row, so the vertical view start is the first visible row's
    // index.
    SetScrollRate(0, kLayerRowHeight);
}

// --- Geometry ----------------------------------------------------------------------------

int vopDisplay::GetFirstVisibleFrame() const
{
    // In fit mode every frame fits in the client width, so the first frame is 0 whatever the
    // horizontal position; otherwise the horizontal view start is a frame index.
    return zoom == 0 ? 0 : GetViewStart().x;
}

int vopDisplay::GetLastVisibleFrame() const
{
    return ts::LastVisibleFrame(GetFirstVisibleFrame(), GetClientSize().x, frameWidth.exact, frameCount);
}

int vopDisplay::GetFirstVisibleRow() const
{
    return GetViewStart().y;
}

int vopDisplay::GetLastVisibleRow() const
{
    return ts::LastVisibleRow(GetFirstVisibleRow(), GetClientSize().y, rowCount);
}

// Passed as a float because the frame width may be fractional.
int vopDisplay::FrameAt(int x) const
{
    return ts::FrameUnderX(static_cast<float>(x), GetFirstVisibleFrame(), frameWidth.exact, frameCount);
}

int vopDisplay::RowAt(int y) const
{
    return ts::RowUnderY(y, GetFirstVisibleRow(), rowCount);
}

int vopDisplay::FrameX(int frame) const
{
    return ts::FrameX(frame, GetFirstVisibleFrame(), frameWidth.exact);
}

// Full width, one row high, placed by the row's distance from the first visible row: row 5 with
// row 3 first starts at 2 * kLayerRowHeight.
wxRect vopDisplay::RowBand(int row) const
{
    return wxRect(0, (row - GetFirstVisibleRow()) * kLayerRowHeight, GetClientSize().x, kLayerRowHeight);
}

// Snapshot of the horizontal view for the timescale scroll helpers.
ts::FrameView vopDisplay::View() const
{
    ts::FrameView v;
    v.first = GetFirstVisibleFrame();
    v.clientWidth = GetClientSize().x;
    v.frameWidth = frameWidth.exact;
    v.frameCount = frameCount;
    // maxFirst is set only when zoomed. It is the virtual width in whole-frame steps, rounded up,
    // minus the steps that fit the client: a virtual width of 1000 and a step of 9 give 112 units,
    // a client of 300 fits 33, so maxFirst is 79.
    if (zoom > 0 && frameWidth.whole > 0) {
        const int step = frameWidth.whole;
        const int units = (GetVirtualSize().x + step - 1) / step;
        v.maxFirst = std::max(0, units - v.clientWidth / step);
    }
    return v;
}

// --- State set by the layer panel --------------------------------------------------------

void vopDisplay::SetRowCount(int count)
{
    // Negative counts clamp to 0, and Draw then paints only the grey background.
    rowCount = std::max(0, count);
}

void vopDisplay::SetFrameCount(int count)
{
    frameCount = std::max(0, count);
}

void vopDisplay::SetZoom(int z)
{
    zoom = std::max(0, z);
    // Uses the current client width and frameCount, rounding up, and also receives the present
    // frameWidth.
    frameWidth = ts::ZoomFrameWidth(zoom, GetClientSize().x, frameCount, frameWidth, ts::Rounding::Up);
}

// A real change collapses the frame range onto the list's cursor, unless that is -1. It repaints
// the old and new bands and draws them at once.
void vopDisplay::SetSelectedRow(int row)
{
    if (row != selectedRow) {
        // Read before the collapse below, which makes start equal end.
        const bool wasRange = list->selectionStart != list->selectionEnd;
        const int cursor = list->currentFrame;
        if (cursor != -1) {
            list->selectionStart = cursor;
            list->selectionEnd = cursor;
        }
        const int old = selectedRow;
        selectedRow = row;
        if (wasRange)
            RefreshRow(old);
        RefreshRect(RowBand(row), true);
        RefreshRect(RowBand(old), true);
        DrawNow(owner, *this);
    }
    selectedRow = row;

    // Scrolled only to bring the row wholly into view: a row already in view stays under
    // the pointer that chose it.
    const int first = GetFirstVisibleRow();
    // Equal to the current first row when the row is already wholly visible, so nothing scrolls.
    const int target = ts::FirstRowShowing(row, first, GetClientSize().y, rowCount);
    if (target == first)
        return;
    Scroll(-1, target);
    // Scroll may be clamped to no movement; only a real move repaints this window and the whole
    // pane, headers included.
    if (GetFirstVisibleRow() != first) {
        Refresh(false);
        DrawNow(owner, owner->PaneWindow());
    }
}

void vopDisplay::SetCursorFrame(int frame, bool updateNow)
{
    // The old column is remembered so both it and the new one are invalidated.
    previousFrame = currentFrame;
    currentFrame = frame;
    // A frame range is left alone and only its band repainted; an empty range follows the cursor,
    // except to -1.
    if (list->selectionStart != list->selectionEnd) {
        RefreshRect(RowBand(selectedRow), true);
    } else if (frame != -1) {
        list->selectionStart = frame;
        list->selectionEnd = frame;
    }
    if (frameCount > 0) {
        const int firstRow = GetFirstVisibleRow();
        const int rows = GetLastVisibleRow() - firstRow;
        // Each column is one pixel wider than a whole frame, so the cursor lines at x + whole
        // width are included.
        RefreshRect(wxRect(FrameX(previousFrame), 0, frameWidth.whole + 1, rows * kLayerRowHeight + 27), false);
        RefreshRect(wxRect(FrameX(currentFrame), 0, frameWidth.whole + 1, (rows + 1) * kLayerRowHeight), false);
        // False lets a caller gather several invalidations and update once.
        if (updateNow)
            DrawNow(owner, *this);
    }
    // While a drag extends the selection, the whole pane is drawn as well.
    if (dragExtends)
        DrawNow(owner, owner->PaneWindow());
}

void vopDisplay::ScrollToFrame(int first)
{
    // No scroll and no repaint when the view already starts there.
    if (first == GetFirstVisibleFrame())
        return;
    Scroll(first, -1);
    Refresh(false);
    DrawNow(owner, *this);
}

void vopDisplay::ScrollToCursor()
{
    // The view does not follow during a thumb drag, so the user's thumb position wins; fit mode
    // and an empty timeline have nothing to scroll.
    if (thumbTracking || zoom == 0 || frameCount <= 0)
        return;
    ScrollToFrame(ts::FollowCursor(currentFrame, View()));
}

void vopDisplay::CentreOnCursor()
{
    if (zoom == 0 || frameCount <= 0)
        return;
    ScrollToFrame(ts::CentreOnCursor(currentFrame, View()));
}

void vopDisplay::RefreshSelectedRow()
{
    RefreshRect(RowBand(selectedRow), true);
    DrawNow(owner, *this);
}

void vopDisplay::RefreshRow(int row)
{
    // Erases first; the paint is left to the next event loop pass.
    RefreshRect(RowBand(row), true);
}

void vopDisplay::ScrollWindow(int dx, int dy, const wxRect* rect)
{
    // After the base class moves the pixels, the header column follows vertical moves and the
    // ruler horizontal ones.
    wxScrolledWindow::ScrollWindow(dx, dy, rect);
    // The header column follows vertically, the ruler horizontally.
    if (dy != 0)
        owner->LayoutHeaders();
    if (dx != 0)
        owner->RefreshRuler();
}

void vopDisplay::AdjustScrollbars()
{
    wxScrolledWindow::AdjustScrollbars();
    owner->LayoutHeaders();
}

void vopDisplay::OnThumbTrack(wxScrollWinEvent& event)
{
    // Set so ScrollToCursor does not pull the view back in the middle of a drag.
    thumbTracking = true;
    if (event.GetOrientation() == wxHORIZONTAL)
        Scroll(event.GetPosition(), -1);
    else
        Scroll(-1, event.GetPosition());
    // The list hears of every tracked position, not only the final one.
    Refresh(false);
    list->SendScrollChanged();
}

void vopDisplay::OnThumbRelease(wxScrollWinEvent& event)
{
    // The release settles on the final position, without a scroll notification.
    thumbTracking = false;
    if (event.GetOrientation() == wxHORIZONTAL)
        Scroll(event.GetPosition(), -1);
    else
        Scroll(-1, event.GetPosition());
    Refresh(false);
}

void vopDisplay::OnSize(wxSizeEvent& event)
{
    // Skipped so the scrolled window's own size handling still runs.
    event.Skip();
    // Only a fit width depends on the client width; zoomed frame widths stay as they are.
    if (zoom == 0 && frameCount > 0)
        frameWidth = ts::ZoomFrameWidth(0, GetClientSize().x, frameCount, frameWidth, ts::Rounding::Up);
    owner->SetRulerZoom(zoom);
    Refresh(false);
}

// --- Mouse -------------------------------------------------------------------------------

void vopDisplay::FocusMainWindow()
{
    // Focus moves to the pane window's parent, when it has one, not to this window.
    if (wxWindow* main = owner->PaneWindow().GetParent())
        main->SetFocus();
}

void vopDisplay::OnLeftDown(wxMouseEvent& event)
{
    // Clicks are ignored while the list's worker runs.
    if (list->IsWorkerRunning())
        return;
    list->rulerDrag = false;
    dragExtends = false;
    const int frame = FrameAt(event.GetX());
    const int row = RowAt(event.GetY());
    // A click past the last frame or row changes nothing and takes no capture.
    if (frame < 0 || row < 0)
        return;
    // Drags and the release outside the window still come here.
    if (!HasCapture())
        CaptureMouse();
    const int id = list->GetObjectIdAtRow(row);
    const LayerItem* item = list->FindLayer(id);
    // Shift-click on the already selected layer moves only the range end; any other click
    // collapses the range onto the clicked frame.
    const bool selected = item && item->selected;
    if (selected && event.ShiftDown()) {
        list->SetSelectionEnd(frame);
        dragExtends = true;
    } else {
        list->SetSelection(frame, frame);
        RefreshSelectedRow();
    }
    // A click on another layer selects it and notifies the list.
    if (!selected) {
        list->SelectLayer(id);
        list->SendSelect(id);
    }
    // Seeks only when the clicked frame is not already current.
    if (frame != currentFrame)
        list->SendGoToFrame(frame);
    FocusMainWindow();
}

void vopDisplay::OnMouseMotion(wxMouseEvent& event)
{
    if (list->IsWorkerRunning())
        return;
    // Plain motion, or dragging with the right button down, ends any extension.
    if (!event.Dragging() || event.RightIsDown()) {
        dragExtends = false;
        return;
    }
    // Outside the window the frame is the nearest one; the row does not matter, the
    // selection belongs to the selected row.
    const int frame = FrameAt(event.GetX());
    if (frame < 0 || rowCount <= 0)
        return;
    if (frame != currentFrame) {
        // A drag that began on the ruler only seeks and never extends the range.
        if (list->rulerDrag) {
            dragExtends = false;
        } else {
            dragExtends = true;
            list->SetSelectionEnd(frame);
        }
        owner->ShowRulerCursor(frame);
        list->SendGoToFrame(frame);
    }
    FocusMainWindow();
}

void vopDisplay::OnLeftUp(wxMouseEvent& event)
{
    // Releases the capture taken in OnLeftDown, so the pointer is free again.
    if (HasCapture())
        ReleaseMouse();
    list->rulerDrag = false;
    const int frame = FrameAt(event.GetX());
    // A release past the frames leaves the range end where the last drag put it.
    if (frame >= 0)
        list->SetSelectionEnd(frame);
    dragExtends = false;
}

void vopDisplay::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // The selection stays as it was; only extension stops.
    dragExtends = false;
}

// --- Context menu ------------------------------------------------------------------------

std::unique_ptr<wxMenu> vopDisplay::BuildContextMenu(int x, int y) const
{
    // Null when the point misses the frames or any row's item.
    const int frame = FrameAt(x);
    const int row = RowAt(y);
    const LayerItem* item = list->GetItemAtRow(row);
    if (frame < 0 || !item)
        return nullptr;
    MaskCellState cell;
    cell.locked = item->locked;
    cell.insideSelection = InsideFrameSelection(row, selectedRow, frame, list->selectionStart, list->selectionEnd);
    // Without a model, the mask flags stay at MaskCellState's defaults.
    if (const VOManager* model = list->layerModel) {
        cell.hasMask = model->HasMask(item->objectId, frame);
        cell.inSpan = model->IsInSpan(item->objectId, frame);
        cell.interpolated = model->IsInterpolated(item->objectId, frame);
    }
    auto menu = std::make_unique<wxMenu>();
    for (const MaskRowMenuEntry& entry : BuildMaskRowMenu(cell)) {
        // Entries with a negative id become separators; the others get translated UTF-8 labels and
        // their enabled state.
        if (entry.id < 0) {
            menu->AppendSeparator();
            continue;
        }
        menu->Append(entry.id, wxGetTranslation(wxString::FromUTF8(entry.label)));
        menu->Enable(entry.id, entry.enabled);
    }
    return menu;
}

void vopDisplay::OnContextMenu(wxContextMenuEvent& event)
{
    if (list->IsWorkerRunning())
        return;
    wxPoint p = event.GetPosition();
    // A keyboard-invoked menu comes with wxDefaultPosition and is placed at the client centre.
    if (p == wxDefaultPosition) {
        const wxSize size = GetClientSize();
        p = wxPoint(size.x / 2, size.y / 2);
    } else {
        p = ScreenToClient(p);
    }
    // Stored so OnToggleLock can find the row after the menu closes.
    menuX = p.x;
    menuY = p.y;
    const int frame = FrameAt(p.x);
    const int row = RowAt(p.y);
    if (frame < 0 || row < 0)
        return;
    // Right-clicking outside the frame range moves range and cursor to that frame; inside it, the
    // range is kept for the menu's commands.
    if (!InsideFrameSelection(row, selectedRow, frame, list->selectionStart, list->selectionEnd)) {
        list->SetSelection(frame, frame);
        list->SendGoToFrame(frame);
        Refresh(false);
    }
    const int id = list->GetObjectIdAtRow(row);
    const LayerItem* item = list->FindLayer(id);
    if (item && !item->selected) {
        // Read before selecting, since selecting may scroll: one row of scroll moves the point up
        // by kLayerRowHeight.
        const int firstRow = GetFirstVisibleRow();
        list->SelectLayer(id);
        list->SendSelect(id);
        // Selecting a row only part in view scrolls it in: the menu stays with that row.
        p.y -= (GetFirstVisibleRow() - firstRow) * kLayerRowHeight;
        menuY = p.y;
    }
    ShowContextMenu(p.x, p.y);
}

void vopDisplay::ShowContextMenu(int x, int y)
{
    std::unique_ptr<wxMenu> menu = BuildContextMenu(x, y);
    if (menu)
        PopupMenu(menu.get(), x, y);
}

void vopDisplay::OnToggleLock(wxCommandEvent&)
{
    // Uses the row under menuY, stored when the menu opened, not the current pointer.
    const int row = RowAt(menuY);
    LayerItem* item = list->GetItemAtRow(row);
    if (!item)
        return;
    const int id = item->objectId;
    const bool locked = !item->locked;
    item->SetLocked(locked);
    // Unlocking also unhides the layer, and the list is sent the show flag instead of the lock
    // flag.
    if (!locked)
        item->SetHidden(false);
    item->RefreshHeader();
    list->SendLayerFlags(id, locked ? FRAMECMD_LOCK_LAYER : FRAMECMD_SHOW_LAYER);
    RefreshRow(row);
}

void vopDisplay::OnDeleteSelectedMasks(wxCommandEvent&)
{
    list->SendDeleteMasks();
}

// --- Painting ----------------------------------------------------------------------------

void vopDisplay::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    // A DC that could not be set up paints nothing.
    if (!dc.IsOk())
        return;
    // Only the update region's bounding box is repainted.
    Draw(dc, GetUpdateRegion().GetBox());
}

void vopDisplay::Draw(wxDC& dc, const wxRect& box)
{
    // Grey first, so the area past the last frame or row stays grey.
    FillRect(dc, kGrey, box.x, box.y, box.width, box.height);
    if (frameCount <= 0)
        return;
    const int firstRow = GetFirstVisibleRow();
    const int firstPaintFrame = FrameAt(box.x);
    const int lastPaintFrame = FrameAt(box.x + box.width);
    // Rows are clamped to the last row; with no rows this gives -1, which the rowCount test below
    // keeps out.
    const int firstPaintRow = std::min(rowCount - 1, firstRow + std::max(0, box.y) / kLayerRowHeight);
    const int lastPaintRow = std::min(rowCount - 1, firstRow + std::max(0, box.y + box.height) / kLayerRowHeight);
    if (rowCount > 0) {
        const int x = FrameX(firstPaintFrame);
        // Frame count times exact width, plus one pixel: frames 10 to 19 at 9.5 pixels give 96.
        const int w = static_cast<int>((lastPaintFrame - firstPaintFrame + 1) * frameWidth.exact + 1);
        FillRect(dc, *wxWHITE, x, (firstPaintRow - firstRow) * kLayerRowHeight, w,
                 (lastPaintRow - firstPaintRow + 1) * kLayerRowHeight);
        // A frame cut by the right edge is drawn whole.
        const int endFrame = lastPaintFrame < frameCount - 1 ? lastPaintFrame + 1 : lastPaintFrame;
        // r0 keeps the row loop from starting at a negative row.
        const int r0 = std::max(0, firstPaintRow);
        for (int r = r0; r <= lastPaintRow; ++r)
            DrawRow(dc, r, firstPaintFrame, endFrame, box.x, box.GetRight() + 1);
        // The hatch follows the runs and goes under the box, grid and cursor, which are drawn over
        // it.
        DrawSelectionHatch(dc);
        if (zoom > 0 && selectedRow >= r0 && selectedRow <= lastPaintRow)
            DrawCurrentCellBox(dc, selectedRow);
        DrawGrid(dc, firstPaintFrame, lastPaintFrame, r0, lastPaintRow);
    }
    // The cursor is drawn last, over everything else, and only when its frame lies in the painted
    // span.
    if (currentFrame >= firstPaintFrame && currentFrame <= lastPaintFrame)
        DrawCursor(dc);
}

void vopDisplay::DrawRow(wxDC& dc, int row, int startFrame, int endFrame, int x0, int x1)
{
    // A row without an item, model or layer keeps only the white fill.
    const LayerItem* item = list->GetItemAtRow(row);
    const VOManager* model = list->layerModel;
    const VO* layer = item && model ? model->FindLayer(item->objectId) : nullptr;
    if (!layer)
        return;
    const int first = GetFirstVisibleFrame();
    const int y = (row - GetFirstVisibleRow()) * kLayerRowHeight;

    ts::RowStyle style;
    style.firstFrame = first;
    style.width = frameWidth;
    style.fit = zoom == 0;
    // Hidden layers use one fixed dark colour; others pack the layer's colour as 0xRRGGBB.
    style.colour = item->hidden ? 0x505050u : (static_cast<std::uint32_t>(layer->red) << 16) |
                                                  (static_cast<std::uint32_t>(layer->green) << 8) | layer->blue;
    style.locked = item->locked;
    style.lockFirst = startFrame;
    style.lockLast = endFrame;
    // Starts at the frame reaching x0 when that is earlier, so a frame that starts left of the box
    // still yields its visible pixels.
    const int from = std::min(startFrame, ts::FirstFrameReaching(x0, first, frameWidth, style.fit));
    ts::SplitRuns(*layer, from, endFrame, runs);
    // body and middle hold one colour per pixel, indexed by offset from x0.
    ts::ComposeRow(runs, style, x0, x1, pixels);

    // Runs of equal colour become one rectangle; the middle line only where it differs.
    const auto& body = pixels.body;
    const auto& middle = pixels.middle;
    const int n = static_cast<int>(body.size());
    // Adjacent equal pixels merge: body A, A, A, B gives a 3-pixel rectangle at x0 and a 1-pixel
    // one at x0 + 3.
    for (int i = 0; i < n;) {
        int j = i + 1;
        while (j < n && body[j] == body[i])
            ++j;
        FillRect(dc, Colour(body[i]), x0 + i, y, j - i, kCellHeight);
        i = j;
    }
    // The middle line is drawn only where it differs from the body, in runs that end where it
    // matches again.
    for (int i = 0; i < n;) {
        if (middle[i] == body[i]) {
            ++i;
            continue;
        }
        int j = i + 1;
        while (j < n && middle[j] == middle[i] && middle[j] != body[j])
            ++j;
        // One pixel high, 12 pixels below the row's top.
        FillRect(dc, Colour(middle[i]), x0 + i, y + 12, j - i, 1);
        i = j;
    }

    // The span keys' dots and the arrows at both ends of a span, on wide frames.
    const int half = frameWidth.whole / 2;
    // Signs need a whole width of at least 8 pixels, so half is 4 or more.
    if (half <= 3)
        return;
    // Set directly; a later FillRect finds a non-transparent pen and resets both.
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxBLACK_BRUSH);
    for (int f = std::max(0, startFrame); f <= endFrame; ++f) {
        const ts::SpanSign sign = ts::SpanSignAt(*layer, f, frameWidth.whole);
        const int x = FrameX(f);
        if (sign == ts::SpanSign::Arrow) {
            // The two strokes meet at x + half + 2, halfway down the arrow.
            dc.DrawLine(x + half, y + 10, x + half + 2, y + 12);
            dc.DrawLine(x + half, y + 14, x + half + 2, y + 12);
        } else if (sign == ts::SpanSign::Dot) {
            // A 6 by 6 disc starting 2 pixels left of the frame's middle.
            dc.DrawEllipse(x + half - 2, y + 9, 6, 6);
        }
    }
}

void vopDisplay::DrawSelectionHatch(wxDC& dc)
{
    const LayerItem* item = list->GetSelectedLayer();
    if (!item)
        return;
    const int first = GetFirstVisibleFrame();
    // Either end may be the larger, so the range is ordered first and then clipped to the visible
    // frames.
    int lo = std::min<int>(list->selectionStart, list->selectionEnd);
    int hi = std::max<int>(list->selectionStart, list->selectionEnd);
    lo = std::max(lo, first);
    hi = std::min(hi, GetLastVisibleFrame());
    // On frames of 4 pixels or less, a single-frame range gets no hatch.
    if (lo > hi || (frameWidth.exact <= 4.0f && lo == hi))
        return;
    const int x0 = FrameX(lo);
    const int x1 = FrameX(hi + 1);
    // The width is cut to an even pixel count: x0 100 and x1 127 give 13 pairs, 26 pixels.
    const int pairs = (x1 - x0) / 2;
    if (pairs <= 0)
        return;
    // Laid from the end that stays while the user drags the other one.
    const int left = lo == list->currentFrame ? x1 - 2 * pairs : x0;
    // The selected item's depth is taken as its row index.
    const int y = (item->depth - GetFirstVisibleRow()) * kLayerRowHeight;
    // Rebuilt only when too narrow, at least 2 pixels wider than the client, so most paints reuse
    // it.
    if (!hatch.IsOk() || hatch.GetWidth() < 2 * pairs)
        hatch = MakeHatch(std::max(2 * pairs, GetClientSize().x + 2));
    wxMemoryDC source(hatch);
    // Blitted with its mask, so only the black squares land on the row.
    dc.Blit(left, y, 2 * pairs, kCellHeight, &source, 0, 0, wxCOPY, true);
}

// Outlines the current frame's cell on the given row: 1-pixel sides at x0 + 1 and x1 - 1, a top
// edge one pixel past x1 and a bottom edge 24 pixels down.
void vopDisplay::DrawCurrentCellBox(wxDC& dc, int row)
{
    const int c = list->currentFrame;
    const int x0 = FrameX(c);
    const int x1 = FrameX(c + 1);
    const int y = (row - GetFirstVisibleRow()) * kLayerRowHeight;
    FillRect(dc, kCursorBlue, x0 + 1, y, 1, 25);
    FillRect(dc, kCursorBlue, x1 - 1, y, 1, 25);
    FillRect(dc, kCursorBlue, x0, y, x1 + 1 - x0, 1);
    FillRect(dc, kCursorBlue, x0, y + 24, x1 - x0, 1);
}

void vopDisplay::DrawGrid(wxDC& dc, int firstFrame, int lastFrame, int firstRow, int lastRow)
{
    const int x0 = FrameX(firstFrame);
    const int x1 = FrameX(lastFrame + 1);
    // Each horizontal line falls on the last pixel of the row above, so k = 0 draws above the
    // first row and rows + 1 lines close the last.
    const int top = (firstRow - GetFirstVisibleRow()) * kLayerRowHeight;
    const int rows = lastRow - firstRow + 1;
    for (int k = 0; k <= rows; ++k) {
        const int y = top - 1 + kLayerRowHeight * k;
        FillRect(dc, kLightGrey, x0, y, x1 - x0, 1);
    }
    // Fit mode draws no frame separators.
    if (zoom <= 0)
        return;
    const int bottom = top + rows * kLayerRowHeight - 1;
    // Verticals step by whole pixels from x0, so on fractional widths they can drift from FrameX's
    // edges.
    for (int x = x0; x < x1; x += frameWidth.whole)
        FillRect(dc, kLightGrey, x, top, 1, bottom - top);
}

void vopDisplay::DrawCursor(wxDC& dc)
{
    const int x = FrameX(currentFrame);
    const int px = frameWidth.whole;
    const int lastRow = GetLastVisibleRow();
    const int yb = (lastRow - GetFirstVisibleRow()) * kLayerRowHeight + 25;
    // Every vertical reaches from the top to yb, the last visible row's offset plus 25.
    auto vertical = [&](int at) { FillRect(dc, kCursorBlue, at, 0, 1, yb + 1); };
    vertical(x);
    vertical(x + 1);
    // Zoomed, the right pair sits at x + px - 1 and x + px. In fit mode it moves one pixel in, and
    // only when frames are wider than one pixel.
    if (zoom > 0) {
        vertical(x + px);
        vertical(x + px - 1);
    } else if (frameWidth.exact > 1.0f) {
        vertical(x + px - 1);
        vertical(x + px - 2);
    }
    // The bottom edge is drawn only when the last row is in view.
    if (lastRow == rowCount - 1 && rowCount > 0)
        FillRect(dc, kCursorBlue, x, yb, px, 1);
}
