/*
 * Drives FrameRenderer through the Scene fixture and compares its frames with pixels computed in
 * the test. The tests cover which layers change the frame, the order of overlapping objects and of
 * a layer's effects, replicated edge pixels in the 64-pixel border, clamping of out-of-range
 * values, the handling of an effect that throws, and text overlays drawn through FakePainter. The
 * last group calls RenderMaskOverlay and RenderMasksOnly directly on the 8 × 6 frame of
 * OverlayScene, whose masks stay owned by the scene while the input points at their bytes.
 */
#include "effects/FrameRenderer.h"

#include <stdexcept>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "FakePainter.h"
#include "RenderFixture.h"
#include "kernels/ColourKernels.h"

namespace ombrelix {
namespace {

using fixtures::BoxOf;
using fixtures::EllipseMask;
using fixtures::FakePainter;
using fixtures::LayerWith;
using fixtures::Scene;
using fixtures::TexturedFrame;

constexpr int kW = 240, kH = 180;

// Checks the sizes first, because norm needs two images of the same size.
bool Same(const cv::Mat& a, const cv::Mat& b)
{
    return a.size() == b.size() && cv::norm(a, b, cv::NORM_INF) == 0;
}

void Set(VO& layer, int id, int position, int value)
{
    layer.slots[static_cast<std::size_t>(id)].params[static_cast<std::size_t>(position)].value = value;
}

// Takes x before y, the reverse of Mat::at.
cv::Vec3b At(const cv::Mat& m, int x, int y)
{
    return m.at<cv::Vec3b>(y, x);
}

// ---------------------------------------------------------------------------------------
// Which objects get effects, and in which order.

TEST(RenderEffects, FramesWithoutVisibleEffectsComeOutUnchanged)
{
    const cv::Mat frame = TexturedFrame(kW, kH);
    const cv::Mat mask = EllipseMask(kW, kH, {120, 90}, {40, 30});
    auto fill = LayerWith(1, EFFECT_FILL);
    auto hidden = LayerWith(2, EFFECT_FILL);
    {
        Scene none(frame);
        EXPECT_TRUE(Same(none.Render(), frame));
    }
    Scene scene(frame);
    // A hidden layer's effect leaves the frame unchanged.
    scene.Add(mask, *hidden).hidden = true;
    EXPECT_TRUE(Same(scene.Render(), frame));
    // A layer whose only effect is "Flip" with both boxes clear produces nothing.
    auto flip = LayerWith(3, EFFECT_FLIP);
    Set(*flip, EFFECT_FLIP, 7, 0);
    Set(*flip, EFFECT_FLIP, 8, 0);
    scene.Add(mask, *flip);
    EXPECT_TRUE(Same(scene.Render(), frame));
    // "Blend" 255 lets the whole frame show through.
    Set(*fill, EFFECT_FILL, 4, 255);
    scene.Add(mask, *fill);
    EXPECT_TRUE(Same(scene.Render(), frame));
}

TEST(RenderEffects, BoxOutsideTheFrameGetsNoPixelEffectsButItsOverlays)
{
    const cv::Mat frame = TexturedFrame(kW, kH);
    auto layer = LayerWith(1, EFFECT_FILL);
    layer->slots[EFFECT_FRAME_NUMBER].enabled = 1;
    Scene scene(frame);
    // The polygon's box lies right of the frame; its bitmap is empty there.
    scene.Add(cv::Mat::zeros(kH, kW, CV_8UC1), *layer, BoundingBox{kW + 10, 20, 60, kW + 50});
    FakePainter painter;
    FrameRenderer renderer;
    renderer.SetOverlayPainter(&painter);
    // Frame index 4 is drawn as frame number "5".
    scene.Render(renderer, 4);
    ASSERT_EQ(painter.drawn.size(), 1u);
    EXPECT_EQ(painter.drawn[0].text, "5");
    // Centred on the unclamped box: cx = (250 + 290) / 2 = 270, text 10 wide.
    EXPECT_EQ(painter.drawn[0].x, 265);
}

TEST(RenderEffects, ObjectAtTheEdgeSeesReplicatedEdgePixels)
{
    const cv::Mat frame = TexturedFrame(kW, kH);
    // The ellipse near the corner makes the grown box extend past the frame, so the renderer must
    // use the replicated border.
    const cv::Mat mask = EllipseMask(kW, kH, {10, 12}, {30, 25});
    auto layer = LayerWith(1, EFFECT_BLUR);
    Set(*layer, EFFECT_BLUR, 7, 30);
    Scene scene(frame);
    scene.Add(mask, *layer);
    const cv::Mat out = scene.Render();

    const BoundingBox b = BoxOf(mask);
    cv::Mat bordered;
    cv::copyMakeBorder(frame, bordered, 64, 64, 64, 64, cv::BORDER_REPLICATE);
    const cv::Rect box(b.xMin, b.yMin, b.xMax - b.xMin + 129, b.yMax - b.yMin + 129);
    cv::Mat crop = bordered(box).clone();
    // 61 = 2 × 30 + 1 for the blur value 30.
    cv::GaussianBlur(crop, crop, cv::Size(61, 61), 0, 0, cv::BORDER_REPLICATE);
    cv::Mat expected = frame.clone();
    const cv::Rect inFrame = (box - cv::Point(64, 64)) & cv::Rect(0, 0, kW, kH);
    // Only the part of the blurred crop inside the frame and under the mask is copied back.
    crop(inFrame - (box.tl() - cv::Point(64, 64))).copyTo(expected(inFrame), mask(inFrame));
    EXPECT_TRUE(Same(out, expected));
}

TEST(RenderEffects, HigherObjectsStartFromTheUntouchedFrameAndEndOnTop)
{
    const cv::Mat frame = TexturedFrame(kW, kH);
    const cv::Mat lower = EllipseMask(kW, kH, {100, 90}, {50, 40});
    const cv::Mat upper = EllipseMask(kW, kH, {140, 90}, {50, 40});
    auto fill = LayerWith(1, EFFECT_FILL);
    Set(*fill, EFFECT_FILL, 7, 0xFF0000);
    auto negative = LayerWith(2, EFFECT_NEGATIVE);
    auto original = LayerWith(3, EFFECT_ORIGINAL);

    Scene scene(frame);
    scene.Add(lower, *fill);
    scene.Add(upper, *negative);
    const cv::Mat out = scene.Render();
    const cv::Vec3b f = At(frame, 120, 90);
    // In the overlap the upper effect is computed from the frame, not from the red fill.
    EXPECT_EQ(At(out, 120, 90), cv::Vec3b(255 - f[0], 255 - f[1], 255 - f[2]));
    // Inside only the lower ellipse: the red fill.
    EXPECT_EQ(At(out, 60, 90), cv::Vec3b(255, 0, 0));
    const cv::Vec3b g = At(frame, 180, 90);
    // Inside only the upper ellipse: the negative of the frame.
    EXPECT_EQ(At(out, 180, 90), cv::Vec3b(255 - g[0], 255 - g[1], 255 - g[2]));

    // "Original" on the upper layer restores the frame inside its mask.
    Scene restored(frame);
    restored.Add(lower, *fill);
    restored.Add(upper, *original);
    const cv::Mat back = restored.Render();
    EXPECT_EQ(At(back, 120, 90), f);
    EXPECT_EQ(At(back, 60, 90), cv::Vec3b(255, 0, 0));
}

TEST(RenderEffects, BorderOnlyLimitsTheEffectToTheBand)
{
    const cv::Mat frame = TexturedFrame(kW, kH);
    const cv::Mat mask = EllipseMask(kW, kH, {120, 90}, {60, 50});
    auto layer = LayerWith(1, EFFECT_FILL);
    Set(*layer, EFFECT_FILL, 7, 0x00FF00);
    Set(*layer, EFFECT_FILL, 1, 1);    // border only
    Set(*layer, EFFECT_FILL, 2, 6);    // radius
    Scene scene(frame);
    scene.Add(mask, *layer);
    const cv::Mat out = scene.Render();
    EXPECT_EQ(At(out, 120, 90), At(frame, 120, 90));     // deep inside
    EXPECT_EQ(At(out, 20, 20), At(frame, 20, 20));       // far outside
    // (60, 90) is the ellipse's left edge; (57, 90) lies 3 pixels outside it, within the radius of
    // 6, so both take the fill.
    EXPECT_EQ(At(out, 60, 90), cv::Vec3b(0, 255, 0));    // on the border
    EXPECT_EQ(At(out, 57, 90), cv::Vec3b(0, 255, 0));    // just outside it
}

TEST(RenderEffects, EachBlendSoftensTheMaskLeftByTheOneBefore)
{
    const cv::Mat frame = TexturedFrame(kW, kH);
    const cv::Mat mask = EllipseMask(kW, kH, {120, 90}, {40, 20});
    auto layer = LayerWith(1, EFFECT_FILL);
    layer->slots[EFFECT_NEGATIVE].enabled = 1;
    for (int id : {EFFECT_FILL, EFFECT_NEGATIVE}) {
        // Position 4 at 0 lets none of the frame show through; position 3's 5 is the value both
        // blends pass to blendThroughMask.
        Set(*layer, id, 3, 5);
        Set(*layer, id, 4, 0);
    }
    Set(*layer, EFFECT_FILL, 7, 0x2080FF);
    Scene scene(frame);
    scene.Add(mask, *layer);
    const cv::Mat out = scene.Render();

    // "Negative" (list row 12) runs before "Fill" (row 18); each blend softens the mask
    // the one before left.
    const BoundingBox b = BoxOf(mask);
    // The ellipse spans x 80..160 and y 70..110, so the grown box (16..224, 6..174) fits in the
    // frame, and frame coordinates need no border.
    const cv::Rect box(b.xMin - 64, b.yMin - 64, b.xMax - b.xMin + 129, b.yMax - b.yMin + 129);
    cv::Mat expected = frame.clone();
    cv::Mat region = expected(box);
    // One mask is passed to both blends, so the second sees what the first left.
    cv::Mat m = mask(box).clone();
    cv::Mat crop = frame(box).clone();
    cv::bitwise_not(crop, crop);
    blendThroughMask(crop, m, region, 5, 0, 0, 0, box.height - 1, box.width - 1);
    crop.setTo(cv::Scalar(0x20, 0x80, 0xFF));
    blendThroughMask(crop, m, region, 5, 0, 0, 0, box.height - 1, box.width - 1);
    EXPECT_TRUE(Same(out, expected));
}

TEST(RenderEffects, ZoomedObjectLeavingTheBorderedFrameChangesNothing)
{
    const cv::Mat frame = TexturedFrame(kW, kH);
    const cv::Mat mask = EllipseMask(kW, kH, {120, 90}, {30, 20});
    auto layer = LayerWith(1, EFFECT_ZOOM);
    // A shift of 500 moves the whole enlarged object out of the bordered frame, leaving nothing to
    // draw.
    Set(*layer, EFFECT_ZOOM, 9, 500);
    Scene scene(frame);
    scene.Add(mask, *layer);
    EXPECT_TRUE(Same(scene.Render(), frame));
    // A smaller shift keeps part of the enlarged object, cut at the bordered frame's edge.
    Set(*layer, EFFECT_ZOOM, 9, 150);
    const cv::Mat out = scene.Render();
    EXPECT_FALSE(Same(out, frame));
    // Shifted by 150, the enlarged object no longer covers the ellipse's centre, which keeps the
    // frame's pixel.
    EXPECT_EQ(At(out, 120, 90), At(frame, 120, 90));
}

// ---------------------------------------------------------------------------------------
// Values out of the catalogue's ranges are used as the nearest value in range.

TEST(RenderEffects, ValuesOutOfRangeActAsTheNearestValueInRange)
{
    struct Case {
        int id, position, stored, inRange;
    } cases[] = {
        {EFFECT_PIXELIZE, 7, 0, 1},        {EFFECT_PIXELIZE, 7, 900, 50},   {EFFECT_BLUR, 7, -4, 3},
        {EFFECT_ZOOM, 7, 0, 100},          {EFFECT_ZOOM, 9, -9000, -500},   {EFFECT_FILL, 4, 999, 255},
        {EFFECT_FILL, 3, -6, 0},           {EFFECT_FILL, 2, -3, 0},         {EFFECT_HATCHING, 11, 0, 1},
        {EFFECT_HATCHING, 12, -1, 1},      {EFFECT_EDGES, 7, 0, 1},         {EFFECT_ADJUST_COLOR, 8, 128, 127},
        {EFFECT_CARTOON, 7, 0, 10},        {EFFECT_SKETCH, 8, 0, 1},        {EFFECT_NEON, 7, 500, 127},
    };
    const cv::Mat frame = TexturedFrame(kW, kH);
    const cv::Mat mask = EllipseMask(kW, kH, {120, 90}, {30, 25});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << EFFECT_NAMES[c.id] << " #" << c.position << " = " << c.stored);
        auto stored = LayerWith(1, c.id);
        auto clamped = LayerWith(2, c.id);
        // The radius only acts in border-only mode, so both layers switch that mode on.
        if (c.id == EFFECT_FILL && c.position == 2) {
            Set(*stored, c.id, 1, 1);
            Set(*clamped, c.id, 1, 1);
        }
        Set(*stored, c.id, c.position, c.stored);
        Set(*clamped, c.id, c.position, c.inRange);
        Scene a(frame), b(frame);
        a.Add(mask, *stored);
        b.Add(mask, *clamped);
        // Both renders start from the same seed, so effects drawing random numbers match.
        std::srand(3);
        const cv::Mat outA = a.Render();
        std::srand(3);
        const cv::Mat outB = b.Render();
        EXPECT_TRUE(Same(outA, outB));
    }
}

