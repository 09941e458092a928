#pragma once
#include <cstdint>
#include <vector>

#include <opencv2/core/types.hpp>

namespace ombrelix {

// Block-sum pyramid of one 8-bit image: level k holds at (y, x) the sum of the
// 2^k x 2^k square whose top-left pixel is (y, x); level 0 is the image. Entries whose
// square would leave the image are 0 and never read by the matcher.
class BlockSumPyramid {
public:
    void Build(const std::uint8_t* image, int width, int height, int levelCount);
    void Release();
    const std::int32_t* Level(int k) const { return levels[static_cast<std::size_t>(k)].data(); }
    int Width() const { return width; }
    int Height() const { return height; }

private:
    std::vector<std::vector<std::int32_t>> levels;
    int width = 0;
    int height = 0;
};

// Exact block matching between two 8-bit images of the same size: a full search of every
// displacement within the search range, pruned by successive elimination on the two
// images' block-sum pyramids (a candidate is dropped as soon as the sum of absolute
// differences of its coarser square sums reaches the best so far, which can never
// exceed its true sum). The result equals a brute-force search with the same order:
// the zero displacement first, then candidates row by row, a candidate winning only
// when strictly better.
//
// Used by the Deformable and region trackers; not for concurrent use of one object
// except MatchBlock, which only reads.
// The crop around a mask in which block motion works: the whole grid blocks (blockSize
// square, from the top-left corner; partial blocks at the right and bottom edges are not
// looked at) holding a value other than `empty`, grown by searchRange to the left and up
// and by searchRange - 1 to the right and down, clamped to the image. Without any such
// block the box comes out inverted (xMin above xMax or yMin above yMax).
struct BlockBox {
    int xMin = 0;
    int xMax = 0;
    int yMin = 0;
    int yMax = 0;
};
BlockBox GetBlockBox(const std::uint8_t* mask, int width, int height, int blockSize, int searchRange,
                     std::uint8_t empty);

class BlockMatcher {
public:
    explicit BlockMatcher(int blockSize = 8, int searchRange = 32, int matchThreshold = 15);

    // Builds the pyramids of both images (width x height bytes, rows packed). False
    // for a negative size. Raises OpenCV's error when the block size is not a power of
    // two. With parallel set the two pyramids are built on two threads.
    bool Initialize(const std::uint8_t* prevImage, const std::uint8_t* curImage, int width, int height,
                    bool parallel = false);

    // Best match of the block with top-left (row, col) of the image behind blockSums
    // within the image behind searchSums. Returns false and (-1, -1) when the best mean
    // absolute difference per pixel exceeds the threshold. A hint (a displacement x, y
    // likely to match well, such as the previous block's) only makes the search faster:
    // the answer is the same with or without it.
    bool MatchBlock(int row, int col, int& bestRow, int& bestCol, const BlockSumPyramid& blockSums,
                    const BlockSumPyramid& searchSums, const cv::Point* hint = nullptr) const;

    void Release();

    int BlockSize() const { return blockSize; }
    int SearchRange() const { return searchRange; }
    int Threshold() const { return matchThreshold; }

    BlockSumPyramid prevSums;
    BlockSumPyramid curSums;

private:
    int blockSize;
    int searchRange;
    int matchThreshold;
    int levelCount = 0;
};

}
