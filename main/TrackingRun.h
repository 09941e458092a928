#pragma once
// Tracking the selected layer's mask, one frame at a time on the GUI thread or
// continuously on the worker: the dispatcher's tracking commands end here.
//
// A continuous step goes around once per frame: the GUI thread reads the selected layer
// and copies its polygon on frame N; the worker reads frames N and N + 1 into buffers of
// its own and runs the tracker; the GUI thread stores the new mask (one undo step), shows
// frame N + 1 and asks for the next step. The run stops at the last frame, when the mask
// can no longer be tracked, at a shot change or when the tracker loses the object, and the
// completion sound plays. However a run or a step ends, the view is left on the last frame
// that holds the tracked mask and the status bar says why it ended.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "main/FrameReader.h"
#include "main/SessionView.h"
#include "tracking/TrackingStep.h"

namespace ombrelix {

class TrackingHost;
class TrackingCanvas;
class TrackingStep;

class TrackingRun {
public:
    explicit TrackingRun(TrackingHost& session);
    ~TrackingRun();
    TrackingRun(const TrackingRun&) = delete;
    TrackingRun& operator=(const TrackingRun&) = delete;

    // The tracking method of a run command (13 .. 19) or a one-frame command (21 .. 26);
    // -1 for any other code.
    static int ModeOfCommand(int code);

    void SetCanvas(TrackingCanvas* c) { canvas = c; }
    TrackingCanvas* Canvas() const { return canvas; }

    // A video or a sequence of two or more frames gets its trackers; closing drops them
    // (the worker has ended by then).
    void MediaOpened(int width, int height);
    void MediaClosed();
    TrackingStep* Step() const { return step.get(); }

    // --- The dispatcher's codes (GUI thread) --------------------------------------------
    // 13, 14, 15, 17, 19: starts a continuous run, or stops the worker that runs.
    void RunCommand(int code);
    // 11: the next step of the run, or its end.
    void Continue();
    // 21, 22, 23, 25, 26: one step from the frame shown, then the next frame is shown.
    void OneFrameCommand(int code);
    // 61: the worker of a run has ended: the last tracked frame is shown.
    void Finished();
    // The worker of a run has ended (on the worker, its last act).
    void WorkerEnded();

private:
    struct Job;
    void TrackOneFrame();
    bool ReadPair(int frame, FramePicture& previous, FramePicture& current);
    bool ReadOnGuiThread(int frame, FramePicture& out);
    void Compute(const std::shared_ptr<Job>& job);
    void ComputeStep(const std::shared_ptr<Job>& job);
    void NeedPicture(const std::shared_ptr<Job>& job, int frame, bool current);
    void Done(const std::shared_ptr<Job>& job);
    // Stores a tracked mask; false when the project file could not take it (the mask is
    // kept all the same, endFailure says why).
    bool StoreMask(int layerId, int frame, std::unique_ptr<VertexList> polygon);
    void EndRun(TrackingEnd why, int frame);
    static TrackingEnd EndOfStep(StepStatus status);

    // The session it tracks in, through what tracking needs of it.
    TrackingHost& session;
    TrackingCanvas* canvas = nullptr;
    std::unique_ptr<TrackingStep> step;
    // Held around every use of the trackers.
    std::mutex trackerLock;
    // The worker's two frames; between two steps (while the worker waits) the GUI thread
    // shows the newer one and may complete one the worker could not read.
    FramePicture pictures[2];
    int previousIndex = 0;
    // The run under way: its layer, and why and where it ended (said when its worker has
    // ended, once the last step is in).
    int runLayer = -1;
    TrackingEnd endReason = TrackingEnd::None;
    int endFrame = 0;
    std::string endFailure;   // the system's reason when the file could not take a mask
    bool endChangedElsewhere = false;   // because another program changed the file
};

}