// ---------------------------------------------------------------------------------------
// A failing effect.

bool Throws(EffectJob& job)
{
    // Writes the crop before throwing, so a partly applied result would show as (9, 9, 9).
    job.crop.setTo(cv::Scalar(9, 9, 9));
    throw std::bad_alloc();
}

TEST(RenderEffects, FailingGuardedEffectIsSwitchedOffBeforeItIsReportedOnce)
{
    EffectTable table = DefaultEffectTable();
    table[EFFECT_SKETCH].apply = Throws;
    FrameRenderer renderer(table);
    const cv::Mat frame = TexturedFrame(kW, kH);
    const cv::Mat mask = EllipseMask(kW, kH, {80, 90}, {30, 25});
    const cv::Mat other = EllipseMask(kW, kH, {190, 90}, {30, 25});
    auto layer = LayerWith(1, EFFECT_SKETCH);
    layer->slots[EFFECT_FILL].enabled = 1;
    Set(*layer, EFFECT_FILL, 4, 0);
    Set(*layer, EFFECT_FILL, 7, 0x0000FF);
    auto second = LayerWith(2, EFFECT_NEGATIVE);
    Scene scene(frame);
    scene.Add(mask, *layer);
    scene.Add(other, *second);

    std::vector<std::pair<int, int>> reports;
    bool offWhenReported = false;
    auto report = [&](int layerId, int effectId) {
        reports.emplace_back(layerId, effectId);
        // Records whether the slot was already switched off when the report arrived.
        offWhenReported = layer->slots[EFFECT_SKETCH].enabled == 0;
    };
    const cv::Mat out = scene.Render(renderer, 0, report);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], std::make_pair(1, static_cast<int>(EFFECT_SKETCH)));
    EXPECT_TRUE(offWhenReported);
    // The rest of the frame is rendered: the later effect of the object and the other object.
    EXPECT_EQ(At(out, 80, 90), cv::Vec3b(0, 0, 255));
    const cv::Vec3b g = At(frame, 190, 90);
    EXPECT_EQ(At(out, 190, 90), cv::Vec3b(255 - g[0], 255 - g[1], 255 - g[2]));
    // The next frame does not fail again.
    scene.Render(renderer, 1, report);
    EXPECT_EQ(reports.size(), 1u);
}

