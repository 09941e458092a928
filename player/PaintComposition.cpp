/*
 * Prepares what one canvas paint draws. CollectSurfaces turns the frame's masks into coloured
 * surfaces bounded by their extents, copying each mask into its paint canvas while the tools are
 * idle. ScaleVisiblePart cuts out the visible part of the displayed frame and resizes it to the
 * view.
 */
#include "player/PaintComposition.h"

#include <algorithm>
#include <cstring>

#include <opencv2/imgproc.hpp>

#include "geometry/VertexList.h"
#include "player/FrameMasks.h"
#include "player/ViewGeometry.h"
#include "geometry/LayerBuffer.h"

namespace ombrelix {

void CollectSurfaces(const FrameMaskSet& masks, const VertexList* selected, int displayMode, bool toolsIdle,
                     int frameWidth, int frameHeight, std::vector<SurfaceLayer>& out)
{
    out.clear();
    // A mask whose byte buffer is smaller than the frame is skipped, so no surface reads past its
    // bitmap.
    const std::size_t pixels = static_cast<std::size_t>(frameWidth) * frameHeight;
    for (int i = 0; i < masks.Count(); ++i) {
        VertexList* mask = masks[i];
        if (mask->hidden || !mask->buffer)
            continue;
        // Only DISPLAY_MASK_OVERLAY keeps every mask; the other modes keep only the selected one.
        if (displayMode != DISPLAY_MASK_OVERLAY && mask != selected)
            continue;
        LayerBuffer* buffer = mask->buffer;
        if (buffer->maskBytes.size() < pixels)
            continue;
        if (toolsIdle)
            buffer->CopyMaskToPaintCanvas();
        SurfaceLayer layer;
        layer.maskBytes = buffer->maskBytes.data();
        layer.red = static_cast<std::uint8_t>(mask->red);
        layer.green = static_cast<std::uint8_t>(mask->green);
        layer.blue = static_cast<std::uint8_t>(mask->blue);
        // The mask is known to be empty outside its extent.
        const cv::Rect extent = buffer->maskExtent & cv::Rect(0, 0, frameWidth, frameHeight);
        if (extent.empty()) {
            // rowFirst above rowLast makes the row range empty; the columns are not set in this
            // case.
            layer.rowFirst = 1;   // no row: nothing to tint (the focus mode tints all around)
            layer.rowLast = 0;
        } else {
            layer.rowFirst = extent.y;
            layer.rowLast = extent.y + extent.height - 1;
            layer.colFirst = extent.x;
            layer.colLast = extent.x + extent.width - 1;
        }
        out.push_back(layer);
    }
}

void ScaleVisiblePart(const std::uint8_t* displayRgb, int frameWidth, int frameHeight, const ViewGeometry& g,
                      std::vector<std::uint8_t>& view)
{
    if (!displayRgb || g.viewWidth <= 0 || g.viewHeight <= 0 || frameWidth <= 0 || frameHeight <= 0) {
        view.clear();
        return;
    }
    const cv::Mat frame(frameHeight, frameWidth, CV_8UC3, const_cast<std::uint8_t*>(displayRgb));
    cv::Rect part(0, 0, frameWidth, frameHeight);
    if (g.Overflows()) {
        // The scroll offsets are view pixels, and dividing by the zoom gives frame pixels: scrollX
        // 300 at zoom 2 starts at column 150. Each size is clamped to at least 1 and to what is
        // left of the frame.
        const int x = std::clamp(static_cast<int>(g.scrollX / g.zoom + 0.5), 0, frameWidth - 1);
        const int y = std::clamp(static_cast<int>(g.scrollY / g.zoom + 0.5), 0, frameHeight - 1);
        const int w = std::clamp(static_cast<int>(g.viewWidth / g.zoom + 0.5), 1, frameWidth - x);
        const int h = std::clamp(static_cast<int>(g.viewHeight / g.zoom + 0.5), 1, frameHeight - y);
        part = cv::Rect(x, y, w, h);
    }
    // The vector is sized before the Mat wraps it, so cv::resize writes straight into view.
    view.resize(static_cast<std::size_t>(g.viewWidth) * g.viewHeight * 3);
    cv::Mat out(g.viewHeight, g.viewWidth, CV_8UC3, view.data());
    cv::resize(frame(part), out, out.size(), 0, 0, cv::INTER_NEAREST);
}

}
