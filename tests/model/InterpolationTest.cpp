/*
 * Checks the keyframe interpolation pieces alone and together: polygon simplification, the nearest
 * point on a segment, the cyclic pairing that turns two keys into per-vertex displacements, vertex
 * insertion, and KeyframeInterpolation spans. A span copies the left key, matches its vertex count
 * to the right key, and writes each evaluated frame into its work list. The helpers convert
 * between point vectors and VertexList so that results can be compared exactly. The fixture sets
 * the static frame size and a buffer set holding id 1 before any span is built.
 */
#include "model/KeyframeInterpolation.h"

#include <cmath>
#include <gtest/gtest.h>

#include "geometry/LayerBuffer.h"

using namespace ombrelix;

namespace {

using Points = std::vector<std::pair<float, float>>;

// Builds a VertexList with id 1, optionally tied to a layer buffer, and appends the points in
// order; tests of the free functions pass no buffer.
VertexList Make(const Points& pts, LayerBuffer* buffer = nullptr)
{
    VertexList v(1, buffer);
    for (const auto& p : pts)
        v.Append(p.first, p.second);
    return v;
}

Points PointsOf(const VertexList& v)
{
    Points out;
    for (const Vertex& x : v)
        out.emplace_back(x.x, x.y);
    return out;
}

// Regular polygon with integer vertices.
Points Ring(int n, float cx, float cy, float r)
{
    // Coordinates are rounded so every vertex is an integer point and the tests can compare with
    // exact equality; for n=4, r=10 around (30,30) this gives (40,30), (30,40), (20,30), (30,20).
    Points out;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * i / n;
        out.emplace_back(std::round(cx + r * std::cos(a)), std::round(cy + r * std::sin(a)));
    }
    return out;
}

class InterpolationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // frameWidth and frameHeight are static, so each test sets them again to match the 200 by
        // 150 buffer set below.
        VertexList::frameWidth = 200;
        VertexList::frameHeight = 150;
        // Registers a buffer for id 1 so that buffers.Find(1) returns a non-null buffer for the
        // key lists.
        buffers.Add(1);
    }
    LayerBufferSet buffers{200, 150};
};

}

TEST(PolygonSimplifyTest, Cases)
{
    struct Case {
        const char* what;
        Points in;
        Points out;
    };
    // In "never below three", six collinear points shrink to the first and the last two rather
    // than to nothing. In "rounded coordinates decide", (30.4, 0.4) rounds to (30, 0), which lies
    // on the line from (0,0) to (60,0) and so is removed.
    const Case cases[] = {
        {"fewer than five vertices stay", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
        {"near duplicate removed", {{0, 0}, {40, 0}, {41, 1}, {40, 40}, {0, 40}}, {{0, 0}, {40, 0}, {40, 40}, {0, 40}}},
        {"collinear middle removed", {{0, 0}, {20, 0}, {40, 0}, {40, 40}, {0, 40}}, {{0, 0}, {40, 0}, {40, 40}, {0, 40}}},
        {"collinear first vertex removed", {{20, 0}, {40, 0}, {40, 40}, {0, 40}, {0, 0}}, {{40, 0}, {40, 40}, {0, 40}, {0, 0}}},
        {"never below three", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}, {{0, 0}, {4, 0}, {5, 0}}},
        {"rounded coordinates decide", {{0, 0}, {30.4f, 0.4f}, {60, 0}, {60, 60}, {0, 60}}, {{0, 0}, {60, 0}, {60, 60}, {0, 60}}},
    };
    for (const auto& c : cases) {
        VertexList v = Make(c.in);
        SimplifyPolygon(v);
        EXPECT_EQ(PointsOf(v), c.out) << c.what;
    }
}

TEST(PolygonSimplifyTest, HugeCoordinatesDoNotOverflow)
{
    // Products of coordinates near 1e12 reach about 1e24, beyond any 64-bit integer, and a NAN
    // vertex makes every comparison false; the only requirement checked is that at least three
    // vertices survive.
    VertexList v = Make({{-1e12f, -1e12f}, {1e12f, -1e12f}, {1e12f, 1e12f}, {0, 1e12f}, {-1e12f, 1e12f}, {NAN, 0}});
    SimplifyPolygon(v);
    EXPECT_GE(v.GetCount(), 3);
}

