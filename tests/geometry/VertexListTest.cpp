// Polygon geometry of the masks: rounding, bounds, transforms, orientation and the
// vertex picking and editing that the canvas tools rely on.
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/VertexList.h"

namespace {

// Reads the floats as x, y pairs; the count is half the vector's size, so an unpaired trailing
// value is dropped.
VertexList MakeList(std::vector<float> xy)
{
    return VertexList(nullptr, xy.data(), static_cast<int>(xy.size() / 2));
}

// Lists are compared as whole flat x, y vectors. The packed tests expect this read to leave a
// packed list unpacked.
std::vector<float> Coords(const VertexList& l)
{
    return l.ToPointArray();
}

// Frame size for the operations that read it; restored after each test.
class FrameSize : public ::testing::Test {
protected:
    // frameWidth and frameHeight are static, so every list sees them. Saving them here and
    // restoring them in TearDown keeps the 200 x 100 frame from leaking into other tests.
    void SetUp() override
    {
        savedW_ = VertexList::frameWidth;
        savedH_ = VertexList::frameHeight;
        VertexList::frameWidth = 200;
        VertexList::frameHeight = 100;
    }
    void TearDown() override
    {
        VertexList::frameWidth = savedW_;
        VertexList::frameHeight = savedH_;
    }

private:
    int savedW_ = 0;
    int savedH_ = 0;
};

} // namespace

// The expected values show that rounding adds 0.5 and then truncates toward zero. So -1.2 gives
// -0.7, which becomes 0, and -1.6 gives -1.1, which becomes -1. Both functions saturate at INT_MAX
// and INT_MIN outside the int range, and both map NaN to 0.
TEST(Rounding, PixelOfCoordinate)
{
    struct Case { double v; int rounded; int truncated; };
    const Case cases[] = {
        {3.5, 4, 3}, {3.49, 3, 3}, {-1.2, 0, -1}, {-1.6, -1, -1}, {-0.5, 0, 0},
        {0.0, 0, 0}, {1e6, 1000000, 1000000}, {1e12, INT_MAX, INT_MAX},
        {-1e12, INT_MIN, INT_MIN}, {std::nan(""), 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RoundCoordinate(c.v), c.rounded) << c.v;
        EXPECT_EQ(TruncateCoordinate(c.v), c.truncated) << c.v;
    }
}

TEST(VertexListGeometry, BoundingBoxAndCentre)
{
    // Boxes are braced as xMin, yMin, yMax, xMax, the order the checks below read them in.
    struct Case { std::vector<float> xy; BoundingBox box; float cx, cy; };
    const Case cases[] = {
        {{}, {0, 0, 0, 0}, 0, 0},
        {{-1.2f, 3.5f}, {0, 4, 4, 0}, 0, 4},
        {{-1.6f, 2.4f, 5.5f, 9.49f}, {-1, 2, 9, 6}, 2, 5},
        // -4 + 0.5 truncates toward zero to -3; sums are halved toward zero too:
        // (-3 + 0) / 2 = -1, not -2.
        {{-4.f, -4.f, 0.f, 0.f}, {-3, -3, 0, 0}, -1, -1},
        {{1e6f, -1e6f, 10.f, 10.f}, {10, -999999, 10, 1000000}, 500005, -499994},
    };
    for (const Case& c : cases) {
        VertexList l = MakeList(c.xy);
        BoundingBox b = l.GetBoundingBox();
        EXPECT_EQ(b.xMin, c.box.xMin);
        EXPECT_EQ(b.yMin, c.box.yMin);
        EXPECT_EQ(b.yMax, c.box.yMax);
        EXPECT_EQ(b.xMax, c.box.xMax);
        // Seeding with -99 makes the empty case prove that GetBoxCentre writes zeros rather than
        // leaving the outputs alone.
        float cx = -99, cy = -99;
        l.GetBoxCentre(cx, cy);
        EXPECT_EQ(cx, c.cx);
        EXPECT_EQ(cy, c.cy);
    }
}

