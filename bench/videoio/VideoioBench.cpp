// The video library against its peers on a 1080p H.264 file of 1,000 frames with a key
// frame every 50: random access (cv::VideoCapture), sequential decode to RGB (the ffmpeg
// command line), opening (FFmpeg's own calls: a scan of the packets, and the container's
// index) and re-encoding (ffmpeg with libx264).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "bench/BenchReport.h"
#include "tests/fixtures/MediaFixtures.h"
#include "tests/fixtures/TempDir.h"
#include "videoio/Decode.h"
#include "videoio/Encode.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

using namespace ombrelix::test;

namespace {

constexpr int kFrames = 1000;
constexpr int kEncodeFrames = 200;
std::string gPath;
std::string gOut;
std::vector<int64_t> gOrder;
std::vector<uint64_t> gOracle; // hash of every frame's RGB picture from a sequential decode

uint64_t Hash(const MediaProperties* p)
{
    uint64_t h = 1469598103934665603ull;
    const size_t bytes = static_cast<size_t>(p->width) * p->height * 3;
    for (size_t i = 0; i < bytes; i += 7)
        h = (h ^ p->rgbData[i]) * 1099511628211ull;
    return h;
}

bool BuildOracle()
{
    DecodeContext* dc = nullptr;
    if (decoderOpen(&dc, gPath.c_str(), 0) < 0)
        return false;
    do
        gOracle.push_back(Hash(dc->props));
    while (decoderNextFrame(dc) >= 0);
    decoderClose(&dc);
    return gOracle.size() == static_cast<size_t>(kFrames);
}

bool RunQuiet(const std::string& cmd)
{
    return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0;
}

void BM_RandomAccess_Ours(benchmark::State& state)
{
    DecodeContext* dc = nullptr;
    if (decoderOpen(&dc, gPath.c_str(), 0) < 0) {
        state.SkipWithError(videoioLastError());
        return;
    }
    size_t i = 0;
    for (auto _ : state) {
        const int64_t n = gOrder[i++ % gOrder.size()];
        if (decoderGetFrame(dc, n) != n || Hash(dc->props) != gOracle[n]) {
            state.SkipWithError("wrong frame");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    decoderClose(&dc);
}

void BM_RandomAccess_OpenCV(benchmark::State& state)
{
    cv::VideoCapture cap(gPath, cv::CAP_FFMPEG);
    cv::Mat bgr;
    size_t i = 0;
    for (auto _ : state) {
        const int64_t n = gOrder[i++ % gOrder.size()];
        cap.set(cv::CAP_PROP_POS_FRAMES, static_cast<double>(n));
        cap.read(bgr);
    }
    state.SetItemsProcessed(state.iterations());
}

// Both sides of the sequential decode are processes started the same way, so that process
// start and probing count alike: ours reads every frame through the library, ffmpeg
// decodes every frame to RGB24 (bicubic, as ours) into the null muxer. Neither decodes
// the sound; both decode with their default threads (one per core).
void BM_Sequential_Ours(benchmark::State& state)
{
    for (auto _ : state)
        if (!RunQuiet(ShellQuote(OMBRELIX_SEQUENTIAL_RGB_TOOL) + " " + ShellQuote(gPath) + " " +
                      std::to_string(kFrames)))
            state.SkipWithError("the sequential reader failed");
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_Sequential_FFmpeg(benchmark::State& state)
{
    for (auto _ : state)
        if (!RunQuiet("ffmpeg -nostdin -i " + ShellQuote(gPath) + " -an -pix_fmt rgb24 -f null -"))
            state.SkipWithError("ffmpeg failed");
    state.SetItemsProcessed(state.iterations() * kFrames);
}

// What opening a video for frame-exact access yields: the frame count, the first frame
// of every key-frame segment, and the first picture decoded and turned into RGB. The
// check compares the decoded luma, which no conversion changes.
struct OpenedVideo {
    int64_t frames = 0;
    std::vector<int64_t> keyFrames;
    std::vector<uint8_t> firstLuma;
};
OpenedVideo gOursOpened;

OpenedVideo OpenOurs()
{
    OpenedVideo v;
    DecodeContext* dc = nullptr;
    if (decoderOpen(&dc, gPath.c_str(), 0) < 0)
        return v;
    v.frames = dc->props->nbFrames;
    for (int i = 0; i < dc->table->size; ++i)
        v.keyFrames.push_back(dc->table->entries[i].keyframeID);
    uint8_t* planes[3] = {};
    if (decoderGetFramePlanes(dc, 0, planes) == 0)
        v.firstLuma.assign(planes[0], planes[0] + static_cast<size_t>(dc->props->width) * dc->props->height);
    decoderClose(&dc);
    return v;
}

// The peers' result against ours: the same frames, segments and first picture.
bool SameAsOurs(const OpenedVideo& v)
{
    return v.frames == gOursOpened.frames && v.keyFrames == gOursOpened.keyFrames && !v.firstLuma.empty() &&
           v.firstLuma == gOursOpened.firstLuma;
}

// The FFmpeg calls a user of the libraries makes to open a video: the container, its
// best video stream and a decoder for it (one thread per core, as ours).
struct FFmpegVideo {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    int stream = -1;
    ~FFmpegVideo()
    {
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
    bool Open(const std::string& path)
    {
        const AVCodec* decoder = nullptr;
        if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0 ||
            avformat_find_stream_info(format, nullptr) < 0 ||
            (stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0)) < 0)
            return false;
        codec = avcodec_alloc_context3(decoder);
        return codec && avcodec_parameters_to_context(codec, format->streams[stream]->codecpar) >= 0 &&
               (codec->thread_count = 0, avcodec_open2(codec, decoder, nullptr) >= 0);
    }
    // Seeks to the first frame (stamp `first`) and decodes it into RGB (bicubic, as ours).
    bool FirstPicture(int64_t first, std::vector<uint8_t>& luma)
    {
        if (av_seek_frame(format, stream, first, AVSEEK_FLAG_BACKWARD) < 0)
            return false;
        avcodec_flush_buffers(codec);
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        bool got = false;
        while (!got && av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == stream && avcodec_send_packet(codec, packet) >= 0)
                got = avcodec_receive_frame(codec, frame) >= 0;
            av_packet_unref(packet);
        }
        if (!got && avcodec_send_packet(codec, nullptr) >= 0)
            got = avcodec_receive_frame(codec, frame) >= 0;
        if (got) {
            SwsContext* sws = sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                             frame->width, frame->height, AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr,
                                             nullptr, nullptr);
            std::vector<uint8_t> rgb(static_cast<size_t>(frame->width) * frame->height * 3);
            uint8_t* planes[1] = {rgb.data()};
            const int strides[1] = {frame->width * 3};
            got = sws && sws_scale(sws, frame->data, frame->linesize, 0, frame->height, planes, strides) == frame->height;
            sws_freeContext(sws);
            luma.clear();
            for (int y = 0; got && y < frame->height; ++y)
                luma.insert(luma.end(), frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0],
                            frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0] + frame->width);
        }
        av_frame_free(&frame);
        av_packet_free(&packet);
        return got;
    }
    // Frames are numbered by presentation stamp; the key frames' numbers follow. Returns
    // the first frame's stamp.
    static int64_t Number(std::vector<std::pair<int64_t, bool>>& stamps, OpenedVideo& v)
    {
        std::vector<int64_t> order;
        for (const auto& s : stamps)
            order.push_back(s.first);
        std::sort(order.begin(), order.end());
        v.frames = static_cast<int64_t>(order.size());
        for (const auto& s : stamps)
            if (s.second)
                v.keyFrames.push_back(std::lower_bound(order.begin(), order.end(), s.first) - order.begin());
        std::sort(v.keyFrames.begin(), v.keyFrames.end());
        return order.empty() ? 0 : order.front();
    }
};

