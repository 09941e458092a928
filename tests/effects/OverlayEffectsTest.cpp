/*
 * Tests the overlay effects (frame number, free text, logo), the position helper they share and
 * the alpha paste of pictures, all against a FakePainter that records what it is asked to draw
 * instead of rendering glyphs. The Overlay fixture builds a black 400 x 300 frame, a layer with
 * only one effect switched on, and an OverlayJob pointing at the frame, box, layer, effect slot
 * and painter. Each test edits that slot's parameters through Param, calls a Draw function, then
 * checks either the painter's records or the frame's pixels.
 */
#include "effects/OverlayEffects.h"

#include <gtest/gtest.h>

#include "FakePainter.h"
#include "RenderFixture.h"

namespace ombrelix {
namespace {

using fixtures::FakePainter;

struct Overlay {
    std::unique_ptr<VO> layer;
    FakePainter painter;
    cv::Mat frame = cv::Mat(300, 400, CV_8UC3, cv::Scalar::all(0));
    OverlayJob job;

    Overlay(int id, BoundingBox box)
    {
        // The layer must exist before the job takes pointers into it; they stay valid while this
        // Overlay owns the layer.
        layer = fixtures::LayerWith(1, id);
        // cv::Mat assignment shares pixel data, so what the effect draws into job.frame shows in
        // frame.
        job.frame = frame;
        job.box = box;
        job.layer = layer.get();
        job.slot = &layer->slots[static_cast<std::size_t>(id)];
        job.painter = &painter;
    }
    EffectParam& Param(int position)
    {
        // Returns a reference, so a test's change is what the next Draw call reads.
        return layer->slots[static_cast<std::size_t>(job.slot->id)].params[static_cast<std::size_t>(position)];
    }
};

// Shift 0 centres the drawing on the centre (99 - 60 / 2 = 69); +100 puts it at the box's last
// column.
TEST(OverlayPosition, ShiftsArePercentOfHalfTheBoxAndDrawing)
{
    struct Case {
        int boxSize, centre, size, shift, position;
    } cases[] = {
        {200, 99, 60, 100, 199},   // the text starts at the box's last column
        {200, 99, 60, 0, 69},      // centred
        {200, 99, 60, -100, -60},  // truncated toward zero from -60.5
        {100, 10, 41, 50, 25},
        {7, -20, 3, -100, -25},
    };
    for (const Case& c : cases) {
        // Names the failing case, since all cases run in one test.
        SCOPED_TRACE(testing::Message() << c.boxSize << " " << c.centre << " " << c.size << " " << c.shift);
        EXPECT_EQ(OverlayPosition(c.boxSize, c.centre, c.size, c.shift), c.position);
    }
}

TEST(FrameNumberOverlay, CountsFromOneAndShiftsInPixels)
{
    // Fields are left, top, bottom, right (as BoxOf builds them): columns 100..199, rows 50..149,
    // centred at (149, 99).
    Overlay o(EFFECT_FRAME_NUMBER, BoundingBox{100, 50, 149, 199});
    DrawFrameNumber(o.job);
    // ASSERT stops the test before drawn[0] is read from an empty record.
    ASSERT_EQ(o.painter.drawn.size(), 1u);
    // Frame number 0 is shown as "1".
    EXPECT_EQ(o.painter.drawn[0].text, "1");
    // 10 x 20 with descent 4: x = 149 - 5, y = 99 - 8.
    EXPECT_EQ(o.painter.drawn[0].x, 144);
    EXPECT_EQ(o.painter.drawn[0].y, 91);
    // The colour is packed 0xRRGGBB: pure green.
    EXPECT_EQ(o.painter.drawn[0].colour, 0x00EA00);
    EXPECT_EQ(o.painter.font, "0;-37;0;0;0;700;0;0;0;0;3;2;1;34;Calibri");
    // Parameters 3 and 4 are the horizontal and vertical shifts, in pixels.
    o.Param(3).value = 10;
    o.Param(4).value = -7;
    o.job.frameNumber = 41;
    DrawFrameNumber(o.job);
    EXPECT_EQ(o.painter.drawn[1].text, "42");
    // "42" is 20 wide here, so it starts at 149 - 10, then moves right by the shift of 10.
    EXPECT_EQ(o.painter.drawn[1].x, 149 - 10 + 10);
    // A negative shift moves the text up, because image rows grow downward.
    EXPECT_EQ(o.painter.drawn[1].y, 91 - 7);
}

TEST(TextOverlay, ScalesTheFontOrFollowsTheBoxHeight)
{
    struct Case {
        int scale;
        bool proportional;
        int fontHeight;
        int expectedHeight;   // -1: the font keeps its own
    } cases[] = {
        {50, true, 37, 50},   // box 100 high at 50 %: about 50 pixels, whatever the font
        {50, true, 12, 50},
        {100, false, 37, 37},
        {150, false, 20, 30},
        {10, false, 4, 0},   // rounds to 0: the font keeps its size
        {100, true, 0, -1},  // a font without a height is not divided by
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale << " " << c.proportional << " " << c.fontHeight);
        // Box 200 wide and 100 high, so proportional sizes are percentages of 100.
        Overlay o(EFFECT_TEXT, BoundingBox{0, 0, 99, 199});
        o.painter.fontHeight = c.fontHeight;
        o.Param(6).value = c.scale;
        o.Param(7).value = c.proportional ? 1 : 0;
        DrawTextOverlay(o.job);
        // Both 0 and -1 mean the painter was never asked to change the font's size.
        if (c.expectedHeight > 0) {
            ASSERT_EQ(o.painter.sizesSet.size(), 1u);
            EXPECT_EQ(o.painter.sizesSet[0], c.expectedHeight);
        } else {
            EXPECT_TRUE(o.painter.sizesSet.empty());
        }
    }
}

TEST(TextOverlay, EmptyTextDrawsNothingVisible)
{
    Overlay o(EFFECT_TEXT, BoundingBox{0, 0, 99, 199});
    o.Param(1).text.clear();
    DrawTextOverlay(o.job);
    // countNonZero needs one channel; reshape(1) views the three-channel frame as one.
    EXPECT_EQ(cv::countNonZero(o.frame.reshape(1)), 0);
}

TEST(LogoOverlay, ProportionalLogoIsASquareOfTheBoxHeight)
{
    // 200 wide and 80 high, centred at (199, 139).
    Overlay o(EFFECT_LOGO, BoundingBox{100, 100, 179, 299});
    // The fake painter serves pictures from this map by path: 200 wide and 50 high.
    o.painter.pictures["wide.png"] = cv::Mat(50, 200, CV_8UC3, cv::Scalar(10, 200, 30));
    o.Param(1).text = "wide.png";
    o.Param(5).value = 1;
    DrawLogo(o.job);
    // layer->logo keeps the picture as scaled for drawing.
    EXPECT_EQ(o.layer->logo.size(), cv::Size(80, 80));
    // Centred on (199, 139).
    EXPECT_EQ(fixtures::ChangedBox(o.frame, cv::Mat(300, 400, CV_8UC3, cv::Scalar::all(0))), cv::Rect(159, 99, 80, 80));
    // Without it the picture keeps its proportions, scaled.
    o.Param(5).value = 0;
    // At a 50 % scale the 200 x 50 picture becomes 100 x 25.
    o.Param(4).value = 50;
    // Clears the first drawing so it cannot be mistaken for the second one.
    o.frame.setTo(0);
    DrawLogo(o.job);
    EXPECT_EQ(o.layer->logo.size(), cv::Size(100, 25));
}

TEST(LogoOverlay, MissingPictureDrawsNothingAndKeepsItsPath)
{
    // None of these paths is in the fake painter's map.
    for (const char* path : {"No image", "", "/nowhere/logo.png"}) {
        SCOPED_TRACE(path);
        Overlay o(EFFECT_LOGO, BoundingBox{100, 100, 179, 299});
        o.Param(1).text = path;
        DrawLogo(o.job);
        EXPECT_EQ(cv::countNonZero(o.frame.reshape(1)), 0);
        EXPECT_EQ(o.Param(1).text, path);
    }
}

TEST(LogoOverlay, TransparentPartsShowTheFrame)
{
    cv::Mat frame(4, 4, CV_8UC3, cv::Scalar(0, 0, 200));
    cv::Mat picture(2, 3, CV_8UC4, cv::Scalar(255, 0, 0, 255));
    picture.at<cv::Vec4b>(0, 0) = cv::Vec4b(255, 0, 0, 0);
    picture.at<cv::Vec4b>(1, 1) = cv::Vec4b(255, 0, 0, 128);
    // The 3-column picture goes at x = 2, y = 1, so its third column would land on column 4.
    PastePicture(frame, picture, 2, 1);   // one column falls outside
    // Alpha 0: the frame's pixel is unchanged.
    EXPECT_EQ(frame.at<cv::Vec3b>(1, 2), cv::Vec3b(0, 0, 200));
    EXPECT_EQ(frame.at<cv::Vec3b>(1, 3), cv::Vec3b(255, 0, 0));
    // Alpha 128: blue 255 * 128 / 255 = 128, red 200 * 127 / 255 = 99.6, rounded to 100.
    EXPECT_EQ(frame.at<cv::Vec3b>(2, 3), cv::Vec3b(128, 0, 100));
    // Row 0 lies above the picture.
    EXPECT_EQ(frame.at<cv::Vec3b>(0, 3), cv::Vec3b(0, 0, 200));
}

}
}
