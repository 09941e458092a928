#pragma once
// Small synthetic scenes for the tracker tests: textured grey frames, their planes, and
// polygons of known shape.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "geometry/MaskBitmap.h"
#include "geometry/VertexList.h"
#include "geometry/LayerBuffer.h"
#include "tracking/Tracker.h"
#include "tracking/TrackingStep.h"

namespace ombrelix::test {

// A smooth random texture, 8 bits, one channel (blurred noise stretched to 0..255).
inline cv::Mat Texture(int width, int height, int seed, double sigma = 2.0)
{
    cv::Mat noise(height, width, CV_32F);
    cv::RNG rng(static_cast<std::uint64_t>(seed));
    rng.fill(noise, cv::RNG::UNIFORM, 0.0, 1.0);
    cv::GaussianBlur(noise, noise, cv::Size(0, 0), sigma);
    cv::Mat grey;
    cv::normalize(noise, grey, 0, 255, cv::NORM_MINMAX, CV_8U);
    return grey;
}

// A texture made with integer arithmetic only, so that it comes out bit for bit the same
// on every machine: noise from a linear congruential generator, smoothed twice by a box
// filter of the given radius, stretched to lo..hi and quantised in steps of `step` (large
// steps make flat areas and many equal neighbours).
inline std::vector<std::uint8_t> IntegerTexture(int w, int h, std::uint32_t seed, int radius, int step, int lo = 0,
                                                int hi = 255)
{
    const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    std::vector<int> v(n), t(n);
    std::uint32_t s = seed * 2654435761u + 12345u;
    for (int& x : v) {
        s = s * 1664525u + 1013904223u;
        x = static_cast<int>(s >> 24);
    }
    auto at = [w](int x, int y) { return static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + x; };
    for (int pass = 0; pass < 2; ++pass) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int sum = 0;
                for (int d = -radius; d <= radius; ++d)
                    sum += v[at(std::clamp(x + d, 0, w - 1), y)];
                t[at(x, y)] = sum / (2 * radius + 1);
            }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int sum = 0;
                for (int d = -radius; d <= radius; ++d)
                    sum += t[at(x, std::clamp(y + d, 0, h - 1))];
                v[at(x, y)] = sum / (2 * radius + 1);
            }
    }
    const auto [mn, mx] = std::minmax_element(v.begin(), v.end());
    const int a = *mn, b = std::max(*mx, a + 1);
    std::vector<std::uint8_t> out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>((lo + (v[i] - a) * (hi - lo) / (b - a)) / step * step);
    return out;
}

// 64-bit FNV-1a digest of a byte image: a change of one pixel changes it.
inline std::uint64_t Digest(const std::uint8_t* bytes, std::size_t n)
{
    std::uint64_t h = 14695981039346656037ull;
    for (std::size_t i = 0; i < n; ++i) {
        h ^= bytes[i];
        h *= 1099511628211ull;
    }
    return h;
}

// Grey to packed RGB (R = G = B), so the mean of R, G, B equals the plane.
inline std::vector<std::uint8_t> RgbOf(const cv::Mat& grey)
{
    cv::Mat rgb;
    cv::cvtColor(grey, rgb, cv::COLOR_GRAY2RGB);
    return std::vector<std::uint8_t>(rgb.datastart, rgb.dataend);
}

// One frame as a step reads it: packed RGB and three packed planes (the chroma planes
// flat 128 unless given).
struct Frame {
    std::vector<std::uint8_t> rgb;
    std::vector<std::uint8_t> planes[3];

    Frame() = default;
    explicit Frame(const cv::Mat& grey)
    {
        rgb = RgbOf(grey);
        const cv::Mat g = grey.isContinuous() ? grey : grey.clone();
        planes[0].assign(g.datastart, g.dataend);
        planes[1].assign(planes[0].size(), 128);
        planes[2].assign(planes[0].size(), 128);
    }
    // From an RGB picture: plane 0 the luma, planes 1 and 2 the chroma.
    static Frame FromRgb(const cv::Mat& rgbImage)
    {
        Frame f;
        f.rgb.assign(rgbImage.datastart, rgbImage.dataend);
        cv::Mat yuv;
        cv::cvtColor(rgbImage, yuv, cv::COLOR_RGB2YUV);
        std::vector<cv::Mat> p;
        cv::split(yuv, p);
        for (int i = 0; i < 3; ++i)
            f.planes[i].assign(p[i].datastart, p[i].dataend);
        return f;
    }
};

