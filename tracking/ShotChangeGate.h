#pragma once
#include <cstdint>

namespace ombrelix {

// Mean absolute difference of two planes of width x height bytes, read at every
// hundredth byte (offsets 0, 100, 200, ...), truncated to an int.
int frameDifferenceSampled(const std::uint8_t* a, const std::uint8_t* b, int width, int height);

// The shot-change test in front of every tracking step. The first step of a run refuses
// a frame pair that differs by more than 35 on average; every later step refuses a pair
// whose difference rose by more than 12 over the step before. A large but steady
// difference (fast motion) therefore passes.
class ShotChangeGate {
public:
    static constexpr int kFirstStepLimit = 35;
    static constexpr int kRiseLimit = 12;

    // A new run (or a new method): the next step takes the reference difference.
    void Restart() { trackingFirstStep = true; }

    // Measures plane 0 of frames N and N + 1 and says whether the step may go on. The
    // differences are kept even when the pair is refused.
    bool Pass(const std::uint8_t* prevPlane0, const std::uint8_t* curPlane0, int width, int height);

    bool trackingFirstStep = true;
    int frameDifference = 0;
    int previousFrameDifference = 0;
};

}
