#include "tracking/GraphPyramid.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <omp.h>

#include "kernels/ParallelWork.h"

namespace ombrelix {

namespace {

std::uint32_t Pack(std::uint8_t y, std::uint8_t u, std::uint8_t v)
{
    return static_cast<std::uint32_t>(y) | static_cast<std::uint32_t>(u) << 8 | static_cast<std::uint32_t>(v) << 16;
}

int MeanY(std::uint32_t colour)
{
    return static_cast<int>(colour & 0xffu);
}

// The colour distance of two nodes is the square root of (dY^2 + dU^2 + dV^2), which orders
// neighbours as dY^2 + dU^2 + dV^2 does, and that as |q|^2 - 2 p.q does for a given p.
// The dot product comes from one multiplication: a node's key holds Y, U and V in fields
// of 21 bits (and its label in the top byte), a node's multiplier the same values in the
// reverse order; the product's field at bit 42 is the dot product (at most 3 x 255^2,
// 18 bits), and the lower fields (at most 2 x 255^2) never carry into it.
constexpr std::uint64_t kChannels = (std::uint64_t{1} << 50) - 1;

std::uint64_t KeyOf(std::uint32_t colour, std::uint8_t label)
{
    return static_cast<std::uint64_t>(colour & 0xffu) | static_cast<std::uint64_t>(colour >> 8 & 0xffu) << 21 |
           static_cast<std::uint64_t>(colour >> 16 & 0xffu) << 42 | static_cast<std::uint64_t>(label) << 56;
}

int NormOf(std::uint32_t colour)
{
    const int y = static_cast<int>(colour & 0xffu), u = static_cast<int>(colour >> 8 & 0xffu),
              v = static_cast<int>(colour >> 16 & 0xffu);
    return y * y + u * u + v * v;
}

std::uint64_t MultiplierOf(std::uint64_t key)
{
    return (key >> 42 & 0xffu) | (key >> 21 & 0xffu) << 21 | (key & 0xffu) << 42;
}

int Dot(std::uint64_t key, std::uint64_t multiplier)
{
    return static_cast<int>(((key & kChannels) * multiplier) >> 42 & 0x3ffffu);
}

// Neighbours of a node, as a range of node indices.
struct Neighbours {
    const int* first;
    const int* last;
    const int* begin() const { return first; }
    const int* end() const { return last; }
};

// The neighbours of a base pixel: the 8 around it that lie in the crop, in the order
// up-left, up, left, down, right, up-right, down-right, down-left (the order in which
// linking each pixel, in pixel order, with the pixels below, right, up-right and
// down-right of it lists them).
struct GridAdjacency {
    const std::uint8_t* directions;   // per pixel, bit d set when neighbour d exists
    int offset[8];

    GridAdjacency(const std::uint8_t* d, int w) : directions(d), offset{-w - 1, -w, -1, w, 1, -w + 1, w + 1, w - 1} {}

    static int Degree(int) { return 8; }   // at most

    // Written into `room` (8 entries).
    Neighbours Of(int p, int* room) const
    {
        const unsigned m = directions[p];
        if (m == 0xffu) {
            for (int d = 0; d < 8; ++d) {
                room[d] = p + offset[d];
            }
            return {room, room + 8};
        }
        int k = 0;
        for (int d = 0; d < 8; ++d) {
            room[k] = p + offset[d];
            k += static_cast<int>(m >> d & 1u);
        }
        return {room, room + k};
    }
};

// The neighbours of a node of a higher level, from its level's lists.
struct ListAdjacency {
    const int* start;
    const int* items;

