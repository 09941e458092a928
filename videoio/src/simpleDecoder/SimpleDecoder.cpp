// Demuxing and decoding over FFmpeg's send/receive interface.
#include "videoio/SimpleDecoder.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#include "videoio/PictureSize.h"
#include "videoio/src/VideoioError.h"
#include "videoio/src/simpleDecoder/Scaler.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
}

using namespace ombrelix::videoio;

namespace {

// Bytes left after each picture so that vector code writing a little past the last row
// stays inside the allocation.
constexpr size_t kPicturePadding = 64;

}

// State behind sd->internal: two scalers with separate contexts, so RGB and YUV conversions can
// run at the same time, plus the read and drain bookkeeping that ResetReadState clears.
struct SimpleDecoderInternal {
    ScaledPicture rgb;
    ScaledPicture yuv;
    AVFrame* converted = nullptr; // the picture last converted to RGB (a reference)
    // Next stream to flush once input has ended; nbStreams means every stream has been passed.
    unsigned drainIndex = 0;
    // A read failure held back until the decoders have given out their delayed frames.
    int readError = 0;
    int64_t videoPackets = 0; // video packets read since the start of the file
    bool fromStart = true;    // no seek since the start: videoPackets counts them all
};

namespace {

SimpleDecoderInternal* Extra(SimpleDecoderContext* sd)
{
    return sd->internal;
}

// A duration or frame count of 1 makes simpleDecoderOpen mark the stream as a sequence and close
// the input.
bool IsStill(const AVStream* st)
{
    return st->duration == 1 || st->nb_frames == 1;
}

// dst must hold 256 bytes: at most 255 are copied and byte 255 is always zeroed; a null src gives
// an empty string.
void CopyText(char* dst, const char* src)
{
    std::strncpy(dst, src ? src : "", 255);
    dst[255] = 0;
}

// The video stream to decode: FFmpeg's choice unless it is an attached picture (a cover),
// else the first real video stream that has a decoder.
int ChooseVideoStream(AVFormatContext* fmt)
{
    int best = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (best >= 0 && !(fmt->streams[best]->disposition & AV_DISPOSITION_ATTACHED_PIC) &&
        avcodec_find_decoder(fmt->streams[best]->codecpar->codec_id))
        return best;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVStream* st = fmt->streams[i];
        if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
            !(st->disposition & AV_DISPOSITION_ATTACHED_PIC) && avcodec_find_decoder(st->codecpar->codec_id))
            return static_cast<int>(i);
    }
    return -1;
}

// On failure everything made so far is freed, *error gets the reason and null is returned; the
// DecoderStream comes from av_mallocz and is freed with av_free after its codec context, as
// simpleDecoderCloseInput does.
DecoderStream* OpenStream(AVStream* st, bool video, int* error)
{
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec) {
        *error = AVERROR_DECODER_NOT_FOUND;
        return nullptr;
    }
    AVCodecContext* cc = avcodec_alloc_context3(codec);
    if (!cc) {
        *error = AVERROR(ENOMEM);
        return nullptr;
    }
    int r = avcodec_parameters_to_context(cc, st->codecpar);
    if (r >= 0) {
        cc->pkt_timebase = st->time_base;
        if (video) {
            cc->thread_count = 0; // one per core
            cc->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        }
        r = avcodec_open2(cc, codec, nullptr);
    }
    if (r < 0) {
        avcodec_free_context(&cc);
        *error = r;
        return nullptr;
    }
    auto* ds = static_cast<DecoderStream*>(av_mallocz(sizeof(DecoderStream)));
    if (!ds) {
        avcodec_free_context(&cc);
        *error = AVERROR(ENOMEM);
        return nullptr;
    }
    ds->codecContext = cc;
    ds->stream = st;
    ds->frameRate = video ? rationalToDouble(st->avg_frame_rate.num, st->avg_frame_rate.den) : 0.0;
    return ds;
}

