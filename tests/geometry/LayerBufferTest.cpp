// The per-layer work buffers: sizes, a clean start, lookup by layer id and the reuse of
// a re-created layer's buffer.
#include <algorithm>

#include <gtest/gtest.h>

#include "geometry/LayerBuffer.h"

namespace {

bool AllZero(const LayerBuffer& b)
{
    return cv::countNonZero(b.paintCanvas) == 0 && cv::countNonZero(b.strokeCanvas) == 0
           && cv::countNonZero(b.maskImage) == 0
           && std::all_of(b.maskBytes.begin(), b.maskBytes.end(), [](auto v) { return v == 0; })
           && std::all_of(b.strokeBytes.begin(), b.strokeBytes.end(), [](auto v) { return v == 0; });
}

} // namespace

TEST(LayerBuffer, StartsZeroedAtFrameSize)
{
    struct Case { int w, h; };
    for (const Case& c : {Case{37, 21}, Case{1, 1}, Case{0, 5}, Case{-3, 4}}) {
        LayerBuffer b(c.w, c.h);
        const int w = std::max(c.w, 0), h = std::max(c.h, 0);
        EXPECT_EQ(b.Width(), w);
        EXPECT_EQ(b.Height(), h);
        for (const cv::Mat* m : {&b.paintCanvas, &b.strokeCanvas, &b.maskImage}) {
            EXPECT_EQ(m->type(), CV_8UC1);
            EXPECT_EQ(m->cols, w);
            EXPECT_EQ(m->rows, h);
        }
        EXPECT_EQ(b.maskBytes.size(), static_cast<std::size_t>(w * h));
        EXPECT_EQ(b.strokeBytes.size(), static_cast<std::size_t>(w * h));
        EXPECT_TRUE(AllZero(b));
        EXPECT_TRUE(b.contourPoints.empty());
    }
}

TEST(LayerBufferSet, FindAndAdd)
{
    LayerBufferSet set(40, 30);
    EXPECT_EQ(set.Count(), 0u);
    EXPECT_EQ(set.alphaMap.size(), 40u * 30u); // held even with no layer
    EXPECT_TRUE(std::all_of(set.alphaMap.begin(), set.alphaMap.end(), [](float v) { return v == 0; }));
    EXPECT_EQ(set.Find(3), nullptr);

    LayerBuffer* a = set.Add(3);
    LayerBuffer* b = set.Add(5, 40, 30);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, a);
    EXPECT_EQ(a->objectId, 3);
    EXPECT_EQ(a->Width(), 40);
    EXPECT_EQ(a->Height(), 30);
    EXPECT_EQ(set.Find(3), a);
    EXPECT_EQ(set.Find(5), b);
    EXPECT_EQ(set.Find(4), nullptr);
    EXPECT_EQ(set.buffers.front().get(), a); // creation order

    // A deleted layer re-created with its old id gets its old buffer back, contents and
    // all, instead of a second buffer that the lookup would never return.
    a->maskBytes[7] = 255;
    a->paintCanvas.at<std::uint8_t>(2, 3) = 9;
    a->strokeCanvas.at<std::uint8_t>(4, 5) = 7;
    EXPECT_EQ(a->strokeBytes[4 * 40 + 5], 7);  // the canvas is a view of the bytes
    EXPECT_EQ(set.Add(3), a);
    EXPECT_EQ(set.Count(), 2u);
    EXPECT_EQ(a->maskBytes[7], 255);
    // Asked for at another size, it is reallocated in place, zeroed.
    EXPECT_EQ(set.Add(3, 20, 10), a);
    EXPECT_EQ(a->Width(), 20);
    EXPECT_EQ(a->Height(), 10);
    EXPECT_TRUE(AllZero(*a));
    EXPECT_EQ(set.Count(), 2u);
}
