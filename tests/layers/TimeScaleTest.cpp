// Geometry of the time line, time codes, ruler labels and the runs of a mask row.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "layers/TimeScale.h"
#include "model/VOManager.h"
#include "geometry/VertexList.h"

using namespace ombrelix;
using namespace ombrelix::timescale;

namespace {

TEST(TimeScale, FrameUnderX)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float x;
        int first;
        float width;
        int count;
        int expected;
    };
    const Case cases[] = {
        {0.0f, 0, 0.3f, 3000, 0},         // fit mode, 0.3 pixel per frame
        {0.29f, 0, 0.3f, 3000, 0},
        {0.3f, 0, 0.3f, 3000, 1},
        {3.0f, 0, 0.3f, 3000, 10},
        {899.0f, 0, 0.3f, 3000, 2996},
        {29.0f, 100, 30.0f, 1000, 100},   // zoom 10, scrolled to frame 100
        {30.0f, 100, 30.0f, 1000, 101},
        {5000.0f, 990, 30.0f, 1000, 999}, // right of the last frame
        {-1.0f, 0, 9.0f, 100, 0},         // released left of the window
        {-400.0f, 20, 9.0f, 100, 0},
        {1.0e30f, 0, 9.0f, 100, 99},
        {inf, 0, 9.0f, 100, 99},
        {-inf, 0, 9.0f, 100, 0},
        {800.0f, 0, 800.0f / 1.0e7f, 10000000, 9999999},  // fit mode on a very long video
        {10.0f, 0, 0.0f, 100, 0},         // no width yet (fit before the first layout)
        {10.0f, 5, inf, 100, 5},
        {10.0f, 0, std::nanf(""), 100, 0},
        {10.0f, 0, 9.0f, 0, -1},          // no frames
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.first << " " << c.width << " " << c.count);
        EXPECT_EQ(FrameUnderX(c.x, c.first, c.width, c.count), c.expected);
    }
}

TEST(TimeScale, ZoomFrameWidth)
{
    struct Case {
        int zoom, clientWidth, count;
        float previous;
        float exact;
        int up, down;
    };
    const Case cases[] = {
        {3, 800, 100, 0.0f, 9.0f, 9, 9},
        {10, 800, 100, 0.0f, 30.0f, 30, 30},
        {0, 900, 100, 0.0f, 9.0f, 9, 9},
        {0, 950, 100, 0.0f, 9.5f, 10, 9},
        {0, 800, 90000, 0.0f, 800.0f / 90000.0f, 1, 1},
        {0, 100, 100, 0.0f, 1.0f, 1, 1},
        {0, 101, 100, 0.0f, 1.01f, 2, 1},
        {0, 800, 0, 4.5f, 4.5f, 5, 4},  // no frames: the previous width stays
        {0, 0, 100, 0.0f, 0.0f, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zoom << " " << c.clientWidth << " " << c.count);
        FrameWidth previous;
        previous.exact = c.previous;
        const FrameWidth up = ZoomFrameWidth(c.zoom, c.clientWidth, c.count, previous, Rounding::Up);
        const FrameWidth down = ZoomFrameWidth(c.zoom, c.clientWidth, c.count, previous, Rounding::Down);
        EXPECT_FLOAT_EQ(up.exact, c.exact);
        EXPECT_EQ(up.whole, c.up);
        EXPECT_EQ(down.whole, c.down);
    }
}

TEST(TimeScale, RunWidthAndVisibleRange)
{
    // At 0.3 pixel per frame short runs keep one pixel per frame.
    const std::vector<std::tuple<int, float, int, int>> runs = {
        {1, 0.3f, 1, 1}, {2, 0.3f, 1, 2}, {3, 0.3f, 1, 3}, {4, 0.3f, 1, 1}, {10, 0.3f, 1, 3}, {2, 9.0f, 9, 18},
    };
    for (const auto& [n, width, px, expected] : runs)
        EXPECT_EQ(RunWidth(n, width, px), expected) << n << " frames at " << width;

    EXPECT_EQ(LastVisibleFrame(0, 90, 9.0f, 100), 10);
    EXPECT_EQ(LastVisibleFrame(95, 90, 9.0f, 100), 99);
    EXPECT_EQ(LastVisibleFrame(0, 800, 0.0f, 100), 99);
    EXPECT_EQ(LastVisibleFrame(0, 800, 9.0f, 0), -1);

    EXPECT_EQ(RowUnderY(0, 0, 3), 0);
    EXPECT_EQ(RowUnderY(25, 0, 3), 0);
    EXPECT_EQ(RowUnderY(26, 0, 3), 1);
    EXPECT_EQ(RowUnderY(26, 1, 3), 2);
    EXPECT_EQ(RowUnderY(500, 0, 3), 2);
    EXPECT_EQ(RowUnderY(-1, 0, 3), -1);
    EXPECT_EQ(RowUnderY(10, 0, 0), -1);
    EXPECT_EQ(LastVisibleRow(0, 60, 5), 2);
    EXPECT_EQ(LastVisibleRow(0, 600, 5), 4);
}

