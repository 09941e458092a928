// The same-size colour conversion of the export against the bicubic scaler it stands in
// for: luma within one level everywhere; chroma within one level wherever the colours
// vary smoothly (at a sharp colour edge the scaler's chroma filter reaches further than
// the 2 x 2 mean); even sizes of any width, padded rows respected.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "videoio/src/encode/RgbToYuv.h"

extern "C" {
#include <libswscale/swscale.h>
}

using ombrelix::videoio::RgbToYuv420;

namespace {

struct Planes {
    std::vector<std::uint8_t> p[3];
    int lines[3];
    Planes(int w, int h, int pad)
    {
        lines[0] = w + pad;
        lines[1] = lines[2] = w / 2 + pad;
        p[0].assign(static_cast<std::size_t>(lines[0]) * h, 0);
        p[1].assign(static_cast<std::size_t>(lines[1]) * (h / 2), 0);
        p[2].assign(static_cast<std::size_t>(lines[2]) * (h / 2), 0);
    }
    std::uint8_t* const* Data()
    {
        data[0] = p[0].data();
        data[1] = p[1].data();
        data[2] = p[2].data();
        return data;
    }
    std::uint8_t* data[3];
};

// Largest difference between the two conversions over the luma samples ([0]) and over
// the chroma samples ([1]), these away from the edges of the 16-pixel squares when
// `squares` is set.
std::array<int, 2> LargestDifference(const std::vector<std::uint8_t>& rgb, int w, int h, int rgbLine, bool squares)
{
    Planes ours(w, h, 3), scaler(w, h, 0);
    RgbToYuv420(rgb.data(), rgbLine, w, h, ours.Data(), ours.lines);
    SwsContext* c = sws_getContext(w, h, AV_PIX_FMT_RGB24, w, h, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr,
                                   nullptr, nullptr);
    const std::uint8_t* src[1] = {rgb.data()};
    const int srcLine[1] = {rgbLine};
    sws_scale(c, src, srcLine, 0, h, scaler.Data(), scaler.lines);
    sws_freeContext(c);
    auto nearEdge = [](int v) { return v % 16 < 4 || v % 16 >= 12; };
    std::array<int, 2> largest = {0, 0};
    for (int i = 0; i < 3; ++i) {
        const int pw = i ? w / 2 : w, ph = i ? h / 2 : h;
        for (int y = 0; y < ph; ++y)
            for (int x = 0; x < pw; ++x) {
                if (i && squares && (nearEdge(2 * x) || nearEdge(2 * y)))
                    continue;
                const int d = std::abs(ours.p[i][static_cast<std::size_t>(y) * ours.lines[i] + x] -
                                       scaler.p[i][static_cast<std::size_t>(y) * scaler.lines[i] + x]);
                largest[i ? 1 : 0] = std::max(largest[i ? 1 : 0], d);
            }
    }
    return largest;
}

} // namespace

TEST(RgbToYuv420, WithinOneLevelOfTheScaler)
{
    struct Case {
        const char* name;
        int w, h, rowPadding;
        bool flat;
    };
    for (const Case& c : {Case{"flat colours", 64, 48, 0, true}, Case{"smooth texture", 320, 180, 0, false},
                          Case{"odd half width, padded rows", 106, 38, 5, false}}) {
        const int line = c.w * 3 + c.rowPadding;
        std::vector<std::uint8_t> rgb(static_cast<std::size_t>(line) * c.h, 0);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                std::uint8_t* p = &rgb[static_cast<std::size_t>(y) * line + 3 * x];
                if (c.flat) {
                    // Squares of 16 in black, white, the primaries and a grey.
                    static const std::uint8_t kColours[6][3] = {{0, 0, 0},   {255, 255, 255}, {255, 0, 0},
                                                                {0, 255, 0}, {0, 0, 255},     {128, 128, 128}};
                    const std::uint8_t* k = kColours[(x / 16 + y / 16 * 4) % 6];
                    p[0] = k[0], p[1] = k[1], p[2] = k[2];
                } else {
                    p[0] = static_cast<std::uint8_t>(128 + 100 * std::sin(x * 0.05));
                    p[1] = static_cast<std::uint8_t>(128 + 100 * std::cos(y * 0.07));
                    p[2] = static_cast<std::uint8_t>(128 + 100 * std::sin((x + y) * 0.03));
                }
            }
        const std::array<int, 2> largest = LargestDifference(rgb, c.w, c.h, line, c.flat);
        EXPECT_LE(largest[0], 1) << c.name << ": luma";
        EXPECT_LE(largest[1], 1) << c.name << ": chroma";
    }
}
