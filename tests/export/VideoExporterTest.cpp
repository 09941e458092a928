// Video export through the driver: the rendered frames of exactly the range chosen, at
// the size chosen, with the source's sound, checked with ffprobe and by decoding the file;
// a stopped or failed export leaves no file behind.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "export/ExportJob.h"
#include "export/VideoExporter.h"
#include "tests/export/ExportTestSupport.h"
#include "tests/fixtures/TempDir.h"

using namespace ombrelix;
using namespace ombrelix::test;
namespace fs = std::filesystem;

namespace {

// Size and length of the source clip shared by every test of the suite; export ranges, output
// sizes and the expected decoded indices are all counted against these.
constexpr int kW = 160, kH = 120, kFrames = 12;

// The index each frame of the file shows, decoded by the ffmpeg command line (every
// frame once: AVI stores H.264 with a gap after its first time stamp, which ffmpeg would
// otherwise fill with a copy).
std::vector<int> DecodedIndices(const std::string& path, int width, int height)
{
    // The raw rgb24 frames go to standard output and the error stream is discarded, so r.output
    // holds nothing but pixel bytes, one frame after another.
    const CommandResult r =
        RunCommand("ffmpeg -v error -i " + ShellQuote(path) + " -fps_mode passthrough -f rawvideo -pix_fmt rgb24 - 2>/dev/null");
    std::vector<int> indices;
    // Bytes per decoded frame: at 160 x 120 that is 160 * 120 * 3 = 57,600. The loop below stops
    // before a trailing piece shorter than a whole frame.
    const std::size_t frame = static_cast<std::size_t>(width) * height * 3;
    for (std::size_t at = 0; at + frame <= r.output.size(); at += frame)
        indices.push_back(
            ReadFrameIndex(reinterpret_cast<const std::uint8_t*>(r.output.data() + at), width, height));
    return indices;
}

class VideoExport : public ::testing::Test {
protected:
    // Runs once before the suite's tests. It writes one source clip with an uncompressed PCM sound
    // track, which RangesAndSizes expects to find again as an audio stream in each export.
    static void SetUpTestSuite()
    {
        dir_ = new TempDir("ombrelix-video-export");
        source_ = dir_->file("source.avi");
        VideoRecipe recipe;
        recipe.width = kW;
        recipe.height = kH;
        recipe.frames = kFrames;
        recipe.audioArgs = "-c:a pcm_s16le";
        std::string error;
        // A failed ASSERT here only returns from this function; the text WriteVideo put in error
        // is streamed into the failure message.
        ASSERT_TRUE(WriteVideo(source_, recipe, &error)) << error;
    }
    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }

    struct Result {
        ExportOutcome outcome;
        ExportError error;
        std::vector<int> loaded;
    };
    // first and last are zero-based frame indices. A width or height of 0 keeps the source size
    // (the tests expect kW and kH then). progress may stop the run, and source defaults to the
    // suite's clip.
    Result Export(const std::string& out, int first, int last, int width = 0, int height = 0,
                  ExportProgress* progress = nullptr, const std::string& source = source_)
    {
        VideoExportSettings s;
        s.source = source;
        s.output = out;
        s.width = width;
        s.height = height;
        s.first = first;
        s.last = last;
        VideoExporter exporter(s);
        IndexFrameSource frames(kW, kH, 100);  // the rendered picture of frame f shows f + 100
        ExportJob job(exporter, &frames, progress);
        Result r;
        r.outcome = job.Run({first, last, false});
        r.error = job.Error();
        // Read after Run returns, so loaded lists every frame the job asked the frame source for,
        // whether the run finished, stopped or failed.
        r.loaded = frames.loaded;
        return r;
    }

    // Static so that the clip written in SetUpTestSuite is shared by all tests; they are defined
    // just below the class.
    static TempDir* dir_;
    static std::string source_;
};

TempDir* VideoExport::dir_ = nullptr;
std::string VideoExport::source_;

}  // namespace

