// The canvas's part of tracking: the selected layer's mask on the frame shown goes to the
// tracking step as a copy, and a tracked mask comes back as the canvas's own new masks do
// (a new key mask and its change, one undo step).
#include "model/VOManager.h"
#include "player/CanvasEditor.h"
#include "player/tools/UndoStep.h"
#include "geometry/LayerBuffer.h"
#include "tracking/TrackingStep.h"

namespace ombrelix {

bool CanvasEditor::StartTracking(int mode, TrackingStep& step)
{
    if (mode == TRACKING_RIGID || mode == TRACKING_AFFINE)
        return StartEccTracking(step, mode == TRACKING_RIGID ? 1 : 2);
    return StartRunOnShownFrame(mode, step);
}

bool CanvasEditor::StartEccTracking(TrackingStep& step, int motionType)
{
    return StartRunOnShownFrame(motionType == 1 ? TRACKING_RIGID : TRACKING_AFFINE, step);
}

bool CanvasEditor::StartRunOnShownFrame(int mode, TrackingStep& step)
{
    LoadFrameMasks(currentFrame);
    std::lock_guard<std::mutex> lock(semaphore);
    static const VertexList none(-1, nullptr);
    const VertexList* mask = selectedMask;
    if (!mask || workingFrame.empty()) {
        // The method is set and the next step takes a fresh reference all the same.
        step.StartRun(mode, nullptr, none);
        return false;
    }
    return step.StartRun(mode, workingFrame.data(), *mask);
}

TrackingInput CanvasEditor::TakeTrackingInput(int frame)
{
    LoadFrameMasks(frame);
    std::lock_guard<std::mutex> lock(semaphore);
    TrackingInput input;
    input.layerId = GetSelectedLayer();
    const VertexList* mask = selectedMask;
    if (!mask || input.layerId == -1 || mask->GetObjectId() != input.layerId)
        return input;
    input.buffer = layerBuffers ? layerBuffers->Find(input.layerId) : mask->buffer;
    input.polygon = std::make_unique<VertexList>(input.buffer, *mask);
    return input;
}

void CanvasEditor::StoreTrackedMask(int layerId, int frame, std::unique_ptr<VertexList> polygon)
{
    if (!voManager || !polygon)
        return;
    // One undo step, written to the file in one go: the tracked frame is safe once this
    // returns, at the cost of a single commit.
    UndoStep step(voManager, true);
    // The new mask runs the way every stored mask does; the mask of the frame shown is
    // left as it is (it is not part of this step).
    polygon->NormalizeOrientation();
    VertexList* stored = polygon.get();
    SendNewMask(layerId, frame, polygon.release(), false, false);
    SendMaskEdited(layerId, frame, stored, true, false);
}

}
