#include "tracking/BlockMatcher.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include <opencv2/core.hpp>

namespace ombrelix {

void BlockSumPyramid::Build(const std::uint8_t* image, int w, int h, int levelCount)
{
    width = w;
    height = h;
    const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    levels.resize(static_cast<std::size_t>(levelCount) + 1);
    for (auto& level : levels) {
        level.assign(n, 0);
    }
    std::copy(image, image + n, levels[0].begin());
    for (int k = 0; k < levelCount; ++k) {
        const int s = 1 << k;
        const std::int32_t* src = levels[static_cast<std::size_t>(k)].data();
        std::int32_t* dst = levels[static_cast<std::size_t>(k) + 1].data();
        // Only squares that lie wholly inside the image.
        for (int y = 0; y + 2 * s <= h; ++y) {
            const std::int32_t* a = src + static_cast<std::size_t>(y) * w;
            const std::int32_t* b = a + static_cast<std::size_t>(s) * w;
            std::int32_t* d = dst + static_cast<std::size_t>(y) * w;
            for (int x = 0; x + 2 * s <= w; ++x) {
                d[x] = a[x] + a[x + s] + b[x] + b[x + s];
            }
        }
    }
}

void BlockSumPyramid::Release()
{
    levels.clear();
    levels.shrink_to_fit();
}

BlockBox GetBlockBox(const std::uint8_t* mask, int width, int height, int B, int range, std::uint8_t empty)
{
    BlockBox box{width, 0, height, 0};
    for (int by = 0; by + B <= height; by += B) {
        for (int bx = 0; bx + B <= width; bx += B) {
            bool occupied = false;
            for (int a = 0; a < B && !occupied; ++a) {
                const std::uint8_t* row = mask + static_cast<std::size_t>(by + a) * width + bx;
                occupied = std::any_of(row, row + B, [empty](std::uint8_t v) { return v != empty; });
            }
            if (occupied) {
                box.xMin = std::min(box.xMin, bx);
                box.xMax = std::max(box.xMax, bx + B - 1);
                box.yMin = std::min(box.yMin, by);
                box.yMax = std::max(box.yMax, by + B - 1);
            }
        }
    }
    box.xMin = std::max(box.xMin - range, 0);
    box.yMin = std::max(box.yMin - range, 0);
    box.xMax = std::min(box.xMax + range - 1, width - 1);
    box.yMax = std::min(box.yMax + range - 1, height - 1);
    return box;
}

BlockMatcher::BlockMatcher(int block, int range, int threshold)
    : blockSize(block), searchRange(range), matchThreshold(threshold)
{
}

bool BlockMatcher::Initialize(const std::uint8_t* prevImage, const std::uint8_t* curImage, int w, int h,
                              bool parallel)
{
    if (w < 0 || h < 0) {
        return false;
    }
    levelCount = 0;
    while ((1 << levelCount) < blockSize) {
        ++levelCount;
    }
    if ((1 << levelCount) != blockSize) {
        cv::error(cv::Error::StsError, "This program can only deal with 2^n block size", "InitializeBSPMode",
                  __FILE__, __LINE__);
    }
    if (parallel) {
#pragma omp parallel sections num_threads(2)
        {
#pragma omp section
            prevSums.Build(prevImage, w, h, levelCount);
#pragma omp section
            curSums.Build(curImage, w, h, levelCount);
        }
    } else {
        prevSums.Build(prevImage, w, h, levelCount);
        curSums.Build(curImage, w, h, levelCount);
    }
    return true;
}

void BlockMatcher::Release()
{
    prevSums.Release();
    curSums.Release();
}

bool BlockMatcher::MatchBlock(int row, int col, int& bestRow, int& bestCol, const BlockSumPyramid& blockSums,
                              const BlockSumPyramid& searchSums, const cv::Point* hint) const
{
    const int w = blockSums.Width(), h = blockSums.Height();
    const int B = blockSize;
    // The block's own square sums, level by level, read once.
    std::vector<std::int32_t> block;   // level k's (B >> k)^2 sums, coarsest first
    std::vector<int> offsets(static_cast<std::size_t>(levelCount) + 2, 0);
    for (int k = levelCount; k >= 0; --k) {
        const int s = 1 << k, n = B >> k;
        offsets[static_cast<std::size_t>(levelCount - k) + 1] = offsets[static_cast<std::size_t>(levelCount - k)] + n * n;
        const std::int32_t* level = blockSums.Level(k);
        for (int m = 0; m < n; ++m) {
            for (int q = 0; q < n; ++q) {
                block.push_back(level[static_cast<std::size_t>(row + m * s) * w + (col + q * s)]);
            }
        }
    }
    auto partial = [&](int k, int r, int c, int limit) {
        const int s = 1 << k, n = B >> k;
        const std::int32_t* level = searchSums.Level(k);
        const std::int32_t* own = block.data() + offsets[static_cast<std::size_t>(levelCount - k)];
        int sum = 0;
        for (int m = 0; m < n; ++m) {
            const std::int32_t* line = level + static_cast<std::size_t>(r + m * s) * w + c;
            for (int q = 0; q < n; ++q) {
                sum += std::abs(own[m * n + q] - line[q * s]);
            }
            if (sum >= limit) {
                return sum;   // already out: the rest can only add
            }
        }
        return sum;
    };
    int bestR = row, bestC = col;
    int bestSad = partial(0, row, col, std::numeric_limits<int>::max());
    const int r0 = std::max(row - searchRange, 0), r1 = std::min(h - B, row + searchRange);
    const int c0 = std::max(col - searchRange, 0), c1 = std::min(w - B, col + searchRange);
    // A likely displacement sets a bound first: the winner's sum is at most the hinted
    // candidate's, so any candidate above it can be dropped without changing the winner
    // (which stays the first of the least sums in the scan order).
    int bound = std::numeric_limits<int>::max();
    if (hint) {
        const int hr = row + hint->y, hc = col + hint->x;
        if (hr >= r0 && hr <= r1 && hc >= c0 && hc <= c1) {
            bound = partial(0, hr, hc, std::numeric_limits<int>::max()) + 1;
        }
    }
    int limit = std::min(bestSad, bound);
    // The whole-block sums first: most candidates end there.
    const std::int32_t own = block[0];
    const std::int32_t* coarsest = searchSums.Level(levelCount);
    for (int r = r0; r <= r1; ++r) {
        const std::int32_t* line = coarsest + static_cast<std::size_t>(r) * w;
        for (int c = c0; c <= c1; ++c) {
            if (std::abs(own - line[c]) >= limit || (r == bestR && c == bestC)) {
                continue;
            }
            int sad = 0;
            bool out = false;
            for (int k = levelCount - 1; k >= 0; --k) {
                sad = partial(k, r, c, limit);
                if (sad >= limit) {
                    out = true;
                    break;
                }
            }
            if (!out) {
                if (levelCount == 0) {
                    sad = std::abs(own - line[c]);
                }
                bestR = r;
                bestC = c;
                bestSad = sad;
                limit = std::min(bestSad, bound);
            }
        }
    }
    if (bestSad / (B * B) > matchThreshold) {
        bestRow = bestCol = -1;
        return false;
    }
    bestRow = bestR;
    bestCol = bestC;
    return true;
}

}
