#include "model/EdgeWalk.h"

#include <algorithm>

namespace ombrelix {
namespace {

float SquaredDistance(float x, float y, const Vertex& g)
{
    const float dx = x - g.x;
    const float dy = y - g.y;
    return dx * dx + dy * dy;
}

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

// Short walks are scanned whole; longer ones only around the foot of g on the segment.
constexpr long long kShortWalk = 24;

}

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
