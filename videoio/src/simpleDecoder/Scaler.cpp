/*
 * Converts decoded frames into pixel planes the caller owns, keeping one libswscale context per
 * object. Scale checks the source and calls Prepare, which rebuilds the context only when one of
 * the six source or destination parameters differs from the last successful build. It then wraps
 * the caller's planes in the reused frame dst_, runs sws_scale_frame and unrefs dst_ again, so no
 * reference to caller memory outlives the call. The destructor frees both the context and dst_.
 */
#include "videoio/src/simpleDecoder/Scaler.h"

#include <algorithm>
#include <cerrno>
#include <thread>

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace ombrelix::videoio {

namespace {

// Free callback that does nothing, so dropping the wrapping buffer leaves the caller's memory in
// place.
void NoFree(void*, uint8_t*) {}

// 1920 x 1080 on a 16-core machine gives 8; a reported concurrency of 0 gives 1.
int ThreadsFor(int width, int height)
{
    // Small pictures are not worth the hand-over between threads.
    if (static_cast<long long>(width) * height < 640 * 360)
        return 1;
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
}

}

ScaledPicture::~ScaledPicture()
{
    sws_freeContext(context_);
    av_frame_free(&dst_);
}

int ScaledPicture::Prepare(int srcWidth, int srcHeight, AVPixelFormat srcFormat, int dstWidth,
                           int dstHeight, AVPixelFormat dstFormat)
{
    if (context_ && srcWidth == srcWidth_ && srcHeight == srcHeight_ && srcFormat == srcFormat_ &&
        dstWidth == dstWidth_ && dstHeight == dstHeight_ && dstFormat == dstFormat_)
        return 0;
    sws_freeContext(context_);
    context_ = sws_alloc_context();
    if (!context_)
        return AVERROR(ENOMEM);
    av_opt_set_int(context_, "srcw", srcWidth, 0);
    av_opt_set_int(context_, "srch", srcHeight, 0);
    av_opt_set_int(context_, "src_format", srcFormat, 0);
    av_opt_set_int(context_, "dstw", dstWidth, 0);
    av_opt_set_int(context_, "dsth", dstHeight, 0);
    av_opt_set_int(context_, "dst_format", dstFormat, 0);
    av_opt_set_int(context_, "sws_flags", SWS_BICUBIC, 0);
    av_opt_set_int(context_, "threads", ThreadsFor(dstWidth, dstHeight), 0);
    int r = sws_init_context(context_, nullptr, nullptr);
    // context_ is nulled so the next call rebuilds, and the cached parameters are written only
    // after a successful build.
    if (r < 0) {
        sws_freeContext(context_);
        context_ = nullptr;
        return r;
    }
    srcWidth_ = srcWidth;
    srcHeight_ = srcHeight;
    srcFormat_ = srcFormat;
    dstWidth_ = dstWidth;
    dstHeight_ = dstHeight;
    dstFormat_ = dstFormat;
    return 0;
}

int ScaledPicture::Scale(const AVFrame* src, std::uint8_t* const dstPlanes[4], const int dstLines[4],
                         int dstWidth, int dstHeight, AVPixelFormat dstFormat)
{
    if (!src || src->width <= 0 || src->height <= 0 || src->format < 0)
        return AVERROR(EINVAL);
    int r = Prepare(src->width, src->height, static_cast<AVPixelFormat>(src->format), dstWidth, dstHeight,
                    dstFormat);
    if (r < 0)
        return r;
    if (!dst_ && !(dst_ = av_frame_alloc()))
        return AVERROR(ENOMEM);
    av_frame_unref(dst_);
    // The scaler writes into the caller's planes; it only needs them wrapped in buffers.
    dst_->buf[0] = av_buffer_create(dstPlanes[0], 1, NoFree, nullptr, 0);
    if (!dst_->buf[0])
        return AVERROR(ENOMEM);
    for (int i = 0; i < 4; ++i) {
        dst_->data[i] = dstPlanes[i];
        dst_->linesize[i] = dstLines[i];
    }
    dst_->width = dstWidth;
    dst_->height = dstHeight;
    dst_->format = dstFormat;
    r = sws_scale_frame(context_, dst_, src);
    av_frame_unref(dst_);
    return r < 0 ? r : 0;
}

}
