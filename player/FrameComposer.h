#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ombrelix {

// One layer's surface as the paint sees it: its mask bitmap (frame size, 255 inside)
// and the colour it is tinted with. rowFirst..rowLast and colFirst..colLast (inclusive)
// bound where the mask can be inside; the whole frame when unknown.
struct SurfaceLayer {
    const std::uint8_t* maskBytes = nullptr;
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    int rowFirst = 0;
    int rowLast = -1;   // -1: the last row of the frame
    int colFirst = 0;
    int colLast = -1;   // -1: the last column of the frame
};

// What the canvas shows: 0 masks tinted, 1 everything outside the selected mask tinted,
// 2 the frame rendered with its effects (done elsewhere).
enum DisplayMode : int {
    DISPLAY_MASK_OVERLAY = 0,
    DISPLAY_FOCUS = 1,
    DISPLAY_EFFECTS = 2,
};

// The composition of one painted frame over packed RGB buffers of width x height: the
// display buffer and the per-pixel blend weights are cleared, the mask surfaces are
// tinted (the upper layer's colour wins, the weight is alpha wherever any tint fell),
// and the tint is blended over the source. Only pixel indices in [rangeStart, rangeEnd)
// are tinted and blended; the rest of the display stays black.
class FrameComposer {
public:
    FrameComposer(int width, int height) : width_(width), height_(height) {}

    // display := 0 outside the range (the blend writes the range); weight := 0 over the range.
    void Clear(std::uint8_t* displayRgb, float* weight, int rangeStart, int rangeEnd) const;
    // Tints one surface: mode 0 the inside, mode 1 the outside.
    void Tint(std::uint8_t* displayRgb, float* weight, const SurfaceLayer& layer, int mode,
              float alpha, int rangeStart, int rangeEnd) const;
    // display := (int)(source * (1 - w) + display * w) per channel, truncated.
    void Blend(std::uint8_t* displayRgb, const std::uint8_t* sourceRgb, const float* weight,
               int rangeStart, int rangeEnd) const;
    // display := source over the range (the plain frame).
    void CopyPlain(std::uint8_t* displayRgb, const std::uint8_t* sourceRgb, int rangeStart,
                   int rangeEnd) const;

    // The whole composition of modes 0 and 1: clear, tint every layer in order (when
    // surfaces is set), blend.
    void Compose(std::uint8_t* displayRgb, const std::uint8_t* sourceRgb, float* weight,
                 const std::vector<SurfaceLayer>& layers, int mode, float alpha, bool surfaces,
                 int rangeStart, int rangeEnd) const;

    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    // The range clipped to the frame.
    void Clip(int& start, int& end) const;

    int width_;
    int height_;
};

}
