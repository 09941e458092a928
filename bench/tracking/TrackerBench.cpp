// One tracking step of each method on 1080p frames with a 200 x 200 object that moves
// by (4, 3) pixels, against the OpenCV peers on the same frames: the contrib MOSSE
// tracker (Target), ECC alignment of the whole frame (Rigid, Affine) and plain GrabCut
// on the same crop (Deformable). Steps alternate between the two frames, each from the
// previous step's polygon.
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/tracking.hpp>
#include <opencv2/tracking/tracking_legacy.hpp>
#include <opencv2/video/tracking.hpp>

#include "TrackingScene.h"
#include "bench/BenchReport.h"
#include "model/VertexList.h"
#include "tracking/EccTracker.h"
#include "tracking/LayerBuffer.h"
#include "tracking/TrackingStep.h"

using namespace ombrelix;
using namespace ombrelix::bench;

namespace {

constexpr int kW = 1920, kH = 1080, kSide = 200;
const cv::Point kAt(860, 440), kMove(4, 3);

struct Footage {
    SquareScene scene{kW, kH, kSide};
    PlaneFrame a{scene.Render(kAt)};
    PlaneFrame b{scene.Render(kAt + kMove)};
};

const Footage& Shared()
{
    static const Footage f;
    return f;
}

VertexList Square(cv::Point at)
{
    VertexList v(1, nullptr);
    v.Append(static_cast<float>(at.x), static_cast<float>(at.y));
    v.Append(static_cast<float>(at.x + kSide - 1), static_cast<float>(at.y));
    v.Append(static_cast<float>(at.x + kSide - 1), static_cast<float>(at.y + kSide - 1));
    v.Append(static_cast<float>(at.x), static_cast<float>(at.y + kSide - 1));
    return v;
}

void RunStep(benchmark::State& state, int mode)
{
    VertexList::frameWidth = kW;
    VertexList::frameHeight = kH;
    const Footage& f = Shared();
    LayerBuffer buffer(kW, kH);
    TrackingStep step(kW, kH);
    VertexList polygon = Square(kAt);
    step.StartRun(mode, f.a.rgb.ptr<std::uint8_t>(), polygon);
    bool forward = true;
    int lost = 0;
    for (auto _ : state) {
        const PlaneFrame& prev = forward ? f.a : f.b;
        const PlaneFrame& cur = forward ? f.b : f.a;
        StepResult r = step.Step(FramesOf(prev, cur), polygon, &buffer);
        if (r.Tracked()) {
            polygon = *r.polygon;
        } else {
            ++lost;
        }
        forward = !forward;
    }
    if (lost)
        state.SkipWithError("the tracker lost the object");
}

void BM_TargetStep(benchmark::State& s) { RunStep(s, TRACKING_TARGET); }
void BM_DeformableStep(benchmark::State& s) { RunStep(s, TRACKING_DEFORMABLE); }
void BM_RigidStep(benchmark::State& s) { RunStep(s, TRACKING_RIGID); }
void BM_AffineStep(benchmark::State& s) { RunStep(s, TRACKING_AFFINE); }

void BM_ContribMosse(benchmark::State& state)
{
    const Footage& f = Shared();
    cv::Ptr<cv::legacy::TrackerMOSSE> mosse = cv::legacy::TrackerMOSSE::create();
    cv::Rect2d box(kAt.x, kAt.y, kSide, kSide);
    mosse->init(f.a.grey, box);
    bool forward = true;
    for (auto _ : state) {
        mosse->update(forward ? f.b.grey : f.a.grey, box);
        forward = !forward;
    }
}

void EccWholeFrame(benchmark::State& state, int motion)
{
    const Footage& f = Shared();
    const cv::TermCriteria criteria(cv::TermCriteria::COUNT + cv::TermCriteria::EPS, EccTracker::kIterations, 0.001);
    for (auto _ : state) {
        cv::Mat warp = cv::Mat::eye(2, 3, CV_32F);
        try {
            cv::findTransformECC(f.b.grey, f.a.grey, warp, motion, criteria, cv::noArray(),
                                 EccTracker::kGaussianFilterSize);
        } catch (const cv::Exception&) {
        }
        benchmark::DoNotOptimize(warp.data);
    }
}

void BM_EccWholeFrameRigid(benchmark::State& s) { EccWholeFrame(s, cv::MOTION_EUCLIDEAN); }
void BM_EccWholeFrameAffine(benchmark::State& s) { EccWholeFrame(s, cv::MOTION_AFFINE); }

void BM_GrabCutCrop(benchmark::State& state)
{
    // The crop the Deformable step works in: the object's blocks grown by 32 pixels.
    const Footage& f = Shared();
    const cv::Rect crop(kAt.x / 8 * 8 - 32, kAt.y / 8 * 8 - 32, kSide + 64, kSide + 64);
    const cv::Mat image = f.b.rgb(crop).clone();
    const cv::Rect object(kAt.x + kMove.x - crop.x, kAt.y + kMove.y - crop.y, kSide, kSide);
    for (auto _ : state) {
        cv::Mat mask, bgd, fgd;
        cv::grabCut(image, mask, object, bgd, fgd, 2, cv::GC_INIT_WITH_RECT);
        benchmark::DoNotOptimize(mask.data);
    }
}

} // namespace

BENCHMARK(BM_TargetStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContribMosse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RigidStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AffineStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EccWholeFrameRigid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EccWholeFrameAffine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeformableStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrabCutCrop)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    const std::vector<RatioSpec> ratios = {
        {"Target step vs contrib MOSSE", "BM_TargetStep", "BM_ContribMosse", "<=", 2.0},
        {"Rigid step vs ECC on the whole frame", "BM_RigidStep", "BM_EccWholeFrameRigid", "<=", 0.5},
        {"Affine step vs ECC on the whole frame", "BM_AffineStep", "BM_EccWholeFrameAffine", "<=", 0.5},
        // The Deformable step's goal is an absolute one (under 150 ms a step); this
        // ratio, with a goal of our own, shows what the block motion adds to GrabCut.
        {"Deformable step vs GrabCut on the crop", "BM_DeformableStep", "BM_GrabCutCrop", "<=", 2.0},
    };
    return RunAndReport(argc, argv, ratios);
}
