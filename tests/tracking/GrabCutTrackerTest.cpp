// The Deformable method: a translating, growing object stays covered, the block motion
// on identical frames reproduces the mask, and the GrabCut stage runs only when both
// sides have pixels.
#include <vector>

#include <gtest/gtest.h>
#include <omp.h>
#include <opencv2/imgproc.hpp>

#include "TrackingFixtures.h"
#include "geometry/MaskBitmap.h"
#include "geometry/VertexList.h"
#include "tracking/BlockMatcher.h"
#include "tracking/GrabCutTracker.h"
#include "geometry/LayerBuffer.h"
#include "kernels/ParallelWork.h"
#include "tracking/TrackingStep.h"

using namespace ombrelix;
using namespace ombrelix::test;

namespace {

constexpr int kW = 320, kH = 240;

BlobScene Scene()
{
    return BlobScene(kW, kH, {110, 100}, {4, 2}, 36, 1.5f);
}

} // namespace

TEST(GrabCutTracker, FollowsATranslatingGrowingBlob)
{
    const std::vector<double> overlap = TrackScene(Scene(), TRACKING_DEFORMABLE, 8);
    for (std::size_t k = 0; k < overlap.size(); ++k)
        EXPECT_GE(overlap[k], 0.9) << "frame " << k + 1;
}

TEST(GrabCutTracker, TheSameStepGivesTheSameMaskOnAnyThread)
{
    // GrabCut draws from the calling thread's OpenCV generator: a run on the worker and
    // one-frame steps on the GUI thread must not tell apart by what that thread drew before.
    // The block searches may share OpenMP threads: their number changes nothing either.
    const BlobScene scene = Scene();
    const Frame prev = scene.Render(0), cur = scene.Render(1);
    const cv::Mat mask = scene.Truth(0);
    const std::uint8_t* before[3] = {prev.planes[0].data(), prev.planes[1].data(), prev.planes[2].data()};
    const std::uint8_t* after[3] = {cur.planes[0].data(), cur.planes[1].data(), cur.planes[2].data()};
    GrabCutTracker tracker(kW, kH);
    std::vector<std::vector<std::uint8_t>> results;
    const int saved = omp_get_max_threads();
    SetThreadsFollowLoad(false);
    for (int threads : {1, 8}) {
        omp_set_num_threads(threads);
        for (std::uint64_t state : {0x1234ull, 0xfedcba9876ull, 0x9e3779b97f4a7c15ull, 7ull, 0xabcdefull}) {
            cv::theRNG().state = state;
            const std::uint8_t* out = tracker.Track(cur.rgb.data(), before, after, mask.ptr<std::uint8_t>());
            results.emplace_back(out, out + kW * kH);
            EXPECT_EQ(cv::theRNG().state, state) << "the thread's generator is left as it was";
        }
    }
    SetThreadsFollowLoad(true);
    omp_set_num_threads(saved);
    for (std::size_t i = 1; i < results.size(); ++i)
        EXPECT_EQ(results[i], results[0]) << i;
}

TEST(GrabCutTracker, IdenticalFramesCarryTheMaskOnTheGridBlocks)
{
    const BlobScene scene = Scene();
    const Frame frame = scene.Render(0);
    const cv::Mat mask = scene.Truth(0);
    GrabCutTracker tracker(kW, kH);
    const std::uint8_t* planes[3] = {frame.planes[0].data(), frame.planes[1].data(), frame.planes[2].data()};
    tracker.Track(frame.rgb.data(), planes, planes, mask.ptr<std::uint8_t>());
    // The crop: blocks 8..15 .. up to the disc's last whole block, grown by 32 / 31.
    const BlockBox box = GetBlockBox(mask.ptr<std::uint8_t>(), kW, kH, 8, 32, 0);
    const int xMin = box.xMin, xMax = box.xMax, yMin = box.yMin, yMax = box.yMax;
    EXPECT_EQ(xMin, 72 - 32);
    EXPECT_EQ(yMin, 64 - 32);
    EXPECT_EQ(xMax, 151 + 31);
    EXPECT_EQ(yMax, 143 + 31);
    const int cropW = xMax - xMin + 1, cropH = yMax - yMin + 1;
    const cv::Mat moved(cropH, cropW, CV_8U, const_cast<std::uint8_t*>(tracker.MovedMask().data()));
    const cv::Rect grid(0, 0, cropW / 8 * 8, cropH / 8 * 8);
    const cv::Mat expected = mask(cv::Rect(xMin, yMin, cropW, cropH));
    EXPECT_EQ(cv::countNonZero(moved(grid) != expected(grid)), 0);
}

