// The tracking step's core: the Target method end to end, every failure leaving the
// caller's data as they were, guarded tracker errors, and tracking from the polygon
// rather than from whatever the layer's bitmap holds.
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "TrackingFixtures.h"
#include "geometry/VertexList.h"
#include "geometry/LayerBuffer.h"
#include "tracking/TargetTracker.h"
#include "tracking/TrackingStep.h"

using namespace ombrelix;
using namespace ombrelix::test;

namespace {

constexpr int kW = 200, kH = 150;

cv::Mat Shifted(const cv::Mat& src, int dx, int dy)
{
    cv::Mat m = (cv::Mat_<double>(2, 3) << 1, 0, dx, 0, 1, dy);
    cv::Mat out;
    cv::warpAffine(src, out, m, src.size(), cv::INTER_NEAREST, cv::BORDER_REPLICATE);
    return out;
}

std::vector<float> Coordinates(const VertexList& v)
{
    return v.ToPointArray();
}

// A tracker that raises OpenCV's error on every step.
class ThrowingTracker : public Tracker {
public:
    bool Step(const TrackingFrames&, const TrackedObject&, VertexList&) override
    {
        cv::error(cv::Error::StsNoMem, "out of memory", "ThrowingTracker", __FILE__, __LINE__);
        return true;
    }
};

class TrackingStepTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VertexList::frameWidth = kW;
        VertexList::frameHeight = kH;
        // The layer's bitmap holds something else: a stale pattern the step must neither
        // read nor write.
        for (std::size_t i = 0; i < buffer.maskBytes.size(); ++i)
            buffer.maskBytes[i] = static_cast<std::uint8_t>(i * 7);
    }
    LayerBuffer buffer{kW, kH};
};

} // namespace

TEST_F(TrackingStepTest, TargetTranslatesThePolygon)
{
    const cv::Mat grey = Texture(kW, kH, 40);
    TrackingStep step(kW, kH);
    VertexList polygon = Box(80, 50, 120, 90, 7);
    Frame prev(grey);
    ASSERT_TRUE(step.StartRun(TRACKING_TARGET, prev.rgb.data(), polygon));
    for (int k = 1; k <= 4; ++k) {
        Frame cur(Shifted(grey, 3 * k, -2 * k));
        StepResult r = step.Step(FramesOf(prev, cur, kW, kH), polygon, &buffer);
        ASSERT_TRUE(r.Tracked()) << k;
        EXPECT_EQ(r.polygon->buffer, &buffer);
        EXPECT_EQ(r.polygon->GetObjectId(), 7);
        EXPECT_FLOAT_EQ((*r.polygon)[0].x, 80 + 3 * k);
        EXPECT_FLOAT_EQ((*r.polygon)[0].y, 50 - 2 * k);
        polygon = *r.polygon;
        prev = cur;
    }
    // The patch side comes from the object's area: 41 x 41 pixels.
    EXPECT_EQ(step.Trackers().mosseTracker->mossePatchSide, TargetTracker::PatchSideFor(41 * 41, kW, kH));
    step.StopRun();
    EXPECT_EQ(step.Trackers().mosseTracker->Filter(), nullptr);
}

TEST_F(TrackingStepTest, PatchSideFromTheArea)
{
    EXPECT_EQ(TargetTracker::PatchSideFor(307200, 640, 480), 480);   // whole frame: capped
    EXPECT_EQ(TargetTracker::PatchSideFor(1000, 640, 480), 35);
    EXPECT_EQ(TargetTracker::PatchSideFor(0, 640, 480), 0);
}

TEST_F(TrackingStepTest, TargetCentreAtTheLastColumnProceedsOneColumnFurtherFails)
{
    const cv::Mat grey = Texture(kW, kH, 41);
    const Frame frame(grey);
    struct Case {
        float x0, x1;
        bool tracked;
    };
    // Box centres (x0 + x1) / 2 in integers: W - 1 is inside, W and -1 are not.
    for (const Case c : {Case{kW - 21.0f, kW + 19.0f, true}, Case{kW - 20.0f, kW + 20.0f, false},
                         Case{-40.0f, -2.0f, false}}) {
        TrackingStep step(kW, kH);
        VertexList polygon = Box(c.x0, 60, c.x1, 100);
        step.StartRun(TRACKING_TARGET, frame.rgb.data(), polygon);
        StepResult r = step.Step(FramesOf(frame, frame, kW, kH), polygon, &buffer);
        EXPECT_EQ(r.Tracked(), c.tracked) << c.x0;
        EXPECT_EQ(step.Trackers().mosseTracker->Filter() != nullptr, c.tracked) << c.x0;
    }
}

