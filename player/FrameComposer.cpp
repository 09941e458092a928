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

namespace {

std::uint64_t Load8(const std::uint8_t* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Two floats' bits at once.
std::uint64_t LoadPair(const float* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Whether any byte of v is zero.
bool AnyZeroByte(std::uint64_t v)
{
    return ((v - 0x0101010101010101ull) & ~v & 0x8080808080808080ull) != 0;
}

// The first index from i on (below end) whose byte is not 255 (full set) or is 255 (full
// clear); eight bytes at a time over long runs.
int RunEnd(const std::uint8_t* mask, int i, int end, bool full)
{
    if (full) {
        while (i + 8 <= end && Load8(mask + i) == ~0ull)
            i += 8;
        while (i < end && mask[i] == 255)
            ++i;
    } else {
        while (i + 8 <= end && !AnyZeroByte(~Load8(mask + i)))
            i += 8;
        while (i < end && mask[i] != 255)
            ++i;
    }
    return i;
}

// Calls paint(from, to) for each run of pixels in [from, to) that are inside the mask
// (byte 255) when inside is set, outside it otherwise.
template <typename Paint>
void ForEachRun(const std::uint8_t* mask, int from, int to, bool inside, Paint paint)
{
    int i = from;
    while (i < to) {
        i = RunEnd(mask, i, to, !inside);
        if (i >= to)
            break;
        const int j = RunEnd(mask, i, to, inside);
        paint(i, j);
        i = j;
    }
}

}

void FrameComposer::Tint(std::uint8_t* displayRgb, float* weight, const SurfaceLayer& layer, int mode,
                         float alpha, int rangeStart, int rangeEnd) const
{
    if (!layer.maskBytes || (mode != DISPLAY_MASK_OVERLAY && mode != DISPLAY_FOCUS))
        return;
    Clip(rangeStart, rangeEnd);
    if (rangeStart >= rangeEnd)
        return;
    // The colour repeated over 16 pixels, copied in blocks.
    constexpr int kBlock = 16;
    std::uint8_t pattern[3 * kBlock];
    for (int k = 0; k < kBlock; ++k) {
        pattern[3 * k] = layer.red;
        pattern[3 * k + 1] = layer.green;
        pattern[3 * k + 2] = layer.blue;
    }
    auto paint = [&](int from, int to) {
        std::uint8_t* d = displayRgb + 3 * static_cast<std::size_t>(from);
        int i = from;
        for (; i + kBlock <= to; i += kBlock, d += 3 * kBlock)
            std::memcpy(d, pattern, sizeof pattern);
        std::memcpy(d, pattern, 3 * static_cast<std::size_t>(to - i));
        std::fill(weight + from, weight + to, alpha);
    };
    if (mode == DISPLAY_FOCUS) {
        ForEachRun(layer.maskBytes, rangeStart, rangeEnd, false, paint);
        return;
    }
    // Outside its box a mask has no inside pixel: only the part of the box within the
    // range is visited.
    const int rowFirst = std::max({layer.rowFirst, 0, rangeStart / width_});
    const int rowLast = std::min({layer.rowLast < 0 ? height_ - 1 : layer.rowLast, height_ - 1,
                                  (rangeEnd - 1) / width_});
    const int colFirst = std::max(layer.colFirst, 0);
    const int colLast = layer.colLast < 0 ? width_ - 1 : std::min(layer.colLast, width_ - 1);
    if (colLast < colFirst)
        return;
    for (int y = rowFirst; y <= rowLast; ++y) {
        const int row = y * width_;
        ForEachRun(layer.maskBytes, std::max(row + colFirst, rangeStart), std::min(row + colLast + 1, rangeEnd),
                   true, paint);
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
        while (j + 2 <= rangeEnd && (LoadPair(weight + j) & 0x7fffffff7fffffffull) == 0)
            j += 2;
        while (j < rangeEnd && weight[j] == 0.0f)
            ++j;
        if (j > i)
            std::memcpy(displayRgb + 3 * static_cast<std::size_t>(i), sourceRgb + 3 * static_cast<std::size_t>(i),
                        3 * static_cast<std::size_t>(j - i));
        if (j >= rangeEnd)
            break;
        // A run of one weight, blended channel by channel.
        const float w = weight[j];
        int k = j + 1;
        if (w == w) {
            // Equal non-zero weights have equal bits.
            std::uint32_t bits;
            std::memcpy(&bits, &w, sizeof bits);
            const std::uint64_t pair = (static_cast<std::uint64_t>(bits) << 32) | bits;
            while (k + 2 <= rangeEnd && LoadPair(weight + k) == pair)
                k += 2;
        }
        while (k < rangeEnd && weight[k] == w)
            ++k;
        const float keep = 1.0f - w;
        std::uint8_t* d = displayRgb + 3 * static_cast<std::size_t>(j);
        const std::uint8_t* s = sourceRgb + 3 * static_cast<std::size_t>(j);
        const std::size_t n = 3 * static_cast<std::size_t>(k - j);
        for (std::size_t c = 0; c < n; ++c)
            d[c] = static_cast<std::uint8_t>(static_cast<int>(s[c] * keep + d[c] * w));
        i = k;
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
