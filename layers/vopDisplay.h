#pragma once
// The mask rows: one strip per layer over the frames, under the time ruler. This window
// keeps the geometry the layer panel drives (rows, frames, zoom, highlighted row, cursor)
// and draws the rows plainly; the panel's headers scroll with it vertically.

#include <wx/scrolwin.h>

class LayerManager;

class vopDisplay : public wxScrolledWindow {
public:
    vopDisplay(LayerManager* manager, wxWindow* parent, const wxSize& size);

    void SetRowCount(int count);
    void SetFrameCount(int count);
    // 0 is fit mode: the client width divided by the frame count per frame.
    void SetZoom(float zoom);
    void SetTickSpacing(int frames) { tickSpacing = frames; }
    // Moves the row highlight, scrolling so that the row is visible.
    void SetSelectedRow(int row);
    int GetSelectedRow() const { return selectedRow; }
    // Moves the cursor column; repaints the old and the new column.
    void SetCursorFrame(int frame);
    int GetCursorFrame() const { return cursorFrame; }
    void ScrollToCursor();
    void CentreOnCursor();
    // Repaints the highlighted row's strip and updates it at once.
    void RefreshSelectedRow();
    // Repaints one row's strip, erasing it first.
    void RefreshRow(int row);
    double GetPixelsPerFrame() const;
    int GetFirstVisibleFrame() const;
    int GetLastVisibleFrame() const;
    int GetFirstVisibleRow() const;

    void ScrollWindow(int dx, int dy, const wxRect* rect = nullptr) override;

private:
    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent&) {}
    wxRect FrameColumn(int frame) const;

    LayerManager* manager;
    int rowCount = 0;
    int frameCount = 0;
    float zoom = 3.0f;
    int tickSpacing = 25;
    int selectedRow = -1;
    int cursorFrame = 0;
};
