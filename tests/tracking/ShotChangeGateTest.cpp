// The shot-change test: the sampled difference and the two limits of a run.
#include <vector>

#include <gtest/gtest.h>

#include "tracking/ShotChangeGate.h"

using namespace ombrelix;

namespace {

constexpr int kW = 40, kH = 30;

// A pair of planes whose sampled difference is d.
struct Pair {
    std::vector<std::uint8_t> a, b;
    explicit Pair(int d) : a(kW * kH, 100), b(kW * kH, static_cast<std::uint8_t>(100 + d)) {}
};

} // namespace

TEST(ShotChangeGate, SampledDifferenceReadsEveryHundredthByte)
{
    std::vector<std::uint8_t> a(1001, 10), b(1001, 10);
    // Only unsampled bytes differ: nothing is seen.
    for (int i = 1; i < 1001; ++i)
        if (i % 100 != 0)
            b[i] = 250;
    EXPECT_EQ(frameDifferenceSampled(a.data(), b.data(), 1001, 1), 0);
    // 11 samples (offsets 0 .. 1000); one of them differs by 77: 77 / 11 = 7.
    b[500] = 87;
    EXPECT_EQ(frameDifferenceSampled(a.data(), b.data(), 1001, 1), 7);
    // The sum is divided by the sample count and truncated: 3 samples, 20 + 0 + 0 -> 6.
    std::vector<std::uint8_t> c(201, 0), d(201, 0);
    d[0] = 20;
    EXPECT_EQ(frameDifferenceSampled(c.data(), d.data(), 201, 1), 6);
}

TEST(ShotChangeGate, LimitsOfARun)
{
    struct Case {
        const char* name;
        std::vector<int> diffs;     // one per step of a run
        std::vector<bool> pass;
    };
    const Case cases[] = {
        {"first step at the limit", {35}, {true}},
        {"first step above it", {36}, {false}},
        {"rise of 12 passes", {10, 22}, {true, true}},
        {"rise of 13 fails", {10, 23}, {true, false}},
        {"steady large difference passes after the first step", {60, 60, 60}, {false, true, true}},
        {"falling difference passes", {30, 5, 0}, {true, true, true}},
        {"rise counts from the step before, even a refused one", {10, 30, 31}, {true, false, true}},
    };
    for (const Case& c : cases) {
        ShotChangeGate gate;
        for (std::size_t i = 0; i < c.diffs.size(); ++i) {
            const Pair p(c.diffs[i]);
            EXPECT_EQ(gate.Pass(p.a.data(), p.b.data(), kW, kH), c.pass[i]) << c.name << ", step " << i;
            EXPECT_EQ(gate.frameDifference, c.diffs[i]) << c.name;
        }
    }
}

TEST(ShotChangeGate, RestartTakesAFreshReference)
{
    ShotChangeGate gate;
    const Pair low(5), high(30);
    EXPECT_TRUE(gate.Pass(low.a.data(), low.b.data(), kW, kH));
    EXPECT_FALSE(gate.Pass(high.a.data(), high.b.data(), kW, kH));   // rise of 25
    gate.Restart();
    EXPECT_TRUE(gate.Pass(high.a.data(), high.b.data(), kW, kH));    // 30 <= 35 on a first step
    EXPECT_EQ(gate.previousFrameDifference, 30);
}
