// The tools' arithmetic: tables of cases.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include <opencv2/imgproc.hpp>

#include "player/tools/ToolGeometry.h"

using namespace ombrelix;

TEST(ToolGeometry, ShiftSquareRule)
{
    struct Case {
        float sx, sy, ex, ey, x, y;
    } cases[] = {
        {10, 10, 30, 5, 30, -10},    // right and up: the square goes up
        {10, 10, 30, 40, 30, 30},    // right and down
        {10, 10, -5, 40, -5, 25},    // left and down
        {10, 10, -5, 2, -5, -5},     // left and up
        {10, 10, 30, 10, 30, 30},    // level, moving right: below
        {10, 10, -10, 10, -10, -10}, // level, moving left: above
        {10, 10, 10, 40, 10, 10},    // straight down: a square of side 0
        {10, 10, 30.5f, 9.5f, 30.5f, 30.5f},  // less than a pixel up counts as level
    };
    for (const Case& c : cases) {
        const FloatPoint p = ApplySquareRule(c.sx, c.sy, c.ex, c.ey);
        EXPECT_EQ(p.x, c.x) << c.ex << "," << c.ey;
        EXPECT_EQ(p.y, c.y) << c.ex << "," << c.ey;
    }
}

TEST(ToolGeometry, DistancesAndRadii)
{
    EXPECT_FLOAT_EQ(PointDistance(0, 0, 3.9f, 4.9f), 5.0f);   // differences truncated
    EXPECT_FLOAT_EQ(PointDistance(1, 1, 1, 1), 0.0f);
    EXPECT_FLOAT_EQ(ClosingRadius(20, 1.0), 21.5f);
    EXPECT_FLOAT_EQ(ClosingRadius(20, 4.0), 6.5f);
    EXPECT_EQ(PickRadius(20, 1.0), 21);
    EXPECT_EQ(PickRadius(20, 4.0), 6);
    EXPECT_EQ(PickRadius(20, 0.5), 41);
}

TEST(ToolGeometry, HandlesInTheirOrderWithAnchorsAndKinds)
{
    // Box xMin 10, yMin 20, yMax 40, xMax 50: w 41, h 21.
    const BoundingBox box{10, 20, 40, 50};
    struct Case {
        float x, y;
        int order, kind;
        float ax, ay;
    } cases[] = {
        {10, 20, 1, HANDLE_NW_SE, 50, 40}, {30, 20, 2, HANDLE_N_S, 30, 40}, {50, 20, 3, HANDLE_NE_SW, 10, 40},
        {10, 30, 4, HANDLE_W_E, 50, 30},   {50, 30, 5, HANDLE_W_E, 10, 30}, {10, 40, 6, HANDLE_NE_SW, 50, 20},
        {30, 40, 7, HANDLE_N_S, 30, 20},   {50, 40, 8, HANDLE_NW_SE, 10, 20}, {12, 22, 1, HANDLE_NW_SE, 50, 40},
        {14, 20, 0, HANDLE_NONE, 0, 0},    {30, 30, 0, HANDLE_NONE, 0, 0},
    };
    for (const Case& c : cases) {
        const HandleHit hit = HitHandle(box, c.x, c.y, 1.0);
        EXPECT_EQ(hit.order, c.order) << c.x << "," << c.y;
        EXPECT_EQ(hit.kind, c.kind) << c.x << "," << c.y;
        if (c.order) {
            EXPECT_EQ(hit.anchor.x, c.ax) << c.x << "," << c.y;
            EXPECT_EQ(hit.anchor.y, c.ay) << c.x << "," << c.y;
        }
    }
    // Reach is 4 screen pixels: one frame pixel away at zoom 4 is already too far.
    EXPECT_EQ(HitHandle(box, 11, 20, 4.0).kind, HANDLE_NONE);
    EXPECT_EQ(HitHandle(box, 13, 20, 1.0).order, 1);
    // On a tiny box several handles are under the pointer; the first in order wins.
    const BoundingBox tiny{10, 10, 11, 11};
    EXPECT_EQ(HitHandle(tiny, 11, 11, 1.0).order, 1);
    EXPECT_EQ(HandlesUnder(tiny, 11, 11, 1.0), 0xFFu);
}

