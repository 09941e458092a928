// Buffer copies, padding and the largest-region selection, on images whose rows are
// padded (regions of larger images) as well as on plain ones.
#include <numeric>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "kernels/Kernels.h"

TEST(BufferCopies, RowsWithAndWithoutPadding)
{
    for (int channels : {1, 3}) {
        for (bool padded : {false, true}) {
            const int w = 7, h = 5; // odd width: rows are not a multiple of 4 bytes
            cv::Mat big(h + 4, w + 6, CV_8UC(channels), cv::Scalar::all(99));
            cv::Mat image = padded ? big(cv::Rect(3, 2, w, h)) : cv::Mat(h, w, CV_8UC(channels));
            ASSERT_EQ(image.isContinuous(), !padded);
            std::vector<std::uint8_t> packed(static_cast<std::size_t>(w * h * channels));
            std::iota(packed.begin(), packed.end(), 1);

            EXPECT_EQ(&copyBufferToImage(packed.data(), image), &image);
            for (int y = 0; y < h; ++y) {
                for (int i = 0; i < w * channels; ++i) {
                    ASSERT_EQ(image.ptr(y)[i], packed[static_cast<std::size_t>(y * w * channels + i)]);
                }
            }
            if (padded) { // bytes beyond the region are untouched
                EXPECT_EQ(big.at<uchar>(0, 0), 99);
                EXPECT_EQ(big.ptr(2)[(3 + w) * channels], 99);
                EXPECT_EQ(big.ptr(2)[3 * channels - 1], 99);
            }
            std::vector<std::uint8_t> back(packed.size() + 1, 0);
            EXPECT_EQ(&copyImageToBuffer(image, back.data()), &image);
            EXPECT_TRUE(std::equal(packed.begin(), packed.end(), back.begin()));
            EXPECT_EQ(back.back(), 0); // nothing written past the packed size
        }
    }
}

TEST(PadImage, ZeroBorderAroundSource)
{
    cv::Mat src(3, 5, CV_8UC3, cv::Scalar(10, 20, 30));
    cv::Mat out = padImage(src, 1, 2, 3, 4);
    ASSERT_EQ(out.size(), cv::Size(5 + 3 + 4, 3 + 1 + 2));
    EXPECT_EQ(out.type(), CV_8UC3);
    cv::Mat inner = out(cv::Rect(3, 1, 5, 3));
    EXPECT_EQ(cv::norm(inner, src, cv::NORM_INF), 0);
    inner.setTo(0);
    EXPECT_EQ(cv::countNonZero(out.reshape(1)), 0);

    // Negative margins count as none; an empty source gives a zero image of the margins.
    cv::Mat same = padImage(src, -1, 0, -5, 0);
    EXPECT_EQ(same.size(), src.size());
    cv::Mat fromEmpty = padImage(cv::Mat(0, 0, CV_8UC1), 2, 2, 3, 3);
    EXPECT_EQ(fromEmpty.size(), cv::Size(6, 4));
    EXPECT_EQ(cv::countNonZero(fromEmpty), 0);
}

TEST(SelectLargestRegion, Cases)
{
    struct Case {
        const char* name;
        std::vector<cv::Rect> on;   // set to 255
        std::vector<cv::Rect> off;  // then cleared
        std::vector<cv::Rect> island; // then set again (inside a hole)
        int area;
        cv::Rect kept;              // bounding region of the expected result
        int expectedCount;
    };
    const Case cases[] = {
        {"empty", {}, {}, {}, 0, {}, 0},
        {"tie keeps first found", {{2, 2, 5, 5}, {20, 2, 5, 5}}, {}, {}, 25, {2, 2, 5, 5}, 25},
        {"hole filled", {{2, 2, 10, 10}}, {{4, 4, 3, 3}}, {}, 100, {2, 2, 10, 10}, 100},
        // A region inside the hole of the larger one disappears into the filled hole.
        {"island in hole", {{2, 2, 12, 12}}, {{4, 4, 8, 8}}, {{6, 6, 3, 3}}, 144, {2, 2, 12, 12}, 144},
        {"touches every edge", {{0, 0, 31, 17}}, {}, {}, 31 * 17, {0, 0, 31, 17}, 31 * 17},
    };
    for (const Case& c : cases) {
        cv::Mat mask = cv::Mat::zeros(17, 31, CV_8UC1);
        for (const cv::Rect& r : c.on) mask(r) = 255;
        for (const cv::Rect& r : c.off) mask(r) = 0;
        for (const cv::Rect& r : c.island) mask(r) = 255;
        cv::Mat out(17, 31, CV_8UC1, cv::Scalar(7));
        EXPECT_EQ(selectLargestRegion(mask, out), c.area) << c.name;
        cv::Mat expected = cv::Mat::zeros(17, 31, CV_8UC1);
        if (c.kept.area() > 0) expected(c.kept) = 255;
        EXPECT_EQ(cv::countNonZero(out != expected), 0) << c.name;
        EXPECT_EQ(cv::countNonZero(out), c.expectedCount) << c.name;
    }
}