// Frames N and N + 1 as a step reads them, from anything that holds packed RGB and
// three planes (a rendered Frame, a FramePicture read from a video).
template <class Picture>
TrackingFrames FramesOf(const Picture& prev, const Picture& cur, int width, int height)
{
    TrackingFrames f;
    f.width = width;
    f.height = height;
    f.rgbCur = cur.rgb.data();
    for (int i = 0; i < 3; ++i) {
        f.prevPlanes[i] = prev.planes[i].data();
        f.curPlanes[i] = cur.planes[i].data();
    }
    return f;
}

// Axis-aligned rectangle polygon with corners (x0, y0) and (x1, y1).
inline VertexList Box(float x0, float y0, float x1, float y1, int id = 1)
{
    VertexList v(id, nullptr);
    v.Append(x0, y0);
    v.Append(x1, y0);
    v.Append(x1, y1);
    v.Append(x0, y1);
    return v;
}

// Regular polygon of n corners around (cx, cy).
inline VertexList Disc(float cx, float cy, float r, int n = 24, int id = 1)
{
    VertexList v(id, nullptr);
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        v.Append(static_cast<float>(cx + r * std::cos(a)), static_cast<float>(cy + r * std::sin(a)));
    }
    return v;
}

// A textured disc of its own colours over a textured background; the disc's texture
// moves with it by `step` a frame and its radius grows by `growth` a frame.
struct BlobScene {
    int w, h;
    cv::Point2f start, step;
    float radius, growth;
    cv::Mat background, object;

    BlobScene(int width, int height, cv::Point2f from, cv::Point2f by, float r, float grow = 0.0f)
        : w(width), h(height), start(from), step(by), radius(r), growth(grow)
    {
        std::vector<cv::Mat> bg = {Texture(w, h, 60, 3) * 0.5 + 20, Texture(w, h, 61, 3) * 0.5 + 90,
                                   Texture(w, h, 62, 3) * 0.4 + 60};
        cv::merge(bg, background);
        std::vector<cv::Mat> fg = {Texture(w, h, 63, 2) * 0.4 + 150, Texture(w, h, 64, 2) * 0.4 + 30,
                                   Texture(w, h, 65, 2) * 0.3 + 20};
        cv::merge(fg, object);
    }
    cv::Point2f Centre(int k) const { return start + step * static_cast<float>(k); }
    float Radius(int k) const { return radius + growth * k; }
    cv::Mat Truth(int k) const
    {
        cv::Mat m = cv::Mat::zeros(h, w, CV_8U);
        cv::circle(m, Centre(k), static_cast<int>(Radius(k)), cv::Scalar(255), cv::FILLED);
        return m;
    }
    Frame Render(int k) const
    {
        cv::Mat moved;
        cv::warpAffine(object, moved, cv::Matx23d(1, 0, step.x * k, 0, 1, step.y * k), object.size(),
                       cv::INTER_NEAREST, cv::BORDER_REFLECT);
        cv::Mat out = background.clone();
        moved.copyTo(out, Truth(k));
        return Frame::FromRgb(out);
    }
};

inline double IoU(const cv::Mat& a, const cv::Mat& b)
{
    const double inter = cv::countNonZero(a & b), uni = cv::countNonZero(a | b);
    return uni > 0 ? inter / uni : 0.0;
}

// Tracks the scene's disc with `mode` from frame 0 over `frames` steps, each step from
// the previous result. Returns the overlap with the true disc after each step, 0 from the
// first failed step on.
inline std::vector<double> TrackScene(const BlobScene& scene, int mode, int frames)
{
    VertexList::frameWidth = scene.w;
    VertexList::frameHeight = scene.h;
    LayerBuffer buffer(scene.w, scene.h);
    TrackingStep step(scene.w, scene.h);
    VertexList polygon = Disc(scene.Centre(0).x, scene.Centre(0).y, scene.Radius(0), 40);
    Frame prev = scene.Render(0);
    step.StartRun(mode, prev.rgb.data(), polygon);
    std::vector<double> overlap(static_cast<std::size_t>(frames), 0.0);
    cv::Mat filled(scene.h, scene.w, CV_8U);
    for (int k = 1; k <= frames; ++k) {
        Frame cur = scene.Render(k);
        StepResult r = step.Step(FramesOf(prev, cur, scene.w, scene.h), polygon, &buffer);
        if (!r.Tracked())
            break;
        FillPolygonMask(r.polygon->Vertices(), filled);
        overlap[static_cast<std::size_t>(k - 1)] = IoU(filled, scene.Truth(k));
        polygon = *r.polygon;
        prev = cur;
    }
    return overlap;
}

}