// ---------------------------------------------------------------------------------------
// Overlays.

TEST(RenderEffects, OverlaysFollowEveryPixelEffectInListOrderAndSkipHiddenLayers)
{
    const cv::Mat frame = TexturedFrame(kW, kH);
    const cv::Mat mask = EllipseMask(kW, kH, {120, 90}, {40, 30});
    auto layer = LayerWith(1, EFFECT_TEXT);
    layer->slots[EFFECT_FRAME_NUMBER].enabled = 1;
    layer->slots[EFFECT_FILL].enabled = 1;
    Set(*layer, EFFECT_FILL, 4, 0);
    auto hidden = LayerWith(2, EFFECT_TEXT);
    Scene scene(frame);
    scene.Add(mask, *layer);
    scene.Add(mask, *hidden).hidden = true;
    FakePainter painter;
    FrameRenderer renderer;
    renderer.SetOverlayPainter(&painter);
    const cv::Mat out = scene.Render(renderer, 0);
    // The layer's text comes before its frame number, and the hidden layer draws nothing.
    ASSERT_EQ(painter.drawn.size(), 2u);
    EXPECT_EQ(painter.drawn[0].text, "Abc");
    EXPECT_EQ(painter.drawn[1].text, "1");
    // The text is drawn over the white fill, in its own colour.
    const FakePainter::Drawn& t = painter.drawn[0];
    // FakePainter fills the text's box with its colour, so a pixel just inside it shows that
    // colour.
    EXPECT_EQ(At(out, t.x + 1, t.y + 1), cv::Vec3b(0xFF, 0x80, 0xFF));
}

