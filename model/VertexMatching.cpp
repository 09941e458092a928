#include "model/VertexMatching.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "model/EdgeWalk.h"

namespace ombrelix {

Vertex nearestPointOnSegment(const Vertex& a, const Vertex& g, const Vertex& b)
{
    float d = 0.0f;
    return Nearest(EdgeWalk(a, b), g.x, g.y, d);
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

}
