// The main road on a 1080p H.264 file of 1,000 frames (a key frame every 50): opening it
// to its first shown frame, and stepping forward then backward frame by frame through
// the command dispatcher (with the canvas's one copy of each frame) against the video
// library's bare frame fetch over the same frames.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/BenchReport.h"
#include "main/EditorSession.h"
#include "tests/fixtures/MediaFixtures.h"
#include "tests/fixtures/TempDir.h"
#include "videoio/Decode.h"

using namespace ombrelix;
using namespace ombrelix::test;

namespace {

// The video's length, passed to ffmpeg in main; the walk only visits frames 400 to 519, well
// inside it.
constexpr int kFrames = 1000;
// One walk is kSteps frames forward and kSteps back, so the 2 * kSteps iterations registered below
// cover exactly one walk.
constexpr int kSteps = 120;  // forward, then as many backward
// Both globals are set by main before any benchmark runs: gPath is the generated video, and gDir
// is the temporary directory where the sessions keep their project files.
std::string gPath;
std::string gDir;

// It prints messages to stderr, answers No to every question and declines every file choice and
// text entry, so a session never waits for input.
class QuietPrompter : public Prompter {
public:
    void Message(const std::string& text, const std::string&) override { std::fprintf(stderr, "%s\n", text.c_str()); }
    Answer Question(const std::string&, const std::string&, bool, const std::string&, const std::string&) override
    {
        return Answer::No;
    }
    bool ChooseFile(const std::string&, const std::string&, bool, std::string&) override { return false; }
    bool EnterText(const std::string&, const std::string&, std::string&) override { return false; }
};

// The canvas's share of a frame change: one copy of the fetched picture.
class CopyingView : public SessionView {
public:
    explicit CopyingView(EditorSession& s) : session(s) {}
    // It copies width * height * 3 bytes of the fetched picture; when VideoPicture returns null,
    // the canvas keeps its previous contents.
    void FrameFetched(int) override
    {
        if (const std::uint8_t* rgb = session.VideoPicture()) {
            canvas.resize(static_cast<std::size_t>(session.mediaWidth) * session.mediaHeight * 3);
            std::memcpy(canvas.data(), rgb, canvas.size());
        }
    }
    EditorSession& session;
    std::vector<std::uint8_t> canvas;
};

// Frame of step i of a walk: 0 .. kSteps - 1, then back down to 0, starting at 400.
int WalkFrame(std::int64_t i)
{
    // For example, i = 0 gives 400, i = 119 gives 519, i = 120 also gives 519 (2 * 120 - 1 - 120 =
    // 119), i = 239 gives 400, and i = 240 starts again at 400.
    const int step = static_cast<int>(i % (2 * kSteps));
    return 400 + (step < kSteps ? step : 2 * kSteps - 1 - step);
}

void BM_OpenToFirstFrame(benchmark::State& state)
{
    QuietPrompter prompter;
    // Each iteration builds a new session and view, so their construction is timed along with the
    // opening; only closing the project is left out.
    for (auto _ : state) {
        EditorSession session(prompter, gDir + "/open.qvo");
        CopyingView view(session);
        session.SetView(&view);
        if (!session.CreateProjectFromMedia(2, gPath)) {
            state.SkipWithError("cannot open");
            return;
        }
        benchmark::DoNotOptimize(view.canvas.data());
        state.PauseTiming();
        session.CloseProject();
        state.ResumeTiming();
    }
}

void BM_Step_Dispatcher(benchmark::State& state)
{
    QuietPrompter prompter;
    EditorSession session(prompter, gDir + "/step.qvo");
    CopyingView view(session);
    session.SetView(&view);
    if (!session.CreateProjectFromMedia(2, gPath)) {
        state.SkipWithError("cannot open");
        return;
    }
    // This untimed move puts the session on frame 400, so the first timed step moves by one frame
    // instead of jumping from the opening frame.
    session.GoToFrame(WalkFrame(0));
    std::int64_t i = 1;
    FrameCommandData data;
    for (auto _ : state) {
        data.frame = WalkFrame(i++);
        session.Dispatch(FRAMECMD_GOTO_FRAME, data, CommandSender::Strip);
        benchmark::DoNotOptimize(view.canvas.data());
    }
    // After the loop, the shown frame must be the last one requested; after the 240 iterations
    // that is WalkFrame(240), which is 400.
    if (session.currentFrame != WalkFrame(i - 1))
        state.SkipWithError("wrong frame shown");
}

void BM_Step_BareFetch(benchmark::State& state)
{
    DecodeContext* dc = nullptr;
    if (decoderOpen(&dc, gPath.c_str(), 0) < 0) {
        state.SkipWithError("cannot open");
        return;
    }
    // The bare fetch starts from the same frame as the dispatcher, so both time the same sequence
    // of frames.
    decoderGetFrame(dc, WalkFrame(0));
    std::int64_t i = 1;
    for (auto _ : state) {
        decoderGetFrame(dc, WalkFrame(i++));
        benchmark::DoNotOptimize(dc->props->rgbData);
    }
    decoderClose(&dc);
}

}  // namespace

BENCHMARK(BM_OpenToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_Step_BareFetch)->Unit(benchmark::kMillisecond)->Iterations(2 * kSteps)->UseRealTime();
BENCHMARK(BM_Step_Dispatcher)->Unit(benchmark::kMillisecond)->Iterations(2 * kSteps)->UseRealTime();

int main(int argc, char** argv)
{
    registerCodecs();
    TempDir dir("ombrelix-bench-mainroad");
    gDir = dir.path().string();
    gPath = dir.file("bench_1080p.mp4");
    // The flags -g 50, -keyint_min 50 and -sc_threshold 0 put a key frame exactly every 50 frames,
    // with none added at scene cuts.
    const std::string cmd = "ffmpeg -nostdin -y -f lavfi -i testsrc2=size=1920x1080:rate=25 -frames:v " +
                            std::to_string(kFrames) +
                            " -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 50 -keyint_min 50 -sc_threshold 0 " +
                            ShellQuote(gPath) + " >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) {
        std::fprintf(stderr, "cannot make the benchmark video\n");
        return 1;
    }
    using ombrelix::bench::RatioSpec;
    // These names must match the ones Google Benchmark gives to runs registered with Iterations
    // and UseRealTime, e.g. "BM_Step_Dispatcher/iterations:240/real_time".
    const std::string steps = "/iterations:" + std::to_string(2 * kSteps) + "/real_time";
    return ombrelix::bench::RunAndReport(
        argc, argv,
        {RatioSpec{"dispatcher_step_vs_bare_fetch", "BM_Step_Dispatcher" + steps, "BM_Step_BareFetch" + steps, "<=",
                   1.2, false}});
}
