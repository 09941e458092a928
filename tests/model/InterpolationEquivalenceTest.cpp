// The interpolation's fast paths against plain versions written from their definitions:
// the nearest point of the line walk, the mask centre, and the vertex insertion.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "model/KeyframeInterpolation.h"
#include "geometry/LayerBuffer.h"

using namespace ombrelix;

namespace {

// The walk as defined: unit steps from a toward b along the major axis, the minor axis
// moved by the error term; the earliest of the nearest candidates wins.
Vertex WalkNearest(const Vertex& a, const Vertex& g, const Vertex& b)
{
    const float sx = a.x < b.x ? 1.0f : -1.0f, sy = a.y < b.y ? 1.0f : -1.0f;
    const int dx = static_cast<int>(std::fabs(a.x - b.x)), dy = static_cast<int>(std::fabs(a.y - b.y));
    float x = a.x, y = a.y;
    auto d2 = [&](float px, float py) { return (px - g.x) * (px - g.x) + (py - g.y) * (py - g.y); };
    Vertex best(x, y);
    float bestD = d2(x, y);
    const bool xMajor = dy < dx;
    const int major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
    int err = 2 * minor - major;
    for (int k = 0; k < major; ++k) {
        if (xMajor)
            x += sx;
        else
            y += sy;
        if (err >= 0) {
            if (xMajor)
                y += sy;
            else
                x += sx;
            err += 2 * minor - 2 * major;
        } else {
            err += 2 * minor;
        }
        if (d2(x, y) < bestD) {
            bestD = d2(x, y);
            best = Vertex(x, y);
        }
    }
    return best;
}

// Vertex insertion as defined: every pass recomputes every guide vertex's nearest edge
// point, sorts by decreasing distance and inserts the point at position k.
void PlainMatch(std::vector<Vertex>& p, const std::vector<Vertex>& guide)
{
    const int m = static_cast<int>(guide.size());
    for (int k = 0; static_cast<int>(p.size()) < m; ++k) {
        struct Near { float d; std::size_t edge; Vertex q; };
        std::vector<Near> near;
        for (const Vertex& g : guide) {
            Near best{FLT_MAX, 0, Vertex()};
            for (std::size_t e = 0; e < p.size(); ++e) {
                const Vertex q = WalkNearest(p[e], g, p[(e + 1) % p.size()]);
                const float d = std::sqrt(std::fabs(g.x - q.x) * std::fabs(g.x - q.x) + std::fabs(g.y - q.y) * std::fabs(g.y - q.y));
                if (d < best.d)
                    best = {d, e, q};
            }
            near.push_back(best);
        }
        std::stable_sort(near.begin(), near.end(), [](const Near& a, const Near& b) { return a.d > b.d; });
        const Near& chosen = near[static_cast<std::size_t>(k)];
        const std::size_t at = chosen.edge + 1 == p.size() ? 0 : chosen.edge + 1;
        p.insert(p.begin() + static_cast<long>(at), chosen.q);
    }
}

}

TEST(InterpolationEquivalenceTest, NearestPointMatchesTheWalk)
{
    // Short edges near small shapes, and long edges across a 1080p frame with guide points
    // near and far from them, where only a few steps of the walk are examined.
    struct Range {
        int lo, hi;
        int count;
    };
    const Range ranges[] = {{-60, 260, 20000}, {0, 1920, 20000}};
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> frac(0.0f, 1.0f);
    for (const Range& range : ranges) {
        std::uniform_int_distribution<int> coord(range.lo, range.hi);
        std::uniform_int_distribution<int> offset(-40, 40);
        for (int i = 0; i < range.count; ++i) {
            const Vertex a(static_cast<float>(coord(rng)), static_cast<float>(coord(rng)));
            const Vertex b(static_cast<float>(coord(rng)) + (i % 3 == 0 ? frac(rng) : 0.0f), static_cast<float>(coord(rng)));
            Vertex g(coord(rng) + (i % 2 ? frac(rng) : 0.0f), coord(rng) + (i % 5 ? frac(rng) : 0.0f));
            if (i % 4 == 0) {   // near the edge
                const float t = frac(rng);
                g = Vertex(a.x + t * (b.x - a.x) + static_cast<float>(offset(rng)) + frac(rng),
                           a.y + t * (b.y - a.y) + static_cast<float>(offset(rng)) * 0.25f + frac(rng));
            }
            const Vertex want = WalkNearest(a, g, b);
            const Vertex got = nearestPointOnSegment(a, g, b);
            ASSERT_EQ(std::make_pair(got.x, got.y), std::make_pair(want.x, want.y))
                << "a " << a.x << "," << a.y << " g " << g.x << "," << g.y << " b " << b.x << "," << b.y;
        }
    }
    // A start point off the pixel grid takes the walk itself.
    const Vertex a(0.5f, 0.25f), g(7.3f, 2.0f), b(20.0f, 4.0f);
    const Vertex q = nearestPointOnSegment(a, g, b);
    EXPECT_EQ(std::make_pair(q.x, q.y), std::make_pair(WalkNearest(a, g, b).x, WalkNearest(a, g, b).y));
}

