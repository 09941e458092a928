// The soft-matte displays: a grey matte that is white inside and black outside, the
// object's colours over blue, and a blue (or black) frame without a visible mask.
#include <gtest/gtest.h>

#include <vector>

#include "geometry/VertexList.h"
#include "player/SoftMatteView.h"

using namespace ombrelix;

namespace {

constexpr int W = 64, H = 48;

std::vector<std::uint8_t> RedFrame()
{
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(W) * H * 3, 0);
    for (std::size_t i = 0; i < rgb.size(); i += 3)
        rgb[i] = 200;
    return rgb;
}

const std::uint8_t* Pixel(const std::vector<std::uint8_t>& rgb, int x, int y)
{
    return &rgb[3 * (static_cast<std::size_t>(y) * W + x)];
}

}  // namespace

TEST(SoftMatteView, GreyMatteAndColoursOverBlue)
{
    const std::vector<std::uint8_t> frame = RedFrame();
    float box[] = {16, 12, 47, 12, 47, 35, 16, 35};
    VertexList polygon(nullptr, box, 4);
    std::vector<std::uint8_t> grey(frame.size()), over(frame.size());
    ComposeSoftMatte(DISPLAY_SOFT_MATTE_GREY, frame.data(), &polygon, W, H, grey.data());
    ComposeSoftMatte(DISPLAY_SOFT_MATTE_OVER_BLUE, frame.data(), &polygon, W, H, over.data());

    // Deep inside: opaque; far outside: transparent.
    EXPECT_EQ(Pixel(grey, 32, 24)[0], 255);
    EXPECT_EQ(Pixel(grey, 2, 2)[0], 0);
    EXPECT_EQ(Pixel(grey, 32, 24)[1], Pixel(grey, 32, 24)[0]);
    EXPECT_EQ(Pixel(over, 32, 24)[0], 200);
    EXPECT_EQ(Pixel(over, 32, 24)[2], 0);
    EXPECT_EQ(Pixel(over, 2, 2)[0], 0);
    EXPECT_EQ(Pixel(over, 2, 2)[2], 255);
    // The border is soft: some grey between the two.
    bool between = false;
    for (int x = 10; x < 22; ++x)
        between = between || (Pixel(grey, x, 24)[0] > 0 && Pixel(grey, x, 24)[0] < 255);
    EXPECT_TRUE(between);
}

TEST(SoftMatteView, NoVisibleMaskGivesAPlainFrame)
{
    const std::vector<std::uint8_t> frame = RedFrame();
    std::vector<std::uint8_t> out(frame.size(), 7);
    ComposeSoftMatte(DISPLAY_SOFT_MATTE_OVER_BLUE, frame.data(), nullptr, W, H, out.data());
    EXPECT_EQ(Pixel(out, 5, 5)[0], 0);
    EXPECT_EQ(Pixel(out, 5, 5)[2], 255);
    ComposeSoftMatte(DISPLAY_SOFT_MATTE_GREY, frame.data(), nullptr, W, H, out.data());
    EXPECT_EQ(Pixel(out, 5, 5)[2], 0);
}
