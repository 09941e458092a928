/*
 * Follows an object's box centre from frame N to N + 1 with a correlation filter on plane 0 and
 * shifts the polygon by the displacement found. The filter and its patch side last across the
 * steps of a run. Each step tracks at the patch around the current box centre, then updates the
 * filter at the moved patch. Any exception drops the filter before it passes on.
 */
#include "tracking/TargetTracker.h"

#include <algorithm>
#include <cmath>

#include "kernels/Kernels.h"
#include "geometry/VertexList.h"

namespace ombrelix {

int TargetTracker::PatchSideFor(int area, int width, int height)
{
    // Example: area 1000 gives 1000 / pi = 318.3, its square root is 17.84, doubled 35.68,
    // truncated to 35.
    const int side = static_cast<int>(2.0 * std::sqrt(area / 3.141592653589793));
    return std::min(side, std::min(width, height));
}

void TargetTracker::Stop()
{
    mosseTracker.reset();
}

bool TargetTracker::Step(const TrackingFrames& frames, const TrackedObject& object, VertexList& out)
{
    // A filter that failed half-way is not trusted again.
    try {
        return Follow(frames, object, out);
    } catch (...) {
        mosseTracker.reset();
        throw;
    }
}

bool TargetTracker::Follow(const TrackingFrames& frames, const TrackedObject& object, VertexList& out)
{
    const int W = frames.width, H = frames.height;
    float cx = 0, cy = 0;
    object.polygon.GetBoxCentre(cx, cy);
    if (cx < 0 || cx >= W || cy < 0 || cy >= H) {
        mosseTracker.reset();
        return false;
    }
    if (!mosseTracker) {
        object.Mask().copyTo(largest);
        // This is computed only when a filter is built: later steps of the run keep this side even
        // if the object's size changes.
        mossePatchSide = PatchSideFor(selectLargestRegion(largest, largest), W, H);
    }
    // An empty object gives no patch to follow.
    const int side = mossePatchSide;
    if (side <= 0) {
        mosseTracker.reset();
        return false;
    }
    mosseCentre = cv::Point(static_cast<int>(cx), static_cast<int>(cy));
    const cv::Rect patch(mosseCentre.x - side / 2, mosseCentre.y - side / 2, side, side);
    // The planes are read in place: the filter copies the patches it needs.
    if (!mosseTracker) {
        const cv::Mat prev(H, W, CV_8UC1, const_cast<std::uint8_t*>(frames.prevPlanes[0]));
        mosseTracker = std::make_unique<MosseTracker>(prev, patch);
    }
    const cv::Mat grey(H, W, CV_8UC1, const_cast<std::uint8_t*>(frames.curPlanes[0]));
    int d[2] = {0, 0};
    if (!mosseTracker->Track(grey, d, patch)) {
        mosseTracker.reset();
        return false;
    }
    // The filter is updated at the moved patch so that the next step starts from where the target
    // was found.
    mosseCentre += cv::Point(d[0], d[1]);
    mosseTracker->Update(grey, cv::Rect(mosseCentre.x - side / 2, mosseCentre.y - side / 2, side, side));
    out = VertexList(out.buffer, object.polygon);
    out.Translate(static_cast<float>(d[0]), static_cast<float>(d[1]));
    return true;
}

}
