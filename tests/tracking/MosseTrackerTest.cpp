// The correlation-filter tracker: exact integer shifts of a textured patch, loss on a
// flat patch, and the small pieces whose rules decide the result (window, sub-window at
// the edges, peak order, peak-to-sidelobe ratio).
#include <cmath>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "TrackingFixtures.h"
#include "tracking/MosseTracker.h"

using namespace ombrelix;
using ombrelix::test::Texture;

namespace {

cv::Mat Shifted(const cv::Mat& src, int dx, int dy)
{
    cv::Mat m = (cv::Mat_<double>(2, 3) << 1, 0, dx, 0, 1, dy);
    cv::Mat out;
    cv::warpAffine(src, out, m, src.size(), cv::INTER_NEAREST, cv::BORDER_REPLICATE);
    return out;
}

} // namespace

TEST(MosseTracker, FindsKnownShiftsExactly)
{
    const cv::Mat frame = Texture(320, 240, 3);
    const cv::Rect patch(160 - 32, 120 - 32, 64, 64);
    struct Shift { int dx, dy; };
    for (const Shift s : {Shift{0, 0}, Shift{1, 0}, Shift{0, -1}, Shift{5, 3}, Shift{-6, 4}, Shift{6, -5}}) {
        MosseTracker tracker(frame, patch);
        int d[2] = {99, 99};
        EXPECT_TRUE(tracker.Track(Shifted(frame, s.dx, s.dy), d, patch)) << s.dx << "," << s.dy;
        EXPECT_EQ(d[0], s.dx);
        EXPECT_EQ(d[1], s.dy);
    }
}

TEST(MosseTracker, FollowsAMovingPatchWithUpdates)
{
    const cv::Mat frame = Texture(320, 240, 4);
    cv::Point centre(100, 100);
    const int side = 50;
    auto rect = [&](cv::Point c) { return cv::Rect(c.x - side / 2, c.y - side / 2, side, side); };
    MosseTracker tracker(frame, rect(centre));
    for (int i = 1; i <= 8; ++i) {
        const cv::Mat moved = Shifted(frame, 4 * i, 3 * i);
        int d[2];
        ASSERT_TRUE(tracker.Track(moved, d, rect(centre))) << "frame " << i;
        EXPECT_EQ(d[0], 4);
        EXPECT_EQ(d[1], 3);
        centre += cv::Point(d[0], d[1]);
        tracker.Update(moved, rect(centre));
    }
}

TEST(MosseTracker, FlatOrTooSmallPatchesAreLost)
{
    // A flat patch: black gives a zero spectrum and a constant response; any single
    // grey level leaves nothing to match but the window itself.
    for (int value : {0, 128}) {
        const cv::Mat flat(120, 160, CV_8UC1, cv::Scalar(value));
        MosseTracker tracker(flat, cv::Rect(50, 30, 40, 40));
        int d[2];
        EXPECT_FALSE(tracker.Track(flat, d, cv::Rect(50, 30, 40, 40))) << value;
    }
    // Patches too small to leave side lobes outside the cross through the peak: the
    // ratio is not computed from nothing, and the match is not trusted.
    const cv::Mat frame = Texture(160, 120, 5);
    for (int side : {1, 2, 6, 11, 12}) {
        MosseTracker tracker(frame, cv::Rect(60, 40, side, side));
        int d[2];
        EXPECT_FALSE(tracker.Track(frame, d, cv::Rect(60, 40, side, side))) << "side " << side;
    }
}

