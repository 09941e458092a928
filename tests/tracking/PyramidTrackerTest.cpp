// The region tracker: the seed on identical frames, the caller's mask left alone, the
// same answer whatever the number of threads, a moving object followed, and known scenes
// that keep giving the masks recorded for them.
#include <vector>

#include <gtest/gtest.h>
#include <omp.h>
#include <opencv2/imgproc.hpp>

#include "TrackingFixtures.h"
#include "geometry/MaskBitmap.h"
#include "geometry/VertexList.h"
#include "geometry/LayerBuffer.h"
#include "kernels/ParallelWork.h"
#include "tracking/PyramidTracker.h"
#include "tracking/TrackingStep.h"

using namespace ombrelix;
using namespace ombrelix::test;

namespace {

constexpr int kW = 240, kH = 180;

BlobScene Scene(int w = kW, int h = kH, float radius = 34)
{
    return BlobScene(w, h, {w * 3.0f / 8, h * 4.0f / 9}, {3, 2}, radius);
}

const std::uint8_t* const* Planes(const Frame& f, const std::uint8_t* store[3])
{
    for (int i = 0; i < 3; ++i)
        store[i] = f.planes[i].data();
    return store;
}

} // namespace

TEST(PyramidTracker, IdenticalFramesSeedTheMaskLessItsRing)
{
    const BlobScene scene = Scene();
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
    const cv::Point c = cv::Point(scene.Centre(0)) - cv::Point(tracker.CropX(), tracker.CropY());
    EXPECT_EQ(seed.at<std::uint8_t>(c.y, c.x + 34), 0);
    EXPECT_EQ(seed.at<std::uint8_t>(c.y, c.x), 11);
}

TEST(PyramidTracker, LeavesTheCallersMaskAlone)
{
    const BlobScene scene = Scene();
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
    // An object large enough for the loops over its crop to run on several threads,
    // whatever the load of the machine running the test.
    const BlobScene scene = Scene(560, 460, 160);
    const Frame a = scene.Render(0), b = scene.Render(2);
    const cv::Mat mask = scene.Truth(0);
    std::vector<std::uint8_t> results[2];
    const int threads[2] = {1, 8};
    const int saved = omp_get_max_threads();
    SetThreadsFollowLoad(false);
    for (int i = 0; i < 2; ++i) {
        omp_set_num_threads(threads[i]);
        PyramidTracker tracker(scene.w, scene.h);
        const std::uint8_t *p[3], *q[3];
        const std::uint8_t* out = tracker.Track(Planes(a, p), Planes(b, q), mask.ptr<std::uint8_t>());
        if (threads[i] > 1) {
            ASSERT_GT(ThreadsFor(tracker.CropWidth() * tracker.CropHeight(), GraphPyramid::kNodesPerThread), 1);
        }
        results[i].assign(out, out + scene.w * scene.h);
    }
    SetThreadsFollowLoad(true);
    omp_set_num_threads(saved);
    EXPECT_EQ(results[0], results[1]);
}

TEST(PyramidTracker, FollowsAMovingObjectAndFailsOnAnEmptyMask)
{
    const BlobScene scene = Scene();
    const std::vector<double> overlap = TrackScene(scene, TRACKING_REGION, 6);
    for (std::size_t k = 0; k < overlap.size(); ++k)
        EXPECT_GE(overlap[k], 0.85) << "frame " << k + 1;
    // Nothing to carry: an all-zero answer.
    PyramidTracker tracker(kW, kH);
    const Frame frame = scene.Render(0);
    const cv::Mat empty = cv::Mat::zeros(kH, kW, CV_8U);
    const std::uint8_t *p[3], *q[3];
    const std::uint8_t* out = tracker.Track(Planes(frame, p), Planes(frame, q), empty.ptr<std::uint8_t>());
    EXPECT_EQ(cv::countNonZero(cv::Mat(kH, kW, CV_8U, const_cast<std::uint8_t*>(out))), 0);
}

