/*
 * Ends a mask-tracking run when the found mask strays too far from the start mask, and turns a
 * tracker's result bitmap into a polygon. Step calls the subclass's TrackMask and rebuilds the
 * polygon in the scratch buffer. If Start was never called, it takes the start extent from the
 * object. It writes out only when IsObjectLost lets the step pass.
 */
#include "tracking/MaskTracker.h"

#include "kernels/Kernels.h"
#include "geometry/VertexList.h"
#include "geometry/LayerBuffer.h"

namespace ombrelix {

bool IsObjectLost(const MaskExtent& start, const MaskExtent& found, int width, int height)
{
    // Sides count both end pixels and all values are long long, so the products with 10, 4 and 3
    // below cannot overflow.
    const auto side = [](int lo, int hi) { return static_cast<long long>(hi) - lo + 1; };
    const long long startArea = start.area, area = found.area;
    const long long startW = side(start.box.xMin, start.box.xMax), startH = side(start.box.yMin, start.box.yMax);
    const long long w = side(found.box.xMin, found.box.xMax), h = side(found.box.yMin, found.box.yMax);
    if (startArea <= 0 || startW <= 0 || startH <= 0) {
        return false;   // nothing to compare with
    }
    // The region tracker never reaches the frame's last column and row: a box within two
    // pixels of an edge lies against it.
    constexpr int kNear = 2;
    const bool onBorder = found.box.xMin < kNear || found.box.yMin < kNear || found.box.xMax >= width - kNear ||
                          found.box.yMax >= height - kNear;
    // Example: take a start area of 1000 with a 40 x 30 box. These are all lost: an area of 90
    // (900 < 1000), an area of 240 against the border (960 < 1000), a box 9 wide (36 < 40), an
    // area of 4001, or a box 121 wide.
    return 10 * area < startArea || (onBorder && 4 * area < startArea) || 4 * w < startW || 4 * h < startH ||
           area > 4 * startArea || w > 3 * startW || h > 3 * startH;
}

MaskTracker::MaskTracker(int w, int h) : width(w), height(h), scratch(std::make_unique<LayerBuffer>(w, h)) {}

MaskTracker::~MaskTracker() = default;

bool MaskTracker::PolygonFromResult(const std::uint8_t* mask, VertexList& out, MaskExtent* extent)
{
    VertexList rebuilt(scratch.get(), mask);
    // The mask is cut down to one region in place before outlining. A region of 2000 pixels or
    // more is simplified with a 1-pixel tolerance; a smaller one is not simplified.
    const int area = selectLargestRegion(scratch->maskImage, scratch->maskImage);
    if (area == 0 || !rebuilt.PolygonFromMask(area >= kSimplifyArea ? 1.0f : 0.0f)) {
        return false;
    }
    if (extent) {
        extent->area = area;
        extent->box = rebuilt.GetBoundingBox();
    }
    // The polygon is copied onto out's own buffer under out's id, so out changes only on success.
    VertexList result(out.buffer, rebuilt);
    result.SetObjectId(out.GetObjectId());
    out = std::move(result);
    return true;
}

bool MaskTracker::Start(const std::uint8_t*, const TrackedObject& object, int)
{
    started = false;
    const cv::Mat& mask = object.Mask();
    // The frame and mode are unused. The box comes from the polygon and the area from the mask; an
    // empty mask leaves the run unstarted.
    if (mask.cols != width || mask.rows != height) {
        return false;
    }
    startExtent.area = cv::countNonZero(mask);
    startExtent.box = object.polygon.GetBoundingBox();
    started = startExtent.area > 0;
    return started;
}

void MaskTracker::Stop()
{
    started = false;
}

bool MaskTracker::Step(const TrackingFrames& frames, const TrackedObject& object, VertexList& out)
{
    // TrackMask reads the mask as packed width x height bytes, hence the continuity and size
    // checks.
    if (!object.Mask().isContinuous() || object.Mask().cols != width || object.Mask().rows != height) {
        return false;
    }
    const std::uint8_t* result = TrackMask(frames, object.Mask().ptr<std::uint8_t>());
    if (!result) {
        return false;
    }
    VertexList found(out.GetObjectId(), out.buffer);
    MaskExtent extent;
    if (!PolygonFromResult(result, found, &extent)) {
        return false;
    }
    // A step without a start (a caller that steps at once) measures against its own
    // frame N.
    if (!started) {
        Start(nullptr, object, 0);
    }
    if (started && IsObjectLost(startExtent, extent, width, height)) {
        return false;
    }
    out = std::move(found);
    return true;
}

}
