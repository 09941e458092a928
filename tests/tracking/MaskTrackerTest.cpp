// The mask trackers (Deformable, region tracker) end a run when the object is plainly
// lost: the rule's cases, and steps whose answer is such a lost object.
#include <gtest/gtest.h>

#include "TrackingFixtures.h"
#include "tracking/MaskTracker.h"

using namespace ombrelix;
using namespace ombrelix::test;

namespace {

MaskExtent Extent(int area, int xMin, int yMin, int xMax, int yMax)
{
    MaskExtent e;
    e.area = area;
    e.box.xMin = xMin;
    e.box.yMin = yMin;
    e.box.xMax = xMax;
    e.box.yMax = yMax;
    return e;
}

} // namespace

TEST(MaskTracker, ObjectLostRule)
{
    // A 640 x 480 frame; the run started with 40 x 100 pixels, 3000 of them inside.
    const MaskExtent start = Extent(3000, 300, 200, 339, 299);
    struct Case {
        const char* name;
        MaskExtent found;
        bool lost;
    };
    const Case cases[] = {
        {"the same mask", start, false},
        {"moved and thinner, a walker's legs together", Extent(1800, 350, 190, 374, 292), false},
        {"a tenth of the area", Extent(300, 310, 210, 339, 249), false},
        {"below a tenth", Extent(299, 310, 210, 339, 249), true},
        {"a quarter of the area against the right edge", Extent(750, 630, 200, 639, 299), false},
        {"below a quarter against the right edge", Extent(749, 630, 200, 639, 299), true},
        {"below a quarter against the top edge", Extent(749, 300, 0, 339, 30), true},
        {"below a quarter away from the edges", Extent(749, 300, 200, 339, 260), false},
        {"a quarter of the start's width", Extent(1000, 300, 200, 309, 299), false},
        {"a sliver narrower than a quarter of it", Extent(900, 300, 200, 308, 299), true},
        {"a sliver lower than a quarter of its height", Extent(900, 300, 200, 339, 223), true},
        {"four times the area", Extent(12000, 250, 150, 369, 349), false},
        {"more than four times", Extent(12001, 250, 150, 369, 349), true},
        {"three times as wide", Extent(6000, 280, 200, 399, 299), false},
        {"wider than three times", Extent(6000, 280, 200, 400, 299), true},
        {"higher than three times", Extent(6000, 300, 100, 339, 400), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsObjectLost(start, c.found, 640, 480), c.lost) << c.name;
    // Without a start mask there is nothing to compare with.
    EXPECT_FALSE(IsObjectLost(MaskExtent(), Extent(1, 0, 0, 0, 0), 640, 480));
}

namespace {

// A mask tracker whose answers are given: each step returns the next mask of the script.
class ScriptedTracker : public MaskTracker {
public:
    ScriptedTracker(int w, int h, std::vector<cv::Mat> masks) : MaskTracker(w, h), script(std::move(masks)) {}
    const std::uint8_t* TrackMask(const TrackingFrames&, const std::uint8_t*) override
    {
        return script.at(next++).ptr<std::uint8_t>();
    }

private:
    std::vector<cv::Mat> script;
    std::size_t next = 0;
};

cv::Mat RectMask(int w, int h, cv::Rect r)
{
    cv::Mat m = cv::Mat::zeros(h, w, CV_8UC1);
    m(r).setTo(255);
    return m;
}

} // namespace

TEST(MaskTracker, AStepThatLosesTheObjectWritesNothing)
{
    // The object starts as 40 x 100 pixels in a 320 x 240 frame; each case is one step's
    // answer. A lost object fails the step and leaves the caller's polygon as it was.
    constexpr int kW = 320, kH = 240;
    VertexList::frameWidth = kW;
    VertexList::frameHeight = kH;
    struct Case {
        const char* name;
        cv::Rect found;
        bool tracked;
    };
    const Case cases[] = {
        {"moved by a few pixels", cv::Rect(106, 72, 40, 100), true},
        {"a 5 x 10 sliver at the right edge", cv::Rect(315, 100, 5, 10), false},
        {"a speck in the middle", cv::Rect(150, 120, 6, 6), false},
        {"the whole frame", cv::Rect(0, 0, kW, kH), false},
        {"a quarter of it, half out over the left edge", cv::Rect(0, 70, 20, 60), true},
        {"less than a quarter against the left edge", cv::Rect(0, 70, 10, 90), false},
    };
    Frame f(cv::Mat(kH, kW, CV_8UC1, cv::Scalar(100)));
    const VertexList start = Box(100, 70, 139, 169);
    for (const Case& c : cases) {
        ScriptedTracker tracker(kW, kH, {RectMask(kW, kH, c.found)});
        cv::Mat storage;
        const TrackedObject object(start, storage, kW, kH);
        ASSERT_TRUE(tracker.Start(f.rgb.data(), object, TRACKING_DEFORMABLE)) << c.name;
        VertexList out(1, nullptr);
        EXPECT_EQ(tracker.Step(FramesOf(f, f, kW, kH), object, out), c.tracked) << c.name;
        EXPECT_EQ(out.GetCount() > 0, c.tracked) << c.name;
    }
}