TEST(TimeScale, SelectedRowScrollsOnlyIntoView)
{
    // Rows are 26 pixels; a view of 100 pixels holds three whole rows and part of a fourth.
    struct Case {
        int row, first, height, count, expected;
    };
    const Case cases[] = {
        {0, 0, 100, 10, 0},   // in view
        {2, 0, 100, 10, 0},   // the last whole row in view: no scroll
        {3, 0, 100, 10, 1},   // the part-shown row comes wholly into view
        {9, 0, 100, 10, 7},   // far below: at the bottom of the view
        {9, 7, 100, 10, 7},   // the last row, already in view: no scroll
        {1, 4, 100, 10, 1},   // above: at the top
        {4, 4, 100, 10, 4},
        {5, 4, 10, 10, 5},    // a view lower than a row shows the row at its top
        {-1, 4, 100, 10, 4},  // no row
        {10, 4, 100, 10, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FirstRowShowing(c.row, c.first, c.height, c.count), c.expected)
            << "row " << c.row << " from " << c.first << " in " << c.height;
}

TEST(TimeScale, VirtualSizes)
{
    const VirtualSizes zoomed = ComputeVirtualSizes(3, 100, 4, 700);
    EXPECT_EQ(zoomed.stepX, 9);
    EXPECT_EQ(zoomed.rowsWidth, 900);
    EXPECT_EQ(zoomed.rowsHeight, 104);
    EXPECT_EQ(zoomed.rulerWidth, 900);
    const VirtualSizes fit = ComputeVirtualSizes(0, 100, 4, 700);
    EXPECT_EQ(fit.stepX, 0);
    EXPECT_EQ(fit.rowsWidth, 700);
    EXPECT_EQ(fit.rulerWidth, 0);
    // Days of video at zoom 10 stay within what a window coordinate holds.
    EXPECT_GT(ComputeVirtualSizes(10, 200000000, 1, 700).rowsWidth, 0);
}

TEST(TimeScale, FollowAndCentreTheCursor)
{
    // 10 frames of 9 pixels in view, 100 frames.
    FrameView view;
    view.clientWidth = 90;
    view.frameWidth = 9.0f;
    view.frameCount = 100;
    view.maxFirst = 90;
    struct Case {
        int first, cursor, follow;
    };
    const Case cases[] = {
        {0, 5, 0},     // in view
        {0, 10, 10},   // reaches the right edge: one page on
        {0, 50, 41},   // far ahead: at the right edge
        {50, 45, 40},  // just behind: one page back
        {50, 5, 5},    // far behind: at the left edge
        {0, 99, 90},   // the last frame
        {40, -1, 40},  // no cursor
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " " << c.cursor);
        view.first = c.first;
        EXPECT_EQ(FollowCursor(c.cursor, view), c.follow);
    }
    view.first = 0;
    EXPECT_EQ(CentreOnCursor(3, view), 0);
    EXPECT_EQ(CentreOnCursor(50, view), 45);
    EXPECT_EQ(CentreOnCursor(98, view), 90);
    view.frameCount = 0;
    view.maxFirst = 0;
    EXPECT_EQ(FollowCursor(10, view), 0);
    EXPECT_EQ(CentreOnCursor(10, view), 0);
}

