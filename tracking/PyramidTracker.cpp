/*
 * Tracks an object mask from one frame to the next in two stages. Track turns the caller's 255
 * mask into inside and outside codes and crops the three planes to the occupied blocks grown by
 * the search range. MoveMask then fills each 8 x 8 block of the new crop with the old mask's block
 * at the position the block matcher finds, and clears a ring along the outline with removeBand.
 * The graph pyramid labels the seed's open pixels from the current frame's colours, and its labels
 * are copied back into a frame-size 0/255 bitmap. The frame-size buffers are sized once in the
 * constructor and reused on every step.
 */
#include "tracking/PyramidTracker.h"

#include "kernels/ParallelWork.h"

#include <algorithm>
#include <cstring>

#include <opencv2/imgproc.hpp>

namespace ombrelix {

namespace {
// Block searches worth a thread of their own.
constexpr int kBlocksPerThread = 512;
}

// The Mat wraps seedMap without copying, so setTo writes straight into the caller's buffer.
// BORDER_REPLICATE keeps the crop's edge from counting as outside, so a shape that touches it is
// not eroded or grown there.
void removeBand(std::uint8_t* seedMap, int w, int h)
{
    if (w <= 0 || h <= 0) {
        return;
    }
    cv::Mat s(h, w, CV_8UC1, seedMap);
    const cv::Mat inside = s > 10;
    const cv::Mat element = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(3, 3));
    cv::Mat eroded, dilated;
    cv::erode(inside, eroded, element, cv::Point(-1, -1), 2, cv::BORDER_REPLICATE);
    cv::dilate(inside, dilated, element, cv::Point(-1, -1), 2, cv::BORDER_REPLICATE);
    s.setTo(0, dilated & ~eroded);
}

// Every buffer has frame size, so any crop Track accepts fits, since Track requires a crop smaller
// than the frame.
PyramidTracker::PyramidTracker(int w, int h) : MaskTracker(w, h)
{
    const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    outMask.assign(n, 0);
    maskCodes.assign(n, 0);
    for (auto* b : {&prevLumaCrop, &curLumaCrop, &curUCrop, &curVCrop, &prevMaskCrop, &resultCrop}) {
        b->assign(n, 0);
    }
}

const std::vector<std::uint8_t>& PyramidTracker::MoveMask(const std::uint8_t* prevMask, const std::uint8_t* prevLuma,
                                                          const std::uint8_t* curLuma, int w, int h)
{
    const int B = kBlockSize;
    // The seed is resized to the crop on each call; 0 marks undecided until a matched block writes
    // into it.
    seed.assign(static_cast<std::size_t>(std::max(w, 0)) * static_cast<std::size_t>(std::max(h, 0)), 0);
    // The two block-sum pyramids are built side by side only for a large crop.
    const bool twoPyramidsAtOnce = ThreadsFor(static_cast<long long>(w) * h, GraphPyramid::kCopiesPerThread / 4) > 1;
    // When the matcher cannot be set up, the whole crop is marked outside and nothing is left for
    // the pyramid to decide.
    if (!matcher.Initialize(prevLuma, curLuma, w, h, twoPyramidsAtOnce)) {
        std::fill(seed.begin(), seed.end(), kOutside);
        return seed;
    }
    std::uint8_t* s = seed.data();
    // Only whole blocks are searched: for example, h = 70 gives (70 - 8) / 8 + 1 = 8 rows covering
    // rows 0 to 63, and the last 6 rows stay 0.
    const int blockRows = h >= B ? (h - B) / B + 1 : 0;
    // Each block row writes its own rows of the seed; the pyramids are only read.
    const int blocksPerRow = w >= B ? (w - B) / B + 1 : 0;
    const int threads = ThreadsFor(static_cast<long long>(blockRows) * blocksPerRow, kBlocksPerThread);
#pragma omp parallel for schedule(static) num_threads(threads) if (threads > 1)
    for (int br = 0; br < blockRows; ++br) {
        const int row = br * B;
        cv::Point last(0, 0);   // the row's last displacement: a hint that only saves time
        for (int col = 0; col <= w - B; col += B) {
            int r, c;
            // A block with no match leaves its seed pixels at 0. A matched block copies the
            // previous mask's 8 x 8 block at (c, r) into its own place, and its displacement
            // becomes the hint for the next block in the row.
            if (matcher.MatchBlock(row, col, r, c, matcher.curSums, matcher.prevSums, &last)) {
                last = cv::Point(c - col, r - row);
                for (int a = 0; a < B; ++a) {
                    std::memcpy(s + static_cast<std::size_t>(row + a) * w + col,
                                prevMask + static_cast<std::size_t>(r + a) * w + c, static_cast<std::size_t>(B));
                }
            }
        }
    }
    matcher.Release();
    // removeBand runs after the parallel loop because the ring depends on the whole moved mask,
    // not on single blocks.
    removeBand(s, w, h);
    return seed;
}

