#pragma once
// The time ruler over the mask rows: ticks every frame, long ticks with labels every
// tickSpacing frames, and the cursor. A press on it starts a ruler drag, which the layer
// panel's motion handler follows.

#include <wx/scrolwin.h>

class LayerManager;

class TimeLine : public wxScrolledWindow {
public:
    TimeLine(LayerManager* manager, wxWindow* parent, const wxPoint& pos, const wxSize& size);

    void SetFrameCount(int count, float zoom);
    // 0 is fit mode.
    void SetZoom(float zoom);
    void SetTickSpacing(int frames) { tickSpacing = frames; }
    void SetCursorFrame(int frame);
    int GetCursorFrame() const { return cursorFrame; }

    // Frame rate of the labels; written by the main window when it opens media.
    float fps = 1.0f;

private:
    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent&) {}
    void OnLeftDown(wxMouseEvent& event);
    double PixelsPerFrame() const;

    LayerManager* manager;
    int frameCount = 0;
    float zoom = 3.0f;
    int tickSpacing = 25;
    int cursorFrame = 0;
};
