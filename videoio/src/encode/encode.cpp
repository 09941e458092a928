// Re-encoding into AVI: H.264 video through the caller's callback, every decodable audio
// stream resampled and re-encoded with the first audio encoder that opens.
#include "videoio/encode.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "videoio/simpleDecoder.h"
#include "videoio/src/VideoioError.h"
#include "videoio/src/encode/RgbToYuv.h"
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

struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;

// Pictures in flight between the stages of an export (reading, the callback, conversion,
// encoding): enough to keep every stage busy while the others work.
constexpr int kRgbPictures = 4;
constexpr int kYuvPictures = 3;
constexpr size_t kQueueLength = 32;
// Bytes left after an RGB picture, as after the decoder's own (vector code may write a
// little past the last row).
constexpr size_t kPicturePadding = 64;

struct EncodeContext {
    std::vector<EncoderStream*> encoders; // per source stream, null when not written
    EncoderStream* videoEncoder = nullptr;
    SimpleDecoderContext* decoder = nullptr;
    AVFormatContext* output = nullptr;
    ScaledPicture toRgb;  // decoded frame -> RGB of the source size, as the decoder makes it
    ScaledPicture scaler; // RGB -> YUV 4:2:0 of the output size
    std::vector<FramePtr> rgbPictures; // source size, what the callback sees
    std::vector<FramePtr> yuvPictures; // output size, what the encoder is given
    AVFrame* inputFrame = nullptr;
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
        av_frame_free(&audioFrame);
        av_packet_free(&packet);
        simpleDecoderClose(&decoder);
    }
};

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
        // The encoder puts its priming samples before the first one given: counted in,
        // the sound starts at 0 and the muxer has no negative time to shift away (a shift
        // that, rounded into the video's ticks, left a gap after the first picture).
        f->pts = e->packetCount + e->codecContext->initial_padding;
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

// Opens the source and makes the pictures of the export.
int EncodeOpenSource(EncodeContext* ctx, const char* inFile)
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
    ctx->audioFrame = av_frame_alloc();
    ctx->packet = av_packet_alloc();
    if (!ctx->inputFrame || !ctx->audioFrame || !ctx->packet)
        return Fail(AVERROR(ENOMEM), "out of memory");
    for (int i = 0; i < kRgbPictures; ++i) {
        FramePtr f(av_frame_alloc());
        if (!f || !(f->buf[0] = av_buffer_alloc(static_cast<size_t>(p->width) * p->height * 3 + kPicturePadding)))
            return Fail(AVERROR(ENOMEM), "out of memory");
        f->data[0] = f->buf[0]->data;
        f->linesize[0] = p->width * 3;
        f->width = p->width;
        f->height = p->height;
        f->format = AV_PIX_FMT_RGB24;
        ctx->rgbPictures.push_back(std::move(f));
    }
    for (int i = 0; i < kYuvPictures; ++i) {
        FramePtr f(av_frame_alloc());
        if (!f)
            return Fail(AVERROR(ENOMEM), "out of memory");
        f->width = s->width;
        f->height = s->height;
        f->format = AV_PIX_FMT_YUV420P;
        if ((r = av_frame_get_buffer(f.get(), 0)) < 0)
            return FailAv(r, "picture buffer");
        ctx->yuvPictures.push_back(std::move(f));
    }
    return 0;
}

// Makes the container and its encoders and writes the header.
int EncodeOpenOutput(EncodeContext* ctx, const char* outFile)
{
    SimpleDecoderContext* sd = ctx->decoder;
    int r = avformat_alloc_output_context2(&ctx->output, nullptr, "avi", outFile);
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

// One step of an export, handed from stage to stage in the order the source gives them.
struct Work {
    enum Kind { kVideo, kAudio, kEnd };
    Kind kind = kEnd;
    int64_t frameID = 0;        // video: the source frame's number
    AVFrame* picture = nullptr; // video: an RGB picture, later a YUV one (owned by their pools)
    int stream = -1;            // audio: the source stream
    FramePtr sound;             // audio: the decoded samples
    int code = 0;               // end: 0 at the end of the range or of the source, else why not
    std::string reason;
};

// The lock and wake-up shared by the queues of one export.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool cancelled = false;      // a stage failed: every stage leaves at once
    bool readingStopped = false; // nothing more is wanted from the source

    void Cancel()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            cancelled = true;
        }
        changed.notify_all();
    }
    void StopReading()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            readingStopped = true;
        }
        changed.notify_all();
    }
};

