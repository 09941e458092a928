// Continuous tracking of a 1080p video: what a run costs per frame besides the tracker's
// own call. A textured disc 200 pixels across moves over a textured background; the
// session runs it as the window does (the worker reads frame N + 1 into its own buffers
// and calls the tracker; the GUI thread copies the mask, stores the result as one undo
// step, shows frame N + 1 and paints the canvas's picture with its masks into a
// 1280 x 720 view). Afterwards the same tracker calls on the same decoded frames, the
// same frame reads and the decoder alone are timed; the overhead is what the run takes
// beyond the tracker and the decoder.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/BenchReport.h"
#include "main/DisplayThread.h"
#include "main/FrameReader.h"
#include "main/TrackingRun.h"
#include "model/VOManager.h"
#include "player/FrameComposer.h"
#include "player/PaintComposition.h"
#include "player/ViewGeometry.h"
#include "tests/fixtures/MediaFixtures.h"
#include "tests/fixtures/TempDir.h"
#include "tests/main/SessionCanvas.h"
#include "tests/main/TestPrompter.h"
#include "tests/tracking/TrackingFixtures.h"
#include "geometry/LayerBuffer.h"
#include "tracking/TrackingStep.h"
#include "videoio/Decode.h"

using namespace ombrelix;
using namespace ombrelix::test;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kSteps = 40;   // tracked frames per run
constexpr int kRuns = 3;
std::string gVideo;
std::string gDir;

const BlobScene& Scene()
{
    static const BlobScene scene(kWidth, kHeight, cv::Point2f(700, 540), cv::Point2f(4, 1), 100.0f);
    return scene;
}

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// The window's share of a shown frame: the canvas takes the picture and its masks, and
// every repaint composes them and scales the frame into the view.
class PaintingView : public SessionView {
public:
    void FrameFetched(int frame) override
    {
        if (!canvas || !session)
            return;
        canvas->currentFrame = frame;
        canvas->TakePicture(session->VideoPicture());
        canvas->LoadFrameMasks(frame);
        Repaint();
    }
    void Repaint() override
    {
        if (!canvas || canvas->workingFrame.empty())
            return;
        std::lock_guard<std::mutex> lock(canvas->semaphore);
        CollectSurfaces(canvas->frameMasks, canvas->selectedMask, DISPLAY_MASK_OVERLAY, true, kWidth, kHeight,
                        surfaces);
        display.resize(canvas->workingFrame.size());
        composer.Compose(display.data(), canvas->workingFrame.data(), session->GetBuffers()->alphaMap.data(),
                         surfaces, DISPLAY_MASK_OVERLAY, 0.5f, true, view.pixelRangeStart, view.pixelRangeEnd);
        ScaleVisiblePart(display.data(), kWidth, kHeight, view, viewPixels);
        benchmark::DoNotOptimize(viewPixels.data());
    }
    void ProjectClosing() override
    {
        if (canvas)
            canvas->Unlink();
    }

    EditorSession* session = nullptr;
    SessionCanvas* canvas = nullptr;
    ViewGeometry view;
    FrameComposer composer{kWidth, kHeight};
    std::vector<SurfaceLayer> surfaces;
    std::vector<std::uint8_t> display, viewPixels;
};

// A session on the disc video with the disc outlined on frame 0 of the selected layer.
struct TrackedSession {
    TestPrompter prompter;
    ThreadNotes notes;
    SessionCanvas canvas;
    PaintingView view;
    std::unique_ptr<EditorSession> session;

    bool Open()
    {
        session = std::make_unique<EditorSession>(prompter, gDir + "/.tmp.qvo");
        view.session = session.get();
        view.canvas = &canvas;
        view.view.frameWidth = kWidth;
        view.view.frameHeight = kHeight;
        view.view.Compute(1280, 720);
        session->SetView(&view);
        session->SetTrackingCanvas(&canvas);
        if (!session->CreateProjectFromMedia(2, gVideo))
            return false;
        canvas.Link(*session, notes);
        session->GoToFrame(0);
        const cv::Point2f c = Scene().Centre(0);
        DrawKeyMask(*session, session->SelectedLayer(), 0, Disc(c.x, c.y, Scene().Radius(0), 40));
        return session->GetModel()->HasMask(session->SelectedLayer(), 0);
    }

    // Runs the worker's steps until the run ends; false when it stalls.
    bool RunToEnd()
    {
        while (session->IsWorkerRunning())
            if (session->RunPosted(true) == 0) {
                session->StopWorker();
                return false;
            }
        if (DisplayThread* worker = session->Worker())
            worker->Join();
        session->RunPosted();
        return true;
    }

    ~TrackedSession()
    {
        if (session)
            session->CloseProject();
    }
};

double gRunMs = 0, gTrackerMs = 0, gReadMs = 0, gDecodeMs = 0;
int gFrames = 0;

