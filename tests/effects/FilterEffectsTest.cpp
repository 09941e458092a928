/*
 * Calls the filter functions directly on an EffectJob built by JobFixture, without the renderer.
 * The fixture's crop gives each column its own colour, its mask is full and its box covers the
 * crop; the job reads its parameters through a slot pointer into the fixture's layer, so Set may
 * be called after construction.
 */
#include "effects/FilterEffects.h"

#include <gtest/gtest.h>

#include "RenderFixture.h"

namespace ombrelix {
namespace {

// A job on a crop whose every column has its own colour.
struct JobFixture {
    std::unique_ptr<VO> layer;
    EffectJob job;

    JobFixture(int effectId, int width, int height)
    {
        layer = fixtures::LayerWith(1, effectId);
        job.crop.create(height, width, CV_8UC3);
        for (int x = 0; x < width; ++x)
            job.crop.col(x).setTo(cv::Scalar(x % 256, (x * 7) % 256, 255 - x % 256));
        job.mask = cv::Mat(height, width, CV_8UC1, cv::Scalar(255));
        job.box = cv::Rect(0, 0, width, height);
        job.frameWidth = width;
        job.frameHeight = height;
        // Points into the layer the fixture owns, which stays alive as long as the fixture.
        job.slot = &layer->slots[static_cast<std::size_t>(effectId)];
    }
    void Set(int position, int value)
    {
        layer->slots[static_cast<std::size_t>(job.slot->id)].params[static_cast<std::size_t>(position)].value = value;
    }
    // The number of runs of equal pixels along the first row.
    int ColumnBlocks() const
    {
        int blocks = 1;
        for (int x = 1; x < job.crop.cols; ++x)
            if (job.crop.at<cv::Vec3b>(0, x) != job.crop.at<cv::Vec3b>(0, x - 1))
                ++blocks;
        return blocks;
    }
};

TEST(Pixelize, ShrinksToTheRoundedNumberOfBlocks)
{
    struct Case {
        int width, size, blocks;
    } cases[] = {{129, 10, 13}, {129, 50, 3}, {135, 10, 14}, {200, 7, 29}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " / " << c.size);
        JobFixture f(EFFECT_PIXELIZE, c.width, 129);
        f.Set(7, c.size);
        EXPECT_TRUE(ApplyPixelize(f.job));
        EXPECT_EQ(f.ColumnBlocks(), c.blocks);
    }
    JobFixture one(EFFECT_PIXELIZE, 129, 129);
    const cv::Mat before = one.job.crop.clone();
    one.Set(7, 1);
    // A block size of 1 leaves every pixel as it was.
    ApplyPixelize(one.job);
    EXPECT_EQ(cv::norm(before, one.job.crop, cv::NORM_INF), 0.0);
}

TEST(Flip, BothBoxesClearProduceNothing)
{
    JobFixture f(EFFECT_FLIP, 130, 129);
    f.Set(7, 0);
    f.Set(8, 0);
    const cv::Mat before = f.job.crop.clone();
    // Both flip positions cleared: the function reports no change and leaves the crop as it was.
    EXPECT_FALSE(ApplyFlip(f.job));
    EXPECT_EQ(cv::norm(before, f.job.crop, cv::NORM_INF), 0.0);
}

TEST(Zoom, FullSizeWithoutShiftReproducesTheCrop)
{
    JobFixture f(EFFECT_ZOOM, 140, 129);
    f.Set(7, 100);
    f.Set(8, 0);
    const cv::Mat before = f.job.crop.clone();
    EXPECT_TRUE(ApplyZoom(f.job));
    EXPECT_EQ(cv::norm(before, f.job.crop, cv::NORM_INF), 0.0);
}

TEST(Zoom, EnlargedMaskMovesTheBoxAndIsCutAtTheBorderedFrame)
{
    JobFixture f(EFFECT_ZOOM, 140, 130);
    f.job.box = cv::Rect(200, 100, 140, 130);
    f.job.frameWidth = 320;   // bordered: 448 x 368
    f.job.frameHeight = 240;
    f.Set(7, 200);
    f.Set(9, 100);
    EXPECT_TRUE(ApplyZoom(f.job));
    // Centre (269.5, 164.5): X = (200 - 269.5) * 2 + 269.5 + 0.5 = 131, Y = 36.
    EXPECT_EQ(f.job.box.x, 231);
    EXPECT_EQ(f.job.box.y, 36);
    // The bordered width is 320 + 128 = 448, and 231 + 280 would pass it, so the width is cut to
    // 217.
    EXPECT_EQ(f.job.box.width, 448 - 231);
    // 36 + 260 = 296 stays inside the bordered height 368, so the full doubled height remains.
    EXPECT_EQ(f.job.box.height, 260);
    EXPECT_EQ(f.job.crop.size(), f.job.box.size());
    EXPECT_EQ(f.job.mask.size(), f.job.box.size());
}

}
}