TEST(SelectLargestRegion, AnyNumberOfRegions)
{
    // 1,000 regions; the largest is in the top left corner, so the contour finder (which
    // lists regions from the bottom up) gives it after all the others. With labels of
    // one byte it could never have been chosen.
    cv::Mat mask = cv::Mat::zeros(200, 200, CV_8UC1);
    mask(cv::Rect(1, 1, 3, 3)) = 255;         // 9 pixels
    for (int y = 40; y < 200; y += 4) {
        for (int x = 0; x < 200; x += 8) {
            mask(cv::Rect(x, y, 2, 2)) = 255; // 4 pixels each
        }
    }
    cv::Mat out;
    EXPECT_EQ(selectLargestRegion(mask, out), 9);
    ASSERT_EQ(out.size(), mask.size());
    EXPECT_EQ(cv::countNonZero(out), 9);
    EXPECT_EQ(out.at<uchar>(2, 2), 255);
}

TEST(SelectLargestRegion, PaddedRowsAndInPlace)
{
    // The mask is a region of a larger image and the result is written over it.
    cv::Mat big = cv::Mat::zeros(40, 50, CV_8UC1);
    cv::Mat mask = big(cv::Rect(5, 5, 33, 21));
    mask(cv::Rect(0, 0, 4, 4)) = 255;
    mask(cv::Rect(10, 10, 6, 6)) = 255;
    big(cv::Rect(0, 0, 5, 40)) = 255; // outside the region: not part of the mask
    EXPECT_EQ(selectLargestRegion(mask, mask), 36);
    EXPECT_EQ(cv::countNonZero(mask), 36);
    EXPECT_EQ(mask.at<uchar>(12, 12), 255);
    EXPECT_EQ(mask.at<uchar>(1, 1), 0);
    EXPECT_EQ(cv::countNonZero(big(cv::Rect(0, 0, 5, 40))), 5 * 40);
}

namespace {

// A region with its holes filled, computed without contours: the pixels of one
// 8-connected region plus every background pixel that a 4-connected flood from outside
// the image cannot reach without crossing the region.
cv::Mat FilledRegion(const cv::Mat& labels, int label)
{
    cv::Mat region = labels == label;
    cv::Mat padded;
    cv::copyMakeBorder(region, padded, 1, 1, 1, 1, cv::BORDER_CONSTANT, cv::Scalar(0));
    cv::floodFill(padded, cv::Point(0, 0), cv::Scalar(128), nullptr, cv::Scalar(0), cv::Scalar(0), 4);
    return padded(cv::Rect(1, 1, region.cols, region.rows)) != 128;
}

} // namespace

TEST(SelectLargestRegion, AgreesWithFloodFilledComponents)
{
    cv::RNG rng(77);
    for (int trial = 0; trial < 60; ++trial) {
        cv::Mat noise(60, 83, CV_8UC1);
        rng.fill(noise, cv::RNG::UNIFORM, 0, 256);
        cv::GaussianBlur(noise, noise, cv::Size(0, 0), 1.0 + trial % 3);
        cv::Mat mask = noise > 128 + (trial % 5);
        cv::Mat labels;
        const int n = cv::connectedComponents(mask, labels, 8, CV_32S);
        int bestArea = 0, ties = 0;
        cv::Mat best = cv::Mat::zeros(mask.size(), CV_8UC1);
        for (int l = 1; l < n; ++l) {
            cv::Mat filled = FilledRegion(labels, l);
            const int area = cv::countNonZero(filled);
            if (area > bestArea) {
                bestArea = area;
                best = filled;
                ties = 0;
            } else if (area == bestArea) {
                ++ties;
            }
        }
        cv::Mat scratch = mask.clone(), out;
        const int area = selectLargestRegion(scratch, out);
        EXPECT_EQ(area, bestArea) << "trial " << trial;
        EXPECT_EQ(cv::countNonZero(out), area);
        if (ties == 0) {
            EXPECT_EQ(cv::countNonZero(out != best), 0) << "trial " << trial;
        }
    }
}
