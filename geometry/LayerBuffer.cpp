/*
 * Gives each layer three single-channel byte bitmaps of one size, with cv::Mat headers laid over
 * storage that Reset replaces each time. LayerBufferSet holds one buffer per object id, together
 * with a float alpha map of its own size. CopyMaskToPaintCanvas copies only the rectangle where
 * either bitmap can be non-zero.
 */
#include "geometry/LayerBuffer.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include <sys/mman.h>

namespace {

// Blocks from this size on are whole pages of their own.
constexpr std::size_t kOwnPagesFrom = std::size_t{1} << 16;

}

void* AllocateZeroedBytes(std::size_t bytes)
{
    // Large blocks come from an anonymous mmap, which the kernel hands out zero-filled; smaller
    // ones come from calloc, and a request for 0 bytes asks for 1 so that it still gets a pointer.
    if (bytes >= kOwnPagesFrom) {
        void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        return p;
    }
    void* p = std::calloc(bytes > 0 ? bytes : 1, 1);
    if (!p)
        throw std::bad_alloc();
    return p;
}

void FreeZeroedBytes(void* p, std::size_t bytes) noexcept
{
    if (!p)
        return;
    // The count alone picks munmap or free, so it must be the same count the block was allocated
    // with.
    if (bytes >= kOwnPagesFrom)
        ::munmap(p, bytes);
    else
        std::free(p);
}

LayerBuffer::LayerBuffer(int width, int height)
{
    Reset(width, height);
}

void LayerBuffer::Reset(int width, int height)
{
    // Negative sizes become 0.
    const int w = std::max(width, 0);
    const int h = std::max(height, 0);
    const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    // New storage each time: it comes zeroed, and nothing is written to make it so.
    BitmapBytes(n).swap(paintBytes_);
    BitmapBytes(n).swap(strokeBytes);
    BitmapBytes(n).swap(maskBytes);
    if (n > 0) {
        // The Mats wrap the bytes without copying them, so they are bound again after every swap
        // of storage.
        paintCanvas = cv::Mat(h, w, CV_8UC1, paintBytes_.data());
        strokeCanvas = cv::Mat(h, w, CV_8UC1, strokeBytes.data());
        maskImage = cv::Mat(h, w, CV_8UC1, maskBytes.data());
    } else {
        paintCanvas = cv::Mat(h, w, CV_8UC1);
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
    // When the sizes or types differ, nothing is copied and paintExtent stays as it was.
    if (paintCanvas.size() != maskImage.size() || paintCanvas.type() != maskImage.type())
        return;
    // Outside both extents both bitmaps are zero already.
    const cv::Rect part = (maskExtent | paintExtent) & frame;
    if (!part.empty())
        maskImage(part).copyTo(paintCanvas(part));
    // Mask extent (10,10,20,20) and paint extent (50,50,5,5) copy their union, (10,10,45,45),
    // which zeroes the old paint; paintExtent then becomes the mask's extent.
    paintExtent = maskExtent & frame;
}

LayerBufferSet::LayerBufferSet(int w, int h)
    : width(std::max(w, 0)), height(std::max(h, 0)),
      alphaMap(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0.0f)
{
}

LayerBuffer* LayerBufferSet::Find(int objectId) const
{
    // A linear search that returns the first buffer with the id.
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
        // An existing buffer is kept, and is reset, losing its bitmaps, only when its size
        // differs; the sizes are clamped as Reset clamps them.
        if (existing->Width() != std::max(w, 0) || existing->Height() != std::max(h, 0)) {
            existing->Reset(w, h);
        }
        return existing;
    }
    buffers.push_back(std::make_unique<LayerBuffer>(w, h));
    buffers.back()->objectId = objectId;
    return buffers.back().get();
}
