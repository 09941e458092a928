// The media fixtures are the oracle of many later tests: their frames must carry
// readable indices, and the generator must write every kind of media it promises.
#include <filesystem>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "tests/fixtures/MediaFixtures.h"
#include "tests/fixtures/TempDir.h"

using namespace ombrelix::test;

TEST(MediaFixtures, IndexFramesReadBack)
{
    // Indices reach 65535, and sizes include an odd 161 by 97 frame as well as a 1920 by 1080 one.
    // A null frame gives -1 rather than an index.
    for (int index : {0, 1, 5, 255, 1000, 65535}) {
        for (cv::Size size : {cv::Size(16, 16), cv::Size(161, 97), cv::Size(1920, 1080)}) {
            cv::Mat frame = MakeIndexFrame(index, size.width, size.height);
            ASSERT_TRUE(frame.isContinuous());
            EXPECT_EQ(ReadFrameIndex(frame.data, size.width, size.height), index) << size;
        }
    }
    EXPECT_EQ(ReadFrameIndex(nullptr, 10, 10), -1);
}

TEST(MediaFixtures, WritesSequenceAndVideo)
{
    TempDir dir;
    // The expected names show numbering from 8 for three files padded to three digits, so the
    // third is img010; with no padding the second file is p10.
    auto padded = WriteSequence(dir.path().string(), "img", ".png", 8, 3, 3, 64, 48);
    ASSERT_EQ(padded.size(), 3u);
    EXPECT_EQ(std::filesystem::path(padded[2]).filename(), "img010.png");
    auto plain = WriteSequence(dir.path().string(), "p", ".jpg", 9, 2, 0, 64, 48);
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(std::filesystem::path(plain[1]).filename(), "p10.jpg");

    VideoRecipe recipe;
    recipe.frames = 12;
    std::string error;
    const std::string path = dir.file("clip with space.avi");
    ASSERT_TRUE(WriteVideo(path, recipe, &error)) << error;
    cv::VideoCapture cap(path);
    ASSERT_TRUE(cap.isOpened());
    cv::Mat bgr, rgb;
    // OpenCV decodes to BGR, so each frame is turned to RGB before its index is read. The frames
    // must come back in the order they were written.
    for (int i = 0; i < recipe.frames; ++i) {
        ASSERT_TRUE(cap.read(bgr)) << i;
        cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
        EXPECT_EQ(ReadFrameIndex(rgb.data, rgb.cols, rgb.rows), i);
    }
}
