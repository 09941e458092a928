// Frame-exact reading over the fixture matrix: a sequential decode is the oracle; every
// frame must show its own index, and frames fetched in any order must be byte-identical.
#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "tests/fixtures/MediaFixtures.h"
#include "tests/fixtures/TempDir.h"
#include "videoio/Decode.h"

extern "C" {
#include <libavutil/frame.h>
int videoioHeaderProbe(void);
}

using namespace ombrelix::test;

namespace {

struct Picture {
    std::vector<uint8_t> rgb;
    std::vector<uint8_t> yuv;
};

Picture Capture(const MediaProperties* p, uint8_t* const planes[3])
{
    const size_t area = static_cast<size_t>(p->width) * p->height;
    Picture pic;
    pic.rgb.assign(p->rgbData, p->rgbData + area * 3);
    for (int i = 0; planes && i < 3; ++i)
        pic.yuv.insert(pic.yuv.end(), planes[i], planes[i] + area);
    return pic;
}

// The frame held with its planes, asked for after the fetch.
Picture Capture(DecodeContext* dc)
{
    uint8_t* planes[3] = {nullptr, nullptr, nullptr};
    const int64_t n = dc->props->frameID;
    EXPECT_EQ(decoderGetFramePlanes(dc, n, planes), n) << videoioLastError();
    return Capture(dc->props, planes[0] ? planes : nullptr);
}

// Every picture of the file with both pictures made as it is decoded, in decoding order
// (the frames' own order for these files).
std::vector<Picture> EagerPictures(const std::string& path)
{
    std::vector<Picture> out;
    SimpleDecoderContext* sd = nullptr;
    EXPECT_GE(simpleDecoderOpen(&sd, path.c_str()), 0) << videoioLastError();
    if (!sd)
        return out;
    AVFrame* f = av_frame_alloc();
    while (simpleDecoderRead(sd, SIMPLEDECODER_VIDEO, f) >= 0) {
        EXPECT_EQ(simpleDecoderConvert(sd, f, static_cast<int64_t>(out.size())), 0);
        EXPECT_EQ(sd->props->planesFrameID, static_cast<int64_t>(out.size()));
        out.push_back(Capture(sd->props, sd->props->yuvPlanes));
        av_frame_unref(f);
    }
    av_frame_free(&f);
    simpleDecoderClose(&sd);
    return out;
}

struct Closer {
    void operator()(DecodeContext* dc) const { decoderClose(&dc); }
};
using Decoder = std::unique_ptr<DecodeContext, Closer>;

Decoder Open(const std::string& path)
{
    DecodeContext* dc = nullptr;
    const int r = decoderOpen(&dc, path.c_str(), 0);
    EXPECT_GE(r, 0) << path << ": " << videoioLastError();
    return Decoder(r >= 0 ? dc : nullptr);
}

// Whether the frame numbers come from the packets alone (fast open) for each fixture;
// files without trustworthy stamps are numbered by decoding.
const std::map<std::string, bool> kPacketIndexed = {
    {"mpeg4_avi_pcm", false}, {"h264_bframes_mp4_aac", true}, {"h264_ts", true}, {"h264_mkv", true},
    {"h264_cover_mp4", true}, {"h264_ntsc_mp4", true},        {"h264_raw", false},
};

class MatrixTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        registerCodecs();
        dir_ = new TempDir("ombrelix-videoio");
        std::string error;
        matrix_ = WriteVideoMatrix(dir_->path().string(), &error);
        ASSERT_FALSE(matrix_.empty()) << error;
    }
    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }
    static TempDir* dir_;
    static std::vector<VideoFixture> matrix_;
};
TempDir* MatrixTest::dir_ = nullptr;
std::vector<VideoFixture> MatrixTest::matrix_;

