// The brush: strokes, erasing, and what the release makes of the bitmap.
#include "tests/player/tools/ToolTestSupport.h"

#include "project/FrameCommand.h"

using namespace ombrelix;
using namespace ombrelix::test;

namespace {

class BrushToolTest : public ToolFixture {
public:
    BrushToolTest() : ToolFixture(6) {}
};

}

TEST_F(BrushToolTest, AStrokeOnAnEmptyFrameMakesAKeyMask)
{
    Show(0);
    Press(20, 30);
    // The new mask is announced at the press.
    ASSERT_EQ(Codes(), (std::vector<int>{FRAMECMD_MASK_DRAWN}));
    EXPECT_FALSE(host.sent[0].groupedBefore);
    EXPECT_TRUE(host.sent[0].groupedAfter);
    for (int x = 21; x <= 50; ++x)
        Drag(static_cast<float>(x), 30);
    Release(50, 30);
    EXPECT_EQ(Codes(), (std::vector<int>{FRAMECMD_MASK_DRAWN, FRAMECMD_MASK_EDITED}));
    const BoundingBox b = Box(1, 0);
    EXPECT_NEAR(b.xMin, 17, 1);
    EXPECT_NEAR(b.xMax, 53, 1);
    EXPECT_NEAR(b.yMin, 27, 1);
    EXPECT_NEAR(b.yMax, 33, 1);
    EXPECT_FALSE(canvas->tools.brushPainting);
    EXPECT_FALSE(VertexList::painting);
}

TEST_F(BrushToolTest, APressThatPaintsNothingLastingRemovesTheMaskAgain)
{
    canvas->settings.brushRadius = 0;   // a one-pixel dot: too small for a polygon
    Show(0);
    Click(20, 30);
    EXPECT_FALSE(model->HasMask(1, 0));
    ASSERT_GE(host.sent.size(), 2u);
    EXPECT_EQ(host.sent[1].code, FRAMECMD_DELETE_MASKS);
    EXPECT_TRUE(host.sent[1].rangeGiven);
    // The mask came and went within the press: the journal keeps nothing of it.
    EXPECT_EQ(Steps(), 0);
    EXPECT_FALSE(journal.Undo(*model));
    EXPECT_FALSE(model->HasMask(1, 0));
}

TEST_F(BrushToolTest, OnlyTheLargestRegionSurvivesTheRelease)
{
    AddRectMask(1, 0, 10, 10, 20, 20);
    Show(0);
    const int before = Area(1, 0);
    // A small blob apart from the mask vanishes.
    Press(60, 45);
    Release(60, 45);
    EXPECT_EQ(Area(1, 0), before);
    EXPECT_EQ(Box(1, 0).xMax, 30);
    // A blob larger than the mask replaces it.
    canvas->settings.brushRadius = 14;
    Press(60, 40);
    Release(60, 40);
    EXPECT_GT(Box(1, 0).xMin, 40);
}

TEST_F(BrushToolTest, ErasingEverythingDeletesThisFramesMaskOnly)
{
    for (int f = 0; f < 4; ++f)
        AddRectMask(1, f, 20, 20, 8, 8);
    panel.selFirst = 0;   // the time line spans four frames with masks
    panel.selLast = 3;
    Show(2);
    canvas->settings.brushRadius = 10;
    RightPress(24, 24);
    RightRelease(24, 24);
    EXPECT_FALSE(model->HasMask(1, 2));
    for (int f : {0, 1, 3})
        EXPECT_TRUE(model->HasMask(1, f)) << f;
    EXPECT_TRUE(prompter.questions.empty());
    EXPECT_EQ(Steps(), 1);
    // The deletion keeps the polygon it had, so undo brings it back whole.
    ASSERT_TRUE(journal.Undo(*model));
    EXPECT_EQ(Box(1, 2).xMax, 28);
    EXPECT_EQ(model->GetMaskPolygon(1, 2)->GetCount(), 4);
}

TEST_F(BrushToolTest, PartialErasingKeepsTheRestAndNeverCreatesAMask)
{
    AddRectMask(1, 0, 10, 10, 40, 20);
    Show(0);
    RightPress(25, 8);
    for (int y = 9; y <= 32; ++y)
        RightDrag(25, static_cast<float>(y));
    RightRelease(25, 32);
    // The cut splits the mask; the larger part (the right one) stays.
    const BoundingBox b = Box(1, 0);
    EXPECT_GE(b.xMin, 27);
    EXPECT_EQ(b.xMax, 50);
    // A right press where the layer has no mask does nothing.
    host.sent.clear();
    Show(1);
    RightPress(30, 20);
    RightRelease(30, 20);
    EXPECT_TRUE(host.sent.empty());
    EXPECT_FALSE(model->HasMask(1, 1));
}

TEST_F(BrushToolTest, ThePressFindsTheDeepestLayersMaskAmongManyLayers)
{
    // More layers with a mask on the frame than a list of 128 would hold; the deepest
    // layer is the one edited.
    constexpr int kLayers = 130;
    AddRectMask(1, 0, 10, 10, 20, 20);
    for (int id = 2; id <= kLayers; ++id)
        AddLayer(id, id - 1, {0}, 10, 10, 20, 20);
    panel.selected = kLayers;
    ASSERT_EQ(model->FindLayer(kLayers)->depth, kLayers - 1);
    Show(0);
    ASSERT_NE(canvas->selectedMask, nullptr);
    EXPECT_EQ(canvas->selectedMask, model->GetMaskPolygon(kLayers, 0));
    Press(30, 20);
    Drag(34, 20);
    Release(34, 20);
    for (const SentCommand& c : host.sent)
        EXPECT_NE(c.code, FRAMECMD_MASK_DRAWN);
    for (const auto& step : journal.steps)
        for (const JournalRecord& r : step)
            EXPECT_NE(r.kind, JournalRecord::MaskDeleted) << "the layer's mask was replaced";
    EXPECT_GT(Box(kLayers, 0).xMax, 30);
    EXPECT_EQ(Box(kLayers, 0).xMin, 10);
}
