// The Rigid and Affine methods: a known motion of a textured object over ten frames is
// recovered within 1.5 pixels; the template and the failure rules.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include "TrackingFixtures.h"
#include "geometry/VertexList.h"
#include "tracking/EccTracker.h"
#include "geometry/LayerBuffer.h"
#include "tracking/TrackingStep.h"

using namespace ombrelix;
using namespace ombrelix::test;

namespace {

constexpr int kW = 320, kH = 240;
const cv::Point2f kCentre(140, 110);
constexpr float kRadius = 45;

// Frame k: a textured disc moved by motion(k) about its centre over a static background
// of lower (or of full) contrast.
struct Scene {
    cv::Mat background, object, objectMask;
    explicit Scene(double backgroundContrast = 0.4)
    {
        Texture(kW, kH, 21, 3.0).convertTo(background, CV_8U, backgroundContrast, 128 * (1 - backgroundContrast));
        object = Texture(kW, kH, 22, 3.0);
        objectMask = cv::Mat::zeros(kH, kW, CV_8U);
        cv::circle(objectMask, kCentre, static_cast<int>(kRadius), cv::Scalar(255), cv::FILLED);
    }
    cv::Mat Render(const cv::Matx23d& motion) const
    {
        cv::Mat obj, mask;
        cv::warpAffine(object, obj, motion, object.size(), cv::INTER_LINEAR, cv::BORDER_REFLECT);
        cv::warpAffine(objectMask, mask, motion, object.size(), cv::INTER_LINEAR);
        cv::Mat out = background.clone();
        obj.copyTo(out, mask > 127);
        return out;
    }
};

cv::Matx23d Rigid(int k)
{
    cv::Matx23d m = cv::getRotationMatrix2D(kCentre, 1.0 * k, 1.0);
    m(0, 2) += 2.0 * k;
    m(1, 2) += 1.0 * k;
    return m;
}

cv::Matx23d Sheared(int k)
{
    // Shear about the centre, then a translation.
    const double sx = 0.012 * k, sy = 0.008 * k;
    cv::Matx23d m(1, sx, 0, sy, 1, 0);
    m(0, 2) = kCentre.x - (kCentre.x + sx * kCentre.y) + 1.5 * k;
    m(1, 2) = kCentre.y - (sy * kCentre.x + kCentre.y) - 1.0 * k;
    return m;
}

double WorstError(const VertexList& found, const VertexList& start, const cv::Matx23d& m)
{
    double worst = 0;
    for (int i = 0; i < start.GetCount(); ++i) {
        const double x = m(0, 0) * start[i].x + m(0, 1) * start[i].y + m(0, 2);
        const double y = m(1, 0) * start[i].x + m(1, 1) * start[i].y + m(1, 2);
        worst = std::max(worst, std::hypot(found[i].x - x, found[i].y - y));
    }
    return worst;
}

// Rigid and Affine runs over frames render(0) .. render(frames), from the box start: each
// step is tracked and puts the box's first corner at corner(k) within a pixel.
template <class Render, class Corner>
void ExpectFollowed(Render render, const VertexList& start, int frames, Corner corner)
{
    LayerBuffer buffer(kW, kH);
    for (int mode : {TRACKING_RIGID, TRACKING_AFFINE}) {
        TrackingStep step(kW, kH);
        Frame prev = render(0);
        ASSERT_TRUE(step.StartRun(mode, prev.rgb.data(), start)) << "mode " << mode;
        VertexList current = start;
        for (int k = 1; k <= frames; ++k) {
            Frame cur = render(k);
            StepResult r = step.Step(FramesOf(prev, cur, kW, kH), current, &buffer);
            ASSERT_TRUE(r.Tracked()) << "mode " << mode << " frame " << k;
            EXPECT_NEAR((*r.polygon)[0].x, corner(k).x, 1.0) << "mode " << mode << " frame " << k;
            EXPECT_NEAR((*r.polygon)[0].y, corner(k).y, 1.0) << "mode " << mode << " frame " << k;
            current = *r.polygon;
            prev = cur;
        }
    }
}

} // namespace

