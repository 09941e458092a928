// The vertex tool: polygons drawn point by point, vertices dragged, inserted and deleted.
#include "tests/player/tools/ToolTestSupport.h"

#include <cmath>

#include "project/FrameCommand.h"

using namespace ombrelix;
using namespace ombrelix::test;

namespace {

class VertexToolTest : public ToolFixture {
public:
    VertexToolTest() : ToolFixture(3) {}
    void SetUp() override
    {
        ToolFixture::SetUp();
        canvas->settings.currentTool = TOOL_VERTEX;
        canvas->settings.vertexHotRadius = 5;   // closing radius 6.5 at zoom 1
    }
};

}

TEST_F(VertexToolTest, ClickingNearTheFirstPointClosesThePolygon)
{
    Show(0);
    for (auto [x, y] : {std::pair{10, 10}, {50, 10}, {50, 40}})
        Click(static_cast<float>(x), static_cast<float>(y));
    EXPECT_TRUE(canvas->tools.polygonDrawing);
    EXPECT_FALSE(canvas->tools.constructionIdle);
    EXPECT_EQ(canvas->polygonCount, 3);
    EXPECT_TRUE(host.sent.empty());
    Click(13, 12);   // within the closing radius of (10, 10)
    EXPECT_EQ(Codes(), (std::vector<int>{FRAMECMD_MASK_DRAWN, FRAMECMD_MASK_EDITED}));
    EXPECT_FALSE(canvas->tools.polygonDrawing);
    EXPECT_TRUE(canvas->tools.constructionIdle);
    ASSERT_TRUE(model->HasMask(1, 0));
    EXPECT_EQ(model->GetMaskPolygon(1, 0)->GetCount(), 3);

}

TEST_F(VertexToolTest, BeforeThreePointsAClickNearTheFirstAddsAPoint)
{
    // A small object: every click lands within the closing radius of the first one.
    Show(1);
    Click(10, 10);
    Click(14, 10);
    EXPECT_TRUE(canvas->tools.polygonDrawing);
    EXPECT_EQ(canvas->polygonCount, 2);
    Click(12, 14);
    EXPECT_TRUE(canvas->tools.polygonDrawing);
    EXPECT_EQ(canvas->polygonCount, 3);
    EXPECT_TRUE(host.sent.empty());
    // From three points on, the same click closes the polygon into a mask.
    Click(11, 11);
    EXPECT_FALSE(canvas->tools.polygonDrawing);
    EXPECT_TRUE(canvas->tools.constructionIdle);
    ASSERT_TRUE(model->HasMask(1, 1));
    EXPECT_EQ(model->GetMaskPolygon(1, 1)->GetCount(), 3);
    EXPECT_EQ(Codes(), (std::vector<int>{FRAMECMD_MASK_DRAWN, FRAMECMD_MASK_EDITED}));
}

TEST_F(VertexToolTest, RightPressesTakePointsBackAndCancel)
{
    Show(0);
    Click(10, 10);
    Click(40, 10);
    RightPress(0, 0);
    RightRelease(0, 0);
    EXPECT_EQ(canvas->polygonCount, 1);
    RightPress(0, 0);
    RightRelease(0, 0);
    EXPECT_FALSE(canvas->tools.polygonDrawing);
    EXPECT_TRUE(canvas->tools.constructionIdle);
    // Another frame drops a polygon under way.
    Click(10, 10);
    Click(40, 10);
    Show(1);
    EXPECT_FALSE(canvas->tools.polygonDrawing);
    EXPECT_EQ(canvas->polygonCount, 0);
    EXPECT_TRUE(host.sent.empty());
}