// The expectations show a list left untouched when a factor is zero, when it holds one vertex or
// none, or when all its vertices already share one row. For the square, (0, 0) scaled by 2 and 3
// about (5, 5) goes to (5 - 10, 5 - 15) = (-5, -10).
TEST(VertexListGeometry, ScaleAboutRefusesCollapse)
{
    const std::vector<float> square = {0, 0, 10, 0, 10, 10, 0, 10};
    struct Case { std::vector<float> xy; float sx, sy; std::vector<float> expected; };
    const Case cases[] = {
        {square, 2, 3, {-5, -10, 15, -10, 15, 20, -5, 20}},   // about (5, 5)
        {square, 0, 1, square},                                // one column: refused
        {square, 1, 0, square},                                // one row: refused
        {{3, 4}, 2, 2, {3, 4}},                                // one vertex
        {{0, 5, 10, 5, 20, 5}, 2, 2, {0, 5, 10, 5, 20, 5}},   // flat line stays flat
        {{}, 2, 2, {}},
    };
    // Every case scales about the same centre, (5, 5).
    for (const Case& c : cases) {
        VertexList l = MakeList(c.xy);
        l.ScaleAbout(c.sx, c.sy, 5, 5);
        EXPECT_EQ(Coords(l), c.expected);
    }
}

TEST(VertexListGeometry, RotateAffineTranslateRound)
{
    VertexList l = MakeList({10, 0, 0, 10});
    // A quarter turn about the origin takes (10, 0) to (0, 10). A float pi is not exact, so the
    // results are only checked to 1e-5.
    l.Rotate(static_cast<float>(M_PI / 2), 0, 0);
    EXPECT_NEAR(l[0].x, 0, 1e-5);
    EXPECT_NEAR(l[0].y, 10, 1e-5);
    EXPECT_NEAR(l[1].x, -10, 1e-5);
    EXPECT_NEAR(l[1].y, 0, 1e-5);

    // Both new coordinates come from the old x and y.
    VertexList a = MakeList({1, 2});
    // The matrix rows are (0, 1, 10) and (1, 0, 20). So x' = y + 10 = 12 and y' = x + 20 = 21.
    a.ApplyAffine(cv::Matx23f(0, 1, 10, 1, 0, 20));
    EXPECT_EQ(Coords(a), (std::vector<float>{12, 21}));

    VertexList t = MakeList({1.5f, -1.5f, 2.25f, -0.75f});
    t.Translate(1, 1);
    EXPECT_EQ(Coords(t), (std::vector<float>{2.5f, -0.5f, 3.25f, 0.25f}));
    // This uses the same rounding as RoundCoordinate: 2.5 becomes 3, -0.5 becomes 0, 3.25 becomes
    // 3 and 0.25 becomes 0.
    t.RoundVertices();
    EXPECT_EQ(Coords(t), (std::vector<float>{3, 0, 3, 0}));
}

