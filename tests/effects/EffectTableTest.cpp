// Every pixel effect through the renderer, with a hard mask and no blend: inside the mask
// the frame equals the operation computed here directly with OpenCV (or the pixel
// kernel it names) on the object's box grown by 64 pixels; outside it is unchanged.
#include "effects/EffectTable.h"

#include <cstdlib>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include "RenderFixture.h"
#include "kernels/ColourKernels.h"

namespace ombrelix {
namespace {

using fixtures::EllipseMask;
using fixtures::LayerWith;
using fixtures::Scene;
using fixtures::TexturedFrame;

constexpr int kWidth = 320, kHeight = 240;

cv::Scalar Rgb(int c)
{
    return cv::Scalar((c >> 16) & 255, (c >> 8) & 255, c & 255);
}

// The operation as computed independently: crop and mask in, the effect image (and,
// for "Zoom mask", the new mask and box) out.
struct Expected {
    cv::Mat crop;
    // Starts as the object's mask under the same box; only "Zoom mask" replaces it, and every
    // pixel whose byte here is 255 is copied into the expected frame.
    cv::Mat mask;
    cv::Rect box;   // in the coordinates of the frame bordered by 64 pixels
};
using Reference = std::function<void(Expected&)>;

// One test case: the effect id, the values written into the effect's own slot before rendering,
// and the reference that must give the same pixels.
struct Case {
    const char* name;
    int id;
    std::vector<std::pair<int, int>> values;   // parameter position, value
    Reference reference;
};

// Reference for "Neon": after an optional contrast change, the local standard deviation over 3 × 3
// windows of a box-blurred copy, stretched to 0..1 and scaled to bytes.
void Neon(Expected& e, int contrast)
{
    if (contrast != 0)
        adjustContrast(e.crop, static_cast<float>(contrast));
    cv::Mat f, m, q, d;
    e.crop.convertTo(f, CV_32FC3);
    cv::blur(f, f, cv::Size(3, 3));
    cv::blur(f, m, cv::Size(3, 3));
    // Variance is the mean of squares minus the square of the mean; rounding can make it slightly
    // negative, so it is clamped at 0 before the square root.
    cv::blur(f.mul(f), q, cv::Size(3, 3));
    cv::Mat v = q - m.mul(m);
    v = cv::max(v, 0.0);
    cv::sqrt(v, d);
    cv::normalize(d, d, 0, 1, cv::NORM_MINMAX);
    d.convertTo(e.crop, CV_8UC3, 255.0);
}

// Reference for "Cartoon": smooths a copy (halved unless full) with three rounds of paired
// bilateral filters, scales it back, then blackens the edges found in the unsmoothed crop.
void Cartoon(Expected& e, int simplify, int contours, bool full)
{
    const cv::Mat original = e.crop.clone();
    cv::Mat a, b;
    if (full)
        a = e.crop.clone();
    else
        cv::resize(e.crop, a, cv::Size(e.crop.cols / 2, e.crop.rows / 2), 0, 0, cv::INTER_LINEAR);
    b = a.clone();
    for (int i = 0; i < 3; ++i) {
        cv::bilateralFilter(b, a, 9, simplify + 2, simplify);
        cv::bilateralFilter(a, b, 9, simplify + 2, simplify);
    }
    cv::resize(a, e.crop, e.crop.size(), 0, 0, cv::INTER_LINEAR);
    cv::Mat g, lap;
    cv::cvtColor(original, g, cv::COLOR_BGR2GRAY);
    cv::medianBlur(g, g, 7);
    cv::Laplacian(g, lap, CV_8U, 5);
    cv::GaussianBlur(lap, lap, cv::Size(3, 3), 0);
    // Inverse threshold at 255 − contours: with 60, Laplacian values above 195 become 0 and are
    // painted black next, so a larger value marks more edges.
    cv::threshold(lap, lap, 255 - contours, 255, cv::THRESH_BINARY_INV);
    e.crop.setTo(cv::Scalar::all(0), lap == 0);
}

std::vector<Case> Cases()
{
    // Only the listed positions are changed; any other number a reference uses is what it expects
    // for the positions left unset.
    return {
        {"Original", EFFECT_ORIGINAL, {}, [](Expected&) {}},
        {"Hide", EFFECT_HIDE, {}, [](Expected& e) {
             cv::Mat out;
             // Telea inpainting with radius 3 over the masked pixels; only those pixels of the
             // result replace the crop.
             cv::inpaint(e.crop, e.mask, out, 3.0, cv::INPAINT_TELEA);
             out.copyTo(e.crop, e.mask);
         }},
        {"Pixelize", EFFECT_PIXELIZE, {{7, 7}}, [](Expected& e) {
             cv::Mat small;
             // Blocks per side are the side divided by 7, rounded: 229 gives lround(32.7) = 33;
             // shrinking linearly and enlarging by nearest neighbour makes the blocks.
             const cv::Size size(static_cast<int>(std::lround(e.crop.cols / 7.0)),
                                 static_cast<int>(std::lround(e.crop.rows / 7.0)));
             cv::resize(e.crop, small, size, 0, 0, cv::INTER_LINEAR);
             cv::resize(small, e.crop, e.crop.size(), 0, 0, cv::INTER_NEAREST);
         }},
        {"Blur", EFFECT_BLUR, {{7, 4}}, [](Expected& e) {
             // The 9 × 9 kernel is 2 × 4 + 1 for the value 4, as the 61 × 61 kernel is for 30 in
             // the renderer tests.
             cv::GaussianBlur(e.crop, e.crop, cv::Size(9, 9), 0, 0, cv::BORDER_REPLICATE);
         }},
        {"Desaturate", EFFECT_DESATURATE, {}, [](Expected& e) {
             cv::Mat g;
             cv::cvtColor(e.crop, g, cv::COLOR_RGB2GRAY);
             cv::cvtColor(g, e.crop, cv::COLOR_GRAY2RGB);
         }},
        {"Sepia", EFFECT_SEPIA, {}, [](Expected& e) { applySepia(e.crop); }},
        {"Dithering", EFFECT_DITHERING, {}, [](Expected& e) { ditherImage(e.crop); }},
        {"Adjust color", EFFECT_ADJUST_COLOR, {{7, -20}, {8, 30}}, [](Expected& e) {
             // Contrast from position 8 first, then position 7's value added with saturation, so
             // results stay in 0..255.
             adjustContrast(e.crop, 30.0f);
             cv::add(e.crop, cv::Scalar(-20, -20, -20), e.crop);
         }},
        {"Colorize", EFFECT_COLORIZE, {{7, 0x3080C0}}, [](Expected& e) {
             const double r = 0x30, g = 0x80, b = 0xC0;
             // Chroma of 0x3080C0 (48, 128, 192), rounded through the 0.5 in 128.5: Cr = 24 −
             // 53.59 − 15.61 + 128.5 → 83 and Cb = 96 − 8.10 − 42.41 + 128.5 → 173.
             const int cr = std::clamp(static_cast<int>(0.5 * r - 0.4187 * g - 0.0813 * b + 128.5), 0, 255);
             const int cb = std::clamp(static_cast<int>(0.5 * b - 0.1687 * r - 0.3313 * g + 128.5), 0, 255);
             cv::Mat ycc;
             cv::cvtColor(e.crop, ycc, cv::COLOR_RGB2YCrCb);
             std::vector<cv::Mat> planes;
             cv::split(ycc, planes);
             // Each pixel keeps its luma while both chroma planes take the chosen colour's values.
             planes[1].setTo(cr);
             planes[2].setTo(cb);
             cv::merge(planes, ycc);
             cv::cvtColor(ycc, e.crop, cv::COLOR_YCrCb2RGB);
         }},
        {"HSV", EFFECT_HSV, {{7, 40}, {8, 10}, {9, -20}}, [](Expected& e) { shiftHsv(e.crop, e.mask, 40, -20, 10); }},
        {"RGB", EFFECT_RGB, {{7, 10}, {8, -20}, {9, 30}}, [](Expected& e) {
             cv::add(e.crop, cv::Scalar(10, -20, 30), e.crop);
         }},
        {"Binarize", EFFECT_BINARIZE, {{7, 100}, {9, 0x102030}, {10, 0xF0E0D0}}, [](Expected& e) {
             cv::Mat g;
             cv::cvtColor(e.crop, g, cv::COLOR_RGB2GRAY);
             // Grey above 100 gets position 10's colour; every other pixel gets position 9's.
             cv::threshold(g, g, 100, 255, cv::THRESH_BINARY);
             e.crop.setTo(Rgb(0x102030));
             e.crop.setTo(Rgb(0xF0E0D0), g);
         }},
        {"Binarize adaptive", EFFECT_BINARIZE, {{7, 3}, {8, 1}}, [](Expected& e) {
             cv::Mat g;
             cv::cvtColor(e.crop, g, cv::COLOR_RGB2GRAY);
             cv::adaptiveThreshold(g, g, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY, 11, 3);
             e.crop.setTo(Rgb(0x000000));
             e.crop.setTo(Rgb(0xFFFFFF), g);
         }},
        {"Negative", EFFECT_NEGATIVE, {}, [](Expected& e) { e.crop = cv::Scalar::all(255) - e.crop; }},
        {"Edges", EFFECT_EDGES, {{7, 2}, {8, 30}, {9, 70}, {11, 0xFF0000}, {12, 0x0000FF}}, [](Expected& e) {
             cv::Mat g;
             cv::cvtColor(e.crop, g, cv::COLOR_RGB2GRAY);
             // Kernel side 5 is 2 × 2 + 1 for position 7; Canny thresholds 30 and 70 come from
             // positions 8 and 9; edges take position 11's colour and the rest position 12's.
             cv::GaussianBlur(g, g, cv::Size(5, 5), 0, 0, cv::BORDER_REPLICATE);
             cv::Canny(g, g, 30, 70, 3);
             e.crop.setTo(Rgb(0x0000FF));
             e.crop.setTo(Rgb(0xFF0000), g);
         }},
        {"Edges overlay", EFFECT_EDGES, {{10, 1}, {11, 0x00FF00}}, [](Expected& e) {
             cv::Mat g;
             cv::cvtColor(e.crop, g, cv::COLOR_RGB2GRAY);
             cv::GaussianBlur(g, g, cv::Size(7, 7), 0, 0, cv::BORDER_REPLICATE);
             cv::Canny(g, g, 20, 60, 3);
             // With position 10 set to 1 only edge pixels are painted and the rest of the crop is
             // kept.
             e.crop.setTo(Rgb(0x00FF00), g);
         }},
        {"Neon", EFFECT_NEON, {{7, 50}}, [](Expected& e) { Neon(e, 50); }},
        {"Cartoon", EFFECT_CARTOON, {{7, 15}, {8, 60}}, [](Expected& e) { Cartoon(e, 15, 60, false); }},
        {"Cartoon best quality", EFFECT_CARTOON, {{9, 1}}, [](Expected& e) { Cartoon(e, 20, 50, true); }},
        {"Sketch", EFFECT_SKETCH, {{7, 3}, {8, 2}, {9, 4}}, [](Expected& e) {
             cv::Mat grey, colour;
             cv::pencilSketch(e.crop, grey, colour, 34.0f, 0.2f, 0.04f);
             colour.copyTo(e.crop);
         }},
        {"Hatching", EFFECT_HATCHING, {{7, 0x2040F0}, {8, 10}, {9, 5}, {10, 7}, {11, 12}, {12, 3}, {13, 30}, {14, 10}, {15, 60}},
         [](Expected& e) {
             // Same seed as before rendering, so the kernel replays the random sequence the
             // renderer's hatching drew.
             std::srand(77);
             drawHatching(e.crop, e.mask, 0x2040F0, 12, 3, 30, 10, 10, 5, 7, 60);
         }},
        {"Fill", EFFECT_FILL, {{7, 0x102030}}, [](Expected& e) { e.crop.setTo(Rgb(0x102030)); }},
        {"Mean color", EFFECT_MEAN_COLOR, {}, [](Expected& e) { e.crop.setTo(cv::mean(e.crop, e.mask)); }},
        {"Flip both", EFFECT_FLIP, {}, [](Expected& e) { cv::flip(e.crop.clone(), e.crop, -1); }},
        {"Flip vertical", EFFECT_FLIP, {{8, 0}}, [](Expected& e) { cv::flip(e.crop.clone(), e.crop, 0); }},
        {"Flip horizontal", EFFECT_FLIP, {{7, 0}}, [](Expected& e) { cv::flip(e.crop.clone(), e.crop, 1); }},
        {"Zoom", EFFECT_ZOOM, {{7, 150}, {8, 0}, {9, 5}, {10, -3}}, [](Expected& e) {
             cv::Mat z;
             // Position 7 at 150 scales by 1.5 with rounding; a 200-pixel side becomes 300.
             const int zw = static_cast<int>(e.crop.cols * 1.5f + 0.5f), zh = static_cast<int>(e.crop.rows * 1.5f + 0.5f);
             cv::resize(e.crop, z, cv::Size(zw, zh), 0, 0, cv::INTER_CUBIC);
             // The window is centred in the enlarged image and moved by positions 9 and 10: for
             // 200 → 300 the centred offset 50 becomes 45 for x; with position 8 at 0 the mask and
             // box stay as they were.
             const int ox = static_cast<int>((zw - e.crop.cols) * 0.5 + 0.5) - 5;
             const int oy = static_cast<int>((zh - e.crop.rows) * 0.5 + 0.5) + 3;
             z(cv::Rect(ox, oy, e.crop.cols, e.crop.rows)).copyTo(e.crop);
         }},
        {"Zoom mask", EFFECT_ZOOM, {{7, 120}, {9, -7}, {10, 4}}, [](Expected& e) {
             // With position 8 left unset the mask is enlarged too (nearest neighbour keeps it
             // binary) and the box is scaled about its centre, then moved by −7 and +4.
             const float z = 1.2f;
             const int zw = static_cast<int>(e.crop.cols * z + 0.5f), zh = static_cast<int>(e.crop.rows * z + 0.5f);
             cv::Mat zc, zm;
             cv::resize(e.crop, zc, cv::Size(zw, zh), 0, 0, cv::INTER_CUBIC);
             cv::resize(e.mask, zm, cv::Size(zw, zh), 0, 0, cv::INTER_NEAREST);
             // Each corner moves away from the box centre by the factor: for box (200, 100, 140,
             // 130) and factor 2, X = (200 − 269.5) × 2 + 269.5 + 0.5 = 131.
             const double cx = e.box.x + (e.box.width - 1) / 2.0, cy = e.box.y + (e.box.height - 1) / 2.0;
             const int X = static_cast<int>((e.box.x - cx) * z + cx + 0.5);
             const int Y = static_cast<int>((e.box.y - cy) * z + cy + 0.5);
             e.crop = zc;
             e.mask = zm;
             e.box = cv::Rect(X - 7, Y + 4, zw, zh);
         }},
    };
}

TEST(PixelEffects, InsideTheMaskEqualTheOperationAndOutsideStays)
{
    const cv::Mat frame = TexturedFrame(kWidth, kHeight);
    const cv::Mat mask = EllipseMask(kWidth, kHeight, cv::Point(150, 110), cv::Size(50, 38));
    const BoundingBox b = fixtures::BoxOf(mask);
    // Box in bordered coordinates: xMin − 64 + 64 = xMin, and the width is xMax − xMin + 1 plus 64
    // on each side.
    const cv::Rect box(b.xMin, b.yMin, b.xMax - b.xMin + 129, b.yMax - b.yMin + 129);
    // The grown box must lie inside the unbordered frame, so cropping the frame directly equals
    // cropping the replicate-bordered frame.
    ASSERT_TRUE((cv::Rect(b.xMin - 64, b.yMin - 64, box.width, box.height) & cv::Rect(0, 0, kWidth, kHeight)) ==
                cv::Rect(b.xMin - 64, b.yMin - 64, box.width, box.height));
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        auto layer = LayerWith(1, c.id);
        for (auto [position, value] : c.values)
            layer->slots[static_cast<std::size_t>(c.id)].params[static_cast<std::size_t>(position)].value = value;
        Scene scene(frame);
        scene.Add(mask, *layer);
        // Seeds rand() so effects that draw random numbers match the reference, which reseeds the
        // same way.
        std::srand(77);
        const cv::Mat out = scene.Render();

        Expected e;
        e.box = box;
        e.crop = frame(box - cv::Point(64, 64)).clone();
        e.mask = mask(box - cv::Point(64, 64)).clone();
        c.reference(e);
        cv::Mat expected = frame.clone();
        // Only pixels whose mask byte is exactly 255 and that land inside the frame take the
        // reference's value; a zoomed box may reach past the frame.
        for (int y = 0; y < e.mask.rows; ++y)
            for (int x = 0; x < e.mask.cols; ++x) {
                const int fx = e.box.x + x - 64, fy = e.box.y + y - 64;
                if (e.mask.at<uchar>(y, x) == 255 && fx >= 0 && fy >= 0 && fx < kWidth && fy < kHeight)
                    expected.at<cv::Vec3b>(fy, fx) = e.crop.at<cv::Vec3b>(y, x);
            }
        cv::Mat diff;
        cv::absdiff(out, expected, diff);
        // reshape(1) views the three channels as one, so every differing channel byte is counted.
        EXPECT_EQ(cv::countNonZero(diff.reshape(1)), 0);
        // Each case changes something, so a skipped effect cannot pass.
        if (c.id != EFFECT_ORIGINAL) {
            EXPECT_GT(cv::norm(out, frame, cv::NORM_L1), 0.0);
        }
    }
}

}
}
