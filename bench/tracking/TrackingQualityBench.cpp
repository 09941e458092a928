// Tracking quality on real footage: the two clips shipped with OpenCV's documentation.
// Three people walking in vtest.avi (small, on tarmac and grass, passing each other) and
// two faces in Megamind.avi (each within one shot). Their boxes were marked by eye every
// ten frames over sixty frames; between two marks the box is interpolated.
//
// From a mask that fills the first box, each of our methods tracks frame by frame; from
// the same box the contrib MOSSE, KCF and CSRT trackers and plain findTransformECC on the
// same crop (Euclidean and affine) do the same. The frames are read by the program's own
// decoder, so our trackers see the planes the editor gives them; the peers get the same
// pictures as BGR or grey, as their users would give them.
//
// Per clip and method: the frames held before the run ends or the IoU of the tracked box
// with the marked box falls below 0.3, the IoU at +10, +20 and +30 frames, and the masks
// written after the IoU fell below 0.1 (a run should have ended by then).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/tracking.hpp>
#include <opencv2/tracking/tracking_legacy.hpp>
#include <opencv2/video/tracking.hpp>

#include "bench/BenchReport.h"
#include "geometry/VertexList.h"
#include "geometry/LayerBuffer.h"
#include "tracking/TrackingStep.h"
#include "videoio/Decode.h"

using namespace ombrelix;
using namespace ombrelix::bench;

