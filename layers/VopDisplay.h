#pragma once
// The mask rows: one row per layer over the frames, under the time ruler. Each row shows
// where the layer has key masks and interpolated masks, the span keys, the hidden and
// locked state, the frame selection of the selected row, the cursor and, zoomed in, a
// frame grid. The left button seeks, selects rows and frame ranges; the right button
// opens the rows' menu. Geometry and runs come from TimeScale; this class paints and
// turns events into the layer panel's calls.

#include <memory>
#include <vector>

#include <wx/bitmap.h>
#include <wx/menu.h>
#include <wx/scrolwin.h>

#include "layers/TimeScale.h"

class LayerPane;
namespace ombrelix {
class LayerListModel;
}

class vopDisplay : public wxScrolledWindow {
public:
    vopDisplay(LayerPane* owner, wxWindow* parent, const wxSize& size);

    void SetRowCount(int count);
    void SetFrameCount(int count);
    // 0 is fit mode: the client width divided by the frame count per frame.
    void SetZoom(int zoom);
    // Moves the row highlight (collapsing a frame range) and scrolls the row into view.
    void SetSelectedRow(int row);
    int GetSelectedRow() const { return selectedRow; }
    // Moves the cursor; repaints the old and the new frame column, at once unless the
    // caller updates the window itself.
    void SetCursorFrame(int frame, bool updateNow = true);
    int GetCursorFrame() const { return currentFrame; }
    // Keeps the cursor in view while it moves.
    void ScrollToCursor();
    void CentreOnCursor();
    // Repaints the selected row's band at once.
    void RefreshSelectedRow();
    // Repaints one row's band (erasing it first).
    void RefreshRow(int row);

    float GetFrameWidth() const { return frameWidth.exact; }
    int GetFrameWidthPx() const { return frameWidth.whole; }
    int GetZoom() const { return zoom; }
    int GetFirstVisibleFrame() const;
    int GetLastVisibleFrame() const;
    int GetFirstVisibleRow() const;
    int GetLastVisibleRow() const;
    // Frame and row under a client point, -1 when there is none.
    int FrameAt(int x) const;
    int RowAt(int y) const;
    // Left edge of a frame in client pixels.
    int FrameX(int frame) const;

    // Draws the part of the rows inside `box` (client coordinates); the paint handler
    // calls it with the update region's box.
    void Draw(wxDC& dc, const wxRect& box);

    // The context menu for the row and frame under a client point (null when there is
    // none); ShowContextMenu pops it up there.
    std::unique_ptr<wxMenu> BuildContextMenu(int x, int y) const;

    void ScrollWindow(int dx, int dy, const wxRect* rect = nullptr) override;
    // A new window or virtual size can move the view without scrolling the window (the
    // toolkit only clamps the position into the new range): the headers follow it all
    // the same.
    void AdjustScrollbars() override;

    bool IsDragExtending() const { return dragExtends; }
    bool IsThumbTracking() const { return thumbTracking; }
    int menuX = 0;
    int menuY = 0;

private:
    void OnThumbTrack(wxScrollWinEvent& event);
    void OnThumbRelease(wxScrollWinEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMouseMotion(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnEraseBackground(wxEraseEvent&) {}
    void OnPaint(wxPaintEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnToggleLock(wxCommandEvent& event);
    void OnDeleteSelectedMasks(wxCommandEvent& event);

    void ShowContextMenu(int x, int y);
    void DrawRow(wxDC& dc, int row, int startFrame, int endFrame, int x0, int x1);
    void DrawSelectionHatch(wxDC& dc);
    void DrawCurrentCellBox(wxDC& dc, int row);
    void DrawGrid(wxDC& dc, int firstFrame, int lastFrame, int firstRow, int lastRow);
    void DrawCursor(wxDC& dc);
    void ScrollToFrame(int first);
    void FocusMainWindow();
    ombrelix::timescale::FrameView View() const;
    wxRect RowBand(int row) const;

    LayerPane* owner;
    ombrelix::LayerListModel* list;  // the panel's list
    int frameCount = 0;
    int rowCount = 0;
    int zoom = 0;
    ombrelix::timescale::FrameWidth frameWidth;
    int currentFrame = 0;
    int previousFrame = 0;
    int selectedRow = 0;
    bool thumbTracking = false;
    bool dragExtends = false;

    // Reused by every paint.
    std::vector<ombrelix::timescale::MaskRun> runs;
    ombrelix::timescale::RowPixels pixels;
    wxBitmap hatch;  // black checkerboard on a mask, as wide as the window

    wxDECLARE_EVENT_TABLE();
};