TEST_F(FrameSize, CenterInFrame)
{
    VertexList l = MakeList({0, 0, 10, 0, 10, 20, 0, 20});
    // The box is 0..10 by 0..20, centre (5, 10). Moving that centre to the frame's centre (100,
    // 50) shifts every vertex by (95, 40).
    l.CenterInFrame(); // 200 x 100 frame
    EXPECT_EQ(Coords(l), (std::vector<float>{95, 40, 105, 40, 105, 60, 95, 60}));
    VertexList empty(1, nullptr);
    empty.CenterInFrame();
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(VertexListGeometry, NormalizeOrientation)
{
    // Clockwise on screen (y down): reversed; a second pass keeps it.
    VertexList l = MakeList({0, 0, 10, 0, 10, 10, 0, 10});
    l.SetSelected(0, true);
    l.NormalizeOrientation();
    EXPECT_EQ(Coords(l), (std::vector<float>{0, 10, 10, 10, 10, 0, 0, 0}));
    // Selection flags stay with indices, not with coordinates. Index 0 stays selected even though
    // it now holds (0, 10).
    EXPECT_TRUE(l.IsSelected(0)); // flags stay at their positions
    EXPECT_FALSE(l.IsSelected(3));
    // After one reversal the orientation already counts as correct, so a second call changes
    // nothing.
    l.NormalizeOrientation();
    EXPECT_EQ(Coords(l), (std::vector<float>{0, 10, 10, 10, 10, 0, 0, 0}));

    // Zero area counts as wrongly oriented.
    VertexList flat = MakeList({0, 0, 5, 0, 10, 0});
    flat.NormalizeOrientation();
    EXPECT_EQ(Coords(flat), (std::vector<float>{10, 0, 5, 0, 0, 0}));
}

TEST(VertexListGeometry, CopiesClearFlagsAndColour)
{
    VertexList src = MakeList({1, 2, 3, 4, 5, 6});
    src.SelectAllVertices();
    src.SetHot(1, true);
    src.SetColour(10, 20, 30);
    src.SetObjectId(7);
    src.penX = 3;
    src.penY = 4;
    src.contourCount = 42;
    src.locked = src.hidden = true;

    // A copy keeps the coordinates, object id, pen position and contourCount. It starts with no
    // selected or hot vertex, no colour, and neither locked nor hidden.
    VertexList copy(nullptr, src);
    EXPECT_EQ(Coords(copy), Coords(src));
    for (int i = 0; i < copy.GetCount(); ++i) {
        EXPECT_FALSE(copy.IsSelected(i));
        EXPECT_FALSE(copy.IsHot(i));
    }
    EXPECT_EQ(copy.GetObjectId(), 7);
    EXPECT_EQ(copy.penX, 3);
    EXPECT_EQ(copy.penY, 4);
    EXPECT_EQ(copy.contourCount, 42);
    // Seeding with -1 makes the check fail if GetColour writes nothing.
    int r = -1, g = -1, b = -1;
    copy.GetColour(r, g, b);
    EXPECT_EQ(r + g + b, 0);
    EXPECT_FALSE(copy.locked || copy.hidden);

    VertexList appended = MakeList({9, 9});
    appended.AppendCopies(src);
    EXPECT_EQ(Coords(appended), (std::vector<float>{9, 9, 1, 2, 3, 4, 5, 6}));
    EXPECT_FALSE(appended.IsSelected(2));
    // Appending a list to itself doubles it from 4 to 8 vertices. So the source count is the one
    // taken before the append begins.
    appended.AppendCopies(appended);
    EXPECT_EQ(appended.GetCount(), 8);
}

// Distances are truncated to whole pixels before they are compared. On a tie, the earlier vertex
// wins.
TEST(VertexListPicking, NearestVertex)
{
    // Distances from (0, 0): 2.9 and 2.3 both truncate to 2, so the earlier wins.
    VertexList l = MakeList({2.9f, 0, 2.3f, 0, 50, 50});
    l.SetSelected(2, true);
    // Selecting the nearest vertex also clears any other selection, here the flag on index 2.
    Vertex* v = l.SelectNearestVertex(0, 0);
    ASSERT_EQ(v, &l[0]);
    EXPECT_TRUE(l.IsSelected(0));
    EXPECT_FALSE(l.IsSelected(2));

    l.DeselectAllVertices();
    // With a false flag the radius is not applied, and the selection is left as it was.
    EXPECT_EQ(l.FindNearestVertex(false, 0, 49, 49), &l[2]);
    EXPECT_FALSE(l.IsSelected(2));
    // Truncated distance 2 is not below radius 2.
    EXPECT_EQ(l.FindNearestVertex(true, 2, 0, 0), nullptr);
    // With the flag set, a match must be strictly closer than the radius. A distance of 2 passes
    // radius 3 but fails radius 2.
    EXPECT_EQ(l.FindNearestVertex(true, 3, 0, 0), &l[0]);

    // A list that is either locked or hidden offers no vertex to pick.
    for (bool lockedNotHidden : {true, false}) {
        VertexList m = MakeList({5, 5});
        (lockedNotHidden ? m.locked : m.hidden) = true;
        EXPECT_EQ(m.FindNearestVertex(false, 0, 5, 5), nullptr);
    }
    VertexList empty(0, nullptr);
    EXPECT_EQ(empty.SelectNearestVertex(1, 1), nullptr);
    EXPECT_EQ(empty.FindNearestVertex(false, 0, 1, 1), nullptr);
    // A far-away point does not overflow the distance.
    VertexList far = MakeList({1e30f, 0});
    // The distance here is 2e30, far beyond int. The picker must still return the only vertex.
    EXPECT_EQ(far.SelectNearestVertex(-1e30f, 0), &far[0]);
}

TEST(VertexListPicking, SelectInRectAndDelete)
{
    // Rectangle tests compare unrounded coordinates, inclusive at both ends. So x = 10.5 is inside
    // the bound 10.7 and x = 10.8 is not. Likewise x = 2 is inside the bound 2 and x = 1.9 is not.
    VertexList l = MakeList({10.5f, 7, 10.8f, 7, 2, 9, 1.9f, 9, 5, 5});
    l.SelectInRect(10.7f, 5, 2, 9); // corners in any order, inclusive
    const bool expected[] = {true, false, true, false, true};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(l.IsSelected(i), expected[i]) << i;
    }
    // Three of five selected: two would remain, so all go.
    EXPECT_EQ(l.DeleteSelectedVertices(), 0);
    EXPECT_TRUE(l.IsEmpty());

    // Deleting two of five leaves three, a usable outline. The return value is the remaining
    // count.
    VertexList k = MakeList({0, 0, 1, 0, 2, 0, 3, 0, 4, 0});
    k.SetSelected(1, true);
    k.SetSelected(3, true);
    EXPECT_EQ(k.DeleteSelectedVertices(), 3);
    EXPECT_EQ(Coords(k), (std::vector<float>{0, 0, 2, 0, 4, 0}));
    k.SelectAllVertices();
    EXPECT_EQ(k.DeleteSelectedVertices(), 0);
}