TEST(EccTracker, RecoversRigidAndAffineMotionOverTenFrames)
{
    VertexList::frameWidth = kW;
    VertexList::frameHeight = kH;
    struct Case {
        const char* name;
        int mode;
        cv::Matx23d (*motion)(int);
        double backgroundContrast;
    };
    LayerBuffer buffer(kW, kH);
    // On a busy background the template's surroundings (grey in the template, textured
    // in the frame) must not pull the alignment away from the object.
    for (const Case& c : {Case{"rigid", TRACKING_RIGID, Rigid, 0.4}, Case{"affine", TRACKING_AFFINE, Sheared, 0.4},
                          Case{"affine, busy background", TRACKING_AFFINE, Sheared, 1.0}}) {
        const Scene scene(c.backgroundContrast);
        TrackingStep step(kW, kH);
        const VertexList start = Disc(kCentre.x, kCentre.y, kRadius - 2, 32);
        Frame prev(scene.Render(c.motion(0)));
        ASSERT_TRUE(step.StartRun(c.mode, prev.rgb.data(), start)) << c.name;
        VertexList current = start;
        for (int k = 1; k <= 10; ++k) {
            Frame cur(scene.Render(c.motion(k)));
            StepResult r = step.Step(FramesOf(prev, cur, kW, kH), current, &buffer);
            ASSERT_TRUE(r.Tracked()) << c.name << " frame " << k;
            ASSERT_EQ(r.polygon->GetCount(), start.GetCount());
            EXPECT_LE(WorstError(*r.polygon, start, c.motion(k)), 1.5) << c.name << " frame " << k;
            current = *r.polygon;
            prev = cur;
        }
    }
}

TEST(EccTracker, TheTemplatesSurroundingsDoNotPullTheAlignment)
{
    // A tinted textured square moves by (4, 3) over a tinted textured background, in a
    // dozen scenes. The template's surroundings are grey, the frame's are not: aligned
    // on the whole template, several of these first steps fail outright.
    VertexList::frameWidth = kW;
    VertexList::frameHeight = kH;
    auto tinted = [](const cv::Mat& grey, cv::Scalar offset) {
        cv::Mat rgb;
        cv::cvtColor(grey, rgb, cv::COLOR_GRAY2RGB);
        rgb.convertTo(rgb, CV_8UC3, 0.5);
        return cv::Mat(rgb + offset);
    };
    LayerBuffer buffer(kW, kH);
    for (int seed = 1; seed <= 12; ++seed) {
        const cv::Mat background = tinted(Texture(kW, kH, seed, 3.0), cv::Scalar(20, 70, 40));
        const cv::Mat object = tinted(Texture(100, 100, seed + 1000, 2.0), cv::Scalar(120, 30, 20));
        auto render = [&](int k) {
            cv::Mat frame = background.clone();
            object.copyTo(frame(cv::Rect(110 + 4 * k, 70 + 3 * k, 100, 100)));
            return Frame::FromRgb(frame);
        };
        TrackingStep step(kW, kH);
        const VertexList polygon = Box(110, 70, 209, 169);
        const Frame first = render(0), second = render(1);
        ASSERT_TRUE(step.StartRun(TRACKING_RIGID, first.rgb.data(), polygon));
        StepResult r = step.Step(FramesOf(first, second, kW, kH), polygon, &buffer);
        ASSERT_TRUE(r.Tracked()) << "scene " << seed;
        EXPECT_NEAR((*r.polygon)[0].x, 114, 0.5) << "scene " << seed;
        EXPECT_NEAR((*r.polygon)[0].y, 73, 0.5) << "scene " << seed;
    }
}