// A bounded queue between two stages. Push and Pop wait, and give false once the export is
// cancelled (or, for the reading stage, once reading is stopped).
template <typename T>
class Channel {
public:
    Channel(Gate& gate, size_t capacity) : gate_(gate), capacity_(capacity) {}

    bool Push(T item, bool reader = false)
    {
        std::unique_lock<std::mutex> lock(gate_.mutex);
        gate_.changed.wait(lock, [&] { return items_.size() < capacity_ || Leave(reader); });
        if (Leave(reader))
            return false;
        items_.push_back(std::move(item));
        lock.unlock();
        gate_.changed.notify_all();
        return true;
    }

    bool Pop(T& item, bool reader = false)
    {
        std::unique_lock<std::mutex> lock(gate_.mutex);
        gate_.changed.wait(lock, [&] { return !items_.empty() || Leave(reader); });
        if (Leave(reader))
            return false;
        item = std::move(items_.front());
        items_.pop_front();
        lock.unlock();
        gate_.changed.notify_all();
        return true;
    }

private:
    bool Leave(bool reader) const { return gate_.cancelled || (reader && gate_.readingStopped); }

    Gate& gate_;
    size_t capacity_;
    std::deque<T> items_;
};

struct Failure {
    int code = 0;
    std::string reason;
    // Keeps the failure just recorded on this thread (code from Fail or FailAv).
    void Take(int failed)
    {
        code = failed;
        reason = videoioLastError();
    }
};

// The running export: the source is read and turned into RGB on one thread, the caller's
// callback runs on the calling thread, the RGB picture becomes YUV on a third and the
// encoders and the muxer work on a fourth. Each stage takes the steps in order.
struct Export {
    explicit Export(EncodeContext* c) : ctx(c) {}
    ~Export()
    {
        gate.Cancel();
        Join();
    }
    void Join()
    {
        for (std::thread& t : threads)
            if (t.joinable())
                t.join();
    }
    EncodeContext* ctx;
    std::vector<std::thread> threads;
    Gate gate;
    Channel<Work> decoded{gate, kQueueLength};
    Channel<Work> painted{gate, kQueueLength};
    Channel<Work> converted{gate, kQueueLength};
    Channel<AVFrame*> freeRgb{gate, kRgbPictures};
    Channel<AVFrame*> freeYuv{gate, kYuvPictures};
    Failure convertFailure; // the conversion stage
    Failure encodeFailure;  // the encoding stage
    Failure end;            // what the end step carried to the encoding stage
};

constexpr bool kReader = true;

