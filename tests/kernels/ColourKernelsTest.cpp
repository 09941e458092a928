/*
 * Unit tests for the colour kernels declared in ColourKernels.h, written with GoogleTest on 8-bit
 * OpenCV images. Small helpers build solid and ramp images and compare matrices byte for byte.
 * Each test group drives one kernel through a table of inputs and expected bytes, and the row
 * comments often work those bytes out by hand. The drawHatching tests seed std::srand right before
 * each call, because the strokes come from std::rand and are repeatable only from a known seed. A
 * closing table runs every kernel on a non-continuous region, on a stand-alone copy of it, and on
 * images of the wrong type.
 */
#include "kernels/ColourKernels.h"

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

namespace ombrelix {
namespace {

using Pixel = cv::Vec3b;

// cv::Mat takes rows before columns, so height comes first. The scalar keeps the pixel's channel
// order, with channel 0 first.
cv::Mat solid(int width, int height, Pixel p) { return cv::Mat(height, width, CV_8UC3, cv::Scalar(p[0], p[1], p[2])); }

// Exact equality of size, type and every element. The empty check comes first so that cv::norm is
// only reached with data; NORM_INF is the largest absolute difference, which is zero only when all
// bytes match.
bool same(const cv::Mat& a, const cv::Mat& b) {
    if (a.size() != b.size() || a.type() != b.type()) return false;
    return a.empty() || cv::norm(a, b, cv::NORM_INF) == 0;
}

// An image with a different value in every byte, so that misplaced writes show.
cv::Mat ramp(int width, int height) {
    // Each channel follows its own linear formula in x and y, and the uchar cast wraps it modulo
    // 256. For example, pixel (x=2, y=1) is (17, 66, 101).
    cv::Mat m(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            m.at<Pixel>(y, x) = Pixel(static_cast<uchar>(x * 7 + y * 3), static_cast<uchar>(x * 13 + 40),
                                      static_cast<uchar>(y * 11 + 90));
    return m;
}

// ---------------------------------------------------------------------------------------
// rgbToHsv

TEST(RgbToHsv, ConvertsPrimariesMixturesAndGreys) {
    // The input is RGB in 0..1, and the expected hue is in degrees. For example, {1, 0, 0.5} has
    // max 1 and min 0, so s = 1 and v = 1; red is the maximum and b > g, so the hue is -30,
    // wrapped to 330. Greys and black expect hue 0 and saturation 0.
    struct Case {
        float r, g, b, h, s, v;
    } cases[] = {
        {1, 0, 0, 0, 1, 1},       {0, 1, 0, 120, 1, 1},      {0, 0, 1, 240, 1, 1},
        {1, 1, 0, 60, 1, 1},      {0, 1, 1, 180, 1, 1},      {1, 0, 1, 300, 1, 1},
        {1, 0, 0.5f, 330, 1, 1},  {0.5f, 0.25f, 0, 30, 1, 0.5f}, {0.5f, 0.5f, 0.5f, 0, 0, 0.5f},
        {0, 0, 0, 0, 0, 0},       {1, 0.5f, 0.5f, 0, 0.5f, 1},
    };
    for (const Case& c : cases) {
        // The outputs start at -1, so an output the kernel never sets fails the check instead of
        // passing on a leftover zero.
        float h = -1, s = -1, v = -1;
        rgbToHsv(c.r, c.g, c.b, h, s, v);
        SCOPED_TRACE(testing::Message() << c.r << "," << c.g << "," << c.b);
        // Hue is checked with a looser tolerance than s and v because it is scaled up to degrees.
        EXPECT_NEAR(h, c.h, 1e-4);
        EXPECT_NEAR(s, c.s, 1e-6);
        EXPECT_NEAR(v, c.v, 1e-6);
    }
}

// ---------------------------------------------------------------------------------------
// blendThroughMask

TEST(BlendThroughMask, MixesEachPixelByMaskAndBlend) {
    // effect byte, frame byte, mask byte, blend -> frame byte afterwards
    struct Case {
        // e, f and m are single bytes copied into every channel. blend is the frame's share in
        // 0..255, and the last two rows show it clamped. The row comments trace the mask mix
        // first, then the blend towards the frame.
        int e, f, m, blend, expected;
    } cases[] = {
        {200, 100, 255, 0, 200},   // full mask, no blend: the effect
        {200, 100, 0, 0, 100},     // outside the mask: the frame
        {200, 100, 255, 255, 100}, // blend 255: the frame
        {200, 100, 128, 0, 150},   // trunc(200*128/255 + 100*127/255) = trunc(150.19)
        {200, 100, 128, 64, 137},  // trunc(150*191/255 + 100*64/255) = trunc(137.45)
        {0, 255, 255, 128, 128},   // trunc(255*128/255)
        {255, 0, 1, 0, 1},         // trunc(255/255)
        {254, 0, 1, 0, 0},         // trunc(0.996)
        {10, 250, 200, 300, 250},  // blend beyond 255 counts as 255
        {10, 250, 255, -5, 10},    // blend below 0 counts as 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "e=" << c.e << " f=" << c.f << " m=" << c.m << " blend=" << c.blend);
        cv::Mat effect(1, 1, CV_8UC3, cv::Scalar::all(c.e));
        cv::Mat mask(1, 1, CV_8UC1, cv::Scalar(c.m));
        cv::Mat frame(1, 1, CV_8UC3, cv::Scalar::all(c.f));
        // The arguments after frame are radius, blend, xMin, yMin, yMax and xMax. Radius 0 uses
        // the mask byte unsoftened, and the rectangle is the single pixel (0,0).
        blendThroughMask(effect, mask, frame, 0, c.blend, 0, 0, 0, 0);
        EXPECT_EQ(frame.at<Pixel>(0, 0), Pixel(c.expected, c.expected, c.expected));
    }
}

TEST(BlendThroughMask, MixingAPixelWithItselfLeavesIt) {
    // Where an effect changed nothing, the blend must not change the frame either, whatever
    // the (softened) mask and blend: truncating a float mix would darken such pixels by one.
    cv::Mat frame(256, 256, CV_8UC3);
    // Frame levels are tried in steps of 5. The mask column ramps through every value 0..255, so
    // each level meets every mask byte and every blend.
    for (int f = 0; f < 256; f += 5) {
        frame.setTo(cv::Scalar::all(f));
        cv::Mat effect = cv::Mat(256, 1, CV_8UC3, cv::Scalar::all(f));
        cv::Mat mask(256, 1, CV_8UC1);
        for (int m = 0; m < 256; ++m) mask.at<uchar>(m) = static_cast<uchar>(m);
        // The rectangle is the single column x = blend, with rows 0..255. Each blend value
        // therefore writes its own column of the 256 x 256 frame, and the one-column effect fits
        // it exactly.
        for (int blend = 0; blend < 256; ++blend) {
            // The kernel writes its softened mask back into the caller's Mat, so each call starts
            // from a fresh copy of the ramp.
            cv::Mat maskCopy = mask.clone();
            blendThroughMask(effect, maskCopy, frame, 0, blend, blend, 0, 255, blend);
        }
        // reshape(1) spreads the three channels into one, so countNonZero, which accepts a single
        // channel, sees every byte.
        ASSERT_EQ(cv::countNonZero(frame.reshape(1) != f), 0) << "frame value " << f;
    }
}

TEST(BlendThroughMask, WritesOnlyTheRectangleAndWalksRegionsByRow) {
    cv::Mat frame = ramp(40, 30);
    const cv::Mat before = frame.clone();
    cv::Mat bigEffect = ramp(50, 50);
    // Both effect and mask are views into larger Mats, so the kernel has to step by each Mat's own
    // row stride rather than assume packed rows.
    const cv::Mat effect = bigEffect(cv::Rect(3, 4, 9, 6));  // not continuous
    cv::Mat bigMask(20, 20, CV_8UC1, cv::Scalar(0));
    cv::Mat mask = bigMask(cv::Rect(5, 5, 9, 6));
    mask.setTo(255);
    // The corners are inclusive: columns 10..18 make 9 and rows 7..12 make 6, which matches the 9
    // x 6 effect. With a full mask and blend 0, every pixel inside becomes the effect pixel.
    blendThroughMask(effect, mask, frame, 0, 0, 10, 7, 12, 18);  // x 10..18, y 7..12
    for (int y = 0; y < frame.rows; ++y)
        for (int x = 0; x < frame.cols; ++x) {
            const bool inside = x >= 10 && x <= 18 && y >= 7 && y <= 12;
            // Effect coordinates are frame coordinates minus the rectangle's corner (10, 7).
            const Pixel want = inside ? effect.at<Pixel>(y - 7, x - 10) : before.at<Pixel>(y, x);
            ASSERT_EQ(frame.at<Pixel>(y, x), want) << x << "," << y;
        }
    // Only the 9 x 6 view of bigMask was set to 255. A count of exactly 54 shows that nothing
    // non-zero reached the bytes around it.
    EXPECT_EQ(cv::countNonZero(bigMask), 9 * 6);  // nothing around the mask region touched
}

TEST(BlendThroughMask, SoftensTheCallersMaskEachTime) {
    cv::Mat mask(21, 21, CV_8UC1, cv::Scalar(0));
    mask(cv::Rect(5, 5, 11, 11)).setTo(255);
    cv::Mat expected;
    // Radius 3 corresponds to a 7 x 7 kernel (2 * 3 + 1), with sigma derived from the size and
    // reflect-101 borders. The kernel's softening must match this blur byte for byte.
    cv::GaussianBlur(mask, expected, cv::Size(7, 7), 0, 0, cv::BORDER_REFLECT_101);
    const cv::Mat effect(21, 21, CV_8UC3, cv::Scalar::all(255));
    cv::Mat frame(21, 21, CV_8UC3, cv::Scalar::all(0));

    // The rectangle 0..20 on both axes covers the whole 21 x 21 frame.
    blendThroughMask(effect, mask, frame, 3, 0, 0, 0, 20, 20);
    EXPECT_TRUE(same(mask, expected));
    // Effect 255 over frame 0 with blend 0: the frame takes the softened mask's values.
    std::vector<cv::Mat> planes;
    cv::split(frame, planes);
    // With effect 255, frame 0 and blend 0, each byte comes out as 255 * m / 255 = m, so every
    // channel equals the softened mask.
    EXPECT_TRUE(same(planes[0], expected));
    // Column 4 lies just left of the square (columns 5..15) and was 0 before the call. Column 5 is
    // the square's edge and was 255.
    EXPECT_GT(mask.at<uchar>(10, 4), 0);    // softened outwards
    EXPECT_LT(mask.at<uchar>(10, 5), 255);  // and inwards

    // A second call with the same mask softens it again.
    cv::GaussianBlur(expected, expected, cv::Size(7, 7), 0, 0, cv::BORDER_REFLECT_101);
    // Blend 255 leaves the frame as it is, so this call checks only that the mask is softened a
    // second time.
    blendThroughMask(effect, mask, frame, 3, 255, 0, 0, 20, 20);
    EXPECT_TRUE(same(mask, expected));
}

TEST(BlendThroughMask, IgnoresInconsistentArgumentsAndTinyImages) {
    const cv::Mat effect(4, 4, CV_8UC3, cv::Scalar::all(200));
    cv::Mat mask(4, 4, CV_8UC1, cv::Scalar(255));
    // The effect is 4 x 4 and the frame is 10 x 10. Each rectangle below is inclusive, so 0..4
    // spans five pixels, one more than the effect has.
    cv::Mat frame(10, 10, CV_8UC3, cv::Scalar::all(7));
    const cv::Mat before = frame.clone();
    struct Case {
        const char* what;
        int xMin, yMin, yMax, xMax;
    } cases[] = {
        {"rectangle larger than effect", 0, 0, 4, 4},
        {"rectangle past the frame", 7, 7, 10, 10},
        {"negative corner", -1, -1, 2, 2},
        {"reversed", 3, 3, 0, 0},
    };
    for (const Case& c : cases) {
        // Radius 2 is non-zero, yet a rejected call must leave the frame unchanged as well.
        blendThroughMask(effect, mask, frame, 2, 0, c.xMin, c.yMin, c.yMax, c.xMax);
        EXPECT_TRUE(same(frame, before)) << c.what;
    }
    cv::Mat greyEffect(4, 4, CV_8UC1, cv::Scalar(200));
    // The grey effect has one channel against the frame's three. The rectangle is otherwise valid.
    blendThroughMask(greyEffect, mask, frame, 0, 0, 0, 0, 3, 3);
    EXPECT_TRUE(same(frame, before)) << "channel count differs from the frame";

    // A 1 x 1 image with a radius far larger than itself.
    cv::Mat one(1, 1, CV_8UC3, cv::Scalar::all(9));
    cv::Mat oneMask(1, 1, CV_8UC1, cv::Scalar(255));
    const cv::Mat oneEffect(1, 1, CV_8UC3, cv::Scalar::all(90));
    // Blurring a 1 x 1 mask of 255 keeps it at 255 whatever the radius. A full mask with blend 0
    // therefore gives the effect's 90.
    blendThroughMask(oneEffect, oneMask, one, 200, 0, 0, 0, 0, 0);
    EXPECT_EQ(one.at<Pixel>(0, 0), Pixel(90, 90, 90));
}

// ---------------------------------------------------------------------------------------
// setChroma, addToChannels, adjustContrast, applySepia

TEST(ChannelKernels, SetChromaWritesChannelsOneAndTwo) {
    cv::Mat img = ramp(5, 4);
    const cv::Mat before = img.clone();
    // Channel 1 takes 17, and 300 is clamped to 255 in channel 2. Channel 0 keeps each pixel's own
    // ramp value, which is why the test uses a ramp rather than a solid colour.
    setChroma(img, 17, 300);
    for (int y = 0; y < img.rows; ++y)
        for (int x = 0; x < img.cols; ++x)
            ASSERT_EQ(img.at<Pixel>(y, x), Pixel(before.at<Pixel>(y, x)[0], 17, 255));
}

// r, g and b are added to channels 0, 1 and 2 and saturate to 0..255. The last row checks that
// values up to INT_MAX still clamp rather than wrap.
TEST(ChannelKernels, AddToChannelsSaturates) {
    struct Case {
        Pixel in;
        int r, g, b;
        Pixel out;
    } cases[] = {
        {{10, 20, 30}, -20, 250, 5, {0, 255, 35}},
        {{200, 0, 255}, 100, -1, -255, {255, 0, 0}},
        {{1, 2, 3}, 0, 0, 0, {1, 2, 3}},
        {{100, 100, 100}, 1000000, -1000000, 2147483647, {255, 0, 255}},
    };
    for (const Case& c : cases) {
        cv::Mat img = solid(3, 2, c.in);
        addToChannels(img, c.r, c.g, c.b);
        // solid(3, 2) is 3 wide and 2 tall, so (1, 2) is the bottom-right pixel.
        EXPECT_EQ(img.at<Pixel>(1, 2), c.out) << c.r << " " << c.g << " " << c.b;
    }
}

// For positive c, the rows fit out = (in - c) * 128 / (128 - c) + 0.5, truncated and clamped: c
// maps to 0 and 255 - c to 255. Negative c pulls bytes towards 128; for c = -64, 100 becomes 128 -
// 28 * 64 / 128 = 114.
TEST(ChannelKernels, AdjustContrastStretchesAboutTheContrastOrCompresses) {
    // contrast, byte in, byte out
    struct Case {
        float c;
        int in, out;
    } cases[] = {
        {64, 64, 0},    {64, 96, 64},   {64, 128, 128}, {64, 200, 255}, {64, 0, 0},
        {64, 97, 66},   // (33 * 128 / 64) + 0.5 = 66.5
        {127, 127, 0},  {127, 128, 128}, {127, 126, 0},
        {-64, 0, 64},   {-64, 255, 192}, {-64, 100, 114}, {-64, 1, 65},
        {-127, 0, 127}, {-127, 255, 129},  // compressed about 128
        {10, 50, 43},   // 40 * 128 / 118 + 0.5 = 43.9
    };
    for (const Case& c : cases) {
        cv::Mat img = solid(2, 2, Pixel(c.in, c.in, c.in));
        adjustContrast(img, c.c);
        EXPECT_EQ(img.at<Pixel>(1, 1), Pixel(c.out, c.out, c.out)) << "contrast " << c.c << " in " << c.in;
    }
}

TEST(ChannelKernels, AdjustContrastZeroKeepsAndOutOfRangeStaysDefined) {
    cv::Mat img = ramp(30, 20);
    const cv::Mat before = img.clone();
    // A contrast of zero makes the stretch factor 128 / 128, so every byte must come back
    // unchanged.
    adjustContrast(img, 0.0f);
    EXPECT_TRUE(same(img, before));
    // Beyond the offered range the stretch divides by zero: it becomes a threshold.
    cv::Mat other = before.clone();
    adjustContrast(other, 128.0f);
    cv::Mat expected = before.clone();
    // The ramp has bytes on both sides of 128, so both branches of the threshold are exercised.
    expected.setTo(cv::Scalar::all(0), before <= 128);
    expected.setTo(cv::Scalar::all(255), before > 128);
    EXPECT_TRUE(same(other, expected));
}

// Channel 0 takes the weighted grey of the three channels. Channels 1 and 2 take roughly 0.9 and
// 0.7 of that grey, as the white row (255, 229, 178) shows.
TEST(ChannelKernels, SepiaTintsTheRgbGrey) {
    struct Case {
        Pixel in, out;
    } cases[] = {
        {{255, 255, 255}, {255, 229, 178}},
        {{0, 0, 0}, {0, 0, 0}},
        {{255, 0, 0}, {76, 68, 53}},   // red weighs 0.299: channel 0 is red
        {{0, 0, 255}, {29, 26, 20}},   // blue weighs 0.114
        {{100, 150, 200}, {141, 126, 98}},
    };
    for (const Case& c : cases) {
        cv::Mat img = solid(3, 3, c.in);
        applySepia(img);
        EXPECT_EQ(img.at<Pixel>(2, 2), c.out) << c.in;
    }
}

// ---------------------------------------------------------------------------------------
// shiftHsv

TEST(ShiftHsv, ZeroShiftKeepsEveryColour) {
    // 256 rows of 16 give 4096 pixels. Each 4-bit field of i picks a multiple of 17 for one
    // channel, so every combination of the 16 levels appears once.
    cv::Mat img(16 * 16, 16, CV_8UC3);
    for (int i = 0; i < img.rows * img.cols; ++i)
        img.at<Pixel>(i / 16, i % 16) = Pixel((i & 15) * 17, ((i >> 4) & 15) * 17, ((i >> 8) & 15) * 17);
    const cv::Mat before = img.clone();
    const cv::Mat mask(img.size(), CV_8UC1, cv::Scalar(255));
    shiftHsv(img, mask, 0, 0, 0);
    cv::Mat diff;
    cv::absdiff(img, before, diff);
    double maxDiff = 0;
    cv::minMaxLoc(diff.reshape(1), nullptr, &maxDiff);
    // The round trip through HSV may round, so one level of difference is allowed.
    EXPECT_LE(maxDiff, 1.0);
}

// Reading the bytes as BGR, H is added to the hue. Blue (240) plus 120 wraps to red (0), stored in
// channel 2. Saturation and value shifts are percentages of full scale: grey plus 50 gets s = 0.5,
// and black plus 50 gets v = 127.5, rounded to 128.
TEST(ShiftHsv, ShiftsReadingChannelZeroAsBlue) {
    struct Case {
        Pixel in;
        int h, s, v;
        Pixel out;
    } cases[] = {
        {{255, 0, 0}, 120, 0, 0, {0, 0, 255}},       // the hue turns by minus H on RGB
        {{0, 255, 0}, 120, 0, 0, {255, 0, 0}},
        {{255, 0, 0}, 360, 0, 0, {255, 0, 0}},       // full turn
        {{100, 100, 100}, 120, 50, 0, {50, 100, 50}}, // a grey takes the hue H
        {{0, 0, 0}, 0, 0, 50, {128, 128, 128}},      // value raised from black
        {{200, 100, 50}, 0, -50, 0, {200, 167, 150}}, // saturation 0.75 -> 0.25
        {{200, 100, 50}, 0, 0, -100, {0, 0, 0}},
        {{200, 100, 50}, 720, 0, 0, {200, 100, 50}},  // beyond the catalogue's range stays on the circle
    };
    for (const Case& c : cases) {
        cv::Mat img = solid(2, 2, c.in);
        const cv::Mat mask(2, 2, CV_8UC1, cv::Scalar(255));
        shiftHsv(img, mask, c.h, c.s, c.v);
        EXPECT_EQ(img.at<Pixel>(0, 1), c.out) << c.in << " h=" << c.h << " s=" << c.s << " v=" << c.v;
    }
}

TEST(ShiftHsv, TouchesOnlyPixelsWhoseMaskIsFull) {
    cv::Mat img = solid(3, 1, Pixel(255, 0, 0));
    // Only a mask byte of 255 selects a pixel. 254 counts as outside, just like 0.
    cv::Mat mask = (cv::Mat_<uchar>(1, 3) << 255, 254, 0);
    shiftHsv(img, mask, 120, 0, 0);
    EXPECT_EQ(img.at<Pixel>(0, 0), Pixel(0, 0, 255));
    EXPECT_EQ(img.at<Pixel>(0, 1), Pixel(255, 0, 0));
    EXPECT_EQ(img.at<Pixel>(0, 2), Pixel(255, 0, 0));
}

// ---------------------------------------------------------------------------------------
// ditherImage

TEST(DitherImage, DiffusesTheErrorForwardAndDown) {
    // Each value fills all three channels of its pixel.
    struct Case {
        // Each row of the table is a 2 x 3 image. The cases differ only in how the quantisation
        // error flows between neighbours.
        std::vector<int> in;  // 2 x 3, row by row
        std::vector<int> out;
    } cases[] = {
        // Below-left takes 1/16 and below-right 3/16: swapped, the last pixel stays 0.
        {{90, 60, 60, 140, 128, 127}, {0, 0, 0, 255, 255, 255}},
        {{100, 100, 100, 100, 100, 100}, {0, 255, 0, 0, 255, 0}},
        {{127, 128, 0, 255, 0, 255}, {0, 255, 0, 255, 0, 255}},
    };
    for (const Case& c : cases) {
        cv::Mat img(2, 3, CV_8UC3);
        for (int i = 0; i < 6; ++i) img.at<Pixel>(i / 3, i % 3) = Pixel::all(c.in[i]);
        ditherImage(img);
        std::vector<int> got;
        // All three channels start equal, so the test compares channel 0 only.
        for (int i = 0; i < 6; ++i) got.push_back(img.at<Pixel>(i / 3, i % 3)[0]);
        EXPECT_EQ(got, c.out);
    }
}

TEST(DitherImage, LeavesTwoLevelsAndKeepsTheMeanBrightness) {
    // The odd sizes make the last row and column fall off the diffusion pattern at the edges.
    cv::Mat img = ramp(97, 61);
    const cv::Scalar before = cv::mean(img);
    ditherImage(img);
    EXPECT_EQ(cv::countNonZero((img.reshape(1) != 0) & (img.reshape(1) != 255)), 0);
    const cv::Scalar after = cv::mean(img);
    // Error carried forward keeps each channel's mean within 4 levels, even though every byte ends
    // at 0 or 255.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(after[c], before[c], 4.0) << "channel " << c;
}

// ---------------------------------------------------------------------------------------
// copyRoi

TEST(CopyRoi, CopiesTheRectangleOrNothing) {
    const cv::Mat src = ramp(20, 10);
    cv::Mat dst;
    // An empty destination is allocated at the rectangle's size.
    copyRoi(src, dst, cv::Rect(3, 2, 5, 4));
    ASSERT_EQ(dst.size(), cv::Size(5, 4));
    EXPECT_TRUE(same(dst, src(cv::Rect(3, 2, 5, 4))));

    // An existing destination of the right size keeps its buffer (it may be a region).
    cv::Mat big(30, 30, CV_8UC3, cv::Scalar::all(1));
    cv::Mat region = big(cv::Rect(10, 10, 5, 4));
    copyRoi(src, region, cv::Rect(0, 0, 5, 4));
    EXPECT_TRUE(same(big(cv::Rect(10, 10, 5, 4)), src(cv::Rect(0, 0, 5, 4))));
    // (9, 9) lies just outside the region, so it shows that the copy stayed inside big's view.
    EXPECT_EQ(big.at<Pixel>(9, 9), Pixel(1, 1, 1));

    struct Case {
        const char* what;
        cv::Mat source;
        cv::Rect rect;
    } cases[] = {
        {"zero width", src, {3, 2, 0, 4}},
        {"zero height", src, {3, 2, 4, 0}},
        {"negative size", src, {3, 2, -4, 3}},
        {"past the right edge", src, {17, 2, 5, 4}},
        {"above the top", src, {0, -1, 5, 4}},
        {"empty source", cv::Mat(), {0, 0, 1, 1}},
        {"not 8 bits", cv::Mat(10, 20, CV_32FC1, cv::Scalar(1)), {0, 0, 5, 4}},
    };
    // Every invalid rectangle or source must leave an existing destination with its contents and
    // size unchanged. This includes rectangles only partly outside, such as columns 17..21 of a
    // 20-wide source.
    for (const Case& c : cases) {
        cv::Mat untouched(4, 5, CV_8UC3, cv::Scalar::all(42));
        const cv::Mat before = untouched.clone();
        copyRoi(c.source, untouched, c.rect);
        EXPECT_TRUE(same(untouched, before)) << c.what;
    }
}

// ---------------------------------------------------------------------------------------
// borderBand

TEST(BorderBand, KeepsPixelsNearTheBorderOnBothSides) {
    cv::Mat mask(40, 40, CV_8UC1, cv::Scalar(0));
    mask(cv::Rect(10, 10, 20, 20)).setTo(255);  // columns and rows 10..29
    // The band keeps pixels within the radius on either side of the mask's edge and clears the
    // rest.
    borderBand(mask, 2);
    struct Case {
        int x, y, value;
    } cases[] = {
        {20, 20, 0},   {10, 20, 255}, {11, 20, 255}, {12, 20, 0},  // inside: two pixels deep
        {9, 20, 255},  {8, 20, 255},  {7, 20, 0},                  // outside: two pixels out
        {29, 29, 255}, {31, 20, 255}, {32, 20, 0},
        {8, 8, 0},     {9, 9, 255},                                // the elliptic element rounds corners
    };
    // (29, 29) is the inner corner of the square. (8, 8) is two diagonal steps out and falls
    // outside the band, while (9, 9) is one step out and stays in.
    for (const Case& c : cases) EXPECT_EQ(mask.at<uchar>(c.y, c.x), c.value) << c.x << "," << c.y;
}

TEST(BorderBand, EqualsRepeatedErosionXorDilationOnMasksOfAnyShape) {
    // Shapes touching the image's edge, with holes, several parts and odd sizes; radii
    // small and as large as the image.
    cv::RNG rng(5);
    for (int trial = 0; trial < 24; ++trial) {
        // Random sizes from 5 to 89. Ellipses may be centred outside the image, and the third
        // ellipse is drawn in 0 to cut holes.
        const int w = rng.uniform(5, 90), h = rng.uniform(5, 90);
        cv::Mat mask(h, w, CV_8UC1, cv::Scalar(0));
        for (int k = 0; k < 3; ++k)
            cv::ellipse(mask, cv::Point(rng.uniform(-10, w + 10), rng.uniform(-10, h + 10)),
                        cv::Size(rng.uniform(1, w), rng.uniform(1, h)), rng.uniform(0, 180), 0, 360,
                        cv::Scalar(k == 2 ? 0 : 255), -1);
        // Trial 0 uses a full mask, where the reference band is empty.
        if (trial == 0) mask.setTo(255);
        // Radius 200 is larger than any image here.
        for (int radius : {1, 2, 3, 7, rng.uniform(1, 120), 200}) {
            SCOPED_TRACE(testing::Message() << w << "x" << h << " trial " << trial << " radius " << radius);
            const cv::Mat element = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(3, 3));
            cv::Mat eroded, dilated, expected;
            // With cv::erode and cv::dilate's default border value, pixels outside the image never
            // shrink or grow the mask. The image edge therefore does not count as a border,
            // matching the full-mask case below.
            cv::erode(mask, eroded, element, cv::Point(1, 1), radius);
            cv::dilate(mask, dilated, element, cv::Point(1, 1), radius);
            // XOR keeps the pixels that dilation added or erosion removed.
            cv::bitwise_xor(eroded, dilated, expected);
            cv::Mat band = mask.clone();
            borderBand(band, radius);
            EXPECT_TRUE(same(band, expected));
        }
    }
}

TEST(BorderBand, EdgeCasesGiveEmptyBands) {
    struct Case {
        const char* what;
        cv::Mat mask;
        int radius;
    } cases[] = {
        {"radius 0", cv::Mat(9, 9, CV_8UC1, cv::Scalar(255)), 0},
        {"negative radius", cv::Mat(9, 9, CV_8UC1, cv::Scalar(255)), -3},
        {"full mask: the image edge is no border", cv::Mat(9, 9, CV_8UC1, cv::Scalar(255)), 3},
        {"empty mask", cv::Mat(9, 9, CV_8UC1, cv::Scalar(0)), 3},
        {"huge radius", cv::Mat(9, 9, CV_8UC1, cv::Scalar(0)), 1000000000},
    };
    for (Case& c : cases) {
        borderBand(c.mask, c.radius);
        EXPECT_EQ(cv::countNonZero(c.mask), 0) << c.what;
    }
    cv::Mat dot(9, 9, CV_8UC1, cv::Scalar(0));
    dot.at<uchar>(4, 4) = 255;
    // Eroding a single dot empties it, and a huge dilation fills the 9 x 9 image, so all 81 pixels
    // land in the band.
    borderBand(dot, 1000000000);
    EXPECT_EQ(cv::countNonZero(dot), 81) << "a dot with a huge radius covers the image";
}

// ---------------------------------------------------------------------------------------
// drawHatching

struct HatchParams {
    // Colours are written as 0xRRGGBB, as the "pure red" case uses 0xFF0000. Each test overrides
    // only the fields it studies.
    int colour = 0x80FF00, length = 15, thickness = 3, direction = 45, directionDisp = 0;
    int colourDisp = 0, saturationDisp = 0, luminanceDisp = 0, density = 20;
};

// Forwards the fields in drawHatching's argument order.
void hatch(cv::Mat& img, cv::Mat& mask, const HatchParams& p) {
    drawHatching(img, mask, p.colour, p.length, p.thickness, p.direction, p.directionDisp,
                 p.colourDisp, p.saturationDisp, p.luminanceDisp, p.density);
}

TEST(DrawHatching, EmptyMaskDrawsNothingAfterAllAttempts) {
    cv::Mat img = ramp(50, 40);
    const cv::Mat before = img.clone();
    cv::Mat mask(40, 50, CV_8UC1, cv::Scalar(0));
    HatchParams p;
    p.density = 7;
    // The seed is fixed so that the number of std::rand calls can be counted. The value drawn
    // right after the call is then compared against a counted replay.
    std::srand(11);
    hatch(img, mask, p);
    const int next = std::rand();
    EXPECT_TRUE(same(img, before));
    EXPECT_EQ(cv::countNonZero(mask), 0);
    // Each failed attempt draws x, y and the thickness: 7 * 1000 attempts in all.
    std::srand(11);
    // Three draws per attempt, times a density of 7, times 1000 attempts per unit of density.
    for (int i = 0; i < 3 * 7 * 1000; ++i) std::rand();
    EXPECT_EQ(std::rand(), next);
}

TEST(DrawHatching, StrokesStartInTheMaskAsItWasAndGrowIt) {
    // A one-pixel mask: every stroke is centred on it, so the grown mask stays within a
    // stroke's reach of that pixel even though strokes keep enlarging the mask.
    cv::Mat img(101, 101, CV_8UC3, cv::Scalar::all(0));
    cv::Mat mask(101, 101, CV_8UC1, cv::Scalar(0));
    // A one-pixel mask. Strokes may only start where the mask was set before they enlarged it.
    mask.at<uchar>(50, 50) = 255;
    HatchParams p;
    p.length = 10;
    p.thickness = 3;
    p.directionDisp = 90;
    p.density = 400;
    std::srand(5);
    hatch(img, mask, p);
    std::vector<cv::Point> on;
    cv::findNonZero(mask, on);
    const cv::Rect reach = cv::boundingRect(on);
    EXPECT_GT(reach.width, 3) << "some strokes were drawn";
    // The 9 allows for a half length of up to length - 1, and the 2 allows for half of a 3-pixel
    // thickness.
    EXPECT_GE(reach.x, 50 - 9 - 2);
    EXPECT_GE(reach.y, 50 - 9 - 2);
    EXPECT_LE(reach.br().x - 1, 50 + 9 + 2);
    EXPECT_LE(reach.br().y - 1, 50 + 9 + 2);
    // The image was drawn where the mask grew (give or take the anti-aliased edge).
    cv::Mat drawn, near;
    // Any non-zero channel makes a non-zero grey, so drawn marks every painted pixel.
    cv::cvtColor(img, drawn, cv::COLOR_RGB2GRAY);
    cv::dilate(mask, near, cv::Mat());
    EXPECT_GT(cv::countNonZero(drawn), 0);
    // Dilating by the default 3 x 3 element allows the one-pixel anti-aliased fringe around each
    // stroke.
    EXPECT_EQ(cv::countNonZero(drawn & ~near), 0);
}

TEST(DrawHatching, ColourFollowsTheBaseAndItsDisparities) {
    struct Case {
        const char* what;
        int colour, colourDisp, saturationDisp, luminanceDisp;
        // Pixels still black are taken as unstroked. This holds because none of these colours can
        // come out black, except grey at its lowest luminance, which the 40 disparity keeps above
        // 0.
        std::function<bool(Pixel)> ok;  // on every stroke pixel, drawn over black
    } cases[] = {
        {"pure red, no disparity", 0xFF0000, 0, 0, 0, [](Pixel q) { return q[1] == 0 && q[2] == 0; }},
        {"grey keeps grey whatever the hue and saturation disparity", 0x808080, 100, 100, 40,
         [](Pixel q) { return q[0] == q[1] && q[1] == q[2]; }},
        {"blue stays without red and green with luminance disparity", 0x0000FF, 0, 0, 50,
         [](Pixel q) { return q[0] == 0 && q[1] == 0; }},
    };
    for (const Case& c : cases) {
        cv::Mat img(60, 60, CV_8UC3, cv::Scalar::all(0));
        cv::Mat mask(60, 60, CV_8UC1, cv::Scalar(255));
        HatchParams p;
        p.colour = c.colour;
        p.colourDisp = c.colourDisp;
        p.saturationDisp = c.saturationDisp;
        p.luminanceDisp = c.luminanceDisp;
        p.density = 30;
        std::srand(3);
        hatch(img, mask, p);
        int stroked = 0;
        for (int y = 0; y < img.rows; ++y)
            for (int x = 0; x < img.cols; ++x) {
                const Pixel q = img.at<Pixel>(y, x);
                // Black pixels are skipped; any other pixel counts as stroked and must satisfy the
                // case's check.
                if (q == Pixel(0, 0, 0)) continue;
                ++stroked;
                ASSERT_TRUE(c.ok(q)) << c.what << " at " << x << "," << y << ": " << q;
            }
        EXPECT_GT(stroked, 0) << c.what;
    }

    // The hue disparity only adds: a red base turns towards yellow and green, never magenta.
    cv::Mat img(60, 60, CV_8UC3, cv::Scalar::all(0));
    cv::Mat mask(60, 60, CV_8UC1, cv::Scalar(255));
    HatchParams p;
    p.colour = 0xFF0000;
    p.colourDisp = 20;  // up to 68.4 degrees
    p.thickness = 6;
    p.density = 60;
    std::srand(9);
    hatch(img, mask, p);
    int yellowish = 0;
    for (int y = 0; y < img.rows; ++y)
        for (int x = 0; x < img.cols; ++x) {
            const Pixel q = img.at<Pixel>(y, x);
            // Channel 2 is blue here. A red base turned towards green must never gain blue.
            ASSERT_EQ(q[2], 0) << "no blue at " << x << "," << y;
            if (q[1] > 0) ++yellowish;
        }
    EXPECT_GT(yellowish, 0);
}

TEST(DrawHatching, StrokesThatWouldLeaveTheImageAreSkipped) {
    // Horizontal strokes centred on column 100 of a 201 pixel wide image with half lengths
    // up to 999: only those of half length 100 or less fit, and none of them spans a row.
    cv::Mat img(40, 201, CV_8UC3, cv::Scalar::all(0));
    cv::Mat mask(40, 201, CV_8UC1, cv::Scalar(0));
    // Strokes are centred on column 100, which has 100 columns on either side.
    mask.col(100).setTo(255);
    HatchParams p;
    p.length = 1000;
    p.direction = 0;
    p.thickness = 1;
    p.density = 8;
    std::srand(21);
    hatch(img, mask, p);
    // More than 40 non-zero pixels means strokes reached beyond the single starting column.
    EXPECT_GT(cv::countNonZero(mask), 40) << "some strokes were drawn";
    for (int y = 0; y < mask.rows; ++y) EXPECT_LT(cv::countNonZero(mask.row(y)), 201) << "row " << y;
}

TEST(DrawHatching, DegenerateParametersAreHarmless) {
    struct Case {
        const char* what;
        HatchParams p;
    };
    // Each case starts from the default parameters and overrides only the fields it names.
    std::vector<Case> cases(6);
    cases[0] = {"zero length and thickness", {}};
    cases[0].p.length = 0;
    cases[0].p.thickness = 0;
    cases[1] = {"negative length and thickness", {}};
    cases[1].p.length = -5;
    cases[1].p.thickness = -4;
    cases[2] = {"huge disparities", {}};
    cases[2].p.directionDisp = 2000000000;
    cases[2].p.luminanceDisp = 2000000000;
    cases[2].p.saturationDisp = -2000000000;
    cases[2].p.colourDisp = 2147483647;
    cases[3] = {"huge thickness", {}};
    cases[3].p.thickness = 2147483647;
    cases[3].p.length = 1;
    cases[4] = {"zero density", {}};
    cases[4].p.density = 0;
    cases[5] = {"negative density", {}};
    cases[5].p.density = -3;
    for (const Case& c : cases) {
        cv::Mat img(8, 8, CV_8UC3, cv::Scalar::all(0));
        cv::Mat mask(8, 8, CV_8UC1, cv::Scalar(255));
        std::srand(1);
        // These calls are only required to return; the image contents are not checked.
        hatch(img, mask, c.p);
        SUCCEED() << c.what;
    }
    cv::Mat one(1, 1, CV_8UC3, cv::Scalar::all(0));
    cv::Mat oneMask(1, 1, CV_8UC1, cv::Scalar(255));
    HatchParams p;
    p.length = 1;
    // The default thickness is 3, so even a stroke of length 1 must paint the only pixel.
    hatch(one, oneMask, p);
    EXPECT_NE(one.at<Pixel>(0, 0), Pixel(0, 0, 0)) << "a zero-length stroke on a 1 x 1 image";
}

// ---------------------------------------------------------------------------------------
// Every kernel on a region of a larger image behaves as on a stand-alone copy and leaves
// the rest of the larger image alone; a wrong image type changes nothing.

struct KernelCase {
    const char* name;
    // Runs one kernel on an image and a mask. Kernels that use only one of them ignore the other.
    std::function<void(cv::Mat& image, cv::Mat& mask)> run;
};

std::vector<KernelCase> kernelCases() {
    return {
        {"setChroma", [](cv::Mat& i, cv::Mat&) { setChroma(i, 3, 250); }},
        {"drawHatching",
         [](cv::Mat& i, cv::Mat& m) {
             // Seeding inside the lambda makes the stand-alone run and the region run draw the
             // same strokes.
             std::srand(4);
             drawHatching(i, m, 0x3366CC, 6, 3, 30, 20, 30, 20, 20, 40);
         }},
        {"shiftHsv", [](cv::Mat& i, cv::Mat& m) { shiftHsv(i, m, 40, 10, -10); }},
        {"addToChannels", [](cv::Mat& i, cv::Mat&) { addToChannels(i, 30, -30, 100); }},
        {"adjustContrast", [](cv::Mat& i, cv::Mat&) { adjustContrast(i, 40.0f); }},
        {"applySepia", [](cv::Mat& i, cv::Mat&) { applySepia(i); }},
        {"ditherImage", [](cv::Mat& i, cv::Mat&) { ditherImage(i); }},
        {"borderBand", [](cv::Mat&, cv::Mat& m) { borderBand(m, 3); }},
        {"blendThroughMask",
         [](cv::Mat& i, cv::Mat& m) {
             // The image serves as the effect, blended into a frame 4 pixels larger. The inclusive
             // rectangle 2..rows+1 by 2..cols+1 is exactly the image's size.
             cv::Mat frame(i.rows + 4, i.cols + 4, CV_8UC3, cv::Scalar::all(9));
             blendThroughMask(i, m, frame, 4, 10, 2, 2, i.rows + 1, i.cols + 1);
             // The destination has the same size and type, so copyTo writes into i's existing
             // buffer. When i is a region, the blended result therefore lands in the larger image.
             frame(cv::Rect(2, 2, i.cols, i.rows)).copyTo(i);
         }},
    };
}

TEST(ColourKernels, RegionsBehaveLikeStandAloneImages) {
    // A region 33 wide in a 60-wide image is not continuous, so each row starts at the parent's
    // stride.
    const cv::Rect region(7, 5, 33, 21);
    for (const KernelCase& k : kernelCases()) {
        cv::Mat bigImage = ramp(60, 40);
        cv::Mat bigMask(40, 60, CV_8UC1, cv::Scalar(255));
        // The hole and the zero strip give the mask edges both inside the region and just outside
        // its left side. A kernel reading past its region would then see different bytes than it
        // sees on the copy.
        cv::circle(bigMask, {22, 15}, 8, cv::Scalar(0), cv::FILLED);
        cv::rectangle(bigMask, {0, 0}, {6, 39}, cv::Scalar(0), cv::FILLED);  // left of the region
        const cv::Mat imageBefore = bigImage.clone();
        const cv::Mat maskBefore = bigMask.clone();

        // The clones are packed, stand-alone references for the same pixels.
        cv::Mat alone = bigImage(region).clone();
        cv::Mat aloneMask = bigMask(region).clone();
        k.run(alone, aloneMask);

        cv::Mat image = bigImage(region);
        cv::Mat mask = bigMask(region);
        // Confirms that the region really has padded rows, so row-stride handling is exercised.
        ASSERT_FALSE(image.isContinuous());
        k.run(image, mask);

        EXPECT_TRUE(same(image, alone)) << k.name;
        EXPECT_TRUE(same(mask, aloneMask)) << k.name;
        cv::Mat outside(bigImage.size(), CV_8UC1, cv::Scalar(255));
        outside(region).setTo(0);
        cv::Mat imageOutside = imageBefore.clone(), maskOutside = maskBefore.clone();
        // Only bytes outside the region are copied over the saved images. Any change there shows
        // up, while the region itself is ignored.
        bigImage.copyTo(imageOutside, outside);
        bigMask.copyTo(maskOutside, outside);
        EXPECT_TRUE(same(imageOutside, imageBefore)) << k.name << " wrote outside its region";
        EXPECT_TRUE(same(maskOutside, maskBefore)) << k.name << " wrote outside its mask region";
    }
}

TEST(ColourKernels, WrongImageTypesChangeNothing) {
    for (const KernelCase& k : kernelCases()) {
        if (std::string(k.name) == "ditherImage") continue;  // any channel count is fine there
        cv::Mat grey(10, 10, CV_8UC1, cv::Scalar(77));
        cv::Mat mask3(10, 10, CV_8UC3, cv::Scalar::all(255));
        // g and m share data with grey and mask3, so any write through them is seen by the checks
        // below.
        cv::Mat g = grey, m = mask3;
        k.run(g, m);
        EXPECT_EQ(cv::countNonZero(grey != 77), 0) << k.name;
        EXPECT_EQ(cv::countNonZero(mask3.reshape(1) != 255), 0) << k.name;
        cv::Mat empty, emptyMask;
        // Empty Mats must simply be handled; nothing is checked afterwards.
        k.run(empty, emptyMask);
    }
    // A mask of another size than the image.
    cv::Mat img = ramp(10, 10);
    const cv::Mat before = img.clone();
    cv::Mat small(5, 5, CV_8UC1, cv::Scalar(255));
    // The 5 x 5 mask differs in size from the 10 x 10 image, so neither call may touch the image.
    shiftHsv(img, small, 90, 0, 0);
    drawHatching(img, small, 0xFFFFFF, 3, 2, 0, 0, 0, 0, 0, 10);
    EXPECT_TRUE(same(img, before));
}

}  // namespace
}  // namespace ombrelix