TEST(EccTracker, TemplateAndFramesAreTheSameGrey)
{
    // A coloured object whose red and green vary against each other so that its luma is
    // flat while the mean of R, G and B is textured: a template made from that mean has
    // nothing to align with in the frames' luma, and the first step fails. Aligned with
    // the frames' own mean, it follows the object.
    VertexList::frameWidth = kW;
    VertexList::frameHeight = kH;
    const cv::Mat background = Texture(kW, kH, 40, 3.0);
    const cv::Mat pattern = Texture(90, 90, 41, 2.0);
    cv::Mat object(90, 90, CV_8UC3);
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 90; ++x) {
            const int t = (pattern.at<std::uint8_t>(y, x) - 128) / 3;
            object.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<std::uint8_t>(128 + 2 * t),
                                                   static_cast<std::uint8_t>(128 - t), 128);
        }
    auto render = [&](int k) {
        cv::Mat frame;
        cv::cvtColor(background, frame, cv::COLOR_GRAY2RGB);
        object.copyTo(frame(cv::Rect(100 + 3 * k, 60 + 2 * k, 90, 90)));
        return Frame::FromRgb(frame);
    };
    ExpectFollowed(render, Box(100, 60, 189, 149), 5, [](int k) { return cv::Point2f(100 + 3 * k, 60 + 2 * k); });
}

TEST(EccTracker, FollowsAnObjectAwayFromTheFrameEdge)
{
    // The object starts 20 pixels from the left edge, so the template is cut short there,
    // and moves right 4 pixels a frame: the search regions, cut short at first too, soon
    // are not. Each alignment must start where the last one ended, shifted by exactly the
    // regions' offset; started from the identity, the shift grows step after step until the
    // alignment fails.
    VertexList::frameWidth = kW;
    VertexList::frameHeight = kH;
    const cv::Mat background = Texture(kW, kH, 50, 3.0) * 0.4 + 77;
    const cv::Mat object = Texture(60, 80, 51, 4.0);
    auto render = [&](int k) {
        cv::Mat frame = background.clone();
        object.copyTo(frame(cv::Rect(20 + 4 * k, 80, 60, 80)));
        cv::Mat rgb;
        cv::cvtColor(frame, rgb, cv::COLOR_GRAY2RGB);
        return Frame::FromRgb(rgb);
    };
    ExpectFollowed(render, Box(20, 80, 79, 159), 10, [](int k) { return cv::Point2f(20 + 4 * k, 80); });
}

TEST(EccTracker, TemplateIsClampedToTheFrameAndGreyOutsideTheMask)
{
    const cv::Mat grey = Texture(kW, kH, 30);
    cv::Mat mask = cv::Mat::zeros(kH, kW, CV_8U);
    cv::rectangle(mask, cv::Rect(10, 200, 20, 30), cv::Scalar(255), cv::FILLED);
    BoundingBox box;
    box.xMin = 10;
    box.yMin = 200;
    box.xMax = 29;
    box.yMax = 229;
    EccTracker ecc(kW, kH);
    ASSERT_TRUE(ecc.Init(grey.ptr<std::uint8_t>(), mask.ptr<std::uint8_t>(), cv::MOTION_EUCLIDEAN, box));
    EXPECT_EQ(ecc.TemplateBox().xMin, 0);
    EXPECT_EQ(ecc.TemplateBox().yMin, 160);
    EXPECT_EQ(ecc.TemplateBox().xMax, 69);
    EXPECT_EQ(ecc.TemplateBox().yMax, kH - 1);
    const cv::Mat& t = ecc.Template();
    ASSERT_EQ(t.size(), cv::Size(70, kH - 160));
    EXPECT_EQ(t.at<std::uint8_t>(0, 0), 128);                             // outside the mask
    EXPECT_EQ(t.at<std::uint8_t>(45, 15), grey.at<std::uint8_t>(205, 15)); // inside
    EXPECT_FALSE(ecc.Init(grey.ptr<std::uint8_t>(), mask.ptr<std::uint8_t>(), cv::MOTION_HOMOGRAPHY, box));
}

