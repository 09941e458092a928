// Image and image-sequence export through the driver: file names, which frames are kept,
// sizes and types, and what stays on disk when a save fails or the user stops.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "export/ExportJob.h"
#include "export/ImageExporter.h"
#include "tests/export/ExportTestSupport.h"
#include "tests/fixtures/GeneratedLocales.h"
#include "tests/fixtures/TempDir.h"

using namespace ombrelix;
using namespace ombrelix::test;
namespace fs = std::filesystem;

namespace {

// Size of every generated source frame. The size tests expect these dimensions whenever the
// requested width or height is 0.
constexpr int kW = 160, kH = 120;

// Returns bare file names, not paths, as a set. Comparisons ignore order, and any leftover
// .partial file or folder shows up as an extra name.
std::set<std::string> FilesIn(const fs::path& dir)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

// Index shown by an image file, -1 when unreadable.
int IndexInFile(const std::string& path)
{
    // imread decodes into BGR order, so the pixels are swapped to RGB before ReadFrameIndex reads
    // them.
    cv::Mat bgr = cv::imread(path, cv::IMREAD_COLOR);
    // An empty Mat means the file is missing or could not be decoded. The -1 returned then never
    // equals the non-negative indices the tests expect.
    if (bgr.empty())
        return -1;
    cv::Mat rgb;
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    return ReadFrameIndex(rgb.data, rgb.cols, rgb.rows);
}

// Collects the job's result and error together with the exporter's list of written files, read
// once the run is over.
struct Outcome {
    ExportOutcome outcome;
    ExportError error;
    std::vector<std::string> written;
};

// Builds a new exporter and job on every call, so no state carries over between exports. A null
// progress runs without reports or stopping.
Outcome Export(ImageExportOptions options, IndexFrameSource& source, ExportRange range, ExportProgress* progress = nullptr)
{
    ImageExporter exporter(std::move(options));
    ExportJob job(exporter, &source, progress);
    Outcome r;
    r.outcome = job.Run(range);
    r.error = job.Error();
    r.written = exporter.WrittenFiles();
    return r;
}

// Only the path is set. Every other option keeps its default, which exports a numbered sequence at
// the source size.
ImageExportOptions Sequence(const std::string& path)
{
    ImageExportOptions o;
    o.path = path;
    return o;
}

}  // namespace

