#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include <opencv2/core.hpp>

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
    std::vector<std::uint8_t> strokeBytes;   // W*H: the packed bytes of strokeCanvas
    cv::Mat maskImage;                  // W x H, 8 bits: the mask as an image
    std::vector<std::uint8_t> maskBytes;     // W*H: the mask, 255 inside, 0 outside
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