TEST(EccTracker, FailedAlignmentKeepsTheSearchRegion)
{
    const cv::Mat grey = Texture(kW, kH, 31);
    cv::Mat mask = cv::Mat::zeros(kH, kW, CV_8U);
    cv::circle(mask, cv::Point(160, 120), 30, cv::Scalar(255), cv::FILLED);
    const BoundingBox box{130, 90, 150, 190};
    EccTracker ecc(kW, kH);
    cv::Mat transform;
    float t[2], s[2];
    EXPECT_FALSE(ecc.Track(grey.ptr<std::uint8_t>(), transform, t, s));   // no run started
    ASSERT_TRUE(ecc.Init(grey.ptr<std::uint8_t>(), mask.ptr<std::uint8_t>(), cv::MOTION_AFFINE, box));
    const BoundingBox before = ecc.SearchBox();
    const std::vector<std::uint8_t> flat(kW * kH, 90);
    EXPECT_FALSE(ecc.Track(flat.data(), transform, t, s));
    EXPECT_EQ(ecc.SearchBox().xMin, before.xMin);
    EXPECT_EQ(ecc.SearchBox().yMax, before.yMax);
    // The first alignment after the start searches where the template was cut.
    ASSERT_TRUE(ecc.Track(grey.ptr<std::uint8_t>(), transform, t, s));
    EXPECT_EQ(t[0], s[0]);
    EXPECT_EQ(t[1], s[1]);
}

TEST(EccTracker, StepsGiveTheSameMasksAsAlignmentsOfTheWholeFramesGrey)
{
    // A step makes only its search region grey. Its masks must be exactly those of the
    // same alignments given the whole frame's grey, whatever the method, over steps whose
    // search regions move, also with the object against the frame's right edge (there the
    // region's last column is under the object's smoothed pixels).
    VertexList::frameWidth = kW;
    VertexList::frameHeight = kH;
    const Scene scene(1.0);
    struct Case {
        const char* name;
        int mode, motionType;
        cv::Matx23d (*motion)(int);
        float shift;   // of the object to the right
    };
    for (const Case& c : {Case{"rigid", TRACKING_RIGID, cv::MOTION_EUCLIDEAN, Rigid, 0},
                          Case{"affine", TRACKING_AFFINE, cv::MOTION_AFFINE, Sheared, 0},
                          Case{"rigid at the edge", TRACKING_RIGID, cv::MOTION_EUCLIDEAN, Rigid, 130},
                          Case{"affine at the edge", TRACKING_AFFINE, cv::MOTION_AFFINE, Sheared, 130}}) {
        auto render = [&](int k) {
            cv::Matx23d motion = c.motion(k);
            motion(0, 2) += c.shift;
            const cv::Mat grey = scene.Render(motion);
            cv::Mat rgb;
            cv::merge(std::vector<cv::Mat>{grey, grey / 2 + 60, 255 - grey}, rgb);
            return Frame::FromRgb(rgb);
        };
        const VertexList start = Disc(kCentre.x + c.shift, kCentre.y, kRadius - 2, 32);
        cv::Mat storage;
        const TrackedObject object(start, storage, kW, kH);
        Frame prev = render(0);
        EccTracker stepped(kW, kH), whole(kW, kH);
        ASSERT_TRUE(stepped.Start(prev.rgb.data(), object, c.mode)) << c.name;
        ASSERT_TRUE(whole.Init(greyFromRgbMean(prev.rgb.data(), kW, kH).data(), object.Mask().ptr<std::uint8_t>(),
                               c.motionType, start.GetBoundingBox()))
            << c.name;
        for (int k = 1; k <= 3; ++k) {
            const Frame cur = render(k);
            VertexList found(1, nullptr);
            ASSERT_TRUE(stepped.Step(FramesOf(prev, cur, kW, kH), object, found)) << c.name << " frame " << k;
            cv::Mat transform;
            float t[2], s[2];
            ASSERT_TRUE(whole.Track(greyFromRgbMean(cur.rgb.data(), kW, kH).data(), transform, t, s))
                << c.name << " frame " << k;
            VertexList expected(nullptr, start);
            expected.Translate(-t[0], -t[1]);
            expected.ApplyAffine(cv::Matx23f(transform));
            expected.Translate(s[0], s[1]);
            ASSERT_EQ(found.GetCount(), expected.GetCount());
            for (int i = 0; i < found.GetCount(); ++i) {
                EXPECT_EQ(found[i].x, expected[i].x) << c.name << " frame " << k << " vertex " << i;
                EXPECT_EQ(found[i].y, expected[i].y) << c.name << " frame " << k << " vertex " << i;
            }
            prev = cur;
        }
    }
}
