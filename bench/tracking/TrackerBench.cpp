// One tracking step of each method on 1080p frames, against OpenCV peers doing the same
// work on the same frames, each peer's answer checked as ours is:
// - Rigid and Affine: ECC alignment (findTransformECC) of the same search region of the
//   new frame with the same template and object mask, the region following the object;
// - Deformable: GrabCut on the same crop, initialised with the same kind of trimap (the
//   object's mask at its new place: a sure core, an uncertain ring, a sure outside);
// - Target: the contrib MOSSE tracker and KCF following the same object.
// Rigid, Affine and Deformable follow a 200 x 200 textured square that moves by (4, 3)
// pixels and back, every step from the previous step's answer. Target follows a 128 x 128
// square moving steadily back and forth: on the larger square the contrib MOSSE never
// finds the object again (its peak-to-sidelobe ratio stays under its threshold), and a
// peer that fails would time its failure path.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/tracking.hpp>
#include <opencv2/tracking/tracking_legacy.hpp>
#include <opencv2/video/tracking.hpp>

#include "TrackingScene.h"
#include "bench/BenchReport.h"
#include "geometry/VertexList.h"
#include "tracking/EccTracker.h"
#include "geometry/LayerBuffer.h"
#include "tracking/TrackingStep.h"

using namespace ombrelix;
using namespace ombrelix::bench;

namespace {

constexpr int kW = 1920, kH = 1080;
const cv::Point kAt(860, 440), kMove(4, 3);

// The frames of one scene and the object's top-left corner on each; steps go through the
// frames forwards and back (0, 1, ..., n - 1, n - 2, ..., 1, 0, 1, ...).
struct Footage {
    int side;
    std::vector<PlaneFrame> frames;
    std::vector<cv::Point> places;