namespace {

// The edge-insertion rule written out plainly: walk every pixel of every edge.
int ReferenceInsertPosition(const VertexList& l, float x, float y)
{
    // This helper walks each edge from vertex i to vertex i + 1 with Bresenham steps from the
    // rounded endpoints. The start pixel is skipped and the end pixel is included. A pixel counts
    // only if it is strictly closer than any earlier one. The first bound is frameWidth +
    // frameHeight, 300 under the fixture. So ties keep the earlier edge, and clicks farther than
    // that bound give -1.
    const int n = l.GetCount();
    float best = static_cast<float>(VertexList::frameWidth + VertexList::frameHeight);
    int pos = -1;
    for (int i = 0; i < n; ++i) {
        int px = RoundCoordinate(l[i].x), py = RoundCoordinate(l[i].y);
        const int ex = RoundCoordinate(l[(i + 1) % n].x), ey = RoundCoordinate(l[(i + 1) % n].y);
        const int dx = std::abs(ex - px), dy = std::abs(ey - py);
        const int sx = ex > px ? 1 : -1, sy = ey > py ? 1 : -1;
        const bool xMajor = dx >= dy;
        const int major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
        // The error term starts at 2 * minor - major. A step along the minor axis is taken
        // whenever it is not negative.
        int err = 2 * minor - major;
        for (int k = 0; k < major; ++k) {
            if (xMajor) px += sx; else py += sy;
            if (err >= 0) {
                if (xMajor) py += sy; else px += sx;
                err += 2 * minor - 2 * major;
            } else {
                err += 2 * minor;
            }
            const float ax = std::fabs(x - px), ay = std::fabs(y - py);
            const float d = std::sqrt(ax * ax + ay * ay);
            if (d < best) {
                best = d;
                // The new vertex goes after vertex i. For the closing edge from the last vertex
                // back to the first, it goes to the front, at index 0.
                pos = (i + 1 == n) ? 0 : i + 1;
            }
        }
    }
    return pos;
}

// This helper returns the single selected index, or -1 if none is selected. It also fails the test
// if more than one is selected.
int SelectedIndex(const VertexList& l)
{
    int found = -1;
    for (int i = 0; i < l.GetCount(); ++i) {
        if (l.IsSelected(i)) {
            EXPECT_EQ(found, -1) << "more than one vertex selected";
            found = i;
        }
    }
    return found;
}

} // namespace