    int Degree(int p) const { return start[p + 1] - start[p]; }
    Neighbours Of(int p, int*) const { return {items + start[p], items + start[p + 1]}; }
};

// Part t of n items shared among `parts` threads.
int PartStart(int n, int t, int parts)
{
    return static_cast<int>(static_cast<long long>(n) * t / parts);
}

// Puts at the front of `out`, in their order, the items item(0 .. n - 1) for which
// keep(item) holds, and returns how many. keep runs on `threads` threads, each over a
// contiguous part of the items, and may write state of its own item only. `out` only
// grows, so that it is not cleared again on every call.
template <class Item, class Keep>
int FilterInOrder(int n, Item&& item, std::vector<int>& out, int threads, Keep&& keep)
{
    if (static_cast<int>(out.size()) < n) {
        out.resize(static_cast<std::size_t>(n));
    }
    int* o = out.data();
    if (threads <= 1) {
        int k = 0;
        for (int i = 0; i < n; ++i) {
            const int v = item(i);
            o[k] = v;
            k += keep(v) ? 1 : 0;
        }
        return k;
    }
    std::vector<int> kept(static_cast<std::size_t>(threads), 0);
    int team = 1;
#pragma omp parallel num_threads(threads)
    {
        const int t = omp_get_thread_num(), parts = omp_get_num_threads();
        if (t == 0) {
            team = parts;
        }
        const int from = PartStart(n, t, parts), to = PartStart(n, t + 1, parts);
        int k = from;
        for (int i = from; i < to; ++i) {
            const int v = item(i);
            o[k] = v;
            k += keep(v) ? 1 : 0;
        }
        kept[static_cast<std::size_t>(t)] = k - from;
    }
    // Each part moves down to follow the one before; it lands below the items of every
    // later part.
    int k = 0;
    for (int t = 0; t < team; ++t) {
        const int from = PartStart(n, t, team), count = kept[static_cast<std::size_t>(t)];
        if (k != from) {
            std::memmove(o + k, o + from, static_cast<std::size_t>(count) * sizeof(int));
        }
        k += count;
    }
    return k;
}

// A value's bits: values are never negative nor NaN, so equal values have equal bits.
std::uint32_t Bits(float v)
{
    std::uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Node p's preferred neighbour (the nearest in colour of those it may join, the first
// listed on a tie), and its ties (bit 0: an earlier neighbour has p's value, bit 1: any
// neighbour has).
template <bool Undecided, class Adjacency>
inline __attribute__((always_inline)) void FlagOneAs(const Adjacency& adj, int p, const std::uint64_t* key,
                                                     const int* norm, const float* value, int* preferred,
                                                     std::uint8_t* tie)
{
    int room[8];
    const Neighbours neighbours = adj.Of(p, room);
    const std::uint64_t kp = key[p];
    const std::uint64_t multiplier = MultiplierOf(kp);
    const std::uint64_t lp = kp >> 56;
    const std::uint32_t v = Bits(value[p]);
    int best = -1;
    int bestDistance = INT_MAX;
    unsigned earlier = 0, equal = 0;
    for (const int q : neighbours) {
        const std::uint64_t kq = key[q];
        const int d = norm[q] - 2 * Dot(kq, multiplier);
        bool better = d < bestDistance;
        if (!Undecided) {
            // A decided node may join its own label or an undecided node.
            const std::uint64_t lq = kq >> 56;
            better &= (lq == lp) | (lq == 0);
        }
        bestDistance = better ? d : bestDistance;
        best = better ? q : best;
        const unsigned same = Bits(value[q]) == v;
        equal |= same;
        earlier |= same & static_cast<unsigned>(q < p);
    }
    preferred[p] = best;
    tie[p] = static_cast<std::uint8_t>(earlier | equal << 1);
}

template <class Adjacency>
inline __attribute__((always_inline)) void FlagOne(const Adjacency& adj, int p, const std::uint64_t* key,
                                                   const int* norm, const float* value, int* preferred,
                                                   std::uint8_t* tie)
{
    if ((key[p] >> 56) == 0) {
        FlagOneAs<true>(adj, p, key, norm, value, preferred, tie);
    } else {
        FlagOneAs<false>(adj, p, key, norm, value, preferred, tie);
    }
}

// One direction for a run of base pixels away from the border: pixel x of the run
// against its neighbour at offset o, whose node index is first + x.
void FlagRowTowards(const std::uint8_t* __restrict y, const std::uint8_t* __restrict u,
                    const std::uint8_t* __restrict v, const std::uint8_t* __restrict label, int o, int first,
                    bool before, int count, int* __restrict bestDistance, int* __restrict best,
                    std::uint8_t* __restrict earlier, std::uint8_t* __restrict equal)
{
    const std::uint8_t* __restrict y1 = y + o;
    const std::uint8_t* __restrict u1 = u + o;
    const std::uint8_t* __restrict v1 = v + o;
    const std::uint8_t* __restrict l1 = label + o;
    const std::uint8_t earlierBit = before ? 1 : 0;
    for (int x = 0; x < count; ++x) {
        const int dy = y[x] - y1[x], du = u[x] - u1[x], dv = v[x] - v1[x];
        const int distance = dy * dy + du * du + dv * dv;
        const int a = label[x], b = l1[x];
        const bool better = ((a == b) | (a == 0) | (b == 0)) & (distance < bestDistance[x]);
        bestDistance[x] = better ? distance : bestDistance[x];
        best[x] = better ? first + x : best[x];
        const std::uint8_t same = y[x] == y1[x];
        equal[x] |= same;
        earlier[x] |= static_cast<std::uint8_t>(same & earlierBit);
    }
}

} // namespace

void GraphPyramid::Level::Resize(int n)
{
    const auto count = static_cast<std::size_t>(n);
    label.resize(count);
    colour.resize(count);
    key.resize(count);
    norm.resize(count);
    baseValue.resize(count);
    area.resize(count);
    sumY.resize(count);
    sumY2.resize(count);
    preferred.assign(count, -1);
    survivor.assign(count, 0);
    start.clear();
    neighbours.clear();
}

template <class F>
auto GraphPyramid::WithAdjacency(F&& f)
{
    if (atBase) {
        return f(GridAdjacency(gridDirections.data(), width));
    }
    return f(ListAdjacency{current.start.data(), current.neighbours.data()});
}

void GraphPyramid::SetInput(int w, int h, const std::uint8_t* y, const std::uint8_t* u, const std::uint8_t* v)
{
    width = w;
    height = h;
    pixelCount = w * h;
    luma = y;
    chromaU = u;
    chromaV = v;
}

void GraphPyramid::BuildBaseLabels(const std::uint8_t* seedMap)
{
    seed = seedMap;
}

void GraphPyramid::BuildFirstLevel()
{
    const int n = pixelCount, w = width, h = height;
    Level& L = current;
    L.Resize(n);
    atBase = true;
    flagsBySameLabel = false;
    passReady = false;
    ties.assign(static_cast<std::size_t>(n), 3);
    parentLevels = 0;
    seenBase = 0;
    for (auto& seen : threadSeen) {
        seen.clear();
    }
    gridDirections.resize(static_cast<std::size_t>(n));
    for (int y = 0; y < h; ++y) {
        const bool up = y > 0, down = y < h - 1;
        for (int x = 0; x < w; ++x) {
            const bool left = x > 0, right = x < w - 1;
            gridDirections[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint8_t>(
                (left && up) | up << 1 | left << 2 | down << 3 | right << 4 | (right && up) << 5 | (right && down) << 6 |
                (left && down) << 7);
        }
    }
    const int threads = ThreadsFor(n, kCopiesPerThread);
#pragma omp parallel for schedule(static) num_threads(threads) if (threads > 1)
    for (int i = 0; i < n; ++i) {
        const auto at = static_cast<std::size_t>(i);
        const std::uint32_t colour = Pack(luma[i], chromaU[i], chromaV[i]);
        L.label[at] = seed[i];
        L.colour[at] = colour;
        L.key[at] = KeyOf(colour, seed[i]);
        L.norm[at] = NormOf(colour);
        L.baseValue[at] = luma[i];
        L.area[at] = 1;
        L.sumY[at] = luma[i];
        L.sumY2[at] = static_cast<double>(luma[i]) * luma[i];
    }
}

template <class Adjacency>
void GraphPyramid::FlagPreferredOn(const Adjacency& adj)
{
    Level& L = current;
    const int n = L.Count();
    const std::uint64_t* key = L.key.data();
    const int* norm = L.norm.data();
    const float* value = L.baseValue.data();
    int* preferred = L.preferred.data();
    ties.resize(static_cast<std::size_t>(n));
    std::uint8_t* tie = ties.data();
    const int threads = ThreadsFor(n, kNodesPerThread);
    if (!atBase || width < 3 || height < 3) {
#pragma omp parallel for schedule(static) num_threads(threads) if (threads > 1)
        for (int p = 0; p < n; ++p) {
            FlagOne(adj, p, key, norm, value, preferred, tie);
        }
        return;
    }
    // The base: the pixels on the crop's border one by one, the others a row at a time,
    // one direction after the other (so that the compiler can use vector instructions).
    const int w = width, h = height;
    for (int x = 0; x < w; ++x) {
        FlagOne(adj, x, key, norm, value, preferred, tie);
        FlagOne(adj, (h - 1) * w + x, key, norm, value, preferred, tie);
    }
    for (int y = 1; y < h - 1; ++y) {
        FlagOne(adj, y * w, key, norm, value, preferred, tie);
        FlagOne(adj, y * w + w - 1, key, norm, value, preferred, tie);
    }
    const std::uint8_t* label = L.label.data();
    const int offsets[8] = {-w - 1, -w, -1, w, 1, -w + 1, w + 1, w - 1};
#pragma omp parallel num_threads(threads) if (threads > 1)
    {
        std::vector<int> bestDistance(static_cast<std::size_t>(w)), best(static_cast<std::size_t>(w));
        std::vector<std::uint8_t> earlier(static_cast<std::size_t>(w)), equal(static_cast<std::size_t>(w));
        int* bd = bestDistance.data();
        int* bi = best.data();
        std::uint8_t* te = earlier.data();
        std::uint8_t* ta = equal.data();
#pragma omp for schedule(static)
        for (int y = 1; y < h - 1; ++y) {
            const int row = y * w;
            for (int x = 1; x < w - 1; ++x) {
                bd[x] = 9999 * 9999;
                bi[x] = -1;
                te[x] = 0;
                ta[x] = 0;
            }
            for (int d = 0; d < 8; ++d) {
                const int o = offsets[d];
                FlagRowTowards(luma + row + 1, chromaU + row + 1, chromaV + row + 1, label + row + 1, o, row + 1 + o,
                               o < 0, w - 2, bd + 1, bi + 1, te + 1, ta + 1);
            }
            for (int x = 1; x < w - 1; ++x) {
                preferred[row + x] = bi[x];
                tie[row + x] = static_cast<std::uint8_t>(te[x] | ta[x] << 1);
            }
        }
    }
}

template <class Adjacency>
void GraphPyramid::FindTies(const Adjacency& adj)
{
    const Level& L = current;
    const int n = L.Count();
    const float* value = L.baseValue.data();
    ties.resize(static_cast<std::size_t>(n));
    std::uint8_t* tie = ties.data();
    const int threads = ThreadsFor(n, kNodesPerThread);
#pragma omp parallel for schedule(static) num_threads(threads) if (threads > 1)
    for (int p = 0; p < n; ++p) {
        int room[8];
        const float v = value[p];
        unsigned earlier = 0, equal = 0;
        for (const int q : adj.Of(p, room)) {
            const unsigned same = value[q] == v;
            equal |= same;
            earlier |= same & static_cast<unsigned>(q < p);
        }
        tie[p] = static_cast<std::uint8_t>(earlier | equal << 1);
    }
}

void GraphPyramid::FlagPreferredNeighbours()
{
    WithAdjacency([&](const auto& adj) {
        FlagPreferredOn(adj);
        return 0;
    });
    flagsBySameLabel = false;
    passReady = false;
}

void GraphPyramid::FlagSameLabelNeighbours()
{
    WithAdjacency([&](const auto& adj) {
        FindTies(adj);
        return 0;
    });
    flagsBySameLabel = true;
    passReady = false;
}

// A pass looks at each candidate p in index order: p survives for now; every candidate
// neighbour whose value equals p's loses its value (it becomes 1,000,000); p then stops
// surviving at a flagged candidate neighbour q when q is decided and p is not, or when
// both have the same label and q's value is above p's.
//
// A value is lost only to an equal neighbour that comes first and has kept its own:
// candidate p has lost its value by its turn ("knocked") exactly when a candidate
// neighbour r < p of equal value was not knocked itself, and a neighbour q has lost its
// by p's turn when some unknocked candidate neighbour r <= p of q had q's value. Once
// every candidate's knock is known (one ordered walk over the candidates that have an
// equal earlier neighbour) each survival test stands alone, so the tests run in parallel.
template <class Adjacency>
int GraphPyramid::SelectSurvivorsOn(const Adjacency& adj)
{
    Level& L = current;
    const int n = L.Count();
    const std::uint8_t* label = L.label.data();
    const float* value = L.baseValue.data();
    const int* preferred = L.preferred.data();
    std::uint8_t* survivor = L.survivor.data();
    // The first pass of a level looks at every node; later ones at the nodes left
    // undecided by the pass before.
    const bool firstPass = !passReady;
    if (firstPass) {
        survivorCount = static_cast<int>(std::count(L.survivor.begin(), L.survivor.end(), std::uint8_t{1}));
        candidate.assign(static_cast<std::size_t>(n), 0);
        knocked.assign(static_cast<std::size_t>(n), 0);
        passReady = true;
    }
    std::uint8_t* cand = candidate.data();
    std::uint8_t* knock = knocked.data();
    const std::uint8_t* tie = ties.data();
    const bool sameLabel = flagsBySameLabel;

    // Candidates: the nodes that neither survive nor have a flagged surviving neighbour
    // to join. On a level's first pass, before any node survives, that is every node,
    // and a knock needs only an equal earlier neighbour.
    const bool everyNode = firstPass && survivorCount == 0;
    if (everyNode) {
        std::fill(candidate.begin(), candidate.end(), std::uint8_t{1});
        int k = 0;
        for (int p = 0; p < n; ++p) {
            if ((ties[static_cast<std::size_t>(p)] & 1) != 0) {
                if (static_cast<int>(tied.size()) <= k) {
                    tied.resize(static_cast<std::size_t>(k) * 2 + 64);
                }
                tied[static_cast<std::size_t>(k++)] = p;
            }
        }
        KnockInOrder(adj, tied.data(), k, value, cand, knock);
        return SurviveOrNot(adj, n, nullptr, n);
    }
    const int* undecided = pending.data();
    const int looked = firstPass ? n : pendingCount;
    const int count = FilterInOrder(
        looked, [&](int i) { return firstPass ? i : undecided[i]; }, candidates, ThreadsFor(looked, kNodesPerThread),
        [&](int p) {
            const int lp = label[p];
            bool covered = false;
            if (sameLabel) {
                if (lp != 0) {
                    int room[8];
                    for (const int q : adj.Of(p, room)) {
                        covered |= (label[q] == lp) & (survivor[q] != 0);
                    }
                }
            } else {
                const int q = preferred[p];
                covered = q >= 0 && survivor[q] && (label[q] == lp || lp == 0);
            }
            const bool is = !covered && !survivor[p];
            cand[p] = is;
            return is;
        });
    const int* cands = candidates.data();
    const int threads = ThreadsFor(count, kNodesPerThread);

    // Knocks: only a candidate with an equal earlier candidate neighbour can be knocked.
    const int tiedCount = FilterInOrder(count, [&](int i) { return cands[i]; }, tied, threads, [&](int p) {
        knock[p] = 0;
        if ((tie[p] & 1) == 0) {
            return false;
        }
        int room[8];
        const float v = value[p];
        bool any = false;
        for (const int r : adj.Of(p, room)) {
            any |= (r < p) & (cand[r] != 0) & (value[r] == v);
        }
        return any;
    });
    KnockInOrder(adj, tied.data(), tiedCount, value, cand, knock);
    return SurviveOrNot(adj, count, cands, n);
}

// The candidates listed in `tied` (in index order), each with an equal earlier candidate
// neighbour, are knocked when one of those was not.
template <class Adjacency>
void GraphPyramid::KnockInOrder(const Adjacency& adj, const int* tiedNodes, int count, const float* value,
                                const std::uint8_t* cand, std::uint8_t* knock)
{
    for (int i = 0; i < count; ++i) {
        const int p = tiedNodes[i];
        int room[8];
        const float v = value[p];
        bool any = false;
        for (const int r : adj.Of(p, room)) {
            any |= (r < p) & (cand[r] != 0) & (knock[r] == 0) & (value[r] == v);
        }
        knock[p] = any;
    }
}

// The survival tests of this pass's candidates (cands[0 .. count), in index order; all
// the nodes when cands is null), once every knock is known. The candidates that do not
// survive are left for the next pass. Returns the number of survivors.
template <class Adjacency>
int GraphPyramid::SurviveOrNot(const Adjacency& adj, int count, const int* cands, int n)
{
    Level& L = current;
    const std::uint8_t* label = L.label.data();
    const float* value = L.baseValue.data();
    const int* preferred = L.preferred.data();
    std::uint8_t* survivor = L.survivor.data();
    std::uint8_t* cand = candidate.data();
    const std::uint8_t* knock = knocked.data();
    const std::uint8_t* tie = ties.data();
    const bool sameLabel = flagsBySameLabel;
    const int threads = ThreadsFor(count, kNodesPerThread);
    // Whether q's value, by p's turn, is above that of unknocked p: above or equal to p's
    // own (p takes an equal one away itself), or lost to an unknocked equal neighbour.
    auto above = [&](int q, int p, float vp) {
        const float vq = value[q];
        if (vq >= vp) {
            return true;
        }
        if ((tie[q] & 2) == 0) {
            return false;
        }
        int room[8];
        bool lost = false;
        for (const int r : adj.Of(q, room)) {
            lost |= (r <= p) & (cand[r] != 0) & (knock[r] == 0) & (value[r] == vq);
        }
        return lost;
    };
    auto survives = [&](int p) {
        const int lp = label[p];
        if (sameLabel) {
            // Flags go to every neighbour of p's own decided label.
            if (lp == 0 || knock[p]) {
                return true;
            }
            const float vp = value[p];
            int room[8];
            for (const int q : adj.Of(p, room)) {
                if (cand[q] && label[q] == lp && above(q, p, vp)) {
                    return false;
                }
            }
            return true;
        }
        const int q = preferred[p];
        if (q < 0 || !cand[q]) {
            return true;
        }
        if (label[q] != lp) {
            return lp != 0;
        }
        return knock[p] || !above(q, p, value[p]);
    };
    const int left = FilterInOrder(count, [&](int i) { return cands ? cands[i] : i; }, pending, threads, [&](int p) {
        if (survives(p)) {
            survivor[p] = 1;
            return false;
        }
        return true;
    });
    pendingCount = left;
    survivorCount += count - left;
    if (cands) {
#pragma omp parallel for schedule(static) num_threads(threads) if (threads > 1)
        for (int i = 0; i < count; ++i) {
            cand[cands[i]] = 0;
        }
    } else {
        std::fill(candidate.begin(), candidate.begin() + n, std::uint8_t{0});
    }
    return survivorCount;
}

int GraphPyramid::SelectSurvivors()
{
    return WithAdjacency([&](const auto& adj) { return SelectSurvivorsOn(adj); });
}

// The surviving neighbour a non-survivor joins: a flagged one, of nearest mean luma (the
// first listed on a tie), that it may join (an undecided node any, a decided one only a
// decided one); failing that, a surviving neighbour of its own label, or any when it is
// undecided, chosen the same way; -1 when there is none.
template <class Adjacency>
int GraphPyramid::ChooseParent(const Adjacency& adj, int p) const
{
    const Level& L = current;
    const std::uint8_t* label = L.label.data();
    const std::uint8_t* survivor = L.survivor.data();
    const std::uint32_t* colour = L.colour.data();
    const int lp = label[p];
    if (!flagsBySameLabel) {
        const int q = L.preferred[static_cast<std::size_t>(p)];
        if (q >= 0 && survivor[q] && (lp == 0 || label[q] != 0)) {
            return q;
        }
    }
    // In the second phase a decided node's flagged survivors are its surviving
    // neighbours of its own label, which is what this search takes as well.
    const int y = MeanY(colour[p]);
    int best = -1, bestDiff = 999;
    int room[8];
    for (const int q : adj.Of(p, room)) {
        if (survivor[q] && (lp == 0 || label[q] == lp)) {
            const int d = std::abs(MeanY(colour[q]) - y);
            if (d < bestDiff) {
                bestDiff = d;
                best = q;
            }
        }
    }
    return best;
}

int GraphPyramid::IndexSurvivors(int threads)
{
    const Level& L = current;
    const int n = L.Count();
    const std::uint8_t* survivor = L.survivor.data();
    newIndex.resize(static_cast<std::size_t>(n));
    int* index = newIndex.data();
    std::vector<int> counts(static_cast<std::size_t>(threads) + 1, 0);
    int total = 0;
#pragma omp parallel num_threads(threads) if (threads > 1)
    {
        const int t = omp_get_thread_num(), parts = omp_get_num_threads();
        const int from = PartStart(n, t, parts), to = PartStart(n, t + 1, parts);
        int c = 0;
        for (int p = from; p < to; ++p) {
            c += survivor[p];
        }
        counts[static_cast<std::size_t>(t) + 1] = c;
#pragma omp barrier
#pragma omp single
        {
            for (int k = 0; k < parts; ++k) {
                counts[static_cast<std::size_t>(k) + 1] += counts[static_cast<std::size_t>(k)];
            }
            total = counts[static_cast<std::size_t>(parts)];
            if (static_cast<int>(survivorList.size()) <= n) {
                survivorList.resize(static_cast<std::size_t>(n) + 1);
            }
        }
        // Each part writes only its own survivors' entries: the next part's first entry
        // is not this part's to touch.
        int* list = survivorList.data();
        int at = counts[static_cast<std::size_t>(t)];
        for (int p = from; p < to; ++p) {
            if (survivor[p]) {
                list[at] = p;
                index[p] = at++;
            }
        }
    }
    return total;
}

// The new level's nodes, each from its survivor and the nodes that joined it (its
// children, taken in index order): area, sums, means and deviation, and its neighbours:
// the regions its children's neighbours went to, in the order of the children and of
// their lists, each once.
template <class Adjacency>
void GraphPyramid::MakeNextLevel(const Adjacency& adj, Level& next, int threads)
{
    const Level& L = current;
    const int n = L.Count();
    const int m = next.Count();
    const int* up = parents[static_cast<std::size_t>(parentLevels) - 1].data();
    const int* survivors = survivorList.data();
    // The children of each new node, in index order (a counting sort by parent).
    firstChild.assign(static_cast<std::size_t>(m) + 1, 0);
    int* first = firstChild.data();
    for (int c = 0; c < n; ++c) {
        ++first[up[c] + 1];
    }
    for (int P = 0; P < m; ++P) {
        first[P + 1] += first[P];
    }
    if (static_cast<int>(children.size()) < n) {
        children.resize(static_cast<std::size_t>(n));
    }
    if (static_cast<int>(threadLists.size()) < std::max(threads, 1)) {
        threadLists.resize(static_cast<std::size_t>(std::max(threads, 1)));
    }
    if (static_cast<int>(threadSeen.size()) < threads) {
        threadSeen.resize(static_cast<std::size_t>(threads));
    }
    {
        int* kids = children.data();
        std::vector<int>& at = threadLists[0];
        at.assign(first, first + m);
        int* slot = at.data();
        for (int c = 0; c < n; ++c) {
            kids[slot[up[c]]++] = c;
        }
    }
    const int* kids = children.data();
    next.start.resize(static_cast<std::size_t>(m) + 1);
    next.start[0] = 0;
    std::vector<int> offsets(static_cast<std::size_t>(threads) + 1, 0);
    const int stampBase = seenBase;
    const std::uint8_t* label = L.label.data();
    const std::uint32_t* colour = L.colour.data();
    const int* areas = L.area.data();
    const int* sums = L.sumY.data();
    const double* squares = L.sumY2.data();
#pragma omp parallel num_threads(threads) if (threads > 1)
    {
        const int t = omp_get_thread_num(), parts = omp_get_num_threads();
        const int from = PartStart(m, t, parts), to = PartStart(m, t + 1, parts);
        std::vector<int>& list = threadLists[static_cast<std::size_t>(t)];
        std::vector<int>& seenStore = threadSeen[static_cast<std::size_t>(t)];
        std::size_t used = 0;
        if (static_cast<int>(seenStore.size()) < m) {
            seenStore.assign(static_cast<std::size_t>(m), -1);
        }
        int* seen = seenStore.data();
        for (int P = from; P < to; ++P) {
            const int* c0 = kids + first[P];
            const int* c1 = kids + first[P + 1];
            int area = 0, sumY = 0;
            double sumY2 = 0.0;
            long long sy = 0, su = 0, sv = 0;
            std::size_t room = used;
            for (const int* c = c0; c != c1; ++c) {
                const int a = areas[*c];
                const std::uint32_t col = colour[*c];
                area += a;
                sumY += sums[*c];
                sumY2 += squares[*c];
                sy += static_cast<long long>(col & 0xffu) * a;
                su += static_cast<long long>(col >> 8 & 0xffu) * a;
                sv += static_cast<long long>(col >> 16 & 0xffu) * a;
                room += static_cast<std::size_t>(adj.Degree(*c));
            }
            const auto here = static_cast<std::size_t>(P);
            const std::uint8_t l = label[survivors[P]];
            const double size = area;
            // Rounded means (the quotients are positive: truncation is the floor).
            const std::uint32_t mean = Pack(static_cast<std::uint8_t>(static_cast<int>(static_cast<double>(sy) / size + 0.5)),
                                            static_cast<std::uint8_t>(static_cast<int>(static_cast<double>(su) / size + 0.5)),
                                            static_cast<std::uint8_t>(static_cast<int>(static_cast<double>(sv) / size + 0.5)));
            next.label[here] = l;
            next.colour[here] = mean;
            next.key[here] = KeyOf(mean, l);
            next.norm[here] = NormOf(mean);
            next.area[here] = area;
            next.sumY[here] = sumY;
            next.sumY2[here] = sumY2;
            // The luma deviation; a variance that rounding makes negative gives 10.
            const float meanY = static_cast<float>(sumY) / static_cast<float>(area);
            const float variance = static_cast<float>(sumY2 / size - static_cast<double>(meanY * meanY));
            next.baseValue[here] = variance < 0.0f ? 10.0f : std::sqrt(variance);

            // Room for every neighbour of every child; P itself counts as seen.
            const int stamp = stampBase + P;
            seen[P] = stamp;
            if (room > list.size()) {
                list.resize(std::max(room, 2 * list.size()));
            }
            int* out = list.data() + used;
            int added = 0;
            for (const int* c = c0; c != c1; ++c) {
                int around[8];
                const Neighbours neighbours = adj.Of(*c, around);
                const int* q = neighbours.first;
                const int degree = static_cast<int>(neighbours.last - q);
                auto take = [&](int k) {
                    const int Q = up[q[k]];
                    const int fresh = seen[Q] != stamp;
                    seen[Q] = stamp;
                    out[added] = Q;
                    added += fresh;
                };
                if (degree == 8) {
                    take(0), take(1), take(2), take(3), take(4), take(5), take(6), take(7);
                } else {
                    for (int k = 0; k < degree; ++k) {
                        take(k);
                    }
                }
            }
            used += static_cast<std::size_t>(added);
            next.start[here + 1] = added;
        }
        offsets[static_cast<std::size_t>(t) + 1] = static_cast<int>(used);
#pragma omp barrier
#pragma omp single
        {
            for (int k = 0; k < parts; ++k) {
                offsets[static_cast<std::size_t>(k) + 1] += offsets[static_cast<std::size_t>(k)];
            }
            next.neighbours.resize(static_cast<std::size_t>(offsets[static_cast<std::size_t>(parts)]));
        }
        int at = offsets[static_cast<std::size_t>(t)];
        std::copy(list.begin(), list.begin() + static_cast<long>(used), next.neighbours.begin() + at);
        for (int P = from; P < to; ++P) {
            at += next.start[static_cast<std::size_t>(P) + 1];
            next.start[static_cast<std::size_t>(P) + 1] = at;
        }
    }
    seenBase += m;
}

template <class Adjacency>
int GraphPyramid::BuildNextLevelOn(const Adjacency& adj)
{
    Level& L = current;
    const int n = L.Count();
    std::uint8_t* survivor = L.survivor.data();
    if (static_cast<int>(choice.size()) < n) {
        choice.resize(static_cast<std::size_t>(n));
    }
    int* joined = choice.data();
    const int threads = ThreadsFor(n, kNodesPerThread);
    // Every non-survivor's region; those with no surviving neighbour to join are orphans.
    const int orphanCount = FilterInOrder(n, [](int p) { return p; }, orphans, threads, [&](int p) {
        joined[p] = survivor[p] ? p : ChooseParent(adj, p);
        return joined[p] < 0;
    });
    // In index order, an orphan joins one promoted before it, or else survives as a
    // region of its own; the neighbours of those promoted choose again among all the
    // survivors.
    promoted.clear();
    for (int i = 0; i < orphanCount; ++i) {
        const int p = orphans[static_cast<std::size_t>(i)];
        if (ChooseParent(adj, p) < 0) {
            survivor[p] = 1;
            joined[p] = p;
            promoted.push_back(p);
        }
    }
    for (const int o : promoted) {
        int room[8];
        for (const int q : adj.Of(o, room)) {
            if (!survivor[q]) {
                joined[q] = ChooseParent(adj, q);
            }
        }
    }

    const int m = IndexSurvivors(threads);
    if (static_cast<int>(parents.size()) <= parentLevels) {
        parents.resize(static_cast<std::size_t>(parentLevels) + 1);
    }
    std::vector<int>& up = parents[static_cast<std::size_t>(parentLevels++)];
    if (static_cast<int>(up.size()) != n) {
        up.resize(static_cast<std::size_t>(n));
    }
    const int* index = newIndex.data();
    int* u = up.data();
#pragma omp parallel for schedule(static) num_threads(threads) if (threads > 1)
    for (int p = 0; p < n; ++p) {
        u[p] = index[joined[p]];
    }

    Level& next = spare;
    next.Resize(m);
    MakeNextLevel(adj, next, ThreadsFor(m, kNodesPerThread));
    std::swap(current, spare);
    atBase = false;
    passReady = false;
    ties.assign(static_cast<std::size_t>(m), 3);
    return m;
}

int GraphPyramid::BuildNextLevel()
{
    return WithAdjacency([&](const auto& adj) { return BuildNextLevelOn(adj); });
}

int GraphPyramid::BuildLocalPyramid()
{
    currentLevel = 1;
    sameLabelPhase = false;
    BuildFirstLevel();
    bool stall = false;
    while (true) {
        if (sameLabelPhase) {
            FlagSameLabelNeighbours();
        } else {
            FlagPreferredNeighbours();
        }
        int previous = pixelCount;
        while (true) {
            const int count = SelectSurvivors();
            if (count == previous) {
                break;
            }
            previous = count;
        }
        const int before = current.Count();
        const int after = BuildNextLevel();
        bool stop = false;
        if (before == after) {
            if (!stall) {
                stall = true;
            } else if (!sameLabelPhase) {
                sameLabelPhase = true;
            } else {
                stop = true;
            }
        }
        ++currentLevel;
        if (currentLevel == kForcedStallLevel && !stall) {
            stall = true;
        }
        if (stop || currentLevel >= kMaxLevels) {
            return currentLevel;
        }
    }
}

void GraphPyramid::LabelUndecidedRegions()
{
    for (std::uint8_t& label : current.label) {
        if (label == 0) {
            label = kOutside;
        }
    }
}

std::vector<int> GraphPyramid::ReceptiveField() const
{
    // From the top down: each level's nodes take the region of their parent.
    std::vector<int> region(current.label.size());
    for (std::size_t i = 0; i < region.size(); ++i) {
        region[i] = static_cast<int>(i);
    }
    for (int k = parentLevels - 1; k >= 0; --k) {
        const std::vector<int>& level = parents[static_cast<std::size_t>(k)];
        std::vector<int> below(level.size());
        for (std::size_t i = 0; i < below.size(); ++i) {
            below[i] = region[static_cast<std::size_t>(level[i])];
        }
        region.swap(below);
    }
    return region;
}

void GraphPyramid::ExtractMask(std::uint8_t* out) const
{
    // The top level's labels carried down, level by level, to the pixels.
    std::vector<std::uint8_t> labels(current.label), below;
    for (int k = parentLevels - 1; k >= 0; --k) {
        const int* up = parents[static_cast<std::size_t>(k)].data();
        const int n = static_cast<int>(parents[static_cast<std::size_t>(k)].size());
        std::uint8_t* to = k == 0 ? out : (below.resize(static_cast<std::size_t>(n)), below.data());
        const std::uint8_t* from = labels.data();
        const int threads = ThreadsFor(n, kCopiesPerThread);
#pragma omp parallel for schedule(static) num_threads(threads) if (threads > 1)
        for (int i = 0; i < n; ++i) {
            to[i] = from[up[i]];
        }
        labels.swap(below);
    }
    if (parentLevels == 0) {
        std::copy(labels.begin(), labels.end(), out);
    }
}

void GraphPyramid::Reset()
{
    // The room stays for the next run (the tracker runs one per step on crops of about
    // the same size); the contents go.
    current.Resize(0);
    spare.Resize(0);
    parentLevels = 0;
    seed = nullptr;
    currentLevel = 0;
    sameLabelPhase = false;
    flagsBySameLabel = false;
    atBase = false;
    passReady = false;
}

}
