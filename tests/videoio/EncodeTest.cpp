// Re-encoding into AVI/H.264: results are checked with ffprobe (container, codec, frame
// count, sound) and by reading the frames back with the frame-exact decoder.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "tests/fixtures/MediaFixtures.h"
#include "tests/fixtures/TempDir.h"
#include "videoio/Decode.h"
#include "videoio/Encode.h"

using namespace ombrelix::test;

namespace {

using Fields = std::map<std::string, std::string>;

struct Probe {
    std::string format;
    std::vector<Fields> streams;
    const Fields* Stream(const std::string& type) const
    {
        for (const Fields& s : streams)
            if (s.at("codec_type") == type)
                return &s;
        return nullptr;
    }
};

Probe RunProbe(const std::string& path)
{
    const std::string cmd = "ffprobe -v error -count_frames -show_entries "
                            "stream=codec_type,codec_name,nb_read_frames,has_b_frames,r_frame_rate,duration:"
                            "format=format_name -of compact=p=0 " + ShellQuote(path);
    Probe probe;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe)
        return probe;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe)) {
        Fields fields;
        std::stringstream ss(line);
        std::string item;
        while (std::getline(ss, item, '|')) {
            const size_t eq = item.find('=');
            if (eq == std::string::npos)
                continue;
            std::string value = item.substr(eq + 1);
            while (!value.empty() && (value.back() == '\n' || value.back() == '\r'))
                value.pop_back();
            fields[item.substr(0, eq)] = value;
        }
        if (fields.count("format_name"))
            probe.format = fields["format_name"];
        else if (fields.count("codec_type"))
            probe.streams.push_back(fields);
    }
    pclose(pipe);
    return probe;
}

// Frame numbers the callback saw, with the index the picture it was given carries and
// whether it was called on another thread than the caller's; it also stamps a new index
// on each frame when asked.
struct CallbackLog {
    std::vector<int64_t> seen;
    std::vector<int> pictures;
    std::thread::id caller = std::this_thread::get_id();
    bool otherThread = false;
    int stopAt = -1;
    int stopCode = -7;
    int paintOffset = 0; // non-zero: replace the picture by index frameID + offset
};

int LogFrame(MediaProperties* props, void* userData)
{
    auto* log = static_cast<CallbackLog*>(userData);
    log->seen.push_back(props->frameID);
    log->pictures.push_back(ReadFrameIndex(props->rgbData, props->width, props->height));
    log->otherThread |= std::this_thread::get_id() != log->caller;
    if (log->stopAt >= 0 && props->frameID == log->stopAt)
        return log->stopCode;
    if (log->paintOffset) {
        const cv::Mat frame = MakeIndexFrame(static_cast<int>(props->frameID) + log->paintOffset, props->width,
                                             props->height);
        std::copy(frame.data, frame.data + frame.total() * 3, props->rgbData);
    }
    return 0;
}

std::vector<int> ReadBackIndices(const std::string& path)
{
    std::vector<int> indices;
    DecodeContext* dc = nullptr;
    if (decoderOpen(&dc, path.c_str(), 0) < 0)
        return indices;
    do
        indices.push_back(ReadFrameIndex(dc->props->rgbData, dc->props->width, dc->props->height));
    while (decoderNextFrame(dc) >= 0);
    decoderClose(&dc);
    return indices;
}

// The decoding times of the video packets, in the stream's ticks.
std::vector<int64_t> VideoPacketTimes(const std::string& path)
{
    std::vector<int64_t> times;
    const std::string cmd =
        "ffprobe -v error -select_streams v -show_entries packet=dts -of csv=p=0 " + ShellQuote(path);
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe)
        return times;
    char line[64];
    while (std::fgets(line, sizeof line, pipe))
        times.push_back(std::strtoll(line, nullptr, 10));
    pclose(pipe);
    return times;
}

// The first sound track of a file as 16-bit mono samples at 44.1 kHz, decoded by the
// ffmpeg command line.
std::vector<int16_t> DecodedSound(const std::string& path)
{
    std::vector<int16_t> samples;
    const std::string cmd = "ffmpeg -nostdin -v error -i " + ShellQuote(path) + " -map 0:a:0 -ac 1 -ar 44100 -f s16le -";
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe)
        return samples;
    int16_t buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, sizeof buffer[0], 4096, pipe)) > 0)
        samples.insert(samples.end(), buffer, buffer + got);
    pclose(pipe);
    return samples;
}

