/*
 * Converts packed RGB24 to planar YUV 4:2:0 using BT.601 studio-range weights in Q15 fixed point.
 * RgbToYuv420 takes the picture two rows at a time. Luma fills both luma rows pixel by pixel. Then
 * the channel sums of each 2 x 2 block go to Chroma once for U and once for V, giving one sample
 * of each at half the row and column.
 */
#include "videoio/src/encode/RgbToYuv.h"

#include <cstddef>

namespace ombrelix::videoio {

namespace {

constexpr int kShift = 15;
// Rounds to the nearest Q15 integer, away from zero for negative weights.
constexpr int Coefficient(double c) { return static_cast<int>(c * (1 << kShift) + (c < 0 ? -0.5 : 0.5)); }
// For white, the weights sum to 219, and the 16 offset gives 235; black gives 16.
constexpr int kRY = Coefficient(0.299 * 219 / 255), kGY = Coefficient(0.587 * 219 / 255),
              kBY = Coefficient(0.114 * 219 / 255);
// Chroma weights are scaled to 224 levels around 128.
constexpr int kRU = Coefficient(-0.169 * 224 / 255), kGU = Coefficient(-0.331 * 224 / 255),
              kBU = Coefficient(0.500 * 224 / 255);
constexpr int kRV = Coefficient(0.500 * 224 / 255), kGV = Coefficient(-0.419 * 224 / 255),
              kBV = Coefficient(-0.081 * 224 / 255);

inline std::uint8_t Luma(const std::uint8_t* p)
{
    // Adding 1 << (kShift - 1) before shifting rounds to nearest instead of truncating.
    return static_cast<std::uint8_t>((kRY * p[0] + kGY * p[1] + kBY * p[2] + (16 << kShift) + (1 << (kShift - 1))) >>
                                     kShift);
}

// From the sums of four pixels' channels.
inline std::uint8_t Chroma(int r, int g, int b, int cr, int cg, int cb)
{
    // The two extra shift bits divide the four-pixel sums by 4, and 1 << (kShift + 1) is half that
    // step, for rounding.
    return static_cast<std::uint8_t>((cr * r + cg * g + cb * b + (128 << (kShift + 2)) + (1 << (kShift + 1))) >>
                                     (kShift + 2));
}

} // namespace

void RgbToYuv420(const std::uint8_t* rgb, int rgbLine, int width, int height, std::uint8_t* const planes[3],
                 const int lines[3])
{
    // With an odd height, the last row would be left unwritten.
    for (int y = 0; y + 1 < height; y += 2) {
        const std::uint8_t* a = rgb + static_cast<std::size_t>(y) * rgbLine;
        const std::uint8_t* b = a + rgbLine;
        std::uint8_t* lumaA = planes[0] + static_cast<std::size_t>(y) * lines[0];
        std::uint8_t* lumaB = lumaA + lines[0];
        std::uint8_t* u = planes[1] + static_cast<std::size_t>(y / 2) * lines[1];
        std::uint8_t* v = planes[2] + static_cast<std::size_t>(y / 2) * lines[2];
        for (int x = 0; x < width; ++x) {
            lumaA[x] = Luma(a + 3 * x);
            lumaB[x] = Luma(b + 3 * x);
        }
        for (int x = 0; x + 1 < width; x += 2) {
            const std::uint8_t* p = a + 3 * x;
            const std::uint8_t* q = b + 3 * x;
            const int r = p[0] + p[3] + q[0] + q[3];
            const int g = p[1] + p[4] + q[1] + q[4];
            const int bl = p[2] + p[5] + q[2] + q[5];
            u[x / 2] = Chroma(r, g, bl, kRU, kGU, kBU);
            v[x / 2] = Chroma(r, g, bl, kRV, kGV, kBV);
        }
    }
}

}
