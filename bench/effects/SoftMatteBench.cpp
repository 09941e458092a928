// The soft matte of one object on a 1080p frame whose border has about 5,000 contour
// points (radius 1, as the canvas asks for it). OpenCV has no peer for this.
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include "bench/BenchReport.h"
#include "effects/SoftMatte.h"

using namespace ombrelix;

namespace {

constexpr int kW = 1920, kH = 1080;

struct Scene {
    cv::Mat rgb, mask;
    Scene()
    {
        rgb.create(kH, kW, CV_8UC3);
        // A fixed seed and a sigma-3 blur; the kernel size is derived from sigma.
        cv::RNG(5).fill(rgb, cv::RNG::UNIFORM, 0, 256);
        cv::GaussianBlur(rgb, rgb, cv::Size(0, 0), 3.0);
        // A wavy outline: a radius of 420 +- 60 pixels over 24 lobes.
        std::vector<cv::Point> outline;
        for (int i = 0; i < 2000; ++i) {
            // Worked example: i = 0 gives a = 0 and r = 420, so the point is (1380, 540). The 0.9
            // vertical factor keeps the largest radius, 480, within rows 108 to 972.
            const double a = 2 * M_PI * i / 2000;
            const double r = 420 + 60 * std::sin(24 * a);
            outline.emplace_back(static_cast<int>(960 + r * std::cos(a)), static_cast<int>(540 + 0.9 * r * std::sin(a)));
        }
        mask = cv::Mat::zeros(kH, kW, CV_8U);
        cv::fillPoly(mask, std::vector<std::vector<cv::Point>>{outline}, cv::Scalar(255));
        cv::Mat object(kH, kW, CV_8UC3, cv::Scalar(190, 70, 50));
        // The object is painted in one colour, then the sigma-1 blur softens its edge so the matte
        // has a gradient to find.
        object.copyTo(rgb, mask);
        cv::GaussianBlur(rgb, rgb, cv::Size(0, 0), 1.0);
    }
};

void BM_SoftMatte1080p(benchmark::State& state)
{
    const Scene scene;
    // alpha takes one float per pixel; the foreground takes 3 bytes per pixel.
    std::vector<float> alpha(static_cast<std::size_t>(kW) * kH);
    std::vector<std::uint8_t> foreground(alpha.size() * 3);
    for (auto _ : state) {
        computeSoftMatte(scene.rgb.ptr<std::uint8_t>(), scene.mask.ptr<std::uint8_t>(), kW, kH, 1, alpha.data(),
                         foreground.data());
        benchmark::DoNotOptimize(alpha.data());
    }
    // The contour is counted after the timed loop, so its extraction adds nothing to the time per
    // iteration.
    state.counters["contour_points"] =
        static_cast<double>(softMatteContour(scene.mask.ptr<std::uint8_t>(), kW, kH).size());
}

} // namespace

BENCHMARK(BM_SoftMatte1080p)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    {
        // Its own scene, scoped so it is freed before the benchmarks run, gives the contour figure
        // to the report ahead of the runs.
        const Scene scene;
        bench::AddFigure("soft matte contour points",
                         static_cast<double>(softMatteContour(scene.mask.ptr<std::uint8_t>(), kW, kH).size()), "points");
    }
    return bench::RunAndReport(argc, argv, {});
}
