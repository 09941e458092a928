// The session's side of the worker thread: starting and stopping it, carrying its
// results to the GUI thread, and playing (the worker reads the next frame, the GUI thread
// shows it and asks for the one after).
#include <chrono>
#include <cstring>

#include "main/DisplayThread.h"
#include "main/EditorSession.h"
#include "main/TrackingRun.h"

namespace ombrelix {

void EditorSession::StartWorker(int mode)
{
    // An earlier worker may still be leaving its loop: it ends first, so two never share
    // the decoder or the trackers.
    if (worker)
        worker->Join();
    workerMode = mode;
    ++workerRun;
    rateMeter = RateMeter();
    const std::uint64_t media = mediaToken;
    worker = std::make_unique<DisplayThread>(mode, [this, mode, media] {
        if (mode == WORKER_MODE_PLAY)
            return;
        tracking->WorkerEnded();
        PostToGui([this, media] {
            if (media != mediaToken)
                return;
            FrameCommandData none;
            Dispatch(FRAMECMD_TRACK_FINISHED, none, CommandSender::None);
        });
    });
    workerRunning = true;
    view->WorkerStarted(mode);
}

void EditorSession::StopWorker()
{
    if (!workerRunning.exchange(false))
        return;
    if (worker)
        worker->Stop();
    view->WorkerStopped();
    // The measured rate was that of the run or the playing: the label goes back to the
    // media's own rate, as it shows it while nothing runs.
    view->ShowRate(videoOpen ? mediaFrameRate : 0.0f);
}

void EditorSession::JoinWorker()
{
    StopWorker();
    if (worker) {
        if (!worker->Ended())
            view->WaitingForWorker();
        // The thread has ended once this returns; its object stays as the last run's
        // until the next start replaces it.
        worker->Join();
    }
}

void EditorSession::SetGuiPoster(std::function<void(std::function<void()>)> poster)
{
    guiPoster = std::move(poster);
}

void EditorSession::PostToGui(std::function<void()> task)
{
    if (guiPoster) {
        guiPoster(std::move(task));
        return;
    }
    {
        std::lock_guard<std::mutex> guard(postedLock);
        posted.push_back(std::move(task));
    }
    postedArrived.notify_all();
}

int EditorSession::RunPosted(bool wait, int timeoutMs)
{
    std::vector<std::function<void()>> tasks;
    {
        std::unique_lock<std::mutex> guard(postedLock);
        if (wait)
            postedArrived.wait_for(guard, std::chrono::milliseconds(timeoutMs), [this] { return !posted.empty(); });
        tasks.swap(posted);
    }
    for (auto& task : tasks)
        task();
    return static_cast<int>(tasks.size());
}

MediaFrames EditorSession::Source()
{
    MediaFrames source;
    source.kind = mediaKind;
    source.width = mediaWidth;
    source.height = mediaHeight;
    source.decoder = decoder;
    source.mediaLock = &mediaLock;
    if (mediaKind == 3)
        source.fileName = [this](int n) { return GetSequenceFileName(n); };
    return source;
}

void EditorSession::SetTrackingCanvas(TrackingCanvas* canvas)
{
    tracking->SetCanvas(canvas);
}

void EditorSession::ShowFetchedFrame(const FramePicture& picture)
{
    const int n = picture.frame;
    if (n < 0 || n >= frameCount)
        return;
    currentFrame = n;
    if (mediaKind == 2) {
        if (shownPicture.size() == picture.rgb.size())
            std::memcpy(shownPicture.data(), picture.rgb.data(), shownPicture.size());
    } else {
        view->TakeSequencePicture(picture.rgb.data());
    }
    view->FrameFetched(n);
}

void EditorSession::TickRate()
{
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    const float rate = rateMeter.Tick(static_cast<std::uint64_t>(now.count()));
    if (rate >= 0.0f)
        view->ShowRate(rate);
}

void EditorSession::PlayNext()
{
    if (!IsWorkerRunning() || !worker || worker->Mode() != WORKER_MODE_PLAY)
        return;
    if (currentFrame >= frameCount - 1) {
        StopWorker();
        return;
    }
    const int next = currentFrame + 1;
    const MediaFrames source = Source();
    const std::uint64_t media = mediaToken;
    const std::uint64_t run = workerRun;
    worker->Request([this, source, next, media, run] {
        FrameRead read = FrameRead::Failed;
        try {
            read = ReadFrame(source, next, false, playPicture);
        } catch (const std::exception&) {
            read = FrameRead::Failed;   // the GUI thread fetches the frame itself
        }
        PostToGui([this, media, run, next, read] { PlayFetched(media, run, next, read); });
    });
}

void EditorSession::PlayFetched(std::uint64_t media, std::uint64_t run, int next, FrameRead read)
{
    // Paused, or the media closed, since the worker was asked: the picture is dropped.
    if (media != mediaToken || run != workerRun || !IsWorkerRunning())
        return;
    if (read == FrameRead::Ok)
        ShowFetchedFrame(playPicture);
    else
        GoToFrame(next);   // a picture only the toolkit reads, or a frame the decoder refused
    TickRate();
    PlayNext();
}

}
