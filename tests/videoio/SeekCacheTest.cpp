// The seek table and the frame cache on their own.
#include <gtest/gtest.h>

#include "videoio/Decode.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace {

TEST(SeekTable, GrowsAndFindsSegments)
{
    SeekTable* table = nullptr;
    // The second argument is the growth step, and 0 is refused.
    ASSERT_EQ(seekTableCreate(&table, 2), 0); // small growth step: several reallocations
    EXPECT_EQ(seekTableFind(table, 0), nullptr);
    for (int k = 0; k < 7; ++k)
        ASSERT_EQ(seekTableAdd(table, k * 10, k * 1000 - 2), 0);
    // The last segment runs to this end frame, so its nextKeyframeID is 66, one past 65.
    seekTableSetEnd(table, 65);
    EXPECT_EQ(table->size, 7);
    EXPECT_GE(table->capacity, 7);
    struct Case {
        int64_t frame, key, next, stamp;
    } cases[] = {{0, 0, 10, -2}, {9, 0, 10, -2}, {10, 10, 20, 998}, {59, 50, 60, 4998},
                 {60, 60, 66, 5998}, {64, 60, 66, 5998}, {1000, 60, 66, 5998}};
    // Each frame maps to the entry whose segment holds it. For example, frame 59 gives keyframe
    // 50, next keyframe 60 and stamp 5 * 1000 - 2 = 4998. Frames past the end still map to the
    // last entry.
    for (const Case& c : cases) {
        const SeekTableEntry* e = seekTableFind(table, c.frame);
        ASSERT_NE(e, nullptr) << c.frame;
        EXPECT_EQ(e->keyframeID, c.key) << c.frame;
        EXPECT_EQ(e->nextKeyframeID, c.next) << c.frame;
        EXPECT_EQ(e->timestamp, c.stamp) << c.frame;
    }
    EXPECT_EQ(seekTableFind(table, -1), nullptr);
    seekTableDestroy(&table);
    EXPECT_EQ(table, nullptr);
}

// Keyframe and stamp must both rise strictly over the last entry, and a negative keyframe is
// refused. Only {3, 6} qualifies, and adding it sets the first entry's nextKeyframeID to 3.
TEST(SeekTable, RefusesStampsThatDoNotIncrease)
{
    SeekTable* table = nullptr;
    ASSERT_EQ(seekTableCreate(&table, 4), 0);
    ASSERT_EQ(seekTableAdd(table, 0, 5), 0);
    struct Case {
        int64_t key, stamp;
        int check;
    } cases[] = {{0, 6, 0}, {3, 5, 0}, {3, 4, 0}, {-1, 9, 0}, {3, 6, 1}};
    for (const Case& c : cases) {
        if (c.key >= 0) {
            EXPECT_EQ(seekTableCheck(table, c.key, c.stamp), c.check) << c.key << " " << c.stamp;
        }
        EXPECT_EQ(seekTableAdd(table, c.key, c.stamp) == 0, c.check == 1) << c.key << " " << c.stamp;
    }
    EXPECT_EQ(table->size, 2);
    EXPECT_EQ(table->entries[0].nextKeyframeID, 3);
    seekTableDestroy(&table);
    EXPECT_LT(seekTableCreate(&table, 0), 0);
}

TEST(FrameCache, KeepsTheLastFramesBySlot)
{
    FrameCache* cache = nullptr;
    EXPECT_LT(frameCacheCreate(&cache, 0), 0);
    EXPECT_LT(frameCacheCreate(&cache, 1024), 0);
    // The capacity must lie between the two refused values 0 and 1024.
    ASSERT_EQ(frameCacheCreate(&cache, 4), 0);
    for (int64_t id = 0; id < 6; ++id) {
        // Each frame is acquired, filled (av_frame_get_buffer needs width, height and format set
        // first) and then committed before the next acquisition.
        AVFrame* f = frameCacheAcquire(cache, id);
        f->width = static_cast<int>(id + 100);
        f->format = 0;
        f->height = 2;
        ASSERT_EQ(av_frame_get_buffer(f, 0), 0);
        frameCacheCommit(cache);
    }
    // 4 and 5 displaced 0 and 1; 2 to 5 remain.
    for (int64_t id = 0; id < 8; ++id) {
        AVFrame* f = frameCacheFind(cache, id);
        EXPECT_EQ(f != nullptr, id >= 2 && id <= 5) << id;
        if (f) {
            EXPECT_EQ(f->width, id + 100);
        }
    }
    // A released acquisition changes nothing.
    frameCacheAcquire(cache, 9);
    // Release drops the pending acquisition without touching the committed frames.
    frameCacheRelease(cache);
    EXPECT_EQ(frameCacheFind(cache, 9), nullptr);
    EXPECT_NE(frameCacheFind(cache, 5), nullptr);
    frameCacheClear(cache);
    EXPECT_EQ(frameCacheFind(cache, 5), nullptr);
    frameCacheDestroy(&cache);
    EXPECT_EQ(cache, nullptr);
}

}