// Drops any held packet and all read and drain state; fromStart is false after a seek because
// videoPackets no longer counts from the start, which turns off the cut-off check in
// simpleDecoderRead.
void ResetReadState(SimpleDecoderContext* sd, bool fromStart)
{
    if (sd->packet)
        av_packet_unref(sd->packet);
    sd->consumed = 0;
    sd->pendingStream = -1;
    sd->endOfInput = 0;
    sd->videoDrained = 0;
    if (SimpleDecoderInternal* x = Extra(sd)) {
        x->drainIndex = 0;
        x->readError = 0;
        x->videoPackets = 0;
        x->fromStart = fromStart;
    }
}

// The video stream follows SIMPLEDECODER_VIDEO; any other stream needs SIMPLEDECODER_AUDIO and an
// opened decoder, so null slots are never wanted.
bool Wanted(const SimpleDecoderContext* sd, int index, unsigned flags)
{
    if (index == sd->videoIndex)
        return flags & SIMPLEDECODER_VIDEO;
    return (flags & SIMPLEDECODER_AUDIO) && sd->streams[index];
}

}

extern "C" {

double rationalToDouble(int num, int den)
{
    // 30000 / 1001 gives about 29.97.
    return den == 0 ? 0.0 : static_cast<double>(num) / den;
}

// Needs an sd with no open format. streams gets one slot per container stream: the chosen video
// stream and each audio stream get a decoder, the rest stay null and are discarded so the demuxer
// skips their packets. props and the picture buffers are not touched, which lets
// simpleDecoderRewind reopen through here.
int simpleDecoderOpenInput(SimpleDecoderContext* sd, const char* fileName)
{
    if (!sd)
        return Fail(AVERROR(EINVAL), "sd != NULL");
    if (!fileName)
        return Fail(AVERROR(EINVAL), "fileName != NULL");
    if (sd->format)
        return Fail(AVERROR(EINVAL), "sd->format == NULL");

    AVFormatContext* fmt = nullptr;
    int r = avformat_open_input(&fmt, fileName, nullptr, nullptr);
    if (r < 0)
        return FailAv(r, std::string("cannot open \"") + fileName + "\"");
    r = avformat_find_stream_info(fmt, nullptr);
    if (r < 0) {
        avformat_close_input(&fmt);
        return FailAv(r, std::string("cannot read the streams of \"") + fileName + "\"");
    }
    const int video = ChooseVideoStream(fmt);
    if (video < 0) {
        avformat_close_input(&fmt);
        return Fail(-1, std::string("no decodable video stream in \"") + fileName + "\"");
    }
    auto** streams = static_cast<DecoderStream**>(av_calloc(fmt->nb_streams, sizeof(DecoderStream*)));
    if (!streams) {
        avformat_close_input(&fmt);
        return Fail(AVERROR(ENOMEM), "out of memory");
    }
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        AVStream* st = fmt->streams[i];
        const bool isVideo = static_cast<int>(i) == video;
        const bool isAudio = st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
        if (!isVideo && !isAudio) {
            st->discard = AVDISCARD_ALL;
            continue;
        }
        int error = 0;
        streams[i] = OpenStream(st, isVideo, &error);
        if (!streams[i]) {
            // Without the video decoder nothing can be read, so the decoders opened so far, the
            // slot array and the format are all freed.
            if (isVideo) {
                for (unsigned j = 0; j < i; ++j)
                    if (streams[j]) {
                        avcodec_free_context(&streams[j]->codecContext);
                        av_free(streams[j]);
                    }
                av_free(streams);
                avformat_close_input(&fmt);
                return FailAv(error ? error : -1, "cannot open the video decoder");
            }
            // An audio stream nobody can decode is left out; the video still opens.
            st->discard = AVDISCARD_ALL;
        }
    }
    sd->format = fmt;
    sd->streams = streams;
    sd->nbStreams = fmt->nb_streams;
    sd->videoIndex = video;
    sd->videoStream = streams[video];
    ResetReadState(sd, true);
    return 0;
}

