#pragma once
#include <cstdint>
#include <vector>

#include "tracking/BlockMatcher.h"
#include "tracking/GraphPyramid.h"
#include "tracking/MaskTracker.h"

namespace ombrelix {

// The region tracker (tracking mode 5, which no control offers). Step one moves the old
// mask to the new frame block by block, each block of the new frame looking for its best
// match in the old luma plane. What that decides is the seed map: the core of the moved
// mask is inside, the far background outside, and a ring along the moved outline plus
// every block left without a match stay open. Step two hands the open pixels to the
// graph pyramid, which gives each to the inside or the outside region its colours on the
// new frame resemble most.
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

    // Tracks the object from frame N to frame N + 1. In: the three planes (luma, then
    // chroma; width x height bytes each) of both frames, and the object's mask on frame N
    // (255 marks it), which stays as it is: the tracker works on its own copy. Out: a
    // frame-size bitmap, 255 on the object in frame N + 1 and 0 elsewhere (all 0 when
    // nothing was found); the tracker keeps it and overwrites it on the next step.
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

// In place on a w x h seed map: takes the inside pixels (above 10), grows them and shrinks
// them by two passes of the 3 x 3 cross, and marks the ring between the grown and the
// shrunk shape undecided (0).
void removeBand(std::uint8_t* seed, int w, int h);

}