// ---------------------------------------------------------------------------------------
// Mask overlay and masks only.

struct OverlayScene {
    // Pure blue in the RGB channel order the tests use.
    cv::Mat frame = cv::Mat(6, 8, CV_8UC3, cv::Scalar(0, 0, 255));
    std::vector<cv::Mat> masks;
    RenderInput input;
    cv::Mat display = cv::Mat(6, 8, CV_8UC3);
    cv::Mat weights = cv::Mat(6, 8, CV_32FC1);
    cv::Mat out = cv::Mat(6, 8, CV_8UC3);

    void Add(cv::Rect r, cv::Scalar colour, bool hidden = false, int value = 255)
    {
        // Each mask covers the whole frame with the given value inside r; its box is r's inclusive
        // corners.
        cv::Mat m = cv::Mat::zeros(6, 8, CV_8UC1);
        m(r).setTo(value);
        masks.push_back(m);
        RenderMask rm;
        // Points at the pixel buffer of the Mat kept in masks, which copies of the header share.
        rm.maskBytes = masks.back().data;
        rm.box = BoundingBox{r.x, r.y, r.y + r.height - 1, r.x + r.width - 1};
        rm.hidden = hidden;
        rm.red = static_cast<uchar>(colour[0]);
        rm.green = static_cast<uchar>(colour[1]);
        rm.blue = static_cast<uchar>(colour[2]);
        input.masks.push_back(rm);
    }
    void Overlay(bool surfaces, bool contours, bool editing = false, float alpha = 0.5f)
    {
        input.frame = frame.data;
        input.width = 8;
        input.height = 6;
        RenderMaskOverlay(input, surfaces, contours, editing, alpha, display.data, weights.ptr<float>(), out.data);
    }
    cv::Mat MasksOnly()
    {
        input.width = 8;
        input.height = 6;
        // Filled with 7 so any pixel the function leaves unwritten shows.
        cv::Mat result(6, 8, CV_8UC3, cv::Scalar::all(7));
        RenderMasksOnly(input, result.data);
        return result;
    }
};

