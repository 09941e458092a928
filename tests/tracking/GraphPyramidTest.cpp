// The graph pyramid: decided seeds stay as they are, undecided regions follow their
// surroundings or end outside, the level limit, every node of a level finds a place on
// the next one, and known scenes keep giving the segmentation recorded for them.
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>
#include <omp.h>
#include <opencv2/imgproc.hpp>

#include "TrackingFixtures.h"
#include "tracking/GraphPyramid.h"
#include "kernels/ParallelWork.h"

using namespace ombrelix;
using ombrelix::test::Digest;
using ombrelix::test::IntegerTexture;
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
    std::fill(level.preferred.begin(), level.preferred.end(), -1);
    level.preferred[1] = 0;
    level.preferred[2] = 1;
    for (int survivor : {0, 3, 5})
        level.survivor[survivor] = 1;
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
    EXPECT_EQ(p.Current().label[static_cast<std::size_t>(field[4])], 10);
    EXPECT_EQ(p.Current().area[static_cast<std::size_t>(field[2])], 2);
}

namespace {

// A crop for the recorded scenes: integer textures for the three planes and a seed map of
// one or two ellipses, each an inside core within an undecided ring within the outside,
// with some undecided 8 x 8 blocks (blocks that found no match) scattered over it.
struct RecordedScene {
    const char* what;
    int w, h;
    std::uint32_t texture;
    int radius, step;    // luma texture: smoothing and quantisation
    int chromaStep;      // quantisation of the chroma textures
    int ring;            // half width of the undecided ring, in hundredths of the radius
    int holes;           // undecided blocks
    int objects;         // ellipses
    int top;             // recorded: the pyramid's top level
    std::uint64_t digest;   // recorded: digest of the segmentation

    Crop Make() const
    {
        Crop c(w, h, 0);
        c.y = IntegerTexture(w, h, texture, radius, step);
        c.u = IntegerTexture(w, h, texture + 1, radius + 1, chromaStep, 60, 200);
        c.v = IntegerTexture(w, h, texture + 2, radius + 1, chromaStep, 80, 170);
        const int core = (100 - ring) * (100 - ring) * 256 / 10000, out = (100 + ring) * (100 + ring) * 256 / 10000;
        for (int yy = 0; yy < h; ++yy)
            for (int x = 0; x < w; ++x) {
                std::uint8_t s = 10;
                for (int k = 0; k < objects; ++k) {
                    const int cx = w * (3 + 4 * k) / (4 * objects + 2), cy = h * (5 + k) / 10;
                    const int rx = std::max(2, w / (3 * objects)), ry = std::max(1, h * 3 / 10);
                    const long long r2 = static_cast<long long>(x - cx) * (x - cx) * 256 / (rx * rx) +
                                         static_cast<long long>(yy - cy) * (yy - cy) * 256 / (ry * ry);
                    if (r2 < core)
                        s = 11;
                    else if (r2 <= out && s == 10)
                        s = 0;
                }
                c.seed[static_cast<std::size_t>(yy) * w + x] = s;
            }
        for (int b = 0; b < holes; ++b) {
            const int bx = (b * 37 + 5) % std::max(1, w - 8), by = (b * 53 + 11) % std::max(1, h - 8);
            for (int yy = by; yy < std::min(h, by + 8); ++yy)
                for (int x = bx; x < std::min(w, bx + 8); ++x)
                    c.seed[static_cast<std::size_t>(yy) * w + x] = 0;
        }
        return c;
    }
};

} // namespace

TEST(GraphPyramid, RecordedScenesKeepTheirSegmentation)
{
    // Recorded from the pyramid as first written; a change anywhere in the decimation
    // (flags, survivors, ties, parents, features, adjacency, phases) shows up here.
    const RecordedScene scenes[] = {
        {"large disc, fine texture", 256, 256, 1, 2, 1, 2, 3, 0, 1, 23, 0x78ede70fd3085965ull},
        {"flat steps, many ties", 97, 61, 3, 2, 24, 32, 10, 3, 1, 21, 0x60ce3ff2af752757ull},
        {"coarse flat areas", 64, 48, 5, 4, 64, 64, 4, 0, 1, 24, 0x1a1e8ba2ce727e88ull},
        {"two objects with holes", 120, 90, 7, 1, 8, 16, 8, 5, 2, 19, 0x2a1d924945c281c8ull},
        {"tall strip", 40, 200, 9, 3, 4, 4, 3, 2, 1, 22, 0x2c18e673551d120aull},
        {"wide strip, wide ring", 300, 40, 11, 5, 2, 3, 25, 1, 1, 26, 0xdce2a9452d14b475ull},
        {"raw noise", 33, 33, 13, 0, 1, 1, 10, 0, 1, 14, 0x259cab0c0f03e373ull},
        {"mostly undecided", 80, 60, 15, 2, 6, 12, 60, 6, 1, 18, 0x7f5c515837a30f26ull},
        {"one row", 150, 1, 17, 2, 3, 3, 20, 0, 1, 11, 0x04a5575e3ab00881ull},
        {"tiny", 3, 2, 19, 0, 1, 1, 50, 0, 1, 7, 0x1b86b86fb5c33707ull},
    };
    for (const RecordedScene& scene : scenes) {
        Crop c = scene.Make();
        int top = 0;
        const std::vector<std::uint8_t> out = c.Segment(&top);
        EXPECT_EQ(top, scene.top) << scene.what;
        EXPECT_EQ(Digest(out.data(), out.size()), scene.digest) << scene.what;
    }
}

TEST(GraphPyramid, ThreadsGiveTheSegmentationOfOneThread)
{
    // Narrow decided stripes of both labels between undecided ones: nodes far apart in
    // the node order carry different labels, so a level whose survivors were listed wrong
    // where the threads' parts meet comes out with wrong labels.
    Crop c(256, 256, 72);
    for (int i = 0; i < c.w * c.h; ++i) {
        const int stripe = (i % c.w / 5 + i / c.w / 7) % 3;
        c.seed[static_cast<std::size_t>(i)] = stripe == 0 ? 0 : stripe == 1 ? 10 : 11;
    }
    const int saved = omp_get_max_threads();
    SetThreadsFollowLoad(false);
    omp_set_num_threads(1);
    const std::vector<std::uint8_t> one = c.Segment();
    omp_set_num_threads(8);
    ASSERT_GT(ThreadsFor(c.w * c.h, GraphPyramid::kNodesPerThread), 1);
    for (int run = 0; run < 3; ++run)
        EXPECT_EQ(c.Segment(), one) << "run " << run;
    SetThreadsFollowLoad(true);
    omp_set_num_threads(saved);
}
