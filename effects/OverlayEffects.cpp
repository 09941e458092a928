/*
 * Draws the per-object overlays (frame number, text and logo) around each object's bounding box,
 * reading each overlay's settings by index from the job's slot. Every drawing goes through the
 * job's painter, and nothing is drawn without one. Measure reduces the box to its centre and size.
 * OverlayPosition centres an item on that box and moves it by a percentage. The logo is resized
 * into the layer's own image each frame, then PastePicture copies it, or alpha-blends it when it
 * has four channels.
 */
#include "effects/OverlayEffects.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "effects/OverlayPainter.h"
#include "model/VO.h"

namespace ombrelix {
namespace {

// Parameter indices within each effect's slot, as passed to job.Value and job.Text.
constexpr int kNumberFont = 1, kNumberColour = 2, kNumberShiftX = 3, kNumberShiftY = 4;
constexpr int kText = 1, kTextFont = 2, kTextColour = 3, kTextShiftX = 4, kTextShiftY = 5, kTextScale = 6,
              kTextProportional = 7;
constexpr int kLogoPath = 1, kLogoShiftX = 2, kLogoShiftY = 3, kLogoScale = 4, kLogoProportional = 5;

struct Box {
    int cx, cy, width, height;
};

Box Measure(const BoundingBox& b)
{
    // The box is inclusive, so xMin 10 and xMax 19 give width 10 and centre 14 (integer division).
    return Box{(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2, b.xMax - b.xMin + 1, b.yMax - b.yMin + 1};
}

}

int OverlayPosition(int boxSize, int boxCentre, int size, int shiftPercent)
{
    // A shift of ±100 % moves the item by half the box's size plus half its own. For a box from 0
    // to 99 (centre 49, width 100), a 20-pixel item and a shift of 100: 120 * 100 / 200 = 60 and
    // 49 - 10 = 39, giving 99, so the item starts at the box's last column. With a shift of 0 the
    // result is 39.
    const double shifted = static_cast<double>(boxSize + size) * shiftPercent / 200.0;
    const float centred = static_cast<float>(boxCentre) - std::floor(static_cast<float>(size) / 2.0f);
    return static_cast<int>(shifted + static_cast<double>(centred) + 0.5);
}

void DrawFrameNumber(OverlayJob& job)
{
    if (!job.painter)
        return;
    const Box box = Measure(job.box);
    // The number shown is one-based.
    const std::string text = std::to_string(job.frameNumber + 1);
    job.painter->SetFont(job.Text(kNumberFont));
    const TextExtent extent = job.painter->MeasureText(text);
    // Centred on the box using the height above the baseline. The shifts here are whole pixels,
    // unlike the percentages that text and logo use.
    const float x = static_cast<float>(box.cx) - std::floor(static_cast<float>(extent.width) / 2.0f) +
                    static_cast<float>(job.Value(kNumberShiftX));
    const float y = static_cast<float>(box.cy) -
                    std::floor(static_cast<float>(extent.height - extent.descent) / 2.0f) +
                    static_cast<float>(job.Value(kNumberShiftY));
    job.painter->DrawText(job.frame, text, job.Value(kNumberColour), static_cast<int>(x), static_cast<int>(y));
}

void DrawTextOverlay(OverlayJob& job)
{
    if (!job.painter)
        return;
    const Box box = Measure(job.box);
    const std::string& text = job.Text(kText);
    OverlayPainter& painter = *job.painter;
    painter.SetFont(job.Text(kTextFont));
    const float scale = static_cast<float>(job.Value(kTextScale)) / 100.0f;
    int pw = 0, ph = 0;
    painter.GetFontPixelSize(pw, ph);
    int nw = 0, nh = 0;
    // When proportional, one factor scales both font dimensions so that the font height becomes
    // the box height times the scale. For a box 80 high at 50 % and a font height of 16, f = 40.5
    // / 16 ≈ 2.53, giving nh = 40.
    if (job.Value(kTextProportional) != 0) {
        // The text's height follows the box's height; a font without a height keeps its own.
        if (ph > 0) {
            const float f = static_cast<float>((static_cast<double>(static_cast<float>(box.height) * scale) + 0.5) /
                                               static_cast<double>(ph));
            nw = static_cast<int>(static_cast<float>(pw) * f);
            nh = static_cast<int>(static_cast<float>(ph) * f);
        }
    } else {
        // When not proportional, the font's own pixel size is scaled and rounded.
        nw = static_cast<int>(static_cast<float>(pw) * scale + 0.5f);
        nh = static_cast<int>(static_cast<float>(ph) * scale + 0.5f);
    }
    // A height that comes out as 0 leaves the font at its set size.
    if (nh > 0)
        painter.SetFontPixelSize(nw, nh);
    const TextExtent extent = painter.MeasureText(text);
    // Only the part above the baseline is centred vertically, as for the frame number.
    const int height = extent.height - extent.descent;
    const int x = OverlayPosition(box.width, box.cx, extent.width, job.Value(kTextShiftX));
    const int y = OverlayPosition(box.height, box.cy, height, job.Value(kTextShiftY));
    painter.DrawText(job.frame, text, job.Value(kTextColour), x, y);
}

void DrawLogo(OverlayJob& job)
{
    if (!job.painter || !job.layer)
        return;
    const std::string& path = job.Text(kLogoPath);
    cv::Mat picture;
    if (path.empty() || !job.painter->LoadImage(path, picture) || picture.empty())
        return;
    const Box box = Measure(job.box);
    const float scale = static_cast<float>(job.Value(kLogoScale)) / 100.0f;
    int w, h;
    // When proportional, the logo is a square whose side is the box height times the scale,
    // whatever the picture's own shape. A box 60 high at 50 % gives 30 × 30.
    if (job.Value(kLogoProportional) != 0) {
        w = h = static_cast<int>(static_cast<float>(box.height) * scale + 0.5f);
    } else {
        w = static_cast<int>(static_cast<float>(picture.cols) * scale + 0.5f);
        h = static_cast<int>(static_cast<float>(picture.rows) * scale + 0.5f);
    }
    // A scale that rounds to nothing draws nothing.
    if (w <= 0 || h <= 0)
        return;
    // Averaging when shrinking, bicubic when enlarging.
    const bool shrinking = w <= picture.cols && h <= picture.rows;
    cv::resize(picture, job.layer->logo, cv::Size(w, h), 0, 0, shrinking ? cv::INTER_AREA : cv::INTER_CUBIC);
    const int x = OverlayPosition(box.width, box.cx, w, job.Value(kLogoShiftX));
    const int y = OverlayPosition(box.height, box.cy, h, job.Value(kLogoShiftY));
    PastePicture(job.frame, job.layer->logo, x, y);
}

void PastePicture(cv::Mat& frame, const cv::Mat& picture, int x, int y)
{
    // Only an 8-bit three-channel frame and a three- or four-channel 8-bit picture are handled;
    // any other combination draws nothing.
    if (frame.type() != CV_8UC3 || (picture.type() != CV_8UC3 && picture.type() != CV_8UC4))
        return;
    const cv::Rect placed(x, y, picture.cols, picture.rows);
    const cv::Rect visible = placed & cv::Rect(0, 0, frame.cols, frame.rows);
    if (visible.empty())
        return;
    // The clipped area is mapped back into the picture, so x = -5 starts the copy at the picture's
    // column 5.
    const cv::Rect source(visible.x - x, visible.y - y, visible.width, visible.height);
    if (picture.channels() == 3) {
        picture(source).copyTo(frame(visible));
        return;
    }
    for (int row = 0; row < visible.height; ++row) {
        const std::uint8_t* s = picture.ptr<std::uint8_t>(source.y + row) + 4 * source.x;
        std::uint8_t* d = frame.ptr<std::uint8_t>(visible.y + row) + 3 * visible.x;
        for (int col = 0; col < visible.width; ++col, s += 4, d += 3) {
            // The fourth channel weighs picture against frame, rounded to nearest. For picture
            // 200, frame 100 and alpha 128: (25600 + 12700 + 127) / 255 = 150.
            const int a = s[3];
            for (int c = 0; c < 3; ++c)
                d[c] = static_cast<std::uint8_t>((s[c] * a + d[c] * (255 - a) + 127) / 255);
        }
    }
}

}