// Where the tone starts in decoded sound, in seconds; negative when it never does.
double ToneOnset(const std::vector<int16_t>& samples)
{
    for (size_t i = 0; i < samples.size(); ++i)
        if (std::abs(samples[i]) > 6000)
            return static_cast<double>(i) / 44100.0;
    return -1.0;
}

class EncodeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        registerCodecs();
        dir_ = new TempDir("ombrelix-encode");
        std::string error;
        matrix_ = WriteVideoMatrix(dir_->path().string(), &error);
        ASSERT_FALSE(matrix_.empty()) << error;
    }
    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }
    static const VideoFixture& Fixture(const std::string& name)
    {
        for (const VideoFixture& f : matrix_)
            if (f.name == name)
                return f;
        throw std::runtime_error("no fixture " + name);
    }
    static TempDir* dir_;
    static std::vector<VideoFixture> matrix_;
};
TempDir* EncodeTest::dir_ = nullptr;
std::vector<VideoFixture> EncodeTest::matrix_;

TEST_F(EncodeTest, WritesTheRequestedRange)
{
    struct Case {
        std::string source;
        int64_t start, end;
        int endSet;
        int first, count;
    } cases[] = {
        {"h264_bframes_mp4_aac", 0, 0, 0, 0, 30}, // no limits: every frame
        {"mpeg4_avi_pcm", 5, 12, 1, 5, 8},        // an inclusive range
        {"h264_bframes_mp4_aac", 0, 0, 1, 0, 1},  // a range that ends at the first frame
        {"h264_ts", 29, 0, 0, 29, 1},             // from the last frame to the end
        {"h264_ntsc_mp4", 3, 9, 0, 3, 7},         // a limit without the flag still holds
    };
    int i = 0;
    for (const Case& c : cases) {
        const VideoFixture& f = Fixture(c.source);
        SCOPED_TRACE(c.source + " " + std::to_string(c.start) + ".." + std::to_string(c.end));
        // The name's extension does not change the container.
        const std::string out = dir_->file("range" + std::to_string(i) + (i % 2 ? ".mp4" : ".avi"));
        ++i;
        EncodeSettings settings{};
        settings.gopSize = 12;
        settings.startID = c.start;
        settings.endID = c.end;
        settings.endIDSet = c.endSet;
        CallbackLog log;
        ASSERT_EQ(encodeVideo(f.path.c_str(), out.c_str(), &settings, LogFrame, &log), 0) << videoioLastError();
        EXPECT_EQ(settings.width, f.width);
        EXPECT_EQ(settings.height, f.height);
        EXPECT_NEAR(settings.fps, f.rateNum > 0 ? double(f.rateNum) / f.rateDen : 25.0, 1e-3);

        std::vector<int64_t> expected;
        for (int n = c.first; n < c.first + c.count; ++n)
            expected.push_back(n);
        EXPECT_EQ(log.seen, expected);
        // Each call holds its own frame's picture, on the thread that asked for the export.
        EXPECT_EQ(log.pictures, std::vector<int>(expected.begin(), expected.end()));
        EXPECT_FALSE(log.otherThread);

        const Probe probe = RunProbe(out);
        EXPECT_EQ(probe.format, "avi");
        const Fields* video = probe.Stream("video");
        ASSERT_NE(video, nullptr);
        EXPECT_EQ(video->at("codec_name"), "h264");
        EXPECT_EQ(video->at("nb_read_frames"), std::to_string(c.count));
        EXPECT_EQ(video->at("has_b_frames"), "0");
        EXPECT_EQ(probe.Stream("audio") != nullptr, f.audio);
        // One tick per picture, without a hole (a hole is an empty frame to players).
        std::vector<int64_t> ticks(expected.size());
        for (std::size_t k = 0; k < ticks.size(); ++k)
            ticks[k] = static_cast<int64_t>(k);
        EXPECT_EQ(VideoPacketTimes(out), ticks);
        std::vector<int> indices(expected.begin(), expected.end());
        if (c.count > 1) { // a single frame is a picture, not a video, to the reader
            EXPECT_EQ(ReadBackIndices(out), indices);
        }
    }
}