// Each number is the frame index plus one, padded to six digits. Frame 999999 becomes 1000000 in
// full rather than being cut. A dot inside a folder name is not taken as the extension. A name
// without an extension still gets the separating dot.
TEST(ImageExport, SequenceFileNames)
{
    struct Case {
        const char* path;
        long long frame;
        const char* name;
    } cases[] = {
        {"/d/clip_effects.png", 0, "/d/clip_effects_000001.png"},
        {"/d/clip_effects.png", 2, "/d/clip_effects_000003.png"},
        {"/d/clip.png", 999999, "/d/clip_1000000.png"},  // longer numbers in full
        {"/d/a.b.png", 0, "/d/a.b_000001.png"},
        {"/my.dir/clip", 0, "/my.dir/clip_000001."},     // no extension: no type either
        {"clip.JPG", 4, "clip_000005.JPG"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SequenceFileName(c.path, c.frame), c.name) << c.path;

    // Type lookup ignores case ("JPEG") and looks only at the last path component, so "/a.png/b"
    // has no type.
    EXPECT_EQ(ImageTypeOf("/a/b.JPEG"), ImageType::Jpeg);
    EXPECT_EQ(ImageTypeOf("/a.png/b"), ImageType::Unknown);
    EXPECT_EQ(ImageTypeOf("/a/b.tiff"), ImageType::Tiff);
}

// Extensions in capitals, under a locale whose lower case of "I" is not "i" (the C
// library's locale follows the desktop's).
TEST(ImageExport, ExtensionsInCapitalsWhateverTheLocalesCaseRules)
{
    // If the locale cannot be set, Problem() explains why and the test stops here, since none of
    // the checks below would then test the locale.
    TurkishLocale turkish;
    ASSERT_TRUE(turkish.Problem().empty()) << turkish.Problem();

    const struct {
        const char* path;
        ImageType type;
    } cases[] = {
        {"s.TIF", ImageType::Tiff}, {"s.TIFF", ImageType::Tiff}, {"s.Tif", ImageType::Tiff},
        {"s.GIF", ImageType::Gif},  {"s.BMP", ImageType::Bmp},   {"s.JPG", ImageType::Jpeg},
        {"s.JPE", ImageType::Jpeg}, {"s.PNG", ImageType::Png},   {"s.XPM", ImageType::Xpm},
    };
    // Mixed case ("Tif") and the short and long spellings must all map to the same type while the
    // Turkish case rules are active.
    for (const auto& c : cases)
        EXPECT_EQ(ImageTypeOf(c.path), c.type) << c.path;

    TempDir dir("ombrelix-images");
    // Frame f of this source shows index f + 40, so each written file can be matched to the frame
    // it came from.
    IndexFrameSource source(kW, kH, 40);
    const std::string chosen = dir.file("s.TIF");
    // The range is inclusive, so {0, 1} gives two files. The false flag means every frame is
    // written, not only those with masks.
    const Outcome r = Export(Sequence(chosen), source, {0, 1, false});
    ASSERT_EQ(r.outcome, ExportOutcome::Done);
    // The extension keeps the capitals of the chosen name in every numbered file.
    EXPECT_EQ(FilesIn(dir.path()), (std::set<std::string>{"s_000001.TIF", "s_000002.TIF"}));
    for (int f = 0; f < 2; ++f)
        EXPECT_EQ(IndexInFile(SequenceFileName(chosen, f)), f + 40) << f;
}

TEST(ImageExport, WritesEachFrameOfTheRangeOrOnlyThoseWithMasks)
{
    TempDir dir("ombrelix-images");
    IndexFrameSource source(kW, kH, 100);
    // Only frame 1 has a mask. The masks-only run below must therefore write
    // clip_effects_000002.png alone.
    source.framesWithMasks = {1};
    const std::string chosen = dir.file("clip_effects.png");
    {
        // Built without a limit, this progress never stops the job and only records each report it
        // receives.
        StoppingProgress progress;
        const Outcome r = Export(Sequence(chosen), source, {0, 2, false}, &progress);
        ASSERT_EQ(r.outcome, ExportOutcome::Done);
        EXPECT_EQ(FilesIn(dir.path()), (std::set<std::string>{"clip_effects_000001.png", "clip_effects_000002.png",
                                                                "clip_effects_000003.png"}));
        for (int f = 0; f < 3; ++f)
            EXPECT_EQ(IndexInFile(SequenceFileName(chosen, f)), f + 100) << f;
        // Three frames give four reports: one for zero frames done, then one after each finished
        // frame.
        EXPECT_EQ(progress.updates, (std::vector<int>{0, 1, 2, 3}));
        EXPECT_EQ(r.written.size(), 3u);
    }
    // Emptying and recreating the folder lets the second run's files be checked on their own.
    fs::remove_all(dir.path());
    fs::create_directory(dir.path());
    {
        // The third field set to true keeps only frames that have masks.
        const Outcome r = Export(Sequence(chosen), source, {0, 2, true});
        ASSERT_EQ(r.outcome, ExportOutcome::Done);
        EXPECT_EQ(FilesIn(dir.path()), (std::set<std::string>{"clip_effects_000002.png"}));
    }
}

TEST(ImageExport, SizesAndTypes)
{
    TempDir dir("ombrelix-images");
    IndexFrameSource source(kW, kH);
    struct Case {
        const char* name;
        int width, height;
    } cases[] = {{"big.png", 2 * kW, 2 * kH}, {"half.bmp", kW / 2, kH / 2}, {"same.jpg", 0, 0}, {"wide.tif", 300, 90}};
    for (const Case& c : cases) {
        ImageExportOptions o = Sequence(dir.file(c.name));
        o.width = c.width;
        o.height = c.height;
        // The range {4, 4} exports only frame 4, whose file carries number 000005.
        ASSERT_EQ(Export(o, source, {4, 4, false}).outcome, ExportOutcome::Done) << c.name;
        const std::string file = SequenceFileName(dir.file(c.name), 4);
        const cv::Mat read = cv::imread(file);
        ASSERT_FALSE(read.empty()) << file;
        EXPECT_EQ(read.cols, c.width ? c.width : kW) << c.name;
        EXPECT_EQ(read.rows, c.height ? c.height : kH) << c.name;
        // The frame index is read back only at the source size and at exact doubling. The halved
        // and stretched images are checked by size alone.
        if (c.width == 0 || c.width == 2 * kW) {
            EXPECT_EQ(IndexInFile(file), 4) << c.name;
        }
    }
}

TEST(ImageExport, OtherTypesGoThroughTheGivenEncoder)
{
    TempDir dir("ombrelix-images");
    IndexFrameSource source(kW, kH);
    std::vector<std::string> asked;
    ImageExportOptions o = Sequence(dir.file("clip.gif"));
    // The encoder is called with the temporary name ending in ".partial", the type, and the pixel
    // size. Files appear under their final names afterwards, so the exporter renames each file
    // once the encoder reports success.
    o.otherTypes = [&](const std::string& path, ImageType type, const std::uint8_t*, int w, int h) {
        asked.push_back(path);
        EXPECT_EQ(type, ImageType::Gif);
        EXPECT_EQ(w, kW);
        EXPECT_EQ(h, kH);
        // An empty file is enough because only the names and the rename are checked.
        std::FILE* f = std::fopen(path.c_str(), "wb");  // an empty file will do
        if (f)
            std::fclose(f);
        // The return value tells the exporter whether the save worked.
        return f != nullptr;
    };
    ASSERT_EQ(Export(o, source, {0, 1, false}).outcome, ExportOutcome::Done);
    EXPECT_EQ(asked, (std::vector<std::string>{SequenceFileName(o.path, 0) + ".partial",
                                               SequenceFileName(o.path, 1) + ".partial"}));
    EXPECT_EQ(FilesIn(dir.path()), (std::set<std::string>{"clip_000001.gif", "clip_000002.gif"}));

    // An encoder that fails after starting the file leaves nothing.
    fs::remove_all(dir.path());
    fs::create_directory(dir.path());
    // This encoder creates its file and then reports failure. The export must end with CannotWrite
    // and remove that started file, which is why the folder ends up empty.
    o.otherTypes = [&](const std::string& path, ImageType, const std::uint8_t*, int, int) {
        std::fclose(std::fopen(path.c_str(), "wb"));
        return false;
    };
    const Outcome r = Export(o, source, {0, 1, false});
    EXPECT_EQ(r.outcome, ExportOutcome::Failed);
    EXPECT_EQ(r.error.kind, ExportError::CannotWrite);
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(ImageExport, FailuresStopWithNothingHalfWritten)
{
    TempDir dir("ombrelix-images");
    IndexFrameSource source(kW, kH);
    {
        SCOPED_TRACE("a name without extension has no image type");
        // "clip" has no extension and so no image type. The job fails on the first frame's name,
        // which ends in a bare dot, and creates nothing.
        const Outcome r = Export(Sequence(dir.file("clip")), source, {0, 2, false});
        EXPECT_EQ(r.outcome, ExportOutcome::Failed);
        EXPECT_EQ(r.error.kind, ExportError::CannotWrite);
        EXPECT_EQ(r.error.file, dir.file("clip_000001."));
        EXPECT_TRUE(fs::is_empty(dir.path()));
    }
    {
        SCOPED_TRACE("a read-only folder");
        // UnwritableFolder makes a folder inside dir that refuses new files. Creating the first
        // frame's file fails with CannotCreate.
        UnwritableFolder locked(dir.path().string());
        const Outcome r = Export(Sequence(locked.file("clip.png")), source, {0, 5, false});
        EXPECT_EQ(r.outcome, ExportOutcome::Failed);
        EXPECT_EQ(r.error.kind, ExportError::CannotCreate);
        EXPECT_EQ(r.error.file, locked.file("clip_000001.png"));
        EXPECT_FALSE(r.error.detail.empty());
        // The detail must equal what CreationRefusal reports for the same path, not just be
        // non-empty.
        EXPECT_EQ(r.error.detail, CreationRefusal(locked.file("clip_000001.png")));
        // Checks every frame of the six-frame range, 0 to 5, so no later frame slipped through
        // after the first refusal.
        for (int f = 0; f < 6; ++f)
            EXPECT_FALSE(fs::exists(SequenceFileName(locked.file("clip.png"), f)));
    }
    {
        SCOPED_TRACE("a frame that cannot be saved in the middle of the range");
        const std::string chosen = dir.file("clip.png");
        // A folder sits at frame 3's name (clip_000004.png), so saving frame 3 fails even though
        // frames 0 to 2 save normally.
        fs::create_directory(SequenceFileName(chosen, 3));  // frame 4's name is taken by a folder
        ImageExportOptions o = Sequence(chosen);
        // With four workers, frames after 3 may already be encoded when frame 3 fails. The
        // expected file set shows that any such later files are removed.
        o.threads = 4;
        const Outcome r = Export(o, source, {0, 11, false});
        EXPECT_EQ(r.outcome, ExportOutcome::Failed);
        EXPECT_EQ(r.error.file, SequenceFileName(chosen, 3));
        // What came before stays, nothing after the failing frame does.
        EXPECT_EQ(FilesIn(dir.path()),
                  (std::set<std::string>{"clip_000001.png", "clip_000002.png", "clip_000003.png", "clip_000004.png"}));
        // The blocking folder is left in place; it is the "clip_000004.png" entry in the set
        // above.
        EXPECT_TRUE(fs::is_directory(SequenceFileName(chosen, 3)));
        // Clears the folder so the next scope starts empty.
        fs::remove_all(dir.path());
        fs::create_directory(dir.path());
    }
    {
        SCOPED_TRACE("stopped by the user after two frames");
        // StoppingProgress(2) stops the job after two frames. The outcome is Cancelled, and both
        // finished frames stay with their correct content.
        StoppingProgress stop(2);
        const Outcome r = Export(Sequence(dir.file("clip.png")), source, {0, 9, false}, &stop);
        EXPECT_EQ(r.outcome, ExportOutcome::Cancelled);
        EXPECT_EQ(FilesIn(dir.path()), (std::set<std::string>{"clip_000001.png", "clip_000002.png"}));
        for (int f = 0; f < 2; ++f)
            EXPECT_EQ(IndexInFile(SequenceFileName(dir.file("clip.png"), f)), f);
    }
}

TEST(ImageExport, SingleImageUnderTheChosenName)
{
    TempDir dir("ombrelix-images");
    IndexFrameSource source(kW, kH);
    ImageExportOptions o;
    o.path = dir.file("still_masks.png");
    // With sequence off, the chosen name is used exactly as given, with no frame number added.
    o.sequence = false;
    o.width = kW * 3;
    o.height = kH * 3;
    // Frame 7 is exported at three times the source size, and its index must still be readable.
    ASSERT_EQ(Export(o, source, {7, 7, false}).outcome, ExportOutcome::Done);
    EXPECT_EQ(FilesIn(dir.path()), (std::set<std::string>{"still_masks.png"}));
    const cv::Mat read = cv::imread(o.path);
    EXPECT_EQ(read.cols, kW * 3);
    EXPECT_EQ(IndexInFile(o.path), 7);
}

TEST(ImageExport, PartialFilesOfARunCutShortGoWhenTheSameExportRunsAgain)
{
    TempDir dir("ombrelix-images");
    IndexFrameSource source(kW, kH);
    // Creates an empty file and returns whether it could be opened.
    auto touch = [](const std::string& path) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f)
            std::fclose(f);
        return f != nullptr;
    };
    // What runs that died left behind, of this export's names and of others.
    struct Left {
        // The name of a leftover file planted before the export.
        const char* name;
        // Whether the export must remove this file.
        bool goes;
    } left[] = {
        {"clip_000001.gif.partial", true},   // a frame outside the range run now
        {"clip_000007.gif.partial", true},
        {"clip_1000000.gif.partial", true},  // frame numbers past six digits
        {"clip_000002.png.partial", false},  // another type
        {"other_000001.gif.partial", false}, // another name
        {"clip_00001x.gif.partial", false},  // not a frame number
        {"clip_000003.gif", false},          // a whole picture
        {"still.gif.partial", false},        // the single image's, until it is exported
    };
    // The leftovers must exist first, otherwise the checks below would prove nothing.
    for (const Left& l : left)
        ASSERT_TRUE(touch(dir.file(l.name)));
    ImageExportOptions o = Sequence(dir.file("clip.gif"));
    // This encoder only creates the file it is given, so frame 1 becomes an empty clip_000002.gif.
    o.otherTypes = [&](const std::string& path, ImageType, const std::uint8_t*, int, int) { return touch(path); };
    // Exporting only frame 1 removes every leftover .partial with this base name, type and a frame
    // number, whatever the range. It keeps all other files.
    ASSERT_EQ(Export(o, source, {1, 1, false}).outcome, ExportOutcome::Done);
    for (const Left& l : left)
        EXPECT_EQ(fs::exists(dir.file(l.name)), !l.goes) << l.name;
    EXPECT_TRUE(fs::exists(dir.file("clip_000002.gif")));

    // The copy keeps the touching encoder, so still.gif is written through it like the sequence
    // frames.
    ImageExportOptions single = o;
    single.path = dir.file("still.gif");
    single.sequence = false;
    ASSERT_EQ(Export(single, source, {0, 0, false}).outcome, ExportOutcome::Done);
    // After the single-image export, its leftover .partial is gone and the image stands under the
    // chosen name.
    EXPECT_FALSE(fs::exists(dir.file("still.gif.partial")));
    EXPECT_TRUE(fs::exists(dir.file("still.gif")));
}
