/*
 * Keeps one layer's frame-size bitmaps and the set that hands them out by layer id. Reset sizes
 * and zeroes a buffer, CopyMaskToPaintCanvas copies the mask only over the extents, and Add either
 * reuses the buffer of a known id or appends a new one.
 */
#include "tracking/LayerBuffer.h"

#include <algorithm>

LayerBuffer::LayerBuffer(int width, int height)
{
    Reset(width, height);
}

void LayerBuffer::Reset(int width, int height)
{
    const int w = std::max(width, 0);
    const int h = std::max(height, 0);
    const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    paintCanvas = cv::Mat::zeros(h, w, CV_8UC1);
    strokeBytes.assign(n, 0);
    maskBytes.assign(n, 0);
    // The two images wrap the vectors' bytes, so the vectors must not be resized while the images
    // are in use. An empty vector may have no data, so a zero size gets images of their own.
    if (n > 0) {
        strokeCanvas = cv::Mat(h, w, CV_8UC1, strokeBytes.data());
        maskImage = cv::Mat(h, w, CV_8UC1, maskBytes.data());
    } else {
        strokeCanvas = cv::Mat(h, w, CV_8UC1);
        maskImage = cv::Mat(h, w, CV_8UC1);
    }
    contourPoints.clear();
    maskExtent = cv::Rect();
    paintExtent = cv::Rect();
}

void LayerBuffer::CopyMaskToPaintCanvas()
{
    const cv::Rect frame = Frame();
    if (paintCanvas.size() != maskImage.size() || paintCanvas.type() != maskImage.type())
        return;
    // Outside both extents both bitmaps are zero already.
    const cv::Rect part = (maskExtent | paintExtent) & frame;
    if (!part.empty())
        maskImage(part).copyTo(paintCanvas(part));
    // Example: a mask extent of (10,10,20,20) and a paint extent of (50,50,5,5) copy their
    // bounding box (10,10,45,45), which clears the old paint.
    paintExtent = maskExtent & frame;
}

LayerBufferSet::LayerBufferSet(int w, int h)
    : width(std::max(w, 0)), height(std::max(h, 0)),
      alphaMap(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0.0f)
{
}

LayerBuffer* LayerBufferSet::Find(int objectId) const
{
    for (const auto& b : buffers) {
        if (b->objectId == objectId) {
            return b.get();
        }
    }
    return nullptr;
}

LayerBuffer* LayerBufferSet::Add(int objectId, int w, int h)
{
    if (LayerBuffer* existing = Find(objectId)) {
        // Asking for the same size keeps the buffer's contents; any other size zeroes it.
        if (existing->Width() != std::max(w, 0) || existing->Height() != std::max(h, 0)) {
            existing->Reset(w, h);
        }
        return existing;
    }
    buffers.push_back(std::make_unique<LayerBuffer>(w, h));
    buffers.back()->objectId = objectId;
    return buffers.back().get();
}