TEST(MosseTracker, RatioIsFiniteAndZeroWithoutVaryingSidelobes)
{
    struct Case {
        const char* name;
        int side;
        float sidelobe;   // every sample off the peak
    };
    // Sides up to 11: no sample outside the cross; 12: one; 13: four equal ones.
    for (const Case& c : {Case{"none left", 11, 0.2f}, Case{"one left", 12, 0.2f}, Case{"equal ones", 13, 0.2f}}) {
        cv::Mat r(c.side, c.side, CV_32F, cv::Scalar(c.sidelobe));
        r.at<float>(c.side / 2, c.side / 2) = 1.0f;
        const float psr = computePsr(r, 1.0f, c.side / 2, c.side / 2);
        EXPECT_TRUE(std::isfinite(psr)) << c.name;
        EXPECT_EQ(psr, 0.0f) << c.name;
    }
    // Ordinary side lobes: (peak - mean) / sample deviation over the samples outside
    // the cross (here columns and rows 5..15 are left out around the peak at (10, 10)).
    cv::Mat r(20, 20, CV_32F);
    cv::RNG rng(9);
    rng.fill(r, cv::RNG::UNIFORM, 0.0f, 0.5f);
    r.at<float>(10, 10) = 1.0f;
    std::vector<double> lobes;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            if ((y < 5 || y > 15) && (x < 5 || x > 15))
                lobes.push_back(r.at<float>(y, x));
    double mean = 0, var = 0;
    for (double v : lobes)
        mean += v / lobes.size();
    for (double v : lobes)
        var += (v - mean) * (v - mean) / (lobes.size() - 1);
    EXPECT_NEAR(computePsr(r, 1.0f, 10, 10), (1.0 - mean) / std::sqrt(var), 1e-4);
}

TEST(MosseTracker, PeakSearchPrefersSmallerColumnThenRow)
{
    cv::Mat r(6, 6, CV_32F, cv::Scalar(0));
    r.at<float>(4, 1) = 1.0f;   // row 4, column 1
    r.at<float>(2, 3) = 1.0f;   // row 2, column 3
    r.at<float>(5, 1) = 1.0f;   // row 5, column 1
    float peak = 0;
    EXPECT_EQ(findPeak(r, &peak), cv::Point(1, 4));
    EXPECT_EQ(peak, 1.0f);
    cv::Mat none(4, 4, CV_32F, cv::Scalar(-1));
    EXPECT_EQ(findPeak(none, &peak), cv::Point(0, 0));
    EXPECT_EQ(peak, 0.0f);
}

TEST(MosseTracker, WindowZeroesFromHalfTheSide)
{
    cv::Mat m(20, 20, CV_32F, cv::Scalar(1));
    MosseTracker::ApplyWindow(m);
    EXPECT_FLOAT_EQ(m.at<float>(10, 10), 1.0f);   // the centre
    EXPECT_EQ(m.at<float>(10, 0), 0.0f);          // exactly half away
    EXPECT_EQ(m.at<float>(0, 10), 0.0f);
    EXPECT_GT(m.at<float>(10, 1), 0.0f);          // just inside
    EXPECT_NEAR(m.at<float>(10, 15), std::cos(5 * static_cast<float>(3.14159265359 / 20)), 1e-6);
}

TEST(MosseTracker, SubWindowAtTheFrameEdges)
{
    cv::Mat src(5, 8, CV_8UC1);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 8; ++x)
            src.at<std::uint8_t>(y, x) = static_cast<std::uint8_t>(10 * y + x);
    cv::Mat dst;
    // 3 columns left of the edge: they repeat column 0.
    ASSERT_TRUE(getSubWindow(src, dst, cv::Rect(-3, 1, 5, 2)));
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ(dst.at<std::uint8_t>(0, x), 10);
    EXPECT_EQ(dst.at<std::uint8_t>(0, 3), 10);
    EXPECT_EQ(dst.at<std::uint8_t>(1, 4), 21);
    // 3 columns past the right edge: the window is taken 3 columns further left.
    ASSERT_TRUE(getSubWindow(src, dst, cv::Rect(6, 0, 5, 5)));
    EXPECT_EQ(dst.at<std::uint8_t>(0, 0), 3);
    EXPECT_EQ(dst.at<std::uint8_t>(4, 4), 47);
    // Above the top: the first row repeats.
    ASSERT_TRUE(getSubWindow(src, dst, cv::Rect(2, -2, 2, 3)));
    EXPECT_EQ(dst.at<std::uint8_t>(0, 0), 2);
    EXPECT_EQ(dst.at<std::uint8_t>(2, 1), 3);
    // Nothing to cut.
    cv::Mat keep(1, 1, CV_8UC1, cv::Scalar(9));
    EXPECT_FALSE(getSubWindow(src, keep, cv::Rect(0, 0, 0, 4)));
    EXPECT_EQ(keep.at<std::uint8_t>(0, 0), 9);
}
