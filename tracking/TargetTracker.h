#pragma once
#include <memory>

#include "tracking/MosseTracker.h"
#include "tracking/Tracker.h"

namespace ombrelix {

// The "Target" method: the object's box centre is followed by a correlation-filter
// tracker on plane 0 and the polygon is translated by the displacement found.
//
// The filter is built on frame N by the first step of a run (or the first after the
// target was lost) and updated after each successful step; its square patch has the
// side of the disc whose area is the object's largest region, at most the smaller frame
// dimension. The tracker is dropped when the box centre leaves the frame, when the
// target is lost and when the run stops.
class TargetTracker : public Tracker {
public:
    bool Step(const TrackingFrames& frames, const TrackedObject& object, VertexList& out) override;
    void Stop() override;

    // The filter of the current run; null between runs and after a loss.
    const MosseTracker* Filter() const { return mosseTracker.get(); }

    // Side of the square patch for an object of this many pixels in a width x height
    // frame: 2 sqrt(area / pi), truncated, at most min(width, height).
    static int PatchSideFor(int area, int width, int height);

    int mossePatchSide = 0;
    cv::Point mosseCentre;

private:
    bool Follow(const TrackingFrames& frames, const TrackedObject& object, VertexList& out);

    std::unique_ptr<MosseTracker> mosseTracker;
    cv::Mat largest;       // work copy of the mask for the patch side
};

}
