// Simplify, dilate and erode over the time-line selection.
#include "tests/player/tools/ToolTestSupport.h"

#include "project/FrameCommand.h"

using namespace ombrelix;
using namespace ombrelix::test;

namespace {

class SelectionFiltersTest : public ToolFixture {
public:
    // Fixture with 24 frames, so the selection spans can reach frame 23.
    SelectionFiltersTest() : ToolFixture(24) {}
};

}

// The selection is given as 20..10; the command must still cover frames 10 to 20 and find the
// masks at 12, 15 and 18.
TEST_F(SelectionFiltersTest, OneGroupOverTheMasksOfTheSelection)
{
    for (int f : {12, 15, 18})
        AddRectMask(1, f, 20, 15, 30, 20);
    panel.selFirst = 20;   // either order
    panel.selLast = 10;
    Show(5);
    canvas->SimplifySelection(1.0f, 3);
    std::vector<SentCommand> edits;
    for (const SentCommand& c : host.sent)
        if (c.code == FRAMECMD_MASK_EDITED)
            edits.push_back(c);
    ASSERT_EQ(edits.size(), 3u);
    // Each edit joins its neighbours. The first is grouped only after, the middle one on both
    // sides, the last only before, so all three fall into one undo step.
    const bool flags[3][2] = {{false, true}, {true, true}, {true, false}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(edits[k].frame, 12 + 3 * k);
        EXPECT_EQ(edits[k].groupedBefore, flags[k][0]) << k;
        EXPECT_EQ(edits[k].groupedAfter, flags[k][1]) << k;
    }
    // The canvas visits other frames while editing but ends back on frame 5.
    EXPECT_EQ(canvas->currentFrame, 5);
    EXPECT_EQ(Steps(), 1);
    // The busy state is set once and then cleared.
    EXPECT_EQ(canvas->busy, (std::vector<bool>{true, false}));
}

TEST_F(SelectionFiltersTest, DilateAndErodeChangeEveryMaskInOneUndo)
{
    for (int f : {2, 3, 4})
        AddRectMask(1, f, 20, 15, 30, 20);
    panel.selFirst = 0;
    panel.selLast = 23;
    Show(3);
    // All three rectangles are equal, so frame 2's area is the reference for every frame.
    const int area = Area(1, 2);
    canvas->DilateSelection();
    for (int f : {2, 3, 4})
        EXPECT_GT(Area(1, f), area) << f;
    canvas->ErodeSelection();
    canvas->ErodeSelection();
    for (int f : {2, 3, 4})
        EXPECT_LT(Area(1, f), area) << f;
    // Each of the three filter calls makes its own step, and three undos restore the original
    // area.
    EXPECT_EQ(Steps(), 3);
    ASSERT_TRUE(journal.Undo(*model));
    ASSERT_TRUE(journal.Undo(*model));
    ASSERT_TRUE(journal.Undo(*model));
    EXPECT_EQ(Area(1, 3), area);
}

TEST_F(SelectionFiltersTest, AMaskThatErodesAwayGoesAloneWithoutAQuestion)
{
    AddRectMask(1, 4, 20, 15, 30, 20);
    // A 3 x 3 square vanishes under one erosion.
    AddRectMask(1, 6, 20, 15, 3, 3);   // too small to survive
    AddRectMask(1, 8, 20, 15, 30, 20);
    panel.selFirst = 4;
    panel.selLast = 8;
    Show(4);
    canvas->ErodeSelection();
    // No confirmation is asked when erosion removes a mask.
    EXPECT_TRUE(prompter.questions.empty());
    EXPECT_TRUE(model->HasMask(1, 4));
    EXPECT_FALSE(model->HasMask(1, 6));
    EXPECT_TRUE(model->HasMask(1, 8));
    EXPECT_EQ(Steps(), 1);
    ASSERT_TRUE(journal.Undo(*model));
    EXPECT_TRUE(model->HasMask(1, 6));
    // Undo brings the small square back whole: xMax is 20 + 3 = 23.
    EXPECT_EQ(Box(1, 6).xMax, 23);
    // A locked layer is left alone.
    model->SetLayerLocked(1, true);
    // Cleared, so an empty list shows that the dilate on the locked layer sent nothing.
    host.sent.clear();
    canvas->DilateSelection();
    EXPECT_TRUE(host.sent.empty());
}
