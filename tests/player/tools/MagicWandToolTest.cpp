// The magic wand on the canvas: adding and removing regions of similar colour.
#include "tests/player/tools/ToolTestSupport.h"

#include "project/FrameCommand.h"

using namespace ombrelix;
using namespace ombrelix::test;

namespace {

class MagicWandToolTest : public ToolFixture {
public:
    void SetUp() override
    {
        ToolFixture::SetUp();
        // A dark 20 x 16 block at (10, 10) and a lighter one touching its right side.
        auto paint = [this](int x0, int y0, int w, int h, std::uint8_t v) {
            for (int y = y0; y < y0 + h; ++y)
                for (int x = x0; x < x0 + w; ++x)
                    for (int c = 0; c < 3; ++c)
                        canvas->workingFrame[3 * static_cast<std::size_t>(y * W + x) + c] = v;
        };
        paint(10, 10, 20, 16, 20);
        paint(30, 10, 20, 16, 45);
        canvas->settings.currentTool = TOOL_MAGIC_WAND;
        canvas->settings.wandSensitivity = 10;
    }
};

}

TEST_F(MagicWandToolTest, AFillBecomesTheMaskAndADragAddsMore)
{
    Show(0);
    Press(15, 15);
    ASSERT_EQ(Codes().front(), FRAMECMD_MASK_DRAWN);
    Release(15, 15);
    BoundingBox b = Box(1, 0);
    EXPECT_EQ(b.xMin, 10);
    EXPECT_EQ(b.xMax, 29);
    EXPECT_EQ(b.yMax, 25);
    // Pressing and dragging onto the lighter block fills it too.
    Press(15, 15);
    Drag(35, 15);
    Release(35, 15);
    b = Box(1, 0);
    EXPECT_EQ(b.xMax, 49);
    EXPECT_EQ(Steps(), 2);
}

TEST_F(MagicWandToolTest, RightPressRemovesAndNeverCreates)
{
    Show(0);
    RightPress(15, 15);
    RightRelease(15, 15);
    EXPECT_TRUE(host.sent.empty());
    AddRectMask(1, 0, 20, 12, 35, 12);
    Show(0);
    RightPress(25, 15);   // takes the dark block's part out of the mask
    RightRelease(15, 15);
    const BoundingBox b = Box(1, 0);
    EXPECT_GE(b.xMin, 29);
    EXPECT_EQ(b.xMax, 55);
    // Outside the frame the wand does nothing.
    host.sent.clear();
    Press(-5, 10);
    Release(-5, 10);
    RightPress(90, 10);
    RightRelease(90, 10);
    for (const SentCommand& c : host.sent)
        EXPECT_NE(c.code, FRAMECMD_MASK_DRAWN);
    EXPECT_EQ(Box(1, 0).xMax, 55);
}
