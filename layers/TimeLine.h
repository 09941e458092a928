#pragma once
// The time ruler over the mask rows: a short tick per frame, a long tick and a time label
// on the first frame of every second and the cursor indicator; in fit mode the start time and the
// duration only. It follows the mask rows' horizontal scroll position. A press seeks and
// starts a ruler drag, which keeps seeking with a single-frame selection.

#include <wx/window.h>

#include "layers/TimeScale.h"

class LayerPane;
namespace ombrelix {
class LayerListModel;
}

class TimeLine : public wxWindow {
public:
    TimeLine(LayerPane* panel, wxWindow* parent, const wxPoint& pos, const wxSize& size);

    void SetFrameCount(int count, int zoom);
    // 0 is fit mode: the mask rows' client width divided by the frame count per frame.
    void SetZoom(int zoom);
    // Moves the indicator; repaints the old and the new column, at once unless the caller
    // updates the window itself.
    void SetCursorFrame(int frame, bool updateNow = true);
    int GetCursorFrame() const { return currentFrame; }
    ombrelix::timescale::TimeLabelMode GetLabelMode() const { return labelMode; }
    float GetFrameWidth() const { return frameWidth.exact; }
    int GetFrameWidthPx() const { return frameWidth.whole; }
    // Left edge of a frame and the frame under a client x (-1 with no frames).
    int FrameX(int frame) const;
    int FrameAt(int x) const;

    // Draws the part of the ruler inside `box` (client coordinates).
    void Draw(wxDC& dc, const wxRect& box);

    // Frame rate of the labels; written by the main window when it opens media.
    float fps = 25.0f;

private:
    void OnSize(wxSizeEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMouseMotion(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent&) {}
    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent&) {}
    int FirstFrame() const;
    int RowsClientWidth() const;

    LayerPane* panel;
    ombrelix::LayerListModel* list;  // the panel's list
    ombrelix::timescale::TimeLabelMode labelMode = ombrelix::timescale::TimeLabelMode::SecondsFrame;
    ombrelix::timescale::FrameWidth frameWidth;
    int zoom = 0;
    int frameCount = 0;
    int previousFrame = 0;
    int currentFrame = 0;

    wxDECLARE_EVENT_TABLE();
};