TEST(GrabCutTracker, EmptyOrThinMasks)
{
    const BlobScene scene = Scene();
    const Frame frame = scene.Render(0);
    const std::uint8_t* planes[3] = {frame.planes[0].data(), frame.planes[1].data(), frame.planes[2].data()};
    GrabCutTracker tracker(kW, kH);
    // Nothing to carry: the result is empty.
    const cv::Mat empty = cv::Mat::zeros(kH, kW, CV_8U);
    const std::uint8_t* out = tracker.Track(frame.rgb.data(), planes, planes, empty.ptr<std::uint8_t>());
    EXPECT_EQ(cv::countNonZero(cv::Mat(kH, kW, CV_8U, const_cast<std::uint8_t*>(out))), 0);
    // A line too thin to keep a core: no sure foreground, GrabCut is skipped and the
    // result is the line dilated twice.
    cv::Mat thin = cv::Mat::zeros(kH, kW, CV_8U);
    cv::rectangle(thin, cv::Rect(100, 80, 60, 3), cv::Scalar(255), cv::FILLED);
    out = tracker.Track(frame.rgb.data(), planes, planes, thin.ptr<std::uint8_t>());
    cv::Mat dilated;
    cv::dilate(thin, dilated, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(3, 3)), cv::Point(-1, -1), 2);
    EXPECT_EQ(cv::countNonZero(cv::Mat(kH, kW, CV_8U, const_cast<std::uint8_t*>(out)) != dilated), 0);
}

TEST(GrabCutTracker, NoBackgroundLeftSkipsTheColourModel)
{
    // The object fills the frame: the trimap has no outside, and GrabCut, which needs
    // both sides, is not asked. The crop stays inside.
    const BlobScene scene = Scene();
    const Frame frame = scene.Render(0);
    const std::uint8_t* planes[3] = {frame.planes[0].data(), frame.planes[1].data(), frame.planes[2].data()};
    GrabCutTracker tracker(kW, kH);
    const cv::Mat full(kH, kW, CV_8U, cv::Scalar(255));
    const std::uint8_t* out = nullptr;
    ASSERT_NO_THROW(out = tracker.Track(frame.rgb.data(), planes, planes, full.ptr<std::uint8_t>()));
    EXPECT_EQ(cv::countNonZero(cv::Mat(kH, kW, CV_8U, const_cast<std::uint8_t*>(out))), kW * kH);
}

TEST(GrabCutTracker, TrimapCoreBandOutside)
{
    cv::Mat m = cv::Mat::zeros(20, 20, CV_8U);
    cv::rectangle(m, cv::Rect(5, 5, 10, 10), cv::Scalar(255), cv::FILLED);
    makeTrimap(m.ptr<std::uint8_t>(), 20, 20);
    EXPECT_EQ(m.at<std::uint8_t>(10, 10), 255);   // core
    EXPECT_EQ(m.at<std::uint8_t>(10, 6), 128);    // eroded away: band
    EXPECT_EQ(m.at<std::uint8_t>(10, 3), 128);    // within two dilations
    EXPECT_EQ(m.at<std::uint8_t>(10, 2), 0);      // beyond
    EXPECT_EQ(m.at<std::uint8_t>(3, 3), 0);       // the cross-shaped element leaves the corner out
}
