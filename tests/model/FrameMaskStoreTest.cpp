// A layer's masks by frame: lookups and neighbours across the store's blocks, and a cost
// that follows the masks held rather than the length of the media. This program counts
// the bytes it allocates, so it runs on its own.

#include <atomic>
#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

#include "model/FrameMaskStore.h"
#include "model/VOManager.h"

namespace {

std::atomic<long long> liveBytes{0};

}

// Every allocation of this program carries its size in front, so the live total is known.
void* operator new(std::size_t n)
{
    auto* p = static_cast<std::size_t*>(std::malloc(n + 16));
    if (!p)
        throw std::bad_alloc();
    *p = n;
    liveBytes += static_cast<long long>(n);
    return reinterpret_cast<char*>(p) + 16;
}

void operator delete(void* q) noexcept
{
    if (!q)
        return;
    auto* p = reinterpret_cast<std::size_t*>(static_cast<char*>(q) - 16);
    liveBytes -= static_cast<long long>(*p);
    std::free(p);
}

void operator delete(void* q, std::size_t) noexcept
{
    operator delete(q);
}

using namespace ombrelix;

namespace {

std::unique_ptr<VOP> MaskOn(int f)
{
    return std::make_unique<VOP>(nullptr, f, 1, nullptr);
}

}

TEST(FrameMaskStore, FramesAndTheirNeighboursAcrossBlocks)
{
    FrameMaskStore store;
    const int frames[] = {0, 63, 64, 127, 128, 1000, 99999999};
    for (int f : frames)
        store.Set(f, MaskOn(f));
    EXPECT_EQ(store.Count(), std::size(frames));
    EXPECT_EQ(store.Frames(), std::vector<int>(std::begin(frames), std::end(frames)));

    struct Case {
        int f, next, previous;
        bool held;
    };
    const Case cases[] = {
        {-5, 0, -1, false},        {0, 63, -1, true},         {1, 63, 0, false},
        {63, 64, 0, true},         {64, 127, 63, true},       {65, 127, 64, false},
        {127, 128, 64, true},      {128, 1000, 127, true},    {500, 1000, 128, false},
        {1000, 99999999, 128, true}, {99999998, 99999999, 1000, false}, {99999999, -1, 1000, true},
        {2147483647, -1, 99999999, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(store.Next(c.f), c.next) << c.f;
        EXPECT_EQ(store.Previous(c.f), c.previous) << c.f;
        EXPECT_EQ(store.Get(c.f) != nullptr, c.held) << c.f;
        if (c.held) {
            EXPECT_EQ(store.Get(c.f)->frame, c.f);
        }
    }

    // The masks of a range in order, across blocks.
    struct Range {
        int first, last;
        std::vector<int> visited;
    };
    const Range ranges[] = {
        {0, 127, {0, 63, 64, 127}}, {1, 127, {63, 64, 127}}, {64, 64, {64}},     {65, 126, {}},
        {-5, 0, {0}},               {129, 999, {}},          {128, 2000000000, {128, 1000, 99999999}},
        {10, 5, {}},                {-9, -1, {}},
    };
    for (const Range& r : ranges) {
        std::vector<int> visited;
        store.ForEach(r.first, r.last, [&](int f, const VOP* m) {
            EXPECT_EQ(m->frame, f);
            visited.push_back(f);
        });
        EXPECT_EQ(visited, r.visited) << r.first << ".." << r.last;
    }

    // Emptying a block drops it; the neighbours skip it.
    store.Reset(127);
    store.Reset(64);
    EXPECT_EQ(store.Next(63), 128);
    EXPECT_EQ(store.Previous(128), 63);
    store.Reset(64);   // nothing there any more
    EXPECT_EQ(store.Count(), std::size(frames) - 2);
    store.Set(5, nullptr);
    store.Set(-1, MaskOn(-1));   // refused
    EXPECT_EQ(store.Count(), std::size(frames) - 2);
    store.Clear();
    EXPECT_TRUE(store.Empty());
    EXPECT_EQ(store.Next(-1), -1);
    EXPECT_EQ(store.Previous(1 << 30), -1);
}

TEST(FrameMaskStore, LayersOfALongMediaCostWhatTheirMasksHold)
{
    // 10,000,000 frames (over four days of video at 25 frames a second), eight layers.
    constexpr int kFrames = 10000000;
    const long long before = liveBytes;
    {
        VOManager model(25.0f, kFrames, 64, 48, nullptr);
        for (int id = 1; id <= 8; ++id)
            model.AddLayer(id, 0, false);
        const long long layers = liveBytes - before;
        EXPECT_LT(layers, 8 * 128 * 1024) << "bytes for eight empty layers";

        // A key mask at each end of one layer.
        const float square[] = {1, 1, 9, 1, 9, 9, 1, 9};
        for (int f : {0, kFrames - 1}) {
            auto* polygon = new VertexList(nullptr, square, 4);
            polygon->SetObjectId(1);
            ASSERT_NE(model.AddKeyMask(1, f, polygon, false), nullptr);
        }
        EXPECT_EQ(model.NextMaskFrame(1, 0), kFrames - 1);
        EXPECT_EQ(model.PreviousMaskFrame(1, kFrames - 1), 0);
        EXPECT_EQ(model.NextMaskFrame(2, -1), -1);
        EXPECT_LT(liveBytes - before - layers, 64 * 1024) << "bytes for two key masks";
    }
}
