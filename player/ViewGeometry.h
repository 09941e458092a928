#pragma once

namespace ombrelix {

struct IntPoint {
    int x = 0;
    int y = 0;
};

// How the canvas lays the frame out in its window: the zoom factor (a table step or the
// fit factor), the scaled frame size, the part of the window the frame covers, the
// margins around it, the scroll offset (scaled-view pixels), the range of frame pixels
// the paint has to process, and the conversions between window and frame coordinates.
// The zoom anchor (pointerWindow over pointerPixel) stays in place when the zoom or the
// window size changes.
class ViewGeometry {
public:
    // Recomputes everything for a client area of that size (each side raised to at
    // least minClientSize). Nothing happens while the frame size is not set.
    void Compute(int clientW, int clientH);
    // Moves the view while a pan drag is under way, to the pointer at (ex, ey).
    void Pan(int ex, int ey);
    // Starts a pan drag at the pointer (ex, ey).
    void StartPan(int ex, int ey);
    // Puts the zoom anchor on the window point (wx, wy).
    void SetAnchor(int wx, int wy);
    // The pointer left the window: the anchor moves to the window centre.
    void LeaveWindow();

    // The centre of the zoomed frame pixel (x, y) in the window.
    int FrameToWindowX(double x) const;
    int FrameToWindowY(double y) const;
    // Same, before truncation (the move box and the selection frame need it).
    double FrameToWindowXExact(double x) const;
    double FrameToWindowYExact(double y) const;
    // The frame pixel whose zoomed square holds the window point.
    int WindowToFrameX(double wx) const;
    int WindowToFrameY(double wy) const;
    bool IsInFrame(double x, double y) const
    {
        return x >= 0 && y >= 0 && x < frameWidth && y < frameHeight;
    }
    // True when the frame is larger than the window on either side.
    bool Overflows() const { return clientWidth < scaledWidth || clientHeight < scaledHeight; }
    // z of the scroll snapping: the zoom rounded to a whole number.
    int WholeZoom() const { return static_cast<int>(zoom + 0.5); }

    // Inputs.
    int frameWidth = 0;
    int frameHeight = 0;
    int zoomIndex = 9;
    int previousZoomIndex = 9;
    bool zoomOn = false;
    int minClientSize = 100;
    IntPoint pointerWindow;   // zoom anchor in window coordinates
    IntPoint pointerPixel;    // the frame pixel under it
    IntPoint panStartPointer;
    IntPoint panStartScroll;

    // Results.
    double zoom = 1.0;
    int clientWidth = 0;
    int clientHeight = 0;
    int scaledWidth = 0;
    int scaledHeight = 0;
    int viewWidth = 0;
    int viewHeight = 0;
    int marginLeft = 0;
    int marginTop = 0;
    int marginRight = 0;
    int marginBottom = 0;
    int scrollX = 0;
    int scrollY = 0;
    int pixelRangeStart = 0;
    int pixelRangeEnd = 0;

private:
    void SnapAndClampScroll();
    void ComputePixelRange();
};

}
