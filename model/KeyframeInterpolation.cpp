#include "model/KeyframeInterpolation.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <opencv2/imgproc.hpp>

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

}

// The fill is made in a bitmap of the polygon's own box, not in the layer's frame-size
// bitmap: the result is the same as filling the frame and labelling its regions, at a
// fraction of the cost.
void MaskCentre(const VertexList& polygon, float& cx, float& cy)
{
    polygon.GetBoxCentre(cx, cy);
    const int w = VertexList::frameWidth, h = VertexList::frameHeight;
    if (polygon.IsEmpty() || w <= 0 || h <= 0)
        return;
    std::vector<cv::Point> points;
    points.reserve(static_cast<std::size_t>(polygon.GetCount()));
    int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
    for (const Vertex& v : polygon) {
        if (!(v.x >= 0 && v.y >= 0 && v.x < w && v.y < h))
            return;
        const cv::Point q(RoundCoordinate(v.x), RoundCoordinate(v.y));
        x0 = std::min(x0, q.x);
        y0 = std::min(y0, q.y);
        x1 = std::max(x1, q.x);
        y1 = std::max(y1, q.y);
        points.push_back(q);
    }
    for (cv::Point& q : points)
        q -= cv::Point(x0, y0);
    thread_local std::vector<std::uint8_t> storage;
    const std::size_t cols = static_cast<std::size_t>(x1 - x0 + 1), rows = static_cast<std::size_t>(y1 - y0 + 1);
    storage.assign(cols * rows, 0);
    cv::Mat mask(static_cast<int>(rows), static_cast<int>(cols), CV_8UC1, storage.data());
    const cv::Point* pts = points.data();
    const int npts = static_cast<int>(points.size());
    cv::fillPoly(mask, &pts, &npts, 1, cv::Scalar(255), cv::LINE_8, 0);

    // 8-connected regions from the runs of each row, joined with the runs of the row above
    // that touch them (diagonals included).
    struct Run {
        int row, from, to, parent;
    };
    std::vector<Run> runs;
    auto root = [&](int i) {
        while (runs[static_cast<std::size_t>(i)].parent != i) {
            runs[static_cast<std::size_t>(i)].parent = runs[static_cast<std::size_t>(runs[static_cast<std::size_t>(i)].parent)].parent;
            i = runs[static_cast<std::size_t>(i)].parent;
        }
        return i;
    };
    std::size_t previous = 0;   // first run of the row above
    for (int y = 0; y < mask.rows; ++y) {
        const std::size_t rowStart = runs.size();
        const auto* row = mask.ptr<std::uint8_t>(y);
        const auto* end = row + mask.cols;
        const auto* p = row;
        while (p < end) {
            const auto* on = static_cast<const std::uint8_t*>(std::memchr(p, 255, static_cast<std::size_t>(end - p)));
            if (!on)
                break;
            const auto* off = static_cast<const std::uint8_t*>(std::memchr(on, 0, static_cast<std::size_t>(end - on)));
            if (!off)
                off = end;
            const int from = static_cast<int>(on - row), to = static_cast<int>(off - row) - 1;
            const int self = static_cast<int>(runs.size());
            runs.push_back({y, from, to, self});
            for (std::size_t j = previous; j < rowStart; ++j) {
                const Run& above = runs[j];
                if (above.to >= from - 1 && above.from <= to + 1) {
                    const int ra = root(static_cast<int>(j)), rb = root(self);
                    if (ra != rb)
                        runs[static_cast<std::size_t>(std::max(ra, rb))].parent = std::min(ra, rb);
                }
            }
            p = off;
        }
        previous = rowStart;
    }
    if (runs.empty())
        return;
    // Regions in the order of their first pixel; the smallest one wins, the later on ties.
    struct Region {
        long long area = 0, sumX = 0, sumY = 0;
    };
    std::vector<Region> regions(runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const Run& r = runs[i];
        Region& g = regions[static_cast<std::size_t>(root(static_cast<int>(i)))];
        const long long n = r.to - r.from + 1;
        g.area += n;
        g.sumX += (static_cast<long long>(r.from) + r.to) * n / 2;
        g.sumY += static_cast<long long>(r.row) * n;
    }
    const Region* smallest = nullptr;
    for (std::size_t i = 0; i < runs.size(); ++i)
        if (root(static_cast<int>(i)) == static_cast<int>(i) && (!smallest || regions[i].area <= smallest->area))
            smallest = &regions[i];
    cx = static_cast<float>(static_cast<double>(smallest->sumX) / static_cast<double>(smallest->area) + x0);
    cy = static_cast<float>(static_cast<double>(smallest->sumY) / static_cast<double>(smallest->area) + y0);
}