// Keeps packet, path, props and internal so simpleDecoderOpenInput can open the file again; a
// second call finds nothing left to free.
void simpleDecoderCloseInput(SimpleDecoderContext* sd)
{
    if (!sd)
        return;
    if (sd->streams) {
        for (unsigned i = 0; i < sd->nbStreams; ++i) {
            if (sd->streams[i]) {
                avcodec_free_context(&sd->streams[i]->codecContext);
                av_free(sd->streams[i]);
            }
        }
        av_freep(&sd->streams);
    }
    sd->videoStream = nullptr;
    sd->nbStreams = 0;
    if (sd->packet)
        av_packet_unref(sd->packet);
    if (sd->format)
        avformat_close_input(&sd->format);
}

int simpleDecoderOpen(SimpleDecoderContext** sdOut, const char* fileName)
{
    if (!sdOut)
        return Fail(AVERROR(EINVAL), "sd != NULL");
    if (!fileName)
        return Fail(AVERROR(EINVAL), "fileName != NULL");
    *sdOut = nullptr;
    // Zeroed memory makes every pointer null, so simpleDecoderClose can undo any partial setup
    // below.
    auto* sd = static_cast<SimpleDecoderContext*>(av_mallocz(sizeof(SimpleDecoderContext)));
    if (!sd)
        return Fail(AVERROR(ENOMEM), "out of memory");
    sd->videoIndex = -1;
    sd->pendingStream = -1;
    sd->skipBefore = AV_NOPTS_VALUE;
    sd->packet = av_packet_alloc();
    sd->path = av_strdup(fileName);
    sd->props = static_cast<MediaProperties*>(av_mallocz(sizeof(MediaProperties)));
    auto* extra = new (std::nothrow) SimpleDecoderInternal;
    sd->internal = extra;
    if (extra)
        extra->converted = av_frame_alloc();
    if (!sd->packet || !sd->path || !sd->props || !extra || !extra->converted) {
        simpleDecoderClose(&sd);
        return Fail(AVERROR(ENOMEM), "out of memory");
    }
    int r = simpleDecoderOpenInput(sd, fileName);
    if (r < 0) {
        simpleDecoderClose(&sd);
        return r;
    }
    AVStream* st = sd->videoStream->stream;
    AVCodecContext* cc = sd->videoStream->codecContext;
    MediaProperties* p = sd->props;
    sd->mediaType = IsStill(st) ? MEDIATYPE_SEQUENCE : 0;
    // A still gets 0; anything else takes the container's count, which FFmpeg leaves 0 when
    // unknown.
    p->nbFrames = sd->mediaType ? 0 : st->nb_frames;
    p->width = cc->width;
    p->height = cc->height;
    p->gopSize = cc->gop_size;
    p->duration = st->duration;
    p->frameRate = static_cast<float>(sd->videoStream->frameRate);
    CopyText(p->codecName, cc->codec ? cc->codec->name : "");
    CopyText(p->fileName, sd->format->url);
    if (p->width <= 0 || p->height <= 0) {
        simpleDecoderClose(&sd);
        return Fail(-1, std::string("unsupported picture size in \"") + fileName + "\"");
    }
    // The limit is checked before any allocation sized by width and height.
    if (!mediaSizeAllowed(p->width, p->height)) {
        const std::string size = std::to_string(p->width) + " x " + std::to_string(p->height);
        simpleDecoderClose(&sd);
        return Fail(MEDIA_ERROR_TOO_LARGE, "the pictures of \"" + std::string(fileName) + "\" are too large (" + size + ")");
    }
    // The three YUV 4:4:4 planes share one block, each area + 64 bytes: 1920 x 1080 gives area
    // 2073600, an RGB buffer of 6220864 bytes and planes at offsets 0, 2073664 and 4147328.
    const size_t area = static_cast<size_t>(p->width) * p->height;
    p->rgbData = static_cast<uint8_t*>(av_mallocz(area * 3 + kPicturePadding));
    uint8_t* yuv = static_cast<uint8_t*>(av_mallocz(3 * (area + kPicturePadding)));
    if (!p->rgbData || !yuv) {
        av_free(yuv);
        simpleDecoderClose(&sd);
        return Fail(AVERROR(ENOMEM), "out of memory");
    }
    for (int i = 0; i < 3; ++i)
        p->yuvPlanes[i] = yuv + i * (area + kPicturePadding);
    // -1 means nothing has been converted into the RGB picture or the planes yet.
    p->frameID = -1;
    p->planesFrameID = -1;
    // simpleDecoderRead refuses a null format, so a still needs simpleDecoderRewind before it can
    // be read.
    if (sd->mediaType == MEDIATYPE_SEQUENCE)
        simpleDecoderCloseInput(sd);
    *sdOut = sd;
    return 0;
}

