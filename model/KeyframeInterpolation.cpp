#include "model/KeyframeInterpolation.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "tracking/LayerBuffer.h"

namespace ombrelix {
namespace {

// Longest integer walk along one edge. Real masks are far shorter; the cap only keeps
// absurd coordinates from stalling the pairing.
constexpr long long kMaxEdgeSteps = 1LL << 20;

long long StepCount(float from, float to)
{
    const long long n = TruncateCoordinate(std::fabs(static_cast<double>(from) - static_cast<double>(to)));
    return std::min(n, kMaxEdgeSteps);
}

float SquaredDistance(float x, float y, const Vertex& g)
{
    const float dx = x - g.x;
    const float dy = y - g.y;
    return dx * dx + dy * dy;
}

// Centre of a key polygon: the centre of its mask when it lies in the frame (the mask is
// filled into the layer's bitmap first), else of its bounding box.
void PolygonCentre(VertexList& polygon, float& cx, float& cy)
{
    if (polygon.buffer && !VertexList::painting) {
        polygon.FillMask();
        const ObjectExtent e = polygon.GetExtent();
        cx = e.centreX;
        cy = e.centreY;
        return;
    }
    polygon.GetBoxCentre(cx, cy);
}

float Width(const BoundingBox& b)
{
    return static_cast<float>(static_cast<long long>(b.xMax) - b.xMin + 1);
}

float Height(const BoundingBox& b)
{
    return static_cast<float>(static_cast<long long>(b.yMax) - b.yMin + 1);
}

}

Vertex nearestPointOnSegment(const Vertex& a, const Vertex& g, const Vertex& b)
{
    const float sx = a.x < b.x ? 1.0f : -1.0f;
    const float sy = a.y < b.y ? 1.0f : -1.0f;
    const long long dx = StepCount(a.x, b.x);
    const long long dy = StepCount(a.y, b.y);
    float x = a.x;
    float y = a.y;
    Vertex best(x, y);
    float bestD = SquaredDistance(x, y, g);
    if (dy < dx) {
        long long err = 2 * dy - dx;
        for (long long k = 0; k < dx; ++k) {
            x += sx;
            if (err >= 0) {
                y += sy;
                err += 2 * dy - 2 * dx;
            } else {
                err += 2 * dy;
            }
            const float d = SquaredDistance(x, y, g);
            if (d < bestD) {
                bestD = d;
                best = Vertex(x, y);
            }
        }
    } else {
        long long err = 2 * dx - dy;
        for (long long k = 0; k < dy; ++k) {
            y += sy;
            if (err >= 0) {
                x += sx;
                err += 2 * dx - 2 * dy;
            } else {
                err += 2 * dx;
            }
            const float d = SquaredDistance(x, y, g);
            if (d < bestD) {
                bestD = d;
                best = Vertex(x, y);
            }
        }
    }
    return best;
}

void SimplifyPolygon(VertexList& polygon)
{
    const int n = polygon.GetCount();
    if (n < 5)
        return;
    std::vector<long long> rx(static_cast<std::size_t>(n)), ry(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        rx[static_cast<std::size_t>(i)] = RoundCoordinate(polygon[i].x);
        ry[static_cast<std::size_t>(i)] = RoundCoordinate(polygon[i].y);
    }
    auto removable = [&](int prev, int cur, int next) {
        const auto p = static_cast<std::size_t>(prev), c = static_cast<std::size_t>(cur),
                   nx = static_cast<std::size_t>(next);
        if (std::llabs(rx[c] - rx[p]) <= 2 && std::llabs(ry[c] - ry[p]) <= 2)
            return true;
        const __int128 cross = static_cast<__int128>(ry[nx] - ry[c]) * (rx[c] - rx[p]) -
                               static_cast<__int128>(rx[nx] - rx[c]) * (ry[c] - ry[p]);
        return cross <= 2 && cross >= -2;
    };
    std::vector<char> keep(static_cast<std::size_t>(n), 1);
    int remaining = n;
    // A closed polygon keeps at least three vertices.
    auto tryRemove = [&](int prev, int cur, int next) {
        if (remaining > 3 && removable(prev, cur, next)) {
            keep[static_cast<std::size_t>(cur)] = 0;
            --remaining;
            return true;
        }
        return false;
    };
    int prev = 0;
    for (int i = 1; i <= n - 2; ++i)
        if (!tryRemove(prev, i, i + 1))
            prev = i;
    if (!tryRemove(prev, n - 1, 0))
        prev = n - 1;
    int next = 1;
    while (next < n && !keep[static_cast<std::size_t>(next)])
        ++next;
    if (next < n)
        tryRemove(prev, 0, next);
    if (remaining == n)
        return;
    std::vector<Vertex> kept;
    kept.reserve(static_cast<std::size_t>(remaining));
    for (int i = 0; i < n; ++i)
        if (keep[static_cast<std::size_t>(i)])
            kept.push_back(polygon[i]);
    polygon.Clear();
    for (const Vertex& v : kept)
        polygon.Append(v.x, v.y);
}

void MatchVertexCount(VertexList& polygon, const VertexList& guide)
{
    std::vector<Vertex> p(polygon.begin(), polygon.end());
    const int m = guide.GetCount();
    if (p.empty() || static_cast<int>(p.size()) >= m)
        return;

    // For each guide vertex: its nearest point on the polygon's edges, the distance, and
    // the edge (edge i runs from vertex i to vertex i + 1, the last one back to vertex 0).
    // The lowest edge index wins equal distances, as a walk over the edges in order
    // would keep the first strictly smaller distance.
    struct Nearest {
        float d = FLT_MAX;
        int edge = -1;
        Vertex q;
    };
    std::vector<Nearest> nearest(static_cast<std::size_t>(m));
    auto edgeEnd = [&](int e) { return static_cast<std::size_t>(e + 1) % p.size(); };
    auto consider = [&](Nearest& best, const Vertex& g, int e) {
        const Vertex q = nearestPointOnSegment(p[static_cast<std::size_t>(e)], g, p[edgeEnd(e)]);
        const float d = std::sqrt(std::fabs(g.x - q.x) * std::fabs(g.x - q.x) + std::fabs(g.y - q.y) * std::fabs(g.y - q.y));
        if (d < best.d || (d == best.d && e < best.edge) || best.edge < 0) {
            best.d = d;
            best.edge = e;
            best.q = q;
        }
    };
    auto recompute = [&](int gi) {
        Nearest best;
        const Vertex& g = guide[gi];
        for (int e = 0; e < static_cast<int>(p.size()); ++e)
            consider(best, g, e);
        nearest[static_cast<std::size_t>(gi)] = best;
    };
    for (int gi = 0; gi < m; ++gi)
        recompute(gi);

    std::vector<int> order(static_cast<std::size_t>(m));
    const int passes = m - static_cast<int>(p.size());
    for (int k = 0; k < passes; ++k) {
        for (int i = 0; i < m; ++i)
            order[static_cast<std::size_t>(i)] = i;
        std::nth_element(order.begin(), order.begin() + k, order.end(), [&](int a, int b) {
            return nearest[static_cast<std::size_t>(a)].d > nearest[static_cast<std::size_t>(b)].d;
        });
        const Nearest chosen = nearest[static_cast<std::size_t>(order[static_cast<std::size_t>(k)])];
        const int e = chosen.edge;
        const int n = static_cast<int>(p.size());
        // Insert just before the edge's end vertex: inside the list for an inner edge,
        // at the front for the closing edge.
        const bool closing = e == n - 1;
        const int at = closing ? 0 : e + 1;
        p.insert(p.begin() + at, Vertex(chosen.q.x, chosen.q.y));
        // The split edge is replaced by two edges; later edges move up by one (all of
        // them when the vertex went to the front).
        const int newA = closing ? 0 : e;
        const int newB = closing ? n : e + 1;
        for (int gi = 0; gi < m; ++gi) {
            Nearest& best = nearest[static_cast<std::size_t>(gi)];
            if (best.edge == e) {
                recompute(gi);
                continue;
            }
            if (closing || best.edge > e)
                best.edge += 1;
            consider(best, guide[gi], newA);
            consider(best, guide[gi], newB);
        }
    }
    polygon.Clear();
    for (const Vertex& v : p)
        polygon.Append(v.x, v.y);
}

std::vector<std::pair<float, float>> ComputeDisplacements(const VertexList& right, const VertexList& source)
{
    const int n = source.GetCount();
    std::vector<std::pair<float, float>> out(static_cast<std::size_t>(n), {0.0f, 0.0f});
    if (n == 0 || right.GetCount() != n)
        return out;
    double best = FLT_MAX;
    int bestShift = 0;
    for (int s = 0; s < n; ++s) {
        double sum = 0.0;
        bool abandoned = false;
        for (int i = 0; i < n; ++i) {
            const Vertex& r = right[(s + i) % n];
            const Vertex& v = source[i];
            const double dx = static_cast<double>(r.x) - v.x;
            const double dy = static_cast<double>(r.y) - v.y;
            sum += dx * dx + dy * dy;
            if (sum > best) {
                abandoned = true;
                break;
            }
        }
        if (!abandoned && sum < best) {
            best = sum;
            bestShift = s;
        }
    }
    for (int i = 0; i < n; ++i) {
        const Vertex& r = right[(i + bestShift) % n];
        const Vertex& v = source[i];
        out[static_cast<std::size_t>(i)] = {r.x - v.x, r.y - v.y};
    }
    return out;
}

void ApplyInterpolation(VertexList& polygon, const std::vector<std::pair<float, float>>& displacements, float t)
{
    const int n = std::min(polygon.GetCount(), static_cast<int>(displacements.size()));
    for (int i = 0; i < n; ++i) {
        Vertex& v = polygon[i];
        const auto& d = displacements[static_cast<std::size_t>(i)];
        v.x = static_cast<float>(RoundCoordinate(v.x + t * d.first));
        v.y = static_cast<float>(RoundCoordinate(v.y + t * d.second));
    }
}

KeyframeInterpolation::KeyframeInterpolation(int objectId_, const VertexList* firstKey, const VertexList* secondKey,
                                             int firstFrame_, int secondFrame_, LayerBufferSet* buffers)
    : objectId(objectId_), firstFrame(firstFrame_), secondFrame(secondFrame_),
      first(objectId_, buffers ? buffers->Find(objectId_) : nullptr), work(nullptr)
{
    LayerBuffer* buffer = first.buffer;
    work = new VertexList(objectId, buffer);
    if (!firstKey || !secondKey || firstKey->IsEmpty() || secondKey->IsEmpty())
        return;   // nothing to pair: the in-between polygons stay empty

    const BoundingBox b1 = firstKey->GetBoundingBox();
    const BoundingBox b2 = secondKey->GetBoundingBox();
    const float w1 = Width(b1), h1 = Height(b1), w2 = Width(b2), h2 = Height(b2);

    first.AppendCopies(*firstKey);
    VertexList s(buffer, *secondKey);
    SimplifyPolygon(first);
    SimplifyPolygon(s);

    float c1x, c1y, c2x, c2y;
    PolygonCentre(first, c1x, c1y);
    PolygonCentre(s, c2x, c2y);

    // Each shape laid over the other one, to find where their outlines differ most.
    VertexList a(buffer, first);
    a.Translate(c2x - c1x, c2y - c1y);
    a.ScaleAbout(1.0f + (w2 - w1) / w1, 1.0f + (h2 - h1) / h1, c2x, c2y);
    VertexList b(buffer, s);
    b.Translate(c1x - c2x, c1y - c2y);
    b.ScaleAbout(1.0f + (w1 - w2) / w2, 1.0f + (h1 - h2) / h2, c1x, c1y);

    if (first.GetCount() < s.GetCount())
        MatchVertexCount(first, b);
    else if (s.GetCount() < first.GetCount())
        MatchVertexCount(s, a);

    displacements = ComputeDisplacements(s, first);
}

KeyframeInterpolation::~KeyframeInterpolation()
{
    delete work;
}

void KeyframeInterpolation::Evaluate(int frame)
{
    work->Clear();
    work->AppendCopies(first);
    if (secondFrame <= firstFrame)
        return;
    const int f = std::clamp(frame, firstFrame, secondFrame);
    const float t = static_cast<float>(f - firstFrame) / static_cast<float>(secondFrame - firstFrame);
    ApplyInterpolation(*work, displacements, t);
    SimplifyPolygon(*work);
}

}