TEST(NearestPointTest, Cases)
{
    struct Case {
        Vertex a, g, b;
        Vertex q;
    };
    // The expected point is the projection of g onto the segment from a to b, clamped to its ends.
    // For the diagonal, g-a = (-10,0) and b-a = (-10,-10), so t = 100/200 = 0.5 and the result is
    // (5,5). A zero-length edge yields a.
    const Case cases[] = {
        {{0, 0}, {5, 3}, {10, 0}, {5, 0}},      // horizontal edge
        {{0, 0}, {-4, -4}, {10, 0}, {0, 0}},    // before the start: the start itself
        {{0, 0}, {20, 1}, {10, 0}, {10, 0}},    // past the end
        {{0, 0}, {3, 7}, {0, 10}, {0, 7}},      // vertical edge
        {{10, 10}, {0, 10}, {0, 0}, {5, 5}},    // diagonal walked backwards; earliest wins ties
        {{2, 2}, {9, 9}, {2, 2}, {2, 2}},       // zero-length edge
    };
    for (const auto& c : cases) {
        const Vertex q = nearestPointOnSegment(c.a, c.g, c.b);
        EXPECT_EQ(q.x, c.q.x) << c.g.x << "," << c.g.y;
        EXPECT_EQ(q.y, c.q.y) << c.g.x << "," << c.g.y;
    }
}

