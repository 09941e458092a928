// Picture conversion with libswscale, bicubic, using several threads on large pictures.
#pragma once
#include <cstdint>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

struct SwsContext;

namespace ombrelix::videoio {

class ScaledPicture {
public:
    ScaledPicture() = default;
    ~ScaledPicture();
    ScaledPicture(const ScaledPicture&) = delete;
    ScaledPicture& operator=(const ScaledPicture&) = delete;

    // Converts src into the caller's planes (dstWidth x dstHeight, format dstFormat).
    // The conversion context is made again only when the source's size or format changes.
    int Scale(const AVFrame* src, std::uint8_t* const dstPlanes[4], const int dstLines[4],
              int dstWidth, int dstHeight, AVPixelFormat dstFormat);

private:
    int Prepare(int srcWidth, int srcHeight, AVPixelFormat srcFormat, int dstWidth, int dstHeight,
                AVPixelFormat dstFormat);

    SwsContext* context_ = nullptr;
    AVFrame* dst_ = nullptr;
    int srcWidth_ = 0, srcHeight_ = 0, dstWidth_ = 0, dstHeight_ = 0;
    AVPixelFormat srcFormat_ = AV_PIX_FMT_NONE, dstFormat_ = AV_PIX_FMT_NONE;
};

}