namespace {

float Width(const BoundingBox& b)
{
    return static_cast<float>(static_cast<long long>(b.xMax) - b.xMin + 1);
}

float Height(const BoundingBox& b)
{
    return static_cast<float>(static_cast<long long>(b.yMax) - b.yMin + 1);
}

}

namespace {

// The integer walk from a toward b, every point reached a candidate (the start first);
// the nearest to g wins, the earliest on ties.
Vertex WalkNearest(const Vertex& a, const Vertex& g, const Vertex& b, float& bestD)
{
    const float sx = a.x < b.x ? 1.0f : -1.0f;
    const float sy = a.y < b.y ? 1.0f : -1.0f;
    const long long dx = StepCount(a.x, b.x);
    const long long dy = StepCount(a.y, b.y);
    float x = a.x;
    float y = a.y;
    Vertex best(x, y);
    bestD = SquaredDistance(x, y, g);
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

bool IsSmallInteger(float v)
{
    return std::fabs(v) < 4194304.0f && v == std::floor(v);
}

// The same result as WalkNearest, examining only the steps near g. After k steps along
// the major axis the walk has moved floor((2 minor k + major) / (2 major)) steps along the
// minor axis, so it never strays more than half a pixel from the straight line; steps
// whose line point lies farther from g than the nearest candidate found plus that half
// pixel cannot win. Exact when the start point has integer coordinates (the walk's
// sums are then exact as well).
Vertex FastNearest(const Vertex& a, const Vertex& g, const Vertex& b, float& bestD)
{
    if (!IsSmallInteger(a.x) || !IsSmallInteger(a.y))
        return WalkNearest(a, g, b, bestD);
    const float sx = a.x < b.x ? 1.0f : -1.0f;
    const float sy = a.y < b.y ? 1.0f : -1.0f;
    const long long dx = StepCount(a.x, b.x);
    const long long dy = StepCount(a.y, b.y);
    const bool xMajor = dy < dx;
    const long long major = xMajor ? dx : dy;
    const long long minor = xMajor ? dy : dx;
    if (major <= 24)   // short edges: the plain walk is cheaper than finding the window
        return WalkNearest(a, g, b, bestD);
    auto point = [&](long long k) {
        const long long m = (2 * minor * k + major) / (2 * major);
        const float mk = static_cast<float>(k), mm = static_cast<float>(m);
        return xMajor ? Vertex(a.x + sx * mk, a.y + sy * mm) : Vertex(a.x + sx * mm, a.y + sy * mk);
    };
    // g in the walk's frame: u along the major axis, v along the minor one.
    const double u = xMajor ? (static_cast<double>(g.x) - a.x) * sx : (static_cast<double>(g.y) - a.y) * sy;
    const double v = xMajor ? (static_cast<double>(g.y) - a.y) * sy : (static_cast<double>(g.x) - a.x) * sx;
    const double slope = static_cast<double>(minor) / static_cast<double>(major);
    const double c = 1.0 + slope * slope;
    const double t = (u + v * slope) / c;
    const double h2 = std::max(0.0, (u - t) * (u - t) + (v - t * slope) * (v - t * slope));
    const long long k0 = std::clamp(static_cast<long long>(std::llround(std::clamp(t, -1.0, static_cast<double>(major) + 1.0))),
                                    0LL, major);
    const Vertex p0 = point(k0);
    const double r = std::sqrt(static_cast<double>(SquaredDistance(p0.x, p0.y, g))) + 1.0;
    const double reach = std::sqrt(std::max(0.0, r * r - h2) / c) + 1.0;
    const long long lo = std::clamp(static_cast<long long>(std::floor(t - reach)), 0LL, major);
    const long long hi = std::clamp(static_cast<long long>(std::ceil(t + reach)), 0LL, major);
    Vertex best = point(lo);
    bestD = SquaredDistance(best.x, best.y, g);
    if (lo > 0) {
        // The start point is the walk's first candidate; it stays the answer on a tie.
        const float d0 = SquaredDistance(a.x, a.y, g);
        if (d0 <= bestD) {
            bestD = d0;
            best = a;
        }
    }
    for (long long k = lo + 1; k <= hi; ++k) {
        const Vertex p = point(k);
        const float d = SquaredDistance(p.x, p.y, g);
        if (d < bestD) {
            bestD = d;
            best = p;
        }
    }
    return best;
}

}

Vertex nearestPointOnSegment(const Vertex& a, const Vertex& g, const Vertex& b)
{
    float d = 0.0f;
    return FastNearest(a, g, b, d);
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

namespace {

// A uniform grid over the plane, each cell listing the items whose box touches it.
class CellGrid {
public:
    CellGrid(float x0, float y0, float x1, float y1)
    {
        const float range = std::max(x1 - x0, y1 - y0);
        cell_ = std::max(16.0f, std::isfinite(range) ? range / 64.0f : 16.0f);
        x0_ = std::isfinite(x0) ? x0 : 0.0f;
        y0_ = std::isfinite(y0) ? y0 : 0.0f;
        cols_ = CellOf(x1, x0_) + 1;
        rows_ = CellOf(y1, y0_) + 1;
        cells_.resize(static_cast<std::size_t>(cols_) * static_cast<std::size_t>(rows_));
    }
    float CellSize() const { return cell_; }
    int Cols() const { return cols_; }
    int Rows() const { return rows_; }
    int Col(float x) const { return std::min(CellOf(x, x0_), cols_ - 1); }
    int Row(float y) const { return std::min(CellOf(y, y0_), rows_ - 1); }
    void Add(int item, float ax, float ay, float bx, float by)
    {
        const int c0 = Col(std::min(ax, bx)), c1 = Col(std::max(ax, bx));
        const int r0 = Row(std::min(ay, by)), r1 = Row(std::max(ay, by));
        for (int r = std::min(r0, r1); r <= std::max(r0, r1); ++r)
            for (int c = std::min(c0, c1); c <= std::max(c0, c1); ++c)
                cells_[Index(c, r)].push_back(item);
    }
    const std::vector<int>& At(int c, int r) const { return cells_[Index(c, r)]; }
    std::size_t Index(int c, int r) const
    {
        return static_cast<std::size_t>(r) * static_cast<std::size_t>(cols_) + static_cast<std::size_t>(c);
    }
    std::size_t Count() const { return cells_.size(); }
    // Distance from cell (c, r) to the box x0..x1, y0..y1 (0 when they meet).
    float DistanceToBox(int c, int r, float bx0, float by0, float bx1, float by1) const
    {
        const float cx0 = x0_ + c * cell_, cy0 = y0_ + r * cell_;
        const float ox = std::max(std::max(cx0 - bx1, bx0 - (cx0 + cell_)), 0.0f);
        const float oy = std::max(std::max(cy0 - by1, by0 - (cy0 + cell_)), 0.0f);
        return std::sqrt(ox * ox + oy * oy);
    }

private:
    // Cell of a coordinate, 0 for anything below the origin or not a number; at most 1023.
    int CellOf(float v, float origin) const
    {
        const float k = (v - origin) / cell_;
        if (!(k > 0.0f))
            return 0;
        return k >= 1023.0f ? 1023 : static_cast<int>(k);
    }
    float cell_ = 16.0f, x0_ = 0.0f, y0_ = 0.0f;
    int cols_ = 1, rows_ = 1;
    std::vector<std::vector<int>> cells_;
};

}

void MatchVertexCount(VertexList& polygon, const VertexList& guide)
{
    const int m = guide.GetCount();
    const int n0 = polygon.GetCount();
    if (n0 == 0 || n0 >= m)
        return;

    // For each guide vertex: the nearest point of the polygon's edges, its distance, and
    // the edge (edge i runs from vertex i to vertex i + 1, the last one back to vertex 0).
    // The lowest edge index wins equal distances, as a walk over the edges in order that
    // keeps only strictly smaller distances would. Vertices keep an id for life; an edge is
    // named by the id of its start vertex, and its index is that vertex's place in the list.
    // After an insertion only the guide vertices near the split edge can change; they are
    // found, and their edges searched, through grids of guide vertices and of edges.
    const auto M = static_cast<std::size_t>(m);
    std::vector<Vertex> at(M);      // vertex position by id
    std::vector<int> list;          // ids in list order
    std::vector<int> indexOf(M);    // place of each id in the list
    list.reserve(M);
    for (int i = 0; i < n0; ++i) {
        at[static_cast<std::size_t>(i)] = polygon[i];
        list.push_back(i);
        indexOf[static_cast<std::size_t>(i)] = i;
    }
    int nextId = n0;
    std::vector<float> gx(M), gy(M), bestD(M, FLT_MAX);
    std::vector<int> bestEdge(M, -1);   // edge id
    std::vector<Vertex> bestQ(M);
    float x0 = FLT_MAX, y0 = FLT_MAX, x1 = -FLT_MAX, y1 = -FLT_MAX;
    auto grow = [&](float x, float y) {
        if (std::isfinite(x) && std::isfinite(y)) {
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
        }
    };
    for (int i = 0; i < m; ++i) {
        gx[static_cast<std::size_t>(i)] = guide[i].x;
        gy[static_cast<std::size_t>(i)] = guide[i].y;
        grow(guide[i].x, guide[i].y);
    }
    for (int i = 0; i < n0; ++i)
        grow(polygon[i].x, polygon[i].y);
    if (x0 > x1)
        x0 = y0 = x1 = y1 = 0.0f;
    CellGrid edges(x0, y0, x1, y1);
    CellGrid guides(x0, y0, x1, y1);
    for (int i = 0; i < m; ++i)
        guides.Add(i, gx[static_cast<std::size_t>(i)], gy[static_cast<std::size_t>(i)], gx[static_cast<std::size_t>(i)],
                   gy[static_cast<std::size_t>(i)]);
    auto endOf = [&](int id) {
        const int idx = indexOf[static_cast<std::size_t>(id)];
        return list[static_cast<std::size_t>(idx + 1) % list.size()];
    };
    auto addEdge = [&](int id) {
        const Vertex& a = at[static_cast<std::size_t>(id)];
        const Vertex& b = at[static_cast<std::size_t>(endOf(id))];
        edges.Add(id, a.x, a.y, b.x, b.y);
    };
    for (int i = 0; i < n0; ++i)
        addEdge(i);

    // Every candidate of an edge lies in the box of its two ends, so an edge whose box is
    // farther than the best distance so far can neither win nor tie.
    auto boxDistance2 = [](float x, float y, const Vertex& a, const Vertex& b) {
        const float ox = std::max(std::max(std::min(a.x, b.x) - x, x - std::max(a.x, b.x)), 0.0f);
        const float oy = std::max(std::max(std::min(a.y, b.y) - y, y - std::max(a.y, b.y)), 0.0f);
        return ox * ox + oy * oy;
    };
    auto reach = [](float best) { return best * 1.0001f + 0.01f; };
    auto consider = [&](std::size_t gi, int id) {
        const Vertex& a = at[static_cast<std::size_t>(id)];
        const Vertex& b = at[static_cast<std::size_t>(endOf(id))];
        if (bestEdge[gi] >= 0) {
            const float r = reach(bestD[gi]);
            if (boxDistance2(gx[gi], gy[gi], a, b) > r * r)
                return;
        }
        float d2 = 0.0f;
        const Vertex q = FastNearest(a, Vertex(gx[gi], gy[gi]), b, d2);
        const float ex = std::fabs(gx[gi] - q.x), ey = std::fabs(gy[gi] - q.y);
        const float d = std::sqrt(ex * ex + ey * ey);
        if (bestEdge[gi] < 0 || d < bestD[gi] ||
            (d == bestD[gi] && indexOf[static_cast<std::size_t>(id)] < indexOf[static_cast<std::size_t>(bestEdge[gi])])) {
            bestD[gi] = d;
            bestEdge[gi] = id;
            bestQ[gi] = q;
        }
    };
    // Searches the edge grid in rings of cells around the guide vertex until the ring is
    // farther than the best distance found.
    std::vector<int> seen(M, -1);
    int stamp = 0;
    auto search = [&](std::size_t gi) {
        ++stamp;
        const int c = edges.Col(gx[gi]), r = edges.Row(gy[gi]);
        const int maxRing = std::max(edges.Cols(), edges.Rows());
        for (int ring = 0; ring <= maxRing; ++ring) {
            if (bestEdge[gi] >= 0 && static_cast<float>(ring - 1) * edges.CellSize() > reach(bestD[gi]))
                break;
            for (int rr = r - ring; rr <= r + ring; ++rr) {
                if (rr < 0 || rr >= edges.Rows())
                    continue;
                const bool edgeRow = rr == r - ring || rr == r + ring;
                for (int cc = c - ring; cc <= c + ring; cc += (edgeRow || ring == 0) ? 1 : 2 * ring) {
                    if (cc < 0 || cc >= edges.Cols())
                        continue;
                    if (bestEdge[gi] >= 0 &&
                        edges.DistanceToBox(cc, rr, gx[gi], gy[gi], gx[gi], gy[gi]) > reach(bestD[gi]))
                        continue;
                    for (int id : edges.At(cc, rr)) {
                        if (seen[static_cast<std::size_t>(id)] == stamp)
                            continue;
                        seen[static_cast<std::size_t>(id)] = stamp;
                        consider(gi, id);
                    }
                }
            }
        }
    };
    for (std::size_t gi = 0; gi < M; ++gi)
        search(gi);

    // The guide vertices by decreasing distance (ties in any order), kept sorted as
    // distances change: the changed ones are taken out and put back in their places.
    std::vector<int> order(M);
    for (int i = 0; i < m; ++i)
        order[static_cast<std::size_t>(i)] = i;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return bestD[static_cast<std::size_t>(a)] > bestD[static_cast<std::size_t>(b)];
    });
    std::vector<std::uint8_t> moved(M, 0);
    std::vector<std::size_t> changed;
    auto reorder = [&]() {
        if (changed.empty())
            return;
        for (std::size_t gi : changed)
            moved[gi] = 1;
        order.erase(std::remove_if(order.begin(), order.end(), [&](int g) { return moved[static_cast<std::size_t>(g)] != 0; }),
                    order.end());
        for (std::size_t gi : changed) {
            moved[gi] = 0;
            const auto pos = std::upper_bound(order.begin(), order.end(), bestD[gi],
                                              [&](float v, int g) { return v > bestD[static_cast<std::size_t>(g)]; });
            order.insert(pos, static_cast<int>(gi));
        }
    };

