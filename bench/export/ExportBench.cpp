// The exports against their peers on a 1080p clip of 300 frames with sound:
//  - video export (each frame decoded by the frame source as the main window does, its two
//    masks filled, rendered with effects or as masks only, re-encoded) against the ffmpeg
//    command line's own re-encoding, and against our export with a render that does
//    nothing;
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
#include <opencv2/imgproc.hpp>

#include "bench/BenchReport.h"
#include "effects/EffectCatalogue.h"
#include "effects/FrameRenderer.h"
#include "export/ExportJob.h"
#include "export/ImageExporter.h"
#include "export/OutputFile.h"
#include "export/SwfWriter.h"
#include "export/VideoExporter.h"
#include "export/XmlWriter.h"
#include "model/VO.h"
#include "tests/fixtures/MediaFixtures.h"
#include "tests/fixtures/TempDir.h"
#include "videoio/decode.h"

using namespace ombrelix;
using namespace ombrelix::test;

namespace {

constexpr int kW = 1920, kH = 1080, kFrames = 300;
constexpr int kWriterFrames = 10000, kWriterLayers = 5, kWriterVertices = 500;
TempDir* gDir = nullptr;
std::string gSource;

bool RunQuiet(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0; }

// A polygon of n vertices around (cx, cy) whose radius wobbles with the frame.
void Ring(int n, float cx, float cy, float r, int frame, std::vector<float>& xy)
{
    xy.resize(static_cast<std::size_t>(2 * n));
    for (int i = 0; i < n; ++i) {
        const float a = 6.2831853f * i / n;
        const float rr = r * (1.0f + 0.1f * std::sin(5.0f * a + 0.05f * frame));
        xy[2 * i] = cx + rr * std::cos(a);
        xy[2 * i + 1] = cy + rr * std::sin(a);
    }
}

enum class Rendering { Nothing, MasksOnly, Effects };

// The export's frame source without a window: the main window's decoder moves to each
// frame, the two layers' masks are filled as the canvas fills them, and the frame is
// rendered by the chosen mode.
class ClipFrames : public FrameSource {
public:
    explicit ClipFrames(Rendering render) : render_(render), out_(static_cast<std::size_t>(kW) * kH * 3)
    {
        decoderOpen(&decoder_, gSource.c_str(), 0);
        for (int l = 0; l < 2; ++l) {
            layers_.push_back(std::make_unique<VO>(kFrames));
            VO& layer = *layers_.back();
            layer.id = l + 1;
            layer.red = l ? 40 : 250;
            layer.green = 120;
            layer.blue = l ? 250 : 40;
            layer.slots[l ? EFFECT_PIXELIZE : EFFECT_BLUR].enabled = 1;
            bitmaps_.emplace_back(kH, kW, CV_8UC1);
        }
    }
    ~ClipFrames() override { decoderClose(&decoder_); }
    bool Ok() const { return decoder_ != nullptr; }

    int Load(int frame) override
    {
        decoderGetFrame(decoder_, frame);
        input_ = RenderInput();
        input_.frame = decoder_->props->rgbData;
        input_.width = kW;
        input_.height = kH;
        for (int l = 0; l < 2; ++l) {
            Ring(64, 500.0f + 900 * l + 2 * frame, 540.0f, 220.0f, frame, xy_);
            std::vector<cv::Point> points;
            for (std::size_t i = 0; i < xy_.size(); i += 2)
                points.emplace_back(static_cast<int>(xy_[i]), static_cast<int>(xy_[i + 1]));
            bitmaps_[l].setTo(0);
            cv::fillPoly(bitmaps_[l], std::vector<std::vector<cv::Point>>{points}, 255);
            const cv::Rect box = cv::boundingRect(points);
            RenderMask m;
            m.maskBytes = bitmaps_[l].data;
            m.box = BoundingBox{box.x, box.y, box.y + box.height - 1, box.x + box.width - 1};
            m.layerId = layers_[l]->id;
            m.red = layers_[l]->red;
            m.green = layers_[l]->green;
            m.blue = layers_[l]->blue;
            input_.masks.push_back(m);
        }
        return 2;
    }
    const std::uint8_t* Render() override
    {
        switch (render_) {
        case Rendering::Nothing: return decoder_->props->rgbData;
        case Rendering::MasksOnly: RenderMasksOnly(input_, out_.data()); break;
        case Rendering::Effects:
            renderer_.RenderEffects(
                input_, [this](int id) { return layers_[static_cast<std::size_t>(id - 1)].get(); },
                static_cast<int>(decoder_->props->frameID), [](int, int) {}, out_.data());
            break;
        }
        return out_.data();
    }
    int Width() const override { return kW; }
    int Height() const override { return kH; }

private:
    Rendering render_;
    DecodeContext* decoder_ = nullptr;
    std::vector<std::unique_ptr<VO>> layers_;
    std::vector<cv::Mat> bitmaps_;
    std::vector<float> xy_;
    RenderInput input_;
    FrameRenderer renderer_;
    std::vector<std::uint8_t> out_;
};

void ExportVideo(benchmark::State& state, Rendering render)
{
    const std::string out = gDir->file("export.avi");
    for (auto _ : state) {
        ClipFrames frames(render);
        if (!frames.Ok()) {
            state.SkipWithError("cannot open the clip");
            return;
        }
        VideoExportSettings s;
        s.source = gSource;
        s.output = out;
        s.first = 0;
        s.last = kFrames - 1;
        VideoExporter exporter(s);
        ExportJob job(exporter, &frames, nullptr);
        if (job.Run({0, kFrames - 1, false}) != ExportOutcome::Done) {
            state.SkipWithError(job.Error().detail.c_str());
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_VideoExport_MasksOnly(benchmark::State& state) { ExportVideo(state, Rendering::MasksOnly); }
void BM_VideoExport_Effects(benchmark::State& state) { ExportVideo(state, Rendering::Effects); }
void BM_VideoExport_NoRender(benchmark::State& state) { ExportVideo(state, Rendering::Nothing); }

void BM_VideoExport_FFmpeg(benchmark::State& state)
{
    for (auto _ : state)
        if (!RunQuiet("ffmpeg -nostdin -y -i " + ShellQuote(gSource) + " -c:v libx264 -bf 0 -g 12 " +
                      ShellQuote(gDir->file("ffmpeg.avi"))))
            state.SkipWithError("ffmpeg failed");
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
        ClipFrames frames(Rendering::Nothing);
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
BENCHMARK(BM_VideoExport_FFmpeg)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sequence_Ours)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sequence_FFmpeg)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    registerCodecs();
    TempDir dir("ombrelix-bench-export");
    gDir = &dir;
    gSource = dir.file("clip_1080p.mp4");
    if (!RunQuiet("ffmpeg -nostdin -y -f lavfi -i testsrc2=size=1920x1080:rate=25 -f lavfi -i "
                  "sine=frequency=440:sample_rate=44100 -frames:v " + std::to_string(kFrames) +
                  " -map 0:v -map 1:a -shortest -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 50 -c:a aac " +
                  ShellQuote(gSource))) {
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
                   "BM_VideoExport_FFmpeg/iterations:1/real_time", ">=", 0.7, true},
         RatioSpec{"image_sequence_rate_vs_ffmpeg", "BM_Sequence_Ours/iterations:1/real_time",
                   "BM_Sequence_FFmpeg/iterations:1/real_time", ">=", 0.7, true}});
}