namespace {

// An ellipse of its own integer texture sliding over an integer-textured background, each
// plane made without floating point so that the frames are the same on every machine.
// A flickering patch, when asked for, shows fresh noise on every frame, so that the
// blocks over it find no match.
struct SlidingScene {
    int w, h, dx, dy, flicker;
    std::vector<std::uint8_t> back[3], object[3];

    SlidingScene(int width, int height, int stepX, int stepY, int patch)
        : w(width), h(height), dx(stepX), dy(stepY), flicker(patch)
    {
        for (int i = 0; i < 3; ++i) {
            back[i] = IntegerTexture(w, h, 40 + i, 3, i == 0 ? 2 : 6, 40, 180);
            object[i] = IntegerTexture(w, h, 50 + i, 2, i == 0 ? 3 : 8, 90, 230);
        }
    }
    bool Inside(int k, int x, int y) const
    {
        const int cx = w * 2 / 5 + k * dx, cy = h / 2 + k * dy, rx = w / 5, ry = h / 4;
        return static_cast<long long>(x - cx) * (x - cx) * ry * ry + static_cast<long long>(y - cy) * (y - cy) * rx * rx <
               static_cast<long long>(rx) * rx * ry * ry;
    }
    std::vector<std::uint8_t> Mask(int k) const
    {
        std::vector<std::uint8_t> m(static_cast<std::size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                m[static_cast<std::size_t>(y) * w + x] = Inside(k, x, y) ? 255 : 0;
        return m;
    }
    Frame Render(int k) const
    {
        Frame f;
        for (int i = 0; i < 3; ++i) {
            const std::vector<std::uint8_t> noise = IntegerTexture(w, h, 70 + 3 * k + i, 0, 1);
            f.planes[i].resize(static_cast<std::size_t>(w) * h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const std::size_t at = static_cast<std::size_t>(y) * w + x;
                    const int ox = std::clamp(x - k * dx, 0, w - 1), oy = std::clamp(y - k * dy, 0, h - 1);
                    std::uint8_t v = Inside(k, x, y) ? object[i][static_cast<std::size_t>(oy) * w + ox] : back[i][at];
                    if (flicker > 0 && x >= w / 2 && x < w / 2 + flicker && y >= h / 3 && y < h / 3 + flicker)
                        v = noise[at];
                    f.planes[i][at] = v;
                }
        }
        return f;
    }
};

} // namespace

TEST(PyramidTracker, RecordedScenesKeepTheirMasks)
{
    // Three steps, each from the previous step's mask; recorded from the tracker as first
    // written.
    struct Case {
        const char* what;
        int w, h, dx, dy, flicker;
        std::uint64_t digests[3];
    };
    const Case cases[] = {
        {"sliding ellipse", 200, 150, 3, 2, 0, {0x59cda955ff802740ull, 0x72646bb68c8dcd5bull, 0x93304061effb2965ull}},
        {"sliding ellipse over a flickering patch", 180, 140, -2, 3, 24,
         {0xdb701bd0bf27178eull, 0x7956b0bf5c0c6bf5ull, 0xc484aad066ce9dd9ull}},
    };
    for (const Case& c : cases) {
        const SlidingScene scene(c.w, c.h, c.dx, c.dy, c.flicker);
        PyramidTracker tracker(c.w, c.h);
        std::vector<std::uint8_t> mask = scene.Mask(0);
        Frame prev = scene.Render(0);
        for (int k = 1; k <= 3; ++k) {
            const Frame cur = scene.Render(k);
            const std::uint8_t *p[3], *q[3];
            const std::uint8_t* out = tracker.Track(Planes(prev, p), Planes(cur, q), mask.data());
            mask.assign(out, out + mask.size());
            EXPECT_EQ(Digest(mask.data(), mask.size()), c.digests[k - 1]) << c.what << ", step " << k;
            prev = cur;
        }
    }
}
