#pragma once
// What a tracking run needs of the session it tracks in: the media and the frame shown,
// the selected layer, the worker that runs continuous steps, the way back to the GUI
// thread, and the window side. The editor session implements it; the tracking run sees
// the session only through it.

#include <cstdint>
#include <functional>
#include <string>

#include "main/FrameReader.h"
#include "main/SessionView.h"

namespace ombrelix {

class DisplayThread;
class Prompter;
class VOManager;

class TrackingHost {
public:
    virtual ~TrackingHost() = default;

    // --- The media and the frame shown (GUI thread) ------------------------------------
    virtual bool IsVideoOpen() const = 0;
    virtual int FrameCount() const = 0;
    virtual int CurrentFrame() const = 0;
    // Moves the frame shown without fetching it.
    virtual void SetCurrentFrame(int frame) = 0;
    // Clamps, fetches the frame and tells the view; returns the frame shown.
    virtual int GoToFrame(int frame) = 0;
    // Where frames are read, on either thread.
    virtual MediaFrames Source() = 0;
    // Changes whenever the media or the project closes.
    virtual std::uint64_t MediaToken() const = 0;

    // --- The layers ----------------------------------------------------------------------
    virtual VOManager* GetModel() const = 0;
    virtual int SelectedLayer() const = 0;
    // The last frame that holds a mask a run or a step tracked.
    virtual int LastTrackedFrame() const = 0;
    virtual void SetLastTrackedFrame(int frame) = 0;

    // --- The worker ----------------------------------------------------------------------
    virtual bool IsWorkerRunning() const = 0;
    virtual int WorkerMode() const = 0;
    virtual std::uint64_t WorkerRun() const = 0;
    virtual DisplayThread* Worker() const = 0;
    virtual void StartWorker(int mode) = 0;
    virtual void StopWorker() = 0;
    // From any thread: task runs later on the GUI thread.
    virtual void PostToGui(std::function<void()> task) = 0;
    // Shows a frame the worker read (GUI thread).
    virtual void ShowFetchedFrame(const FramePicture& picture) = 0;
    virtual void TickRate() = 0;
    // Sends the command for the next step of a continuous run, as any command is sent.
    virtual void NextTrackingStep() = 0;

    // --- The project file -------------------------------------------------------------------
    // While off, a journal record the project file cannot take is not reported by the
    // project: the run tells of it itself, once, when it ends.
    virtual void ReportJournalFailures(bool on) = 0;
    // Whether journal records wait in memory because the project file could not take
    // them; `why` is then the system's reason, and `changedElsewhere` whether it is
    // because another program changed the file (nothing more goes into it then).
    virtual bool JournalHeld(std::string& why, bool& changedElsewhere) const = 0;

    // --- The window side -------------------------------------------------------------------
    virtual SessionView& View() = 0;
    virtual Prompter& GetPrompter() = 0;
};

}