TEST_F(VideoExport, RangesAndSizes)
{
    struct Case {
        int first, last;  // counted from 1, as the dialog has them
        int width, height;
    } cases[] = {
        {1, kFrames, 0, 0},
        {2, 5, 2 * kW, 2 * kH},
        {1, 1, kW / 2, kH / 2},          // a single frame, the first one
        {kFrames, kFrames, 0, 0},        // the last one
        {kFrames - 1, kFrames, kW, kH},
    };
    for (const Case& c : cases) {
        const std::string label = std::to_string(c.first) + ".." + std::to_string(c.last);
        const std::string out = dir_->file("out.avi");
        // The dialog's 1-based range becomes zero-based here: case 2..5 exports indices 1 to 4.
        const Result r = Export(out, c.first - 1, c.last - 1, c.width, c.height);
        ASSERT_EQ(r.outcome, ExportOutcome::Done) << label << ": " << r.error.detail;
        // A finished export must leave nothing under the partial name beside the output.
        EXPECT_FALSE(fs::exists(VideoExporter::PartialName(out))) << label;

        const auto streams = ProbeStreams(out);
        const ProbeFields* video = FindStream(streams, "video");
        ASSERT_NE(video, nullptr) << label;
        EXPECT_EQ(video->at("codec_name"), "h264") << label;
        // Case 2..5 gives 5 - 2 + 1 = 4 frames, which ffprobe must count as read.
        const int count = c.last - c.first + 1;
        EXPECT_EQ(video->at("nb_read_frames"), std::to_string(count)) << label;
        EXPECT_EQ(video->at("width"), std::to_string(c.width ? c.width : kW)) << label;
        EXPECT_EQ(video->at("height"), std::to_string(c.height ? c.height : kH)) << label;
        EXPECT_NE(FindStream(streams, "audio"), nullptr) << label;

        // Frame indices are decoded only when the output keeps the source size or is larger; the
        // half-size case is checked through ffprobe alone.
        if (c.width == 0 || c.width >= kW) {
            std::vector<int> expected;
            // The exported indices shifted by the source's offset of 100: case 2..5 expects 101,
            // 102, 103, 104.
            for (int f = c.first - 1; f < c.last; ++f)
                expected.push_back(f + 100);
            EXPECT_EQ(DecodedIndices(out, c.width ? c.width : kW, c.height ? c.height : kH), expected) << label;
        }
        // Removed so the next case starts with no file at the same path.
        fs::remove(out);
    }
}

TEST_F(VideoExport, StoppedHalfWayLeavesNoFile)
{
    const std::string out = dir_->file("stopped.avi");
    // The stop comes after the fourth frame: the job must report Cancelled, have loaded exactly 4
    // frames, and leave neither the output nor a partial file.
    StoppingProgress stop(4);
    const Result r = Export(out, 0, kFrames - 1, 0, 0, &stop);
    EXPECT_EQ(r.outcome, ExportOutcome::Cancelled);
    EXPECT_EQ(r.loaded.size(), 4u);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(VideoExporter::PartialName(out)));
}

TEST_F(VideoExport, APartialFileOfARunCutShortGoesWhenTheSameExportRunsAgain)
{
    const std::string out = dir_->file("again.avi");
    // A leftover partial file with junk in it stands where the export will write. The run must
    // still succeed, and the leftover must not survive it.
    std::FILE* left = std::fopen(VideoExporter::PartialName(out).c_str(), "wb");
    ASSERT_NE(left, nullptr);
    std::fputs("what a run that died wrote", left);
    std::fclose(left);
    const Result r = Export(out, 0, 3);
    ASSERT_EQ(r.outcome, ExportOutcome::Done) << r.error.detail;
    EXPECT_FALSE(fs::exists(VideoExporter::PartialName(out)));
    // Range 0..3 decodes as 100 to 103, so no byte of the leftover shows up in the result.
    EXPECT_EQ(DecodedIndices(out, kW, kH), (std::vector<int>{100, 101, 102, 103}));
}

TEST_F(VideoExport, FailuresAreReportedAndLeaveNoFile)
{
    {
        SCOPED_TRACE("a read-only folder");
        // The error must name the very file asked for, with the same detail text that
        // CreationRefusal gives for that path.
        UnwritableFolder locked(dir_->path().string());
        const Result r = Export(locked.file("out.avi"), 0, 3);
        EXPECT_EQ(r.outcome, ExportOutcome::Failed);
        EXPECT_EQ(r.error.kind, ExportError::CannotCreate);
        EXPECT_EQ(r.error.file, locked.file("out.avi"));
        EXPECT_FALSE(r.error.detail.empty());
        EXPECT_EQ(r.error.detail, CreationRefusal(locked.file("out.avi")));
        EXPECT_FALSE(fs::exists(locked.file("out.avi")));
        EXPECT_FALSE(fs::exists(VideoExporter::PartialName(locked.file("out.avi"))));
    }
    {
        SCOPED_TRACE("a missing folder");
        // A subfolder that does not exist is reported as CannotCreate, like the locked folder.
        const Result r = Export(dir_->file("missing/out.avi"), 0, 3);
        EXPECT_EQ(r.outcome, ExportOutcome::Failed);
        EXPECT_EQ(r.error.kind, ExportError::CannotCreate);
        EXPECT_EQ(r.error.detail, CreationRefusal(dir_->file("missing/out.avi")));
        EXPECT_FALSE(r.error.detail.empty());
    }
    {
        SCOPED_TRACE("a source the library cannot read");
        const std::string out = dir_->file("broken.avi");
        // A source that cannot be read is reported as EncoderFailed rather than CannotCreate, and
        // it too leaves no file behind.
        const Result r = Export(out, 0, 3, 0, 0, nullptr, dir_->file("no-such-source.avi"));
        EXPECT_EQ(r.outcome, ExportOutcome::Failed);
        EXPECT_EQ(r.error.kind, ExportError::EncoderFailed);
        EXPECT_FALSE(r.error.detail.empty());
        EXPECT_FALSE(fs::exists(out));
        EXPECT_FALSE(fs::exists(VideoExporter::PartialName(out)));
    }
}
