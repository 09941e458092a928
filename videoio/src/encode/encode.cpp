// Re-encoding into AVI: H.264 video through the caller's callback, every decodable audio
// stream resampled and re-encoded with the first audio encoder that opens.
#include "videoio/encode.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "videoio/simpleDecoder.h"
#include "videoio/src/VideoioError.h"
#include "videoio/src/simpleDecoder/Scaler.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

using namespace ombrelix::videoio;

namespace {

struct EncoderStream {
    AVCodecContext* codecContext = nullptr;
    AVStream* stream = nullptr;
    int64_t packetCount = 0; // frames (video) or samples (audio) given to the encoder
    // audio only
    SwrContext* resampler = nullptr;
    AVAudioFifo* fifo = nullptr;
    int chunk = 0; // samples per encoder frame

    ~EncoderStream()
    {
        avcodec_free_context(&codecContext);
        swr_free(&resampler);
        if (fifo)
            av_audio_fifo_free(fifo);
    }
};

struct EncodeContext {
    std::vector<EncoderStream*> encoders; // per source stream, null when not written
    EncoderStream* videoEncoder = nullptr;
    SimpleDecoderContext* decoder = nullptr;
    AVFormatContext* output = nullptr;
    ScaledPicture scaler;
    AVFrame* inputFrame = nullptr;
    AVFrame* outputFrame = nullptr;
    AVFrame* rgbFrame = nullptr; // wraps the props' RGB picture for the scaler
    AVFrame* audioFrame = nullptr;
    AVPacket* packet = nullptr;
    EncodeSettings* settings = nullptr;
    int64_t frameCount = 0;
    int64_t framesWritten = 0;
    bool headerWritten = false;

    ~EncodeContext()
    {
        for (EncoderStream* e : encoders)
            delete e;
        if (output) {
            if (output->pb && !(output->oformat->flags & AVFMT_NOFILE))
                avio_closep(&output->pb);
            avformat_free_context(output);
        }
        av_frame_free(&inputFrame);
        av_frame_free(&outputFrame);
        av_frame_free(&rgbFrame);
        av_frame_free(&audioFrame);
        av_packet_free(&packet);
        simpleDecoderClose(&decoder);
    }
};

void NoFree(void*, uint8_t*) {}

bool HasEnd(const EncodeSettings* s)
{
    return s->endIDSet || s->endID > 0;
}

EncoderStream* AddEncoderStream(AVFormatContext* output, const AVCodec* codec)
{
    auto* e = new EncoderStream;
    e->codecContext = avcodec_alloc_context3(codec);
    if (!e->codecContext) {
        delete e;
        return nullptr;
    }
    if (output->oformat->flags & AVFMT_GLOBALHEADER)
        e->codecContext->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    return e;
}

// Attaches an opened encoder to a new output stream.
int AttachStream(AVFormatContext* output, EncoderStream* e)
{
    e->stream = avformat_new_stream(output, nullptr);
    if (!e->stream)
        return AVERROR(ENOMEM);
    e->stream->time_base = e->codecContext->time_base;
    return avcodec_parameters_from_context(e->stream->codecpar, e->codecContext);
}

int OpenVideoEncoder(EncodeContext* ctx, const DecoderStream* source, EncoderStream** out)
{
    EncodeSettings* s = ctx->settings;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!codec)
        return Fail(AVERROR_ENCODER_NOT_FOUND, "no H.264 encoder available");
    EncoderStream* e = AddEncoderStream(ctx->output, codec);
    if (!e)
        return Fail(AVERROR(ENOMEM), "out of memory");
    AVCodecContext* c = e->codecContext;
    AVRational rate = source->stream->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0 || av_q2d(rate) > 1000)
        rate = AVRational{25, 1};
    s->fps = static_cast<float>(av_q2d(rate));
    if (s->bitRate <= 0)
        s->bitRate = static_cast<int64_t>(static_cast<float>(s->width) * 3.0f * s->height * s->fps);
    const int64_t bitRate = std::min<int64_t>(s->bitRate, INT_MAX);
    c->time_base = av_inv_q(rate); // one tick per source frame
    c->framerate = rate;
    c->width = s->width;
    c->height = s->height;
    c->gop_size = s->gopSize > 0 ? s->gopSize : 12;
    c->bit_rate = bitRate;
    c->rc_buffer_size = static_cast<int>(bitRate);
    c->rc_max_rate = bitRate;
    c->rc_min_rate = bitRate;
    c->global_quality = 1;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->max_b_frames = 0;
    c->flags |= AV_CODEC_FLAG_LOOP_FILTER;
    if (s->fixedQuality)
        c->flags |= AV_CODEC_FLAG_QSCALE;
    c->thread_count = 0;
    av_opt_set(c->priv_data, "coder", "1", 0);
    int r = avcodec_open2(c, codec, nullptr);
    if (r >= 0)
        r = AttachStream(ctx->output, e);
    if (r < 0) {
        delete e;
        return FailAv(r, "cannot open the H.264 encoder");
    }
    *out = e;
    return 0;
}

