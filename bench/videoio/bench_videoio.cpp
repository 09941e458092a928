// The video library against its peers on a 1080p H.264 file of 1,000 frames with a key
// frame every 50: random access (cv::VideoCapture), sequential decode to RGB (the ffmpeg
// command line), open time (one full decode) and re-encoding (ffmpeg with libx264).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "bench/BenchReport.h"
#include "tests/fixtures/MediaFixtures.h"
#include "tests/fixtures/TempDir.h"
#include "videoio/decode.h"
#include "videoio/encode.h"

extern "C" {
#include <libavutil/frame.h>
}

using namespace ombrelix::test;

namespace {

// The generated video's frame count; BuildOracle and BM_Open_Ours demand exactly this many frames,
// and the sequential benchmarks multiply their items by it, so their rate reads as frames per
// second.
constexpr int kFrames = 1000;
// Both re-encodes stop after this many frames: ours through endID = kEncodeFrames - 1, ffmpeg
// through -frames:v.
constexpr int kEncodeFrames = 200;
std::string gPath;
std::string gOut;
// Every frame index 0..kFrames-1 exactly once, shuffled in main with a fixed seed, so both
// random-access benchmarks visit the same frames in the same order on every run.
std::vector<int64_t> gOrder;
std::vector<uint64_t> gOracle; // hash of every frame's RGB picture from a sequential decode

// 64-bit FNV-1a (xor a byte, then multiply by the prime) over every seventh byte of the width *
// height * 3 RGB bytes, read as one packed block; a 1920 x 1080 picture has 6,220,800 bytes, so
// 888,686 of them are sampled.
uint64_t Hash(const MediaProperties* p)
{
    uint64_t h = 1469598103934665603ull;
    const size_t bytes = static_cast<size_t>(p->width) * p->height * 3;
    for (size_t i = 0; i < bytes; i += 7)
        h = (h ^ p->rgbData[i]) * 1099511628211ull;
    return h;
}

bool BuildOracle()
{
    DecodeContext* dc = nullptr;
    // Opening leaves frame 0 decoded, which is why the loop below hashes before it advances.
    if (decoderOpen(&dc, gPath.c_str(), 0) < 0)
        return false;
    // The do-while hashes the current picture first, then steps; the loop ends when
    // decoderNextFrame goes negative, so gOracle[n] is the hash of frame n.
    do
        gOracle.push_back(Hash(dc->props));
    while (decoderNextFrame(dc) >= 0);
    decoderClose(&dc);
    // The oracle counts only when the sequential decode gave exactly kFrames pictures; otherwise
    // main stops before benchmarking.
    return gOracle.size() == static_cast<size_t>(kFrames);
}

// Both output streams are discarded; the result is true only when std::system reports exit status
// 0, so a missing program or a failed run both read as false.
bool RunQuiet(const std::string& cmd)
{
    return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0;
}

// Times seeking to frames in the shuffled order and checks each one; an iteration counts only when
// the decoder lands on the asked frame and its picture hashes like the sequential decode of that
// frame.
void BM_RandomAccess_Ours(benchmark::State& state)
{
    DecodeContext* dc = nullptr;
    if (decoderOpen(&dc, gPath.c_str(), 0) < 0) {
        state.SkipWithError(videoioLastError());
        return;
    }
    size_t i = 0;
    for (auto _ : state) {
        // The modulo wraps the order; with 80 iterations only the first 80 shuffled frames are
        // used.
        const int64_t n = gOrder[i++ % gOrder.size()];
        if (decoderGetFrame(dc, n) != n || Hash(dc->props) != gOracle[n]) {
            state.SkipWithError("wrong frame");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    decoderClose(&dc);
}

void BM_RandomAccess_OpenCV(benchmark::State& state)
{
    cv::VideoCapture cap(gPath, cv::CAP_FFMPEG);
    cv::Mat bgr;
    size_t i = 0;
    for (auto _ : state) {
        const int64_t n = gOrder[i++ % gOrder.size()];
        // The same shuffled frames are read through OpenCV's FFmpeg backend; the result of the
        // seek and read is only timed.
        cap.set(cv::CAP_PROP_POS_FRAMES, static_cast<double>(n));
        cap.read(bgr);
    }
    state.SetItemsProcessed(state.iterations());
}

// Both sides of the sequential decode are processes started the same way, so that process
// start and probing count alike: ours reads every frame through the library, ffmpeg
// decodes every frame to RGB24 (bicubic, as ours) into the null muxer. Neither decodes
// the sound; both decode with their default threads (one per core).
void BM_Sequential_Ours(benchmark::State& state)
{
    // The library side runs as its own process, given the file and the frame count, so it pays
    // process start like ffmpeg does.
    for (auto _ : state)
        if (!RunQuiet(ShellQuote(OMBRELIX_SEQUENTIAL_RGB_TOOL) + " " + ShellQuote(gPath) + " " +
                      std::to_string(kFrames)))
            state.SkipWithError("the sequential reader failed");
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_Sequential_FFmpeg(benchmark::State& state)
{
    for (auto _ : state)
        if (!RunQuiet("ffmpeg -nostdin -i " + ShellQuote(gPath) + " -an -pix_fmt rgb24 -f null -"))
            state.SkipWithError("ffmpeg failed");
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_Open_Ours(benchmark::State& state)
{
    for (auto _ : state) {
        DecodeContext* dc = nullptr;
        // An open passes only if the frame count is already known right after decoderOpen; open
        // and close together are what is timed.
        if (decoderOpen(&dc, gPath.c_str(), 0) < 0 || dc->props->nbFrames != kFrames) {
            state.SkipWithError("open failed");
            break;
        }
        decoderClose(&dc);
    }
}

// The peer of the open: one decode of every picture, which is what a table built by
// decoding costs.
void BM_Open_FullDecode(benchmark::State& state)
{
    for (auto _ : state) {
        SimpleDecoderContext* sd = nullptr;
        if (simpleDecoderOpen(&sd, gPath.c_str()) < 0) {
            state.SkipWithError("open failed");
            break;
        }
        AVFrame* f = av_frame_alloc();
        int frames = 0;
        // Reads until simpleDecoderRead goes negative, counting the video frames; unref releases
        // each frame's buffers before the frame is reused.
        while (simpleDecoderRead(sd, SIMPLEDECODER_VIDEO, f) >= 0) {
            ++frames;
            av_frame_unref(f);
        }
        av_frame_free(&f);
        simpleDecoderClose(&sd);
        if (frames != kFrames)
            state.SkipWithError("frames missing");
    }
}

// A per-frame callback that does nothing and returns 0, so only the encoder's own work is timed.
int NoOp(MediaProperties*, void*)
{
    return 0;
}

void BM_Reencode_Ours(benchmark::State& state)
{
    for (auto _ : state) {
        // Value-initialised so every setting not set here keeps its zero default; gopSize 12
        // matches ffmpeg's -g 12, and endID 199 with endIDSet gives 200 frames to match -frames:v
        // 200.
        EncodeSettings settings{};
        settings.gopSize = 12;
        settings.endID = kEncodeFrames - 1;
        settings.endIDSet = 1;
        if (encodeVideo(gPath.c_str(), gOut.c_str(), &settings, NoOp, nullptr) < 0)
            state.SkipWithError(videoioLastError());
    }
    state.SetItemsProcessed(state.iterations() * kEncodeFrames);
}

void BM_Reencode_FFmpeg(benchmark::State& state)
{
    for (auto _ : state)
        if (!RunQuiet("ffmpeg -nostdin -y -i " + ShellQuote(gPath) + " -frames:v " + std::to_string(kEncodeFrames) +
                      " -c:v libx264 -bf 0 -g 12 -c:a libmp3lame " + ShellQuote(gOut)))
            state.SkipWithError("ffmpeg failed");
    state.SetItemsProcessed(state.iterations() * kEncodeFrames);
}

// Iterations and UseRealTime put "/iterations:N/real_time" into each benchmark's name, and main's
// RatioSpec strings must match those names exactly; real time is needed because much of the work
// runs in child processes.
BENCHMARK(BM_RandomAccess_Ours)->Iterations(80)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RandomAccess_OpenCV)->Iterations(80)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sequential_Ours)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sequential_FFmpeg)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open_Ours)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open_FullDecode)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reencode_Ours)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reencode_FFmpeg)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    // Codecs are registered before anything opens or encodes a file.
    registerCodecs();
    TempDir dir("ombrelix-bench-videoio");
    // The generated file: testsrc2 at 1920x1080 and 25 fps plus a 440 Hz sine; -g 50, -keyint_min
    // 50 and -sc_threshold 0 force a key frame exactly every 50 frames, and -shortest ends the
    // sound with the video.
    gPath = dir.file("bench_1080p.mp4");
    gOut = dir.file("bench_out.avi");
    // Moving test pictures with sound, a key frame every 50 frames, B-frames.
    if (!RunQuiet("ffmpeg -nostdin -y -f lavfi -i testsrc2=size=1920x1080:rate=25 -f lavfi -i "
                  "sine=frequency=440:sample_rate=44100 -frames:v " + std::to_string(kFrames) +
                  " -map 0:v -map 1:a -shortest -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 50 -keyint_min 50"
                  " -sc_threshold 0 -c:a aac " + ShellQuote(gPath)) ||
        !BuildOracle()) {
        // Failure of either the ffmpeg generation or the oracle (for example 999 decoded frames)
        // ends the program before any benchmark runs.
        std::fprintf(stderr, "cannot make the benchmark video\n");
        return 1;
    }
    // Seed 42 makes the shuffle repeat from run to run.
    std::mt19937 random(42);
    for (int i = 0; i < kFrames; ++i)
        gOrder.push_back(i);
    std::shuffle(gOrder.begin(), gOrder.end(), random);

    using ombrelix::bench::RatioSpec;
    // Each RatioSpec pairs one of our benchmarks with its peer by registered name and gives a
    // bound with ">="; for example random access is held to 1.3 and sequential RGB to 0.9.
    return ombrelix::bench::RunAndReport(
        argc, argv,
        {RatioSpec{"random_access_speedup_vs_VideoCapture", "BM_RandomAccess_Ours/iterations:80/real_time",
                   "BM_RandomAccess_OpenCV/iterations:80/real_time", ">=", 1.3, true},
         RatioSpec{"sequential_rgb_rate_vs_ffmpeg", "BM_Sequential_Ours/iterations:3/real_time",
                   "BM_Sequential_FFmpeg/iterations:3/real_time", ">=", 0.9, true},
         RatioSpec{"open_speedup_vs_full_decode", "BM_Open_Ours/iterations:3/real_time",
                   "BM_Open_FullDecode/iterations:1/real_time", ">=", 5, true},
         RatioSpec{"reencode_rate_vs_ffmpeg", "BM_Reencode_Ours/iterations:2/real_time",
                   "BM_Reencode_FFmpeg/iterations:2/real_time", ">=", 0.8, true}});
}