TEST_F(FrameSize, InsertVertexIntoNearestEdge)
{
    const std::vector<float> square = {10, 10, 50, 10, 50, 50, 10, 50};
    struct Case { float x, y; int position; };
    const Case cases[] = {
        {30, 8, 1},    // above the first edge
        {52, 30, 2},   // right of the second
        {30, 52, 3},   // below the third
        {8, 30, 0},    // just outside the closing edge: front of the list
    };
    for (const Case& c : cases) {
        VertexList l = MakeList(square);
        // Index 3 starts selected, so finding exactly one selection at the expected place shows
        // that insertion moves the selection to the new vertex.
        l.SetSelected(3, true);
        ASSERT_TRUE(l.InsertVertex(c.x, c.y));
        ASSERT_EQ(l.GetCount(), 5);
        EXPECT_EQ(SelectedIndex(l), c.position) << c.x << "," << c.y;
        EXPECT_EQ(l[c.position].x, c.x); // the click itself, not the pixel
        EXPECT_EQ(l[c.position].y, c.y);
    }

    // No edge to insert into, or nothing near enough: the list stays as it was.
    VertexList empty(0, nullptr);
    EXPECT_FALSE(empty.InsertVertex(1, 1));
    VertexList one = MakeList({5, 5});
    // A single vertex makes only a zero-length edge. Its walk covers no pixels, so there is
    // nowhere to insert.
    EXPECT_FALSE(one.InsertVertex(5, 6));
    EXPECT_EQ(one.GetCount(), 1);
    VertexList l = MakeList(square);
    EXPECT_FALSE(l.InsertVertex(5000, 5000));
    // A NaN click makes every distance NaN. No comparison then succeeds, so insertion fails.
    EXPECT_FALSE(l.InsertVertex(NAN, 5));
    EXPECT_EQ(l.GetCount(), 4);
}

TEST_F(FrameSize, InsertVertexMatchesFullWalk)
{
    // Random polygons, some with far-out vertices whose edges are only partly walked.
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> near(-60.f, 260.f);
    std::uniform_real_distribution<float> click(-20.f, 220.f);
    for (int trial = 0; trial < 400; ++trial) {
        // Polygons range from 3 to 9 vertices.
        const int n = 3 + trial % 7;
        std::vector<float> xy;
        for (int i = 0; i < n; ++i) {
            xy.push_back(near(rng));
            xy.push_back(near(rng));
        }
        // Every fourth trial pushes vertex 0's x and vertex 1's y far out. The reference walks
        // those edges in full, and InsertVertex must still agree with it.
        if (trial % 4 == 0) {
            xy[0] = (trial % 8 == 0) ? 1e6f : -3e5f;
            xy[3] = 2e5f;
        }
        VertexList l = MakeList(xy);
        const float x = click(rng), y = click(rng);
        const int expected = ReferenceInsertPosition(l, x, y);
        EXPECT_EQ(l.InsertVertex(x, y), expected >= 0);
        if (expected >= 0) {
            EXPECT_EQ(SelectedIndex(l), expected) << "trial " << trial;
        }
    }
}

TEST_F(FrameSize, InsertVertexWithHugeCoordinatesFinishes)
{
    // Edges billions of pixels long: only the part near the click is examined.
    VertexList l = MakeList({-2e9f, 50, 2e9f, 50, 2e9f, 2e9f});
    ASSERT_TRUE(l.InsertVertex(100, 49));
    EXPECT_EQ(SelectedIndex(l), 1);
}

