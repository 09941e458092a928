#include "model/KeyframeInterpolation.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <opencv2/imgproc.hpp>

#include "geometry/LayerBuffer.h"

namespace ombrelix {
namespace {

// Longest integer walk along one edge. Real masks are far shorter; the cap only keeps
// absurd coordinates from stalling the pairing.
constexpr long long kMaxEdgeSteps = 1LL << 20;

long long StepCount(float from, float to)
{
    const double span = std::fabs(static_cast<double>(from) - static_cast<double>(to));
    if (span < static_cast<double>(kMaxEdgeSteps))   // the usual case, truncated in place
        return static_cast<long long>(span);
    const long long n = TruncateCoordinate(span);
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
    // The bitmap is kept from call to call, all zero: each filled run is cleared as soon
    // as it has been read, so no call has to clear the whole box first. Should a fill be
    // cut short, the flag left set clears everything on the next call.
    thread_local std::vector<std::uint8_t> storage;
    thread_local bool dirty = false;
    const std::size_t cols = static_cast<std::size_t>(x1 - x0 + 1), rows = static_cast<std::size_t>(y1 - y0 + 1);
    if (dirty)
        std::fill(storage.begin(), storage.end(), std::uint8_t{0});
    if (storage.size() < cols * rows)
        storage.resize(cols * rows, 0);
    dirty = true;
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
            std::memset(mask.ptr<std::uint8_t>(y) + (on - row), 0, static_cast<std::size_t>(off - on));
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
    dirty = false;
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

constexpr float kSmallCoordinate = 4194304.0f;   // 2^22: whole numbers and sums stay exact

bool IsSmallInteger(float v)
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

// Candidates k = lo..hi of an exact walk (the start point, k = 0, always one of them and
// the winner of ties); the earliest of the nearest wins.
template <bool XMajor>
Vertex ScanWalk(const EdgeWalk& w, float gx, float gy, long long lo, long long hi, float& bestD)
{
    const float ax = w.ax, ay = w.ay;
    const float dx0 = ax - gx, dy0 = ay - gy;
    float bestX = ax, bestY = ay;
    float bd = dx0 * dx0 + dy0 * dy0;
    if (hi > 0) {
        lo = std::max(lo, 1LL);
        const long long twoMajor = 2 * w.major, twoMinor = 2 * w.minor;
        // Minor steps taken after lo major steps, and the remainder of that division (the
        // numerator stays below 2^42 and the divisor below 2^22, so the quotient in double
        // precision floors exactly).
        const long long num = twoMinor * lo + w.major;
        // From the first step (minor <= major) the quotient is 0 or 1.
        const auto q = lo == 1 ? static_cast<long long>(num >= twoMajor)
                               : static_cast<long long>(static_cast<double>(num) / static_cast<double>(twoMajor));
        long long rem = num - q * twoMajor;
        const float smaj = XMajor ? w.sx : w.sy, smin = XMajor ? w.sy : w.sx;
        float pm = (XMajor ? ax : ay) + smaj * static_cast<float>(lo);
        float pn = (XMajor ? ay : ax) + smin * static_cast<float>(q);
        for (long long k = lo;; ++k) {
            const float x = XMajor ? pm : pn, y = XMajor ? pn : pm;
            const float ex = x - gx, ey = y - gy;
            const float d = ex * ex + ey * ey;
            const bool better = d < bd;
            bd = better ? d : bd;
            bestX = better ? x : bestX;
            bestY = better ? y : bestY;
            if (k == hi)
                break;
            pm += smaj;
            rem += twoMinor;
            // The minor step taken without a branch: it goes either way about as often.
            const bool step = rem >= twoMajor;
            rem -= step ? twoMajor : 0;
            const float stepped = pn + smin;
            pn = step ? stepped : pn;
        }
    }
    bestD = bd;
    return Vertex(bestX, bestY);
}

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
                     std::vector<std::size_t>& moved, std::vector<WalkPoint>& to, std::vector<long long>& oldOffsets)
{
    moved.clear();
    to.clear();
    const float smaj = old.xMajor ? old.sx : old.sy;
    const long long smin = (old.xMajor ? old.sy : old.sx) > 0 ? 1 : -1;
    // A part in the old walk's frame: its major and minor step counts and minor sign. A
    // diagonal part walks the same points whichever axis it calls major.
    struct Frame {
        long long major, minor, sign;
    };
    auto frame = [&](const EdgeWalk& p, Frame& f) {
        if (p.xMajor != old.xMajor && p.major != p.minor)
            return false;
        const float pmaj = old.xMajor ? p.sx : p.sy;
        if (p.major > 0 && pmaj != smaj)
            return false;
        f = Frame{p.major, p.minor, (old.xMajor ? p.sy : p.sx) > 0 ? 1 : -1};
        return true;
    };
    Frame f1{}, f2{};
    if (!frame(part1, f1) || !frame(part2, f2) || f1.major + f2.major != old.major)
        return false;
    oldOffsets.resize(static_cast<std::size_t>(old.major) + 1);
    const float am = old.xMajor ? old.ax : old.ay, an = old.xMajor ? old.ay : old.ax;
    // Minor steps made after k major steps, by the remainder of (2 minor k + major) over
    // 2 major, as the walks count them.
    long long remO = old.major, qO = 0;
    long long rem1 = f1.major, q1 = 0, rem2 = f2.major, q2 = 0, base2 = 0;
    for (long long k = 0; k <= old.major; ++k) {
        const long long offO = smin * qO;
        oldOffsets[static_cast<std::size_t>(k)] = offO;
        long long offN;
        if (k <= f1.major) {
            offN = f1.sign * q1;
            if (k == f1.major) {
                if (offN != offO)
                    return false;   // the first part does not end on the new vertex
                base2 = offN;
            }
            rem1 += 2 * f1.minor;
            if (rem1 >= 2 * f1.major) {
                rem1 -= 2 * f1.major;
                ++q1;
            }
        } else {
            rem2 += 2 * f2.minor;
            if (rem2 >= 2 * f2.major) {
                rem2 -= 2 * f2.major;
                ++q2;
            }
            offN = base2 + f2.sign * q2;
        }
        if (offN != offO) {
            moved.push_back(static_cast<std::size_t>(k));
            const float major = am + smaj * static_cast<float>(k), minor = an + static_cast<float>(offN);
            to.push_back(old.xMajor ? WalkPoint{major, minor} : WalkPoint{minor, major});
        }
        remO += 2 * old.minor;
        if (remO >= 2 * old.major) {
            remO -= 2 * old.major;
            ++qO;
        }
    }
    return true;
}

// Squared distance of a candidate to g, computed as the walk search computes it.
float CandidateDistance2(const WalkPoint& p, float gx, float gy)
{
    const float ex = p.x - gx, ey = p.y - gy;
    return ex * ex + ey * ey;
}

// Short walks are scanned whole; longer ones only around the foot of g on the segment.
constexpr long long kShortWalk = 24;

// The same result as WalkNearest, examining only the steps that can win.
Vertex Nearest(const EdgeWalk& w, float gx, float gy, float& bestD)
{
    if (!w.exact)
        return WalkNearest(Vertex(w.ax, w.ay), Vertex(gx, gy), Vertex(w.bx, w.by), bestD);
    if (!std::isfinite(gx) || !std::isfinite(gy)) {
        // Every candidate is as far (or not a number): the start point.
        const float ex = w.ax - gx, ey = w.ay - gy;
        bestD = ex * ex + ey * ey;
        return Vertex(w.ax, w.ay);
    }
    long long lo = 0, hi = w.major;
    if (w.major > kShortWalk) {
        // g in the walk's frame: u along the major axis, v along the minor one; t is the
        // step of g's foot on the line, h2 its squared distance from the line.
        const double u = w.xMajor ? (static_cast<double>(gx) - w.ax) * w.sx : (static_cast<double>(gy) - w.ay) * w.sy;
        const double v = w.xMajor ? (static_cast<double>(gy) - w.ay) * w.sy : (static_cast<double>(gx) - w.ax) * w.sx;
        const double M = static_cast<double>(w.major), m = static_cast<double>(w.minor);
        const double c = w.stepLength2;
        const double t = std::clamp((u * M + v * m) * M * w.inverseLength2, -1.0, M + 1.0);
        const double cross = u * m - v * M;
        const double h2 = cross * cross * w.inverseLength2;
        // The candidate at the step nearest the foot lies within half a pixel of its line
        // point, so the nearest candidate is within s + 0.5 of g; a step whose line point
        // lies farther than that plus half a pixel cannot win or tie.
        const double delta = std::min(std::max(t, 0.0), M) - t;
        const double near = std::fabs(delta) + 0.5;   // steps from the foot to that step
        const double s = std::sqrt(h2 + near * near * c);
        const double r = s * 1.0001 + 1.001;
        const double half = std::sqrt(std::max(0.0, r * r - h2) * w.inverseStepLength2) + 0.01;
        lo = static_cast<long long>(std::max(0.0, std::floor(t - half)));
        hi = static_cast<long long>(std::min(M, std::ceil(t + half)));
    }
    return w.xMajor ? ScanWalk<true>(w, gx, gy, lo, hi, bestD) : ScanWalk<false>(w, gx, gy, lo, hi, bestD);
}

}

Vertex nearestPointOnSegment(const Vertex& a, const Vertex& g, const Vertex& b)
{
    float d = 0.0f;
    return Nearest(EdgeWalk(a, b), g.x, g.y, d);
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

// A uniform grid over the plane. Cells are found from coordinates; what they hold is up to
// the two lists below.
class GridFrame {
public:
    GridFrame(float x0, float y0, float x1, float y1)
    {
        const float range = std::max(x1 - x0, y1 - y0);
        cell_ = std::max(16.0f, std::isfinite(range) ? range / 64.0f : 16.0f);
        x0_ = std::isfinite(x0) ? x0 : 0.0f;
        y0_ = std::isfinite(y0) ? y0 : 0.0f;
        cols_ = CellOf(x1, x0_) + 1;
        rows_ = CellOf(y1, y0_) + 1;
    }
    float CellSize() const { return cell_; }
    int Cols() const { return cols_; }
    int Rows() const { return rows_; }
    int Col(float x) const { return std::min(CellOf(x, x0_), cols_ - 1); }
    int Row(float y) const { return std::min(CellOf(y, y0_), rows_ - 1); }
    std::size_t Index(int c, int r) const
    {
        return static_cast<std::size_t>(r) * static_cast<std::size_t>(cols_) + static_cast<std::size_t>(c);
    }
    std::size_t Count() const { return static_cast<std::size_t>(cols_) * static_cast<std::size_t>(rows_); }
    // Squared distance from cell (c, r) to the box x0..x1, y0..y1 (0 when they meet).
    float DistanceToBox2(int c, int r, float bx0, float by0, float bx1, float by1) const
    {
        const float cx0 = x0_ + static_cast<float>(c) * cell_, cy0 = y0_ + static_cast<float>(r) * cell_;
        const float ox = std::max(std::max(cx0 - bx1, bx0 - (cx0 + cell_)), 0.0f);
        const float oy = std::max(std::max(cy0 - by1, by0 - (cy0 + cell_)), 0.0f);
        return ox * ox + oy * oy;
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
};

// Items added to cells one at a time, each cell a chain in one shared pool, read back in
// the order they were added.
class CellChains {
public:
    explicit CellChains(std::size_t cells) : head_(cells, -1), tail_(cells, -1) {}
    void Reserve(std::size_t n)
    {
        item_.reserve(n);
        next_.reserve(n);
    }
    void Add(std::size_t cell, int item)
    {
        const int node = static_cast<int>(item_.size());
        item_.push_back(item);
        next_.push_back(-1);
        if (tail_[cell] >= 0)
            next_[static_cast<std::size_t>(tail_[cell])] = node;
        else
            head_[cell] = node;
        tail_[cell] = node;
    }
    template <typename F>
    void ForEach(std::size_t cell, F&& f) const
    {
        for (int n = head_[cell]; n >= 0; n = next_[static_cast<std::size_t>(n)])
            f(item_[static_cast<std::size_t>(n)]);
    }

private:
    std::vector<int> head_, tail_, item_, next_;
};

float Sq(float v)
{
    return v * v;
}

// A guide vertex in the order of the vertex insertion: the distance it was placed with,
// and when it was placed (equal distances keep the order of placing).
struct Placed {
    float d;
    int g;
    long long when;
};

inline bool PlacedEarlier(const Placed& a, const Placed& b)
{
    return a.d > b.d || (a.d == b.d && a.when < b.when);
}

// The guide vertices by decreasing distance, kept in short blocks so that taking one out
// and putting it back moves a few entries, not the whole order. In the plain form (for
// distances that are not all numbers) it is one block, searched as a plain list.
class PlacementOrder {
public:
    PlacementOrder(const std::vector<Placed>& sorted, bool plain) : plain_(plain)
    {
        if (plain_) {
            blocks_.emplace_back(sorted);
            return;
        }
        for (std::size_t i = 0; i < sorted.size(); i += kBlock)
            blocks_.emplace_back(sorted.begin() + static_cast<long>(i),
                                 sorted.begin() + static_cast<long>(std::min(sorted.size(), i + kBlock)));
    }
    const Placed& At(std::size_t k) const
    {
        for (const auto& b : blocks_) {
            if (k < b.size())
                return b[k];
            k -= b.size();
        }
        return blocks_.back().back();
    }
    // The entry equal to `was` goes.
    void Erase(const Placed& was)
    {
        if (plain_) {
            auto& b = blocks_.front();
            b.erase(std::find_if(b.begin(), b.end(), [&](const Placed& p) { return p.g == was.g; }));
            return;
        }
        // The first block whose last entry does not come before `was` (or the last block).
        const auto found = std::partition_point(blocks_.begin(), blocks_.end() - 1, [&](const std::vector<Placed>& b) {
            return PlacedEarlier(b.back(), was);
        });
        const auto i = static_cast<std::size_t>(found - blocks_.begin());
        auto& b = blocks_[i];
        b.erase(std::lower_bound(b.begin(), b.end(), was, PlacedEarlier));
        if (b.empty() && blocks_.size() > 1)
            blocks_.erase(blocks_.begin() + static_cast<long>(i));
    }
    // `now` goes after every entry placed before it.
    void Insert(const Placed& now)
    {
        if (plain_) {
            auto& b = blocks_.front();
            b.insert(std::upper_bound(b.begin(), b.end(), now.d, [](float v, const Placed& p) { return v > p.d; }), now);
            return;
        }
        // The first block whose last entry comes after `now` (or the last block).
        const auto found = std::partition_point(blocks_.begin(), blocks_.end() - 1, [&](const std::vector<Placed>& b) {
            return !PlacedEarlier(now, b.back());
        });
        const auto i = static_cast<std::size_t>(found - blocks_.begin());
        auto& b = blocks_[i];
        b.insert(std::upper_bound(b.begin(), b.end(), now, PlacedEarlier), now);
        if (b.size() > 2 * kBlock) {
            std::vector<Placed> upper(b.begin() + static_cast<long>(kBlock), b.end());
            b.resize(kBlock);
            blocks_.insert(blocks_.begin() + static_cast<long>(i) + 1, std::move(upper));
        }
    }

private:
    static constexpr std::size_t kBlock = 32;
    bool plain_;
    std::vector<std::vector<Placed>> blocks_;
};

}

void MatchVertexCount(VertexList& polygon, const VertexList& guide, std::size_t* searches)
{
    const int m = guide.GetCount();
    const int n0 = polygon.GetCount();
    if (n0 == 0 || n0 >= m)
        return;

    // For each guide vertex: the nearest point of the polygon's edges, its distance, and
    // the edge (edge i runs from vertex i to vertex i + 1, the last one back to vertex 0).
    // The lowest edge index wins equal distances, as a walk over the edges in order that
    // keeps only strictly smaller distances would. Vertices keep an id for life; an edge is
    // named by the id of its start vertex. The list is kept as links between ids, and each
    // id carries a label that grows along the list, so that edges compare by place without
    // renumbering the list after every insertion. After an insertion only the guide
    // vertices near the split edge can change; they are found, and their edges searched,
    // through grids of guide vertices and of edges.
    const auto M = static_cast<std::size_t>(m);
    std::vector<Vertex> at(M);          // vertex position by id
    std::vector<int> next(M);           // the id that follows in the list (circular)
    std::vector<long long> label(M);    // increasing along the list from `head`
    std::vector<EdgeWalk> walk(M);      // the walk of the edge starting at each id
    int head = 0;
    for (int i = 0; i < n0; ++i) {
        at[static_cast<std::size_t>(i)] = polygon[i];
        next[static_cast<std::size_t>(i)] = (i + 1) % n0;
    }
    constexpr long long kLabelGap = 1LL << 24;
    auto relabel = [&]() {
        long long l = 0;
        int id = head;
        do {
            label[static_cast<std::size_t>(id)] = l;
            l += kLabelGap;
            id = next[static_cast<std::size_t>(id)];
        } while (id != head);
    };
    relabel();
    for (int i = 0; i < n0; ++i)
        walk[static_cast<std::size_t>(i)] = EdgeWalk(at[static_cast<std::size_t>(i)], at[static_cast<std::size_t>((i + 1) % n0)]);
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
    const GridFrame grid(x0, y0, x1, y1);

    // Guide vertices by cell, in index order within a cell; they never move.
    std::vector<int> guideStart(grid.Count() + 1, 0), guideItems(M);
    std::vector<std::size_t> guideCell(M);
    for (std::size_t i = 0; i < M; ++i) {
        guideCell[i] = grid.Index(grid.Col(gx[i]), grid.Row(gy[i]));
        ++guideStart[guideCell[i] + 1];
    }
    for (std::size_t c = 0; c < grid.Count(); ++c)
        guideStart[c + 1] += guideStart[c];
    {
        std::vector<int> fill(guideStart.begin(), guideStart.end() - 1);
        for (std::size_t i = 0; i < M; ++i)
            guideItems[static_cast<std::size_t>(fill[guideCell[i]]++)] = static_cast<int>(i);
    }
    // The columns of each row whose cell holds guide vertices, in order: the cells a
    // split looks at are found without visiting empty ones.
    std::vector<int> rowStart(static_cast<std::size_t>(grid.Rows()) + 1, 0), rowColumns;
    for (int rr = 0; rr < grid.Rows(); ++rr) {
        for (int cc = 0; cc < grid.Cols(); ++cc) {
            const std::size_t cell = grid.Index(cc, rr);
            if (guideStart[cell + 1] > guideStart[cell])
                rowColumns.push_back(cc);
        }
        rowStart[static_cast<std::size_t>(rr) + 1] = static_cast<int>(rowColumns.size());
    }

    // Edges by every cell their box touches. A split edge keeps its id for its first part,
    // which lies inside the old box, where it is already listed.
    CellChains edges(grid.Count());
    edges.Reserve(M * 4);
    auto addEdge = [&](int id) {
        const Vertex& a = at[static_cast<std::size_t>(id)];
        const Vertex& b = at[static_cast<std::size_t>(next[static_cast<std::size_t>(id)])];
        const int c0 = grid.Col(std::min(a.x, b.x)), c1 = grid.Col(std::max(a.x, b.x));
        const int r0 = grid.Row(std::min(a.y, b.y)), r1 = grid.Row(std::max(a.y, b.y));
        for (int r = std::min(r0, r1); r <= std::max(r0, r1); ++r)
            for (int c = std::min(c0, c1); c <= std::max(c0, c1); ++c)
                edges.Add(grid.Index(c, r), id);
    };
    for (int i = 0; i < n0; ++i)
        addEdge(i);

    // Margin on a best distance, so that pruning never drops a candidate that could tie.
    auto reach = [](float best) { return best * 1.0001f + 0.01f; };
    // The guide vertices each edge is the nearest edge of, as lists threaded through the
    // guide vertices, kept with every change of a nearest edge.
    std::vector<int> ownersHead(M, -1), ownerNext(M, -1), ownerPrev(M, -1);
    auto own = [&](std::size_t gi, int id) {
        const int was = bestEdge[gi];
        if (was == id)
            return;
        if (was >= 0) {
            const int p = ownerPrev[gi], n = ownerNext[gi];
            if (p >= 0)
                ownerNext[static_cast<std::size_t>(p)] = n;
            else
                ownersHead[static_cast<std::size_t>(was)] = n;
            if (n >= 0)
                ownerPrev[static_cast<std::size_t>(n)] = p;
        }
        bestEdge[gi] = id;
        ownerPrev[gi] = -1;
        ownerNext[gi] = -1;
        if (id >= 0) {
            const int h = ownersHead[static_cast<std::size_t>(id)];
            ownerNext[gi] = h;
            if (h >= 0)
                ownerPrev[static_cast<std::size_t>(h)] = static_cast<int>(gi);
            ownersHead[static_cast<std::size_t>(id)] = static_cast<int>(gi);
        }
    };
    // Looks at one edge for guide vertex gi; a nearer point, or an equally near one on an
    // earlier edge, replaces the best.
    std::size_t walksSearched = 0;
    auto examine = [&](std::size_t gi, int id) {
        ++walksSearched;
        float d2 = 0.0f;
        const Vertex q = Nearest(walk[static_cast<std::size_t>(id)], gx[gi], gy[gi], d2);
        const float d = std::sqrt(d2);   // |g - q|, the squares summed in the same order
        if (bestEdge[gi] < 0 || d < bestD[gi] ||
            (d == bestD[gi] && label[static_cast<std::size_t>(id)] < label[static_cast<std::size_t>(bestEdge[gi])])) {
            bestD[gi] = d;
            own(gi, id);
            bestQ[gi] = q;
        }
    };
    // The same, passing over an edge that lies too far to win or tie.
    auto consider = [&](std::size_t gi, int id) {
        if (bestEdge[gi] >= 0) {
            if (walk[static_cast<std::size_t>(id)].Beyond(gx[gi], gy[gi], reach(bestD[gi])))
                return;
        }
        examine(gi, id);
    };
    // Searches the edge grid in rings of cells around the guide vertex until the ring is
    // farther than the best distance found.
    auto search = [&](std::size_t gi, std::vector<int>& seen, int& stamp) {
        ++stamp;
        const float px = gx[gi], py = gy[gi];
        const int c = grid.Col(px), r = grid.Row(py);
        const int maxRing = std::max(grid.Cols(), grid.Rows());
        for (int ring = 0; ring <= maxRing; ++ring) {
            if (bestEdge[gi] >= 0 && static_cast<float>(ring - 1) * grid.CellSize() > reach(bestD[gi]))
                break;
            for (int rr = r - ring; rr <= r + ring; ++rr) {
                if (rr < 0 || rr >= grid.Rows())
                    continue;
                const bool edgeRow = rr == r - ring || rr == r + ring;
                for (int cc = c - ring; cc <= c + ring; cc += (edgeRow || ring == 0) ? 1 : 2 * ring) {
                    if (cc < 0 || cc >= grid.Cols())
                        continue;
                    if (bestEdge[gi] >= 0 && grid.DistanceToBox2(cc, rr, px, py, px, py) > Sq(reach(bestD[gi])))
                        continue;
                    edges.ForEach(grid.Index(cc, rr), [&](int id) {
                        if (seen[static_cast<std::size_t>(id)] == stamp)
                            return;
                        seen[static_cast<std::size_t>(id)] = stamp;
                        consider(gi, id);
                    });
                }
            }
        }
    };
    std::vector<int> seen(M, -1);
    int stamp = 0;
    for (std::size_t gi = 0; gi < M; ++gi)
        search(gi, seen, stamp);

    // The guide vertices by decreasing distance (ties in any order), kept sorted as
    // distances change: the changed ones are taken out and put back in their places.
    // Guide vertices that are not numbers make distances that order nothing: then every
    // step below takes its plain form.
    bool fastAllowed = true;
    for (std::size_t i = 0; i < M; ++i)
        fastAllowed = fastAllowed && std::isfinite(gx[i]) && std::isfinite(gy[i]);

    // The guide vertices by decreasing distance; equal distances keep the order in which
    // they were placed, the guide's own order to begin with. A changed vertex is found by
    // the distance and the time it was placed with, taken out and put back in its place.
    std::vector<long long> placedWhen(M);
    long long placings = 0;
    PlacementOrder order = [&] {
        std::vector<int> sorted(M);
        for (int i = 0; i < m; ++i)
            sorted[static_cast<std::size_t>(i)] = i;
        std::stable_sort(sorted.begin(), sorted.end(), [&](int a, int b) {
            return bestD[static_cast<std::size_t>(a)] > bestD[static_cast<std::size_t>(b)];
        });
        std::vector<Placed> placed(M);
        for (std::size_t i = 0; i < M; ++i) {
            const auto g = static_cast<std::size_t>(sorted[i]);
            placed[i] = Placed{bestD[g], sorted[i], placings};
            placedWhen[g] = placings++;
        }
        return PlacementOrder(placed, !fastAllowed);
    }();
    // The guide vertices a pass changed, with the distance each was placed with.
    struct Change {
        std::size_t g;
        float before;
    };
    std::vector<Change> changed;
    auto reorder = [&]() {
        for (const Change& c : changed)
            order.Erase(Placed{c.before, static_cast<int>(c.g), placedWhen[c.g]});
        for (const Change& c : changed) {
            const Placed now{bestD[c.g], static_cast<int>(c.g), placings++};
            placedWhen[c.g] = now.when;
            order.Insert(now);
        }
    };

    // The largest best distance of the guide vertices of each cell (infinite when one is
    // not a number), so that whole cells too far from a split edge are passed over.
    std::vector<float> cellMax(grid.Count(), 0.0f);
    auto refreshCell = [&](std::size_t cell) {
        float mx = 0.0f;
        for (int i = guideStart[cell]; i < guideStart[cell + 1]; ++i) {
            const float d = bestD[static_cast<std::size_t>(guideItems[static_cast<std::size_t>(i)])];
            mx = (d <= mx) ? mx : (std::isnan(d) ? FLT_MAX : d);
        }
        cellMax[cell] = mx;
    };
    for (std::size_t cell = 0; cell < grid.Count(); ++cell)
        refreshCell(cell);

    // A split can often be applied from what changed along the edge alone: when the
    // walks of its two parts pass through the same major steps as the old walk did, a
    // guide vertex can only change through the candidates that moved, and one whose
    // nearest point stays a candidate keeps it unless a moved candidate does better.
    // Every guide vertex then ends exactly where searching both parts would put it (see
    // the cases below); anything else is searched. Guide vertices that are not numbers
    // always take the search.
    std::vector<float> columnDistance;
    std::vector<int> owners, visited(M, -1);
    int passStamp = 0;
    std::vector<std::size_t> moved;      // steps whose candidate the split moved
    std::vector<WalkPoint> movedTo;      // and where to
    std::vector<long long> oldOffsets;   // the old walk's minor offsets
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    // The search of both parts for a guide vertex whose nearest edge was split.
    auto searchOwner = [&](std::size_t gi, int splitId, int newId, const EdgeWalk& first, const EdgeWalk& second,
                           float before) {
        const float px = gx[gi], py = gy[gi];
        // Every other edge was at least as far (and later on a tie), and the walk to the
        // new vertex ends on the old nearest point: unless both parts came out farther,
        // one of them is the nearest edge. A part that cannot come within the old distance
        // is passed over.
        bestD[gi] = FLT_MAX;
        own(gi, -1);
        const float rb = reach(before);
        const bool try1 = !first.Beyond(px, py, rb), try2 = !second.Beyond(px, py, rb);
        if (try1 && try2) {
            const bool firstNearer = first.Before(px, py);   // the old edge's part when unsure
            examine(gi, firstNearer ? splitId : newId);
            const EdgeWalk& other = firstNearer ? second : first;
            if (!other.Beyond(px, py, reach(bestD[gi])))
                examine(gi, firstNearer ? newId : splitId);
        } else if (try1) {
            examine(gi, splitId);
        } else if (try2) {
            examine(gi, newId);
        }
        if (!(bestD[gi] <= before))
            search(gi, seen, stamp);
    };

    const int passes = m - n0;
    for (int k = 0; k < passes; ++k) {
        const std::size_t chosen = static_cast<std::size_t>(order.At(static_cast<std::size_t>(k)).g);
        const int splitId = bestEdge[chosen];
        const auto split = static_cast<std::size_t>(splitId);
        const int endId = next[split];
        const Vertex a = at[split];
        const Vertex b = at[static_cast<std::size_t>(endId)];
        const bool closingEdge = endId == head;
        const EdgeWalk oldWalk = walk[split];
        // Insert just before the edge's end vertex: inside the list for an inner edge, at
        // the front for the closing edge.
        const int newId = nextId++;
        const auto added = static_cast<std::size_t>(newId);
        at[added] = Vertex(bestQ[chosen].x, bestQ[chosen].y);
        next[split] = newId;
        next[added] = endId;
        if (endId == head) {
            head = newId;
            label[added] = label[static_cast<std::size_t>(endId)] - kLabelGap;
            if (label[added] < -(1LL << 61))
                relabel();
        } else {
            const long long lo = label[split], hi = label[static_cast<std::size_t>(endId)];
            if (hi - lo < 2) {
                label[added] = lo;   // placeholder, renumbered at once
                relabel();
            } else {
                label[added] = lo + (hi - lo) / 2;
            }
        }
        walk[split] = EdgeWalk(a, at[added]);
        walk[added] = EdgeWalk(at[added], b);
        addEdge(newId);
        const EdgeWalk& first = walk[split];
        const EdgeWalk& second = walk[added];

        // The closing edge's second part takes the lowest label of all, which can win ties
        // its old edge lost: such a split is always searched.
        bool fast = fastAllowed && !closingEdge && oldWalk.exact && first.exact && second.exact &&
                    MovedCandidates(oldWalk, first, second, moved, movedTo, oldOffsets);
        const auto s1 = static_cast<std::size_t>(first.major);   // the step of the new vertex
        // A point edge splits into two points: nothing changes for anyone.
        if (fast && oldWalk.major == 0)
            continue;

        // The box of the moved candidates.
        float movedX0 = FLT_MAX, movedY0 = FLT_MAX, movedX1 = -FLT_MAX, movedY1 = -FLT_MAX;
        for (const WalkPoint& p : movedTo) {
            movedX0 = std::min(movedX0, p.x);
            movedY0 = std::min(movedY0, p.y);
            movedX1 = std::max(movedX1, p.x);
            movedY1 = std::max(movedY1, p.y);
        }
        // The step of a candidate on the old walk (kNone when it is not one of its points).
        auto stepOf = [&](const Vertex& q) {
            const double qm = oldWalk.xMajor ? q.x : q.y, am = oldWalk.xMajor ? oldWalk.ax : oldWalk.ay;
            const double step = std::fabs(qm - am);
            if (!(step <= static_cast<double>(oldWalk.major)))
                return kNone;
            const auto i = static_cast<std::size_t>(step);
            const float qn = oldWalk.xMajor ? q.y : q.x, an = oldWalk.xMajor ? oldWalk.ay : oldWalk.ax;
            return static_cast<double>(i) == step && qn == an + static_cast<float>(oldOffsets[i]) ? i : kNone;
        };
        // A guide vertex whose nearest point q lies on the old edge and was not moved:
        // the part holding q keeps it unless a moved candidate of that part is nearer (or
        // as near and earlier); the other part's unmoved candidates are all farther.
        auto ownerFast = [&](std::size_t gi, float before) {
            const float px = gx[gi], py = gy[gi];
            const std::size_t iq = stepOf(bestQ[gi]);
            if (iq == kNone || std::binary_search(moved.begin(), moved.end(), iq))
                return false;
            const float d2q = CandidateDistance2(WalkPoint{bestQ[gi].x, bestQ[gi].y}, px, py);
            if (iq <= s1) {
                // No moved candidate near enough to matter: q stays, on the first part.
                const float ox = std::max(std::max(movedX0 - px, px - movedX1), 0.0f);
                const float oy = std::max(std::max(movedY0 - py, py - movedY1), 0.0f);
                if (moved.empty() || ox * ox + oy * oy > d2q * 1.0001f + 0.01f)
                    return true;
            } else if (!first.Beyond(px, py, reach(before))) {
                return false;   // the first part may come as near: searched
            }
            float best1 = d2q, best2 = FLT_MAX;
            std::size_t i1 = iq <= s1 ? iq : kNone, i2 = iq > s1 ? iq : kNone;
            if (iq > s1)
                best2 = d2q;
            // Where a best candidate lies: q itself, or a moved one (its place in `moved`).
            std::size_t at1 = kNone, at2 = kNone;
            for (std::size_t j = 0; j < moved.size(); ++j) {
                const std::size_t i = moved[j];
                const float d2 = CandidateDistance2(movedTo[j], px, py);
                if (i < s1) {
                    if (i1 == kNone || d2 < best1 || (d2 == best1 && i < i1)) {
                        best1 = d2;
                        i1 = i;
                        at1 = j;
                    }
                } else if (i2 == kNone || d2 < best2 || (d2 == best2 && i < i2)) {
                    best2 = d2;
                    i2 = i;
                    at2 = j;
                }
            }
            const Vertex q = bestQ[gi];
            auto point = [&](std::size_t j) { return j == kNone ? q : Vertex(movedTo[j].x, movedTo[j].y); };
            if (iq <= s1) {
                // The second part counts only through a moved candidate nearer than q.
                float d = std::sqrt(best1);
                int edge = splitId;
                std::size_t where = at1;
                if (i2 != kNone && best2 < d2q && std::sqrt(best2) < d) {
                    d = std::sqrt(best2);
                    edge = newId;
                    where = at2;
                }
                bestD[gi] = d;
                own(gi, edge);
                bestQ[gi] = point(where);
            } else {
                bestD[gi] = std::sqrt(best2);
                own(gi, newId);
                bestQ[gi] = point(at2);
            }
            return true;
        };
        // Any other guide vertex: the parts' unmoved candidates were no nearer than its
        // nearest edge (and lost a tie to it), so only a moved candidate can take over.
        auto otherFast = [&](std::size_t gi) {
            const float px = gx[gi], py = gy[gi];
            float best1 = FLT_MAX, best2 = FLT_MAX;
            std::size_t i1 = kNone, i2 = kNone;   // places in `moved`
            for (std::size_t j = 0; j < moved.size(); ++j) {
                const float d2 = CandidateDistance2(movedTo[j], px, py);
                if (moved[j] < s1) {
                    if (i1 == kNone || d2 < best1) {
                        best1 = d2;
                        i1 = j;
                    }
                } else if (i2 == kNone || d2 < best2) {
                    best2 = d2;
                    i2 = j;
                }
            }
            auto offer = [&](std::size_t j, float d2, int edge) {
                const float d = std::sqrt(d2);
                const auto current = static_cast<std::size_t>(bestEdge[gi]);
                if (d < bestD[gi] || (d == bestD[gi] && label[static_cast<std::size_t>(edge)] < label[current])) {
                    bestD[gi] = d;
                    own(gi, edge);
                    bestQ[gi] = Vertex(movedTo[j].x, movedTo[j].y);
                }
            };
            if (i1 != kNone)
                offer(i1, best1, splitId);
            if (i2 != kNone)
                offer(i2, best2, newId);
        };

        const float maxD = bestD[static_cast<std::size_t>(order.At(0).g)];
        const float r = std::isfinite(maxD) ? reach(maxD) : FLT_MAX;
        changed.clear();
        if (fast) {
            // The split's own guide vertices, then those a moved candidate may come near:
            // no other can change.
            ++passStamp;
            owners.clear();
            for (int g = ownersHead[split]; g >= 0; g = ownerNext[static_cast<std::size_t>(g)])
                owners.push_back(g);
            for (const int g : owners) {
                const auto gi = static_cast<std::size_t>(g);
                visited[gi] = passStamp;
                const float before = bestD[gi];
                if (!ownerFast(gi, before))
                    searchOwner(gi, splitId, newId, first, second, before);
                if (bestD[gi] != before)
                    changed.push_back({gi, before});
            }
            if (!moved.empty()) {
                const float mx0 = movedX0, my0 = movedY0, mx1 = movedX1, my1 = movedY1;
                const int m0 = grid.Col(mx0 - r), m1 = grid.Col(mx1 + r);
                for (int rr = grid.Row(my0 - r); rr <= grid.Row(my1 + r); ++rr) {
                    const auto rowFirst = rowColumns.begin() + rowStart[static_cast<std::size_t>(rr)];
                    const auto rowEnd = rowColumns.begin() + rowStart[static_cast<std::size_t>(rr) + 1];
                    for (auto column = std::lower_bound(rowFirst, rowEnd, m0); column != rowEnd && *column <= m1;
                         ++column) {
                        const std::size_t cell = grid.Index(*column, rr);
                        const float cm = cellMax[cell];
                        if (cm < FLT_MAX && grid.DistanceToBox2(*column, rr, mx0, my0, mx1, my1) > Sq(reach(cm)))
                            continue;
                        for (int i = guideStart[cell]; i < guideStart[cell + 1]; ++i) {
                            const auto gi = static_cast<std::size_t>(guideItems[static_cast<std::size_t>(i)]);
                            if (visited[gi] == passStamp || bestEdge[gi] < 0)
                                continue;
                            const float before = bestD[gi];
                            otherFast(gi);
                            if (bestD[gi] != before)
                                changed.push_back({gi, before});
                        }
                    }
                }
            }
            // In the order a walk over the cells row by row would have met them.
            std::sort(changed.begin(), changed.end(), [&](const Change& x, const Change& y) {
                return guideCell[x.g] != guideCell[y.g] ? guideCell[x.g] < guideCell[y.g] : x.g < y.g;
            });
            for (std::size_t j = 0; j < changed.size(); ++j)
                if (j == 0 || guideCell[changed[j].g] != guideCell[changed[j - 1].g])
                    refreshCell(guideCell[changed[j].g]);
            reorder();
            continue;
        }

        // Only guide vertices within the largest best distance of the old edge's box can
        // have had it as their nearest edge or be nearer to its parts.
        const int c0 = grid.Col(std::min(a.x, b.x) - r), c1 = grid.Col(std::max(a.x, b.x) + r);
        const int r0 = grid.Row(std::min(a.y, b.y) - r), r1 = grid.Row(std::max(a.y, b.y) + r);
        const float bx0 = std::min(a.x, b.x), bx1 = std::max(a.x, b.x);
        const float by0 = std::min(a.y, b.y), by1 = std::max(a.y, b.y);
        // The squared distances of the region's columns and rows to the edge's box.
        columnDistance.clear();
        for (int cc = c0; cc <= c1; ++cc)
            columnDistance.push_back(grid.DistanceToBox2(cc, r0, bx0, -FLT_MAX, bx1, FLT_MAX));
        for (int rr = r0; rr <= r1; ++rr) {
            const auto rowFirst = rowColumns.begin() + rowStart[static_cast<std::size_t>(rr)];
            const auto rowEnd = rowColumns.begin() + rowStart[static_cast<std::size_t>(rr) + 1];
            auto column = std::lower_bound(rowFirst, rowEnd, c0);
            if (column == rowEnd || *column > c1)
                continue;
            const float rowDistance = grid.DistanceToBox2(c0, rr, -FLT_MAX, by0, FLT_MAX, by1);
            for (; column != rowEnd && *column <= c1; ++column) {
                const int cc = *column;
                const std::size_t cell = grid.Index(cc, rr);
                const float cm = cellMax[cell];
                if (cm < FLT_MAX && columnDistance[static_cast<std::size_t>(cc - c0)] + rowDistance > Sq(reach(cm)))
                    continue;
                bool cellChanged = false;
                for (int i = guideStart[cell]; i < guideStart[cell + 1]; ++i) {
                    const auto gi = static_cast<std::size_t>(guideItems[static_cast<std::size_t>(i)]);
                    const float before = bestD[gi];
                    const float px = gx[gi], py = gy[gi];
                    if (bestEdge[gi] == splitId) {
                        searchOwner(gi, splitId, newId, first, second, before);
                    } else {
                        if (bestEdge[gi] < 0 || !first.Beyond(px, py, reach(bestD[gi])))
                            examine(gi, splitId);
                        if (bestEdge[gi] < 0 || !second.Beyond(px, py, reach(bestD[gi])))
                            examine(gi, newId);
                    }
                    if (bestD[gi] != before) {
                        changed.push_back({gi, before});
                        cellChanged = true;
                    }
                }
                if (cellChanged)
                    refreshCell(cell);
            }
        }
        reorder();
    }
    if (searches)
        *searches = walksSearched;
    polygon.Clear();
    int id = head;
    do {
        polygon.Append(at[static_cast<std::size_t>(id)].x, at[static_cast<std::size_t>(id)].y);
        id = next[static_cast<std::size_t>(id)];
    } while (id != head);
}

std::vector<std::pair<float, float>> ComputeDisplacements(const VertexList& right, const VertexList& source)
{
    const int n = source.GetCount();
    std::vector<std::pair<float, float>> out(static_cast<std::size_t>(n), {0.0f, 0.0f});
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
        if (sum < seed) {
            seed = sum;
            seedShift = guess;
        }
    }
    double best = seed;
    int bestShift = seedShift;
    for (int s = 0; s < n; ++s) {
        const double sum = shiftSum(s, best);
        if (sum < best || (sum == best && s < bestShift)) {
            best = sum;
            bestShift = s;
        }
    }
    for (int i = 0; i < n; ++i) {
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
