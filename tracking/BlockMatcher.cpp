#include "tracking/BlockMatcher.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include <opencv2/core.hpp>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace {

// Bit t set for each of the eight values v[0..7] that lies strictly within limit of
// centre.
inline unsigned WithinMask(const std::int32_t* v, std::int32_t centre, int limit)
{
#if defined(__SSE2__)
    // limit is at most a block's sum of differences, so neither bound overflows.
    const __m128i low = _mm_set1_epi32(centre - limit);
    const __m128i high = _mm_set1_epi32(centre + limit);
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + 4));
    const __m128i inA = _mm_and_si128(_mm_cmpgt_epi32(a, low), _mm_cmplt_epi32(a, high));
    const __m128i inB = _mm_and_si128(_mm_cmpgt_epi32(b, low), _mm_cmplt_epi32(b, high));
    // One bit a lane: the lanes' signs, packed to 16 bits and then 8.
    const __m128i packed = _mm_packs_epi16(_mm_packs_epi32(inA, inB), _mm_setzero_si128());
    return static_cast<unsigned>(_mm_movemask_epi8(packed));
#else
    unsigned bits = 0;
    for (int t = 0; t < 8; ++t) {
        bits |= static_cast<unsigned>(std::abs(centre - v[t]) < limit) << t;
    }
    return bits;
#endif
}

// Sum of absolute differences between n x n own sums and the squares of side s whose
// top-left corners lie s apart from line onwards (rows w apart), stopping after the
// first row that reaches limit. N fixes n at compile time (0: n as given).
template <int N>
int RowSums(const std::int32_t* own, const std::int32_t* line, int w, int s, int limit, int n = N)
{
    if (N) {
        n = N;
    }
    int sum = 0;
    for (int m = 0; m < n; ++m) {
        const std::int32_t* at = line + static_cast<std::size_t>(m * s) * w;
        for (int q = 0; q < n; ++q) {
            sum += std::abs(own[m * n + q] - at[q * s]);
        }
        if (sum >= limit) {
            return sum;   // already out: the rest can only add
        }
    }
    return sum;
}

} // namespace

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
    // The block's own square sums, level by level, read once: level k's (B >> k)^2 sums,
    // coarsest first. Blocks up to 32 pixels keep them on the stack.
    int ownCount = 0;
    for (int k = 0; k <= levelCount; ++k) {
        ownCount += (B >> k) * (B >> k);
    }
    constexpr int kOnStack = 1365;   // 32 x 32 + 16 x 16 + ... + 1
    std::int32_t stackOwn[kOnStack];
    std::vector<std::int32_t> heapOwn;
    std::int32_t* block = stackOwn;
    if (ownCount > kOnStack) {
        heapOwn.resize(static_cast<std::size_t>(ownCount));
        block = heapOwn.data();
    }
    int offsets[34] = {0};   // start of level k's sums at offsets[levelCount - k]
    {
        int at = 0;
        for (int k = levelCount; k >= 0; --k) {
            const int s = 1 << k, n = B >> k;
            offsets[levelCount - k] = at;
            const std::int32_t* level = blockSums.Level(k);
            for (int m = 0; m < n; ++m) {
                for (int q = 0; q < n; ++q) {
                    block[at++] = level[static_cast<std::size_t>(row + m * s) * w + (col + q * s)];
                }
            }
        }
    }
    auto partial = [&](int k, int r, int c, int limit) {
        const int s = 1 << k, n = B >> k;
        const std::int32_t* level = searchSums.Level(k) + static_cast<std::size_t>(r) * w + c;
        const std::int32_t* own = block + offsets[levelCount - k];
        switch (n) {
        case 4:
            return RowSums<4>(own, level, w, s, limit);
        case 8:
            return RowSums<8>(own, level, w, s, limit);
        default:
            return RowSums<0>(own, level, w, s, limit, n);
        }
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
    // The whole-block sums first: most candidates end there. A candidate goes on when
    // its whole-block sum lies strictly within limit of the block's own; eight of them
    // are tested at once, and only those that pass are looked into, in scan order.
    const std::int32_t own = block[0];
    const std::int32_t* coarsest = searchSums.Level(levelCount);
    // The next level has 2 x 2 squares of half the block's side.
    const int half = B / 2;
    const std::int32_t* quarters = levelCount > 0 ? searchSums.Level(levelCount - 1) : nullptr;
    const std::int32_t* ownQuarters = block + 1;
    // A candidate the coarser levels let through may still fail a finer one, and a new
    // best lowers the limit for those after it: each finer sum is never below the
    // coarser one, so every test stays exact.
    auto consider = [&](int r, int c) {
        int sad = 0;
        if (levelCount == 0) {
            sad = std::abs(own - coarsest[static_cast<std::size_t>(r) * w + c]);
        } else {
            const std::int32_t* q0 = quarters + static_cast<std::size_t>(r) * w + c;
            const std::int32_t* q1 = q0 + static_cast<std::size_t>(half) * w;
            sad = std::abs(ownQuarters[0] - q0[0]) + std::abs(ownQuarters[1] - q0[half]) +
                  std::abs(ownQuarters[2] - q1[0]) + std::abs(ownQuarters[3] - q1[half]);
            for (int k = levelCount - 2; k >= 0 && sad < limit; --k) {
                sad = partial(k, r, c, limit);
            }
        }
        if (sad < limit) {
            bestR = r;
            bestC = c;
            bestSad = sad;
            limit = std::min(bestSad, bound);
        }
    };
    for (int r = r0; r <= r1; ++r) {
        const std::int32_t* line = coarsest + static_cast<std::size_t>(r) * w;
        for (int c = c0; c <= c1; c += 8) {
            const int count = std::min(8, c1 + 1 - c);
            unsigned bits = count == 8 ? WithinMask(line + c, own, limit) : 0u;
            if (count < 8) {
                for (int t = 0; t < count; ++t) {
                    bits |= static_cast<unsigned>(std::abs(own - line[c + t]) < limit) << t;
                }
            }
            while (bits) {
                const int t = __builtin_ctz(bits);
                bits &= bits - 1;
                consider(r, c + t);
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