void ReadStage(Export* x)
{
    EncodeContext* ctx = x->ctx;
    SimpleDecoderContext* sd = ctx->decoder;
    const EncodeSettings* s = ctx->settings;
    const MediaProperties* p = sd->props;
    Work end;
    for (;;) {
        const int index = simpleDecoderRead(sd, SIMPLEDECODER_VIDEO | SIMPLEDECODER_AUDIO, ctx->inputFrame);
        if (index < 0) {
            if (index != AVERROR_EOF) { // a read error is not the end of the source
                end.code = index;
                end.reason = videoioLastError();
            }
            break;
        }
        Work w;
        if (sd->streams[index] == sd->videoStream) {
            const int64_t n = ctx->frameCount++;
            if (n < s->startID) {
                av_frame_unref(ctx->inputFrame);
                continue;
            }
            if (HasEnd(s) && n > s->endID)
                break;
            AVFrame* rgb = nullptr;
            if (!x->freeRgb.Pop(rgb, kReader))
                break;
            uint8_t* planes[4] = {rgb->data[0], nullptr, nullptr, nullptr};
            const int lines[4] = {rgb->linesize[0], 0, 0, 0};
            // Frames outside the range are never converted, nor those the callback paints
            // over.
            const int r = s->callbackPaints
                              ? 0
                              : ctx->toRgb.Scale(ctx->inputFrame, planes, lines, p->width, p->height, AV_PIX_FMT_RGB24);
            av_frame_unref(ctx->inputFrame);
            if (r < 0) {
                end.code = FailAv(r, "converting the picture");
                end.reason = videoioLastError();
                break;
            }
            w.kind = Work::kVideo;
            w.frameID = n;
            w.picture = rgb;
        } else if (ctx->frameCount >= s->startID) {
            // Every audio stream the source decodes gets an encoder, or the open fails.
            w.kind = Work::kAudio;
            w.stream = index;
            w.sound.reset(av_frame_alloc());
            if (!w.sound) {
                end.code = Fail(AVERROR(ENOMEM), "out of memory");
                end.reason = videoioLastError();
                break;
            }
            av_frame_move_ref(w.sound.get(), ctx->inputFrame);
        } else {
            av_frame_unref(ctx->inputFrame);
            continue;
        }
        if (!x->decoded.Push(std::move(w), kReader))
            break;
    }
    av_frame_unref(ctx->inputFrame);
    x->decoded.Push(std::move(end), kReader);
}

// Runs on the calling thread: the callback sees each frame in place in props, in order.
void PaintStage(Export* x, EncodeCallback callback, void* userData)
{
    MediaProperties* p = x->ctx->decoder->props;
    uint8_t* const ownPicture = p->rgbData;
    Work w;
    while (x->decoded.Pop(w)) {
        const bool last = w.kind == Work::kEnd;
        if (w.kind == Work::kVideo) {
            p->frameID = w.frameID;
            if (callback) {
                p->rgbData = w.picture->data[0];
                const int r = callback(p, userData);
                p->rgbData = ownPicture;
                if (r < 0) {
                    // What came before is still written; nothing more is read.
                    x->gate.StopReading();
                    Work stop;
                    stop.code = Fail(r, "the export was stopped at frame " + std::to_string(w.frameID));
                    stop.reason = videoioLastError();
                    x->painted.Push(std::move(stop));
                    return;
                }
            }
        }
        if (!x->painted.Push(std::move(w)) || last)
            return;
    }
}

// The RGB picture of the source size into the YUV picture of the output size; negative
// on failure.
int ToYuv(EncodeContext* ctx, const AVFrame* rgb, AVFrame* yuv)
{
    const EncodeSettings* s = ctx->settings;
    uint8_t* planes[4] = {yuv->data[0], yuv->data[1], yuv->data[2], nullptr};
    const int lines[4] = {yuv->linesize[0], yuv->linesize[1], yuv->linesize[2], 0};
    if (rgb->width == s->width && rgb->height == s->height) {
        // Same size: only the colours change, which needs no scaler.
        RgbToYuv420(rgb->data[0], rgb->linesize[0], s->width, s->height, planes, lines);
        return 0;
    }
    return ctx->scaler.Scale(rgb, planes, lines, s->width, s->height, AV_PIX_FMT_YUV420P);
}

// While the first frames are being decoded, maps the pictures' memory in and sets the YUV
// conversion up, so that the first frames wait for neither; then hands the pictures out.
bool WarmUp(Export* x)
{
    EncodeContext* ctx = x->ctx;
    const std::vector<FramePtr>& rgb = ctx->rgbPictures;
    for (size_t i = 0; i < rgb.size(); ++i) {
        std::memset(rgb[i]->data[0], 0, rgb[i]->buf[0]->size);
        if (i + 1 < rgb.size() && !x->freeRgb.Push(rgb[i].get()))
            return false;
    }
    for (const FramePtr& yuv : ctx->yuvPictures) {
        // Nothing of this picture is kept; a conversion that fails fails again on a frame.
        ToYuv(ctx, rgb.back().get(), yuv.get());
        if (!x->freeYuv.Push(yuv.get()))
            return false;
    }
    return x->freeRgb.Push(rgb.back().get());
}

