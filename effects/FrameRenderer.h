#pragma once
// Renders one frame three ways from its masks: with every visible layer's effects, with
// the masks laid over the frame in their colours, or the masks alone on black. Plain
// OpenCV work on packed R, G, B buffers: no window, no lock (the caller holds whatever
// keeps the frame and the masks still).

#include <cstdint>
#include <functional>
#include <vector>

#include <opencv2/core.hpp>

#include "effects/EffectTable.h"
#include "geometry/Vertex.h"

namespace ombrelix {

class OverlayPainter;
class VO;

// One mask of the frame as the renderers read it.
struct RenderMask {
    const std::uint8_t* maskBytes = nullptr;   // width * height bytes, 255 inside
    BoundingBox box;                           // of the polygon, may reach past the frame
    int layerId = -1;
    bool hidden = false;
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

// The frame and its masks, deepest layer first.
struct RenderInput {
    const std::uint8_t* frame = nullptr;       // width * height * 3 bytes
    int width = 0;
    int height = 0;
    std::vector<RenderMask> masks;
};

class FrameRenderer {
public:
    // The layer of an id (null when there is none).
    using LayerResolver = std::function<VO*(int layerId)>;
    // An effect that failed: it has been switched off for that layer already.
    using FailureReport = std::function<void(int layerId, int effectId)>;

    // The first renderer of the process also makes the allocator keep the memory that
    // each frame's working images free for the next frame (see the .cpp).
    explicit FrameRenderer(const EffectTable& table = DefaultEffectTable());

    // Draws the overlays; without a painter they are left out.
    void SetOverlayPainter(OverlayPainter* painter) { painter_ = painter; }

    // Applies every visible layer's enabled pixel effects inside its mask, in list order,
    // each blended back through the softened mask, then draws the overlays of every
    // visible layer; the result goes to out (width * height * 3 bytes, not the frame).
    void RenderEffects(const RenderInput& input, const LayerResolver& layers, int frameNumber,
                       const FailureReport& failed, std::uint8_t* out);

private:
    void RenderObject(const RenderInput& input, const RenderMask& mask, VO& layer, const FailureReport& failed);
    // The part of the bordered work frame under rect (bordered coordinates).
    cv::Mat WorkRegion(const cv::Rect& rect);

    const EffectTable& table_;
    OverlayPainter* painter_ = nullptr;
    // The output frame, and the same bordered by the margin once an object needs the
    // border (made from the frame's edge pixels and the output so far).
    cv::Mat work_;
    cv::Mat borderedWork_;
    bool bordered_ = false;
    const RenderInput* input_ = nullptr;
};

// The masks over the frame: surfaces (mask bytes of exactly 255) in the layer's colour
// with weight alpha, one-pixel contours with weight 1 unless `editing`, a later layer
// over an earlier one; out = display * weight + original * (1 - weight), truncated.
// display and weights (width * height) are left as computed.
void RenderMaskOverlay(const RenderInput& input, bool surfaces, bool contours, bool editing, float alpha,
                       std::uint8_t* display, float* weights, std::uint8_t* out);

// Black with every visible mask filled in its layer's colour, a later layer over an
// earlier one.
void RenderMasksOnly(const RenderInput& input, std::uint8_t* out);

}