TEST_F(EncodeTest, SoundIsResampledAndKept)
{
    // 16-bit PCM does not suit the first audio encoders as it stands; it must still arrive.
    for (const char* name : {"mpeg4_avi_pcm", "h264_bframes_mp4_aac"}) {
        SCOPED_TRACE(name);
        const VideoFixture& f = Fixture(name);
        const std::string out = dir_->file(std::string("sound_") + name + ".avi");
        EncodeSettings settings{};
        settings.gopSize = 12;
        ASSERT_EQ(encodeVideo(f.path.c_str(), out.c_str(), &settings, nullptr, nullptr), 0) << videoioLastError();
        const Probe probe = RunProbe(out);
        const Fields* audio = probe.Stream("audio");
        ASSERT_NE(audio, nullptr);
        EXPECT_EQ(audio->at("codec_name"), "mp3");
        // 30 frames at 25 per second: 1.2 s of sound.
        EXPECT_NEAR(std::stod(audio->at("duration")), 1.2, 0.15);
    }
}

TEST_F(EncodeTest, EncodesWhatTheCallbackLeaves)
{
    const VideoFixture& f = Fixture("h264_mkv");
    const std::string out = dir_->file("painted.avi");
    EncodeSettings settings{};
    settings.gopSize = 12;
    settings.width = 320; // scaled on the way out
    settings.height = 240;
    CallbackLog log;
    log.paintOffset = 100;
    ASSERT_EQ(encodeVideo(f.path.c_str(), out.c_str(), &settings, LogFrame, &log), 0) << videoioLastError();
    std::vector<int> expected;
    for (int n = 0; n < f.frames; ++n)
        expected.push_back(n + 100);
    EXPECT_EQ(ReadBackIndices(out), expected);
    DecodeContext* dc = nullptr;
    ASSERT_EQ(decoderOpen(&dc, out.c_str(), 0), 0);
    EXPECT_EQ(dc->props->width, 320);
    EXPECT_EQ(dc->props->height, 240);
    decoderClose(&dc);
}

TEST_F(EncodeTest, CallbackStopIsReturned)
{
    const VideoFixture& f = Fixture("h264_bframes_mp4_aac");
    const std::string out = dir_->file("stopped.avi");
    EncodeSettings settings{};
    settings.gopSize = 12;
    CallbackLog log;
    log.stopAt = 4;
    EXPECT_EQ(encodeVideo(f.path.c_str(), out.c_str(), &settings, LogFrame, &log), -7);
    EXPECT_EQ(log.seen.back(), 4);
    EXPECT_STRNE(videoioLastError(), "");
    // What was written before the stop is a finished, readable file.
    const Probe probe = RunProbe(out);
    const Fields* video = probe.Stream("video");
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->at("nb_read_frames"), "4");
}

