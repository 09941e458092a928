// Block matching with successive elimination gives exactly the brute-force answer,
// ties and threshold included, whatever hint it is given.
#include <climits>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "TrackingFixtures.h"
#include "tracking/BlockMatcher.h"

using namespace ombrelix;

namespace {

// Every displacement within the range, zero displacement first, then row by row; a
// candidate wins only when strictly better.
cv::Point BruteForce(const cv::Mat& block, const cv::Mat& search, int row, int col, int range, int threshold)
{
    auto sad = [&](int r, int c) {
        int s = 0;
        for (int a = 0; a < 8; ++a)
            for (int b = 0; b < 8; ++b)
                s += std::abs(block.at<std::uint8_t>(row + a, col + b) - search.at<std::uint8_t>(r + a, c + b));
        return s;
    };
    cv::Point best(col, row);
    int bestSad = sad(row, col);
    for (int r = std::max(row - range, 0); r <= std::min(search.rows - 8, row + range); ++r)
        for (int c = std::max(col - range, 0); c <= std::min(search.cols - 8, col + range); ++c) {
            const int s = sad(r, c);
            if (s < bestSad) {
                bestSad = s;
                best = cv::Point(c, r);
            }
        }
    return bestSad / 64 > threshold ? cv::Point(-1, -1) : best;
}

} // namespace

TEST(BlockMatcher, EqualsBruteForce)
{
    struct Case {
        const char* name;
        int width, height, range, threshold;
        int levels;   // grey levels of the texture: few levels give many ties
    };
    for (const Case& c : {Case{"textured", 97, 83, 32, 15, 256}, Case{"coarse, many ties", 64, 70, 32, 15, 3},
                          Case{"small range, strict", 50, 41, 5, 2, 256}}) {
        cv::Mat prev = ombrelix::test::Texture(c.width, c.height, 50, 1.5);
        prev = prev / (256 / c.levels) * (256 / c.levels);
        // The current frame: the previous one moved by (5, -3) with some noise.
        cv::Mat cur, noise(c.height, c.width, CV_8U);
        cv::warpAffine(prev, cur, cv::Matx23d(1, 0, 5, 0, 1, -3), prev.size(), cv::INTER_NEAREST,
                       cv::BORDER_REPLICATE);
        cv::RNG(51).fill(noise, cv::RNG::UNIFORM, 0, 12);
        cur += noise;
        BlockMatcher matcher(8, c.range, c.threshold);
        ASSERT_TRUE(matcher.Initialize(prev.ptr<std::uint8_t>(), cur.ptr<std::uint8_t>(), c.width, c.height));
        for (int row = 0; row <= c.height - 8; row += 3)
            for (int col = 0; col <= c.width - 8; col += 5) {
                const cv::Point backward = BruteForce(cur, prev, row, col, c.range, c.threshold);
                const cv::Point forward = BruteForce(prev, cur, row, col, c.range, c.threshold);
                // A hint (right, wrong, out of range or none) never changes the answer.
                const cv::Point hints[] = {{-5, 3}, {5, -3}, {2, 9}, {40, 0}};
                for (const cv::Point* hint : {static_cast<const cv::Point*>(nullptr), &hints[0], &hints[1],
                                              &hints[2], &hints[3]}) {
                    int r, cc;
                    matcher.MatchBlock(row, col, r, cc, matcher.curSums, matcher.prevSums, hint);
                    ASSERT_EQ(cv::Point(cc, r), backward) << c.name << " block " << row << "," << col;
                    matcher.MatchBlock(row, col, r, cc, matcher.prevSums, matcher.curSums, hint);
                    ASSERT_EQ(cv::Point(cc, r), forward) << c.name << " block " << row << "," << col;
                }
            }
    }
}

TEST(BlockMatcher, ThresholdOnTheMeanDifference)
{
    // 8 x 8 images: the only candidate is the block itself, whose sum of differences is
    // 1023 (mean 15, accepted) or 1024 (mean 16, refused).
    for (int total : {1023, 1024}) {
        std::vector<std::uint8_t> a(64, 0), b(64, 16);
        b[0] = static_cast<std::uint8_t>(16 - (1024 - total));
        BlockMatcher matcher;
        ASSERT_TRUE(matcher.Initialize(a.data(), b.data(), 8, 8));
        int r = 7, c = 7;
        EXPECT_EQ(matcher.MatchBlock(0, 0, r, c, matcher.prevSums, matcher.curSums), total == 1023) << total;
        EXPECT_EQ(r, total == 1023 ? 0 : -1);
        EXPECT_EQ(c, total == 1023 ? 0 : -1);
    }
}

TEST(BlockMatcher, RefusesNegativeSizesAndOtherBlockSizes)
{
    std::vector<std::uint8_t> a(64, 0);
    BlockMatcher matcher;
    EXPECT_FALSE(matcher.Initialize(a.data(), a.data(), -1, 8));
    BlockMatcher six(6);
    EXPECT_THROW(six.Initialize(a.data(), a.data(), 8, 8), cv::Exception);
}