TEST_F(MatrixTest, OpensWithSizeCountAndRate)
{
    for (const VideoFixture& f : matrix_) {
        SCOPED_TRACE(f.name);
        Decoder dc = Open(f.path);
        ASSERT_TRUE(dc);
        const MediaProperties* p = dc->props;
        EXPECT_EQ(p->width, f.width);
        EXPECT_EQ(p->height, f.height);
        EXPECT_EQ(p->nbFrames, f.frames);
        if (f.rateNum > 0) {
            EXPECT_NEAR(p->frameRate, static_cast<double>(f.rateNum) / f.rateDen, 1e-3);
        }
        EXPECT_EQ(dc->fromPackets != 0, kPacketIndexed.at(f.name));
        // Opening leaves frame 0 in the pictures.
        EXPECT_EQ(dc->currentID, 0);
        EXPECT_EQ(p->frameID, 0);
        EXPECT_EQ(ReadFrameIndex(p->rgbData, p->width, p->height), 0);
    }
}

// Frames come as RGB; their planes are made when asked for and must be those that
// converting both pictures at every decode gave.
TEST_F(MatrixTest, AnyOrderGivesTheSequentialFrames)
{
    std::mt19937 random(1234);
    for (const VideoFixture& f : matrix_) {
        SCOPED_TRACE(f.name);
        const std::vector<Picture> oracle = EagerPictures(f.path);
        ASSERT_EQ(oracle.size(), static_cast<size_t>(f.frames));
        {
            Decoder dc = Open(f.path);
            ASSERT_TRUE(dc);
            int64_t expected = 0;
            for (int64_t n = 0; n >= 0; n = decoderNextFrame(dc.get())) {
                ASSERT_EQ(n, expected++);
                const Picture got = Capture(dc.get());
                ASSERT_TRUE(got.rgb == oracle[n].rgb) << "sequential RGB of frame " << n;
                ASSERT_TRUE(got.yuv == oracle[n].yuv) << "sequential YUV of frame " << n;
            }
            EXPECT_EQ(expected, f.frames);
            // At the last frame the next frame is refused and the pictures stay.
            EXPECT_EQ(decoderNextFrame(dc.get()), -1);
            EXPECT_EQ(dc->props->frameID, f.frames - 1);
        }
        for (int i = 0; i < f.frames; ++i)
            ASSERT_EQ(ReadFrameIndex(oracle[i].rgb.data(), f.width, f.height), i) << "frame " << i;

        // Shuffled, backwards, and jumps that defeat the 16-frame cache.
        std::vector<int64_t> order(f.frames);
        for (int i = 0; i < f.frames; ++i)
            order[i] = i;
        std::shuffle(order.begin(), order.end(), random);
        for (int i = f.frames - 1; i >= 0; i -= 3)
            order.push_back(i);
        for (int64_t n : {int64_t(f.frames - 1), int64_t(0), int64_t(f.frames - 1), int64_t(17), int64_t(1)})
            order.push_back(n);
        Decoder dc = Open(f.path);
        ASSERT_TRUE(dc);
        for (int64_t n : order) {
            ASSERT_EQ(decoderGetFrame(dc.get(), n), n) << videoioLastError();
            const Picture got = Capture(dc.get());
            ASSERT_TRUE(got.rgb == oracle[n].rgb) << "RGB of frame " << n;
            ASSERT_TRUE(got.yuv == oracle[n].yuv) << "YUV of frame " << n;
            ASSERT_EQ(dc->props->frameID, n);
        }

        // From the frame cache, with planes asked for late or twice: frames 11 and 10 were
        // decoded on the way to 12; each plane request is the frame held at that moment.
        uint8_t* planes[3] = {nullptr, nullptr, nullptr};
        ASSERT_EQ(decoderGetFramePlanes(dc.get(), 20, planes), 20) << videoioLastError();
        ASSERT_EQ(decoderGetFrame(dc.get(), 12), 12);
        ASSERT_EQ(decoderGetFrame(dc.get(), 11), 11);
        EXPECT_TRUE(Capture(dc.get()).yuv == oracle[11].yuv) << "planes of a cached frame fetched as RGB";
        EXPECT_TRUE(Capture(dc.get()).yuv == oracle[11].yuv) << "planes asked twice";
        ASSERT_EQ(decoderGetFramePlanes(dc.get(), 10, planes), 10) << videoioLastError();
        EXPECT_TRUE(Capture(dc->props, planes).rgb == oracle[10].rgb) << "fetched with its planes";
        EXPECT_TRUE(Capture(dc->props, planes).yuv == oracle[10].yuv) << "fetched with its planes";
        EXPECT_EQ(dc->currentID, 10);
    }
}

