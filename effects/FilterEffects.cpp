/*
 * Implements the filter and geometry pixel effects on job.crop, reading parameters from position 7
 * up. Most resize, blur or inpaint the crop in place and return true. Flip returns false when
 * neither direction is checked. Zoom's mask mode replaces crop, mask and box together with a
 * larger, re-placed picture.
 */
#include "effects/FilterEffects.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

namespace ombrelix {
namespace {

// Positions of the effects' own parameters (after the "General" group).
constexpr int kPixelSize = 7;
constexpr int kBlurRadius = 7;
constexpr int kFlipVertical = 7, kFlipHorizontal = 8;
constexpr int kZoomPercent = 7, kZoomMask = 8, kZoomShiftX = 9, kZoomShiftY = 10;

}

bool ApplyOriginal(EffectJob&)
{
    return true;
}

bool ApplyHide(EffectJob& job)
{
    cv::Mat filled;
    // Telea inpainting with radius 3 rebuilds the masked pixels from their surroundings; the
    // masked copy keeps every pixel outside the mask as it was.
    cv::inpaint(job.crop, job.mask, filled, 3.0, cv::INPAINT_TELEA);
    filled.copyTo(job.crop, job.mask);
    return true;
}

bool ApplyPixelize(EffectJob& job)
{
    const int size = std::max(1, job.Value(kPixelSize));
    const int w = job.crop.cols, h = job.crop.rows;
    // Block size turns into a reduced size: a 130 x 70 crop with size 20 gives lround(6.5) = 7 by
    // lround(3.5) = 4; linear down, nearest up, so each block repeats one averaged pixel.
    const int sw = std::max(1, static_cast<int>(std::lround(static_cast<double>(w) / size)));
    const int sh = std::max(1, static_cast<int>(std::lround(static_cast<double>(h) / size)));
    cv::Mat small;
    cv::resize(job.crop, small, cv::Size(sw, sh), 0, 0, cv::INTER_LINEAR);
    cv::resize(small, job.crop, cv::Size(w, h), 0, 0, cv::INTER_NEAREST);
    return true;
}

bool ApplyBlur(EffectJob& job)
{
    // Radius r gives an odd kernel 2r + 1, as GaussianBlur needs; radius 0 gives 1 x 1 and leaves
    // the crop unchanged, and sigma 0 is derived from the kernel size.
    const int k = 2 * std::max(0, job.Value(kBlurRadius)) + 1;
    cv::GaussianBlur(job.crop, job.crop, cv::Size(k, k), 0.0, 0.0, cv::BORDER_REPLICATE);
    return true;
}

bool ApplyFlip(EffectJob& job)
{
    const bool vertical = job.Value(kFlipVertical) != 0;
    const bool horizontal = job.Value(kFlipHorizontal) != 0;
    // With neither direction checked there is no image to blend back.
    if (!vertical && !horizontal)
        return false;
    // OpenCV flip codes: -1 flips both ways, 0 flips top to bottom, 1 flips left to right.
    const int code = vertical && horizontal ? -1 : (vertical ? 0 : 1);
    const cv::Mat source = job.crop.clone();
    cv::flip(source, job.crop, code);
    return true;
}

bool ApplyZoom(EffectJob& job)
{
    const float z = static_cast<float>(job.Value(kZoomPercent)) / 100.0f;
    const int shiftX = job.Value(kZoomShiftX);
    const int shiftY = job.Value(kZoomShiftY);
    const int w = job.crop.cols, h = job.crop.rows;
    // Percent becomes a factor and sizes round to nearest: a 200 x 100 crop at 150 gives 300 x
    // 150; at least 1 pixel each way.
    const int zw = std::max(1, static_cast<int>(static_cast<float>(w) * z + 0.5f));
    const int zh = std::max(1, static_cast<int>(static_cast<float>(h) * z + 0.5f));
    cv::Mat zoomed;
    cv::resize(job.crop, zoomed, cv::Size(zw, zh), 0, 0, cv::INTER_CUBIC);

    if (job.Value(kZoomMask) == 0) {
        // The object's own mask cuts the enlarged picture.
        const int ox = std::clamp(static_cast<int>((zw - w) * 0.5 + 0.5) - shiftX, 0, std::max(0, zw - w));
        const int oy = std::clamp(static_cast<int>((zh - h) * 0.5 + 0.5) - shiftY, 0, std::max(0, zh - h));
        zoomed(cv::Rect(ox, oy, std::min(w, zw), std::min(h, zh))).copyTo(job.crop);
        return true;
    }

    cv::Mat zoomedMask;
    // Nearest-neighbour resizing keeps the mask's values unblended.
    cv::resize(job.mask, zoomedMask, cv::Size(zw, zh), 0, 0, cv::INTER_NEAREST);
    const int x0 = job.box.x, y0 = job.box.y;
    const int x1 = job.box.x + job.box.width - 1, y1 = job.box.y + job.box.height - 1;
    const double cx = (x0 + x1) / 2.0, cy = (y0 + y1) / 2.0;
    // The box's left edge is scaled about its centre. With box x = 100 and width 200, cx = 199.5;
    // at 1.5 this gives -149.25 + 199.5 + 0.5, so X = 50, and the 300 wide picture then covers
    // 50..349 about the same centre.
    const int X = static_cast<int>((x0 - cx) * z + cx + 0.5);
    const int Y = static_cast<int>((y0 - cy) * z + cy + 0.5);
    int nx0 = X + shiftX, nx1 = X + zw - 1 + shiftX;
    int ny0 = Y + shiftY, ny1 = Y + zh - 1 + shiftY;
    // The last column and row of the frame bordered by kEffectMargin on both sides, where box
    // lives.
    const int right = job.frameWidth + 2 * kEffectMargin - 1;
    const int bottom = job.frameHeight + 2 * kEffectMargin - 1;
    // The moved picture lies wholly outside the bordered frame, so there is nothing to blend.
    if (nx0 > right || ny0 > bottom || nx1 < 0 || ny1 < 0)
        return false;
    int sx = 0, sy = 0;
    // A picture starting left of or above 0 is clipped by skipping its first sx columns and sy
    // rows.
    if (nx0 < 0) {
        sx = -nx0;
        nx0 = 0;
    }
    if (ny0 < 0) {
        sy = -ny0;
        ny0 = 0;
    }
    nx1 = std::min(nx1, right);
    ny1 = std::min(ny1, bottom);
    const cv::Rect cut(sx, sy, nx1 - nx0 + 1, ny1 - ny0 + 1);
    job.crop = zoomed(cut).clone();
    job.mask = zoomedMask(cut).clone();
    // The new box tells the caller where the new crop and mask go.
    job.box = cv::Rect(nx0, ny0, cut.width, cut.height);
    return true;
}

}
