#pragma once
// Synthetic footage for the tracker benchmarks: a textured object of its own colours
// over a textured background, and the frames as a tracking step reads them.
#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "tracking/Tracker.h"

namespace ombrelix::bench {

// A smooth random texture, tinted: every channel is offset + scale * the same grey
// texture, so its channels vary together as in real footage.
inline cv::Mat TextureRgb(int w, int h, int seed, double sigma, double scale, cv::Scalar offset)
{
    cv::Mat noise(h, w, CV_32F);
    cv::RNG rng(static_cast<std::uint64_t>(seed));
    rng.fill(noise, cv::RNG::UNIFORM, 0.0, 1.0);
    cv::GaussianBlur(noise, noise, cv::Size(0, 0), sigma);
    cv::Mat grey, out;
    cv::normalize(noise, grey, 0, 255, cv::NORM_MINMAX, CV_8U);
    cv::cvtColor(grey, out, cv::COLOR_GRAY2RGB);
    out.convertTo(out, CV_8UC3, scale);
    out += offset;
    return out;
}

// One frame: packed RGB and the luma and chroma planes.
struct PlaneFrame {
    cv::Mat rgb;
    cv::Mat grey;
    std::vector<std::uint8_t> planes[3];

    explicit PlaneFrame(const cv::Mat& picture) : rgb(picture.clone())
    {
        cv::Mat yuv;
        cv::cvtColor(rgb, yuv, cv::COLOR_RGB2YUV);
        std::vector<cv::Mat> p;
        cv::split(yuv, p);
        grey = p[0];
        for (int i = 0; i < 3; ++i)
            planes[i].assign(p[i].datastart, p[i].dataend);
    }
};

inline TrackingFrames FramesOf(const PlaneFrame& prev, const PlaneFrame& cur)
{
    TrackingFrames f;
    f.width = cur.rgb.cols;
    f.height = cur.rgb.rows;
    f.rgbCur = cur.rgb.ptr<std::uint8_t>();
    for (int i = 0; i < 3; ++i) {
        f.prevPlanes[i] = prev.planes[i].data();
        f.curPlanes[i] = cur.planes[i].data();
    }
    return f;
}

// A square object of `side` pixels at `at` (top-left) over the background.
struct SquareScene {
    cv::Mat background, object;
    int side;
    SquareScene(int w, int h, int objectSide) : side(objectSide)
    {
        background = TextureRgb(w, h, 1, 3.0, 0.5, cv::Scalar(20, 70, 40));
        object = TextureRgb(objectSide, objectSide, 2, 2.0, 0.5, cv::Scalar(120, 30, 20));
    }
    cv::Mat Render(cv::Point at) const
    {
        cv::Mat out = background.clone();
        object.copyTo(out(cv::Rect(at.x, at.y, side, side)));
        return out;
    }
};

}