TEST_F(TrackingStepTest, EveryFailureLeavesTheInputsAsTheyWere)
{
    const cv::Mat grey = Texture(kW, kH, 42);
    const Frame textured(grey);
    const Frame flat(cv::Mat(kH, kW, CV_8U, cv::Scalar(100)));
    const Frame cut(cv::Mat(kH, kW, CV_8U, cv::Scalar(250)));
    const VertexList inside = Box(70, 40, 130, 100, 3);
    const VertexList offFrame = Box(-60, -50, -20, -10, 3);   // nothing of it on the frame
    VertexList twoPoints(3, nullptr);
    twoPoints.Append(10, 10);
    twoPoints.Append(50, 50);

    struct Case {
        const char* name;
        int mode;
        const Frame* prev;
        const Frame* cur;
        const VertexList* polygon;
        bool start;
        int width;
        StepStatus status;
    };
    const Case cases[] = {
        {"no polygon", TRACKING_TARGET, &textured, &textured, &twoPoints, true, kW, StepStatus::NoObject},
        {"shot change", TRACKING_TARGET, &flat, &cut, &inside, true, kW, StepStatus::ShotChange},
        {"flat target lost", TRACKING_TARGET, &flat, &flat, &inside, true, kW, StepStatus::Lost},
        {"alignment never started", TRACKING_RIGID, &textured, &textured, &inside, false, kW, StepStatus::Lost},
        {"alignment on flat frames", TRACKING_AFFINE, &flat, &flat, &inside, true, kW, StepStatus::Lost},
        {"deformable, nothing to outline", TRACKING_DEFORMABLE, &textured, &textured, &offFrame, true, kW,
         StepStatus::Lost},
        {"homography", TRACKING_HOMOGRAPHY, &textured, &textured, &inside, true, kW, StepStatus::Unsupported},
        {"no tracker", TRACKING_NONE, &textured, &textured, &inside, true, kW, StepStatus::Unsupported},
        {"frames of another size", TRACKING_TARGET, &textured, &textured, &inside, true, kW - 1,
         StepStatus::Unsupported},
    };
    for (const Case& c : cases) {
        TrackingStep step(kW, kH);
        // Without the frame shown, a run cannot cut its template.
        step.StartRun(c.mode, c.start ? c.prev->rgb.data() : nullptr, *c.polygon);
        const Frame prevCopy = *c.prev, curCopy = *c.cur;
        const std::vector<float> before = Coordinates(*c.polygon);
        const BitmapBytes bitmap = buffer.maskBytes;
        TrackingFrames frames = FramesOf(*c.prev, *c.cur, kW, kH);
        frames.width = c.width;
        StepResult r = step.Step(frames, *c.polygon, &buffer);
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.polygon, nullptr) << c.name;
        EXPECT_EQ(Coordinates(*c.polygon), before) << c.name;
        EXPECT_EQ(buffer.maskBytes, bitmap) << c.name;
        EXPECT_TRUE(std::equal(prevCopy.planes[0].begin(), prevCopy.planes[0].end(), c.prev->planes[0].begin()))
            << c.name;
        EXPECT_TRUE(std::equal(curCopy.rgb.begin(), curCopy.rgb.end(), c.cur->rgb.begin())) << c.name;
    }
}

TEST_F(TrackingStepTest, TrackerErrorsFailTheStepAndLeaveItUsable)
{
    const cv::Mat grey = Texture(kW, kH, 43);
    const Frame frame(grey);
    const VertexList polygon = Box(70, 40, 130, 100, 3);
    TrackingStep step(kW, kH);
    step.Trackers().grabCutTracker = std::make_unique<ThrowingTracker>();
    step.StartRun(TRACKING_DEFORMABLE, frame.rgb.data(), polygon);
    StepResult r = step.Step(FramesOf(frame, frame, kW, kH), polygon, &buffer);
    EXPECT_EQ(r.status, StepStatus::Error);
    EXPECT_EQ(r.polygon, nullptr);
    // The next run with another method works.
    step.StartRun(TRACKING_TARGET, frame.rgb.data(), polygon);
    EXPECT_TRUE(step.Step(FramesOf(frame, frame, kW, kH), polygon, &buffer).Tracked());
}

TEST_F(TrackingStepTest, TracksTheOutlineNotTheLayersBitmap)
{
    // The layer's buffer holds a stale pattern (as for a hidden layer, whose bitmap the
    // frame load does not refresh); the Target patch is sized from the polygon itself.
    const cv::Mat grey = Texture(kW, kH, 44);
    const Frame frame(grey);
    const VertexList polygon(&buffer, Box(90, 60, 109, 79, 3));   // 20 x 20 pixels, of this layer
    std::fill(buffer.maskBytes.begin(), buffer.maskBytes.end(), 255);
    TrackingStep step(kW, kH);
    step.StartRun(TRACKING_TARGET, frame.rgb.data(), polygon);
    ASSERT_TRUE(step.Step(FramesOf(frame, frame, kW, kH), polygon, &buffer).Tracked());
    EXPECT_EQ(step.Trackers().mosseTracker->mossePatchSide, TargetTracker::PatchSideFor(400, kW, kH));
}
