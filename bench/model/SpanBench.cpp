// Building an interpolation span between two key masks of a large object on a 1080p
// frame, and evaluating one in-between frame, against filling the same key polygons into
// the frame-size bitmap: loading a project rebuilds every span, so a span should cost
// less than ten fills.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "bench/BenchReport.h"
#include "model/KeyframeInterpolation.h"
#include "geometry/LayerBuffer.h"

using namespace ombrelix;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// An irregular closed outline about 1,000 pixels across with n vertices.
VertexList Outline(LayerBuffer* buffer, int n, float cx, float cy, float radius, unsigned seed)
{
    // A fixed seed gives the same outline on every run.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> jitter(-4.0f, 4.0f);
    VertexList v(1, buffer);
    for (int i = 0; i < n; ++i) {
        const float a = 2.0f * static_cast<float>(M_PI) * i / n;
        // Five lobes of ±25 pixels plus jitter of ±4 pixels: with radius 480, r stays between 451
        // and 509.
        const float r = radius + 25.0f * std::sin(5.0f * a) + jitter(rng);
        // Scaling y by 0.9 flattens the shape into an ellipse, and each vertex is rounded to a
        // whole pixel.
        v.Append(std::round(cx + r * std::cos(a)), std::round(cy + 0.9f * r * std::sin(a)));
    }
    return v;
}

struct Keys {
    LayerBufferSet buffers{kWidth, kHeight};
    VertexList left;
    VertexList right;
    Keys(int leftCount, int rightCount)
        : left(1, nullptr), right(1, nullptr)
    {
        // These are static members, so they set the frame size for every VertexList, and not only
        // for this one.
        VertexList::frameWidth = kWidth;
        VertexList::frameHeight = kHeight;
        LayerBuffer* b = buffers.Add(1);
        // The two keys differ in centre, radius and seed, so the span between them has real
        // displacements to compute.
        left = Outline(b, leftCount, 930, 540, 480, 1);
        right = Outline(b, rightCount, 990, 530, 500, 2);
    }
};

void BuildSpan(benchmark::State& state, int leftCount, int rightCount)
{
    Keys keys(leftCount, rightCount);
    for (auto _ : state) {
        // A span over frames 0 to 20 is built fresh in every iteration.
        KeyframeInterpolation span(1, &keys.left, &keys.right, 0, 20, &keys.buffers);
        benchmark::DoNotOptimize(span.displacements.data());
    }
}

void TenFills(benchmark::State& state, int leftCount, int rightCount)
{
    Keys keys(leftCount, rightCount);
    for (auto _ : state) {
        // Five passes over two polygons make the ten fills that the ratio in main compares
        // against.
        for (int i = 0; i < 5; ++i) {
            keys.left.FillMask();
            keys.right.FillMask();
        }
        benchmark::DoNotOptimize(keys.buffers.Find(1)->maskBytes.data());
    }
}

void EvaluateFrame(benchmark::State& state, int leftCount, int rightCount)
{
    Keys keys(leftCount, rightCount);
    KeyframeInterpolation span(1, &keys.left, &keys.right, 0, 20, &keys.buffers);
    for (auto _ : state) {
        // Frame 7 is an in-between frame, strictly inside the span's 0 to 20.
        span.Evaluate(7);
        benchmark::DoNotOptimize(span.work->Vertices().data());
    }
}

// The 40/600 pair has keys with very different vertex counts, while the 600/600 pair has keys with
// equal counts.
BENCHMARK_CAPTURE(BuildSpan, keys_40_600, 40, 600)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TenFills, keys_40_600, 40, 600)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BuildSpan, keys_600_600, 600, 600)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TenFills, keys_600_600, 600, 600)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EvaluateFrame, keys_40_600, 40, 600)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(EvaluateFrame, keys_600_600, 600, 600)->Unit(benchmark::kMicrosecond);

}

int main(int argc, char** argv)
{
    // Each ratio holds only if building a span takes at most as long as the ten fills with the
    // same keys.
    return bench::RunAndReport(argc, argv,
                               {{"span_build_40_600_vs_10_fills", "BuildSpan/keys_40_600", "TenFills/keys_40_600", "<=", 1.0},
                                {"span_build_600_600_vs_10_fills", "BuildSpan/keys_600_600", "TenFills/keys_600_600", "<=", 1.0}});
}
