/*
 * Builds and evaluates an interpolation span. The constructor copies the left key into first,
 * simplifies both keys, lays each shape over the other about their mask centres so that
 * MatchVertexCount can equalise the counts, then pairs the vertices with ComputeDisplacements.
 * Evaluate rebuilds work from first on every call and moves it a fraction t of the way along the
 * stored displacements, then rounds and simplifies it. When a key is empty, first stays empty and
 * so does every evaluated polygon.
 */
#include "model/KeyframeInterpolation.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "geometry/LayerBuffer.h"

namespace ombrelix {
namespace {

float Width(const BoundingBox& b)
{
    // The long long keeps xMax - xMin from overflowing; the + 1 counts pixels inclusively, so a
    // box 10..19 is 10 wide.
    return static_cast<float>(static_cast<long long>(b.xMax) - b.xMin + 1);
}

float Height(const BoundingBox& b)
{
    return static_cast<float>(static_cast<long long>(b.yMax) - b.yMin + 1);
}

}

void SimplifyPolygon(VertexList& polygon)
{
    const int n = polygon.GetCount();
    if (n < 5)
        return;
    // Tests run on the integer coordinates RoundCoordinate gives, held as long long so the
    // differences below cannot overflow.
    std::vector<long long> rx(static_cast<std::size_t>(n)), ry(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        rx[static_cast<std::size_t>(i)] = RoundCoordinate(polygon[i].x);
        ry[static_cast<std::size_t>(i)] = RoundCoordinate(polygon[i].y);
    }
    auto removable = [&](int prev, int cur, int next) {
        const auto p = static_cast<std::size_t>(prev), c = static_cast<std::size_t>(cur),
                   nx = static_cast<std::size_t>(next);
        // A vertex within 2 pixels of the last kept one on both axes is a near-duplicate, e.g.
        // (12,9) after (10,10).
        if (std::llabs(rx[c] - rx[p]) <= 2 && std::llabs(ry[c] - ry[p]) <= 2)
            return true;
        // The cross product of the edges prev->cur and cur->next; __int128 holds the product of
        // two long long differences. Example: prev (0,0), cur (5,0), next (10,0) gives 0 and cur
        // goes; next (10,1) gives 5 and cur stays.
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
    // prev is the last kept vertex, so each test compares against the survivor before cur rather
    // than the original neighbour; vertex 0 stays fixed during this sweep.
    int prev = 0;
    for (int i = 1; i <= n - 2; ++i)
        if (!tryRemove(prev, i, i + 1))
            prev = i;
    // The last vertex wraps around to vertex 0 as its next.
    if (!tryRemove(prev, n - 1, 0))
        prev = n - 1;
    // Vertex 0 is tested last, between the last survivor and the first kept vertex after it.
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
    // Rebuilt from the kept vertices in their original order.
    polygon.Clear();
    for (const Vertex& v : kept)
        polygon.Append(v.x, v.y);
}

std::vector<std::pair<float, float>> ComputeDisplacements(const VertexList& right, const VertexList& source)
{
    const int n = source.GetCount();
    std::vector<std::pair<float, float>> out(static_cast<std::size_t>(n), {0.0f, 0.0f});
    // Empty or mismatched lists give all-zero displacements, so the interpolation then leaves the
    // polygon where it is.
    if (n == 0 || right.GetCount() != n)
        return out;
    const Vertex* r = right.Vertices().data();
    const Vertex* v = source.Vertices().data();
    // Terms in the order i = 0 .. n - 1, pairing source i with right (s + i) mod n, summed
    // in double precision. A sum only grows, so a shift whose partial sum exceeds a sum
    // already complete cannot win and is abandoned; which shifts are abandoned, and when,
    // does not change the winner: the smallest complete sum, the smallest shift on ties,
    // among sums below the largest float.
    const auto N = static_cast<std::size_t>(n);
    // The right coordinates are stored twice in a row, so shift s reads rx[s + i] without a
    // modulo.
    std::vector<double> rx(2 * N), ry(2 * N), vx(N), vy(N);
    for (std::size_t i = 0; i < N; ++i) {
        rx[i] = rx[i + N] = static_cast<double>(r[i].x);
        ry[i] = ry[i + N] = static_cast<double>(r[i].y);
        vx[i] = static_cast<double>(v[i].x);
        vy[i] = static_cast<double>(v[i].y);
    }
    // The sum of one shift, given up (returning +infinity) once it exceeds `bound`; the
    // bound is checked every few terms, which changes nothing but the work done.
    auto shiftSum = [&](int s, double bound) {
        const double* px = rx.data() + s;
        const double* py = ry.data() + s;
        double sum = 0.0;
        constexpr int kChunk = 16;
        for (int i0 = 0; i0 < n; i0 += kChunk) {
            const int i1 = std::min(n, i0 + kChunk);
            for (int i = i0; i < i1; ++i) {
                const double dx = px[i] - vx[static_cast<std::size_t>(i)];
                const double dy = py[i] - vy[static_cast<std::size_t>(i)];
                sum += dx * dx + dy * dy;
            }
            if (sum > bound)
                return HUGE_VAL;
        }
        return sum;
    };
    // A likely winner summed first gives a tight bound from the start: the shift that
    // pairs a few spread vertices best.
    double seed = FLT_MAX;
    int seedShift = 0;
    {
        const int probes = std::min(n, 8);
        double guessCost = HUGE_VAL;
        int guess = 0;
        for (int s = 0; s < n; ++s) {
            double c = 0.0;
            for (int k = 0; k < probes; ++k) {
                // Probes spread over the polygon: for n = 20 and 8 probes, i = 0, 2, 5, 7, 10, 12,
                // 15, 17.
                const auto i = static_cast<std::size_t>(static_cast<long long>(k) * n / probes);
                const double dx = rx[i + static_cast<std::size_t>(s)] - vx[i];
                const double dy = ry[i + static_cast<std::size_t>(s)] - vy[i];
                c += dx * dx + dy * dy;
            }
            if (c < guessCost) {
                guessCost = c;
                guess = s;
            }
        }
        const double sum = shiftSum(guess, HUGE_VAL);
        // The guess becomes the starting best only below FLT_MAX; when every sum exceeds it, shift
        // 0 is kept.
        if (sum < seed) {
            seed = sum;
            seedShift = guess;
        }
    }
    double best = seed;
    int bestShift = seedShift;
    // Every shift is summed again, the guess included; an equal sum replaces the best only with a
    // smaller shift, so the seed cannot change the winner.
    for (int s = 0; s < n; ++s) {
        const double sum = shiftSum(s, best);
        if (sum < best || (sum == best && s < bestShift)) {
            best = sum;
            bestShift = s;
        }
    }
    for (int i = 0; i < n; ++i) {
        // Source vertex i pairs with right vertex (i + bestShift) mod n, matching the pairing the
        // sums used.
        const Vertex& p = right[(i + bestShift) % n];
        const Vertex& q = source[i];
        out[static_cast<std::size_t>(i)] = {p.x - q.x, p.y - q.y};
    }
    return out;
}

void ApplyInterpolation(VertexList& polygon, const std::vector<std::pair<float, float>>& displacements, float t)
{
    const int n = std::min(polygon.GetCount(), static_cast<int>(displacements.size()));
    for (int i = 0; i < n; ++i) {
        Vertex& v = polygon[i];
        const auto& d = displacements[static_cast<std::size_t>(i)];
        // At t = 0 the vertex is only rounded; at t = 1 it lands on its partner. Example: x 10, dx
        // 6, t 0.5 gives 13.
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
    // Allocated before the empty-key check, so Evaluate always has a list to write and the
    // destructor always has one to delete.
    work = new VertexList(objectId, buffer);
    if (!firstKey || !secondKey || firstKey->IsEmpty() || secondKey->IsEmpty())
        return;   // nothing to pair: the in-between polygons stay empty

    // The boxes come from the keys as drawn, before simplifying.
    const BoundingBox b1 = firstKey->GetBoundingBox();
    const BoundingBox b2 = secondKey->GetBoundingBox();
    const float w1 = Width(b1), h1 = Height(b1), w2 = Width(b2), h2 = Height(b2);

    first.AppendCopies(*firstKey);
    // s is a temporary copy of the right key; only first outlives the constructor.
    VertexList s(buffer, *secondKey);
    SimplifyPolygon(first);
    SimplifyPolygon(s);

    float c1x, c1y, c2x, c2y;
    MaskCentre(first, c1x, c1y);
    MaskCentre(s, c2x, c2y);

    // Each shape laid over the other one, to find where their outlines differ most.
    VertexList a(buffer, first);
    a.Translate(c2x - c1x, c2y - c1y);
    // 1 + (w2 - w1) / w1 equals w2 / w1: a left key 20 wide and a right key 30 wide stretch a by
    // 1.5 about the right centre.
    a.ScaleAbout(1.0f + (w2 - w1) / w1, 1.0f + (h2 - h1) / h1, c2x, c2y);
    VertexList b(buffer, s);
    b.Translate(c1x - c2x, c1y - c2y);
    b.ScaleAbout(1.0f + (w1 - w2) / w2, 1.0f + (h1 - h2) / h2, c1x, c1y);

    // Only the polygon with fewer vertices gets vertices added, guided by the other shape laid
    // over it; equal counts need nothing.
    if (first.GetCount() < s.GetCount())
        MatchVertexCount(first, b);
    else if (s.GetCount() < first.GetCount())
        MatchVertexCount(s, a);

    // One displacement per vertex of first toward s; should the counts still differ, they are all
    // zero.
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
    // When R is not after L, work stays a copy of first, which also avoids a division by zero
    // below.
    if (secondFrame <= firstFrame)
        return;
    const int f = std::clamp(frame, firstFrame, secondFrame);
    // Example: L = 10, R = 20, frame 13 gives t = 0.3.
    const float t = static_cast<float>(f - firstFrame) / static_cast<float>(secondFrame - firstFrame);
    ApplyInterpolation(*work, displacements, t);
    // Only work is simplified; first keeps its full vertex count, which the displacements index,
    // for the next call.
    SimplifyPolygon(*work);
}

}