TEST(RenderMaskOverlay, SurfacesBlendContoursAreOpaque)
{
    OverlayScene s;
    s.Add(cv::Rect(1, 1, 5, 4), cv::Scalar(255, 0, 0));
    s.Overlay(true, true);
    EXPECT_EQ(At(s.out, 3, 2), cv::Vec3b(127, 0, 127));   // inner pixel: alpha 50 red over blue
    EXPECT_EQ(At(s.out, 1, 1), cv::Vec3b(255, 0, 0));     // contour
    EXPECT_EQ(At(s.out, 0, 0), cv::Vec3b(0, 0, 255));     // outside
    // The weight map holds the blend weight: alpha for surfaces, 1 for contours.
    EXPECT_FLOAT_EQ(s.weights.at<float>(2, 3), 0.5f);
    EXPECT_FLOAT_EQ(s.weights.at<float>(1, 1), 1.0f);

    s.Overlay(false, true);
    // Without surfaces the interior keeps the frame; only the contour pixel at the rect's far
    // corner is red.
    EXPECT_EQ(At(s.out, 3, 2), cv::Vec3b(0, 0, 255));
    EXPECT_EQ(At(s.out, 5, 4), cv::Vec3b(255, 0, 0));
    // While a mask is being drawn no contour is shown.
    s.Overlay(false, true, true);
    EXPECT_TRUE(Same(s.out, s.frame));
    EXPECT_TRUE(Same(s.display, s.frame));
}