void BM_Open_Ours(benchmark::State& state)
{
    for (auto _ : state) {
        DecodeContext* dc = nullptr;
        if (decoderOpen(&dc, gPath.c_str(), 0) < 0 || dc->props->nbFrames != kFrames) {
            state.SkipWithError("open failed");
            break;
        }
        decoderClose(&dc);
    }
}

// Peer: the same work with FFmpeg's calls: every packet of the video stream read once for
// its stamp and key flag, then the first picture.
void BM_Open_PacketScan(benchmark::State& state)
{
    for (auto _ : state) {
        FFmpegVideo video;
        OpenedVideo v;
        bool ok = video.Open(gPath);
        std::vector<std::pair<int64_t, bool>> stamps;
        AVPacket* packet = av_packet_alloc();
        while (ok && av_read_frame(video.format, packet) >= 0) {
            if (packet->stream_index == video.stream)
                stamps.emplace_back(packet->pts, (packet->flags & AV_PKT_FLAG_KEY) != 0);
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
        const int64_t first = FFmpegVideo::Number(stamps, v);
        if (!ok || !video.FirstPicture(first, v.firstLuma) || !SameAsOurs(v)) {
            state.SkipWithError("the packet scan did not find the same frames");
            break;
        }
    }
}

// Peer: the container's own index (what its demuxer read at opening) in place of the
// scan, then the first picture. It holds what ours finds here because the file's groups
// of pictures are closed, so each key frame's decode order is its display order.
void BM_Open_ContainerIndex(benchmark::State& state)
{
    for (auto _ : state) {
        FFmpegVideo video;
        OpenedVideo v;
        const bool ok = video.Open(gPath);
        std::vector<std::pair<int64_t, bool>> stamps;
        AVStream* stream = ok ? video.format->streams[video.stream] : nullptr;
        const int entries = stream ? avformat_index_get_entries_count(stream) : 0;
        for (int i = 0; i < entries; ++i) {
            const AVIndexEntry* e = avformat_index_get_entry(stream, i);
            if (!(e->flags & AVINDEX_DISCARD_FRAME))
                stamps.emplace_back(e->timestamp, (e->flags & AVINDEX_KEYFRAME) != 0);
        }
        const int64_t first = FFmpegVideo::Number(stamps, v);
        if (!ok || !video.FirstPicture(first, v.firstLuma) || !SameAsOurs(v)) {
            state.SkipWithError("the index did not give the same frames");
            break;
        }
    }
}

int NoOp(MediaProperties*, void*)
{
    return 0;
}

void BM_Reencode_Ours(benchmark::State& state)
{
    for (auto _ : state) {
        EncodeSettings settings{};
        settings.gopSize = 12;
        settings.endID = kEncodeFrames - 1;
        settings.endIDSet = 1;
        if (encodeVideo(gPath.c_str(), gOut.c_str(), &settings, NoOp, nullptr) < 0)
            state.SkipWithError(videoioLastError());
    }
    state.SetItemsProcessed(state.iterations() * kEncodeFrames);
}

void BM_Reencode_FFmpeg(benchmark::State& state)
{
    for (auto _ : state)
        if (!RunQuiet("ffmpeg -nostdin -y -i " + ShellQuote(gPath) + " -frames:v " + std::to_string(kEncodeFrames) +
                      " -c:v libx264 -bf 0 -g 12 -c:a libmp3lame " + ShellQuote(gOut)))
            state.SkipWithError("ffmpeg failed");
    state.SetItemsProcessed(state.iterations() * kEncodeFrames);
}

BENCHMARK(BM_RandomAccess_Ours)->Iterations(80)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RandomAccess_OpenCV)->Iterations(80)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sequential_Ours)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sequential_FFmpeg)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open_Ours)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open_PacketScan)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open_ContainerIndex)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reencode_Ours)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reencode_FFmpeg)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    registerCodecs();
    TempDir dir("ombrelix-bench-videoio");
    gPath = dir.file("bench_1080p.mp4");
    gOut = dir.file("bench_out.avi");
    // Moving test pictures with sound, a key frame every 50 frames, B-frames.
    if (!RunQuiet("ffmpeg -nostdin -y -f lavfi -i testsrc2=size=1920x1080:rate=25 -f lavfi -i "
                  "sine=frequency=440:sample_rate=44100 -frames:v " + std::to_string(kFrames) +
                  " -map 0:v -map 1:a -shortest -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 50 -keyint_min 50"
                  " -sc_threshold 0 -c:a aac " + ShellQuote(gPath)) ||
        !BuildOracle()) {
        std::fprintf(stderr, "cannot make the benchmark video\n");
        return 1;
    }
    gOursOpened = OpenOurs();
    std::mt19937 random(42);
    for (int i = 0; i < kFrames; ++i)
        gOrder.push_back(i);
    std::shuffle(gOrder.begin(), gOrder.end(), random);

    using ombrelix::bench::RatioSpec;
    return ombrelix::bench::RunAndReport(
        argc, argv,
        {RatioSpec{"random_access_speedup_vs_VideoCapture", "BM_RandomAccess_Ours/iterations:80/real_time",
                   "BM_RandomAccess_OpenCV/iterations:80/real_time", ">=", 1.3, true},
         RatioSpec{"sequential_rgb_rate_vs_ffmpeg", "BM_Sequential_Ours/iterations:3/real_time",
                   "BM_Sequential_FFmpeg/iterations:3/real_time", ">=", 0.9, true},
         RatioSpec{"open_vs_packet_scan", "BM_Open_Ours/iterations:5/real_time",
                   "BM_Open_PacketScan/iterations:5/real_time", "<=", 1.2},
         RatioSpec{"open_vs_container_index", "BM_Open_Ours/iterations:5/real_time",
                   "BM_Open_ContainerIndex/iterations:5/real_time", "<=", 1.2},
         RatioSpec{"reencode_rate_vs_ffmpeg", "BM_Reencode_Ours/iterations:2/real_time",
                   "BM_Reencode_FFmpeg/iterations:2/real_time", ">=", 0.8, true}});
}