TEST(VertexListStoredForm, ClampToBandKeepsCoordinatesWhereAFileKeepsThem)
{
    // A 100 x 50 frame: x from -100 to 200, y from -50 to 100, the bounds included.
    const StoredBand band(100, 50);
    struct Case {
        float x, y;
        float keptX, keptY;
    };
    const Case cases[] = {
        {50, 20, 50, 20},     {-100, -50, -100, -50}, {200, 100, 200, 100}, {-100.5f, 20, -100, 20},
        {250, 20, 200, 20},   {50, -3000, 50, -50},   {1e30f, -1e30f, 200, -50}, {NAN, 20, 0, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        VertexList l = MakeList({c.x, c.y, 10, 10, 20, 30});
        EXPECT_EQ(l.ClampToBand(band), c.x != c.keptX || c.y != c.keptY);
        EXPECT_EQ(Coords(l), (std::vector<float>{c.keptX, c.keptY, 10, 10, 20, 30}));
        // Contains agrees with clamping: a point counts as inside exactly when clamping would
        // leave it as it is.
        EXPECT_EQ(band.Contains(c.x, c.y), c.x == c.keptX && c.y == c.keptY);
    }
}

TEST(VertexListStoredForm, FitVertexLimitSimplifiesOnlyWhatIsTooLong)
{
    auto circle = [](int n) {
        std::vector<float> xy;
        for (int k = 0; k < n; ++k) {
            const double t = 2.0 * M_PI * k / n;
            xy.push_back(static_cast<float>(600 + 500 * std::cos(t)));
            xy.push_back(static_cast<float>(600 + 500 * std::sin(t)));
        }
        return xy;
    };
    // At the limit nothing changes.
    VertexList fits = MakeList(circle(VertexList::kMaxVertices));
    EXPECT_FALSE(fits.FitVertexLimit());
    EXPECT_EQ(fits.GetCount(), VertexList::kMaxVertices);
    // Above it the outline keeps its shape with fewer vertices.
    VertexList round = MakeList(circle(30000));
    const BoundingBox before = round.GetBoundingBox();
    // Vertices with x from 1000 up, the right side of the circle, start selected. The last vertex
    // is marked hot.
    round.SelectInRect(1000, 0, 1200, 1200);   // the vertex tool's selection on its right side
    round.SetHot(29999, true);
    EXPECT_TRUE(round.FitVertexLimit());
    EXPECT_LE(round.GetCount(), VertexList::kMaxVertices);
    EXPECT_GE(round.GetCount(), 3);
    // The new vertices carry no flag of the vertices that stood at their places.
    for (int i = 0; i < round.GetCount(); ++i)
        ASSERT_FALSE(round.IsSelected(i) || round.IsHot(i)) << i;
    // With nothing selected, the delete removes nothing and returns the full count. That confirms
    // no flag survived.
    EXPECT_EQ(round.DeleteSelectedVertices(), round.GetCount());
    const BoundingBox after = round.GetBoundingBox();
    // The simplified outline must span the circle's box to within 2 pixels on each side.
    EXPECT_NEAR(after.xMin, before.xMin, 2);
    EXPECT_NEAR(after.xMax, before.xMax, 2);
    EXPECT_NEAR(after.yMin, before.yMin, 2);
    EXPECT_NEAR(after.yMax, before.yMax, 2);
    // Points all on one line leave no outline to simplify: they are thinned instead.
    std::vector<float> line;
    for (int k = 0; k < 12000; ++k) {
        line.push_back(static_cast<float>(k));
        line.push_back(7.0f);
    }
    VertexList flat = MakeList(line);
    EXPECT_TRUE(flat.FitVertexLimit());
    EXPECT_LE(flat.GetCount(), VertexList::kMaxVertices);
    EXPECT_GE(flat.GetCount(), 3);
}

namespace {

// A polygon packed the way the project loader packs the masks it reads.
VertexList PackedList(const std::vector<float>& xy, PackedArena& arena)
{
    std::vector<std::uint8_t> bytes;
    const int n = static_cast<int>(xy.size() / 2);
    // The packed size must stay within MaxPackedSize(n). The arena block is taken at the exact
    // packed size before the bytes are copied in.
    PackedPoints::Pack(xy.data(), n, bytes);
    EXPECT_LE(bytes.size(), PackedPoints::MaxPackedSize(n));
    std::shared_ptr<std::uint8_t> block = arena.Take(bytes.size());
    std::copy(bytes.begin(), bytes.end(), block.get());
    return VertexList(nullptr, PackedPoints(block, n));
}

} // namespace

TEST(PackedVertices, UnpackToTheSamePoints)
{
    // The arena is built with a size argument here. The test further down expects a block larger
    // than that size still to be served.
    PackedArena arena(1 << 16);
    const std::vector<std::vector<float>> polygons = {
        {0, 0, 1, 1, 2, 0},
        {-1920, -1080, 3839, 2159, 0, 0, -1, 1, 1, -1},   // the far corners a frame allows
        {16777216, -16777216, -16777216, 16777216, 5, 5},  // the largest whole floats
        {-2147483648.0f, 2147483648.0f, 2147483648.0f, -2147483648.0f},
        {7, 9},
    };
    std::vector<VertexList> packed;
    for (const auto& xy : polygons)
        packed.push_back(PackedList(xy, arena));
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        VertexList& l = packed[i];
        EXPECT_TRUE(l.IsPacked());
        // Count and emptiness are answered while the list stays packed. Only Coords unpacks it.
        EXPECT_EQ(l.GetCount(), static_cast<int>(polygons[i].size() / 2));  // no unpacking for the count
        EXPECT_FALSE(l.IsEmpty());
        EXPECT_TRUE(l.IsPacked());
        EXPECT_EQ(Coords(l), polygons[i]) << i;
        EXPECT_FALSE(l.IsPacked());
    }
    // A large block gets a region of its own; blocks outlive the arena that gave them.
    std::vector<float> many;
    for (int k = 0; k < 20000; ++k) {
        many.push_back(static_cast<float>(k % 1920));
        many.push_back(static_cast<float>((k * 7) % 1080));
    }
    // The arena is destroyed before the list is read. The unpacked points must still match, so the
    // list's block outlives the arena.
    std::unique_ptr<VertexList> big;
    {
        PackedArena shortLived(1 << 12);
        big = std::make_unique<VertexList>(PackedList(many, shortLived));
    }
    EXPECT_EQ(Coords(*big), many);
}