TEST(TimeScale, TimeFieldTexts)
{
    struct Case {
        float fps;
        int frame, count;
        const char *current, *hours, *minutes, *seconds, *frames;
    };
    const Case cases[] = {
        {25.0f, 1000, 100000, "1001/100000", "00", "00", "40", "00"},
        {25.0f, 90000, 100000, "90001/100000", "01", "00", "00", "00"},
        {25.0f, 1524, 100000, "1525/100000", "00", "01", "00", "24"},
        {25.0f, 25 * 3600 * 61 + 3, 9000000, "5490004/9000000", "01", "00", "00", "03"},  // hours wrap at 60
        {29.97f, 100, 1000, "101/1000", "00", "00", "03", "10"},
        {29.97f, 29, 1000, "30/1000", "00", "00", "00", "29"},
        {29.97f, 30, 1000, "31/1000", "00", "00", "01", "00"},
        {0.5f, 3, 10, "4/10", "00", "00", "06", "00"},  // below one frame a second
        {0.0f, 10, 100, "11/100", "--", "--", "--", "--"},
        {25.0f, 10, 0, "-/-", "--", "--", "--", "--"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fps << " " << c.frame);
        const TimeFieldTexts t = FormatTimeFields(c.frame, c.count, c.fps);
        EXPECT_EQ(t.current, c.current);
        EXPECT_EQ(t.hours, c.hours);
        EXPECT_EQ(t.minutes, c.minutes);
        EXPECT_EQ(t.seconds, c.seconds);
        EXPECT_EQ(t.frames, c.frames);
    }
}

TEST(TimeScale, TimeCodesAreDistinctAndInvertible)
{
    for (float fps : {25.0f, 29.97f, 23.976f, 59.94f, 12.5f, 0.5f}) {
        SCOPED_TRACE(fps);
        TimeCode previous;
        ASSERT_TRUE(SplitFrame(0, fps, previous));
        for (long long n = 1; n < 200000; ++n) {
            TimeCode c;
            ASSERT_TRUE(SplitFrame(n, fps, c));
            const auto key = [](const TimeCode& t) { return std::make_tuple(t.hours, t.minutes, t.seconds, t.frame); };
            ASSERT_LT(key(previous), key(c)) << "frame " << n;
            ASSERT_EQ(FrameOfTime(c.hours, c.minutes, c.seconds, c.frame, fps), n);
            previous = c;
        }
    }
    TimeCode c;
    EXPECT_FALSE(SplitFrame(5, 0.0f, c));
    EXPECT_FALSE(SplitFrame(5, std::nanf(""), c));
    EXPECT_FALSE(SplitFrame(-1, 25.0f, c));
}

TEST(TimeScale, SecondStartsAtFractionalRates)
{
    // The frames the ruler marks: the first frame of each second, also where a second
    // holds a fractional number of frames.
    struct Case {
        float fps;
        long long from;
        std::vector<long long> starts;  // the next four second starts from `from`
    };
    const Case cases[] = {
        {25.0f, 0, {0, 25, 50, 75}},
        {25.0f, 26, {50, 75, 100, 125}},
        {23.976f, 0, {0, 24, 48, 72}},
        {23.976f, 23, {24, 48, 72, 96}},
        {23.976f, 23976, {23976, 24000, 24024, 24048}},  // 1000 seconds in: still on the second
        {29.97f, 1, {30, 60, 90, 120}},
        {0.5f, 3, {3, 4, 5, 6}},                          // a frame every two seconds
        {0.0f, 7, {7, 8, 9, 10}},                         // no usable rate: every frame
    };
    for (const Case& c : cases) {
        std::vector<long long> got;
        for (long long f = NextSecondStart(c.from, c.fps); got.size() < 4; f = NextSecondStart(f + 1, c.fps))
            got.push_back(f);
        EXPECT_EQ(got, c.starts) << c.fps << " from " << c.from;
        for (long long f : got)
            if (c.fps >= 1.0f) {
                EXPECT_EQ(FormatRulerTime(f, c.fps, TimeLabelMode::SecondsFrame).substr(2), ":0") << f << " at " << c.fps;
            }
    }
}

TEST(TimeScale, EnterInUnchangedTimeFieldsKeepsTheFrame)
{
    auto number = [](const std::string& s) { return std::atoi(s.c_str()); };
    for (float fps : {25.0f, 29.97f, 23.976f, 0.5f}) {
        const int count = 100000;  // under 60 hours even at half a frame a second
        Duration total;
        ASSERT_TRUE(ComputeDuration(count, fps, total));
        for (int n : {0, 1, 28, 29, 30, 1000, 1798, 89999, 99999}) {
            SCOPED_TRACE(testing::Message() << fps << " frame " << n);
            const TimeFieldTexts t = FormatTimeFields(n, count, fps);
            for (TimeField field : {TimeField::Hours, TimeField::Minutes, TimeField::Seconds, TimeField::Frames}) {
                EXPECT_EQ(FrameFromTimeFields(field, number(t.hours), number(t.minutes), number(t.seconds),
                                              number(t.frames), total, fps, count),
                          n);
            }
        }
    }
}

