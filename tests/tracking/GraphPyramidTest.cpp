// The graph pyramid: decided seeds stay as they are, undecided regions follow their
// surroundings or end outside, the level limit, and every node of a level finds a place
// on the next one.
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "TrackingFixtures.h"
#include "tracking/GraphPyramid.h"

using namespace ombrelix;
using ombrelix::test::Texture;

namespace {

struct Crop {
    int w, h;
    std::vector<std::uint8_t> y, u, v, seed;
    Crop(int width, int height, int texture) : w(width), h(height)
    {
        const cv::Mat t = Texture(w, h, texture);
        y.assign(t.datastart, t.dataend);
        u.assign(y.size(), 120);
        v.assign(y.size(), 130);
        seed.assign(y.size(), 0);
    }
    std::vector<std::uint8_t> Segment(int* levels = nullptr)
    {
        GraphPyramid p;
        p.SetInput(w, h, y.data(), u.data(), v.data());
        p.BuildBaseLabels(seed.data());
        const int top = p.BuildLocalPyramid();
        if (levels)
            *levels = top;
        p.LabelUndecidedRegions();
        std::vector<std::uint8_t> out(y.size(), 99);
        p.ExtractMask(out.data());
        p.Reset();
        return out;
    }
};

} // namespace

TEST(GraphPyramid, DecidedSeedsComeOutUnchanged)
{
    Crop c(40, 30, 70);
    for (int i = 0; i < c.w * c.h; ++i)
        c.seed[i] = (i % c.w < 17 || i / c.w > 22) ? 11 : 10;
    EXPECT_EQ(c.Segment(), c.seed);
}

TEST(GraphPyramid, UndecidedRegionsFollowTheirSurroundings)
{
    // All undecided: nothing is ever decided, everything ends outside.
    Crop all(30, 20, 71);
    EXPECT_EQ(all.Segment(), std::vector<std::uint8_t>(all.seed.size(), 10));

    // An undecided hole inside an outside area ends outside.
    Crop hole(30, 20, 72);
    for (int i = 0; i < hole.w * hole.h; ++i) {
        const int x = i % hole.w, yy = i / hole.w;
        hole.seed[i] = (x > 10 && x < 20 && yy > 5 && yy < 15) ? 0 : 10;
    }
    EXPECT_EQ(hole.Segment(), std::vector<std::uint8_t>(hole.seed.size(), 10));

    // Two flat colours: the left half inside, the right half outside, with an
    // undecided band over the border; each side of the band takes its colour's label.
    Crop band(40, 20, 73);
    for (int i = 0; i < band.w * band.h; ++i) {
        const int x = i % band.w;
        band.y[i] = x < 20 ? 60 : 200;
        band.u[i] = x < 20 ? 90 : 160;
        band.seed[i] = x < 14 ? 11 : x >= 26 ? 10 : 0;
    }
    const std::vector<std::uint8_t> out = band.Segment();
    for (int i = 0; i < band.w * band.h; ++i)
        ASSERT_EQ(out[i], i % band.w < 20 ? 11 : 10) << "pixel " << i % band.w << "," << i / band.w;
}

TEST(GraphPyramid, ARunThatNeverStallsStopsAtTheLevelLimit)
{
    // A row of pairs of pixels. The two pixels of a pair differ only in luma; a pair's
    // chroma U is 0 or 255, alternating along the row, so the first level merges exactly
    // the pairs. The luma spread of the pairs grows along the row, so every pair prefers
    // its left neighbour (equal colour distances: the first listed wins), which has the
    // smaller spread, and survives: only the region at the left end merges, one region
    // per level, and the row is long enough to outlast the level limit.
    const int pairs = 240;
    Crop c(2 * pairs, 1, 74);
    for (int j = 0; j < pairs; ++j) {
        const int spread = j + 1;
        const int low = 128 - (spread + 1) / 2;
        c.y[2 * j] = static_cast<std::uint8_t>(low);
        c.y[2 * j + 1] = static_cast<std::uint8_t>(low + spread);
        c.u[2 * j] = c.u[2 * j + 1] = j % 2 == 0 ? 0 : 255;
    }
    int levels = 0;
    const std::vector<std::uint8_t> out = c.Segment(&levels);
    EXPECT_EQ(levels, GraphPyramid::kMaxLevels);
    EXPECT_EQ(out, std::vector<std::uint8_t>(out.size(), 10));
}

TEST(GraphPyramid, EveryNodeFindsAPlaceOnTheNextLevel)
{
    // A hand-made level of six nodes in a row, 0 - 1 - 2 - 3 - 4 - 5, of which 0, 3
    // and 5 survive. Node 1 flagged 0; node 2 flagged 1, which does not survive, and
    // joins its other neighbour 3; node 4 is outside between two inside survivors and
    // stays a region of its own.
    Crop c(6, 1, 75);
    c.seed = {11, 11, 11, 11, 10, 11};
    GraphPyramid p;
    p.SetInput(c.w, c.h, c.y.data(), c.u.data(), c.v.data());
    p.BuildBaseLabels(c.seed.data());
    p.BuildFirstLevel();
    GraphPyramid::Level& level = p.Current();
    std::fill(level.flags.begin(), level.flags.end(), 0);
    auto flag = [&](int from, int to) {
        for (int k = level.start[from]; k < level.start[from + 1]; ++k)
            if (level.neighbours[k] == to)
                level.flags[k] = 1;
    };
    flag(1, 0);
    flag(2, 1);
    for (int survivor : {0, 3, 5})
        level.nodes[survivor].survivor = true;
    const int count = p.BuildNextLevel();
    EXPECT_EQ(count, 4);
    const std::vector<int> field = p.ReceptiveField();
    ASSERT_EQ(field.size(), 6u);
    for (int f : field) {
        ASSERT_GE(f, 0);
        ASSERT_LT(f, count);
    }
    EXPECT_EQ(field[1], field[0]);
    EXPECT_EQ(field[2], field[3]);
    EXPECT_NE(field[4], field[3]);
    EXPECT_NE(field[4], field[5]);
    EXPECT_EQ(p.Current().nodes[static_cast<std::size_t>(field[4])].label, 10);
    EXPECT_EQ(p.Current().nodes[static_cast<std::size_t>(field[2])].area, 2);
}
