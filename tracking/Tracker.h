#pragma once
#include <cstdint>

#include <opencv2/core.hpp>

class VertexList;

// The common face of the tracking methods. A tracker carries one layer's mask from frame
// N to frame N + 1; TrackingStep picks the tracker of the chosen method, checks the frame
// pair first and guards every call (see TrackingStep.h, which is what callers use).
//
// Frames cross this interface as borrowed packed buffers (no row padding), valid for the
// duration of one call. A tracker copies what it needs to keep.

namespace ombrelix {

// The two frames of one step.
struct TrackingFrames {
    int width = 0;
    int height = 0;
    const std::uint8_t* rgbCur = nullptr;          // frame N + 1, R G B, width * 3 bytes a row
    const std::uint8_t* prevPlanes[3] = {};        // frame N: luma (or lightness), then chroma
    const std::uint8_t* curPlanes[3] = {};         // frame N + 1, same layout
};

// The object on frame N: its polygon and, on demand, the same polygon filled into a
// frame-size mask (8 bits, 255 inside, 0 outside; filled at the first call, in storage
// of the caller's). Both stay unchanged for the trackers.
class TrackedObject {
public:
    TrackedObject(const VertexList& outline, cv::Mat& storage, int width, int height)
        : polygon(outline), store(storage), w(width), h(height)
    {
    }
    const cv::Mat& Mask() const;

    const VertexList& polygon;

private:
    cv::Mat& store;
    int w, h;
    mutable bool filled = false;
};

class Tracker {
public:
    virtual ~Tracker() = default;

    // A run starts on the frame shown (packed RGB) with this object. mode is the
    // tracking method of the run (see TrackingMode in TrackingStep.h). Returns false
    // when the tracker cannot follow this object; the run's steps then fail.
    virtual bool Start(const std::uint8_t* rgbShown, const TrackedObject& object, int mode) { return true; }

    // One step. On success `out` holds the object's polygon on frame N + 1 (its layer
    // buffer and id are left to the caller) and the result is true; on failure the
    // result is false and `out` is left as it was. May throw cv::Exception, which fails
    // the step.
    virtual bool Step(const TrackingFrames& frames, const TrackedObject& object, VertexList& out) = 0;

    // The run is over: per-run state is dropped.
    virtual void Stop() {}
};

}
