#pragma once
// What a tracking run needs of the canvas: the selected layer's mask on the frame shown,
// and a way to store the tracked mask as the canvas stores every new mask (the commands
// of a new key mask, one undo step). The canvas implements it; the tracking run of the
// main window calls it on the GUI thread only. A continuous run takes the input here,
// computes the step on the worker and comes back here to store the result; a one-frame
// step does all three at once (TrackObject).

#include <memory>

#include "geometry/VertexList.h"
#include "tracking/TrackingStep.h"

class LayerBuffer;

namespace ombrelix {

// The object of one step: the selected layer, read once, and a copy of its polygon on
// frame N (null when that layer has none there).
struct TrackingInput {
    int layerId = -1;
    std::unique_ptr<VertexList> polygon;
    LayerBuffer* buffer = nullptr;   // the layer's work buffer; the new polygon is bound to it
};

class TrackingCanvas {
public:
    virtual ~TrackingCanvas() = default;

    // Whether the selected layer's mask can be carried from frame to frame + 1.
    virtual bool CanTrack(int frame) const = 0;
    // A run of mode begins on the frame shown with the selected mask (the Rigid and
    // Affine methods cut their template here). False when there is no mask to start from.
    virtual bool StartTracking(int mode, TrackingStep& step) = 0;
    // The selected layer and a copy of its polygon on frame (the frame's masks are
    // loaded first).
    virtual TrackingInput TakeTrackingInput(int frame) = 0;
    // Stores polygon as the layer's key mask on frame, as one undo step.
    virtual void StoreTrackedMask(int layerId, int frame, std::unique_ptr<VertexList> polygon) = 0;

    // One whole step on the calling thread, from frame to frame + 1 of the selected
    // layer; how it ended (nothing is stored unless it is Tracked).
    StepStatus TrackObject(const TrackingFrames& frames, int frame, TrackingStep& step)
    {
        TrackingInput input = TakeTrackingInput(frame);
        if (!input.polygon)
            return StepStatus::NoObject;
        StepResult result = step.Step(frames, *input.polygon, input.buffer);
        if (result.Tracked())
            StoreTrackedMask(input.layerId, frame + 1, std::move(result.polygon));
        return result.status;
    }
};

}