TEST(TimeScale, TimeFieldsPastTheEnd)
{
    // 1000 frames at 25 per second last 00:00:40:00.
    Duration total;
    ASSERT_TRUE(ComputeDuration(1000, 25.0f, total));
    EXPECT_EQ(total.seconds, 40);
    EXPECT_EQ(total.frames, 0);
    struct Case {
        TimeField field;
        int h, m, s, f;
        int expected;
    };
    const Case cases[] = {
        {TimeField::Frames, 0, 0, 40, 5, 980},     // one second less
        {TimeField::Seconds, 0, 0, 50, 5, -1},     // the duration's frame part: still past the end
        {TimeField::Hours, 3, 0, 10, 0, 250},      // hours within the duration's
        {TimeField::Minutes, 0, 0, 40, 0, -1},     // exactly the duration: no frame
        {TimeField::Seconds, 0, 0, -1, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.h << ":" << c.m << ":" << c.s << ":" << c.f);
        EXPECT_EQ(FrameFromTimeFields(c.field, c.h, c.m, c.s, c.f, total, 25.0f, 1000), c.expected);
    }
    EXPECT_EQ(FrameFromTimeFields(TimeField::Seconds, 0, 0, 1, 0, total, 0.0f, 1000), -1);
}

TEST(TimeScale, FrameText)
{
    // The number before the "/" is the frame asked for, counted from 1; only a whole number
    // of the media's frames is one.
    using V = WholeNumberVerdict;
    const struct {
        const char* text;
        V verdict;
        int frame;  // when taken
    } cases[] = {
        {"12", V::Taken, 12},
        {"12/300", V::Taken, 12},
        {" 7", V::Taken, 7},
        {" 7 ", V::Taken, 7},
        {"7 / 300", V::Taken, 7},
        {"300", V::Taken, 300},
        {"+5", V::Taken, 5},
        {"301", V::TooLarge, 0},
        {"99999999999", V::TooLarge, 0},
        {"99999999999999999999999", V::TooLarge, 0},
        {"0", V::TooSmall, 0},
        {"-5", V::TooSmall, 0},
        {"-3/300", V::TooSmall, 0},
        {"-99999999999999999999999", V::TooSmall, 0},
        {"12.5", V::NotWhole, 0},
        {"1.5", V::NotWhole, 0},
        {"12,5", V::NotWhole, 0},
        {"7e1", V::NotWhole, 0},
        {"12abc", V::NotWhole, 0},
        {"12a/300", V::NotWhole, 0},
        {"abc", V::NotWhole, 0},
        {"+", V::NotWhole, 0},
        {"-", V::NotWhole, 0},
        {"", V::Empty, 0},
        {"  ", V::Empty, 0},
        {"/300", V::Empty, 0},
    };
    for (const auto& c : cases) {
        const WholeNumberReading r = ReadFrameText(c.text, 300);
        EXPECT_EQ(r.verdict, c.verdict) << "'" << c.text << "'";
        if (c.verdict == V::Taken) {
            EXPECT_EQ(r.value, c.frame) << "'" << c.text << "'";
        }
    }
    EXPECT_NE(ReadFrameText("1", 0).verdict, V::Taken);
}

