#pragma once
// The integer walk along one polygon edge that the vertex matching searches: the points
// it reaches, one per step along its longer axis, and the one nearest a given point.
// Used by the vertex matching only.

#include <cmath>
#include <cstddef>
#include <vector>

#include "geometry/VertexList.h"

namespace ombrelix {

// Longest integer walk along one edge. Real masks are far shorter; the cap only keeps
// absurd coordinates from stalling the pairing.
constexpr long long kMaxEdgeSteps = 1LL << 20;

inline long long StepCount(float from, float to)
{
    const double span = std::fabs(static_cast<double>(from) - static_cast<double>(to));
    if (span < static_cast<double>(kMaxEdgeSteps))   // the usual case, truncated in place
        return static_cast<long long>(span);
    const long long n = TruncateCoordinate(span);
    return std::min(n, kMaxEdgeSteps);
}

constexpr float kSmallCoordinate = 4194304.0f;   // 2^22: whole numbers and sums stay exact

inline bool IsSmallInteger(float v)
{
    return std::fabs(v) < kSmallCoordinate && v == std::floor(v);
}

// One edge's walk, set up once for all the guide vertices that look at it. After k steps
// along the major axis the walk has moved floor((2 minor k + major) / (2 major)) steps
// along the minor axis, so it never strays more than half a pixel from the straight
// segment between its start and its last point. From a start with integer coordinates
// every candidate is exact, which lets the search look only at the steps near g.
struct EdgeWalk {
    float ax = 0, ay = 0;         // start
    float bx = 0, by = 0;         // the edge's end vertex
    float sx = 1, sy = 1;         // step directions
    long long major = 0, minor = 0;
    bool xMajor = false;
    bool exact = false;           // integer start: window search and segment bound apply
    float ex = 0, ey = 0;         // last point of the walk (exact walks)

    EdgeWalk() = default;
    EdgeWalk(const Vertex& a, const Vertex& b)
        : ax(a.x), ay(a.y), bx(b.x), by(b.y), sx(a.x < b.x ? 1.0f : -1.0f), sy(a.y < b.y ? 1.0f : -1.0f)
    {
        const long long dx = StepCount(a.x, b.x);
        const long long dy = StepCount(a.y, b.y);
        xMajor = dy < dx;
        major = xMajor ? dx : dy;
        minor = xMajor ? dy : dx;
        exact = IsSmallInteger(a.x) && IsSmallInteger(a.y);
        if (exact) {
            ex = a.x + sx * static_cast<float>(dx);
            ey = a.y + sy * static_cast<float>(dy);
            const double M = static_cast<double>(major), m = static_cast<double>(minor);
            if (major > 0) {
                inverseLength2 = 1.0 / (M * M + m * m);
                stepLength2 = (M * M + m * m) / (M * M);
                inverseStepLength2 = M * M * inverseLength2;
            }
        }
    }

    // Of the line through an exact walk, with M = major and m = minor steps:
    double inverseLength2 = 0;        // 1 / (M^2 + m^2)
    double stepLength2 = 1;           // squared length of one major step along the line
    double inverseStepLength2 = 1;

    // True when no candidate of the walk can lie within r of (gx, gy) (false when unsure,
    // NaN included): exact candidates lie within half a pixel of the segment from the start
    // to the walk's last point, the others inside the edge's box.
    bool Beyond(float gx, float gy, float r) const
    {
        if (!exact) {
            const float ox = std::max(std::max(std::min(ax, bx) - gx, gx - std::max(ax, bx)), 0.0f);
            const float oy = std::max(std::max(std::min(ay, by) - gy, gy - std::max(ay, by)), 0.0f);
            return ox * ox + oy * oy > r * r;
        }
        const double limit = static_cast<double>(r) + 0.501;
        const double limit2 = limit * limit;
        const double ux = static_cast<double>(gx) - ax, uy = static_cast<double>(gy) - ay;
        const double dx = static_cast<double>(ex) - ax, dy = static_cast<double>(ey) - ay;
        const double dot = ux * dx + uy * dy;
        if (dot <= 0.0)
            return ux * ux + uy * uy > limit2;
        const double len2 = dx * dx + dy * dy;
        if (dot >= len2) {
            const double wx = ux - dx, wy = uy - dy;
            return wx * wx + wy * wy > limit2;
        }
        const double cross = ux * dy - uy * dx;
        return cross * cross > limit2 * len2;
    }

    // False only when (gx, gy) lies past the end of the edge, seen from its start.
    bool Before(float gx, float gy) const
    {
        const double ux = static_cast<double>(gx) - ax, uy = static_cast<double>(gy) - ay;
        const double dx = static_cast<double>(bx) - ax, dy = static_cast<double>(by) - ay;
        return !(ux * dx + uy * dy >= dx * dx + dy * dy);
    }
};

// A candidate of an exact walk.
struct WalkPoint {
    float x, y;
    bool operator==(const WalkPoint& o) const { return x == o.x && y == o.y; }
    bool operator!=(const WalkPoint& o) const { return !(*this == o); }
};

// An edge split in two exact parts: the steps of the old walk whose candidate the parts
// moved, and where to, with the old walk's minor offsets (in minor steps from its start,
// signed). False when the parts do not pass through the old walk's major steps one by
// one (then nothing can be said from the moved candidates alone).
bool MovedCandidates(const EdgeWalk& old, const EdgeWalk& part1, const EdgeWalk& part2,
                     std::vector<std::size_t>& moved, std::vector<WalkPoint>& to, std::vector<long long>& oldOffsets);

// Squared distance of a candidate to g, computed as the walk search computes it.
inline float CandidateDistance2(const WalkPoint& p, float gx, float gy)
{
    const float ex = p.x - gx, ey = p.y - gy;
    return ex * ex + ey * ey;
}

// The candidate of the walk nearest to (gx, gy), the earliest on ties; its squared
// distance goes to bestD. Only the steps that can win are examined.
Vertex Nearest(const EdgeWalk& w, float gx, float gy, float& bestD);

}
