// The Mask and Interpolation commands and the tool buttons.
#include "tests/player/tools/ToolTestSupport.h"

#include "player/ModelMaskSource.h"
#include "project/FrameCommand.h"

using namespace ombrelix;
using namespace ombrelix::test;

namespace {

class MaskCommandsTest : public ToolFixture {
public:
    MaskCommandsTest() : ToolFixture(8) {}
};

}

TEST_F(MaskCommandsTest, CopySelectAllPasteFillsEveryFrameAsOneGroup)
{
    AddRectMask(1, 2, 20, 15, 30, 20);
    AddRectMask(1, 5, 5, 5, 10, 10);
    Show(2);
    canvas->RunCommand(101);   // copy
    ASSERT_TRUE(canvas->maskClipboard);
    canvas->RunCommand(7);     // select all frames
    EXPECT_EQ(panel.selFirst, 0);
    EXPECT_EQ(panel.selLast, 7);
    host.sent.clear();
    canvas->RunCommand(102);   // paste
    // One question, since masks would be replaced; then a copy on every frame.
    EXPECT_EQ(prompter.questions.size(), 1u);
    for (int f = 0; f < 8; ++f) {
        ASSERT_TRUE(model->HasMask(1, f)) << f;
        EXPECT_EQ(Box(1, f).xMin, 20) << f;
    }
    std::vector<SentCommand> pairs;
    for (const SentCommand& c : host.sent)
        if (c.code == FRAMECMD_MASK_DRAWN || c.code == FRAMECMD_MASK_EDITED)
            pairs.push_back(c);
    ASSERT_EQ(pairs.size(), 16u);
    for (int f = 0; f < 8; ++f) {
        const SentCommand& drawn = pairs[2 * f];
        const SentCommand& edited = pairs[2 * f + 1];
        EXPECT_EQ(drawn.code, FRAMECMD_MASK_DRAWN);
        EXPECT_EQ(drawn.frame, f);
        EXPECT_EQ(drawn.groupedBefore, f != 0);
        EXPECT_TRUE(drawn.groupedAfter);
        EXPECT_EQ(edited.code, FRAMECMD_MASK_EDITED);
        EXPECT_TRUE(edited.groupedBefore);
        EXPECT_EQ(edited.groupedAfter, f != 7);
    }
    EXPECT_EQ(Steps(), 1);
    ASSERT_TRUE(journal.Undo(*model));
    EXPECT_FALSE(model->HasMask(1, 0));
    EXPECT_EQ(Box(1, 5).xMin, 5);
}

TEST_F(MaskCommandsTest, PasteRefusedChangesNothing)
{
    AddRectMask(1, 2, 20, 15, 30, 20);
    AddRectMask(1, 5, 5, 5, 10, 10);
    Show(2);
    canvas->RunCommand(101);
    panel.selFirst = 0;
    panel.selLast = 6;
    prompter.answer = Prompter::Answer::No;
    host.sent.clear();
    canvas->RunCommand(102);
    EXPECT_EQ(prompter.questions.size(), 1u);
    EXPECT_TRUE(host.sent.empty());
    EXPECT_FALSE(model->HasMask(1, 0));
    EXPECT_EQ(Box(1, 5).xMin, 5);
    EXPECT_EQ(Steps(), 0);
}

TEST_F(MaskCommandsTest, SelectAllLeavesTheClipboardAlone)
{
    AddRectMask(1, 2, 20, 15, 30, 20);
    AddRectMask(1, 3, 5, 5, 10, 10);
    Show(2);
    canvas->RunCommand(101);
    Show(3);
    canvas->RunCommand(7);
    ASSERT_TRUE(canvas->maskClipboard);
    EXPECT_EQ(canvas->maskClipboard->GetBoundingBox().xMin, 20);
}

