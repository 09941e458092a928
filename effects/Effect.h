#pragma once
// What every effect works with: the job a pixel effect changes (the object's crop and
// mask), the job an overlay draws with (the whole frame), the parameter readers both use,
// and the function types the effect table holds. The family files need only this.

#include <string>

#include <opencv2/core.hpp>

#include "geometry/Vertex.h"

namespace ombrelix {

struct EffectSlot;
class OverlayPainter;
class VO;

// Margin added around an object's bounding box on every side, and around the frame for
// the crops that reach past its edge.
inline constexpr int kEffectMargin = 64;

// A parameter of a slot as the effects use it: sliders within the catalogue's range,
// checks 0 or 1, colours 0x000000..0xFFFFFF, whatever the slot holds. A position the
// effect does not have reads 0.
int EffectValue(const EffectSlot& slot, int position);
// The text of a text, font, image-file or size parameter; empty for a position the
// effect does not have.
const std::string& EffectText(const EffectSlot& slot, int position);

// What one pixel effect works on.
struct EffectJob {
    cv::Mat crop;          // R, G, B: the object's box grown by the margin; becomes the effect image
    cv::Mat mask;          // one channel, the crop's size: the object's mask, maybe softened
    cv::Rect box;          // the crop's place in the frame bordered by the margin
    int frameWidth = 0;
    int frameHeight = 0;
    const EffectSlot* slot = nullptr;

    // The clamped value of the effect's parameter at that position.
    int Value(int position) const { return EffectValue(*slot, position); }
};

// What one overlay draws with.
struct OverlayJob {
    cv::Mat frame;         // R, G, B, the whole frame: drawn on
    BoundingBox box;       // the object's box, not clamped to the frame
    VO* layer = nullptr;   // its logo picture is kept there
    const EffectSlot* slot = nullptr;
    int frameNumber = 0;   // counted from 0
    OverlayPainter* painter = nullptr;

    int Value(int position) const { return EffectValue(*slot, position); }
    const std::string& Text(int position) const { return EffectText(*slot, position); }
};

// A pixel effect: true when it produced an image to blend back.
using PixelEffect = bool (*)(EffectJob& job);
using OverlayEffect = void (*)(OverlayJob& job);

}
