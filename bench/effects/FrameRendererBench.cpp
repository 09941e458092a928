// The effects renderer on 1080p frames with 1, 4 and 16 objects of about 200 x 200, for a
// cheap stack (Blur 10, Pixelize) and a heavy one (Hide, Cartoon, Sketch on a border band
// of radius 200), against the same operations called directly with OpenCV on the same
// rectangles; the border band against a distance transform thresholded at the radius; and
// the mask overlay and masks-only renderings of 16 layers against setTo and addWeighted.
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include "bench/BenchReport.h"
#include "effects/FrameRenderer.h"
#include "kernels/ColourKernels.h"
#include "model/VO.h"

using namespace ombrelix;

namespace {

// Every frame buffer here is kW x kH pixels: 3 bytes each for colour, 1 for masks.
constexpr int kW = 1920, kH = 1080;

struct Object {
    cv::Mat mask;          // frame size, one ellipse of about 200 x 200
    BoundingBox box;
    cv::Rect grown;        // the box grown by 64 pixels (inside the frame)
};

// The renderer's input points into the frame and the masks held here, so a Scene must outlive
// every render that uses its input.
struct Scene {
    cv::Mat frame;
    std::vector<Object> objects;
    std::vector<std::unique_ptr<VO>> layers;
    RenderInput input;

    // count may be 1 to 16, the size of the placement grid; heavy picks the stack.
    Scene(int count, bool heavy)
    {
        frame.create(kH, kW, CV_8UC3);
        // A fixed seed gives both sides of each comparison the same picture; the 9 x 9 blur
        // smooths the uniform noise.
        cv::RNG rng(11);
        rng.fill(frame, cv::RNG::UNIFORM, 0, 256);
        cv::GaussianBlur(frame, frame, cv::Size(9, 9), 0);
        for (int i = 0; i < count; ++i) {
            // A 4 x 4 grid of places, 460 x 245 pixels apart, 64 pixels or more from the edges.
            const cv::Point centre(260 + (i % 4) * 460, 170 + (i / 4) * 245);
            Object o;
            o.mask = cv::Mat::zeros(kH, kW, CV_8UC1);
            cv::ellipse(o.mask, centre, cv::Size(100, 100), 0, 0, 360, cv::Scalar(255), -1);
            const cv::Rect r = cv::boundingRect(o.mask);
            // The last two values are the inclusive last row and column. With y 70 and height 201,
            // the box ends at row 270.
            o.box = BoundingBox{r.x, r.y, r.y + r.height - 1, r.x + r.width - 1};
            o.grown = cv::Rect(r.x - 64, r.y - 64, r.width + 128, r.height + 128) & cv::Rect(0, 0, kW, kH);
            objects.push_back(o);

            auto layer = std::make_unique<VO>(1);
            layer->id = i;
            // Every slot is switched off first, so only the effects enabled below run.
            for (EffectSlot& s : layer->slots)
                s.enabled = 0;
            if (heavy) {
                for (int id : {EFFECT_HIDE, EFFECT_CARTOON, EFFECT_SKETCH})
                    layer->slots[id].enabled = 1;
                layer->slots[EFFECT_SKETCH].params[1].value = 1;     // border only
                layer->slots[EFFECT_SKETCH].params[2].value = 200;   // its radius
            } else {
                layer->slots[EFFECT_BLUR].enabled = 1;
                layer->slots[EFFECT_PIXELIZE].enabled = 1;
            }
            RenderMask m;
            // The vector holds Mat headers that share one buffer, so this pointer stays valid
            // while the Scene lives.
            m.maskBytes = objects.back().mask.data;
            m.box = o.box;
            m.layerId = i;
            // The cast wraps above 255. At i = 7, 40 * 7 = 280 becomes 24.
            m.red = static_cast<uint8_t>(40 * i);
            m.green = 200;
            m.blue = 90;
            input.masks.push_back(m);
            layers.push_back(std::move(layer));
        }
        input.frame = frame.data;
        input.width = kW;
        input.height = kH;
    }
};

void BM_RenderEffects(benchmark::State& state)
{
    // The scene is built outside the timed loop, so only rendering is measured.
    Scene scene(static_cast<int>(state.range(0)), state.range(1) != 0);
    FrameRenderer renderer;
    std::vector<uint8_t> out(static_cast<size_t>(kW) * kH * 3);
    // Maps a layer id to its VO. The ids are the indices 0 to count - 1 set in Scene.
    auto layers = [&](int id) { return scene.layers[static_cast<size_t>(id)].get(); };
    for (auto _ : state) {
        renderer.RenderEffects(scene.input, layers, 0, {}, out.data());
        benchmark::DoNotOptimize(out.data());
    }
}

// Blends an effect image into the frame region through the mask softened by a 5 x 5
// Gaussian (mating radius 2), in 8-bit arithmetic as OpenCV users write an alpha blend:
// region = effect * m / 255 + region * (255 - m) / 255, with the images of one blend kept
// for the next.
struct Blender {
    // Kept between calls so that each blend reuses the same buffers when the sizes match.
    cv::Mat weight, rest, a, b;