// Also undoes a half-built context; yuvPlanes[0] starts the single YUV block, so freeing it frees
// all three planes.
void simpleDecoderClose(SimpleDecoderContext** sdp)
{
    if (!sdp || !*sdp)
        return;
    SimpleDecoderContext* sd = *sdp;
    simpleDecoderCloseInput(sd);
    av_packet_free(&sd->packet);
    if (sd->internal)
        av_frame_free(&sd->internal->converted);
    delete sd->internal;
    sd->internal = nullptr;
    if (sd->props) {
        av_free(sd->props->rgbData);
        av_free(sd->props->yuvPlanes[0]);
        av_free(sd->props);
    }
    av_free(sd->path);
    av_free(sd);
    *sdp = nullptr;
}

// Returns the stream index of the frame put into frame, AVERROR_EOF once every wanted decoder is
// empty, or a failure. pendingStream names the decoder to take frames from; consumed means
// sd->packet is still held because that decoder had no room. Each pass empties the pending decoder
// before reading and sending another packet; after the input ends each wanted decoder is flushed
// in turn.
int simpleDecoderRead(SimpleDecoderContext* sd, unsigned flags, AVFrame* frame)
{
    if (!sd)
        return Fail(AVERROR(EINVAL), "sd != NULL");
    if (!frame)
        return Fail(AVERROR(EINVAL), "frame != NULL");
    if (!sd->format)
        return Fail(AVERROR(EINVAL), "sd->format != NULL");
    SimpleDecoderInternal* x = Extra(sd);
    for (;;) {
        if (sd->pendingStream >= 0) {
            const int index = sd->pendingStream;
            AVCodecContext* cc = sd->streams[index]->codecContext;
            int r = avcodec_receive_frame(cc, frame);
            if (r == 0) {
                // Frames from a stream the current flags leave out are dropped.
                if (!Wanted(sd, index, flags)) {
                    av_frame_unref(frame);
                    continue;
                }
                // Frames without a packet dts take their pts, so callers see a dts whenever a pts
                // exists.
                if (frame->pkt_dts == AV_NOPTS_VALUE)
                    frame->pkt_dts = frame->pts;
                return index;
            }
            if (r == AVERROR(EAGAIN) && sd->consumed) {
                // The decoder had no room for the held packet before; it has now.
                r = avcodec_send_packet(cc, sd->packet);
                av_packet_unref(sd->packet);
                sd->consumed = 0;
                continue;
            }
            sd->pendingStream = -1;
            // The video decoder ran empty after every stream was flushed and no read failure
            // waits, so the end comes at once; otherwise the loop flushes the rest or reports the
            // held failure.
            if (r == AVERROR_EOF && index == sd->videoIndex && (flags & SIMPLEDECODER_VIDEO) &&
                x->drainIndex >= sd->nbStreams && !x->readError)
                return AVERROR_EOF;
            continue; // EAGAIN: read more; a decode error drops that picture and goes on
        }
        if (sd->endOfInput) {
            // Drain the delayed frames of every wanted decoder, one after the other.
            while (x->drainIndex < sd->nbStreams) {
                const unsigned index = x->drainIndex++;
                if (sd->streams[index] && Wanted(sd, static_cast<int>(index), flags)) {
                    avcodec_send_packet(sd->streams[index]->codecContext, nullptr);
                    sd->pendingStream = static_cast<int>(index);
                    if (static_cast<int>(index) == sd->videoIndex)
                        sd->videoDrained = 1;
                    break;
                }
            }
            if (sd->pendingStream >= 0)
                continue;
            // Reached only once every decoder is empty; AVERROR_INVALIDDATA gets the cut-off
            // message.
            if (x->readError)
                return Fail(x->readError, x->readError == AVERROR_INVALIDDATA
                                              ? "the file ends before its last frame (cut off or damaged)"
                                              : "reading the file: " + AvErrorText(x->readError));
            return AVERROR_EOF;
        }
        int r = av_read_frame(sd->format, sd->packet);
        if (r < 0) {
            if (r == AVERROR(EAGAIN))
                continue;
            sd->endOfInput = 1;
            x->drainIndex = 0;
            if (r != AVERROR_EOF)
                x->readError = r; // reported once the decoders have given what they hold
            // Some demuxers end a cut-off file quietly; its index still knows the real length.
            const int64_t promised = sd->videoStream->stream->nb_frames;
            if (!x->readError && x->fromStart && promised > 0 && x->videoPackets < promised)
                x->readError = AVERROR_INVALIDDATA;
            continue;
        }
        const int index = sd->packet->stream_index;
        // Counted before the filter below, so video packets count even when flags leave video out.
        if (index == sd->videoIndex)
            ++x->videoPackets;
        if (index < 0 || static_cast<unsigned>(index) >= sd->nbStreams || !sd->streams[index] ||
            !Wanted(sd, index, flags) || sd->packet->size == 0) {
            av_packet_unref(sd->packet);
            continue;
        }
        AVCodecContext* cc = sd->streams[index]->codecContext;
        if (index == sd->videoIndex) {
            // Until packets reach skipBefore the decoder drops frames no other frame refers to;
            // later packets, and an unset skipBefore, use the default.
            const bool skip = sd->skipBefore != AV_NOPTS_VALUE && sd->packet->pts != AV_NOPTS_VALUE &&
                              sd->packet->pts < sd->skipBefore;
            cc->skip_frame = skip ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
        }
        r = avcodec_send_packet(cc, sd->packet);
        if (r == AVERROR(EAGAIN)) {
            sd->consumed = 1; // keep it; frames must be taken out first
            sd->pendingStream = index;
            continue;
        }
        av_packet_unref(sd->packet);
        if (r < 0)
            continue; // a packet the decoder rejects is skipped; decoding goes on
        sd->pendingStream = index;
    }
}