TEST(ToolGeometry, ResizeFactorsByKind)
{
    const FloatPoint anchor{10, 10};
    struct Case {
        int kind;
        bool shift;
        FloatPoint last;
        float x, y;
        bool scales;
        float sx, sy;
    } cases[] = {
        {HANDLE_NW_SE, false, {30, 20}, 50, 30, true, 2.0f, 2.0f},
        {HANDLE_NW_SE, false, {30, 20}, 40, 20, true, 1.5f, 1.0f},
        {HANDLE_NW_SE, true, {30, 20}, 40, 50, true, 1.5f, 1.5f},   // Shift follows x
        {HANDLE_NE_SW, false, {10, 20}, 40, 30, false, 1, 1},        // last in the anchor's column
        {HANDLE_NE_SW, false, {30, 10}, 40, 30, false, 1, 1},        // ... or row without Shift
        {HANDLE_NE_SW, true, {30, 10}, 40, 30, true, 1.5f, 1.5f},    // the row does not matter with Shift
        {HANDLE_W_E, false, {30, 99}, 50, 0, true, 2.0f, 1.0f},
        {HANDLE_W_E, true, {30, 99}, 50, 0, true, 2.0f, 2.0f},
        {HANDLE_W_E, false, {10, 99}, 50, 0, false, 1, 1},
        {HANDLE_N_S, false, {99, 30}, 0, 50, true, 1.0f, 2.0f},
        {HANDLE_N_S, true, {99, 30}, 0, 50, true, 2.0f, 2.0f},
        {HANDLE_N_S, false, {99, 10}, 0, 50, false, 1, 1},
        {HANDLE_NONE, false, {30, 30}, 50, 50, false, 1, 1},
    };
    for (const Case& c : cases) {
        float sx = 1, sy = 1;
        EXPECT_EQ(ResizeFactors(c.kind, c.shift, anchor, c.last, c.x, c.y, sx, sy), c.scales) << c.kind;
        if (c.scales) {
            EXPECT_FLOAT_EQ(sx, c.sx) << c.kind << " " << c.shift;
            EXPECT_FLOAT_EQ(sy, c.sy) << c.kind << " " << c.shift;
        }
    }
}

TEST(ToolGeometry, RotationStepsAreQuantisedAndSigned)
{
    const double step = M_PI / 3600;   // 0.05 degrees
    EXPECT_DOUBLE_EQ(QuantiseRotation(0.0), 0.0);
    EXPECT_DOUBLE_EQ(QuantiseRotation(step * 7.9), step * 7);
    EXPECT_DOUBLE_EQ(QuantiseRotation(-step * 7.9), -step * 7);
    EXPECT_DOUBLE_EQ(QuantiseRotation(M_PI / 4), M_PI / 4);

    // Centre (50, 50). The pointer moves down on the right: clockwise, positive.
    RotationStep s = ComputeRotationStep(50, 50, 80, 50, 80, 60);
    ASSERT_FALSE(s.ignored);
    EXPECT_GT(s.angle, 0);
    EXPECT_NEAR(s.angle, std::atan(10.0 / 30.0), step);
    EXPECT_DOUBLE_EQ(s.angle, QuantiseRotation(s.angle));
    // Down on the left: counter-clockwise.
    EXPECT_LT(ComputeRotationStep(50, 50, 20, 50, 20, 60).angle, 0);
    // Right above the centre: clockwise; right below: counter-clockwise.
    EXPECT_GT(ComputeRotationStep(50, 50, 50, 20, 60, 20).angle, 0);
    EXPECT_LT(ComputeRotationStep(50, 50, 50, 80, 60, 80).angle, 0);
    // Both points below the centre's row: the difference of their angles.
    s = ComputeRotationStep(50, 50, 80, 60, 80, 70);
    EXPECT_NEAR(std::fabs(s.angle), std::atan(20.0 / 30) - std::atan(10.0 / 30), step);
    // Moves under 2 pixels are not applied; near the centre only the position moves.
    EXPECT_TRUE(ComputeRotationStep(50, 50, 80, 50, 81, 51).ignored);
    s = ComputeRotationStep(50, 50, 52, 50, 52, 53);
    EXPECT_FALSE(s.ignored);
    EXPECT_TRUE(s.nearCentre);
}

