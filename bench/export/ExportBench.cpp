// The exports against their peers on a 1080p clip of 300 frames with sound:
//  - video export (each frame decoded by the frame source as the main window does, its two
//    masks filled, rendered with effects or as masks only, re-encoded), the masks only
//    against the ffmpeg command line painting the same masks over the decoded source with
//    the same encoder settings, and our export with a render that does nothing; the first
//    export of a process with effects has a program of its own (ExportEffectsBench.cpp);
//  - image-sequence export against ffmpeg writing one PNG per frame;
//  - the SWF and XML writers on 10,000 frames x 5 layers x 500 vertices, in MB/s, with the
//    growth of the peak memory while they write.
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/BenchReport.h"
#include "bench/export/ExportScene.h"
#include "model/EffectCatalogue.h"
#include "export/ExportJob.h"
#include "export/ImageExporter.h"
#include "export/OutputFile.h"
#include "export/SwfWriter.h"
#include "export/XmlWriter.h"
#include "tests/fixtures/MediaFixtures.h"
#include "tests/fixtures/TempDir.h"
#include "videoio/Decode.h"

using namespace ombrelix;
using namespace ombrelix::bench;
using namespace ombrelix::test;

namespace {

constexpr int kWriterFrames = 10000, kWriterLayers = 5, kWriterVertices = 500;
TempDir* gDir = nullptr;
std::string gSource;
std::string gMasksOnlySettings;   // x264's settings in our masks-only file

// Blur on the left object, Pixelize on the right one, both beside the Neon effect that new
// layers come with; rings of radius 220 (+-10%) moving right by 2 pixels a frame.
const std::vector<MovingObject> kObjects = {
    {500, 540, 2, 220, 250, 120, 40, EFFECT_BLUR},
    {1400, 540, 2, 220, 40, 120, 250, EFFECT_PIXELIZE},
};

// What a masks-only file must show on frame 150: each object's colour at its centre and
// black far from both.
std::string CheckMasksOnly(const std::string& path)
{
    const int frames = FrameCount(path);
    if (frames != kFrames)
        return path + " holds " + std::to_string(frames) + " frames";
    constexpr int f = 150;
    for (const MovingObject& o : kObjects) {
        const cv::Rect centre(static_cast<int>(o.X(f)) - 50, static_cast<int>(o.y) - 50, 100, 100);
        const cv::Scalar m = PatchMean(path, f, centre);
        const double off = std::abs(m[0] - o.red) + std::abs(m[1] - o.green) + std::abs(m[2] - o.blue);
        if (off > 30)
            return path + ": an object's mask is not in its colour";
    }
    const cv::Scalar far = PatchMean(path, f, cv::Rect(100, 100, 160, 160));
    if (far[0] < 0 || far[0] + far[1] + far[2] > 30)
        return path + ": the picture away from the masks is not black";
    return std::string();
}

void ExportVideo(benchmark::State& state, Rendering render)
{
    const std::string out = gDir->file("export.avi");
    for (auto _ : state) {
        ClipFrames frames(gSource, kObjects, render, true);
        const std::string error = ExportClip(gSource, out, frames);
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    if (render == Rendering::MasksOnly) {
        const std::string problem = CheckMasksOnly(out);
        if (!problem.empty()) {
            state.SkipWithError(problem.c_str());
            return;
        }
        gMasksOnlySettings = X264Settings(out);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_VideoExport_MasksOnly(benchmark::State& state) { ExportVideo(state, Rendering::MasksOnly); }
void BM_VideoExport_Effects(benchmark::State& state) { ExportVideo(state, Rendering::Effects); }
void BM_VideoExport_NoRender(benchmark::State& state) { ExportVideo(state, Rendering::Nothing); }

// The masks-only export on the command line: a black picture of the clip's size, rate and
// length (the source's pictures are not needed), a box in each object's colour laid over
// it where the object is on each frame (n is the frame number), the source's sound, both
// encoded with our encoder's settings.
void BM_VideoExport_MasksOnly_FFmpeg(benchmark::State& state)
{
    std::string graph = "color=c=black:s=" + std::to_string(kW) + "x" + std::to_string(kH) +
                        ":r=25:d=" + std::to_string(kFrames / 25) + "[m0];";
    for (std::size_t i = 0; i < kObjects.size(); ++i) {
        const MovingObject& o = kObjects[i];
        const int side = static_cast<int>(2 * o.radius);
        char colour[16];
        std::snprintf(colour, sizeof colour, "0x%02X%02X%02X", o.red, o.green, o.blue);
        const std::string in = "[m" + std::to_string(i) + "]", box = "[box" + std::to_string(i) + "]";
        graph += "color=c=" + std::string(colour) + ":s=" + std::to_string(side) + "x" + std::to_string(side) +
                 ":r=25" + box + ";" + in + box + "overlay=shortest=1:x='" +
                 std::to_string(static_cast<int>(o.x) - side / 2) + "+(" + std::to_string(static_cast<int>(o.dx)) +
                 ")*n':y=" + std::to_string(static_cast<int>(o.y) - side / 2) +
                 (i + 1 == kObjects.size() ? "[out]" : "[m" + std::to_string(i + 1) + "];");
    }
    const std::string out = gDir->file("ffmpeg_masks.avi");
    for (auto _ : state)
        if (!RunQuiet("ffmpeg -nostdin -y -i " + ShellQuote(gSource) + " -filter_complex " + ShellQuote(graph) +
                      " -map '[out]' -map 0:a " + FfmpegEncoderOptions(gSource) + " " + ShellQuote(out))) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
    std::string problem = CheckMasksOnly(out);
    if (problem.empty())
        problem = CompareX264Settings(gMasksOnlySettings, out);
    if (!problem.empty()) {
        state.SkipWithError(problem.c_str());
        return;
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

std::uintmax_t FolderBytes(const std::string& folder)
{
    std::uintmax_t bytes = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        bytes += e.file_size();
    return bytes;
}

void BM_Sequence_Ours(benchmark::State& state)
{
    const std::string folder = gDir->file("ours");
    for (auto _ : state) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directory(folder);
        ClipFrames frames(gSource, kObjects, Rendering::Nothing, true);
        ImageExportOptions o;
        o.path = folder + "/clip.png";
        ImageExporter exporter(o);
        ExportJob job(exporter, &frames, nullptr);
        if (job.Run({0, kFrames - 1, false}) != ExportOutcome::Done) {
            state.SkipWithError("export failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    bench::AddFigure("image_sequence_png_bytes_per_frame_ours", double(FolderBytes(folder)) / kFrames / 1e6, "MB");
}

void BM_Sequence_FFmpeg(benchmark::State& state)
{
    const std::string folder = gDir->file("peer");
    for (auto _ : state) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directory(folder);
        if (!RunQuiet("ffmpeg -nostdin -y -i " + ShellQuote(gSource) + " " + ShellQuote(folder + "/out_%06d.png")))
            state.SkipWithError("ffmpeg failed");
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    bench::AddFigure("image_sequence_png_bytes_per_frame_ffmpeg", double(FolderBytes(folder)) / kFrames / 1e6, "MB");
}

// The writers' polygons: a few shapes made once, so the figures time the writing alone.
constexpr int kShapes = 16;
std::vector<std::vector<float>> gShapes;

const std::vector<float>& Shape(int layer, int frame) { return gShapes[static_cast<std::size_t>((frame + 3 * layer) % kShapes)]; }

long PeakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Writes the writer benchmark's movies or document; returns the bytes written.
std::uintmax_t WriteSwf()
{
    std::vector<SwfPolygon> polygons(1);
    std::uintmax_t bytes = 0;
    for (int l = 0; l < kWriterLayers; ++l) {
        const std::string path = gDir->file("layer" + std::to_string(l) + ".swf");
        OutputFile file;
        SwfWriter writer;
        writer.SetMovie(kW, kH, kWriterFrames, 25.0f);
        if (!file.Open(path) || !writer.Begin(file))
            return 0;
        for (int f = 0; f < kWriterFrames; ++f) {
            const std::vector<float>& xy = Shape(l, f);
            polygons[0].xy.assign(xy.begin(), xy.end());
            writer.Frame(polygons);
        }
        writer.Finish();
        file.Close();
        bytes += std::filesystem::file_size(path);
    }
    return bytes;
}

std::uintmax_t WriteXml()
{
    const std::string path = gDir->file("layers.xml");
    OutputFile file;
    if (!file.Open(path))
        return 0;
    XmlWriter writer(file);
    XmlVideo video;
    video.width = kW;
    video.height = kH;
    video.length = kWriterFrames;
    video.fps = 25.0f;
    video.file = gSource;
    writer.Begin(video);
    for (int l = 0; l < kWriterLayers; ++l) {
        XmlLayer layer;
        layer.number = l + 1;
        layer.depth = l;
        layer.name = "Layer " + std::to_string(l + 1);
        writer.Layer(layer);
    }
    writer.BeginMasks();
    std::vector<Vertex> polygon;
    for (int f = 0; f < kWriterFrames; ++f)
        for (int l = kWriterLayers - 1; l >= 0; --l) {
            const std::vector<float>& xy = Shape(l, f);
            polygon.clear();
            for (std::size_t i = 0; i < xy.size(); i += 2)
                polygon.emplace_back(xy[i], xy[i + 1]);
            writer.Mask(l + 1, f, polygon);
        }
    writer.End();
    file.Close();
    return std::filesystem::file_size(path);
}

void Writer(benchmark::State& state, std::uintmax_t (*write)(), const char* name)
{
    std::uintmax_t bytes = 0;
    const long before = PeakKilobytes();
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        bytes = write();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    if (bytes == 0)
        state.SkipWithError("writing failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    bench::AddFigure(std::string(name) + "_rate", double(state.iterations() * bytes) / 1e6 / seconds, "MB/s");
    bench::AddFigure(std::string(name) + "_file_size", double(bytes) / 1e6, "MB");
    bench::AddFigure(std::string(name) + "_peak_memory_growth", double(PeakKilobytes() - before), "KB");
}

void BM_SwfWriter(benchmark::State& state) { Writer(state, WriteSwf, "swf_writer"); }
void BM_XmlWriter(benchmark::State& state) { Writer(state, WriteXml, "xml_writer"); }

// The writers first: their peak-memory figure needs a process that has not held frames.
BENCHMARK(BM_SwfWriter)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlWriter)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VideoExport_MasksOnly)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VideoExport_Effects)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VideoExport_NoRender)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VideoExport_MasksOnly_FFmpeg)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sequence_Ours)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sequence_FFmpeg)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    registerCodecs();
    TempDir dir("ombrelix-bench-export");
    gDir = &dir;
    gSource = dir.file("clip_1080p.mp4");
    if (!MakeClip(gSource)) {
        std::fprintf(stderr, "cannot make the benchmark clip\n");
        return 1;
    }
    std::vector<float> xy;
    for (int k = 0; k < kShapes; ++k) {
        Ring(kWriterVertices, 900.0f, 500.0f, 200.0f + 5 * k, 7 * k, xy);
        gShapes.push_back(xy);
    }
    using ombrelix::bench::RatioSpec;
    return ombrelix::bench::RunAndReport(
        argc, argv,
        {RatioSpec{"video_export_masks_only_rate_vs_ffmpeg", "BM_VideoExport_MasksOnly/iterations:1/real_time",
                   "BM_VideoExport_MasksOnly_FFmpeg/iterations:1/real_time", ">=", 0.7, true},
         RatioSpec{"image_sequence_rate_vs_ffmpeg", "BM_Sequence_Ours/iterations:1/real_time",
                   "BM_Sequence_FFmpeg/iterations:1/real_time", ">=", 0.7, true}});
}
