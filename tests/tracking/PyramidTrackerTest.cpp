// The region tracker: the seed on identical frames, the caller's mask left alone, the
// same answer whatever the number of threads, and a moving object followed.
#include <vector>

#include <gtest/gtest.h>
#include <omp.h>
#include <opencv2/imgproc.hpp>

#include "TrackingFixtures.h"
#include "model/MaskBitmap.h"
#include "model/VertexList.h"
#include "tracking/LayerBuffer.h"
#include "tracking/PyramidTracker.h"
#include "tracking/TrackingStep.h"

using namespace ombrelix;
using namespace ombrelix::test;

namespace {

constexpr int kW = 240, kH = 180;

// A textured disc of its own colours over a textured background, moving right and down.
struct Scene {
    int w, h, radius;
    cv::Mat background, object;
    explicit Scene(int width = kW, int height = kH, int r = 34) : w(width), h(height), radius(r)
    {
        std::vector<cv::Mat> bg = {Texture(w, h, 80, 3) * 0.4 + 30, Texture(w, h, 81, 3) * 0.4 + 100,
                                   Texture(w, h, 82, 3) * 0.3 + 70};
        cv::merge(bg, background);
        std::vector<cv::Mat> fg = {Texture(w, h, 83, 2) * 0.3 + 170, Texture(w, h, 84, 2) * 0.3 + 40,
                                   Texture(w, h, 85, 2) * 0.3 + 30};
        cv::merge(fg, object);
    }
    cv::Point Centre(int k) const { return {w * 3 / 8 + 3 * k, h * 4 / 9 + 2 * k}; }
    cv::Mat Truth(int k) const
    {
        cv::Mat m = cv::Mat::zeros(h, w, CV_8U);
        cv::circle(m, Centre(k), radius, cv::Scalar(255), cv::FILLED);
        return m;
    }
    Frame Render(int k) const
    {
        cv::Mat moved;
        cv::warpAffine(object, moved, cv::Matx23d(1, 0, 3 * k, 0, 1, 2 * k), object.size(), cv::INTER_NEAREST,
                       cv::BORDER_REFLECT);
        cv::Mat out = background.clone();
        moved.copyTo(out, Truth(k));
        return Frame::FromRgb(out);
    }
};

const std::uint8_t* const* Planes(const Frame& f, const std::uint8_t* store[3])
{
    for (int i = 0; i < 3; ++i)
        store[i] = f.planes[i].data();
    return store;
}

} // namespace

TEST(PyramidTracker, IdenticalFramesSeedTheMaskLessItsRing)
{
    const Scene scene;
    const Frame frame = scene.Render(0);
    const cv::Mat mask = scene.Truth(0);
    PyramidTracker tracker(kW, kH);
    const std::uint8_t* p[3];
    tracker.Track(Planes(frame, p), Planes(frame, p), mask.ptr<std::uint8_t>());
    const int w = tracker.CropWidth(), h = tracker.CropHeight();
    ASSERT_GT(w, 0);
    // The expected seed: the mask's codes, the ring around the outline undecided, and
    // the columns and rows beyond the last whole grid block undecided too.
    cv::Mat expected = cv::Mat(mask(cv::Rect(tracker.CropX(), tracker.CropY(), w, h)) == 255) / 255 + 10;
    removeBand(expected.ptr<std::uint8_t>(), w, h);
    expected.colRange(w / 8 * 8, w).setTo(0);
    expected.rowRange(h / 8 * 8, h).setTo(0);
    const cv::Mat seed(h, w, CV_8U, const_cast<std::uint8_t*>(tracker.Seed().data()));
    EXPECT_EQ(cv::countNonZero(seed != expected), 0);
    // The ring is there: a pixel on the outline is undecided, the centre is inside.
    const cv::Point c = scene.Centre(0) - cv::Point(tracker.CropX(), tracker.CropY());
    EXPECT_EQ(seed.at<std::uint8_t>(c.y, c.x + 34), 0);
    EXPECT_EQ(seed.at<std::uint8_t>(c.y, c.x), 11);
}

TEST(PyramidTracker, LeavesTheCallersMaskAlone)
{
    const Scene scene;
    const Frame a = scene.Render(0), b = scene.Render(1);
    const cv::Mat mask = scene.Truth(0);
    const cv::Mat before = mask.clone();
    PyramidTracker tracker(kW, kH);
    const std::uint8_t *p[3], *q[3];
    tracker.Track(Planes(a, p), Planes(b, q), mask.ptr<std::uint8_t>());
    EXPECT_EQ(cv::countNonZero(mask != before), 0);
}

TEST(PyramidTracker, SameAnswerWithOneOrEightThreads)
{
    // An object large enough for the loops over its crop to run on several threads.
    const Scene scene(400, 330, 120);
    const Frame a = scene.Render(0), b = scene.Render(2);
    const cv::Mat mask = scene.Truth(0);
    std::vector<std::uint8_t> results[2];
    const int threads[2] = {1, 8};
    const int saved = omp_get_max_threads();
    for (int i = 0; i < 2; ++i) {
        omp_set_num_threads(threads[i]);
        PyramidTracker tracker(scene.w, scene.h);
        const std::uint8_t *p[3], *q[3];
        const std::uint8_t* out = tracker.Track(Planes(a, p), Planes(b, q), mask.ptr<std::uint8_t>());
        ASSERT_GT(tracker.CropWidth() * tracker.CropHeight(), GraphPyramid::kParallelMinimum);
        results[i].assign(out, out + scene.w * scene.h);
    }
    omp_set_num_threads(saved);
    EXPECT_EQ(results[0], results[1]);
}

TEST(PyramidTracker, FollowsAMovingObjectAndFailsOnAnEmptyMask)
{
    VertexList::frameWidth = kW;
    VertexList::frameHeight = kH;
    const Scene scene;
    LayerBuffer buffer(kW, kH);
    TrackingStep step(kW, kH);
    VertexList polygon = Disc(scene.Centre(0).x, scene.Centre(0).y, 34, 40);
    Frame prev = scene.Render(0);
    step.StartRun(TRACKING_REGION, prev.rgb.data(), polygon);
    cv::Mat filled(kH, kW, CV_8U);
    for (int k = 1; k <= 6; ++k) {
        const Frame cur = scene.Render(k);
        StepResult r = step.Step(FramesOf(prev, cur, kW, kH), polygon, &buffer);
        ASSERT_TRUE(r.Tracked()) << "frame " << k;
        FillPolygonMask(r.polygon->Vertices(), filled);
        const cv::Mat truth = scene.Truth(k);
        const double iou = static_cast<double>(cv::countNonZero(filled & truth)) / cv::countNonZero(filled | truth);
        EXPECT_GE(iou, 0.85) << "frame " << k;
        polygon = *r.polygon;
        prev = cur;
    }
    // Nothing to carry: an all-zero answer.
    PyramidTracker tracker(kW, kH);
    const cv::Mat empty = cv::Mat::zeros(kH, kW, CV_8U);
    const std::uint8_t *p[3], *q[3];
    const std::uint8_t* out = tracker.Track(Planes(prev, p), Planes(prev, q), empty.ptr<std::uint8_t>());
    EXPECT_EQ(cv::countNonZero(cv::Mat(kH, kW, CV_8U, const_cast<std::uint8_t*>(out))), 0);
}