TEST_F(EncodeTest, BadRequestsFailWithAReason)
{
    TempDir bad("ombrelix-encode-bad");
    std::string error;
    const auto inputs = WriteBadInputs(bad.path().string(), &error);
    ASSERT_FALSE(inputs.empty()) << error;
    const std::string good = Fixture("h264_mkv").path;
    std::filesystem::create_directories(bad.file("locked"));
    std::filesystem::permissions(bad.file("locked"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    struct Case {
        std::string label, in, out;
        int64_t start, end;
        int endSet;
    };
    std::vector<Case> cases = {
        {"start after the end", good, bad.file("late.avi"), 30, 0, 0},
        {"start after the last frame", good, bad.file("late2.avi"), 20, 10, 1},
        {"negative start", good, bad.file("neg.avi"), -1, 0, 0},
        {"output folder missing", good, bad.file("nowhere/out.avi"), 0, 0, 0},
        {"output is a folder", good, bad.path().string(), 0, 0, 0},
    };
    if (geteuid() != 0) // permissions do not stop the superuser
        cases.push_back({"output folder not writable", good, bad.file("locked/out.avi"), 0, 0, 0});
    for (const auto& [name, path] : inputs)
        if (name != "truncated")
            cases.push_back({"source " + name, path, bad.file(name + "_out.avi"), 0, 0, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EncodeSettings settings{};
        settings.gopSize = 12;
        settings.startID = c.start;
        settings.endID = c.end;
        settings.endIDSet = c.endSet;
        EXPECT_LT(encodeVideo(c.in.c_str(), c.out.c_str(), &settings, nullptr, nullptr), 0);
        EXPECT_STRNE(videoioLastError(), "");
    }
    EXPECT_LT(encodeVideo(nullptr, "x.avi", nullptr, nullptr, nullptr), 0);
    std::filesystem::permissions(bad.file("locked"), std::filesystem::perms::owner_all);
}

TEST_F(EncodeTest, TruncatedSourceIsAnErrorAfterItsFrames)
{
    TempDir bad("ombrelix-encode-trunc");
    const auto inputs = WriteBadInputs(bad.path().string());
    ASSERT_FALSE(inputs.empty());
    const std::string out = bad.file("trunc_out.avi");
    EncodeSettings settings{};
    settings.gopSize = 12;
    CallbackLog log;
    const int r = encodeVideo(inputs[3].second.c_str(), out.c_str(), &settings, LogFrame, &log);
    // The source ends with a read error: the frames before it are written and finished,
    // and the error is reported rather than taken for the end of the video.
    EXPECT_LT(r, 0);
    EXPECT_STRNE(videoioLastError(), "");
    if (!log.seen.empty()) {
        const Probe probe = RunProbe(out);
        const Fields* video = probe.Stream("video");
        ASSERT_NE(video, nullptr);
        EXPECT_EQ(video->at("nb_read_frames"), std::to_string(log.seen.size()));
    }
}

TEST_F(EncodeTest, RangeSoundStaysWithItsPictures)
{
    // Silence, then a tone from frame 50 (2 s at 25 frames per second) to the end. Some
    // files store their sound well ahead of the pictures it goes with: whatever the
    // storing, the tone must start in the export where its picture is.
    constexpr int kRate = 25, kToneFrame = 50;
    struct Source {
        std::string name, extra;
    } sources[] = {
        {"sound stored half a second ahead", "-audio_preload 500000"},
        {"sound stored with its pictures", ""},
    };
    struct Case {
        int first, last;
    } cases[] = {
        {40, 70},  // the tone starts ten frames into the range
        {30, 45},  // the tone starts after the range: no tone at all
        {55, 80},  // the tone is on from the first picture
        {0, 99},   // the whole clip
    };
    for (const Source& source : sources) {
        const std::string clip = dir_->file("tone" + std::to_string(&source - sources) + ".avi");
        VideoRecipe recipe;
        recipe.frames = 100;
        recipe.rate = std::to_string(kRate);
        recipe.audioArgs = "-c:a pcm_s16le";
        recipe.sound = "aevalsrc=if(gte(t\\,2)\\,0.5*sin(2*PI*1000*t)\\,0):s=44100:d=4";
        recipe.extraArgs = source.extra;
        std::string error;
        ASSERT_TRUE(WriteVideo(clip, recipe, &error)) << error;
        ASSERT_NEAR(ToneOnset(DecodedSound(clip)), 2.0, 0.001) << source.name;
        for (const Case& c : cases) {
            SCOPED_TRACE(source.name + ", frames " + std::to_string(c.first) + ".." + std::to_string(c.last));
            const std::string out = dir_->file("tone_out.avi");
            EncodeSettings settings{};
            settings.gopSize = 12;
            settings.startID = c.first;
            settings.endID = c.last;
            settings.endIDSet = 1;
            ASSERT_EQ(encodeVideo(clip.c_str(), out.c_str(), &settings, nullptr, nullptr), 0) << videoioLastError();
            const std::vector<int16_t> sound = DecodedSound(out);
            const double frame = 1.0 / kRate;
            const double onset = ToneOnset(sound);
            if (c.last < kToneFrame) {
                EXPECT_LT(onset, 0.0) << "a tone that comes after the range";
            } else {
                const double expected = std::max(0, kToneFrame - c.first) * frame;
                EXPECT_NEAR(onset, expected, frame);
            }
            // The sound ends with the last picture.
            const double pictures = (c.last - c.first + 1) * frame;
            EXPECT_NEAR(static_cast<double>(sound.size()) / 44100.0, pictures, frame);
        }
    }
}

}