TEST(ToolGeometry, BodyDragPixels)
{
    struct Case {
        int delta;
        double zoom;
        int pixels;
    } cases[] = {{1, 4.0, 0}, {2, 4.0, 1}, {-2, 4.0, -1}, {-1, 4.0, 0}, {5, 1.0, 5}, {3, 0.5, 6}, {6, 4.0, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(DragPixels(c.delta, c.zoom), c.pixels) << c.delta << " at " << c.zoom;
}

namespace {

// The wand as first described: every channel lowered by one with saturation, a fixed-range
// 4-connected fill of the lowered copy, the filled pixels those that reached 255.
cv::Mat ReferenceFill(const cv::Mat& rgb, cv::Point seed, int s)
{
    cv::Mat b;
    rgb.convertTo(b, CV_8UC3, 1.0, -1.0);
    cv::floodFill(b, seed, cv::Scalar(255, 255, 255), nullptr, cv::Scalar::all(s), cv::Scalar::all(s),
                  4 | cv::FLOODFILL_FIXED_RANGE);
    cv::Mat first, out;
    cv::extractChannel(b, first, 0);
    cv::threshold(first, out, 254, 255, cv::THRESH_BINARY);
    return out;
}

}

TEST(ToolGeometry, WandFillsFourConnectedWithinTheSeedsRange)
{
    // Two squares touching only at a corner: the fill never crosses the diagonal.
    cv::Mat rgb(20, 20, CV_8UC3, cv::Scalar(200, 200, 200));
    rgb(cv::Rect(2, 2, 5, 5)).setTo(cv::Scalar(10, 10, 10));
    rgb(cv::Rect(7, 7, 5, 5)).setTo(cv::Scalar(12, 12, 12));
    WandScratch scratch;
    cv::Rect box;
    cv::Mat filled = WandFill(rgb.data, 20, 20, 3, 3, 30, false, scratch, &box);
    EXPECT_EQ(box, cv::Rect(2, 2, 5, 5));
    EXPECT_EQ(cv::countNonZero(filled), 25);
    EXPECT_EQ(filled.at<std::uint8_t>(7, 7), 0);

    // Values 0 and 1 count as equal; the range is the same on both sides of the seed.
    struct Case {
        int seed, other, sensitivity;
        bool joined;
    } cases[] = {
        {31, 0, 30, true},   // lowered: 30 and 0, 30 apart
        {31, 1, 30, true},
        {32, 1, 30, false},
        {0, 31, 30, true},   // lowered: 0 and 30
        {0, 32, 30, false},
        {1, 31, 30, true},
        {100, 130, 30, true},
        {100, 131, 30, false},
        {100, 70, 30, true},
        {100, 69, 30, false},
        {255, 225, 30, true},
        {5, 0, 0, false},
        {1, 0, 0, true},
    };
    for (const Case& c : cases) {
        cv::Mat pic(4, 8, CV_8UC3, cv::Scalar::all(c.seed));
        pic(cv::Rect(4, 0, 4, 4)).setTo(cv::Scalar::all(c.other));
        const cv::Mat f = WandFill(pic.data, 8, 4, 0, 0, c.sensitivity, false, scratch);
        EXPECT_EQ(f.at<std::uint8_t>(0, 5) == 255, c.joined) << c.seed << " vs " << c.other;
    }

    // Random frames: the same fills as the lowered-copy form, smoothed or not.
    std::mt19937 random(3);
    for (int round = 0; round < 20; ++round) {
        cv::Mat pic(24, 32, CV_8UC3);
        cv::randu(pic, cv::Scalar::all(0), cv::Scalar::all(round % 2 ? 40 : 256));
        const cv::Point seed(static_cast<int>(random() % 32), static_cast<int>(random() % 24));
        const int s = static_cast<int>(random() % 35);
        const bool smooth = round % 3 == 0;
        cv::Mat source;
        if (smooth)
            cv::GaussianBlur(pic, source, cv::Size(3, 3), 0);
        else
            source = pic;
        const cv::Mat expected = ReferenceFill(source, seed, s);
        const cv::Mat got = WandFill(pic.data, 32, 24, seed.x, seed.y, s, smooth, scratch);
        EXPECT_EQ(cv::countNonZero(expected != got), 0) << "round " << round;
    }
}
