// Tracking quality on real footage: the animated clip shipped with OpenCV's
// documentation. From a mask drawn by hand on the character's face on frame 10, each
// method tracks frame by frame to the end of the shot (frame 98); the figure is the
// number of frames held before the method reports the target lost. The contrib MOSSE
// and CSRT trackers start from the same box on the same frames.
#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/tracking.hpp>
#include <opencv2/tracking/tracking_legacy.hpp>
#include <opencv2/videoio.hpp>

#include "TrackingScene.h"
#include "bench/BenchReport.h"
#include "model/VertexList.h"
#include "tracking/LayerBuffer.h"
#include "tracking/TrackingStep.h"

using namespace ombrelix;
using namespace ombrelix::bench;

namespace {

const char* const kClip = "/usr/share/doc/opencv-doc/examples/data/Megamind.avi";
constexpr int kFirst = 10, kLast = 97;

// The face on frame 10, outlined by hand, and its box on frames 54 and 97.
const int kChecked[2] = {54, 97};
const cv::Rect kFaceBox[2] = {cv::Rect(225, 160, 146, 186), cv::Rect(205, 110, 136, 181)};
const float kFace[][2] = {{285, 175}, {330, 160}, {380, 165}, {398, 210}, {395, 270}, {375, 320},
                          {345, 345}, {312, 338}, {285, 305}, {268, 255}, {265, 210}};

struct Clip {
    std::vector<PlaneFrame> frames;   // frames kFirst .. kLast
    std::vector<cv::Mat> bgr;
    bool ok = false;
};

const Clip& Load()
{
    static Clip clip = [] {
        Clip c;
        cv::VideoCapture in(kClip);
        cv::Mat f;
        for (int i = 0; i <= kLast && in.read(f); ++i) {
            if (i < kFirst)
                continue;
            cv::Mat rgb;
            cv::cvtColor(f, rgb, cv::COLOR_BGR2RGB);
            c.frames.emplace_back(rgb);
            c.bgr.push_back(f.clone());
        }
        c.ok = static_cast<int>(c.frames.size()) == kLast - kFirst + 1;
        return c;
    }();
    return clip;
}

VertexList Face()
{
    VertexList v(1, nullptr);
    for (const auto& p : kFace)
        v.Append(p[0], p[1]);
    return v;
}

struct Held {
    const char* name;
    int frames = 0;
    double overlap[2] = {0, 0};
};

double BoxOverlap(const cv::Rect& a, const cv::Rect& b)
{
    const double inter = (a & b).area(), uni = a.area() + b.area() - inter;
    return uni > 0 ? inter / uni : 0.0;
}

void Check(Held& h, int frame, const cv::Rect& box)
{
    for (int i = 0; i < 2; ++i)
        if (frame == kChecked[i])
            h.overlap[i] = BoxOverlap(box, kFaceBox[i]);
}

Held HeldByMethod(const char* name, const Clip& clip, int mode)
{
    Held held{name};
    const int w = clip.frames[0].rgb.cols, h = clip.frames[0].rgb.rows;
    VertexList::frameWidth = w;
    VertexList::frameHeight = h;
    LayerBuffer buffer(w, h);
    TrackingStep step(w, h);
    VertexList polygon = Face();
    step.StartRun(mode, clip.frames[0].rgb.ptr<std::uint8_t>(), polygon);
    for (std::size_t i = 1; i < clip.frames.size(); ++i) {
        StepResult r = step.Step(FramesOf(clip.frames[i - 1], clip.frames[i]), polygon, &buffer);
        if (!r.Tracked())
            break;
        polygon = *r.polygon;
        ++held.frames;
        const BoundingBox b = polygon.GetBoundingBox();
        Check(held, kFirst + static_cast<int>(i), cv::Rect(b.xMin, b.yMin, b.xMax - b.xMin + 1, b.yMax - b.yMin + 1));
    }
    return held;
}

template <class Tracker, class Box>
Held HeldByContrib(const char* name, const Clip& clip, cv::Ptr<Tracker> tracker, Box box)
{
    Held held{name};
    tracker->init(clip.bgr[0], box);
    for (std::size_t i = 1; i < clip.bgr.size(); ++i) {
        if (!tracker->update(clip.bgr[i], box))
            break;
        ++held.frames;
        Check(held, kFirst + static_cast<int>(i), cv::Rect(box));
    }
    return held;
}

std::vector<Held> results;

void BM_TrackingQuality(benchmark::State& state)
{
    const Clip& clip = Load();
    if (!clip.ok) {
        state.SkipWithError("cannot read the clip (package opencv-doc)");
        return;
    }
    const VertexList face = Face();
    const BoundingBox b = face.GetBoundingBox();
    const cv::Rect box(b.xMin, b.yMin, b.xMax - b.xMin + 1, b.yMax - b.yMin + 1);
    for (auto _ : state) {
        results.clear();
        results.push_back(HeldByMethod("target", clip, TRACKING_TARGET));
        results.push_back(HeldByMethod("deformable", clip, TRACKING_DEFORMABLE));
        results.push_back(HeldByMethod("rigid", clip, TRACKING_RIGID));
        results.push_back(HeldByMethod("affine", clip, TRACKING_AFFINE));
        results.push_back(HeldByMethod("region", clip, TRACKING_REGION));
        results.push_back(HeldByContrib("contrib_mosse", clip, cv::legacy::TrackerMOSSE::create(), cv::Rect2d(box)));
        results.push_back(HeldByContrib("contrib_csrt", clip, cv::TrackerCSRT::create(), box));
    }
}

} // namespace

BENCHMARK(BM_TrackingQuality)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    const int status = RunAndReport(argc, argv, {});
    if (results.empty())
        return 1;   // the clip could not be read
    int mosse = 0;
    for (const Held& h : results) {
        std::printf("figure: frames_held_%s = %d frames (of %d)\n", h.name, h.frames, kLast - kFirst);
        for (int i = 0; i < 2; ++i)
            std::printf("figure: face_overlap_frame_%d_%s = %.3f IoU\n", kChecked[i], h.name, h.overlap[i]);
        if (std::string(h.name) == "contrib_mosse")
            mosse = h.frames;
    }
    for (const Held& h : results) {
        const std::string name = h.name;
        if (name == "target" || name == "deformable") {
            if (mosse > 0)
                std::printf("ratio: frames_held_%s_vs_contrib_mosse = %.3f (goal >= 1)\n", h.name,
                            static_cast<double>(h.frames) / mosse);
            else
                std::printf("ratio: frames_held_%s_vs_contrib_mosse = n/a (goal >= 1)\n", h.name);
        }
    }
    return status;
}
