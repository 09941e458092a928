#pragma once
#include <cstdint>
#include <memory>

#include "tracking/Tracker.h"

class LayerBuffer;

namespace ombrelix {

// The trackers whose answer is a new mask bitmap (Deformable, region tracker). The
// polygon on frame N + 1 is rebuilt from that bitmap: its largest region, holes filled,
// outlined and simplified with a tolerance of 1 pixel (0 for objects under 2000 pixels).
// The rebuilding happens in a work buffer of this tracker; no layer's buffer is touched.
class MaskTracker : public Tracker {
public:
    static constexpr int kSimplifyArea = 2000;

    MaskTracker(int width, int height);
    ~MaskTracker() override;

    bool Step(const TrackingFrames& frames, const TrackedObject& object, VertexList& out) override;

    // The new mask of one step (width x height, 255 inside), owned by the tracker and
    // valid until its next call; all zero when nothing was found.
    virtual const std::uint8_t* TrackMask(const TrackingFrames& frames, const std::uint8_t* prevMask) = 0;

    // The polygon of the largest region of a frame-size mask, into out (its buffer and
    // id kept). False, leaving out alone, when the region is empty or too small to
    // outline.
    bool PolygonFromResult(const std::uint8_t* mask, VertexList& out);

protected:
    int width;
    int height;

private:
    std::unique_ptr<LayerBuffer> scratch;
};

}