TEST(RenderMaskOverlay, HigherLayersWinHiddenOnesAndNearlyFullBytesAreLeftOut)
{
    OverlayScene s;
    s.Add(cv::Rect(0, 0, 6, 6), cv::Scalar(255, 0, 0));
    s.Add(cv::Rect(3, 0, 5, 6), cv::Scalar(0, 255, 0));
    s.Add(cv::Rect(0, 0, 8, 6), cv::Scalar(9, 9, 9), true);
    // A mask byte of 254 is left out, so (0, 0) stays red.
    s.Add(cv::Rect(0, 0, 2, 2), cv::Scalar(50, 50, 50), false, 254);
    s.Overlay(true, false, false, 1.0f);
    // Alpha 1 shows each mask's pure colour; the green mask added later covers the red from x 3.
    EXPECT_EQ(At(s.out, 1, 3), cv::Vec3b(255, 0, 0));
    EXPECT_EQ(At(s.out, 4, 3), cv::Vec3b(0, 255, 0));
    EXPECT_EQ(At(s.out, 7, 3), cv::Vec3b(0, 255, 0));
    EXPECT_EQ(At(s.out, 0, 0), cv::Vec3b(255, 0, 0));

    const cv::Mat only = s.MasksOnly();
    EXPECT_EQ(At(only, 1, 3), cv::Vec3b(255, 0, 0));
    EXPECT_EQ(At(only, 4, 3), cv::Vec3b(0, 255, 0));
    EXPECT_EQ(At(only, 0, 0), cv::Vec3b(255, 0, 0));
    OverlayScene empty;
    // With no masks every pixel comes out black, overwriting the 7s.
    EXPECT_EQ(cv::countNonZero(empty.MasksOnly().reshape(1)), 0);
    empty.Overlay(true, true);
    EXPECT_TRUE(Same(empty.out, empty.frame));
}

TEST(RenderMaskOverlay, FrameEdgeIsNoContour)
{
    OverlayScene s;
    s.Add(cv::Rect(0, 0, 4, 6), cv::Scalar(255, 0, 0));
    s.Overlay(false, true);
    // Column 0 and the top and bottom rows touch only the frame's edge: no contour there;
    // column 3 borders the outside.
    EXPECT_EQ(At(s.out, 0, 3), cv::Vec3b(0, 0, 255));
    EXPECT_EQ(At(s.out, 3, 3), cv::Vec3b(255, 0, 0));
    EXPECT_EQ(At(s.out, 1, 0), cv::Vec3b(0, 0, 255));
}

}
}
