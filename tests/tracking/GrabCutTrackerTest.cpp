// The Deformable method: a translating, growing object stays covered, the block motion
// on identical frames reproduces the mask, and the GrabCut stage runs only when both
// sides have pixels.
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "TrackingFixtures.h"
#include "model/MaskBitmap.h"
#include "model/VertexList.h"
#include "tracking/GrabCutTracker.h"
#include "tracking/LayerBuffer.h"
#include "tracking/TrackingStep.h"

using namespace ombrelix;
using namespace ombrelix::test;

namespace {

constexpr int kW = 320, kH = 240;

// A textured disc of its own colours over a textured background; the disc's texture
// moves with it and its radius grows.
struct BlobScene {
    cv::Mat background, object;
    BlobScene()
    {
        std::vector<cv::Mat> bg = {Texture(kW, kH, 60, 3) * 0.5 + 20, Texture(kW, kH, 61, 3) * 0.5 + 90,
                                   Texture(kW, kH, 62, 3) * 0.4 + 60};
        cv::merge(bg, background);
        std::vector<cv::Mat> fg = {Texture(kW, kH, 63, 2) * 0.4 + 150, Texture(kW, kH, 64, 2) * 0.4 + 30,
                                   Texture(kW, kH, 65, 2) * 0.3 + 20};
        cv::merge(fg, object);
    }
    cv::Point2f Centre(int k) const { return {110.0f + 4 * k, 100.0f + 2 * k}; }
    float Radius(int k) const { return 36.0f + 1.5f * k; }
    cv::Mat Truth(int k) const
    {
        cv::Mat m = cv::Mat::zeros(kH, kW, CV_8U);
        cv::circle(m, Centre(k), static_cast<int>(Radius(k)), cv::Scalar(255), cv::FILLED);
        return m;
    }
    cv::Mat Render(int k) const
    {
        cv::Mat moved;
        cv::warpAffine(object, moved, cv::Matx23d(1, 0, 4 * k, 0, 1, 2 * k), object.size(), cv::INTER_NEAREST,
                       cv::BORDER_REFLECT);
        cv::Mat out = background.clone();
        moved.copyTo(out, Truth(k));
        return out;
    }
};

double IoU(const cv::Mat& a, const cv::Mat& b)
{
    const double inter = cv::countNonZero(a & b), uni = cv::countNonZero(a | b);
    return uni > 0 ? inter / uni : 0.0;
}

} // namespace

TEST(GrabCutTracker, FollowsATranslatingGrowingBlob)
{
    VertexList::frameWidth = kW;
    VertexList::frameHeight = kH;
    const BlobScene scene;
    LayerBuffer buffer(kW, kH);
    TrackingStep step(kW, kH);
    VertexList polygon = Disc(scene.Centre(0).x, scene.Centre(0).y, scene.Radius(0), 40);
    Frame prev = Frame::FromRgb(scene.Render(0));
    step.StartRun(TRACKING_DEFORMABLE, prev.rgb.data(), polygon);
    cv::Mat filled(kH, kW, CV_8U);
    for (int k = 1; k <= 8; ++k) {
        Frame cur = Frame::FromRgb(scene.Render(k));
        StepResult r = step.Step(FramesOf(prev, cur, kW, kH), polygon, &buffer);
        ASSERT_TRUE(r.Tracked()) << "frame " << k;
        FillPolygonMask(r.polygon->Vertices(), filled);
        EXPECT_GE(IoU(filled, scene.Truth(k)), 0.9) << "frame " << k;
        polygon = *r.polygon;
        prev = cur;
    }
}

TEST(GrabCutTracker, IdenticalFramesCarryTheMaskOnTheGridBlocks)
{
    const BlobScene scene;
    const Frame frame = Frame::FromRgb(scene.Render(0));
    const cv::Mat mask = scene.Truth(0);
    GrabCutTracker tracker(kW, kH);
    const std::uint8_t* planes[3] = {frame.planes[0].data(), frame.planes[1].data(), frame.planes[2].data()};
    tracker.Track(frame.rgb.data(), planes, planes, mask.ptr<std::uint8_t>());
    // The crop: blocks 8..15 .. up to the disc's last whole block, grown by 32 / 31.
    int xMin, xMax, yMin, yMax;
    tracker.GetBlockBox(mask.ptr<std::uint8_t>(), xMin, xMax, yMin, yMax);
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
    const BlobScene scene;
    const Frame frame = Frame::FromRgb(scene.Render(0));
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
    const BlobScene scene;
    const Frame frame = Frame::FromRgb(scene.Render(0));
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
