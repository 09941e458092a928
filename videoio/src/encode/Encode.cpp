// Re-encoding into AVI: H.264 video through the caller's callback, every decodable audio
// stream resampled and re-encoded with the first audio encoder that opens.
#include "videoio/Encode.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "videoio/SimpleDecoder.h"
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
    // The encoder's priming: the samples of silence a decoder gives before the first one
    // given here. AVI cannot say to skip them, so as many are dropped from the start of
    // the sound, which keeps it in step with the pictures.
    int64_t primingLeft = 0;
    int64_t primingDropped = 0;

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

// The output's frame rate: the source's, or 25 when it gives none that makes sense.
AVRational OutputRate(const AVStream* source)
{
    const AVRational rate = source->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0 || av_q2d(rate) > 1000)
        return AVRational{25, 1};
    return rate;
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
    const AVRational rate = OutputRate(source->stream);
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
    e->primingLeft = std::max(0, c->initial_padding);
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

// Puts `samples` samples of silence into the stream's buffer.
int QueueSilence(EncoderStream* e, int64_t samples)
{
    AVCodecContext* c = e->codecContext;
    while (samples > 0) {
        const int n = static_cast<int>(std::min<int64_t>(samples, 1 << 16));
        uint8_t** data = nullptr;
        int r = av_samples_alloc_array_and_samples(&data, nullptr, c->ch_layout.nb_channels, n, c->sample_fmt, 0);
        if (r < 0)
            return FailAv(r, "audio buffer");
        av_samples_set_silence(data, 0, n, c->ch_layout.nb_channels, c->sample_fmt);
        if (av_audio_fifo_write(e->fifo, reinterpret_cast<void**>(data), n) < n)
            r = Fail(AVERROR(ENOMEM), "audio buffer");
        av_freep(&data[0]);
        av_freep(&data);
        if (r < 0)
            return r;
        samples -= n;
    }
    return 0;
}

// The part of a decoded audio frame that goes into the output: samples skip ..
// skip + count, whose first one belongs at `at` seconds of the output.
struct SoundPart {
    const AVFrame* frame = nullptr; // null: the resampler's tail
    int skip = 0;
    int count = 0;
    double at = -1.0; // negative: right after what came before
};

// A hole in the source's sound wider than this is filled with silence, so that what follows
// stays with its pictures.
constexpr double kSoundGap = 0.02;

