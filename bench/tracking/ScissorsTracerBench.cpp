// The smart scissors' live path on a textured 1080p frame: the latency of each trace as
// the pointer sweeps around an anchor, as p50 and p99, next to OpenCV's intelligent
// scissors on the same frame and points.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/imgproc/segmentation.hpp>

#include "bench/BenchReport.h"
#include "tracking/ScissorsTracer.h"

using namespace ombrelix;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kPoints = 200;

constexpr int kRadius = 300;   // the object the user outlines: a disc at the centre

// Soft colour regions with grain and sharp shapes, many long edge chains touching the
// outline of a large disc in the middle.
cv::Mat TexturedFrame()
{
    cv::Mat noise(kHeight / 24, kWidth / 24, CV_8UC3);
    cv::RNG rng(5);
    rng.fill(noise, cv::RNG::UNIFORM, 0, 256);
    cv::Mat frame;
    cv::resize(noise, frame, cv::Size(kWidth, kHeight), 0, 0, cv::INTER_CUBIC);
    for (int i = 0; i < 40; ++i)
        cv::circle(frame, cv::Point(rng.uniform(0, kWidth), rng.uniform(0, kHeight)), rng.uniform(20, 200),
                   cv::Scalar(rng.uniform(0, 256), rng.uniform(0, 256), rng.uniform(0, 256)), cv::FILLED);
    cv::circle(frame, cv::Point(kWidth / 2, kHeight / 2), kRadius, cv::Scalar(250, 240, 20), cv::FILLED);
    cv::Mat grain(kHeight, kWidth, CV_8UC3);
    rng.fill(grain, cv::RNG::NORMAL, 0, 3);
    frame += grain;
    return frame;
}

// Pointer positions following the disc's outline from the anchor, half way round, a few
// pixels off the edge as a hand would be.
std::vector<cv::Point> Sweep()
{
    std::vector<cv::Point> points;
    cv::RNG rng(9);
    for (int i = 1; i <= kPoints; ++i) {
        const double a = M_PI * i / kPoints;
        const double r = kRadius + rng.uniform(-4, 5);
        points.emplace_back(static_cast<int>(kWidth / 2 + r * std::cos(a)), static_cast<int>(kHeight / 2 + r * std::sin(a)));
    }
    return points;
}

double Percentile(std::vector<double> v, double q)
{
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(std::min<double>(v.size() - 1, q * (v.size() - 1) + 0.5))];
}

template <typename F>
double Millis(F&& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

struct Sample {
    std::vector<double> ours, peer;
    double start = 0, build = 0;
    int traced = 0;    // traces that found a path
    int longest = 0;   // points of the longest path
};

Sample Measure()
{
    const cv::Mat frame = TexturedFrame();
    const cv::Point anchorAt(kWidth / 2 + kRadius, kHeight / 2);
    const std::vector<cv::Point> points = Sweep();
    Sample s;
    std::vector<float> buffer(2 * 32000);
    ScissorsTracer tracer(kWidth, kHeight);
    tracer.Bind(frame.data, buffer.data(), 32000);
    s.start = Millis([&] { tracer.Start(10, static_cast<float>(anchorAt.x), static_cast<float>(anchorAt.y)); });
    for (const cv::Point& p : points) {
        s.ours.push_back(Millis([&] { tracer.TraceTo(10, static_cast<float>(p.x), static_cast<float>(p.y)); }));
        s.traced += tracer.PathCount() > 0 ? 1 : 0;
        s.longest = std::max(s.longest, tracer.PathCount());
    }

    cv::segmentation::IntelligentScissorsMB peer;
    peer.setEdgeFeatureCannyParameters(10, 30);
    s.build = Millis([&] {
        peer.applyImage(frame);
        peer.buildMap(anchorAt);
    });
    std::vector<cv::Point> contour;
    for (const cv::Point& p : points)
        s.peer.push_back(Millis([&] { peer.getContour(p, contour); }));
    return s;
}

void BM_ScissorsSweep(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Measure());
}

}

BENCHMARK(BM_ScissorsSweep)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    const Sample s = Measure();
    const double p50 = Percentile(s.ours, 0.5), p99 = Percentile(s.ours, 0.99);
    bench::AddFigure("scissors TraceTo p50 1080p", p50, "ms");
    bench::AddFigure("scissors TraceTo p99 1080p", p99, "ms");
    bench::AddFigure("scissors Start (edge map) 1080p", s.start, "ms");
    bench::AddFigure("scissors traces with a path", s.traced, "of 200");
    bench::AddFigure("scissors longest path", s.longest, "points");
    bench::AddFigure("IntelligentScissorsMB getContour p50 1080p", Percentile(s.peer, 0.5), "ms");
    bench::AddFigure("IntelligentScissorsMB getContour p99 1080p", Percentile(s.peer, 0.99), "ms");
    bench::AddFigure("IntelligentScissorsMB applyImage + buildMap 1080p", s.build, "ms");
    const int rc = bench::RunAndReport(argc, argv, {});
    std::printf("ratio: scissors TraceTo p99 / 50 ms = %.3f (goal <= 1)\n", p99 / 50.0);
    return rc;
}