    void operator()(const cv::Mat& effect, cv::Mat& mask, cv::Mat& region)
    {
        // Softens the caller's mask in place, which is why callers pass a clone.
        cv::GaussianBlur(mask, mask, cv::Size(5, 5), 0);
        cv::cvtColor(mask, weight, cv::COLOR_GRAY2RGB);
        cv::bitwise_not(weight, rest);
        // The 1/255 scale works on each 8-bit element with rounding and saturation. For example,
        // 200 * 128 / 255 ≈ 100.4 gives 100.
        cv::multiply(effect, weight, a, 1.0 / 255);
        cv::multiply(region, rest, b, 1.0 / 255);
        cv::add(a, b, region);
    }
};

void BM_OpenCvEffects(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)), state.range(1) != 0);
    const bool heavy = state.range(1) != 0;
    cv::Mat out;
    Blender Blend;
    for (auto _ : state) {
        // A fresh copy each iteration stops the effects from building up across iterations.
        scene.frame.copyTo(out);
        for (const Object& o : scene.objects) {
            cv::Mat region = out(o.grown);
            // The clone keeps the scene's mask unchanged by Blend's in-place blur.
            cv::Mat mask = o.mask(o.grown).clone();
            cv::Mat crop = scene.frame(o.grown).clone();
            if (heavy) {
                cv::Mat filled;
                // Hide: Telea inpainting with radius 3 fills the masked pixels. The masked copy
                // keeps the crop's other pixels.
                cv::inpaint(crop, mask, filled, 3.0, cv::INPAINT_TELEA);
                filled.copyTo(crop, mask);
                Blend(crop, mask, region);
                // Each stage starts from the region as the previous blend left it.
                region.copyTo(crop);
                cv::Mat small, a, b, grey, edges;
                cv::resize(crop, small, cv::Size(crop.cols / 2, crop.rows / 2));
                b = small.clone();
                // The loop makes five bilateral passes that alternate between a and b and end in
                // a. It runs at half size: a 329 x 329 crop is filtered at 164 x 164.
                for (int i = 0; i < 3; ++i) {
                    cv::bilateralFilter(b, a, 9, 22, 20);
                    if (i < 2)
                        cv::bilateralFilter(a, b, 9, 22, 20);
                }
                cv::resize(a, a, crop.size());
                cv::cvtColor(crop, grey, cv::COLOR_BGR2GRAY);
                cv::medianBlur(grey, grey, 7);
                cv::Laplacian(grey, edges, CV_8U, 5);
                cv::GaussianBlur(edges, edges, cv::Size(3, 3), 0);
                // Inverted threshold: edge responses above 205 become 0. The next line paints
                // those pixels black, drawing the strong edges as lines.
                cv::threshold(edges, edges, 205, 255, cv::THRESH_BINARY_INV);
                a.setTo(cv::Scalar::all(0), edges == 0);
                Blend(a, mask, region);
                region.copyTo(crop);
                cv::Mat sketchGrey, sketch;
                cv::pencilSketch(crop, sketchGrey, sketch, 24.0f, 0.2f, 0.02f);
                // The band: a distance transform each way, thresholded at the radius.
                cv::Mat inside, outside, band;
                cv::distanceTransform(mask, inside, cv::DIST_L1, 3, CV_8U);
                // inside is non-zero only within the mask and outside only beyond it. Together
                // they measure L1 distance to the edge from either side.
                cv::distanceTransform(~mask, outside, cv::DIST_L1, 3, CV_8U);
                band = ((inside > 0) & (inside <= 200)) | ((outside > 0) & (outside <= 200));
                Blend(sketch, band, region);
            } else {
                // The Blur stage: a 21 x 21 Gaussian with sigma taken from the size, replicating
                // the crop's edge pixels.
                cv::GaussianBlur(crop, crop, cv::Size(21, 21), 0, 0, cv::BORDER_REPLICATE);
                Blend(crop, mask, region);
                region.copyTo(crop);
                cv::Mat small;
                // Pixelize: (329 + 5) / 10 = 33, so a 329-pixel crop shrinks to 33 and
                // nearest-neighbour upscaling gives blocks of about 10 pixels.
                cv::resize(crop, small, cv::Size((crop.cols + 5) / 10, (crop.rows + 5) / 10));
                cv::resize(small, crop, crop.size(), 0, 0, cv::INTER_NEAREST);
                Blend(crop, mask, region);
            }
        }
        benchmark::DoNotOptimize(out.data);
    }
}

// The band of radius 200 around a 200 x 200 object's mask in its grown crop.
cv::Mat BandCrop()
{
    // One object at (260, 170): a 201-pixel circle whose grown crop is 329 x 329 from (96, 6).
    Scene scene(1, false);
    return scene.objects[0].mask(scene.objects[0].grown).clone();
}