template <typename T, typename Ok>
bool Supported(const T* list, T end, Ok ok)
{
    if (!list)
        return true;
    for (; *list != end; ++list)
        if (ok(*list))
            return true;
    return false;
}

// Opens `codec` for a source audio stream, keeping the source's sample format, rate and
// channels where the encoder takes them and its nearest choice otherwise.
EncoderStream* TryAudioEncoder(EncodeContext* ctx, const AVCodec* codec, const AVCodecContext* src)
{
    EncoderStream* e = AddEncoderStream(ctx->output, codec);
    if (!e)
        return nullptr;
    AVCodecContext* c = e->codecContext;
    c->sample_fmt = src->sample_fmt;
    if (codec->sample_fmts && !Supported(codec->sample_fmts, AV_SAMPLE_FMT_NONE,
                                         [&](AVSampleFormat f) { return f == src->sample_fmt; }))
        c->sample_fmt = codec->sample_fmts[0];
    c->sample_rate = src->sample_rate > 0 ? src->sample_rate : 44100;
    if (codec->supported_samplerates) {
        int best = codec->supported_samplerates[0];
        for (const int* r = codec->supported_samplerates; *r; ++r)
            if (std::abs(*r - c->sample_rate) < std::abs(best - c->sample_rate))
                best = *r;
        c->sample_rate = best;
    }
    AVChannelLayout layout;
    if (src->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || src->ch_layout.nb_channels <= 0)
        av_channel_layout_default(&layout, std::max(1, src->ch_layout.nb_channels));
    else
        av_channel_layout_copy(&layout, &src->ch_layout);
    if (codec->ch_layouts) {
        bool found = false;
        for (const AVChannelLayout* l = codec->ch_layouts; l->nb_channels; ++l)
            if (!av_channel_layout_compare(l, &layout))
                found = true;
        if (!found) {
            AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
            bool hasStereo = false;
            for (const AVChannelLayout* l = codec->ch_layouts; l->nb_channels; ++l)
                if (!av_channel_layout_compare(l, &stereo))
                    hasStereo = true;
            av_channel_layout_uninit(&layout);
            av_channel_layout_copy(&layout, hasStereo ? &stereo : &codec->ch_layouts[0]);
        }
    }
    av_channel_layout_copy(&c->ch_layout, &layout);
    av_channel_layout_uninit(&layout);
    const int64_t srcRate = src->bit_rate;
    c->bit_rate = srcRate > 0 && srcRate <= 320000 ? srcRate : 192000;
    c->time_base = AVRational{1, c->sample_rate};
    if (avcodec_open2(c, codec, nullptr) < 0) {
        delete e;
        return nullptr;
    }
    e->chunk = c->frame_size > 0 ? c->frame_size : 1024;
    AVChannelLayout inLayout;
    if (src->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&inLayout, std::max(1, src->ch_layout.nb_channels));
    else
        av_channel_layout_copy(&inLayout, &src->ch_layout);
    int r = swr_alloc_set_opts2(&e->resampler, &c->ch_layout, c->sample_fmt, c->sample_rate, &inLayout,
                                src->sample_fmt, src->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    if (r < 0 || swr_init(e->resampler) < 0 ||
        !(e->fifo = av_audio_fifo_alloc(c->sample_fmt, c->ch_layout.nb_channels, e->chunk))) {
        delete e;
        return nullptr;
    }
    if (AttachStream(ctx->output, e) < 0) {
        delete e;
        return nullptr;
    }
    return e;
}

int OpenAudioEncoder(EncodeContext* ctx, const DecoderStream* source, EncoderStream** out)
{
    static const AVCodecID candidates[] = {AV_CODEC_ID_MP3,    AV_CODEC_ID_AAC,     AV_CODEC_ID_AC3,
                                           AV_CODEC_ID_DTS,    AV_CODEC_ID_VORBIS,  AV_CODEC_ID_DVAUDIO,
                                           AV_CODEC_ID_WMAV1};
    for (AVCodecID id : candidates) {
        const AVCodec* codec = avcodec_find_encoder(id);
        if (!codec)
            continue;
        if (EncoderStream* e = TryAudioEncoder(ctx, codec, source->codecContext)) {
            *out = e;
            return 0;
        }
    }
    return Fail(-1, "no audio encoder accepts the source's sound");
}

int WritePackets(EncodeContext* ctx, EncoderStream* e)
{
    for (;;) {
        int r = avcodec_receive_packet(e->codecContext, ctx->packet);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return 0;
        if (r < 0)
            return FailAv(r, "encoding");
        av_packet_rescale_ts(ctx->packet, e->codecContext->time_base, e->stream->time_base);
        ctx->packet->stream_index = e->stream->index;
        r = av_interleaved_write_frame(ctx->output, ctx->packet);
        if (r < 0)
            return FailAv(r, "writing the output file");
    }
}

int SendAudio(EncodeContext* ctx, EncoderStream* e, bool last)
{
    while (av_audio_fifo_size(e->fifo) >= e->chunk || (last && av_audio_fifo_size(e->fifo) > 0)) {
        const int n = std::min(e->chunk, av_audio_fifo_size(e->fifo));
        AVFrame* f = ctx->audioFrame;
        av_frame_unref(f);
        f->nb_samples = n;
        f->format = e->codecContext->sample_fmt;
        f->sample_rate = e->codecContext->sample_rate;
        av_channel_layout_copy(&f->ch_layout, &e->codecContext->ch_layout);
        int r = av_frame_get_buffer(f, 0);
        if (r < 0)
            return FailAv(r, "audio buffer");
        if (av_audio_fifo_read(e->fifo, reinterpret_cast<void**>(f->data), n) < n)
            return Fail(-1, "audio buffer underrun");
        f->pts = e->packetCount;
        e->packetCount += n;
        r = avcodec_send_frame(e->codecContext, f);
        if (r >= 0)
            r = WritePackets(ctx, e);
        else
            r = 0; // an audio frame the encoder refuses is dropped; the sound goes on
        if (r < 0)
            return r;
    }
    return 0;
}

// Resamples one decoded audio frame (null: the resampler's tail) into the stream's buffer
// and encodes every whole encoder frame.
int EncodeAudio(EncodeContext* ctx, EncoderStream* e, const AVFrame* in)
{
    const int room = swr_get_out_samples(e->resampler, in ? in->nb_samples : 0);
    if (room < 0)
        return FailAv(room, "resampling");
    if (room > 0) {
        uint8_t** data = nullptr;
        int r = av_samples_alloc_array_and_samples(&data, nullptr, e->codecContext->ch_layout.nb_channels, room,
                                                   e->codecContext->sample_fmt, 0);
        if (r < 0)
            return FailAv(r, "audio buffer");
        const int got = swr_convert(e->resampler, data, room, in ? const_cast<const uint8_t**>(in->extended_data) : nullptr,
                                    in ? in->nb_samples : 0);
        if (got > 0 && av_audio_fifo_write(e->fifo, reinterpret_cast<void**>(data), got) < got)
            r = Fail(AVERROR(ENOMEM), "audio buffer");
        av_freep(&data[0]);
        av_freep(&data);
        if (r < 0)
            return r;
        if (got < 0)
            return FailAv(got, "resampling");
    }
    return SendAudio(ctx, e, in == nullptr);
}

int EncodeVideoFrame(EncodeContext* ctx, int64_t n, EncodeCallback callback, void* userData)
{
    SimpleDecoderContext* sd = ctx->decoder;
    // The callback works on the RGB picture; the YUV planes are not filled here.
    int r = simpleDecoderConvertPictures(sd, ctx->inputFrame, n, 0);
    if (r < 0)
        return r;
    if (callback) {
        r = callback(sd->props, userData);
        if (r < 0)
            return Fail(r, "the export was stopped at frame " + std::to_string(n));
    }
    r = av_frame_make_writable(ctx->outputFrame);
    if (r < 0)
        return FailAv(r, "picture buffer");
    uint8_t* planes[4] = {ctx->outputFrame->data[0], ctx->outputFrame->data[1], ctx->outputFrame->data[2], nullptr};
    int lines[4] = {ctx->outputFrame->linesize[0], ctx->outputFrame->linesize[1], ctx->outputFrame->linesize[2], 0};
    r = ctx->scaler.Scale(ctx->rgbFrame, planes, lines, ctx->settings->width, ctx->settings->height,
                          AV_PIX_FMT_YUV420P);
    if (r < 0)
        return FailAv(r, "converting the picture");
    EncoderStream* e = ctx->videoEncoder;
    ctx->outputFrame->pts = e->packetCount++;
    r = avcodec_send_frame(e->codecContext, ctx->outputFrame);
    if (r < 0)
        return FailAv(r, "encoding the video");
    ++ctx->framesWritten;
    return WritePackets(ctx, e);
}

int EncodeOpen(EncodeContext* ctx, const char* inFile, const char* outFile)
{
    EncodeSettings* s = ctx->settings;
    int r = simpleDecoderOpen(&ctx->decoder, inFile);
    if (r < 0)
        return r;
    SimpleDecoderContext* sd = ctx->decoder;
    if (sd->mediaType == MEDIATYPE_SEQUENCE)
        return Fail(-1, std::string("\"") + inFile + "\" holds a single picture, not a video");
    const MediaProperties* p = sd->props;
    if (s->width <= 0)
        s->width = p->width;
    if (s->height <= 0)
        s->height = p->height;
    // 4:2:0 pictures need even sizes.
    s->width = std::max(2, s->width & ~1);
    s->height = std::max(2, s->height & ~1);
    if (s->bitRate <= 0)
        s->bitRate = sd->videoStream->codecContext->bit_rate > 0 ? sd->videoStream->codecContext->bit_rate
                                                                  : sd->videoStream->stream->codecpar->bit_rate;

    ctx->inputFrame = av_frame_alloc();
    ctx->outputFrame = av_frame_alloc();
    ctx->rgbFrame = av_frame_alloc();
    ctx->audioFrame = av_frame_alloc();
    ctx->packet = av_packet_alloc();
    if (!ctx->inputFrame || !ctx->outputFrame || !ctx->rgbFrame || !ctx->audioFrame || !ctx->packet)
        return Fail(AVERROR(ENOMEM), "out of memory");
    ctx->outputFrame->width = s->width;
    ctx->outputFrame->height = s->height;
    ctx->outputFrame->format = AV_PIX_FMT_YUV420P;
    if ((r = av_frame_get_buffer(ctx->outputFrame, 0)) < 0)
        return FailAv(r, "picture buffer");
    ctx->rgbFrame->buf[0] = av_buffer_create(p->rgbData, 1, NoFree, nullptr, 0);
    if (!ctx->rgbFrame->buf[0])
        return Fail(AVERROR(ENOMEM), "out of memory");
    ctx->rgbFrame->data[0] = p->rgbData;
    ctx->rgbFrame->linesize[0] = p->width * 3;
    ctx->rgbFrame->width = p->width;
    ctx->rgbFrame->height = p->height;
    ctx->rgbFrame->format = AV_PIX_FMT_RGB24;

    r = avformat_alloc_output_context2(&ctx->output, nullptr, "avi", outFile);
    if (r < 0 || !ctx->output)
        return FailAv(r < 0 ? r : -1, "cannot create the AVI container");
    ctx->encoders.assign(sd->nbStreams, nullptr);
    for (unsigned i = 0; i < sd->nbStreams; ++i) {
        const DecoderStream* source = sd->streams[i];
        if (!source)
            continue; // neither video nor audio, or no decoder: not written
        EncoderStream* e = nullptr;
        if (source == sd->videoStream) {
            if ((r = OpenVideoEncoder(ctx, source, &e)) < 0)
                return r;
            ctx->videoEncoder = e;
        } else if (source->codecContext->codec_type == AVMEDIA_TYPE_AUDIO) {
            if ((r = OpenAudioEncoder(ctx, source, &e)) < 0)
                return r;
        }
        ctx->encoders[i] = e;
    }
    if (!(ctx->output->oformat->flags & AVFMT_NOFILE)) {
        r = avio_open(&ctx->output->pb, outFile, AVIO_FLAG_WRITE);
        if (r < 0)
            return FailAv(r, std::string("cannot write \"") + outFile + "\"");
    }
    r = avformat_write_header(ctx->output, nullptr);
    if (r < 0)
        return FailAv(r, "cannot write the file header");
    ctx->headerWritten = true;
    return 0;
}

// Drains the encoders and finishes the file. Returns the first failure, 0 otherwise.
int EncodeFinish(EncodeContext* ctx)
{
    int result = 0;
    for (EncoderStream* e : ctx->encoders) {
        if (!e)
            continue;
        int r = 0;
        if (e->resampler)
            r = EncodeAudio(ctx, e, nullptr);
        if (r >= 0 && avcodec_send_frame(e->codecContext, nullptr) >= 0)
            r = WritePackets(ctx, e);
        if (r < 0 && result == 0)
            result = r;
    }
    const int r = av_write_trailer(ctx->output);
    if (r < 0 && result == 0)
        result = FailAv(r, "writing the end of the file");
    return result;
}

}

