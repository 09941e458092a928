#pragma once
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <memory>
#include <vector>

#include <opencv2/core.hpp>

// Storage of a bitmap that reads as zero without ever having been written: large blocks
// are fresh pages from the system, which take memory only where something is drawn into
// them (a layer's mask usually covers a small part of the frame, and a layer that is
// never shown costs nothing). Elements made without a value are left as they come, so
// sizing a bitmap writes nothing.
void* AllocateZeroedBytes(std::size_t bytes);
void FreeZeroedBytes(void* p, std::size_t bytes) noexcept;

template <class T>
struct ZeroedAllocator {
    using value_type = T;
    ZeroedAllocator() = default;
    template <class U>
    ZeroedAllocator(const ZeroedAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(AllocateZeroedBytes(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { FreeZeroedBytes(p, n * sizeof(T)); }
    template <class U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;  // default-initialised: the zero it came with
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    template <class U>
    bool operator==(const ZeroedAllocator<U>&) const noexcept { return true; }
    template <class U>
    bool operator!=(const ZeroedAllocator<U>&) const noexcept { return false; }
};
using BitmapBytes = std::vector<std::uint8_t, ZeroedAllocator<std::uint8_t>>;

// One layer's frame-size work bitmaps, shared by every polygon of that layer on every
// frame. Everything is allocated once, at the frame size, and starts zeroed.
//
// maskImage is an image over the bytes of maskBytes, and strokeCanvas one over
// strokeBytes: each pair is one bitmap seen two ways, so loading a mask into its image
// and storing it back cost nothing. The buffer is therefore not copyable.
class LayerBuffer {
public:
    LayerBuffer(int width, int height);
    LayerBuffer(const LayerBuffer&) = delete;
    LayerBuffer& operator=(const LayerBuffer&) = delete;

    int Width() const { return maskImage.cols; }
    int Height() const { return maskImage.rows; }

    // Reallocates every member at another size, zeroed (pointers to the buffer stay valid).
    void Reset(int width, int height);

    int objectId = -1;                  // the layer's id, set by whoever adds the buffer
    cv::Mat paintCanvas;                // W x H, 8 bits: the paint tools draw here
    cv::Mat strokeCanvas;               // W x H, 8 bits: drawn in step with paintCanvas
    BitmapBytes strokeBytes;                 // W*H: the packed bytes of strokeCanvas
    cv::Mat maskImage;                  // W x H, 8 bits: the mask as an image
    BitmapBytes maskBytes;                   // W*H: the mask, 255 inside, 0 outside
    // Where the bitmaps may hold non-zero bytes: maskBytes (and maskImage) are 0 outside
    // maskExtent, paintCanvas is 0 outside paintExtent. A polygon fill then clears only
    // what the previous fill covered, and the canvas copies the mask into the paint
    // canvas over these rectangles instead of the whole frame. The mask operations of
    // VertexList keep them up to date; code that writes one of these bitmaps any other
    // way must call MaskChanged() or PaintCanvasChanged() afterwards.
    cv::Rect maskExtent;
    cv::Rect paintExtent;
    void MaskChanged() { maskExtent = Frame(); }
    void PaintCanvasChanged() { paintExtent = Frame(); }
    cv::Rect Frame() const { return cv::Rect(0, 0, maskImage.cols, maskImage.rows); }
    // Makes paintCanvas a copy of the mask (the whole frame; only the extents are copied).
    void CopyMaskToPaintCanvas();

    // Points of the last extracted contour. It grows as needed (and keeps its room
    // for the next extraction), so an outline of any length fits.
    std::vector<cv::Point2f> contourPoints;

private:
    BitmapBytes paintBytes_;  // the bytes of paintCanvas
};

// The buffers of the open project in creation order, found by layer id, and one
// per-pixel blend-weight map of the frame size for the mask overlay.
using LayerBuffer_List = std::vector<std::unique_ptr<LayerBuffer>>;

class LayerBufferSet {
public:
    LayerBufferSet(int width, int height);

    // The first buffer whose objectId is objectId; null when none has it.
    LayerBuffer* Find(int objectId) const;
    // The buffer of layer objectId: the one already held for that id (a re-created
    // layer gets its old buffer back, resized to width x height when it differs),
    // else a new zeroed buffer appended to the list.
    LayerBuffer* Add(int objectId, int width, int height);
    // Add at the set's frame size.
    LayerBuffer* Add(int objectId) { return Add(objectId, width, height); }

    std::size_t Count() const { return buffers.size(); }

    LayerBuffer_List buffers;
    int width = 0;
    int height = 0;
    std::vector<float> alphaMap;        // width*height weights, zeroed at creation
};
