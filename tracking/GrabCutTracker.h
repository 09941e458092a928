#pragma once
#include <cstdint>
#include <vector>

#include "tracking/BlockMatcher.h"
#include "tracking/MaskTracker.h"

namespace ombrelix {

// The "Deformable" method. Inside a crop around the previous mask, the mask is first
// carried to the current frame by block motion on the luma plane (each 8 x 8 grid block
// of the current frame looks for its best match in the previous frame and takes the mask
// found there; then the blocks along the previous outline are stamped where they moved
// to), and the result is refined by GrabCut on the current frame's colours from a
// trimap: a sure core (the mask eroded twice), an uncertain band up to the mask dilated
// twice, and a sure outside. Nothing is learned across frames.
//
// One tracker per open video; never two calls at once. Frame-size work buffers are
// allocated once by the constructor. The block searches of a step share OpenMP's
// threads when there are enough of them; the result does not depend on the number of
// threads.
class GrabCutTracker : public MaskTracker {
public:
    static constexpr int kBlockSize = 8;
    static constexpr int kSearchRange = 32;
    static constexpr int kMatchThreshold = 15;

    GrabCutTracker(int width, int height);

    // One step: rgbCur is frame N + 1 (packed RGB), plane 0 of prevPlanes and curPlanes
    // the luma of frames N and N + 1, prevMask the object's mask on frame N (255 inside),
    // which is only read. Returns the new mask (width x height, 255 inside, 0 elsewhere),
    // owned by the tracker and valid until the next call; all zero when nothing is found.
    const std::uint8_t* Track(const std::uint8_t* rgbCur, const std::uint8_t* const prevPlanes[3],
                              const std::uint8_t* const curPlanes[3], const std::uint8_t* prevMask);

    const std::uint8_t* TrackMask(const TrackingFrames& frames, const std::uint8_t* prevMask) override;

    // Block motion, trimap and GrabCut on a crop of cropW x cropH (rows packed);
    // returns the crop's new mask (0 or 255).
    const std::uint8_t* Segment(const std::uint8_t* prevMaskCrop, const std::uint8_t* prevLumaCrop,
                                const std::uint8_t* curLumaCrop, const std::uint8_t* rgbCrop, int cropW,
                                int cropH);

    // The mask rebuilt by block motion in the last Segment, before the trimap (crop-sized).
    const std::vector<std::uint8_t>& MovedMask() const { return movedMask; }

private:
    // One block search of a step: the block at (row, col) of the current frame looked
    // for in the previous one (backward) or the other way round; the match's top-left
    // corner, or -1 when none.
    struct MatchJob {
        int row, col;
        bool backward;
        int matchRow, matchCol;
    };
    // Block searches worth a thread of their own.
    static constexpr int kBlocksPerThread = 128;

    BlockMatcher matcher{kBlockSize, kSearchRange, kMatchThreshold};
    std::vector<MatchJob> matchJobs;
    std::vector<std::uint8_t> outMask;
    std::vector<std::uint8_t> prevLumaCrop, curLumaCrop, prevMaskCrop, workMask, resultMask, movedMask;
    std::vector<std::uint8_t> rgbCrop;
};

// In place on a w x h mask of 0 and 255: 255 stays only in the mask eroded twice (3 x 3
// cross), the ring out to the mask dilated twice becomes 128, the rest 0.
void makeTrimap(std::uint8_t* mask, int w, int h);

}