TEST(InterpolationEquivalenceTest, MaskCentreMatchesTheFilledFrame)
{
    VertexList::frameWidth = 160;
    VertexList::frameHeight = 120;
    LayerBufferSet buffers(160, 120);
    LayerBuffer* buffer = buffers.Add(1);
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> x(0, 159), y(0, 119), n(3, 12);
    for (int i = 0; i < 300; ++i) {
        VertexList v(1, buffer);
        const int count = n(rng);
        for (int j = 0; j < count; ++j)   // random, often self-crossing: several regions
            v.Append(static_cast<float>(x(rng)), static_cast<float>(y(rng)));
        if (i % 10 == 0)
            v.Append(-5.0f, 10.0f);        // one vertex outside: the box centre
        float cx, cy;
        MaskCentre(v, cx, cy);
        v.FillMask();
        const ObjectExtent e = v.GetExtent();
        ASSERT_NEAR(cx, e.centreX, 1e-3) << i;
        ASSERT_NEAR(cy, e.centreY, 1e-3) << i;
    }
}

TEST(InterpolationEquivalenceTest, VertexInsertionMatchesThePlainPasses)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> jitter(0.05f, 0.95f);
    // Small and large shapes, polygons on the pixel grid and off it; from trial 28 on, a
    // key of one to three vertices within two pixels and a guide piled around it.
    for (int trial = 0; trial < 40; ++trial) {
        const bool large = trial >= 25;
        const bool offGrid = trial % 4 == 1;
        const int from = 3 + trial % 9, to = from + 5 + (large ? 40 : trial * 2);
        const float scale = large ? 12.0f : 1.0f;
        const float cx = 100 * scale, cy = 90 * scale, r1 = (30.0f + trial) * scale, r2 = 45.0f * scale;
        std::vector<Vertex> p, guide;
        if (trial >= 28) {
            const int keyCount = 1 + trial % 3;
            for (int i = 0; i < keyCount; ++i)
                p.emplace_back(50.0f + static_cast<float>(i % 2) * (trial % 2 ? 2.0f : 0.0f), 40.0f + static_cast<float>(i / 2));
            for (int i = 0; i < 30 + trial; ++i)
                guide.emplace_back(50.0f + jitter(rng) * 3.0f, 40.0f + jitter(rng) * 3.0f);
        }
        for (int i = 0; i < from && trial < 28; ++i) {
            const float a = 6.2831853f * i / from + 0.1f * trial;
            const float x = cx + r1 * std::cos(a), y = cy + 0.7f * r1 * std::sin(a);
            p.emplace_back(offGrid ? x : std::round(x), offGrid ? y : std::round(y));
        }
        for (int i = 0; i < to && trial < 28; ++i) {
            const float a = 6.2831853f * i / to;
            const float r = r2 * (1.0f + 0.3f * std::sin(3.0f * a + trial));
            guide.emplace_back(std::round(cx + 10 + r * std::cos(a)) + jitter(rng), std::round(cy + r * std::sin(a)) + jitter(rng));
        }
        VertexList fast(1, nullptr), guideList(1, nullptr);
        for (const Vertex& v : p)
            fast.Append(v.x, v.y);
        for (const Vertex& v : guide)
            guideList.Append(v.x, v.y);
        MatchVertexCount(fast, guideList);
        PlainMatch(p, guide);
        ASSERT_EQ(fast.GetCount(), static_cast<int>(p.size())) << trial;
        for (std::size_t i = 0; i < p.size(); ++i)
            ASSERT_EQ(std::make_pair(fast[static_cast<int>(i)].x, fast[static_cast<int>(i)].y), std::make_pair(p[i].x, p[i].y))
                << "trial " << trial << " vertex " << i;
    }
}
