/*
 * Maps between frame pixels and the canvas window. Compute derives the zoom: a table step when
 * zoom is on, else fit-to-client. It then works out the scaled frame, the visible view, a scroll
 * that keeps the anchored frame pixel under the anchored window point, and the centring margins.
 * Compute reads the anchor that SetAnchor or LeaveWindow last stored. Pan moves the scroll from
 * the point StartPan recorded, and the conversions use the fields last set.
 */
#include "player/ViewGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "player/ZoomTable.h"

namespace ombrelix {

namespace {

// Integer part toward zero, saturated to the int range (NaN gives 0).
int Trunc(double v)
{
    // A NaN is the only value that fails v == v.
    if (!(v == v))
        return 0;
    if (v >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

}

void ViewGeometry::Compute(int clientW, int clientH)
{
    // Without a frame size every field keeps its previous value.
    if (frameWidth <= 0 || frameHeight <= 0)
        return;
    clientWidth = std::max(clientW, minClientSize);
    clientHeight = std::max(clientH, minClientSize);
    if (zoomOn) {
        zoom = ZoomFactor(zoomIndex);
    } else {
        const float fx = static_cast<float>(clientWidth) / static_cast<float>(frameWidth);
        const float fy = static_cast<float>(clientHeight) / static_cast<float>(frameHeight);
        // For example, an 800x600 client on a 1920x1080 frame gives fx≈0.4167 and fy≈0.5556, so
        // zoom≈0.4167 and the scaled frame is 800x450.
        zoom = static_cast<double>(std::min(fx, fy));
    }
    scaledWidth = Trunc(zoom * frameWidth + 0.5);
    scaledHeight = Trunc(zoom * frameHeight + 0.5);
    const int z = WholeZoom();

    auto viewSide = [&](int scaled, int client) {
        if (scaled <= client)
            return scaled;
        if (zoom > 1.0)
            return Trunc(client - client % z + zoom + 0.5);
        return client;
    };
    viewWidth = viewSide(scaledWidth, clientWidth);
    viewHeight = viewSide(scaledHeight, clientHeight);

    // For example, pixel 100 at zoom 2 anchored at window x 50 gives scroll 200.5 - 50 = 150.
    scrollX = Trunc(pointerPixel.x * zoom + 0.5 - pointerWindow.x);
    scrollY = Trunc(pointerPixel.y * zoom + 0.5 - pointerWindow.y);
    SnapAndClampScroll();
    ComputePixelRange();

    marginLeft = clientWidth < viewWidth ? 0 : (clientWidth - viewWidth) / 2;
    marginRight = (clientWidth < viewWidth ? clientWidth : clientWidth - marginLeft) - viewWidth;
    marginTop = clientHeight < viewHeight ? 0 : (clientHeight - viewHeight) / 2;
    marginBottom = (clientHeight < viewHeight ? clientHeight : clientHeight - marginTop) - viewHeight;
}

void ViewGeometry::SnapAndClampScroll()
{
    if (zoom > 1.0) {
        const int z = WholeZoom();
        // When zoomed in, the scroll snaps down to a multiple of WholeZoom(); the clamps that
        // follow pull it back into 0..scaled - view.
        scrollX -= scrollX % z;
        scrollY -= scrollY % z;
    }
    if (scrollX < 0)
        scrollX = 0;
    if (scrollY < 0)
        scrollY = 0;
    if (scrollX + viewWidth > scaledWidth)
        scrollX = scaledWidth - viewWidth;
    if (scrollY + viewHeight > scaledHeight)
        scrollY = scaledHeight - viewHeight;
}

void ViewGeometry::ComputePixelRange()
{
    const double total = static_cast<double>(frameWidth) * frameHeight;
    // Gives a range of row-major pixel indices that may be visible: from half a row above the top
    // edge to client height/zoom + 2.5 rows further. For example, with width 1000, zoom 2, scrollY
    // 200 and client height 600, the range is 99500..402000.
    double start = (scrollY / zoom - 0.5) * frameWidth;
    start = std::clamp(start, 0.0, total);
    pixelRangeStart = Trunc(start);
    double end = (clientHeight / zoom + 2.5) * frameWidth + pixelRangeStart;
    end = std::min(end, total);
    pixelRangeEnd = std::max(Trunc(end), pixelRangeStart);
}

void ViewGeometry::StartPan(int ex, int ey)
{
    panStartPointer = {ex, ey};
    panStartScroll = {scrollX, scrollY};
}

void ViewGeometry::Pan(int ex, int ey)
{
    if (frameWidth <= 0 || frameHeight <= 0)
        return;
    // Dragging the pointer 10 pixels right lowers the scroll by 10, so the picture follows the
    // pointer.
    scrollX = panStartScroll.x + panStartPointer.x - ex;
    scrollY = panStartScroll.y + panStartPointer.y - ey;
    SnapAndClampScroll();
    ComputePixelRange();
}

void ViewGeometry::SetAnchor(int wx, int wy)
{
    pointerWindow = {wx, wy};
    // The frame pixel is taken with the current mapping, so a following Compute at a new zoom
    // keeps that pixel under this window point.
    pointerPixel = {WindowToFrameX(wx), WindowToFrameY(wy)};
}

void ViewGeometry::LeaveWindow()
{
    SetAnchor(clientWidth / 2, clientHeight / 2);
}

double ViewGeometry::FrameToWindowXExact(double x) const
{
    // This gives the centre of pixel x plus 0.5, so truncating rounds it. For example, with margin
    // 0, scroll 0 and zoom 2, x=3 gives 7.5, which becomes 7.
    return marginLeft - scrollX + x * zoom + zoom / 2 + 0.5;
}

double ViewGeometry::FrameToWindowYExact(double y) const
{
    return marginTop - scrollY + y * zoom + zoom / 2 + 0.5;
}

int ViewGeometry::FrameToWindowX(double x) const { return Trunc(FrameToWindowXExact(x)); }
int ViewGeometry::FrameToWindowY(double y) const { return Trunc(FrameToWindowYExact(y)); }

int ViewGeometry::WindowToFrameX(double wx) const
{
    if (zoom <= 0)
        return 0;
    // This is the inverse mapping: at the same settings wx=7 gives (7 - 1)/2 + 0.5 = 3.5, which
    // becomes 3. A zero zoom (before Compute has run) gives 0.
    return Trunc((wx - marginLeft + scrollX - zoom / 2) / zoom + 0.5);
}

int ViewGeometry::WindowToFrameY(double wy) const
{
    if (zoom <= 0)
        return 0;
    return Trunc((wy - marginTop + scrollY - zoom / 2) / zoom + 0.5);
}

}