    // The largest best distance of the guide vertices of each cell (infinite when one is
    // not a number), so that whole cells too far from a split edge are passed over.
    std::vector<float> cellMax(guides.Count(), 0.0f);
    auto refreshCell = [&](int cc, int rr) {
        float mx = 0.0f;
        for (int g : guides.At(cc, rr)) {
            const float d = bestD[static_cast<std::size_t>(g)];
            mx = (d <= mx) ? mx : (std::isnan(d) ? FLT_MAX : d);
        }
        cellMax[guides.Index(cc, rr)] = mx;
    };
    for (int rr = 0; rr < guides.Rows(); ++rr)
        for (int cc = 0; cc < guides.Cols(); ++cc)
            refreshCell(cc, rr);

    const int passes = m - n0;
    for (int k = 0; k < passes; ++k) {
        const std::size_t chosen = static_cast<std::size_t>(order[static_cast<std::size_t>(k)]);
        const int splitId = bestEdge[chosen];
        const Vertex a = at[static_cast<std::size_t>(splitId)];
        const Vertex b = at[static_cast<std::size_t>(endOf(splitId))];
        const int n = static_cast<int>(list.size());
        // Insert just before the edge's end vertex: inside the list for an inner edge, at
        // the front for the closing edge.
        const int e = indexOf[static_cast<std::size_t>(splitId)];
        const int place = e == n - 1 ? 0 : e + 1;
        const int newId = nextId++;
        at[static_cast<std::size_t>(newId)] = Vertex(bestQ[chosen].x, bestQ[chosen].y);
        list.insert(list.begin() + place, newId);
        for (int i = place; i <= n; ++i)
            indexOf[static_cast<std::size_t>(list[static_cast<std::size_t>(i)])] = i;
        // The split edge keeps its id for its first part (inside the old box, where it is
        // already listed); the second part is the new vertex's edge.
        addEdge(newId);

        // Only guide vertices within the largest best distance of the old edge's box can
        // have had it as their nearest edge or be nearer to its parts.
        const float maxD = bestD[static_cast<std::size_t>(order[0])];
        const float r = std::isfinite(maxD) ? reach(maxD) : FLT_MAX;
        const int c0 = guides.Col(std::min(a.x, b.x) - r), c1 = guides.Col(std::max(a.x, b.x) + r);
        const int r0 = guides.Row(std::min(a.y, b.y) - r), r1 = guides.Row(std::max(a.y, b.y) + r);
        changed.clear();
        const float bx0 = std::min(a.x, b.x), bx1 = std::max(a.x, b.x);
        const float by0 = std::min(a.y, b.y), by1 = std::max(a.y, b.y);
        for (int rr = r0; rr <= r1; ++rr)
            for (int cc = c0; cc <= c1; ++cc) {
                const float cm = cellMax[guides.Index(cc, rr)];
                if (cm < FLT_MAX && guides.DistanceToBox(cc, rr, bx0, by0, bx1, by1) > reach(cm))
                    continue;
                bool cellChanged = false;
                for (int g : guides.At(cc, rr)) {
                    const auto gi = static_cast<std::size_t>(g);
                    const float before = bestD[gi];
                    if (bestEdge[gi] == splitId) {
                        // Every other edge was at least as far (and later on a tie), and
                        // the walk to the new vertex ends on the old nearest point: unless
                        // both parts came out farther, one of them is the nearest edge.
                        bestD[gi] = FLT_MAX;
                        bestEdge[gi] = -1;
                        consider(gi, splitId);
                        consider(gi, newId);
                        if (!(bestD[gi] <= before))
                            search(gi);
                    } else {
                        consider(gi, splitId);
                        consider(gi, newId);
                    }
                    if (bestD[gi] != before) {
                        changed.push_back(gi);
                        cellChanged = true;
                    }
                }
                if (cellChanged)
                    refreshCell(cc, rr);
            }
        reorder();
    }
    polygon.Clear();
    for (int id : list)
        polygon.Append(at[static_cast<std::size_t>(id)].x, at[static_cast<std::size_t>(id)].y);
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
    MaskCentre(first, c1x, c1y);
    MaskCentre(s, c2x, c2y);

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
