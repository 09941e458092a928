// Picture sizes read from file headers: pictures written by real encoders of each format,
// headers claiming sizes too large to write, and files that are not pictures or are cut
// short; then the bound on what the program opens.
#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "tests/fixtures/MediaFixtures.h"
#include "tests/fixtures/TempDir.h"
#include "videoio/PictureSize.h"

using namespace ombrelix::test;

namespace {

// The return code of pictureFileSize next to the width and height it wrote back.
struct Size {
    int result, width, height;
};

Size Read(const std::string& path)
{
    // Width and height start at -1, so a call that reports success without writing them fails the
    // size checks rather than matching by chance.
    Size s{0, -1, -1};
    s.result = pictureFileSize(path.c_str(), &s.width, &s.height);
    return s;
}

}  // namespace

TEST(PictureSize, ReadsWhatRealEncodersWrite)
{
    TempDir dir("ombrelix-picture-size");
    // Odd sizes, wider than high, so that a width and height read the wrong way round show.
    constexpr int kW = 37, kH = 21;
    const cv::Mat picture = MakeIndexFrame(5, kW, kH);
    cv::Mat grey;
    cv::cvtColor(picture, grey, cv::COLOR_RGB2GRAY);
    for (const char* ext : {".png", ".jpg", ".bmp", ".tif", ".pgm", ".ppm", ".pbm", ".pam", ".webp", ".ras"}) {
        const std::string path = dir.file(std::string("real") + ext);
        // The grey picture goes only to the one-channel formats, through cv::imwrite directly;
        // every other extension gets the three-channel picture through WriteImage.
        const bool oneChannel = ext == std::string(".pgm") || ext == std::string(".pbm");
        ASSERT_TRUE(oneChannel ? cv::imwrite(path, grey) : WriteImage(path, picture)) << ext;
        const Size s = Read(path);
        // A result of 1 means a size was read from the header.
        EXPECT_EQ(s.result, 1) << ext;
        EXPECT_EQ(s.width, kW) << ext;
        EXPECT_EQ(s.height, kH) << ext;
    }
    // A GIF with a colour table and an extension block before its picture.
    const std::string gif = dir.file("real.gif");
    // ffmpeg writes a single 37 x 21 frame, the same size as kW x kH, and must exit with 0 before
    // the file is read.
    ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -y -f lavfi -i color=c=red:size=37x21,format=rgb24 -frames:v 1 " + ShellQuote(gif))
                              .c_str()),
              0);
    const Size s = Read(gif);
    EXPECT_EQ(s.result, 1);
    EXPECT_EQ(s.width, kW);
    EXPECT_EQ(s.height, kH);
}

// Only headers are written, claiming sizes no encoder here would produce, several beyond the
// 16384-pixel side that mediaSizeAllowed accepts: the size is read from the header alone, and the
// bound on opening is a separate check.
TEST(PictureSize, HeadersOfPicturesTooLargeToWrite)
{
    TempDir dir("ombrelix-picture-size");
    struct Case {
        const char* ext;
        int width, height;
    } cases[] = {
        {".png", 20000, 20000}, {".jpg", 65535, 30000}, {".bmp", 16385, 10}, {".gif", 50000, 3},
        {".tif", 100000, 7},    {".pgm", 9, 123456},    {".webp", 16384, 16384},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file(std::string("big") + c.ext);
        ASSERT_TRUE(WritePictureHeader(path, c.width, c.height)) << c.ext;
        const Size s = Read(path);
        EXPECT_EQ(s.result, 1) << c.ext;
        EXPECT_EQ(s.width, c.width) << c.ext;
        EXPECT_EQ(s.height, c.height) << c.ext;
    }
}

TEST(PictureSize, OtherFilesAndDamagedHeaders)
{
    TempDir dir("ombrelix-picture-size");
    // The bytes are written with their explicit length, so embedded zero bytes are kept, and the
    // path is returned for the case table.
    auto write = [&](const std::string& name, const std::string& bytes) {
        const std::string path = dir.file(name);
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    };
    struct Case {
        const char* label;
        std::string path;
        // A result of 0 means the file is not taken for a picture; -1 means it is missing, or a
        // known format whose header stops or is malformed before a usable size.
        int result;
    } cases[] = {
        {"missing", dir.file("none.png"), -1},
        {"empty", write("empty.png", ""), 0},
        {"text", write("text.png", "This is not a picture, only some text."), 0},
        {"PNG cut inside its header", write("cut.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIH", 14)), -1},
        {"JPEG without a frame header", write("nosof.jpg", std::string("\xFF\xD8\xFF\xD9", 4)), -1},
        {"PNM without its size", write("nosize.pgm", "P5\n# only a comment\n"), -1},
        {"a zero width", write("zero.pgm", "P5 0 10 255\n"), -1},
    };
    for (const Case& c : cases) {
        int w = -1, h = -1;
        EXPECT_EQ(pictureFileSize(c.path.c_str(), &w, &h), c.result) << c.label;
    }
    int w = 0, h = 0;
    // A null path is an error, like a missing file.
    EXPECT_EQ(pictureFileSize(nullptr, &w, &h), -1);
}

// A size is allowed when neither side exceeds 16384 and the area is at most 256 000 000 pixels.
// For example, 16384 x 15625 is exactly 256 000 000 and passes, while 16000 x 16001 = 256 016 000
// fails on area with both sides within the limit. 16385 x 1 fails on its side alone, and a zero or
// negative side is refused.
TEST(PictureSize, LargestMediaOpened)
{
    struct Case {
        int width, height;
        bool allowed;
    } cases[] = {
        {1, 1, true},
        {16384, 15625, true},   // 256 000 000 pixels exactly
        {16384, 15626, false},  // one row more
        {16384, 1, true},
        {16385, 1, false},
        {1, 16385, false},
        {16000, 16001, false},
        {20000, 20000, false},
        {0, 10, false},
        {10, -1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mediaSizeAllowed(c.width, c.height) != 0, c.allowed) << c.width << " x " << c.height;
}