// Real AVI files sometimes carry a chunk the decoder refuses: the reading goes on past it.
TEST_F(MatrixTest, SkipsAPacketTheDecoderRefuses)
{
    const VideoFixture& f = matrix_.front(); // MPEG-4 in AVI
    std::ifstream in(f.path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t index = bytes.find("idx1");
    size_t at = 0;
    for (int chunk = 0; chunk <= 14; ++chunk) {
        at = bytes.find("00dc", at + 1);
        ASSERT_LT(at, index);
    }
    uint32_t size = 0;
    std::memcpy(&size, &bytes[at + 4], 4);
    ASSERT_GT(size, 8u);
    std::fill(bytes.begin() + at + 8, bytes.begin() + at + 8 + size, '\xff');
    const std::string damaged = dir_->file("damaged.avi");
    std::ofstream(damaged, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

    std::vector<Picture> oracle;
    std::vector<int> shown;
    {
        Decoder dc = Open(damaged);
        ASSERT_TRUE(dc);
        do {
            oracle.push_back(Capture(dc.get()));
            shown.push_back(ReadFrameIndex(dc->props->rgbData, f.width, f.height));
        } while (decoderNextFrame(dc.get()) >= 0);
        EXPECT_EQ(dc->props->nbFrames, static_cast<int64_t>(oracle.size()));
    }
    // The reading did not stop at the refused chunk (near frame 14): the pictures after it
    // are there, up to the last one (those that referred to the lost picture may be gone).
    EXPECT_GT(oracle.size(), 20u);
    EXPECT_EQ(shown.back(), f.frames - 1);
    Decoder dc = Open(damaged);
    ASSERT_TRUE(dc);
    for (int64_t n = static_cast<int64_t>(oracle.size()) - 1; n >= 0; n -= 4) {
        ASSERT_EQ(decoderGetFrame(dc.get(), n), n) << videoioLastError();
        EXPECT_TRUE(Capture(dc.get()).rgb == oracle[n].rgb) << n;
    }
}

TEST_F(MatrixTest, RefusesFramesOutsideTheVideo)
{
    Decoder dc = Open(matrix_.front().path);
    ASSERT_TRUE(dc);
    ASSERT_EQ(decoderGetFrame(dc.get(), 5), 5);
    for (int64_t n : {int64_t(-1), int64_t(matrix_.front().frames), int64_t(1) << 40}) {
        EXPECT_LT(decoderGetFrame(dc.get(), n), 0) << n;
        EXPECT_STRNE(videoioLastError(), "");
        EXPECT_EQ(dc->props->frameID, 5) << "the held frame is kept";
    }
}

TEST_F(MatrixTest, NonAsciiPath)
{
    const std::string path = dir_->file("vidéo ünïcode 視頻.mkv");
    VideoRecipe recipe;
    recipe.frames = 12;
    ASSERT_TRUE(WriteVideo(path, recipe));
    Decoder dc = Open(path);
    ASSERT_TRUE(dc);
    EXPECT_EQ(dc->props->nbFrames, 12);
    ASSERT_EQ(decoderGetFrame(dc.get(), 11), 11);
    EXPECT_EQ(ReadFrameIndex(dc->props->rgbData, 160, 120), 11);
}

TEST_F(MatrixTest, RepeatedOpenAndCloseLeavesNothingBehind)
{
    // Leaks show under the address sanitizer's leak check at exit.
    const VideoFixture& f = matrix_[1];
    for (int i = 0; i < 100; ++i) {
        DecodeContext* dc = nullptr;
        ASSERT_EQ(decoderOpen(&dc, f.path.c_str(), 0), 0) << i;
        if (i % 10 == 0) {
            ASSERT_EQ(decoderGetFrame(dc, f.frames - 1), f.frames - 1);
        }
        EXPECT_EQ(decoderClose(&dc), 0);
        EXPECT_EQ(dc, nullptr);
    }
}

TEST(DecoderBadInput, FailsWithAReason)
{
    registerCodecs();
    TempDir dir("ombrelix-videoio-bad");
    std::string error;
    const auto bad = WriteBadInputs(dir.path().string(), &error);
    ASSERT_FALSE(bad.empty()) << error;
    for (const auto& [name, path] : bad) {
        SCOPED_TRACE(name);
        DecodeContext* dc = nullptr;
        const int r = decoderOpen(&dc, path.c_str(), 0);
        if (name == "truncated" && r >= 0) {
            // What is left must still read exactly.
            for (int64_t n = dc->props->nbFrames - 1; n >= 0; --n) {
                ASSERT_EQ(decoderGetFrame(dc, n), n) << videoioLastError();
                EXPECT_EQ(ReadFrameIndex(dc->props->rgbData, dc->props->width, dc->props->height), n);
            }
            EXPECT_LT(dc->props->nbFrames, 40);
            decoderClose(&dc);
            continue;
        }
        EXPECT_LT(r, 0);
        EXPECT_EQ(dc, nullptr);
        EXPECT_STRNE(videoioLastError(), "");
    }
}

TEST(DecoderOpening, TellsHowFarItsReadingHasComeAndStopsWhenAsked)
{
    // A video is read whole to index its frames: from its packets (MP4), or by decoding
    // it (AVI, whose packets carry no presentation stamps).
    registerCodecs();
    TempDir dir("ombrelix-videoio-opening");
    for (const char* name : {"long.mp4", "long.avi"}) {
        SCOPED_TRACE(name);
        const std::string path = dir.file(name);
        VideoRecipe recipe;
        recipe.width = 64;
        recipe.height = 48;
        recipe.frames = 600;
        std::string error;
        ASSERT_TRUE(WriteVideo(path, recipe, &error)) << error;
        std::vector<int> seen;
        DecodeContext* dc = nullptr;
        ASSERT_EQ(decoderOpenWithProgress(
                      &dc, path.c_str(), 0,
                      [](void* data, int percent) {
                          static_cast<std::vector<int>*>(data)->push_back(percent);
                          return 1;
                      },
                      &seen),
                  0)
            << videoioLastError();
        EXPECT_EQ(dc->props->nbFrames, 600);
        ASSERT_GE(seen.size(), 2u);
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        EXPECT_GE(seen.front(), 0);
        EXPECT_LE(seen.back(), 100);
        EXPECT_GT(seen.back(), seen.front());
        decoderClose(&dc);

        EXPECT_EQ(decoderOpenWithProgress(&dc, path.c_str(), 0, [](void*, int) { return 0; }, nullptr), -ECANCELED);
        EXPECT_EQ(dc, nullptr);
    }
}

TEST(DecoderBadInput, ArgumentsAreCheckedNotTrusted)
{
    DecodeContext* dc = nullptr;
    EXPECT_LT(decoderOpen(nullptr, "x.mp4", 0), 0);
    EXPECT_LT(decoderOpen(&dc, nullptr, 0), 0);
    EXPECT_STREQ(videoioLastError(), "fileName != NULL");
    EXPECT_LT(decoderGetFrame(nullptr, 0), 0);
    EXPECT_LT(decoderNextFrame(nullptr), 0);
    EXPECT_EQ(decoderClose(&dc), 0);
    EXPECT_EQ(decoderClose(nullptr), 0);
}

TEST(VideoioHeaders, UsableFromC)
{
    EXPECT_TRUE(videoioHeaderProbe());
}

}
