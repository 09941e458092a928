/*
 * Hands one tracking step to the tracker of the run's method, after checking the polygon, the
 * frame size and the shot-change gate in that order, and turns each outcome into a StepResult.
 * StartRun resets the gate and the per-run state before the chosen tracker starts; StopRun only
 * drops the Target filter. OpenCV exceptions and failed allocations are caught and become
 * failures; other exception types reach the caller.
 */
#include "tracking/TrackingStep.h"

#include <new>

#include "geometry/VertexList.h"
#include "tracking/EccTracker.h"
#include "tracking/GrabCutTracker.h"
#include "tracking/PyramidTracker.h"
#include "tracking/TargetTracker.h"

namespace ombrelix {

TrackerSet::TrackerSet(int width, int height)
    : pyramidTracker(std::make_unique<PyramidTracker>(width, height)),
      grabCutTracker(std::make_unique<GrabCutTracker>(width, height)),
      eccTracker(std::make_unique<EccTracker>(width, height, 0.001)),
      mosseTracker(std::make_unique<TargetTracker>())
{
}

TrackerSet::~TrackerSet() = default;

TrackingStep::TrackingStep(int w, int h) : width(w), height(h), trackers(w, h) {}

TrackingStep::~TrackingStep() = default;

Tracker* TrackingStep::TrackerFor(int mode)
{
    // Rigid and Affine share one tracker, which receives the mode at Start; modes 4 and 6 get
    // none, so their steps end Unsupported.
    switch (mode) {
    case TRACKING_TARGET:
        return trackers.mosseTracker.get();
    case TRACKING_DEFORMABLE:
        return trackers.grabCutTracker.get();
    case TRACKING_RIGID:
    case TRACKING_AFFINE:
        return trackers.eccTracker.get();
    case TRACKING_REGION:
        return trackers.pyramidTracker.get();
    default:
        return nullptr;
    }
}

bool TrackingStep::StartRun(int mode, const std::uint8_t* rgbShown, const VertexList& polygon)
{
    trackingMode = mode;
    gate.Restart();
    // The Target filter is dropped whatever the new mode, so a later Target run never continues an
    // old filter.
    trackers.mosseTracker->Stop();
    Tracker* tracker = TrackerFor(mode);
    if (tracker) {
        tracker->Stop();   // nothing of an earlier run is measured against
    }
    if (!tracker || polygon.GetCount() < 3 || !rgbShown) {
        return false;
    }
    try {
        const TrackedObject object(polygon, objectMask, width, height);
        return tracker->Start(rgbShown, object, mode);
    } catch (const cv::Exception&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void TrackingStep::StopRun()
{
    trackers.mosseTracker->Stop();
}

StepResult TrackingStep::Step(const TrackingFrames& frames, const VertexList& polygon, LayerBuffer* layerBuffer)
{
    StepResult result;
    if (polygon.GetCount() < 3) {
        result.status = StepStatus::NoObject;
        return result;
    }
    if (frames.width != width || frames.height != height || !frames.prevPlanes[0] || !frames.curPlanes[0]) {
        result.status = StepStatus::Unsupported;
        return result;
    }
    // The gate records this pair's difference even when the step then fails, so the next step's
    // rise is measured against it.
    if (!gate.Pass(frames.prevPlanes[0], frames.curPlanes[0], width, height)) {
        result.status = StepStatus::ShotChange;
        return result;
    }
    Tracker* tracker = TrackerFor(trackingMode);
    if (!tracker) {
        result.status = StepStatus::Unsupported;
        return result;
    }
    try {
        const TrackedObject object(polygon, objectMask, width, height);
        auto out = std::make_unique<VertexList>(polygon.GetObjectId(), layerBuffer);
        if (tracker->Step(frames, object, *out)) {
            // The tracker may reassign out from the object polygon, so the caller's buffer and the
            // object id are set again.
            out->buffer = layerBuffer;
            out->SetObjectId(polygon.GetObjectId());
            result.polygon = std::move(out);
            result.status = StepStatus::Tracked;
        } else {
            result.status = StepStatus::Lost;
        }
    } catch (const cv::Exception&) {
        result.status = StepStatus::Error;
    } catch (const std::bad_alloc&) {
        result.status = StepStatus::Error;
    }
    return result;
}

}