extern "C" int encodeVideo(const char* inFile, const char* outFile, EncodeSettings* settings,
                           EncodeCallback callback, void* userData)
{
    ClearError();
    if (!inFile)
        return Fail(AVERROR(EINVAL), "inFile != NULL");
    if (!outFile)
        return Fail(AVERROR(EINVAL), "outFile != NULL");
    if (!settings)
        return Fail(AVERROR(EINVAL), "settings != NULL");
    if (settings->startID < 0 || (HasEnd(settings) && settings->startID > settings->endID))
        return Fail(AVERROR(EINVAL), "the first frame " + std::to_string(settings->startID) +
                                         " comes after the last frame " + std::to_string(settings->endID));
    EncodeContext ctx;
    ctx.settings = settings;
    int r = EncodeOpen(&ctx, inFile, outFile);
    if (r < 0)
        return r;
    SimpleDecoderContext* sd = ctx.decoder;
    int result = 0;
    for (;;) {
        const int index = simpleDecoderRead(sd, SIMPLEDECODER_VIDEO | SIMPLEDECODER_AUDIO, ctx.inputFrame);
        if (index < 0) {
            if (index != AVERROR_EOF)
                result = index; // a read error is not the end of the source
            break;
        }
        if (sd->streams[index] == sd->videoStream) {
            const int64_t n = ctx.frameCount++;
            if (n >= settings->startID) {
                if (HasEnd(settings) && n > settings->endID)
                    break;
                result = EncodeVideoFrame(&ctx, n, callback, userData);
            }
        } else if (EncoderStream* e = ctx.encoders[index]) {
            if (ctx.frameCount >= settings->startID)
                result = EncodeAudio(&ctx, e, ctx.inputFrame);
        }
        av_frame_unref(ctx.inputFrame);
        if (result < 0)
            break;
    }
    av_frame_unref(ctx.inputFrame);
    const int finish = EncodeFinish(&ctx);
    if (result == 0)
        result = finish;
    if (result == 0 && ctx.framesWritten == 0)
        result = Fail(-1, "the first frame " + std::to_string(settings->startID) + " is after the end of the video (" +
                              std::to_string(ctx.frameCount) + " frames)");
    return result;
}
