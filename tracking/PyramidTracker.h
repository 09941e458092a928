#pragma once
#include <cstdint>
#include <vector>

#include "tracking/BlockMatcher.h"
#include "tracking/GraphPyramid.h"
#include "tracking/MaskTracker.h"

namespace ombrelix {

// The region tracker (tracking mode 5, which no control offers). The previous mask is
// carried into the current frame by backward block matching on the luma plane, which
// gives a seed map: the moved mask's core (inside), the sure outside, and undecided
// pixels along its outline and wherever no block matched. The graph pyramid then grows
// the sure regions over the undecided ones by colour similarity on the current frame.
//
// One tracker per open video; never two calls at once. The work runs on OpenMP threads
// inside the call; the result does not depend on their number.
class PyramidTracker : public MaskTracker {
public:
    static constexpr int kBlockSize = 8;
    static constexpr int kSearchRange = 32;
    static constexpr int kMatchThreshold = 15;
    static constexpr std::uint8_t kInside = GraphPyramid::kInside;
    static constexpr std::uint8_t kOutside = GraphPyramid::kOutside;

    PyramidTracker(int width, int height);

    // One step: planes 0, 1, 2 of frames N and N + 1 (luma and chroma, width x height
    // bytes each) and the object's mask on frame N (255 inside), which is only read: the
    // tracker recodes a copy of its own. Returns the new mask (255 inside, 0 elsewhere),
    // owned by the tracker until its next call; all zero when nothing is found.
    const std::uint8_t* Track(const std::uint8_t* const prevPlanes[3], const std::uint8_t* const curPlanes[3],
                              const std::uint8_t* prevMask);

    const std::uint8_t* TrackMask(const TrackingFrames& frames, const std::uint8_t* prevMask) override;

    // The seed map of a crop (cropW x cropH, rows packed): the previous mask's codes
    // (10, 11) carried block by block, less the ring along the moved outline; 0 where
    // undecided.
    const std::vector<std::uint8_t>& MoveMask(const std::uint8_t* prevMaskCrop, const std::uint8_t* prevLuma,
                                              const std::uint8_t* curLuma, int w, int h);

    // The seed map and the crop box (xMin, yMin, width, height) of the last step.
    const std::vector<std::uint8_t>& Seed() const { return seed; }
    int CropX() const { return cropX; }
    int CropY() const { return cropY; }
    int CropWidth() const { return cropWidth; }
    int CropHeight() const { return cropHeight; }

private:
    BlockMatcher matcher{kBlockSize, kSearchRange, kMatchThreshold};
    GraphPyramid pyramid;
    std::vector<std::uint8_t> outMask, maskCodes;
    std::vector<std::uint8_t> prevLumaCrop, curLumaCrop, curUCrop, curVCrop, prevMaskCrop, resultCrop, seed;
    int cropX = 0, cropY = 0, cropWidth = 0, cropHeight = 0;
};

// In place on a w x h seed map: the ring between the inside (values above 10) eroded
// and dilated twice with the 3 x 3 cross becomes undecided (0).
void removeBand(std::uint8_t* seed, int w, int h);

}
