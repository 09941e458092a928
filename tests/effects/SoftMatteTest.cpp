// The soft matte: the plain cases (no mask, whole frame), the border it follows, values
// that are always opacities, and the masks the fixed-size original could not take.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "effects/SoftMatte.h"

using namespace ombrelix;

namespace {

struct Matte {
    std::vector<float> alpha;
    std::vector<std::uint8_t> foreground;
};

Matte Compute(const cv::Mat& rgb, const cv::Mat& mask, int radius = 1)
{
    Matte m;
    m.alpha.assign(static_cast<std::size_t>(rgb.total()), -7.0f);
    m.foreground.assign(static_cast<std::size_t>(rgb.total()) * 3, 7);
    computeSoftMatte(rgb.ptr<std::uint8_t>(), mask.ptr<std::uint8_t>(), rgb.cols, rgb.rows, radius, m.alpha.data(),
                     m.foreground.data());
    return m;
}

cv::Mat Picture(int w, int h, int seed)
{
    cv::Mat rgb(h, w, CV_8UC3);
    cv::RNG(static_cast<std::uint64_t>(seed)).fill(rgb, cv::RNG::UNIFORM, 0, 256);
    cv::GaussianBlur(rgb, rgb, cv::Size(0, 0), 2.0);
    return rgb;
}

// Every alpha a number within 0..1.
bool AllOpacities(const std::vector<float>& alpha)
{
    for (float a : alpha)
        if (!(a >= 0.0f && a <= 1.0f))
            return false;
    return true;
}

} // namespace

TEST(SoftMatte, EmptyAndFullMasks)
{
    const cv::Mat rgb = Picture(40, 30, 1);
    const Matte none = Compute(rgb, cv::Mat::zeros(30, 40, CV_8U));
    for (float a : none.alpha)
        ASSERT_EQ(a, 0.0f);
    for (std::size_t i = 0; i < none.foreground.size(); i += 3) {
        ASSERT_EQ(none.foreground[i], 0);
        ASSERT_EQ(none.foreground[i + 1], 255);
        ASSERT_EQ(none.foreground[i + 2], 0);
    }
    const Matte all = Compute(rgb, cv::Mat(30, 40, CV_8U, cv::Scalar(255)));
    for (float a : all.alpha)
        ASSERT_EQ(a, 1.0f);
    EXPECT_EQ(all.foreground, std::vector<std::uint8_t>(rgb.datastart, rgb.dataend));
}

TEST(SoftMatte, BorderOfAOnePixelMask)
{
    cv::Mat mask = cv::Mat::zeros(9, 9, CV_8U);
    mask.at<std::uint8_t>(4, 5) = 255;
    const std::vector<cv::Point> contour = softMatteContour(mask.ptr<std::uint8_t>(), 9, 9);
    const std::vector<cv::Point> expected = {{6, 4}, {5, 5}, {4, 4}, {5, 3}};
    EXPECT_EQ(contour, expected);
}

TEST(SoftMatte, AnObjectGetsASoftEdgeOfOpacities)
{
    const int w = 120, h = 90;
    cv::Mat rgb = Picture(w, h, 2);
    cv::Mat mask = cv::Mat::zeros(h, w, CV_8U);
    cv::ellipse(mask, cv::Point(60, 45), cv::Size(30, 20), 15, 0, 360, cv::Scalar(255), cv::FILLED);
    // The object is reddish, the background greenish, with a blurred edge between.
    cv::Mat object(h, w, CV_8UC3, cv::Scalar(200, 60, 40)), blend;
    object.copyTo(rgb, mask);
    cv::GaussianBlur(rgb, blend, cv::Size(0, 0), 1.0);
    for (int radius : {1, 2}) {
        const Matte m = Compute(blend, mask, radius);
        EXPECT_TRUE(AllOpacities(m.alpha)) << radius;
        EXPECT_EQ(m.alpha[45 * w + 60], 1.0f);   // deep inside
        EXPECT_EQ(m.alpha[5 * w + 5], 0.0f);     // far outside
        int partial = 0;
        for (float a : m.alpha)
            partial += a > 0.0f && a < 1.0f;
        EXPECT_GT(partial, 50) << radius;        // a soft band along the border
    }
}

TEST(SoftMatte, ManyBorderPixelsAndNothingToAverage)
{
    // Single outside columns between inside ones: over 100,000 border pixels.
    const int w = 640, h = 400;
    cv::Mat mask(h, w, CV_8U);
    for (int x = 0; x < w; ++x)
        mask.col(x).setTo(x % 2 == 0 ? 255 : 0);
    EXPECT_GT(softMatteContour(mask.ptr<std::uint8_t>(), w, h).size(), 100000u);
    EXPECT_TRUE(AllOpacities(Compute(Picture(w, h, 3), mask).alpha));

    // A 3 x 3 picture whose centre pixel is the mask: everything is border band, no
    // normal finds a sure side, and the first pixels filled have no neighbour to
    // learn from.
    cv::Mat dot = cv::Mat::zeros(3, 3, CV_8U);
    dot.at<std::uint8_t>(1, 1) = 255;
    const Matte m = Compute(Picture(3, 3, 4), dot);
    EXPECT_TRUE(AllOpacities(m.alpha));
}
