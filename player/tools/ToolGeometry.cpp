/*
 * Computes the tools' pure arithmetic. It covers distances, the Shift square rule and hit radii.
 * It also covers the move box's handles and resize factors, rotation steps, body-drag rounding and
 * band limits. It ends with the magic-wand flood fill, which works on a scratch mask kept by the
 * caller between fills. Most functions truncate coordinate differences to whole pixels before
 * using them.
 */
#include "player/tools/ToolGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <opencv2/imgproc.hpp>

namespace ombrelix {

float PointDistance(float x1, float y1, float x2, float y2)
{
    // Truncation drops fractions. For points (0, 0) and (2.9, 3.9), dx is 2 and dy is 3, so the
    // distance is sqrt(13), about 3.61.
    const int dx = static_cast<int>(std::fabs(x1 - x2));
    const int dy = static_cast<int>(std::fabs(y1 - y2));
    return std::sqrt(static_cast<float>(dx) * dx + static_cast<float>(dy) * dy);
}

FloatPoint ApplySquareRule(float sx, float sy, float ex, float ey)
{
    const int w = static_cast<int>(ex - sx);
    const int h = static_cast<int>(ey - sy);
    // From a start of (10, 10) to a pointer at (20, 5), w is 10 and h is -5, which are opposite
    // signs, so the corner is (20, 0).
    const bool opposite = (w > 0 && h < 0) || (w < 0 && h > 0);
    return {ex, opposite ? sy - (ex - sx) : sy + (ex - sx)};
}

float ClosingRadius(int vertexHotRadius, double zoom)
{
    // A hot radius of 6 at zoom 2 gives 3 + 1.5 = 4.5 frame pixels.
    return static_cast<float>(vertexHotRadius / zoom + 1.5);
}

int PickRadius(int vertexHotRadius, double zoom)
{
    // Adding 0.5 and truncating rounds the value. A hot radius of 5 at zoom 2 gives 2.5 + 1.5 = 4.
    return static_cast<int>(vertexHotRadius / zoom + 1 + 0.5);
}

namespace {

struct Handle {
    float hx, hy;
    int kind;
    FloatPoint anchor;
};

// The eight handles in the order they are tried: corners and middles, top row first.
void BoxHandles(const BoundingBox& b, Handle (&handles)[8])
{
    // The handles sit at xMin + w / 2, while the anchors use xMin + (xMax - xMin) / 2. For a box
    // from 0 to 9, that gives a handle at 5 and an anchor at 4.
    const int w = b.xMax - b.xMin + 1;
    const int h = b.yMax - b.yMin + 1;
    const float midX = static_cast<float>(b.xMin + (b.xMax - b.xMin) / 2);
    const float midY = static_cast<float>(b.yMin + (b.yMax - b.yMin) / 2);
    const float x0 = static_cast<float>(b.xMin), x1 = static_cast<float>(b.xMax);
    const float y0 = static_cast<float>(b.yMin), y1 = static_cast<float>(b.yMax);
    const float hx = static_cast<float>(b.xMin + w / 2), hy = static_cast<float>(b.yMin + h / 2);
    // Each handle's anchor is the opposite corner or the opposite side's middle.
    handles[0] = {x0, y0, HANDLE_NW_SE, {x1, y1}};
    handles[1] = {hx, y0, HANDLE_N_S, {midX, y1}};
    handles[2] = {x1, y0, HANDLE_NE_SW, {x0, y1}};
    handles[3] = {x0, hy, HANDLE_W_E, {x1, midY}};
    handles[4] = {x1, hy, HANDLE_W_E, {x0, midY}};
    handles[5] = {x0, y1, HANDLE_NE_SW, {x1, y0}};
    handles[6] = {hx, y1, HANDLE_N_S, {midX, y0}};
    handles[7] = {x1, y1, HANDLE_NW_SE, {x0, y0}};
}

bool Reaches(const Handle& hd, float x, float y, double zoom)
{
    // Reach is 4 screen pixels on each axis after adding 0.5, measured as a square, not a circle.
    return std::fabs(x - hd.hx) * zoom + 0.5 < 4.0 && std::fabs(y - hd.hy) * zoom + 0.5 < 4.0;
}

}

HandleHit HitHandle(const BoundingBox& box, float x, float y, double zoom)
{
    Handle handles[8];
    BoxHandles(box, handles);
    for (int i = 0; i < 8; ++i)
        if (Reaches(handles[i], x, y, zoom))
            return {i + 1, handles[i].kind, handles[i].anchor};
    return {};
}

unsigned HandlesUnder(const BoundingBox& box, float x, float y, double zoom)
{
    Handle handles[8];
    BoxHandles(box, handles);
    unsigned under = 0;
    for (int i = 0; i < 8; ++i)
        if (Reaches(handles[i], x, y, zoom))
            under |= 1u << i;
    return under;
}

bool ResizeFactors(int kind, bool shift, FloatPoint anchor, FloatPoint last, float x, float y, float& sx,
                   float& sy)
{
    // Each factor is the new offset from the anchor divided by the previous offset. A zero
    // previous offset cannot divide, so the step is refused.
    const float px = last.x - anchor.x;
    const float py = last.y - anchor.y;
    switch (kind) {
    case HANDLE_NE_SW:
    case HANDLE_NW_SE:
        // With Shift held, a corner scales both axes by the x ratio alone, which keeps the
        // proportions.
        if (shift) {
            if (px == 0)
                return false;
            sx = sy = (x - anchor.x) / px;
            return true;
        }
        if (px == 0 || py == 0)
            return false;
        sx = (x - anchor.x) / px;
        sy = (y - anchor.y) / py;
        return true;
    case HANDLE_W_E:
        if (px == 0)
            return false;
        sx = (x - anchor.x) / px;
        // A side handle scales only its own axis unless Shift copies the factor to the other axis.
        sy = shift ? sx : 1.0f;
        return true;
    case HANDLE_N_S:
        if (py == 0)
            return false;
        sy = (y - anchor.y) / py;
        sx = shift ? sy : 1.0f;
        return true;
    default:
        return false;
    }
}

namespace {

double DirectionAngle(float cx, float cy, float x, float y)
{
    // Gives the angle to the horizontal between 0 and pi / 2, from the truncated absolute
    // differences. A zero horizontal difference counts as vertical.
    const int ax = static_cast<int>(std::fabs(x - cx));
    const int ay = static_cast<int>(std::fabs(y - cy));
    if (ax == 0)
        return M_PI / 2;
    return std::atan(static_cast<double>(ay) / static_cast<double>(ax));
}

}

double RotationStepAngle(float cx, float cy, float x1, float y1, float x2, float y2)
{
    const double t1 = DirectionAngle(cx, cy, x1, y1);
    const double t2 = DirectionAngle(cx, cy, x2, y2);
    // Points on the same side of the centre's row are separated by the difference of their angles.
    // Otherwise the angles add up across the row, which also covers a point lying exactly on the
    // row.
    const bool sameSide = (y1 > cy && y2 > cy) || (y1 < cy && y2 < cy);
    return sameSide ? std::fabs(t2 - t1) : t1 + t2;
}

double QuantiseRotation(double radians)
{
    // The cast truncates toward zero. For example, 0.01 radians becomes 11.46 steps, which
    // truncates to 11 steps, or about 0.0096 radians.
    return static_cast<int>(radians * 3600.0 / M_PI) * M_PI / 3600.0;
}

RotationStep ComputeRotationStep(float cx, float cy, float lastX, float lastY, float x, float y)
{
    RotationStep step;
    // Only the larger axis of the move is kept, and a tie keeps the vertical one.
    int dx = static_cast<int>(x - lastX);
    int dy = static_cast<int>(y - lastY);
    if (std::abs(dx) <= std::abs(dy))
        dx = 0;
    else
        dy = 0;
    // Moves under 2 pixels are ignored, and the last position stays, so small moves add up until
    // one counts.
    if (std::abs(dx) < 2 && std::abs(dy) < 2)
        return step;
    step.ignored = false;
    if (PointDistance(x, y, cx, cy) <= 3.0f || PointDistance(lastX, lastY, cx, cy) <= 3.0f) {
        step.nearCentre = true;
        return step;
    }
    const double a = RotationStepAngle(cx, cy, x, y, lastX, lastY);
    // The sign follows the direction of the move relative to the centre, so clockwise on screen
    // comes out positive.
    const bool negative = (dy > 0 && x <= cx) || (dy < 0 && x > cx) || (dx > 0 && y >= cy) || (dx < 0 && y < cy);
    step.angle = QuantiseRotation(negative ? -a : a);
    return step;
}

int DragPixels(int delta, double zoom)
{
    // Zoom 2 turns 7 into 3.5, which rounds to 4, and -7 into -4. A delta of 0 gives -0.5, which
    // truncates to 0.
    const double d = delta / zoom;
    return static_cast<int>(d > 0 ? d + 0.5 : d - 0.5);
}

void VertexSpan::Add(const Vertex& v)
{
    // The first vertex sets both ends of each axis.
    if (empty) {
        minX = maxX = v.x;
        minY = maxY = v.y;
        empty = false;
        return;
    }
    minX = std::min(minX, v.x);
    maxX = std::max(maxX, v.x);
    minY = std::min(minY, v.y);
    maxY = std::max(maxY, v.y);
}

int BandLimitedShift(int shift, float low, float high, float bandLow, float bandHigh)
{
    // When low is above high, or either is NaN, no limit applies.
    if (!(low <= high))
        return shift;
    // With a band from 0 to 100 and a span from 5 to 90, the allowed range is -5 to 10, so a shift
    // of 20 becomes 10. A span already at -3 gets a least shift of 0, so it cannot move further
    // left.
    const double least = std::min(0.0, std::ceil(static_cast<double>(bandLow) - low));
    const double most = std::max(0.0, std::floor(static_cast<double>(bandHigh) - high));
    return static_cast<int>(std::clamp(static_cast<double>(shift), least, most));
}

cv::Mat WandFill(const std::uint8_t* rgb, int width, int height, int seedX, int seedY, int sensitivity,
                 bool smooth, WandScratch& scratch, cv::Rect* filledBox)
{
    if (filledBox)
        *filledBox = cv::Rect();
    if (width <= 0 || height <= 0)
        return cv::Mat();
    cv::Mat& mask = scratch.mask;
    // A different frame size recreates and zeroes the mask. Otherwise only the area the last fill
    // marked is cleared.
    if (mask.rows != height + 2 || mask.cols != width + 2 || mask.type() != CV_8UC1) {
        mask.create(height + 2, width + 2, CV_8UC1);
        mask.setTo(0);
    } else if (!scratch.marked.empty()) {
        // The offset of one skips the border that floodFill's mask needs around the frame.
        mask(scratch.marked + cv::Point(1, 1)).setTo(0);
    }
    scratch.marked = cv::Rect();
    cv::Mat filled = mask(cv::Rect(1, 1, width, height));
    // A seed outside the frame, or no pixel data, returns the cleared view without filling.
    if (!rgb || seedX < 0 || seedY < 0 || seedX >= width || seedY >= height)
        return filled;
    cv::Mat frame(height, width, CV_8UC3, const_cast<std::uint8_t*>(rgb));
    if (smooth) {
        cv::Mat blurred;
        cv::GaussianBlur(frame, blurred, cv::Size(3, 3), 0);
        frame = blurred;
    }
    // Lowering every value by one with saturation changes a comparison with the seed
    // only where 0 meets 1 + sensitivity; the range of such a channel is widened by one
    // on that side instead, so the frame needs no lowered copy.
    const int s = std::max(sensitivity, 0);
    const cv::Vec3b seed = frame.at<cv::Vec3b>(seedY, seedX);
    cv::Scalar lo, up;
    for (int c = 0; c < 3; ++c) {
        lo[c] = s;
        up[c] = s;
        // For example, with s at 10 and a seed channel of 0, the lowered values 0 and 10 match a
        // pixel of 11, so the upper range becomes 11. A seed of 11 likewise widens the lower range
        // to reach 0.
        if (seed[c] == 0)
            up[c] = s + 1;
        else if (seed[c] == s + 1)
            lo[c] = s + 1;
    }
    cv::Rect box;
    // These flags set 4-connectivity and compare against the seed only. They also write 255 into
    // the mask and leave the frame untouched.
    cv::floodFill(frame, mask, cv::Point(seedX, seedY), cv::Scalar(), &box, lo, up,
                  4 | cv::FLOODFILL_FIXED_RANGE | cv::FLOODFILL_MASK_ONLY | (255 << 8));
    // The filled box is kept so the next fill clears only this area.
    scratch.marked = box;
    if (filledBox)
        *filledBox = box;
    return filled;
}

}