void BM_BorderBand(benchmark::State& state)
{
    const cv::Mat source = BandCrop();
    cv::Mat mask;
    for (auto _ : state) {
        // A fresh copy each iteration, so every call starts from the same mask.
        source.copyTo(mask);
        borderBand(mask, 200);
        benchmark::DoNotOptimize(mask.data);
    }
}

void BM_DistanceTransformBand(benchmark::State& state)
{
    const cv::Mat source = BandCrop();
    cv::Mat mask, dist, band;
    for (auto _ : state) {
        source.copyTo(mask);
        cv::distanceTransform(mask, dist, cv::DIST_L1, 3, CV_8U);
        // Distances up to 200 become 255 and larger ones 0.
        cv::threshold(dist, band, 200, 255, cv::THRESH_BINARY_INV);
        benchmark::DoNotOptimize(band.data);
    }
}

void BM_MaskOverlay(benchmark::State& state)
{
    Scene scene(16, false);
    std::vector<uint8_t> display(static_cast<size_t>(kW) * kH * 3), out(display.size());
    // One float per pixel, allocated once outside the timed loop.
    std::vector<float> weights(static_cast<size_t>(kW) * kH);
    for (auto _ : state) {
        RenderMaskOverlay(scene.input, true, true, false, 0.5f, display.data(), weights.data(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_MasksOnly(benchmark::State& state)
{
    Scene scene(16, false);
    std::vector<uint8_t> out(static_cast<size_t>(kW) * kH * 3);
    for (auto _ : state) {
        RenderMasksOnly(scene.input, out.data());
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_OpenCvOverlay(benchmark::State& state)
{
    Scene scene(16, false);
    cv::Mat tint, out;
    for (auto _ : state) {
        scene.frame.copyTo(tint);
        for (size_t i = 0; i < scene.objects.size(); ++i)
            tint.setTo(cv::Scalar(scene.input.masks[i].red, 200, 90), scene.objects[i].mask);
        // An even blend of frame and tint, the same 0.5 opacity given to RenderMaskOverlay.
        cv::addWeighted(scene.frame, 0.5, tint, 0.5, 0.0, out);
        benchmark::DoNotOptimize(out.data);
    }
}

void BM_OpenCvMasksOnly(benchmark::State& state)
{
    Scene scene(16, false);
    cv::Mat out(kH, kW, CV_8UC3);
    for (auto _ : state) {
        // The canvas is cleared each iteration, so pixels outside every mask stay black.
        out.setTo(cv::Scalar::all(0));
        for (size_t i = 0; i < scene.objects.size(); ++i)
            out.setTo(cv::Scalar(scene.input.masks[i].red, 200, 90), scene.objects[i].mask);
        benchmark::DoNotOptimize(out.data);
    }
}

}

// The heavy stack takes a large part of a second per frame: longer runs steady its figures.
BENCHMARK(BM_RenderEffects)->ArgsProduct({{1, 4, 16}, {0}})->Unit(benchmark::kMillisecond);
// MinTime appears in the run name as "/min_time:3.000", which main must repeat in its ratio names.
BENCHMARK(BM_RenderEffects)->ArgsProduct({{1, 4, 16}, {1}})->MinTime(3.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCvEffects)->ArgsProduct({{1, 4, 16}, {0}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCvEffects)->ArgsProduct({{1, 4, 16}, {1}})->MinTime(3.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BorderBand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DistanceTransformBand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaskOverlay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCvOverlay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MasksOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCvMasksOnly)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    std::vector<bench::RatioSpec> ratios;
    for (const char* n : {"1", "4", "16"})
        for (const char* stack : {"0", "1"}) {
            // Heavy runs carry their longer minimum time in their names.
            const std::string args = std::string(n) + "/" + stack + (stack[0] == '1' ? "/min_time:3.000" : "");
            // The label reads, for example, "effects 1080p heavy stack, 4 objects vs OpenCV". The
            // 1.3 goal allows ours up to 1.3 times OpenCV's time.
            ratios.push_back({std::string("effects 1080p ") + (stack[0] == '0' ? "cheap" : "heavy") + " stack, " + n +
                                  " objects vs OpenCV",
                              "BM_RenderEffects/" + args, "BM_OpenCvEffects/" + args, "<=", 1.3});
        }
    // The border band must be no slower than the distance transform.
    ratios.push_back({"border band r=200 vs distance transform", "BM_BorderBand", "BM_DistanceTransformBand", "<=", 1.0});
    ratios.push_back({"mask overlay 1080p 16 layers vs setTo+addWeighted", "BM_MaskOverlay", "BM_OpenCvOverlay", "<=", 1.5});
    ratios.push_back({"masks only 1080p 16 layers vs setTo", "BM_MasksOnly", "BM_OpenCvMasksOnly", "<=", 1.5});
    return bench::RunAndReport(argc, argv, ratios);
}