    Footage(int objectSide, int count) : side(objectSide)
    {
        const SquareScene scene(kW, kH, side);
        for (int k = 0; k < count; ++k) {
            places.push_back(kAt + kMove * k);
            frames.emplace_back(scene.Render(places.back()));
        }
    }
    int FrameOfStep(long long step) const
    {
        const int n = static_cast<int>(frames.size());
        const long long period = 2LL * (n - 1);
        const int k = static_cast<int>(step % period);
        return k < n ? k : static_cast<int>(period) - k;
    }
    cv::Rect Box(int frame) const { return cv::Rect(places[static_cast<std::size_t>(frame)], cv::Size(side, side)); }
};

// Rigid, Affine, Deformable: the 200 square at two places.
const Footage& Square()
{
    static const Footage f(200, 2);
    return f;
}

// Target: the 128 square at four places.
const Footage& SmallSquare()
{
    static const Footage f(128, 4);
    return f;
}

VertexList Outline(const cv::Rect& r)
{
    VertexList v(1, nullptr);
    v.Append(static_cast<float>(r.x), static_cast<float>(r.y));
    v.Append(static_cast<float>(r.x + r.width - 1), static_cast<float>(r.y));
    v.Append(static_cast<float>(r.x + r.width - 1), static_cast<float>(r.y + r.height - 1));
    v.Append(static_cast<float>(r.x), static_cast<float>(r.y + r.height - 1));
    return v;
}

double Overlap(const cv::Rect& a, const cv::Rect& b)
{
    const double inter = (a & b).area(), uni = a.area() + b.area() - inter;
    return uni > 0 ? inter / uni : 0.0;
}

// A step's answer is right when its box overlaps the object's true box this much.
constexpr double kRightOverlap = 0.8;

void RunStep(benchmark::State& state, int mode, const Footage& f)
{
    VertexList::frameWidth = kW;
    VertexList::frameHeight = kH;
    LayerBuffer buffer(kW, kH);
    TrackingStep step(kW, kH);
    VertexList polygon = Outline(f.Box(0));
    step.StartRun(mode, f.frames[0].rgb.ptr<std::uint8_t>(), polygon);
    long long n = 0;
    int wrong = 0;
    for (auto _ : state) {
        const int prev = f.FrameOfStep(n), cur = f.FrameOfStep(n + 1);
        ++n;
        StepResult r = step.Step(FramesOf(f.frames[static_cast<std::size_t>(prev)], f.frames[static_cast<std::size_t>(cur)]),
                                 polygon, &buffer);
        if (!r.Tracked()) {
            ++wrong;
            continue;
        }
        polygon = *r.polygon;
        const BoundingBox b = polygon.GetBoundingBox();
        const cv::Rect found(b.xMin, b.yMin, b.xMax - b.xMin + 1, b.yMax - b.yMin + 1);
        wrong += Overlap(found, f.Box(cur)) < kRightOverlap ? 1 : 0;
    }
    if (wrong)
        state.SkipWithError((std::to_string(wrong) + " steps lost or missed the object").c_str());
}

void BM_TargetStep(benchmark::State& s) { RunStep(s, TRACKING_TARGET, SmallSquare()); }
void BM_DeformableStep(benchmark::State& s) { RunStep(s, TRACKING_DEFORMABLE, Square()); }
void BM_RigidStep(benchmark::State& s) { RunStep(s, TRACKING_RIGID, Square()); }
void BM_AffineStep(benchmark::State& s) { RunStep(s, TRACKING_AFFINE, Square()); }

// A contrib tracker following the small square on plane 0 (MOSSE) or in colour (KCF,
// whose default features need colour), each update checked against the truth.
template <class Make, class Frame>
void FollowWith(benchmark::State& state, Make make, Frame frameOf)
{
    const Footage& f = SmallSquare();
    auto tracker = make();
    cv::Rect box = f.Box(0);
    tracker->init(frameOf(f.frames[0]), box);
    long long n = 0;
    int wrong = 0;
    for (auto _ : state) {
        const int cur = f.FrameOfStep(++n);
        cv::Rect found = box;
        if (!tracker->update(frameOf(f.frames[static_cast<std::size_t>(cur)]), found) ||
            Overlap(found, f.Box(cur)) < kRightOverlap) {
            ++wrong;
            continue;
        }
        box = found;
    }
    if (wrong)
        state.SkipWithError((std::to_string(wrong) + " updates lost or missed the object").c_str());
}

// The contrib MOSSE tracker keeps its box in floating point (legacy interface).
void BM_ContribMosse(benchmark::State& state)
{
    const Footage& f = SmallSquare();
    cv::Ptr<cv::legacy::TrackerMOSSE> mosse = cv::legacy::TrackerMOSSE::create();
    cv::Rect2d box = f.Box(0);
    mosse->init(f.frames[0].grey, box);
    long long n = 0;
    int wrong = 0;
    for (auto _ : state) {
        const int cur = f.FrameOfStep(++n);
        cv::Rect2d found = box;
        if (!mosse->update(f.frames[static_cast<std::size_t>(cur)].grey, found) ||
            Overlap(cv::Rect(found), f.Box(cur)) < kRightOverlap) {
            ++wrong;
            continue;
        }
        box = found;
    }
    if (wrong)
        state.SkipWithError((std::to_string(wrong) + " updates lost or missed the object").c_str());
}

void BM_ContribKcf(benchmark::State& state)
{
    FollowWith(state, [] { return cv::TrackerKCF::create(); }, [](const PlaneFrame& p) { return p.rgb; });
}

// ECC alignment as the Rigid and Affine steps use it: the template is plane 0 of the
// first frame around the object, grown by the tracker's margin, with the object's own
// pixels as mask; each step aligns the same-size region of the new frame around the
// object's last place (the identity is the object where it was) and moves the object by
// the warp found.
void EccSameCrop(benchmark::State& state, int motion)
{
    const Footage& f = Square();
    const cv::Rect frame(0, 0, kW, kH);
    const int margin = EccTracker::kMargin;
    auto grown = [&](const cv::Rect& r) { return cv::Rect(r.x - margin, r.y - margin, r.width + 2 * margin, r.height + 2 * margin) & frame; };
    const cv::Rect start = f.Box(0), templateBox = grown(start);
    const cv::Mat templ = f.frames[0].grey(templateBox).clone();
    cv::Mat mask = cv::Mat::zeros(templateBox.size(), CV_8U);
    mask(start - templateBox.tl()).setTo(255);
    const cv::TermCriteria criteria(cv::TermCriteria::COUNT + cv::TermCriteria::EPS, EccTracker::kIterations, 0.001);
    cv::Rect box = start;
    long long n = 0;
    int wrong = 0;
    for (auto _ : state) {
        const int cur = f.FrameOfStep(++n);
        const cv::Rect region = grown(box);
        cv::Mat warp = cv::Mat::eye(2, 3, CV_32F);
        // The warp maps region coordinates to template coordinates.
        warp.at<float>(0, 2) = static_cast<float>(region.x - templateBox.x);
        warp.at<float>(1, 2) = static_cast<float>(region.y - templateBox.y);
        bool aligned = true;
        try {
            cv::findTransformECC(f.frames[static_cast<std::size_t>(cur)].grey(region), templ, warp, motion, criteria,
                                 mask, EccTracker::kGaussianFilterSize);
        } catch (const cv::Exception&) {
            aligned = false;
        }
        cv::Mat back;
        cv::invertAffineTransform(warp, back);
        const cv::Point2f corner(static_cast<float>(start.x - templateBox.x), static_cast<float>(start.y - templateBox.y));
        const cv::Matx23f m(back);
        const cv::Point2f moved(m(0, 0) * corner.x + m(0, 1) * corner.y + m(0, 2) + static_cast<float>(region.x),
                                m(1, 0) * corner.x + m(1, 1) * corner.y + m(1, 2) + static_cast<float>(region.y));
        const cv::Rect found(cvRound(moved.x), cvRound(moved.y), start.width, start.height);
        if (!aligned || Overlap(found, f.Box(cur)) < kRightOverlap) {
            ++wrong;
            continue;
        }
        box = found;
    }
    if (wrong)
        state.SkipWithError((std::to_string(wrong) + " alignments failed or missed the object").c_str());
}

void BM_EccSameCropRigid(benchmark::State& s) { EccSameCrop(s, cv::MOTION_EUCLIDEAN); }
void BM_EccSameCropAffine(benchmark::State& s) { EccSameCrop(s, cv::MOTION_AFFINE); }

// GrabCut on the crop the Deformable step works in (the object's 8 x 8 blocks grown by
// 32 pixels), initialised from the object's mask at its new place as the step's trimap:
// two erosions a sure core, two dilations the end of an uncertain ring, the rest sure
// background; two iterations. Each answer is checked against the true square.
void BM_GrabCutSameTrimap(benchmark::State& state)
{
    const Footage& f = Square();
    const cv::Mat element = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(3, 3));
    struct Case {
        cv::Mat image, trimap;
        cv::Rect truth;
    };
    std::vector<Case> cases;
    for (int k = 0; k < 2; ++k) {
        const cv::Rect prev = f.Box(1 - k), cur = f.Box(k);
        const cv::Rect crop(prev.x / 8 * 8 - 32, prev.y / 8 * 8 - 32, (prev.x + prev.width + 7) / 8 * 8 - prev.x / 8 * 8 + 63,
                            (prev.y + prev.height + 7) / 8 * 8 - prev.y / 8 * 8 + 63);
        cv::Mat inside = cv::Mat::zeros(crop.size(), CV_8U);
        inside(cur - crop.tl()).setTo(255);
        cv::Mat core, outer;
        cv::erode(inside, core, element, cv::Point(-1, -1), 2);
        cv::dilate(inside, outer, element, cv::Point(-1, -1), 2);
        cv::Mat trimap(crop.size(), CV_8U, cv::Scalar(cv::GC_BGD));
        trimap.setTo(cv::GC_PR_FGD, outer);
        trimap.setTo(cv::GC_FGD, core);
        cases.push_back({f.frames[static_cast<std::size_t>(k)].rgb(crop).clone(), trimap, cur - crop.tl()});
    }
    long long n = 0;
    int wrong = 0;
    for (auto _ : state) {
        const Case& c = cases[static_cast<std::size_t>(++n % 2)];
        cv::Mat mask = c.trimap.clone(), bgd, fgd;
        cv::grabCut(c.image, mask, cv::Rect(), bgd, fgd, 2, cv::GC_INIT_WITH_MASK);
        const cv::Mat object = (mask == cv::GC_FGD) | (mask == cv::GC_PR_FGD);
        wrong += Overlap(cv::boundingRect(object), c.truth) < kRightOverlap ? 1 : 0;
    }
    if (wrong)
        state.SkipWithError((std::to_string(wrong) + " cuts missed the object").c_str());
}

} // namespace

BENCHMARK(BM_TargetStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContribMosse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContribKcf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RigidStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AffineStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EccSameCropRigid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EccSameCropAffine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeformableStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrabCutSameTrimap)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    const std::vector<RatioSpec> ratios = {
        {"Target step vs contrib MOSSE", "BM_TargetStep", "BM_ContribMosse", "<=", 2.0},
        {"Target step vs KCF", "BM_TargetStep", "BM_ContribKcf", "<", 1.0},
        {"Rigid step vs ECC on the same crop", "BM_RigidStep", "BM_EccSameCropRigid", "<=", 1.3},
        {"Affine step vs ECC on the same crop", "BM_AffineStep", "BM_EccSameCropAffine", "<=", 1.3},
        {"Deformable step vs GrabCut with the same trimap", "BM_DeformableStep", "BM_GrabCutSameTrimap", "<=", 2.0},
    };
    return RunAndReport(argc, argv, ratios);
}