TEST(TimeScale, RulerLabels)
{
    EXPECT_EQ(LabelModeFor(0), TimeLabelMode::SecondsFrame);
    EXPECT_EQ(LabelModeFor(1499), TimeLabelMode::SecondsFrame);
    EXPECT_EQ(LabelModeFor(1500), TimeLabelMode::MinutesSecondsFrame);
    EXPECT_EQ(LabelModeFor(89999), TimeLabelMode::MinutesSecondsFrame);
    EXPECT_EQ(LabelModeFor(90000), TimeLabelMode::HoursMinutesSecondsFrame);

    struct Case {
        long long frame;
        float fps;
        TimeLabelMode mode;
        const char* text;
    };
    const Case cases[] = {
        {90000, 25.0f, TimeLabelMode::HoursMinutesSecondsFrame, "01:00:00:0"},
        {25LL * 3600 * 100, 25.0f, TimeLabelMode::HoursMinutesSecondsFrame, "100:00:00:0"},  // hours not reduced
        {1525, 25.0f, TimeLabelMode::MinutesSecondsFrame, "01:01:0"},
        {40000, 10.0f, TimeLabelMode::MinutesSecondsFrame, "06:40:0"},  // two hours at 10 fps: no hours
        {37, 25.0f, TimeLabelMode::SecondsFrame, "01:12"},
        {37, 25.0f, TimeLabelMode::FrameNumber, "37"},
        {0, 29.97f, TimeLabelMode::SecondsFrame, "00:0"},
        {29, 29.97f, TimeLabelMode::SecondsFrame, "00:29"},  // not "00:0" again
        {58, 29.97f, TimeLabelMode::SecondsFrame, "01:28"},
        {7, 0.0f, TimeLabelMode::SecondsFrame, "07:0"},      // no usable rate: one frame a second
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatRulerTime(c.frame, c.fps, c.mode), c.text) << c.frame << " at " << c.fps;

    EXPECT_EQ(LabelLeadIn(TimeLabelMode::SecondsFrame, 3), 13);
    EXPECT_EQ(LabelLeadIn(TimeLabelMode::HoursMinutesSecondsFrame, 30), 3);
    EXPECT_EQ(LabelLeadIn(TimeLabelMode::FrameNumber, 0), 13);
    EXPECT_EQ(TotalLabelOffset(TimeLabelMode::MinutesSecondsFrame), 60);
}

// A layer of 10 frames: key masks on 2, 3 and 8, interpolated masks 4 to 7 between 3 and 8.
class MaskRuns : public ::testing::Test {
protected:
    void SetUp() override
    {
        VertexList::frameWidth = 64;
        VertexList::frameHeight = 48;
        model.AddLayer(1, 0, false);
        for (int f : {2, 3, 8}) {
            auto* polygon = new VertexList(1, nullptr);
            for (auto [x, y] : {std::pair{10.0f, 10.0f}, {30.0f, 10.0f}, {20.0f, 30.0f}})
                polygon->Append(x, y);
            ASSERT_NE(model.AddKeyMask(1, f, polygon, false), nullptr);
        }
        ASSERT_NE(model.Interpolate(1, 5, 3, 8, false), nullptr);
    }
    const VO& Layer() const { return *model.FindLayer(1); }

    VOManager model{25.0f, 10, 64, 48, nullptr};
};

TEST_F(MaskRuns, SplitIntoRuns)
{
    struct Expected {
        int start, count;
        RunKind kind;
    };
    auto check = [&](int first, int last, const std::vector<Expected>& expected) {
        SCOPED_TRACE(testing::Message() << first << ".." << last);
        std::vector<MaskRun> runs;
        SplitRuns(Layer(), first, last, runs);
        ASSERT_EQ(runs.size(), expected.size());
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].start, expected[i].start) << i;
            EXPECT_EQ(runs[i].count, expected[i].count) << i;
            EXPECT_EQ(runs[i].kind, expected[i].kind) << i;
        }
    };
    check(0, 9, {{0, 2, RunKind::Empty}, {2, 2, RunKind::Key}, {4, 4, RunKind::Interpolated}, {8, 1, RunKind::Key},
                 {9, 1, RunKind::Empty}});
    check(5, 8, {{5, 3, RunKind::Interpolated}, {8, 1, RunKind::Key}});
    check(8, 14, {{8, 1, RunKind::Key}, {9, 6, RunKind::Empty}});  // past the layer's end
    check(3, 3, {{3, 1, RunKind::Key}});
    check(4, 3, {});
}

TEST_F(MaskRuns, SpanSigns)
{
    const SpanSign none = SpanSign::None, arrow = SpanSign::Arrow, dot = SpanSign::Dot;
    // Frames 0 .. 9 at 9 pixels (zoom 3); at 6 pixels (zoom 2) no frame has a sign.
    const std::vector<SpanSign> wide = {none, none, none, dot, arrow, none, none, arrow, dot, none};
    for (int f = 0; f < 10; ++f) {
        EXPECT_EQ(SpanSignAt(Layer(), f, 9), wide[static_cast<size_t>(f)]) << f;
        EXPECT_EQ(SpanSignAt(Layer(), f, 6), none) << f;
    }
    EXPECT_EQ(SpanSignAt(Layer(), 4, 8), arrow);
    EXPECT_EQ(SpanSignAt(Layer(), 4, 7), none);
}

}
