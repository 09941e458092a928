#pragma once
#include <cstdint>
#include <memory>

#include "geometry/Vertex.h"
#include "tracking/Tracker.h"

class LayerBuffer;

namespace ombrelix {

// How much of the frame a mask covers: its pixel count and its bounding box.
struct MaskExtent {
    int area = 0;
    BoundingBox box;
};

// Whether the object of a mask-tracking run is plainly lost, from the mask it started
// with and the mask a step found, in a frame of width x height. The rule is deliberately
// loose, so that an object that turns, bends or walks off by degrees keeps its run; it
// ends a run only when the new mask
//   - has shrunk below a tenth of the start mask's area (all but vanished),
//   - lies against the frame's border (within two pixels) with less than a quarter of
//     that area (collapsed against the edge, or all but gone out of the frame),
//   - has a box narrower or lower than a quarter of the start box's (a sliver), or
//   - has grown beyond four times that area, or its box beyond three times the start
//     box's width or height (it ran into the surroundings or a neighbour).
bool IsObjectLost(const MaskExtent& start, const MaskExtent& found, int width, int height);

// The trackers whose answer is a new mask bitmap (Deformable, region tracker). The
// polygon on frame N + 1 is rebuilt from that bitmap: its largest region, holes filled,
// outlined and simplified with a tolerance of 1 pixel (0 for objects under 2000 pixels).
// The rebuilding happens in a work buffer of this tracker; no layer's buffer is touched.
class MaskTracker : public Tracker {
public:
    static constexpr int kSimplifyArea = 2000;

    MaskTracker(int width, int height);
    ~MaskTracker() override;

    // A run starts: the object's mask is the reference of the rule that ends the run
    // when the object is lost (IsObjectLost).
    bool Start(const std::uint8_t* rgbShown, const TrackedObject& object, int mode) override;
    // One step; false, writing nothing, when no mask was found or the object is lost. A
    // step without a start takes its own frame N as the start.
    bool Step(const TrackingFrames& frames, const TrackedObject& object, VertexList& out) override;
    void Stop() override;

    // The new mask of one step (width x height, 255 inside), owned by the tracker and
    // valid until its next call; all zero when nothing was found.
    virtual const std::uint8_t* TrackMask(const TrackingFrames& frames, const std::uint8_t* prevMask) = 0;

    // The polygon of the largest region of a frame-size mask, into out (its buffer and
    // id kept). False, leaving out alone, when the region is empty or too small to
    // outline. extent, when given, receives the region's area and the polygon's box.
    bool PolygonFromResult(const std::uint8_t* mask, VertexList& out, MaskExtent* extent = nullptr);

protected:
    int width;
    int height;

private:
    std::unique_ptr<LayerBuffer> scratch;
    bool started = false;
    MaskExtent startExtent;   // the object's mask when the run started
};

}
