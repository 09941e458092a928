#include "main/TrackingRun.h"

#include <exception>
#include <tuple>
#include <utility>

#include "main/DisplayThread.h"
#include "main/TrackingHost.h"
#include "model/VOManager.h"
#include "player/TrackingCanvas.h"
#include "project/FrameCommand.h"
#include "project/Prompter.h"
#include "tracking/TrackingStep.h"

namespace ombrelix {

// One continuous step, from the GUI thread to the worker and back.
struct TrackingRun::Job {
    std::uint64_t media = 0;     // the media and project it was made for
    std::uint64_t run = 0;       // the worker run it belongs to
    int frame = 0;               // N
    MediaFrames source;
    TrackingInput input;
    StepResult result;
    bool readFailed = false;
    const FramePicture* next = nullptr;   // frame N + 1, as the worker read it
};

TrackingRun::TrackingRun(TrackingHost& s) : session(s) {}

TrackingRun::~TrackingRun() = default;

int TrackingRun::ModeOfCommand(int code)
{
    switch (code) {
    case FRAMECMD_TRACK_RUN_TARGET:
    case FRAMECMD_TRACK_ONE_TARGET:
        return TRACKING_TARGET;
    case FRAMECMD_TRACK_RUN_DEFORMABLE:
    case FRAMECMD_TRACK_ONE_DEFORMABLE:
        return TRACKING_DEFORMABLE;
    case FRAMECMD_TRACK_RUN_RIGID:
    case FRAMECMD_TRACK_ONE_RIGID:
        return TRACKING_RIGID;
    case FRAMECMD_TRACK_RUN_AFFINE:
    case FRAMECMD_TRACK_ONE_AFFINE:
        return TRACKING_AFFINE;
    case FRAMECMD_TRACK_RUN_REGION:
    case FRAMECMD_TRACK_ONE_REGION:
        return TRACKING_REGION;
    default:
        return -1;
    }
}

void TrackingRun::MediaOpened(int width, int height)
{
    step = std::make_unique<TrackingStep>(width, height);
    pictures[0].Forget();
    pictures[1].Forget();
}

void TrackingRun::MediaClosed()
{
    step.reset();
    for (FramePicture& p : pictures) {
        p = FramePicture();
    }
}

// ---- continuous runs ---------------------------------------------------------------------

void TrackingRun::RunCommand(int code)
{
    const int mode = ModeOfCommand(code);
    if (session.IsWorkerRunning()) {
        if (session.WorkerMode() != WORKER_MODE_PLAY)
            endReason = TrackingEnd::Stopped;
        session.StopWorker();
        // The Rigid button's stop leaves the frame as it is; the others show it again.
        if (code != FRAMECMD_TRACK_RUN_RIGID)
            session.GoToFrame(session.CurrentFrame());
        session.View().Repaint();
        return;
    }
    if (!step || !canvas || mode < 0 || !session.IsVideoOpen())
        return;
    // The worker of an earlier run has ended once this returns, so the trackers are free.
    session.StartWorker(mode);
    runLayer = session.SelectedLayer();
    session.SetLastTrackedFrame(session.CurrentFrame());
    endReason = TrackingEnd::None;
    endFrame = session.CurrentFrame();
    {
        std::lock_guard<std::mutex> guard(trackerLock);
        canvas->StartTracking(mode, *step);
    }
    pictures[0].Forget();
    pictures[1].Forget();
    Continue();
}

void TrackingRun::Continue()
{
    DisplayThread* worker = session.Worker();
    if (!session.IsWorkerRunning() || !worker || worker->Mode() == WORKER_MODE_PLAY)
        return;
    const int n = session.CurrentFrame();
    if (n >= session.FrameCount() - 1) {
        EndRun(TrackingEnd::LastFrame, n);
        return;
    }
    // The run carries the layer it started with; another selected meanwhile ends it.
    if (step && canvas && session.SelectedLayer() == runLayer && canvas->CanTrack(n)) {
        auto job = std::make_shared<Job>();
        job->media = session.MediaToken();
        job->run = session.WorkerRun();
        job->frame = n;
        job->source = session.Source();
        job->input = canvas->TakeTrackingInput(n);
        if (job->input.polygon && job->input.layerId == runLayer) {
            worker->Request([this, job] { Compute(job); });
            return;
        }
    }
    // Nothing left to track from here.
    EndRun(TrackingEnd::Blocked, n);
}

void TrackingRun::Compute(const std::shared_ptr<Job>& job)
{
    // On the worker: frames into its own buffers, then the tracker, then back. Whatever
    // goes wrong here becomes a failed step on the GUI thread, never a lost one.
    try {
        ComputeStep(job);
    } catch (const std::exception&) {
        job->readFailed = true;
        job->result = StepResult();
        session.PostToGui([this, job] { Done(job); });
    }
}

void TrackingRun::ComputeStep(const std::shared_ptr<Job>& job)
{
    FramePicture& previous = pictures[previousIndex];
    FramePicture& current = pictures[1 - previousIndex];
    const int n = job->frame;
    for (auto [picture, frame, isCurrent] : {std::tuple<FramePicture*, int, bool>{&previous, n, false},
                                             std::tuple<FramePicture*, int, bool>{&current, n + 1, true}}) {
        if (picture->frame == frame && picture->hasPlanes)
            continue;
        const FrameRead read = ReadFrame(job->source, frame, true, *picture);
        if (read == FrameRead::Unreadable) {
            session.PostToGui([this, job, frame, isCurrent] { NeedPicture(job, frame, isCurrent); });
            return;
        }
        if (read == FrameRead::Failed) {
            job->readFailed = true;
            session.PostToGui([this, job] { Done(job); });
            return;
        }
    }
    TrackingFrames frames;
    frames.width = job->source.width;
    frames.height = job->source.height;
    frames.rgbCur = current.rgb.data();
    for (int c = 0; c < 3; ++c) {
        frames.prevPlanes[c] = previous.planes[c].data();
        frames.curPlanes[c] = current.planes[c].data();
    }
    {
        std::lock_guard<std::mutex> guard(trackerLock);
        if (step)
            job->result = step->Step(frames, *job->input.polygon, job->input.buffer);
    }
    // Frame N + 1 is the previous frame of the next step.
    previousIndex = 1 - previousIndex;
    job->next = &current;
    session.PostToGui([this, job] { Done(job); });
}

void TrackingRun::NeedPicture(const std::shared_ptr<Job>& job, int frame, bool isCurrent)
{
    // A picture OpenCV cannot read: the toolkit reads it here, on the GUI thread, while
    // the worker waits for its next piece of work.
    if (job->media != session.MediaToken())
        return;
    DisplayThread* worker = session.Worker();
    FramePicture& picture = pictures[isCurrent ? 1 - previousIndex : previousIndex];
    if (!ReadOnGuiThread(frame, picture)) {
        job->readFailed = true;
        Done(job);
        return;
    }
    if (worker && session.IsWorkerRunning() && session.WorkerRun() == job->run)
        worker->Request([this, job] { Compute(job); });
}

void TrackingRun::Done(const std::shared_ptr<Job>& job)
{
    if (job->media != session.MediaToken() || !canvas)
        return;   // the media closed meanwhile: nothing of the step is kept
    const bool running = session.IsWorkerRunning() && session.WorkerRun() == job->run;
    const int n = job->frame;
    if (job->result.Tracked()) {
        const bool stored = StoreMask(job->input.layerId, n + 1, std::move(job->result.polygon));
        session.SetLastTrackedFrame(n + 1);
        if (!stored) {
            // The mask stays shown and the next save writes it, but the file no longer
            // follows the run: it ends on this frame, and the user is told once.
            if (running) {
                EndRun(TrackingEnd::NotStored, n + 1);
            } else {
                endReason = TrackingEnd::NotStored;
                endFrame = n + 1;
                session.SetCurrentFrame(n + 1);
            }
            return;
        }
        if (running) {
            session.ShowFetchedFrame(*job->next);
            session.TickRate();
            session.NextTrackingStep();
        } else {
            // Stopped during the step: the mask is kept, and the end of the run shows it.
            session.SetCurrentFrame(n + 1);
        }
        return;
    }
    if (!running)
        return;
    session.SetLastTrackedFrame(n);
    EndRun(job->readFailed ? TrackingEnd::Unreadable : EndOfStep(job->result.status), n + 1);
}

bool TrackingRun::StoreMask(int layerId, int frame, std::unique_ptr<VertexList> polygon)
{
    // The project would report a record the file refuses as it comes; the run reports it
    // itself when it has ended, with the frame.
    struct Quiet {
        TrackingHost& host;
        explicit Quiet(TrackingHost& h) : host(h) { host.ReportJournalFailures(false); }
        ~Quiet() { host.ReportJournalFailures(true); }
    } quiet(session);
    canvas->StoreTrackedMask(layerId, frame, std::move(polygon));
    return !session.JournalHeld(endFailure, endChangedElsewhere);
}

TrackingEnd TrackingRun::EndOfStep(StepStatus status)
{
    switch (status) {
    case StepStatus::Tracked:
        return TrackingEnd::None;
    case StepStatus::ShotChange:
        return TrackingEnd::ShotChange;
    case StepStatus::NoObject:
        return TrackingEnd::Blocked;
    default:
        return TrackingEnd::Lost;   // lost, or the tracker could not work on this object
    }
}

void TrackingRun::EndRun(TrackingEnd why, int frame)
{
    // Said once the worker has ended (Finished), after the view went back to the last
    // tracked frame.
    endReason = why;
    endFrame = frame;
    session.View().TrackingEnded();
    session.StopWorker();
    session.GoToFrame(session.LastTrackedFrame());
    session.View().Repaint();
    session.View().PlayCompletionSound();
}

void TrackingRun::WorkerEnded()
{
    // The Target filter of a continuous run goes with it.
    std::lock_guard<std::mutex> guard(trackerLock);
    if (step)
        step->StopRun();
}

void TrackingRun::Finished()
{
    session.GoToFrame(session.LastTrackedFrame());
    session.View().Repaint();
    if (endReason == TrackingEnd::Stopped)
        endFrame = session.LastTrackedFrame();
    if (endReason != TrackingEnd::None)
        session.View().ShowTrackingEnd(endReason, endFrame);
    if (endReason == TrackingEnd::NotStored) {
        Prompter& prompter = session.GetPrompter();
        // A file another program changed takes nothing more: the masks are kept by a save
        // into another file only.
        std::string text =
            endChangedElsewhere
                ? prompter.Translate("Tracking stopped at frame %d: another program changed the project file while it "
                                     "was open, and nothing more is written into it.\nThe tracked masks are kept in "
                                     "the window: save them to keep them, in another file.")
                : prompter.Translate("Tracking stopped at frame %d: the project file could not be written (%s).\nThe "
                                     "tracked masks are kept in the window: they go into the project file when it can "
                                     "be written again, at the latest when you save.");
        // Counted from 1, as the frame field counts.
        for (const auto& [mark, value] : {std::pair<std::string, std::string>{"%d", std::to_string(endFrame + 1)},
                                          std::pair<std::string, std::string>{"%s", endFailure}}) {
            const std::size_t at = text.find(mark);
            if (at != std::string::npos)
                text.replace(at, mark.size(), value);
        }
        prompter.Message(text, "Message");
    }
}

// ---- one frame ---------------------------------------------------------------------------

void TrackingRun::OneFrameCommand(int code)
{
    const int mode = ModeOfCommand(code);
    if (mode < 0 || !step || !canvas || session.CurrentFrame() >= session.FrameCount() - 1)
        return;
    // The trackers belong to a continuous run while one goes on.
    if (session.IsWorkerRunning() && session.WorkerMode() != WORKER_MODE_PLAY)
        return;
    session.View().BusyCursor(true);
    {
        std::lock_guard<std::mutex> guard(trackerLock);
        canvas->StartTracking(mode, *step);
    }
    TrackOneFrame();
    session.View().BusyCursor(false);
}

bool TrackingRun::ReadOnGuiThread(int frame, FramePicture& out)
{
    const MediaFrames source = session.Source();
    const FrameRead read = ReadFrame(source, frame, true, out);
    if (read == FrameRead::Ok)
        return true;
    if (read == FrameRead::Failed || !source.fileName)
        return false;
    std::vector<std::uint8_t> rgb;
    int width = 0, height = 0;
    if (!session.View().ReadPicture(source.fileName(frame), rgb, width, height) || width <= 0 || height <= 0 ||
        rgb.size() != static_cast<std::size_t>(width) * height * 3)
        return false;
    SetFramePicture(source, frame, rgb.data(), width, height, true, out);
    return true;
}

bool TrackingRun::ReadPair(int frame, FramePicture& previous, FramePicture& current)
{
    return ReadOnGuiThread(frame, previous) && ReadOnGuiThread(frame + 1, current);
}

void TrackingRun::TrackOneFrame()
{
    const int n = session.CurrentFrame();
    const int id = session.SelectedLayer();
    VOManager* model = session.GetModel();
    if (!model || n < 0 || n >= model->GetFrameCount() || !model->FindLayer(id) || !model->HasMask(id, n)) {
        session.GetPrompter().Message(session.GetPrompter().Translate("Nothing to track"));
        return;
    }
    FramePicture previous, current;
    StepStatus status = StepStatus::Lost;
    bool read = false;
    if (ReadPair(n, previous, current)) {
        read = true;
        TrackingFrames frames;
        frames.width = step->Width();
        frames.height = step->Height();
        frames.rgbCur = current.rgb.data();
        for (int c = 0; c < 3; ++c) {
            frames.prevPlanes[c] = previous.planes[c].data();
            frames.curPlanes[c] = current.planes[c].data();
        }
        std::lock_guard<std::mutex> guard(trackerLock);
        status = canvas->TrackObject(frames, n, *step);
    }
    const bool ok = status == StepStatus::Tracked;
    {
        // A one-frame step never keeps a Target filter.
        std::lock_guard<std::mutex> guard(trackerLock);
        step->StopRun();
    }
    session.View().Repaint();
    if (!ok)
        session.View().PlayCompletionSound();
    // A step that failed leaves the view on its frame, which holds the tracked mask; the
    // next frame has none to go on from.
    const int shown = ok ? n + 1 : n;
    session.SetCurrentFrame(shown);
    session.GoToFrame(shown);
    session.View().ShowTrackingEnd(ok ? TrackingEnd::None : read ? EndOfStep(status) : TrackingEnd::Unreadable,
                                   n + 1);
}

}