// Resamples a part of a decoded audio frame into the stream's buffer and encodes every
// whole encoder frame.
int EncodeAudio(EncodeContext* ctx, EncoderStream* e, const SoundPart& part)
{
    const AVFrame* in = part.frame;
    AVCodecContext* c = e->codecContext;
    if (in && part.at >= 0.0) {
        // Where the output's sound has got to, counting what still waits in the buffer
        // and in the resampler.
        const int64_t queued = e->primingDropped + e->packetCount + av_audio_fifo_size(e->fifo) +
                               swr_get_delay(e->resampler, c->sample_rate);
        const int64_t wanted = std::llround(part.at * c->sample_rate);
        if (wanted - queued > kSoundGap * c->sample_rate) {
            const int r = QueueSilence(e, wanted - queued);
            if (r < 0)
                return r;
        }
    }
    const int samples = in ? part.count : 0;
    std::vector<const uint8_t*> planes;
    if (in) {
        const AVSampleFormat format = static_cast<AVSampleFormat>(in->format);
        const bool planar = av_sample_fmt_is_planar(format);
        const int channels = in->ch_layout.nb_channels;
        const int step = av_get_bytes_per_sample(format) * (planar ? 1 : channels);
        for (int i = 0; i < (planar ? channels : 1); ++i)
            planes.push_back(in->extended_data[i] + static_cast<size_t>(part.skip) * step);
    }
    const int room = swr_get_out_samples(e->resampler, samples);
    if (room < 0)
        return FailAv(room, "resampling");
    if (room > 0) {
        uint8_t** data = nullptr;
        int r = av_samples_alloc_array_and_samples(&data, nullptr, c->ch_layout.nb_channels, room, c->sample_fmt, 0);
        if (r < 0)
            return FailAv(r, "audio buffer");
        const int got = swr_convert(e->resampler, data, room, in ? planes.data() : nullptr, samples);
        if (got > 0 && av_audio_fifo_write(e->fifo, reinterpret_cast<void**>(data), got) < got)
            r = Fail(AVERROR(ENOMEM), "audio buffer");
        av_freep(&data[0]);
        av_freep(&data);
        if (r < 0)
            return r;
        if (got < 0)
            return FailAv(got, "resampling");
    }
    if (e->primingLeft > 0) {
        const int drop = static_cast<int>(std::min<int64_t>(e->primingLeft, av_audio_fifo_size(e->fifo)));
        av_audio_fifo_drain(e->fifo, drop);
        e->primingLeft -= drop;
        e->primingDropped += drop;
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
    encodeOutputSize(s->width, s->height, &s->width, &s->height);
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
    int skip = 0;               // audio: samples dropped from the front of sound
    int count = 0;              // audio: samples kept after them
    double at = 0.0;            // audio: where the first kept sample goes in the output, in seconds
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

// Which sound goes with the pictures written. The sound is cut by its own timestamps,
// not by where it comes in the reading: files may store their sound well ahead of the
// pictures it goes with, and a decoder gives its pictures some frames after it was given
// them, so the sound read along with the range's first or last picture is not the sound of
// that picture. Each piece of sound waits until the pictures of its time have been read.
class SoundCut {
public:
    SoundCut(const SimpleDecoderContext* sd, double frameTime)
        : sd_(sd), frameTime_(frameTime), next_(sd->nbStreams, kUnknown), done_(sd->nbStreams)
    {
        for (unsigned i = 0; i < sd->nbStreams; ++i)
            done_[i] = !sd->streams[i] || sd->streams[i] == sd->videoStream;
    }

    // A picture was read, shown at t seconds; the range's first one (first) is where the
    // output's sound starts.
    void Picture(double t, bool first)
    {
        if (first) {
            start_ = t;
            started_ = true;
        }
        read_ = std::max(read_, t);
    }

    // The range's last picture ends at t seconds: no sound after it is written.
    void LastPicture(double t) { end_ = t; }

    // A decoded audio frame of stream `index`, taken from frame; it waits in the order
    // read until Ready says what becomes of it.
    void Sound(int index, AVFrame* frame)
    {
        const AVStream* st = sd_->streams[index]->stream;
        const int rate = frame->sample_rate > 0 ? frame->sample_rate : 1;
        int64_t stamp = frame->best_effort_timestamp;
        if (stamp == AV_NOPTS_VALUE)
            stamp = frame->pts;
        double t0 = stamp == AV_NOPTS_VALUE ? next_[index] : stamp * av_q2d(st->time_base);
        if (t0 == kUnknown)
            t0 = std::max(read_, 0.0);
        const double t1 = t0 + static_cast<double>(frame->nb_samples) / rate;
        next_[index] = t1;
        if (t1 >= end_)
            done_[index] = true;
        if (t0 >= end_ || (!started_ && t1 <= read_)) {
            av_frame_unref(frame);
            return;
        }
        Waiting w;
        w.end = t1;
        w.work.kind = Work::kAudio;
        w.work.stream = index;
        w.work.sound.reset(av_frame_alloc());
        if (!w.work.sound)
            throw std::bad_alloc();
        av_frame_move_ref(w.work.sound.get(), frame);
        w.work.at = t0; // in the source's time until cut
        w.work.count = w.work.sound->nb_samples;
        waiting_.push_back(std::move(w));
    }

    // The pieces of sound now known to be written, cut to the range, in the order read;
    // the others wait on. With all (the source ended), every piece is settled.
    std::vector<Work> Ready(bool all)
    {
        std::vector<Work> ready;
        while (!waiting_.empty()) {
            Waiting& w = waiting_.front();
            if (!started_) {
                // Sound that ends before a picture before the range goes.
                if (w.end > read_ && !all)
                    break;
            } else if (end_ >= kNoEnd && w.end > read_ + frameTime_ && !all) {
                break; // the range may end within it: its pictures come first
            } else if (Cut(w.work)) {
                ready.push_back(std::move(w.work));
            }
            waiting_.pop_front();
        }
        return ready;
    }

    // Whether every sound stream has given its sound up to the end of the range.
    bool AllSoundRead() const { return std::all_of(done_.begin(), done_.end(), [](bool d) { return d; }); }

private:
    static constexpr double kUnknown = -1e300;
    static constexpr double kNoEnd = 1e300;

    struct Waiting {
        Work work;
        double end = 0.0; // when the piece ends, in the source's time
    };

    // Keeps the samples of w between the range's start and end; false when none are left.
    bool Cut(Work& w) const
    {
        const double t0 = w.at;
        const int rate = w.sound->sample_rate > 0 ? w.sound->sample_rate : 1;
        const int n = w.sound->nb_samples;
        const int first = static_cast<int>(std::clamp<int64_t>(std::llround((start_ - t0) * rate), 0, n));
        int last = n;
        if (end_ < kNoEnd)
            last = static_cast<int>(std::clamp<int64_t>(std::llround((end_ - t0) * rate), 0, n));
        if (last <= first)
            return false;
        w.skip = first;
        w.count = last - first;
        w.at = std::max(0.0, t0 + static_cast<double>(first) / rate - start_);
        return true;
    }

    const SimpleDecoderContext* sd_;
    const double frameTime_;
    double read_ = kUnknown; // the latest picture read
    double start_ = 0.0;
    double end_ = kNoEnd;
    bool started_ = false;
    std::vector<double> next_; // per stream: where its next frame starts, when it has no stamp
    std::vector<bool> done_;   // per stream: its sound up to the end has been read
    std::deque<Waiting> waiting_;
};

// When a decoded picture is shown, in seconds; `fallback` when it carries no stamp.
double PictureTime(const AVFrame* frame, const AVStream* st, double fallback)
{
    int64_t stamp = frame->best_effort_timestamp;
    if (stamp == AV_NOPTS_VALUE)
        stamp = frame->pts;
    return stamp == AV_NOPTS_VALUE ? fallback : stamp * av_q2d(st->time_base);
}

void ReadStage(Export* x)
{
    EncodeContext* ctx = x->ctx;
    SimpleDecoderContext* sd = ctx->decoder;
    const EncodeSettings* s = ctx->settings;
    const MediaProperties* p = sd->props;
    const AVStream* video = sd->videoStream->stream;
    const double frameTime = av_q2d(av_inv_q(OutputRate(video)));
    SoundCut sound(sd, frameTime);
    unsigned flags = SIMPLEDECODER_VIDEO | SIMPLEDECODER_AUDIO;
    Work end;
    // Hands the steps on; false once nothing more is wanted.
    auto push = [x](std::vector<Work>& steps) {
        for (Work& w : steps)
            if (!x->decoded.Push(std::move(w), kReader))
                return false;
        return true;
    };
    try {
        for (;;) {
            const int index = simpleDecoderRead(sd, flags, ctx->inputFrame);
            if (index < 0) {
                if (index != AVERROR_EOF) { // a read error is not the end of the source
                    end.code = index;
                    end.reason = videoioLastError();
                }
                // The sound still waiting is settled and written.
                std::vector<Work> rest = sound.Ready(true);
                push(rest);
                break;
            }
            std::vector<Work> ready;
            if (sd->streams[index] == sd->videoStream) {
                const int64_t n = ctx->frameCount++;
                const double t = PictureTime(ctx->inputFrame, video, static_cast<double>(n) * frameTime);
                sound.Picture(t, n == s->startID);
                ready = sound.Ready(false);
                if (n < s->startID) {
                    av_frame_unref(ctx->inputFrame);
                    if (!push(ready))
                        break;
                    continue;
                }
                AVFrame* rgb = nullptr;
                if (!x->freeRgb.Pop(rgb, kReader))
                    break;
                uint8_t* planes[4] = {rgb->data[0], nullptr, nullptr, nullptr};
                const int lines[4] = {rgb->linesize[0], 0, 0, 0};
                // Frames outside the range are never converted, nor those the callback
                // paints over.
                const int r = s->callbackPaints
                                  ? 0
                                  : ctx->toRgb.Scale(ctx->inputFrame, planes, lines, p->width, p->height,
                                                     AV_PIX_FMT_RGB24);
                av_frame_unref(ctx->inputFrame);
                if (r < 0) {
                    end.code = FailAv(r, "converting the picture");
                    end.reason = videoioLastError();
                    break;
                }
                Work w;
                w.kind = Work::kVideo;
                w.frameID = n;
                w.picture = rgb;
                ready.push_back(std::move(w));
                if (HasEnd(s) && n == s->endID) {
                    // The last picture: from here on only the sound that goes with it is read.
                    sound.LastPicture(t + frameTime);
                    flags = SIMPLEDECODER_AUDIO;
                    for (Work& w : sound.Ready(false))
                        ready.push_back(std::move(w));
                }
            } else {
                // Every audio stream the source decodes gets an encoder, or the open fails.
                sound.Sound(index, ctx->inputFrame);
                ready = sound.Ready(false);
            }
            if (!push(ready) || (flags == SIMPLEDECODER_AUDIO && sound.AllSoundRead()))
                break;
        }
    } catch (const std::bad_alloc&) {
        end.code = Fail(AVERROR(ENOMEM), "out of memory");
        end.reason = videoioLastError();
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
                r = EncodeAudio(ctx, e, SoundPart{w.sound.get(), w.skip, w.count, w.at});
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
            r = EncodeAudio(ctx, e, SoundPart());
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

extern "C" void encodeOutputSize(int width, int height, int* outWidth, int* outHeight)
{
    if (outWidth)
        *outWidth = std::max(2, width & ~1);
    if (outHeight)
        *outHeight = std::max(2, height & ~1);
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