TEST_F(MaskCommandsTest, CutDeleteAndTheirSpanRules)
{
    for (int f : {0, 3, 6})
        AddRectMask(1, f, 10 + f, 10, 20, 20);
    ASSERT_TRUE(model->Interpolate(1, 1, 0, 3, false));
    struct Case {
        int command, frame, selFirst, selLast;
        bool removes;
    } cases[] = {
        {6, 1, 1, 1, false},   // cut on an interpolated frame
        {6, 0, 0, 0, false},   // cut on a span's first key
        {6, 3, 3, 3, false},   // ... or its last
        {8, 0, 0, 0, false},   // delete on a span start
        {8, 6, 2, 6, false},   // the selection holds an interpolated mask
        {8, 3, 3, 3, true},    // the right key of a span alone
    };
    for (const Case& c : cases) {
        panel.selFirst = c.selFirst;
        panel.selLast = c.selLast;
        Show(c.frame);
        canvas->RunCommand(c.command);
        EXPECT_EQ(model->HasMask(1, c.frame), !c.removes) << c.command << " on " << c.frame;
    }
    // Cut copies the mask before it goes.
    panel.selFirst = panel.selLast = 6;
    Show(6);
    canvas->RunCommand(6);
    EXPECT_FALSE(model->HasMask(1, 6));
    ASSERT_TRUE(canvas->maskClipboard);
    EXPECT_EQ(canvas->maskClipboard->GetBoundingBox().xMin, 16);
}

TEST_F(MaskCommandsTest, InterpolateAndRemoveInterpolation)
{
    AddRectMask(1, 1, 10, 10, 20, 20);
    AddRectMask(1, 5, 30, 10, 20, 20);
    Show(0);
    canvas->RunCommand(103);   // a key mask on one side only: nothing
    EXPECT_FALSE(model->IsInterpolated(1, 0));
    Show(3);
    canvas->RunCommand(103);
    EXPECT_TRUE(model->IsInterpolated(1, 3));
    EXPECT_EQ(panel.rowRepaints, 1);
    EXPECT_EQ(Steps(), 1);
    Show(1);
    canvas->RunCommand(104);   // on a key mask: nothing
    EXPECT_TRUE(model->IsInterpolated(1, 2));
    Show(2);
    canvas->RunCommand(104);
    EXPECT_FALSE(model->IsInterpolated(1, 2));
    EXPECT_TRUE(model->HasMask(1, 1));
    EXPECT_TRUE(model->HasMask(1, 5));
    EXPECT_EQ(canvas->GetSelectedMask(), nullptr);
    EXPECT_EQ(Steps(), 2);
}

TEST_F(MaskCommandsTest, InterpolationCommandsLeaveTheCanvasHoldingAndShowingTheFrame)
{
    // Right after the command, before any paint, the canvas holds the masks the frame now
    // has (no polygon the command freed) and has asked to be repainted.
    AddRectMask(1, 1, 10, 10, 20, 20);
    AddRectMask(1, 5, 30, 10, 20, 20);
    struct Case {
        const char* name;
        int command;
        bool maskAfter;
    };
    const Case cases[] = {
        {"interpolate", 103, true},
        {"remove interpolation", 104, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Show(3);  // the masks as the last paint loaded them
        const int repaints = canvas->repaints;
        canvas->RunCommand(c.command);
        ASSERT_EQ(model->HasMask(1, 3), c.maskAfter);
        ModelMaskSource source(model.get());
        FrameMaskSet fresh;
        fresh.Load(source, 3, 1);
        EXPECT_EQ(canvas->frameMasks.Count(), fresh.Count());
        for (int i = 0; i < std::min(fresh.Count(), canvas->frameMasks.Count()); ++i)
            EXPECT_EQ(canvas->frameMasks[i], fresh[i]) << "mask " << i;
        EXPECT_EQ(canvas->GetSelectedMask(), fresh.Selected());
        EXPECT_EQ(canvas->GetSelectedMask() != nullptr, c.maskAfter);
        EXPECT_GT(canvas->repaints, repaints);
    }
}

TEST_F(MaskCommandsTest, ToolButtonsChooseTheTool)
{
    const int buttons[][2] = {{117, TOOL_BRUSH},     {118, TOOL_MOVE_RESIZE}, {119, TOOL_VERTEX},
                              {120, TOOL_SCISSORS},  {123, TOOL_MAGIC_WAND},  {124, TOOL_ROTATION},
                              {127, TOOL_RECTANGLE}, {128, TOOL_ELLIPSE}};
    for (const auto& b : buttons) {
        canvas->RunCommand(b[0]);
        EXPECT_EQ(canvas->settings.currentTool, b[1]) << b[0];
    }
    canvas->RunCommand(125);   // erode: the panel's own; only the cursor is refreshed
    EXPECT_EQ(canvas->settings.currentTool, TOOL_ELLIPSE);
    EXPECT_EQ(canvas->cursor, ToolCursor::Ellipse);
}
