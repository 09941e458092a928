#pragma once
#include <cstdint>
#include <memory>

#include <opencv2/core.hpp>

#include "tracking/ShotChangeGate.h"
#include "tracking/Tracker.h"

class LayerBuffer;
class VertexList;

namespace ombrelix {

class EccTracker;
class TargetTracker;

// The tracking methods. The choice offers the first four; 4 to 6 are known to the
// dispatcher only: 4 (homography) and 6 (none) always fail a step.
enum TrackingMode : int {
    TRACKING_TARGET = 0,
    TRACKING_DEFORMABLE = 1,
    TRACKING_RIGID = 2,
    TRACKING_AFFINE = 3,
    TRACKING_HOMOGRAPHY = 4,
    TRACKING_REGION = 5,
    TRACKING_NONE = 6,
};

// How a step ended.
enum class StepStatus {
    Tracked,        // the polygon on frame N + 1 is in the result
    NoObject,       // the polygon given has fewer than three vertices
    ShotChange,     // the frame pair looks like a cut
    Lost,           // the tracker did not find the object (or found nothing to outline)
    Error,          // the tracker raised an error (OpenCV exception, memory)
    Unsupported,    // a method without a tracker, or frames of the wrong size
};

struct StepResult {
    StepStatus status = StepStatus::Lost;
    // On success: the new polygon, owned by the caller, bound to the layer buffer given
    // to Step and carrying the layer id of the polygon given. Null on failure.
    std::unique_ptr<VertexList> polygon;

    bool Tracked() const { return status == StepStatus::Tracked; }
};

// The trackers of an open video or image sequence, one per method family.
struct TrackerSet {
    std::unique_ptr<Tracker> pyramidTracker;    // region tracker (mode 5)
    std::unique_ptr<Tracker> grabCutTracker;    // Deformable (mode 1)
    std::unique_ptr<EccTracker> eccTracker;     // Rigid and Affine (modes 2, 3)
    std::unique_ptr<TargetTracker> mosseTracker; // Target (mode 0)

    TrackerSet(int width, int height);
    ~TrackerSet();
};

// The window-free core of one tracking step: it carries one layer's polygon from frame
// N to frame N + 1 with the method of the run, after the shot-change test.
//
// How a caller runs tracking:
//   TrackingStep step(W, H);                       // when a video or sequence opens
//   step.StartRun(mode, rgbShown, polygonShown);   // every continuous run and every
//                                                  // one-frame command
//   for each step N -> N + 1:
//       StepResult r = step.Step(frames, polygonOnN, layerBuffer);
//       if (!r.Tracked()) stop: nothing is to be stored;
//       else store r.polygon as the layer's key mask on N + 1 (one undo step);
//   step.StopRun();                                // after a one-frame step and when
//                                                  // a continuous run stops
//
// Copies and ownership: the step reads the frames and the polygon during the call only
// and keeps nothing of them but its own copies (the filled mask, the Target filter, the
// Rigid/Affine template and first polygon). It never writes the polygon, the frames or
// the layer buffer it is given: the object's mask is filled from the polygon into a
// bitmap of its own (so a hidden layer, whose buffer is not refreshed, is tracked from
// its real outline), and the new polygon is outlined in a work buffer of the tracker.
// On any failure the caller's data are exactly as they were and the result holds no
// polygon; the caller then records nothing (no undo step, no mask change).
//
// Threads: one thread at a time per TrackingStep (the GUI thread for one-frame steps,
// the worker for continuous runs); the step takes no lock and makes no toolkit or
// database call. Pass polygons and frames the calling thread owns (copies taken under
// the canvas's lock). The region tracker runs OpenMP loops inside the call, which end
// before it returns.
//
// Errors: every tracker call is guarded; an OpenCV exception or a failed allocation
// fails the step with StepStatus::Error and leaves the trackers usable.
class TrackingStep {
public:
    TrackingStep(int width, int height);
    ~TrackingStep();

    // A run of `mode` starts on the frame shown (packed RGB) with the selected polygon on
    // it: the shot-change test takes a fresh reference, a Target filter of an earlier run
    // is dropped, and the Rigid and Affine methods cut their template. Returns false when
    // the method cannot start on this object (its steps will then fail).
    bool StartRun(int mode, const std::uint8_t* rgbShown, const VertexList& polygon);

    // One step from frame N to N + 1 (see the class comment).
    StepResult Step(const TrackingFrames& frames, const VertexList& polygon, LayerBuffer* layerBuffer);

    // The run is over: the Target filter is dropped.
    void StopRun();

    // The method was changed or settings were applied: the next step takes a fresh
    // reference difference.
    void RestartGate() { gate.Restart(); }

    int Mode() const { return trackingMode; }
    const ShotChangeGate& Gate() const { return gate; }
    TrackerSet& Trackers() { return trackers; }
    int Width() const { return width; }
    int Height() const { return height; }

private:
    Tracker* TrackerFor(int mode);

    int width;
    int height;
    int trackingMode = TRACKING_TARGET;
    ShotChangeGate gate;
    TrackerSet trackers;
    cv::Mat objectMask;     // the polygon of frame N, filled when a tracker asks for it
};

}
