#include "player/FrameComposer.h"

#include <algorithm>
#include <cstring>

namespace ombrelix {

void FrameComposer::Clip(int& start, int& end) const
{
    const long long total = static_cast<long long>(width_) * height_;
    start = static_cast<int>(std::clamp<long long>(start, 0, total));
    end = static_cast<int>(std::clamp<long long>(end, start, total));
}

void FrameComposer::Clear(std::uint8_t* displayRgb, float* weight, int rangeStart, int rangeEnd) const
{
    Clip(rangeStart, rangeEnd);
    // The blend writes every pixel of the range, so only the rest needs clearing.
    const std::size_t total = static_cast<std::size_t>(width_) * height_;
    std::memset(displayRgb, 0, 3 * static_cast<std::size_t>(rangeStart));
    std::memset(displayRgb + 3 * static_cast<std::size_t>(rangeEnd), 0,
                3 * (total - static_cast<std::size_t>(rangeEnd)));
    std::fill(weight + rangeStart, weight + rangeEnd, 0.0f);
}

void FrameComposer::Tint(std::uint8_t* displayRgb, float* weight, const SurfaceLayer& layer, int mode,
                         float alpha, int rangeStart, int rangeEnd) const
{
    if (!layer.maskBytes || (mode != DISPLAY_MASK_OVERLAY && mode != DISPLAY_FOCUS))
        return;
    Clip(rangeStart, rangeEnd);
    int first = rangeStart;
    int last = rangeEnd;
    if (mode == DISPLAY_MASK_OVERLAY) {
        // Outside its rows a mask has no inside pixel: skip them.
        const int rowFirst = std::max(layer.rowFirst, 0);
        const int rowLast = layer.rowLast < 0 ? height_ - 1 : std::min(layer.rowLast, height_ - 1);
        if (rowLast < rowFirst)
            return;
        first = std::max(first, rowFirst * width_);
        last = std::min(last, (rowLast + 1) * width_);
    }
    const std::uint8_t* mask = layer.maskBytes;
    const std::uint8_t want = mode == DISPLAY_MASK_OVERLAY ? 1 : 0;
    for (int i = first; i < last; ++i) {
        const std::uint8_t inside = mask[i] == 255;
        if (inside == want) {
            std::uint8_t* d = displayRgb + 3 * static_cast<std::size_t>(i);
            d[0] = layer.red;
            d[1] = layer.green;
            d[2] = layer.blue;
            weight[i] = alpha;
        }
    }
}

void FrameComposer::Blend(std::uint8_t* displayRgb, const std::uint8_t* sourceRgb, const float* weight,
                          int rangeStart, int rangeEnd) const
{
    Clip(rangeStart, rangeEnd);
    int i = rangeStart;
    while (i < rangeEnd) {
        // Untinted runs show the source as it is.
        int j = i;
        while (j < rangeEnd && weight[j] == 0.0f)
            ++j;
        if (j > i)
            std::memcpy(displayRgb + 3 * static_cast<std::size_t>(i), sourceRgb + 3 * static_cast<std::size_t>(i),
                        3 * static_cast<std::size_t>(j - i));
        for (i = j; i < rangeEnd && weight[i] != 0.0f; ++i) {
            const float w = weight[i];
            const float keep = 1.0f - w;
            const std::size_t k = 3 * static_cast<std::size_t>(i);
            for (int c = 0; c < 3; ++c)
                displayRgb[k + c] = static_cast<std::uint8_t>(
                    static_cast<int>(sourceRgb[k + c] * keep + displayRgb[k + c] * w));
        }
    }
}

void FrameComposer::CopyPlain(std::uint8_t* displayRgb, const std::uint8_t* sourceRgb, int rangeStart,
                              int rangeEnd) const
{
    Clip(rangeStart, rangeEnd);
    std::memcpy(displayRgb + 3 * static_cast<std::size_t>(rangeStart),
                sourceRgb + 3 * static_cast<std::size_t>(rangeStart),
                3 * static_cast<std::size_t>(rangeEnd - rangeStart));
}

void FrameComposer::Compose(std::uint8_t* displayRgb, const std::uint8_t* sourceRgb, float* weight,
                            const std::vector<SurfaceLayer>& layers, int mode, float alpha, bool surfaces,
                            int rangeStart, int rangeEnd) const
{
    Clear(displayRgb, weight, rangeStart, rangeEnd);
    if (surfaces)
        for (const SurfaceLayer& layer : layers)
            Tint(displayRgb, weight, layer, mode, alpha, rangeStart, rangeEnd);
    Blend(displayRgb, sourceRgb, weight, rangeStart, rangeEnd);
}

}