// timestamp is in the video stream's time base. The backward seek lands on a keyframe at or before
// it, and any direction is tried if that fails; flushing every decoder keeps frames from before
// the seek from coming out.
int simpleDecoderSeek(SimpleDecoderContext* sd, int64_t timestamp)
{
    if (!sd)
        return Fail(AVERROR(EINVAL), "sd != NULL");
    if (!sd->format)
        return Fail(AVERROR(EINVAL), "sd->format != NULL");
    int r = av_seek_frame(sd->format, sd->videoIndex, timestamp, AVSEEK_FLAG_BACKWARD);
    if (r < 0)
        r = av_seek_frame(sd->format, sd->videoIndex, timestamp, 0);
    if (r < 0)
        return FailAv(r, "seeking the video");
    for (unsigned i = 0; i < sd->nbStreams; ++i)
        if (sd->streams[i])
            avcodec_flush_buffers(sd->streams[i]->codecContext);
    ResetReadState(sd, false);
    return 0;
}

// Starts reading from the beginning again with fromStart true; props and the picture buffers stay.
int simpleDecoderRewind(SimpleDecoderContext* sd)
{
    if (!sd)
        return Fail(AVERROR(EINVAL), "sd != NULL");
    simpleDecoderCloseInput(sd);
    const int r = simpleDecoderOpenInput(sd, sd->path);
    if (r < 0)
        return r;
    return 0;
}

int simpleDecoderConvert(SimpleDecoderContext* sd, const AVFrame* frame, int64_t frameID)
{
    return simpleDecoderConvertPictures(sd, frame, frameID, 1);
}