TEST(DisplacementTest, BestCyclicShiftSmallestOnTies)
{
    const VertexList source = Make({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    const VertexList right = Make({{10, 10}, {0, 10}, {0, 0}, {10, 0}});   // the same square, shifted by 2
    // All displacements are zero, so the chosen cyclic shift pairs each source vertex with the
    // equal vertex of right, two places along.
    const auto d = ComputeDisplacements(right, source);
    ASSERT_EQ(d.size(), 4u);
    for (const auto& p : d)
        EXPECT_EQ(p, std::make_pair(0.0f, 0.0f));
    // A point-symmetric pair: shifts 0 and 2 cost the same; shift 0 wins.
    const VertexList line = Make({{0, 0}, {1, 0}, {0, 0}, {1, 0}});
    const auto e = ComputeDisplacements(line, line);
    for (const auto& p : e)
        EXPECT_EQ(p, std::make_pair(0.0f, 0.0f));
}

TEST(DisplacementTest, EqualCostsKeepTheSmallestShiftWhenALaterOneLooksBetterAtFirst)
{
    // Every shift of this pair costs 8, but a sample of the even vertices alone favours the
    // odd shifts: shift 0 must still win, so vertex i pairs with right vertex i.
    Points zeros(16, {0.0f, 0.0f}), alternating;
    for (int i = 0; i < 16; ++i)
        alternating.emplace_back(i % 2 == 0 ? 1.0f : 0.0f, 0.0f);
    // Each displacement is the first argument's vertex minus the second's vertex paired with it;
    // under shift 0 that is alternating minus zero, which is (1,0) at even indices.
    const auto d = ComputeDisplacements(Make(alternating), Make(zeros));
    ASSERT_EQ(d.size(), 16u);
    for (std::size_t i = 0; i < d.size(); ++i)
        EXPECT_EQ(d[i], std::make_pair(i % 2 == 0 ? 1.0f : 0.0f, 0.0f)) << i;
    // One vertex that is not a number makes every cost not a number: shift 0 as well.
    Points broken = zeros;
    broken[0].first = NAN;
    const auto e = ComputeDisplacements(Make(alternating), Make(broken));
    ASSERT_EQ(e.size(), 16u);
    // Index 0 holds NAN, so indices 2 and 3 are checked instead; their values show that shift 0
    // was kept even though no cost could be compared.
    EXPECT_EQ(e[2], std::make_pair(1.0f, 0.0f));
    EXPECT_EQ(e[3], std::make_pair(0.0f, 0.0f));
}

TEST_F(InterpolationTest, SameShapeMovedGivesUniformDisplacement)
{
    const Points square = {{20, 20}, {60, 20}, {60, 60}, {20, 60}};
    Points moved;
    for (const auto& p : square)
        moved.emplace_back(p.first + 30, p.second + 12);
    const VertexList left = Make(square, buffers.Find(1));
    const VertexList right = Make(moved, buffers.Find(1));
    KeyframeInterpolation span(1, &left, &right, 10, 16, &buffers);
    // Both keys have four vertices, so nothing is inserted and every displacement is the whole
    // move (30, 12).
    ASSERT_EQ(span.displacements.size(), 4u);
    for (const auto& d : span.displacements)
        EXPECT_EQ(d, std::make_pair(30.0f, 12.0f));
    for (int f = 10; f <= 16; ++f) {
        span.Evaluate(f);
        // t runs from 0 at frame 10 to 1 at frame 16; at frame 13, t = 0.5 and the first vertex
        // (20,20) is expected at (35, 26) after RoundCoordinate.
        const float t = static_cast<float>(f - 10) / 6.0f;
        Points expected;
        for (const auto& p : square)
            expected.emplace_back(static_cast<float>(RoundCoordinate(p.first + t * 30.0f)),
                                  static_cast<float>(RoundCoordinate(p.second + t * 12.0f)));
        // Evaluate writes the frame it computes into span.work, which is what is compared.
        EXPECT_EQ(PointsOf(*span.work), expected) << "frame " << f;
    }
    // The keys are never modified by the span.
    EXPECT_EQ(PointsOf(left), square);
}

TEST_F(InterpolationTest, EndsAndRepeatability)
{
    const Points l = Ring(6, 60, 60, 30);
    const Points r = Ring(9, 120, 80, 35);
    const VertexList left = Make(l, buffers.Find(1));
    const VertexList right = Make(r, buffers.Find(1));
    // The right ring has nine vertices and the left six, so the span inserts three vertices into
    // span.first, its copy of the left key, to pair the vertices one to one.
    KeyframeInterpolation span(1, &left, &right, 0, 10, &buffers);

    // The left key keeps its six vertices; the span's copy has nine, the three new ones
    // on its own edges.
    EXPECT_EQ(left.GetCount(), 6);
    ASSERT_EQ(span.first.GetCount(), 9);
    ASSERT_EQ(span.displacements.size(), 9u);
    int original = 0;
    for (const Vertex& v : span.first) {
        bool isKey = false;
        for (const auto& p : l)
            isKey |= v.x == p.first && v.y == p.second;
        if (isKey) {
            ++original;
            continue;
        }
        // For a vertex that is not an original, the distance to the line through each left edge is
        // the cross product of the edge with the vertex offset, divided by the edge length; the
        // smallest must be at most one pixel.
        float best = 1e9f;
        for (std::size_t i = 0; i < l.size(); ++i) {
            const auto& a = l[i];
            const auto& b = l[(i + 1) % l.size()];
            const float ex = b.first - a.first, ey = b.second - a.second;
            const float dist = std::fabs(ex * (v.y - a.second) - ey * (v.x - a.first)) / std::hypot(ex, ey);
            best = std::min(best, dist);
        }
        EXPECT_LE(best, 1.0f) << v.x << "," << v.y;
    }
    EXPECT_EQ(original, 6);

    // At frame 0 the output equals span.first after SimplifyPolygon, not span.first itself.
    span.Evaluate(0);
    Points atLeft = PointsOf(*span.work);
    VertexList simplifiedLeft = Make(PointsOf(span.first));
    SimplifyPolygon(simplifiedLeft);
    EXPECT_EQ(atLeft, PointsOf(simplifiedLeft));

    // At frame 10, every output vertex must lie within one pixel, in both x and y, of some
    // right-key vertex.
    span.Evaluate(10);
    for (const Vertex& v : *span.work) {
        bool onRight = false;
        for (const auto& p : r)
            onRight |= std::fabs(v.x - p.first) <= 1 && std::fabs(v.y - p.second) <= 1;
        EXPECT_TRUE(onRight) << v.x << "," << v.y;
    }

    // Evaluating frame 7 between two evaluations of frame 4 must not change the second result, so
    // each frame depends only on its number.
    span.Evaluate(4);
    const Points four = PointsOf(*span.work);
    span.Evaluate(7);
    span.Evaluate(4);
    EXPECT_EQ(PointsOf(*span.work), four);
    span.Evaluate(-50);   // outside the span: taken as its left end
    EXPECT_EQ(PointsOf(*span.work), atLeft);
}

TEST_F(InterpolationTest, FourVerticesAreNotSimplifiedAndNeedNoInsertion)
{
    const VertexList left = Make({{10, 10}, {50, 10}, {50, 50}, {10, 50}}, buffers.Find(1));
    const VertexList right = Make({{100, 20}, {140, 30}, {130, 70}, {90, 60}}, buffers.Find(1));
    // Both keys have four vertices: with fewer than five, SimplifyPolygon leaves them alone, and
    // with equal counts nothing is inserted, so span.first equals the left key vertex for vertex.
    KeyframeInterpolation span(1, &left, &right, 3, 5, &buffers);
    EXPECT_EQ(span.first.GetCount(), 4);
    EXPECT_EQ(PointsOf(span.first), PointsOf(left));
    span.Evaluate(5);
    EXPECT_EQ(span.work->GetCount(), 4);
}

TEST_F(InterpolationTest, BadKeysGiveDefinedResults)
{
    const VertexList empty(1, buffers.Find(1));
    const VertexList square = Make({{10, 10}, {50, 10}, {50, 50}, {10, 50}}, buffers.Find(1));
    const VertexList point = Make({{70, 70}}, buffers.Find(1));
    const VertexList far = Make({{-1e6f, -1e6f}, {1e6f, -1e6f}, {1e6f, 1e6f}, {-1e6f, 1e6f}, {0, 1e6f}});
    struct Case {
        const char* what;
        const VertexList* a;
        const VertexList* b;
    };
    const Case cases[] = {
        {"empty left", &empty, &square}, {"empty right", &square, &empty}, {"both empty", &empty, &empty},
        {"one-point left", &point, &square}, {"one-point right", &square, &point}, {"far outside", &square, &far},
    };
    for (const auto& c : cases) {
        KeyframeInterpolation span(1, c.a, c.b, 0, 4, &buffers);
        // Whatever the keys, there is one displacement per vertex of span.first. Frames -1 and 5,
        // outside the span 0..4, are evaluated too. When either key is empty, the work list ends
        // up empty.
        EXPECT_EQ(span.displacements.size(), static_cast<std::size_t>(span.first.GetCount())) << c.what;
        for (int f = -1; f <= 5; ++f)
            span.Evaluate(f);
        if (c.a->IsEmpty() || c.b->IsEmpty()) {
            EXPECT_TRUE(span.work->IsEmpty()) << c.what;
        }
    }
    // No layer buffers at all: the centres come from the bounding boxes.
    KeyframeInterpolation noBuffers(7, &square, &point, 0, 3, nullptr);
    noBuffers.Evaluate(1);
    EXPECT_FALSE(noBuffers.work->IsEmpty());
}

TEST(VertexInsertionWorkTest, AKeyCollapsedToAPointTakesWorkInProportionToTheGuide)
{
    // A one-vertex key (every edge a point) and a large guide piled within a pixel of
    // it: each guide vertex is looked at a few times, not once per inserted vertex.
    constexpr int kGuide = 3000;
    VertexList point(1, nullptr), guide(1, nullptr);
    point.Append(80, 60);
    // Offsets reach at most 0.6 in x and 0.8 in y, so every guide vertex lies within a pixel of
    // (80, 60).
    for (int i = 0; i < kGuide; ++i)
        guide.Append(80.0f + static_cast<float>(i % 3) * 0.3f, 60.0f + static_cast<float>(i % 5) * 0.2f);
    // MatchVertexCount increments searches as it works; the test bounds the total at four per
    // guide vertex, 12000 here.
    std::size_t searches = 0;
    MatchVertexCount(point, guide, &searches);
    // The one-vertex key grows to the guide's 3000 vertices, and each added vertex stays at (80,
    // 60) because all of its edges are that single point.
    ASSERT_EQ(point.GetCount(), kGuide);
    for (const Vertex& v : point)
        EXPECT_EQ(std::make_pair(v.x, v.y), std::make_pair(80.0f, 60.0f));
    EXPECT_LE(searches, static_cast<std::size_t>(4 * kGuide));
}