const std::uint8_t* PyramidTracker::Track(const std::uint8_t* const prevPlanes[3],
                                          const std::uint8_t* const curPlanes[3], const std::uint8_t* prevMask)
{
    const int W = width, H = height;
    const int n = W * H;
    // The caller's mask is only read: the codes go into a copy.
    std::uint8_t* codes = maskCodes.data();
    std::uint8_t* out = outMask.data();
    const int frameThreads = ThreadsFor(n, GraphPyramid::kCopiesPerThread);
#pragma omp parallel for schedule(static) num_threads(frameThreads) if (frameThreads > 1)
    // Only 255 counts as inside; every other value is outside. The output starts all outside, so
    // pixels beyond the crop end up 0.
    for (int i = 0; i < n; ++i) {
        codes[i] = prevMask[i] == 255 ? kInside : kOutside;
        out[i] = kOutside;
    }
    // The crop: the occupied whole grid blocks, grown by the search range; it ends one
    // column and one row before the box's last ones.
    const BlockBox box = GetBlockBox(codes, W, H, kBlockSize, kSearchRange, kOutside);
    const int xMin = box.xMin, xMax = box.xMax, yMin = box.yMin, yMax = box.yMax;
    const int cw = xMax - xMin, ch = yMax - yMin;
    cropX = xMin;
    cropY = yMin;
    cropWidth = cropHeight = 0;
    // The crop must lie inside the frame and be smaller than it in each direction. Otherwise the
    // result is all 0 and the crop size stays 0.
    if (cw <= 0 || ch <= 0 || cw >= W || ch >= H || xMin < 0 || yMin < 0 || xMax >= W || yMax >= H) {
        std::fill(outMask.begin(), outMask.end(), 0);
        return outMask.data();
    }
    cropWidth = cw;
    cropHeight = ch;
    const int cropThreads = ThreadsFor(static_cast<long long>(ch) * cw, GraphPyramid::kCopiesPerThread);
#pragma omp parallel for schedule(static) num_threads(cropThreads) if (cropThreads > 1)
    // Each row is packed to width cw. The crop takes both luma planes, the current chroma planes,
    // and the codes rather than the caller's mask.
    for (int y = 0; y < ch; ++y) {
        const std::size_t from = static_cast<std::size_t>(yMin + y) * W + xMin;
        const std::size_t to = static_cast<std::size_t>(y) * cw;
        std::memcpy(prevLumaCrop.data() + to, prevPlanes[0] + from, static_cast<std::size_t>(cw));
        std::memcpy(curLumaCrop.data() + to, curPlanes[0] + from, static_cast<std::size_t>(cw));
        std::memcpy(curUCrop.data() + to, curPlanes[1] + from, static_cast<std::size_t>(cw));
        std::memcpy(curVCrop.data() + to, curPlanes[2] + from, static_cast<std::size_t>(cw));
        std::memcpy(prevMaskCrop.data() + to, codes + from, static_cast<std::size_t>(cw));
    }
    // MoveMask must fill the seed before BuildBaseLabels reads it. ExtractMask writes crop-size
    // codes into resultCrop.
    MoveMask(prevMaskCrop.data(), prevLumaCrop.data(), curLumaCrop.data(), cw, ch);
    pyramid.SetInput(cw, ch, curLumaCrop.data(), curUCrop.data(), curVCrop.data());
    pyramid.BuildBaseLabels(seed.data());
    pyramid.BuildLocalPyramid();
    pyramid.LabelUndecidedRegions();
    pyramid.ExtractMask(resultCrop.data());
    pyramid.Reset();
#pragma omp parallel for schedule(static) num_threads(cropThreads) if (cropThreads > 1)
    // Only the crop is written back; the rest of out keeps kOutside from the first loop.
    for (int y = 0; y < ch; ++y) {
        std::memcpy(out + static_cast<std::size_t>(yMin + y) * W + xMin, resultCrop.data() + static_cast<std::size_t>(y) * cw,
                    static_cast<std::size_t>(cw));
    }
#pragma omp parallel for schedule(static) num_threads(frameThreads) if (frameThreads > 1)
    // Any code other than kOutside counts as the object.
    for (int i = 0; i < n; ++i) {
        out[i] = out[i] == kOutside ? 0 : 255;
    }
    return outMask.data();
}

// Fulfils the MaskTracker interface by passing the frames' plane arrays straight to Track.
const std::uint8_t* PyramidTracker::TrackMask(const TrackingFrames& frames, const std::uint8_t* prevMask)
{
    return Track(frames.prevPlanes, frames.curPlanes, prevMask);
}

}