namespace {

constexpr int kSpan = 60;        // frames tracked after the first
constexpr int kMarkEvery = 10;   // frames between two marked boxes
constexpr double kHoldIoU = 0.3;
constexpr double kLostIoU = 0.1;

struct MarkedClip {
    const char* name;
    const char* file;
    int first;                               // the frame of the first mark
    cv::Rect marks[kSpan / kMarkEvery + 1];  // x, y, width, height, every ten frames
};

const char* const kVtest = "/usr/share/doc/opencv-doc/examples/data/vtest.avi";
const char* const kMegamind = "/usr/share/doc/opencv-doc/examples/data/Megamind.avi";

// Marked by eye on frames extracted from the clips.
const MarkedClip kClips[] = {
    // A man in a red and navy jacket crossing from the grass to the road, past the tripod
    // and then beside a man in black.
    {"vtest_red_jacket", kVtest, 580,
     {{232, 337, 46, 132}, {345, 316, 38, 120}, {455, 302, 50, 116}, {529, 294, 58, 106}, {580, 261, 39, 106},
      {621, 235, 37, 100}, {643, 211, 37, 94}}},
    // A man in black standing, then walking off past the man in the red jacket.
    {"vtest_man_in_black", kVtest, 600,
     {{642, 305, 28, 107}, {641, 305, 28, 107}, {609, 296, 47, 106}, {557, 267, 36, 93}, {506, 247, 31, 93},
      {469, 226, 32, 89}, {461, 204, 31, 81}}},
    // A fair-haired woman in a black coat walking across the grass.
    {"vtest_woman_on_grass", kVtest, 640,
     {{337, 384, 51, 137}, {332, 371, 51, 139}, {297, 359, 59, 131}, {225, 344, 61, 126}, {151, 330, 50, 121},
      {119, 307, 44, 120}, {102, 287, 41, 110}}},
    // The woman's face in the first shot (frames 2 to 98).
    {"megamind_woman_face", kMegamind, 20,
     {{250, 185, 157, 147}, {235, 140, 138, 188}, {230, 135, 128, 200}, {234, 154, 129, 178}, {209, 171, 152, 190},
      {238, 186, 147, 185}, {292, 150, 135, 175}}},
    // The man's face in the close-up shot (frames 201 to 269).
    {"megamind_man_face", kMegamind, 203,
     {{245, 7, 282, 404}, {239, 0, 285, 405}, {235, 0, 295, 409}, {242, 22, 263, 404}, {259, 9, 304, 359},
      {283, 0, 295, 350}, {300, 0, 284, 378}}},
};

// The marked box at `offset` frames after the first, interpolated between two marks.
cv::Rect2d MarkAt(const MarkedClip& clip, int offset)
{
    const int k = std::min(offset / kMarkEvery, kSpan / kMarkEvery - 1);
    const double t = (offset - k * kMarkEvery) / static_cast<double>(kMarkEvery);
    const cv::Rect& a = clip.marks[k];
    const cv::Rect& b = clip.marks[k + 1];
    auto mix = [t](double u, double v) { return u + (v - u) * t; };
    return {mix(a.x, b.x), mix(a.y, b.y), mix(a.width, b.width), mix(a.height, b.height)};
}

double IoU(const cv::Rect2d& a, const cv::Rect2d& b)
{
    const double inter = (a & b).area(), uni = a.area() + b.area() - inter;
    return uni > 0 ? inter / uni : 0.0;
}

// One decoded frame as the editor has it, and as the peers' users would give it.
struct Frame {
    std::vector<std::uint8_t> rgb;
    std::vector<std::uint8_t> planes[3];
    cv::Mat bgr, grey;
};

struct Footage {
    int width = 0, height = 0;
    std::vector<Frame> frames;   // the first marked frame and the kSpan after it
};

bool Read(const MarkedClip& clip, Footage& out)
{
    registerCodecs();
    DecodeContext* dc = nullptr;
    if (decoderOpen(&dc, clip.file, 0) < 0 || !dc)
        return false;
    out.width = dc->props->width;
    out.height = dc->props->height;
    const std::size_t n = static_cast<std::size_t>(out.width) * out.height;
    bool ok = true;
    for (int i = 0; i <= kSpan && ok; ++i) {
        std::uint8_t* planes[3] = {};
        ok = decoderGetFramePlanes(dc, clip.first + i, planes) == clip.first + i && dc->props->rgbData;
        if (!ok)
            break;
        Frame f;
        f.rgb.assign(dc->props->rgbData, dc->props->rgbData + 3 * n);
        for (int c = 0; c < 3; ++c)
            f.planes[c].assign(planes[c], planes[c] + n);
        const cv::Mat rgb(out.height, out.width, CV_8UC3, f.rgb.data());
        cv::cvtColor(rgb, f.bgr, cv::COLOR_RGB2BGR);
        cv::cvtColor(rgb, f.grey, cv::COLOR_RGB2GRAY);
        out.frames.push_back(std::move(f));
    }
    decoderClose(&dc);
    return ok;
}

TrackingFrames FramesOf(const Footage& footage, int i)
{
    TrackingFrames f;
    f.width = footage.width;
    f.height = footage.height;
    f.rgbCur = footage.frames[i].rgb.data();
    for (int c = 0; c < 3; ++c) {
        f.prevPlanes[c] = footage.frames[i - 1].planes[c].data();
        f.curPlanes[c] = footage.frames[i].planes[c].data();
    }
    return f;
}

// What one method did on one clip.
struct Outcome {
    std::string method;
    int written = 0;              // frames given a mask (or a box) before the run ended
    std::vector<double> ious;     // per written frame, from +1
    int held = 0;
    int writtenAfterLost = 0;
    double at[3] = {0, 0, 0};     // IoU at +10, +20, +30 (0 once the run has ended)
};

void Score(const MarkedClip& clip, Outcome& o)
{
    o.held = 0;
    while (o.held < static_cast<int>(o.ious.size()) && o.ious[o.held] >= kHoldIoU)
        ++o.held;
    int lostAt = -1;
    for (std::size_t i = 0; i < o.ious.size(); ++i)
        if (o.ious[i] < kLostIoU) {
            lostAt = static_cast<int>(i);
            break;
        }
    o.writtenAfterLost = lostAt < 0 ? 0 : static_cast<int>(o.ious.size()) - lostAt - 1;
    for (int k = 0; k < 3; ++k) {
        const std::size_t i = static_cast<std::size_t>((k + 1) * 10 - 1);
        o.at[k] = i < o.ious.size() ? o.ious[i] : 0.0;
    }
    (void)clip;
}

VertexList Rectangle(const cv::Rect& r)
{
    VertexList v(1, nullptr);
    v.Append(static_cast<float>(r.x), static_cast<float>(r.y));
    v.Append(static_cast<float>(r.x + r.width - 1), static_cast<float>(r.y));
    v.Append(static_cast<float>(r.x + r.width - 1), static_cast<float>(r.y + r.height - 1));
    v.Append(static_cast<float>(r.x), static_cast<float>(r.y + r.height - 1));
    return v;
}

Outcome Ours(const char* name, const MarkedClip& clip, const Footage& footage, int mode)
{
    Outcome o;
    o.method = name;
    VertexList::frameWidth = footage.width;
    VertexList::frameHeight = footage.height;
    LayerBuffer buffer(footage.width, footage.height);
    TrackingStep step(footage.width, footage.height);
    VertexList polygon = Rectangle(clip.marks[0]);
    step.StartRun(mode, footage.frames[0].rgb.data(), polygon);
    for (int i = 1; i <= kSpan; ++i) {
        StepResult r = step.Step(FramesOf(footage, i), polygon, &buffer);
        if (!r.Tracked())
            break;
        polygon = *r.polygon;
        const BoundingBox b = polygon.GetBoundingBox();
        o.ious.push_back(IoU(cv::Rect2d(b.xMin, b.yMin, b.xMax - b.xMin + 1, b.yMax - b.yMin + 1), MarkAt(clip, i)));
    }
    step.StopRun();
    o.written = static_cast<int>(o.ious.size());
    return o;
}

template <class Tracker, class Box>
Outcome Contrib(const char* name, const MarkedClip& clip, const Footage& footage, cv::Ptr<Tracker> tracker, Box box)
{
    Outcome o;
    o.method = name;
    tracker->init(footage.frames[0].bgr, box);
    for (int i = 1; i <= kSpan; ++i) {
        if (!tracker->update(footage.frames[i].bgr, box))
            break;
        o.ious.push_back(IoU(cv::Rect2d(box), MarkAt(clip, i)));
    }
    o.written = static_cast<int>(o.ious.size());
    return o;
}

// Plain ECC alignment as its users write it: a grey template of the first box grown by a
// margin, with the object's mask; on each frame the region around the last box is aligned
// with it, starting from the last warp, and the box follows the warped mask.
Outcome PlainEcc(const char* name, const MarkedClip& clip, const Footage& footage, int motion)
{
    constexpr int kMargin = 40;
    Outcome o;
    o.method = name;
    const cv::Rect frameRect(0, 0, footage.width, footage.height);
    const cv::Rect templRect = (clip.marks[0] + cv::Size(2 * kMargin, 2 * kMargin) - cv::Point(kMargin, kMargin)) &
                               frameRect;
    const cv::Mat templ = footage.frames[0].grey(templRect).clone();
    cv::Mat mask = cv::Mat::zeros(templ.size(), CV_8UC1);
    mask(clip.marks[0] - templRect.tl()).setTo(255);
    cv::Rect box = clip.marks[0];
    // The warp found last, as a map from frame to template coordinates.
    cv::Matx22f linear = cv::Matx22f::eye();
    cv::Vec2f offset(static_cast<float>(-templRect.x), static_cast<float>(-templRect.y));
    for (int i = 1; i <= kSpan; ++i) {
        const cv::Rect search = (box + cv::Size(2 * kMargin, 2 * kMargin) - cv::Point(kMargin, kMargin)) & frameRect;
        if (search.width <= 0 || search.height <= 0)
            break;
        // Search-region coordinates to template coordinates, starting from the last warp.
        const cv::Vec2f start = linear * cv::Vec2f(static_cast<float>(search.x), static_cast<float>(search.y)) + offset;
        cv::Mat warp = (cv::Mat_<float>(2, 3) << linear(0, 0), linear(0, 1), start[0], linear(1, 0), linear(1, 1),
                        start[1]);
        try {
            if (cv::findTransformECC(footage.frames[i].grey(search), templ, warp, motion,
                                     cv::TermCriteria(cv::TermCriteria::COUNT + cv::TermCriteria::EPS, 50, 0.001),
                                     mask) == -1)
                break;
        } catch (const cv::Exception&) {
            break;
        }
        linear = cv::Matx22f(warp.at<float>(0, 0), warp.at<float>(0, 1), warp.at<float>(1, 0), warp.at<float>(1, 1));
        offset = cv::Vec2f(warp.at<float>(0, 2), warp.at<float>(1, 2)) -
                 linear * cv::Vec2f(static_cast<float>(search.x), static_cast<float>(search.y));
        cv::Mat moved;
        cv::warpAffine(mask, moved, warp, search.size(), cv::INTER_NEAREST | cv::WARP_INVERSE_MAP);
        const cv::Rect inside = cv::boundingRect(moved);
        if (inside.area() == 0)
            break;
        box = inside + search.tl();
        o.ious.push_back(IoU(cv::Rect2d(box), MarkAt(clip, i)));
    }
    o.written = static_cast<int>(o.ious.size());
    return o;
}

struct ClipResult {
    const MarkedClip* clip;
    std::vector<Outcome> outcomes;
};
std::vector<ClipResult> results;

void BM_TrackingQuality(benchmark::State& state)
{
    const MarkedClip& clip = kClips[state.range(0)];
    Footage footage;
    if (!Read(clip, footage)) {
        state.SkipWithError("cannot read the clip (package opencv-doc)");
        return;
    }
    const cv::Rect box = clip.marks[0];
    ClipResult r;
    r.clip = &clip;
    for (auto _ : state) {
        r.outcomes.clear();
        r.outcomes.push_back(Ours("target", clip, footage, TRACKING_TARGET));
        r.outcomes.push_back(Ours("rigid", clip, footage, TRACKING_RIGID));
        r.outcomes.push_back(Ours("affine", clip, footage, TRACKING_AFFINE));
        r.outcomes.push_back(Ours("deformable", clip, footage, TRACKING_DEFORMABLE));
        r.outcomes.push_back(Ours("region", clip, footage, TRACKING_REGION));
        r.outcomes.push_back(
            Contrib("contrib_mosse", clip, footage, cv::legacy::TrackerMOSSE::create(), cv::Rect2d(box)));
        r.outcomes.push_back(Contrib("contrib_kcf", clip, footage, cv::TrackerKCF::create(), box));
        r.outcomes.push_back(Contrib("contrib_csrt", clip, footage, cv::TrackerCSRT::create(), box));
        r.outcomes.push_back(PlainEcc("ecc_euclidean", clip, footage, cv::MOTION_EUCLIDEAN));
        r.outcomes.push_back(PlainEcc("ecc_affine", clip, footage, cv::MOTION_AFFINE));
    }
    for (Outcome& o : r.outcomes)
        Score(clip, o);
    results.push_back(std::move(r));
}

const Outcome* Find(const ClipResult& r, const std::string& method)
{
    for (const Outcome& o : r.outcomes)
        if (o.method == method)
            return &o;
    return nullptr;
}

// Each of our methods and the peers it should hold at least as long as.
const char* const kPeers[][2] = {{"target", "contrib_mosse"}, {"target", "contrib_kcf"},
                                 {"rigid", "ecc_euclidean"},  {"affine", "ecc_affine"},
                                 {"deformable", "contrib_csrt"}, {"region", "contrib_csrt"}};

void Print()
{
    for (const ClipResult& r : results) {
        std::printf("\n%s, frames %d to %d\n", r.clip->name, r.clip->first, r.clip->first + kSpan);
        std::printf("  %-14s %6s %7s %6s %6s %6s %12s\n", "method", "held", "written", "IoU+10", "IoU+20", "IoU+30",
                    "after<0.1");
        for (const Outcome& o : r.outcomes)
            std::printf("  %-14s %6d %7d %6.2f %6.2f %6.2f %12d\n", o.method.c_str(), o.held, o.written, o.at[0],
                        o.at[1], o.at[2], o.writtenAfterLost);
    }
    std::printf("\n");
    for (const ClipResult& r : results)
        for (const Outcome& o : r.outcomes) {
            const std::string key = std::string(r.clip->name) + "_" + o.method;
            std::printf("figure: frames_held_%s = %d frames (of %d)\n", key.c_str(), o.held, kSpan);
            for (int k = 0; k < 3; ++k)
                std::printf("figure: iou_plus_%d_%s = %.3f IoU\n", (k + 1) * 10, key.c_str(), o.at[k]);
            std::printf("figure: masks_after_lost_%s = %d masks (goal 0 for ours)\n", key.c_str(), o.writtenAfterLost);
        }
    // Per clip and over all clips: frames held by ours over frames held by the peer. A
    // peer that held nothing on a clip counts as one frame there.
    for (const auto& pair : kPeers) {
        int oursTotal = 0, peerTotal = 0;
        for (const ClipResult& r : results) {
            const Outcome* ours = Find(r, pair[0]);
            const Outcome* peer = Find(r, pair[1]);
            if (!ours || !peer)
                continue;
            oursTotal += ours->held;
            peerTotal += peer->held;
            std::printf("ratio: frames_held_%s_%s_vs_%s = %.3f (goal >= 1)\n", r.clip->name, pair[0], pair[1],
                        static_cast<double>(ours->held) / std::max(peer->held, 1));
        }
        std::printf("ratio: frames_held_all_clips_%s_vs_%s = %.3f (goal >= 1)\n", pair[0], pair[1],
                    static_cast<double>(oursTotal) / std::max(peerTotal, 1));
    }
    for (const char* method : {"target", "rigid", "affine", "deformable", "region"}) {
        int after = 0;
        for (const ClipResult& r : results)
            if (const Outcome* o = Find(r, method))
                after += o->writtenAfterLost;
        std::printf("figure: masks_after_lost_all_clips_%s = %d masks (goal 0)\n", method, after);
    }
}

} // namespace

BENCHMARK(BM_TrackingQuality)->DenseRange(0, static_cast<int>(std::size(kClips)) - 1)->Iterations(1)->Unit(
    benchmark::kMillisecond);

int main(int argc, char** argv)
{
    const int status = RunAndReport(argc, argv, {});
    if (results.empty())
        return 1;   // no clip could be read
    Print();
    return status;
}