void ConvertStage(Export* x)
{
    if (!WarmUp(x))
        return;
    Work w;
    while (x->painted.Pop(w)) {
        const bool last = w.kind == Work::kEnd;
        if (w.kind == Work::kVideo) {
            AVFrame* yuv = nullptr;
            if (!x->freeYuv.Pop(yuv))
                return;
            int r = av_frame_make_writable(yuv);
            if (r < 0) {
                r = FailAv(r, "picture buffer");
            } else {
                r = ToYuv(x->ctx, w.picture, yuv);
                if (r < 0)
                    r = FailAv(r, "converting the picture");
            }
            x->freeRgb.Push(w.picture);
            w.picture = yuv;
            if (r < 0) {
                x->convertFailure.Take(r);
                x->gate.Cancel();
                return;
            }
        }
        if (!x->converted.Push(std::move(w)) || last)
            return;
    }
}

void EncodeStage(Export* x)
{
    EncodeContext* ctx = x->ctx;
    Work w;
    while (x->converted.Pop(w)) {
        int r = 0;
        if (w.kind == Work::kVideo) {
            EncoderStream* e = ctx->videoEncoder;
            w.picture->pts = e->packetCount++;
            r = avcodec_send_frame(e->codecContext, w.picture);
            if (r < 0) {
                r = FailAv(r, "encoding the video");
            } else {
                ++ctx->framesWritten;
                r = WritePackets(ctx, e);
            }
            // Taking the packets out lets the encoder release the picture.
            x->freeYuv.Push(w.picture);
        } else if (w.kind == Work::kAudio) {
            if (EncoderStream* e = ctx->encoders[w.stream])
                r = EncodeAudio(ctx, e, w.sound.get());
        } else {
            x->end.code = w.code;
            x->end.reason = std::move(w.reason);
            return;
        }
        if (r < 0) {
            x->encodeFailure.Take(r);
            x->gate.Cancel();
            return;
        }
    }
}

// Starts reading and converting the source, which may go on while the output is being
// opened.
int StartReading(Export* x)
{
    try {
        x->threads.emplace_back(ReadStage, x);
        x->threads.emplace_back(ConvertStage, x);
    } catch (const std::system_error&) {
        return Fail(AVERROR(EAGAIN), "cannot start the export's threads");
    }
    return 0;
}

// Runs the frame loop to its end; 0 when the range or the source ended, else the first
// failure in the order of the source (an encoding failure comes before anything read
// after it).
int RunExport(Export* x, EncodeCallback callback, void* userData)
{
    try {
        x->threads.emplace_back(EncodeStage, x);
    } catch (const std::system_error&) {
        x->gate.Cancel();
        x->Join();
        return Fail(AVERROR(EAGAIN), "cannot start the export's threads");
    }
    PaintStage(x, callback, userData);
    x->Join();
    for (const Failure* f : {&x->encodeFailure, &x->convertFailure, &x->end})
        if (f->code < 0)
            return Fail(f->code, f->reason);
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
    int r = EncodeOpenSource(&ctx, inFile);
    if (r < 0)
        return r;
    Export x(&ctx);
    r = StartReading(&x);
    if (r >= 0)
        r = EncodeOpenOutput(&ctx, outFile);
    if (r < 0)
        return r; // the reading stops when x goes
    int result = RunExport(&x, callback, userData);
    const int finish = EncodeFinish(&ctx);
    if (result == 0)
        result = finish;
    if (result == 0 && ctx.framesWritten == 0)
        result = Fail(-1, "the first frame " + std::to_string(settings->startID) + " is after the end of the video (" +
                              std::to_string(ctx.frameCount) + " frames)");
    return result;
}