// Per frame, what the run takes beyond the tracker's call and the decoder: the copies of
// the frames and the mask, the journal, showing and painting, the hand-overs between the
// threads.
double Overhead()
{
    return (gRunMs - gTrackerMs - gDecodeMs) / gFrames;
}

void BM_ContinuousTargetRun(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto t = std::make_unique<TrackedSession>();
        if (!t->Open()) {
            state.SkipWithError("cannot open the video");
            return;
        }
        const int id = t->session->SelectedLayer();
        state.ResumeTiming();

        const Clock::time_point start = Clock::now();
        FrameCommandData none;
        t->session->Dispatch(FRAMECMD_TRACK_RUN_TARGET, none, CommandSender::EditingPanel);
        const bool ended = t->RunToEnd();
        const Clock::duration run = Clock::now() - start;

        state.PauseTiming();
        VOManager* model = t->session->GetModel();
        if (!ended || !model->HasMask(id, kSteps)) {
            state.SkipWithError("the run stopped before the last frame");
            return;
        }
        // The same tracker calls on the same frames, and the same frame reads, alone.
        const MediaFrames source = t->session->Source();
        LayerBufferSet buffers(kWidth, kHeight);
        LayerBuffer* buffer = buffers.Add(id);
        TrackingStep step(kWidth, kHeight);
        FramePicture pictures[2];
        Clock::duration reads{}, tracker{};
        Clock::time_point t0 = Clock::now();
        bool ok = ReadFrame(source, 0, true, pictures[0]) == FrameRead::Ok;
        reads += Clock::now() - t0;
        step.StartRun(TRACKING_TARGET, pictures[0].rgb.data(), *model->GetMask(id, 0)->polygon);
        for (int n = 0; ok && n < kSteps; ++n) {
            FramePicture& previous = pictures[n % 2];
            FramePicture& current = pictures[1 - n % 2];
            t0 = Clock::now();
            ok = ReadFrame(source, n + 1, true, current) == FrameRead::Ok;
            reads += Clock::now() - t0;
            const TrackingFrames frames = FramesOf(previous, current, kWidth, kHeight);
            const VertexList polygon(buffer, *model->GetMask(id, n)->polygon);
            t0 = Clock::now();
            ok = step.Step(frames, polygon, buffer).Tracked();
            tracker += Clock::now() - t0;
        }
        if (!ok) {
            state.SkipWithError("the tracker alone did not follow the run");
            return;
        }
        // The decoder alone, without the copies into the reader's buffers.
        Clock::duration decode{};
        for (int n = 0; ok && n <= kSteps; ++n) {
            std::uint8_t* planes[3] = {};
            t0 = Clock::now();
            ok = decoderGetFramePlanes(source.decoder, n, planes) == n;
            decode += Clock::now() - t0;
        }
        if (!ok) {
            state.SkipWithError("the decoder alone failed");
            return;
        }
        gRunMs += Ms(run);
        gTrackerMs += Ms(tracker);
        gReadMs += Ms(reads);
        gDecodeMs += Ms(decode);
        gFrames += kSteps;
        t.reset();
        state.ResumeTiming();
    }
    if (gFrames > 0) {
        bench::AddFigure("continuous_run_per_frame", gRunMs / gFrames, "ms");
        bench::AddFigure("tracker_call_per_frame", gTrackerMs / gFrames, "ms");
        bench::AddFigure("frame_read_per_frame", gReadMs / gFrames, "ms");
        bench::AddFigure("frame_decode_per_frame", gDecodeMs / gFrames, "ms");
        bench::AddFigure("continuous_overhead_per_frame", Overhead(), "ms");
    }
}

}  // namespace

BENCHMARK(BM_ContinuousTargetRun)->Unit(benchmark::kMillisecond)->Iterations(kRuns)->UseRealTime();

int main(int argc, char** argv)
{
    TempDir dir("ombrelix-bench-tracking-run");
    gDir = dir.path().string();
    gVideo = dir.file("disc_1080p.mp4");
    VideoRecipe recipe;
    recipe.width = kWidth;
    recipe.height = kHeight;
    recipe.frames = kSteps + 1;
    recipe.videoArgs = "-c:v libx264 -preset veryfast -pix_fmt yuv420p -g 50";
    recipe.picture = [](int k) {
        Frame f = Scene().Render(k);
        return cv::Mat(kHeight, kWidth, CV_8UC3, f.rgb.data()).clone();
    };
    std::string error;
    if (!WriteVideo(gVideo, recipe, &error)) {
        std::fprintf(stderr, "cannot make the benchmark video: %s\n", error.c_str());
        return 1;
    }
    const int rc = bench::RunAndReport(argc, argv, {});
    if (gFrames > 0)
        std::printf("ratio: continuous_overhead_per_frame_vs_10ms = %.3f (goal <= 1)\n", Overhead() / 10.0);
    return rc;
}
