// The region tracker's step and its graph pyramid on 256 x 256 and 512 x 512 crops with
// 1, 2 and 8 threads, against OpenCV's watershed grown from the same seed map. Goals: a
// step on a 256 x 256 crop within 10 ms on one thread, and on a 512 x 512 crop 8 threads
// at least twice as fast as one. The runs use the number of threads they name even on a
// busy machine (the program itself then takes fewer, see ThreadsFor).
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>
#include <omp.h>
#include <opencv2/imgproc.hpp>

#include "TrackingScene.h"
#include "bench/BenchReport.h"
#include "tracking/GraphPyramid.h"
#include "kernels/ParallelWork.h"
#include "tracking/PyramidTracker.h"

using namespace ombrelix;
using namespace ombrelix::bench;

namespace {

// A textured disc on a textured background, in a picture of crop size (for the
// pyramid) or of a frame whose tracker crop has that size (for the step).
struct Disc {
    cv::Mat rgb, mask;
    Disc(int w, int h, cv::Point centre, int radius, cv::Point shift = {0, 0})
    {
        rgb = TextureRgb(w, h, 11, 3.0, 0.5, cv::Scalar(20, 70, 40));
        const cv::Mat object = TextureRgb(w, h, 12, 2.0, 0.5, cv::Scalar(120, 30, 20));
        cv::Mat moved;
        cv::warpAffine(object, moved, cv::Matx23d(1, 0, shift.x, 0, 1, shift.y), object.size(), cv::INTER_NEAREST,
                       cv::BORDER_REFLECT);
        mask = cv::Mat::zeros(h, w, CV_8U);
        cv::circle(mask, centre + shift, radius, cv::Scalar(255), cv::FILLED);
        moved.copyTo(rgb, mask);
    }
};

// The seed the tracker would give: the inside core, an undecided ring of 3 pixels on
// either side of the outline, the outside.
std::vector<std::uint8_t> SeedOf(int size)
{
    std::vector<std::uint8_t> seed(static_cast<std::size_t>(size) * size);
    const double c = size / 2.0, r = size / 2.0 - 40;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double d = std::hypot(x - c, y - c) - r;
            seed[static_cast<std::size_t>(y) * size + x] = d < -3 ? 11 : d > 3 ? 10 : 0;
        }
    return seed;
}

void BM_RegionStep(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    omp_set_num_threads(static_cast<int>(state.range(1)));
    // The crop spans the object's whole grid blocks plus 63 pixels.
    const int frame = size + 64, radius = (size - 64) / 2;
    const cv::Point centre(frame / 2, frame / 2);
    const PlaneFrame a(Disc(frame, frame, centre, radius).rgb);
    const PlaneFrame b(Disc(frame, frame, centre, radius, {3, 2}).rgb);
    const cv::Mat mask = Disc(frame, frame, centre, radius).mask;
    PyramidTracker tracker(frame, frame);
    const std::uint8_t* pa[3] = {a.planes[0].data(), a.planes[1].data(), a.planes[2].data()};
    const std::uint8_t* pb[3] = {b.planes[0].data(), b.planes[1].data(), b.planes[2].data()};
    for (auto _ : state)
        benchmark::DoNotOptimize(tracker.Track(pa, pb, mask.ptr<std::uint8_t>()));
    state.counters["crop"] = tracker.CropWidth();
}

void BM_GraphPyramid(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    omp_set_num_threads(static_cast<int>(state.range(1)));
    const PlaneFrame f(Disc(size, size, {size / 2, size / 2}, size / 2 - 40).rgb);
    const std::vector<std::uint8_t> seed = SeedOf(size);
    std::vector<std::uint8_t> out(seed.size());
    GraphPyramid pyramid;
    for (auto _ : state) {
        pyramid.SetInput(size, size, f.planes[0].data(), f.planes[1].data(), f.planes[2].data());
        pyramid.BuildBaseLabels(seed.data());
        pyramid.BuildLocalPyramid();
        pyramid.LabelUndecidedRegions();
        pyramid.ExtractMask(out.data());
        pyramid.Reset();
    }
}

void BM_Watershed(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    const cv::Mat rgb = Disc(size, size, {size / 2, size / 2}, size / 2 - 40).rgb;
    const std::vector<std::uint8_t> seed = SeedOf(size);
    cv::Mat markers0(size, size, CV_32S);
    for (int i = 0; i < size * size; ++i)
        markers0.at<int>(i) = seed[static_cast<std::size_t>(i)] == 11 ? 1 : seed[static_cast<std::size_t>(i)] == 10 ? 2 : 0;
    cv::Mat markers;
    for (auto _ : state) {
        markers0.copyTo(markers);
        cv::watershed(rgb, markers);
        benchmark::DoNotOptimize(markers.data);
    }
}

} // namespace

BENCHMARK(BM_RegionStep)->ArgsProduct({{256, 512}, {1, 2, 8}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GraphPyramid)->ArgsProduct({{256, 512}, {1, 2, 8}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Watershed)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // No goal is set for the comparison with watershed, which floods only the undecided
    // pixels while the pyramid decimates the whole crop: 1 marks parity. The other thread
    // ratios show the scaling (below 1: more threads help).
    SetThreadsFollowLoad(false);
    std::vector<RatioSpec> ratios;
    RatioSpec budget{"region step 256 1 thread vs 10 ms", "BM_RegionStep/256/1/real_time", "", "<=", 1.0};
    budget.budgetMs = 10.0;
    ratios.push_back(budget);
    for (const char* size : {"256", "512"}) {
        const std::string s = size;
        ratios.push_back({"graph pyramid " + s + " 1 thread vs watershed", "BM_GraphPyramid/" + s + "/1/real_time",
                          "BM_Watershed/" + s, "<=", 1.0});
        for (const char* threads : {"2", "8"}) {
            const std::string t = threads;
            ratios.push_back({"graph pyramid " + s + " " + t + " threads vs 1", "BM_GraphPyramid/" + s + "/" + t + "/real_time",
                              "BM_GraphPyramid/" + s + "/1/real_time", "<=", 1.0});
            // On a 512 x 512 crop, 8 threads should be at least twice as fast as one.
            const double goal = s == "512" && t == "8" ? 0.5 : 1.0;
            ratios.push_back({"region step " + s + " " + t + " threads vs 1", "BM_RegionStep/" + s + "/" + t + "/real_time",
                              "BM_RegionStep/" + s + "/1/real_time", "<=", goal});
        }
    }
    return RunAndReport(argc, argv, ratios);
}