// Scales frame to the opened size: RGB24 into rgbData at 3 bytes a pixel, and with withPlanes the
// YUV 4:4:4 planes at one byte a pixel. Without withPlanes a reference to frame is kept so
// simpleDecoderConvertPlanes can make the planes later for the same frameID.
int simpleDecoderConvertPictures(SimpleDecoderContext* sd, const AVFrame* frame, int64_t frameID, int withPlanes)
{
    if (!sd)
        return Fail(AVERROR(EINVAL), "sd != NULL");
    if (!frame)
        return Fail(AVERROR(EINVAL), "frame != NULL");
    MediaProperties* p = sd->props;
    SimpleDecoderInternal* x = Extra(sd);
    uint8_t* rgbPlanes[4] = {p->rgbData, nullptr, nullptr, nullptr};
    int rgbLines[4] = {p->width * 3, 0, 0, 0};
    uint8_t* yuvPlanes[4] = {p->yuvPlanes[0], p->yuvPlanes[1], p->yuvPlanes[2], nullptr};
    int yuvLines[4] = {p->width, p->width, p->width, 0};
    // From here on the planes no longer hold the frame in the RGB picture.
    p->planesFrameID = -1;
    // After a withPlanes call nothing stays kept; simpleDecoderConvertPlanes then relies on
    // planesFrameID.
    av_frame_unref(x->converted);
    int r = 0;
    // 640 x 360 = 230400 pixels, as in ThreadsFor; the worker and this thread each use their own
    // scaler.
    if (withPlanes && static_cast<long long>(p->width) * p->height >= 640 * 360) {
        // The two pictures are independent: make them side by side.
        int yuvResult = 0;
        std::thread yuvWorker([&] {
            yuvResult = x->yuv.Scale(frame, yuvPlanes, yuvLines, p->width, p->height, AV_PIX_FMT_YUV444P);
        });
        r = x->rgb.Scale(frame, rgbPlanes, rgbLines, p->width, p->height, AV_PIX_FMT_RGB24);
        yuvWorker.join();
        // An RGB failure wins over a YUV failure.
        if (r >= 0)
            r = yuvResult;
    } else {
        r = x->rgb.Scale(frame, rgbPlanes, rgbLines, p->width, p->height, AV_PIX_FMT_RGB24);
        if (r >= 0 && withPlanes)
            r = x->yuv.Scale(frame, yuvPlanes, yuvLines, p->width, p->height, AV_PIX_FMT_YUV444P);
    }
    // frameID keeps its old value, while planesFrameID is already -1.
    if (r < 0)
        return FailAv(r, "converting the picture");
    p->frameID = frameID;
    if (withPlanes) {
        p->planesFrameID = frameID;
    } else {
        // Keep the decoded picture (its buffers are shared, not copied) for the planes.
        r = av_frame_ref(x->converted, frame);
        if (r < 0)
            return FailAv(r, "keeping the picture");
    }
    return 0;
}

// Returns 0 at once when the planes already belong to frameID, and fails when no frame was kept.
int simpleDecoderConvertPlanes(SimpleDecoderContext* sd)
{
    if (!sd || !sd->props || !sd->internal)
        return Fail(AVERROR(EINVAL), "sd != NULL");
    MediaProperties* p = sd->props;
    SimpleDecoderInternal* x = Extra(sd);
    if (p->planesFrameID >= 0 && p->planesFrameID == p->frameID)
        return 0;
    if (!x->converted->buf[0])
        return Fail(AVERROR(EINVAL), "no picture was converted");
    uint8_t* yuvPlanes[4] = {p->yuvPlanes[0], p->yuvPlanes[1], p->yuvPlanes[2], nullptr};
    const int yuvLines[4] = {p->width, p->width, p->width, 0};
    const int r = x->yuv.Scale(x->converted, yuvPlanes, yuvLines, p->width, p->height, AV_PIX_FMT_YUV444P);
    if (r < 0)
        return FailAv(r, "converting the picture");
    p->planesFrameID = p->frameID;
    return 0;
}

}
