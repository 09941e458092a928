// A video export with effects as users make it, once per start of the program: Blur on one
// object and Pixelize on another, both moving, over 300 frames of a 1080p clip with sound,
// as the first export of its process. Its peer is the ffmpeg command line doing comparable
// work in one filter graph: a crop around each object, a box blur of the same radius on one
// and a scale down and up by the same pixel size on the other, each laid back over the
// picture, encoded by x264 with the settings our encoder gives it, the sound by LAME.
//
// Each of our exports runs in a child process of its own, so that it is truly the first
// of its process; the child then exports the clip a second time, for the figure of a later
// export. The same pair also runs with the Neon effect that new layers come with left on
// beside each object's own effect: the working images it makes and frees every frame used
// to be faulted in anew throughout the first export of a process.
//
// Every file written is checked: 300 frames, the objects' insides changed, the picture
// away from them kept, and the same x264 settings on both sides.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/BenchReport.h"
#include "bench/export/ExportScene.h"
#include "model/EffectCatalogue.h"
#include "tests/fixtures/MediaFixtures.h"
#include "tests/fixtures/TempDir.h"
#include "videoio/Decode.h"

using namespace ombrelix;
using namespace ombrelix::bench;

namespace {

test::TempDir* gDir = nullptr;
std::string gSource;
std::string gOurSettings;   // x264's settings in our first export's file

// Blur (radius 10) on the upper object moving right, Pixelize (size 10) on the lower one
// moving left; rings of radius 200 (+-10%), so each box grown by the renderer's 64-pixel
// margin is about 570 pixels square and stays inside the frame.
const std::vector<MovingObject> kObjects = {
    {400, 300, 2, 200, 250, 120, 40, EFFECT_BLUR},
    {1520, 780, -2, 200, 40, 120, 250, EFFECT_PIXELIZE},
};
constexpr int kCrop = 568;       // the peer's crop: the grown box, even for 4:2:0
constexpr int kBlurRadius = 10;  // the Blur effect's default radius
constexpr int kPixelSize = 10;   // the Pixelize effect's default size

// What a file must show against the source. The clip's colour bars are flat, so the
// effects show at their edges, every 320 pixels: on frame 120 each object's centre lies on
// one (x 640 and 1280), where a strip across the edge must have changed, while the strips
// across the edges at 320 and 1600, away from both objects, keep the picture up to the loss
// of re-encoding (below 1 on both sides; the effects change 12 to 60).
std::string CheckOutput(const std::string& path)
{
    const int frames = FrameCount(path);
    if (frames != kFrames)
        return path + " holds " + std::to_string(frames) + " frames";
    constexpr int f = 120;
    for (const MovingObject& o : kObjects) {
        const cv::Rect strip(static_cast<int>(o.X(f)) - 10, static_cast<int>(o.y) - 60, 20, 120);
        const double d = PatchDifference(path, gSource, f, strip);
        if (d < 6)
            return path + ": an object's inside is left as it was (difference " + std::to_string(d) + ")";
    }
    for (int x : {320, 1600}) {
        const double d = PatchDifference(path, gSource, f, cv::Rect(x - 10, 480, 20, 120));
        if (d < 0 || d > 3)
            return path + ": the picture away from the objects changed (difference " + std::to_string(d) + ")";
    }
    return std::string();
}

struct ChildReport {
    double firstSeconds = 0;
    double laterSeconds = 0;
    double firstFaultsPerFrame = 0;
    double peakMegabytes = 0;
    char x264[1024] = {};   // x264's settings in the first export's file
    char error[400] = {};
};

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// In the child: the clip opened as the program opens it, then exported twice; the first
// file is checked once both are written.
ChildReport ExportTwice(bool keepNeon, const std::string& first, const std::string& later)
{
    ChildReport report;
    ClipFrames frames(gSource, kObjects, Rendering::Effects, keepNeon);
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    auto start = std::chrono::steady_clock::now();
    std::string error = ExportClip(gSource, first, frames);
    report.firstSeconds = Seconds(start);
    getrusage(RUSAGE_SELF, &after);
    report.firstFaultsPerFrame = double(after.ru_minflt - before.ru_minflt) / kFrames;
    report.peakMegabytes = after.ru_maxrss / 1024.0;
    if (error.empty()) {
        start = std::chrono::steady_clock::now();
        error = ExportClip(gSource, later, frames);
        report.laterSeconds = Seconds(start);
    }
    if (error.empty())
        error = CheckOutput(first);
    std::snprintf(report.x264, sizeof report.x264, "%s", X264Settings(first).c_str());
    std::snprintf(report.error, sizeof report.error, "%s", error.c_str());
    return report;
}

// Runs ExportTwice in a child process. Until the last child the parent starts no thread,
// decodes nothing and touches no OpenCV, so each child starts as the program does.
ChildReport ExportTwiceInChild(bool keepNeon, const std::string& first, const std::string& later)
{
    ChildReport report;
    int fds[2];
    if (pipe(fds) != 0) {
        std::snprintf(report.error, sizeof report.error, "no pipe");
        return report;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const ChildReport r = ExportTwice(keepNeon, first, later);
        const ssize_t written = write(fds[1], &r, sizeof r);
        _exit(written == static_cast<ssize_t>(sizeof r) ? 0 : 1);
    }
    close(fds[1]);
    if (pid < 0 || read(fds[0], &report, sizeof report) != static_cast<ssize_t>(sizeof report))
        std::snprintf(report.error, sizeof report.error, "the exporting process gave no report");
    close(fds[0]);
    if (pid > 0)
        waitpid(pid, nullptr, 0);
    return report;
}

void Export(benchmark::State& state, bool keepNeon, const std::string& name)
{
    ChildReport r;
    for (auto _ : state) {
        r = ExportTwiceInChild(keepNeon, gDir->file(name + "_first.avi"), gDir->file(name + "_later.avi"));
        if (r.error[0]) {
            state.SkipWithError(r.error);
            return;
        }
        state.SetIterationTime(r.firstSeconds);
    }
    if (!keepNeon)
        gOurSettings = r.x264;
    state.SetItemsProcessed(kFrames);
    AddFigure(name + "_later_export_rate", kFrames / r.laterSeconds, "frames/s");
    AddFigure(name + "_first_export_page_faults_per_frame", r.firstFaultsPerFrame, "faults");
    AddFigure(name + "_first_export_peak_memory", r.peakMegabytes, "MB");
}

void BM_FirstExport_BlurPixelize(benchmark::State& state) { Export(state, false, "export_blur_pixelize"); }
void BM_FirstExport_NeonBlurPixelize(benchmark::State& state) { Export(state, true, "export_neon_blur_pixelize"); }

// The peer's filter graph: the crop of each object follows it frame by frame (n is the
// frame number), like the grown box our renderer cuts.
std::string PeerGraph()
{
    std::string g = "[0:v]split=3[base][a][b];";
    const std::string size = std::to_string(kCrop);
    const std::string small = std::to_string((kCrop + kPixelSize / 2) / kPixelSize);
    std::vector<std::string> xs, ys;
    for (const MovingObject& o : kObjects) {
        xs.push_back("'" + std::to_string(static_cast<int>(o.x) - kCrop / 2) + "+(" +
                     std::to_string(static_cast<int>(o.dx)) + ")*n'");
        ys.push_back(std::to_string(static_cast<int>(o.y) - kCrop / 2));
    }
    g += "[a]crop=" + size + ":" + size + ":" + xs[0] + ":" + ys[0] + ",boxblur=" + std::to_string(kBlurRadius) +
         ":1[ablur];";
    g += "[b]crop=" + size + ":" + size + ":" + xs[1] + ":" + ys[1] + ",scale=" + small + ":" + small +
         ":flags=bilinear,scale=" + size + ":" + size + ":flags=neighbor[bpix];";
    g += "[base][ablur]overlay=x=" + xs[0] + ":y=" + ys[0] + "[one];";
    g += "[one][bpix]overlay=x=" + xs[1] + ":y=" + ys[1] + "[out]";
    return g;
}

void BM_FFmpeg_Effects(benchmark::State& state)
{
    const std::string out = gDir->file("ffmpeg_effects.avi");
    const std::string cmd = "ffmpeg -nostdin -y -i " + test::ShellQuote(gSource) + " -filter_complex " +
                            test::ShellQuote(PeerGraph()) + " -map '[out]' -map 0:a " +
                            FfmpegEncoderOptions(gSource) + " " + test::ShellQuote(out);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!RunQuiet(cmd)) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        state.SetIterationTime(Seconds(start));
    }
    std::string problem = CheckOutput(out);
    if (problem.empty())
        problem = CompareX264Settings(gOurSettings, out);
    if (!problem.empty()) {
        state.SkipWithError(problem.c_str());
        return;
    }
    state.SetItemsProcessed(kFrames);
}

// Ours first: they must fork before the parent decodes anything, and the peer's check
// compares its x264 settings with ours.
BENCHMARK(BM_FirstExport_BlurPixelize)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstExport_NeonBlurPixelize)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FFmpeg_Effects)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    registerCodecs();
    test::TempDir dir("ombrelix-bench-export-effects");
    gDir = &dir;
    gSource = dir.file("clip_1080p.mp4");
    if (!MakeClip(gSource)) {
        std::fprintf(stderr, "cannot make the benchmark clip\n");
        return 1;
    }
    return RunAndReport(argc, argv,
                        {RatioSpec{"export_with_effects_first_of_process_rate_vs_ffmpeg",
                                   "BM_FirstExport_BlurPixelize/iterations:1/manual_time",
                                   "BM_FFmpeg_Effects/iterations:1/manual_time", ">=", 0.8, true}});
}