TEST_F(VertexToolTest, DragInsertAndDeleteVertices)
{
    AddRectMask(1, 0, 20, 20, 30, 20);   // (20,20) (50,20) (50,40) (20,40)
    Show(0);
    // A press near a vertex drags it.
    Press(49, 21);
    EXPECT_TRUE(canvas->tools.vertexDragging);
    Drag(60, 10);
    Release(60, 10);
    VertexList* m = model->GetMaskPolygon(1, 0);
    ASSERT_EQ(m->GetCount(), 4);
    EXPECT_EQ(Codes().back(), FRAMECMD_MASK_EDITED);
    bool moved = false;
    for (const Vertex& v : *m)
        moved = moved || (v.x == 60 && v.y == 10);
    EXPECT_TRUE(moved);
    for (int i = 0; i < m->GetCount(); ++i)
        EXPECT_FALSE(m->IsSelected(i));
    // With Shift a press near a vertex inserts a new one instead.
    canvas->shift = true;
    Press(20, 30);
    Release(20, 30);
    canvas->shift = false;
    m = model->GetMaskPolygon(1, 0);
    EXPECT_EQ(m->GetCount(), 5);
    // The right button deletes the vertex under the pointer; below three the mask goes,
    // recorded with the polygon it had.
    for (int k = 0; k < 2; ++k) {
        const Vertex v = (*m)[0];
        RightPress(v.x, v.y);
        RightRelease(v.x, v.y);
        m = model->GetMaskPolygon(1, 0);
        ASSERT_NE(m, nullptr);
    }
    EXPECT_EQ(m->GetCount(), 3);
    const int steps = Steps();
    const Vertex last = (*m)[0];
    RightPress(last.x, last.y);
    RightRelease(last.x, last.y);
    EXPECT_FALSE(model->HasMask(1, 0));
    EXPECT_EQ(Steps(), steps + 1);
    ASSERT_TRUE(journal.Undo(*model));
    ASSERT_TRUE(model->HasMask(1, 0));
    EXPECT_EQ(model->GetMaskPolygon(1, 0)->GetCount(), 3);
}

TEST_F(VertexToolTest, HoverHighlightsTheNearestVertex)
{
    AddRectMask(1, 0, 20, 20, 30, 20);
    Show(0);
    Hover(22, 22);
    EXPECT_EQ(canvas->cursor, ToolCursor::MoveVertex);
    const VertexList* m = model->GetMaskPolygon(1, 0);
    int hot = 0;
    for (int i = 0; i < m->GetCount(); ++i)
        hot += m->IsHot(i) ? 1 : 0;
    EXPECT_EQ(hot, 1);
    EXPECT_TRUE(m->IsHot(0));
    Hover(35, 30);
    for (int i = 0; i < m->GetCount(); ++i)
        EXPECT_FALSE(m->IsHot(i));
}

TEST_F(VertexToolTest, APolygonOfManyPointsIsKeptToWhatAFileHolds)
{
    // The construction takes up to kMaxPolygonPoints points and ignores clicks past them;
    // the mask it closes into has no more vertices than a project file keeps, and still
    // has the outline drawn: the first point far left, then a circle on the right (its
    // points 50 and 52 from the centre in turn, so that no two in a row are one pixel).
    Show(0);
    const int total = CanvasEditor::kMaxPolygonPoints + 5;
    Click(-70, -50);
    for (int k = 1; k < total; ++k) {
        const double t = 2.0 * M_PI * k / total;
        const double r = k % 2 ? 50 : 52;
        Click(static_cast<float>(std::lround(100 + r * std::cos(t))),
              static_cast<float>(std::lround(30 + r * std::sin(t))));
    }
    EXPECT_TRUE(canvas->tools.polygonDrawing);
    EXPECT_EQ(canvas->polygonCount, CanvasEditor::kMaxPolygonPoints);
    EXPECT_TRUE(host.sent.empty());
    Click(-69, -49);   // near the first point: closes
    ASSERT_TRUE(model->HasMask(1, 0));
    const VertexList* mask = model->GetMaskPolygon(1, 0);
    EXPECT_GE(mask->GetCount(), 3);
    EXPECT_LE(mask->GetCount(), VertexList::kMaxVertices);
    const BoundingBox b = mask->GetBoundingBox();
    EXPECT_EQ(b.xMin, -69);   // -70 rounded
    EXPECT_EQ(b.yMin, -49);
    EXPECT_NEAR(b.xMax, 151, 1);
    EXPECT_NEAR(b.yMax, 81, 1);
    const JournalRecord& last = journal.steps.back().back();
    ASSERT_EQ(last.kind, JournalRecord::MaskChanged);
    EXPECT_EQ(last.b, mask->GetCount());
    EXPECT_EQ(last.newText, VertexText(*mask));
}