TEST_F(FrameSize, PackedPolygonsActLikeUnpackedOnes)
{
    const std::vector<float> square = {10, 10, 50, 10, 50, 50, 10, 50};
    struct Case {
        const char* name;
        std::function<void(VertexList&)> act;
    };
    const VertexList other = MakeList({1, 2, 3, 4});
    const Case cases[] = {
        {"translate", [](VertexList& l) { l.Translate(1.5f, -2); }},
        {"orientation", [](VertexList& l) { l.NormalizeOrientation(); }},
        {"insert", [](VertexList& l) { l.InsertVertex(30, 8); }},
        {"append", [](VertexList& l) { l.Append(3, 4); }},
        {"append copies", [&](VertexList& l) { l.AppendCopies(other); }},
        {"append itself", [](VertexList& l) { l.AppendCopies(l); }},
        {"select and delete", [](VertexList& l) {
             l.SelectInRect(0, 0, 60, 20);
             l.DeleteSelectedVertices();
         }},
        {"write a vertex", [](VertexList& l) { l[2].x = 99; }},
        {"write the nearest vertex", [](VertexList& l) { l.FindNearestVertex(false, 0, 49, 49)->y = 70; }},
        {"select the nearest and delete", [](VertexList& l) {
             l.SelectNearestVertex(11, 11);
             l.DeleteSelectedVertices();
         }},
        {"select all, then none", [](VertexList& l) {
             l.SelectAllVertices();
             l.SetHot(1, true);
             l.DeselectAllVertices();
         }},
        {"rotate", [](VertexList& l) { l.Rotate(0.3f, 30, 30); }},
        {"scale", [](VertexList& l) { l.ScaleAbout(1.5f, 0.5f, 30, 30); }},
        {"affine", [](VertexList& l) { l.ApplyAffine(cv::Matx23f(1, 0.5f, 3, -0.25f, 1, 7)); }},
        {"centre and round", [](VertexList& l) {
             l.CenterInFrame();
             l.Rotate(0.1f, 0, 0);
             l.RoundVertices();
         }},
        {"clamp to a band", [](VertexList& l) { l.ClampToBand(StoredBand(20, 20)); }},
        {"fit the vertex limit", [](VertexList& l) { l.FitVertexLimit(); }},
        {"clear", [](VertexList& l) { l.Clear(); }},
        {"copy", [](VertexList& l) { l = VertexList(nullptr, VertexList(l)); }},
    };
    // Each action runs on a plain square and a packed one. The coordinates, counts and selection
    // flags must come out equal.
    PackedArena arena;
    for (const Case& c : cases) {
        VertexList plain = MakeList(square);
        VertexList packed = PackedList(square, arena);
        c.act(plain);
        c.act(packed);
        EXPECT_EQ(Coords(packed), Coords(plain)) << c.name;
        EXPECT_EQ(packed.GetCount(), plain.GetCount()) << c.name;
        for (int i = 0; i < plain.GetCount(); ++i)
            EXPECT_EQ(packed.IsSelected(i), plain.IsSelected(i)) << c.name;
    }
    // A copy of a packed polygon shares the packing and unpacks on its own.
    VertexList original = PackedList(square, arena);
    // The copy starts out packed. Translating it unpacks only the copy, and the original stays
    // packed with its points unchanged.
    VertexList copy(nullptr, original);
    EXPECT_TRUE(copy.IsPacked());
    copy.Translate(1, 1);
    EXPECT_TRUE(original.IsPacked());
    EXPECT_EQ(Coords(original), square);
}
