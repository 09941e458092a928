/*
 * Checks how much plane 0 changed between two frames, sampled at every hundredth byte, and refuses
 * a tracking step that looks like a cut.
 */
#include "tracking/ShotChangeGate.h"

#include <cstdlib>

namespace ombrelix {

int frameDifferenceSampled(const std::uint8_t* a, const std::uint8_t* b, int width, int height)
{
    const long long n = static_cast<long long>(width) * height;
    if (n <= 0) {
        return 0;
    }
    long long sum = 0;
    for (long long i = 0; i < n; i += 100) {
        sum += std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i]));
    }
    // This is the number of sampled offsets, rounded up: for 250 bytes the loop reads 0, 100 and
    // 200, and (249 / 100) + 1 = 3.
    const long long count = (n - 1) / 100 + 1;
    return static_cast<int>(static_cast<float>(sum) / static_cast<float>(count));
}

bool ShotChangeGate::Pass(const std::uint8_t* prevPlane0, const std::uint8_t* curPlane0, int width, int height)
{
    const int d = frameDifferenceSampled(prevPlane0, curPlane0, width, height);
    if (trackingFirstStep) {
        frameDifference = previousFrameDifference = d;
        trackingFirstStep = false;
        if (d > kFirstStepLimit) {
            return false;
        }
    }
    // On a run's first step both fields already hold d here, so the rise is 0 and the pair passes.
    previousFrameDifference = frameDifference;
    frameDifference = d;
    return frameDifference - previousFrameDifference <= kRiseLimit;
}

}
