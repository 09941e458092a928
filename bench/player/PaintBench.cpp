// One paint of a 1080p frame: the frame's masks loaded from the layer model (interpolated
// masks evaluated, bitmaps filled), the composition (clear, tint, blend) and the scaling
// of the frame into a 1280 x 720 view; against a direct OpenCV composition of the same
// polygons.
#include <cmath>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include "bench/BenchReport.h"
#include "model/VOManager.h"
#include "geometry/VertexList.h"
#include "player/FrameComposer.h"
#include "player/FrameMasks.h"
#include "player/ModelMaskSource.h"
#include "player/PaintComposition.h"
#include "player/ViewGeometry.h"
#include "geometry/LayerBuffer.h"

using namespace ombrelix;

namespace {

// Frame size shared by Scene, FitView and both benchmarks. A 3-byte RGB frame is 1920 × 1080 × 3 =
// 6,220,800 bytes.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kVertices = 300;
// Frame on which every layer has a mask. For odd layers it lies between the key frames 0 and 10,
// so it has to be interpolated.
constexpr int kFrame = 5;

// The seven-lobed outline comes from sin(7a). The centre stays at least 300 px from the sides and
// 250 px from the top and bottom, and the radius is below 220, so with dx = 0 every vertex lands
// inside the frame.
std::vector<cv::Point2f> Star(cv::RNG& rng, float dx)
{
    const float cx = static_cast<float>(rng.uniform(300, kWidth - 300)) + dx;
    const float cy = static_cast<float>(rng.uniform(250, kHeight - 250));
    const float r = static_cast<float>(rng.uniform(80, 220));
    std::vector<cv::Point2f> p;
    for (int i = 0; i < kVertices; ++i) {
        const double a = 2 * M_PI * i / kVertices;
        // The radius factor runs from 0.55 (0.75 − 0.2) to 1.0 (0.75 + 0.2 + 0.05), so a base
        // radius of 200 gives 110 to 200 px.
        const double rr = r * (0.75 + 0.2 * std::sin(7 * a) + 0.05 * rng.uniform(0.0, 1.0));
        p.emplace_back(static_cast<float>(cx + rr * std::cos(a)), static_cast<float>(cy + rr * std::sin(a)));
    }
    return p;
}

// A project of `layers` layers with a mask on frame kFrame: every second one a key
// mask, the others interpolated between keys on frames 0 and 10.
struct Scene {
    // Declared before model, so it is constructed first and its address can be handed to the
    // VOManager. It is also destroyed after model.
    LayerBufferSet buffers{kWidth, kHeight};
    std::unique_ptr<VOManager> model;
    std::vector<uint8_t> source;
    explicit Scene(int layers)
    {
        // Static frame size, set before any VertexList is made.
        VertexList::frameWidth = kWidth;
        VertexList::frameHeight = kHeight;
        model = std::make_unique<VOManager>(25.0f, 11, kWidth, kHeight, &buffers);
        // The seed depends only on the layer count. Both benchmarks build Scene(layers), so for
        // the same argument they get identical colours and shapes.
        cv::RNG rng(7 + layers);
        auto polygon = [&](int id, const std::vector<cv::Point2f>& pts) {
            auto* v = new VertexList(id, buffers.Add(id));
            for (const cv::Point2f& p : pts)
                v->Append(p.x, p.y);
            return v;
        };
        for (int id = 0; id < layers; ++id) {
            VO* layer = model->AddLayer(id, id, false);
            layer->red = static_cast<uint8_t>(rng.uniform(0, 256));
            layer->green = static_cast<uint8_t>(rng.uniform(0, 256));
            layer->blue = static_cast<uint8_t>(rng.uniform(0, 256));
            const auto shape = Star(rng, 0);
            if (id % 2 == 0) {
                model->AddKeyMask(id, kFrame, polygon(id, shape), false);
            } else {
                // Odd layers: the key at frame 10 is the frame-0 shape moved 40 px right. It still
                // fits, since x stays below 1620 + 220 + 40 = 1880.
                std::vector<cv::Point2f> moved = shape;
                for (cv::Point2f& p : moved)
                    p.x += 40;
                model->AddKeyMask(id, 0, polygon(id, shape), false);
                model->AddKeyMask(id, 10, polygon(id, moved), false);
                model->Interpolate(id, kFrame, 0, 10);
            }
        }
        // The source frame is random RGB noise. The cv::Mat wraps source's bytes without copying,
        // so randu writes straight into source.
        source.assign(static_cast<size_t>(kWidth) * kHeight * 3, 0);
        cv::Mat frame(kHeight, kWidth, CV_8UC3, source.data());
        cv::randu(frame, 0, 255);
    }
};

// Fits the 1920 × 1080 frame into a 1280 × 720 view. Both are 16:9, so the scale is 2/3.
ViewGeometry FitView()
{
    ViewGeometry g;
    g.frameWidth = kWidth;
    g.frameHeight = kHeight;
    g.Compute(1280, 720);
    return g;
}

void BM_CanvasPaint(benchmark::State& state)
{
    const int layers = static_cast<int>(state.range(0));
    Scene scene(layers);
    ModelMaskSource source(scene.model.get());
    FrameMaskSet masks;
    const ViewGeometry view = FitView();
    FrameComposer composer(kWidth, kHeight);
    std::vector<uint8_t> display(scene.source.size());
    std::vector<SurfaceLayer> surfaces;
    std::vector<uint8_t> viewPixels;
    for (auto _ : state) {
        // Masks are reloaded on every iteration, so the timing covers evaluating the interpolated
        // masks and filling the bitmaps, not only the composition.
        masks.Load(source, kFrame, 0);
        CollectSurfaces(masks, masks.Selected(), DISPLAY_MASK_OVERLAY, true, kWidth, kHeight, surfaces);
        // The 0.5 here matches the 0.5/0.5 weights of addWeighted in the OpenCV peer.
        composer.Compose(display.data(), scene.source.data(), scene.buffers.alphaMap.data(), surfaces,
                         DISPLAY_MASK_OVERLAY, 0.5f, true, view.pixelRangeStart, view.pixelRangeEnd);
        ScaleVisiblePart(display.data(), kWidth, kHeight, view, viewPixels);
        benchmark::DoNotOptimize(viewPixels.data());
    }
}

void BM_OpenCvPaint(benchmark::State& state)
{
    const int layers = static_cast<int>(state.range(0));
    Scene scene(layers);
    // The same polygons, evaluated once (the peer does no interpolation).
    std::vector<std::vector<cv::Point>> polygons;
    std::vector<cv::Scalar> colours;
    ModelMaskSource source(scene.model.get());
    std::vector<FrameMaskEntry> entries;
    // Polygons are evaluated once, outside the timed loop. fillPoly needs integer points, so each
    // vertex is rounded.
    source.GetFrameMasks(kFrame, entries);
    for (const FrameMaskEntry& e : entries) {
        std::vector<cv::Point> pts;
        for (const Vertex& v : *e.polygon)
            pts.emplace_back(RoundCoordinate(v.x), RoundCoordinate(v.y));
        polygons.push_back(std::move(pts));
        colours.emplace_back(e.red, e.green, e.blue);
    }
    const cv::Mat src(kHeight, kWidth, CV_8UC3, scene.source.data());
    // The direct way: every polygon filled straight into one tint image and one coverage
    // image, one blend where anything is covered, one resize.
    cv::Mat tint(kHeight, kWidth, CV_8UC3), cover(kHeight, kWidth, CV_8UC1), blended, out, view;
    for (auto _ : state) {
        // fillPoly writes only inside the polygons, so both images are cleared each iteration.
        // Otherwise the previous frame's coverage would remain.
        tint.setTo(0);
        cover.setTo(0);
        for (size_t i = 0; i < polygons.size(); ++i) {
            const cv::Point* pts = polygons[i].data();
            const int n = static_cast<int>(polygons[i].size());
            cv::fillPoly(tint, &pts, &n, 1, colours[i], cv::LINE_8);
            cv::fillPoly(cover, &pts, &n, 1, cv::Scalar(255), cv::LINE_8);
        }
        // Blends the whole frame. Copying the blend onto a copy of the source through the cover
        // mask leaves uncovered pixels as the untouched source.
        cv::addWeighted(src, 0.5, tint, 0.5, 0.0, blended);
        src.copyTo(out);
        blended.copyTo(out, cover);
        cv::resize(out, view, cv::Size(1280, 720), 0, 0, cv::INTER_NEAREST);
        benchmark::DoNotOptimize(view.data);
    }
}

}

// Registers BM_CanvasPaint/1, /8 and /32, the names that main pairs with the same-numbered
// BM_OpenCvPaint runs.
BENCHMARK(BM_CanvasPaint)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCvPaint)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    std::vector<bench::RatioSpec> ratios;
    // One ratio spec per layer count, pairing the canvas run with the OpenCV run for the same n,
    // together with the "<=" 1.3 bound handed to RunAndReport.
    for (const char* n : {"1", "8", "32"})
        ratios.push_back({std::string("canvas paint 1080p ") + n + " layers vs OpenCV",
                          std::string("BM_CanvasPaint/") + n, std::string("BM_OpenCvPaint/") + n, "<=", 1.3});
    return bench::RunAndReport(argc, argv, ratios);
}
