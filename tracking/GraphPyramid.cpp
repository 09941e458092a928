#include "tracking/GraphPyramid.h"

#include <cmath>
#include <cstdlib>

#include "tracking/ParallelWork.h"

namespace ombrelix {

namespace {

bool MayJoin(int label, int otherLabel)
{
    return label == otherLabel || label == 0 || otherLabel == 0;
}

int SquaredDistance(const GraphPyramid::Node& a, const GraphPyramid::Node& b)
{
    const int dy = a.meanY - b.meanY, du = a.meanU - b.meanU, dv = a.meanV - b.meanV;
    return dy * dy + du * du + dv * dv;
}

} // namespace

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
    current.nodes.assign(static_cast<std::size_t>(pixelCount), Node());
    parents.clear();
    Node* nodes = current.nodes.data();
    const int n = pixelCount;
    const int threads = ThreadsFor(n, kCopiesPerThread);
#pragma omp parallel for schedule(static) num_threads(threads) if (threads > 1)
    for (int i = 0; i < n; ++i) {
        Node& node = nodes[i];
        node.label = seed[i];
        node.meanY = luma[i];
        node.meanU = chromaU[i];
        node.meanV = chromaV[i];
        node.sumY = luma[i];
        node.sumY2 = static_cast<double>(luma[i]) * luma[i];
        node.area = 1;
        node.baseValue = luma[i];
    }
    // The 8-neighbourhood. Linking, in pixel order, each pixel both ways with the pixel
    // below, right, up-right and down-right of it lists every pixel's neighbours in this
    // order: up-left, up, left (linked by earlier pixels), below, right, up-right,
    // down-right (its own links), down-left (linked by a later pixel).
    static const int kOrder[8][2] = {{-1, -1}, {0, -1}, {-1, 0}, {0, 1}, {1, 0}, {1, -1}, {1, 1}, {-1, 1}};
    current.start.assign(static_cast<std::size_t>(pixelCount) + 1, 0);
    current.neighbours.resize(static_cast<std::size_t>(pixelCount) * 8);
    std::size_t k = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (const auto& d : kOrder) {
                const int nx = x + d[0], ny = y + d[1];
                if (nx >= 0 && nx < width && ny >= 0 && ny < height) {
                    current.neighbours[k++] = ny * width + nx;
                }
            }
            current.start[static_cast<std::size_t>(y) * width + x + 1] = static_cast<int>(k);
        }
    }
    current.neighbours.resize(k);
    current.flags.assign(k, 0);
}

void GraphPyramid::FlagPreferredNeighbours()
{
    Level& L = current;
    const int n = L.Count();
    const int threads = ThreadsFor(n, kNodesPerThread);
#pragma omp parallel for schedule(static) num_threads(threads) if (threads > 1)
    for (int p = 0; p < n; ++p) {
        const Node& node = L.nodes[static_cast<std::size_t>(p)];
        int best = -1;
        int bestDistance = 9999 * 9999;
        for (int k = L.start[static_cast<std::size_t>(p)]; k < L.start[static_cast<std::size_t>(p) + 1]; ++k) {
            L.flags[static_cast<std::size_t>(k)] = 0;
            const Node& q = L.nodes[static_cast<std::size_t>(L.neighbours[static_cast<std::size_t>(k)])];
            if (!MayJoin(node.label, q.label)) {
                continue;
            }
            const int d = SquaredDistance(node, q);
            if (d < bestDistance) {
                bestDistance = d;
                best = k;
            }
        }
        if (best >= 0) {
            L.flags[static_cast<std::size_t>(best)] = 1;
        }
    }
}

void GraphPyramid::FlagSameLabelNeighbours()
{
    Level& L = current;
    const int n = L.Count();
    const int threads = ThreadsFor(n, kNodesPerThread);
#pragma omp parallel for schedule(dynamic, 256) num_threads(threads) if (threads > 1)
    for (int p = 0; p < n; ++p) {
        const int label = L.nodes[static_cast<std::size_t>(p)].label;
        for (int k = L.start[static_cast<std::size_t>(p)]; k < L.start[static_cast<std::size_t>(p) + 1]; ++k) {
            const int q = L.neighbours[static_cast<std::size_t>(k)];
            L.flags[static_cast<std::size_t>(k)] = label != 0 && L.nodes[static_cast<std::size_t>(q)].label == label;
        }
    }
}

int GraphPyramid::SelectSurvivors()
{
    Level& L = current;
    Node* nodes = L.nodes.data();
    const int n = L.Count();
    // Candidates: nodes that neither survive nor have already found a surviving
    // neighbour to join.
    const int threads = ThreadsFor(n, kNodesPerThread);
#pragma omp parallel for schedule(static) num_threads(threads) if (threads > 1)
    for (int p = 0; p < n; ++p) {
        Node& node = nodes[p];
        node.value = node.baseValue;
        bool covered = false;
        for (int k = L.start[static_cast<std::size_t>(p)]; k < L.start[static_cast<std::size_t>(p) + 1] && !covered; ++k) {
            const Node& q = nodes[L.neighbours[static_cast<std::size_t>(k)]];
            covered = L.flags[static_cast<std::size_t>(k)] && q.survivor && (q.label == node.label || node.label == 0);
        }
        node.candidate = !node.survivor && !covered;
    }
    // Survival, in index order: a candidate survives unless a neighbour it flagged beats
    // it; among equal values the later node wins.
    int count = 0;
    for (int p = 0; p < n; ++p) {
        Node& node = nodes[p];
        if (!node.candidate) {
            count += node.survivor ? 1 : 0;
            continue;
        }
        node.survivor = true;
        const int from = L.start[static_cast<std::size_t>(p)], to = L.start[static_cast<std::size_t>(p) + 1];
        for (int k = from; k < to; ++k) {
            Node& q = nodes[L.neighbours[static_cast<std::size_t>(k)]];
            if (q.candidate && q.value == node.value) {
                q.value = 1000000.0f;
            }
        }
        for (int k = from; k < to; ++k) {
            const Node& q = nodes[L.neighbours[static_cast<std::size_t>(k)]];
            if (!L.flags[static_cast<std::size_t>(k)] || !q.candidate) {
                continue;
            }
            if ((q.label != node.label && node.label == 0) || (q.label == node.label && q.value > node.value)) {
                node.survivor = false;
                break;
            }
        }
        count += node.survivor ? 1 : 0;
    }
    return count;
}

void GraphPyramid::KeepOrphans()
{
    Level& L = current;
    for (int p = 0; p < L.Count(); ++p) {
        Node& node = L.nodes[static_cast<std::size_t>(p)];
        if (node.survivor) {
            continue;
        }
        bool parentFound = false;
        for (int k = L.start[static_cast<std::size_t>(p)]; k < L.start[static_cast<std::size_t>(p) + 1] && !parentFound;
             ++k) {
            const Node& q = L.nodes[static_cast<std::size_t>(L.neighbours[static_cast<std::size_t>(k)])];
            parentFound = q.survivor && (node.label == 0 || q.label == node.label ||
                                         (L.flags[static_cast<std::size_t>(k)] && q.label != 0));
        }
        // Nowhere to go: the node stays a region of its own on the next level.
        node.survivor = !parentFound;
    }
}

void GraphPyramid::AllocateNonSurvivors(Level&)
{
    Level& L = current;
    for (int p = 0; p < L.Count(); ++p) {
        Node& node = L.nodes[static_cast<std::size_t>(p)];
        if (node.survivor) {
            continue;
        }
        // A flagged surviving neighbour of nearest mean luma; failing that, any
        // surviving neighbour it may join.
        for (int pass = 0; pass < 2 && node.parent < 0; ++pass) {
            int bestDiff = 999, bestParent = -1;
            for (int k = L.start[static_cast<std::size_t>(p)]; k < L.start[static_cast<std::size_t>(p) + 1]; ++k) {
                const Node& q = L.nodes[static_cast<std::size_t>(L.neighbours[static_cast<std::size_t>(k)])];
                if (!q.survivor) {
                    continue;
                }
                const bool eligible = pass == 0 ? L.flags[static_cast<std::size_t>(k)] && (node.label == 0 || q.label != 0)
                                                : node.label == 0 || q.label == node.label;
                const int diff = std::abs(static_cast<int>(q.meanY) - static_cast<int>(node.meanY));
                if (eligible && diff < bestDiff) {
                    bestDiff = diff;
                    bestParent = q.parent;
                }
            }
            node.parent = bestParent;
        }
    }
}

void GraphPyramid::UpdateFeatures(Level& next) const
{
    const int m = next.Count();
    std::vector<long long> sums(static_cast<std::size_t>(m) * 3, 0);
    for (Node& n : next.nodes) {
        n.area = 0;
        n.sumY = 0;
        n.sumY2 = 0.0;
    }
    for (const Node& child : current.nodes) {
        Node& n = next.nodes[static_cast<std::size_t>(child.parent)];
        n.area += child.area;
        n.sumY += child.sumY;
        n.sumY2 += child.sumY2;
        long long* s = &sums[static_cast<std::size_t>(child.parent) * 3];
        s[0] += static_cast<long long>(child.meanY) * child.area;
        s[1] += static_cast<long long>(child.meanU) * child.area;
        s[2] += static_cast<long long>(child.meanV) * child.area;
    }
    for (int i = 0; i < m; ++i) {
        Node& n = next.nodes[static_cast<std::size_t>(i)];
        const long long* s = &sums[static_cast<std::size_t>(i) * 3];
        const double area = n.area;
        n.meanY = static_cast<std::uint8_t>(std::floor(static_cast<double>(s[0]) / area + 0.5));
        n.meanU = static_cast<std::uint8_t>(std::floor(static_cast<double>(s[1]) / area + 0.5));
        n.meanV = static_cast<std::uint8_t>(std::floor(static_cast<double>(s[2]) / area + 0.5));
        const float mean = static_cast<float>(n.sumY) / static_cast<float>(n.area);
        const float variance = static_cast<float>(n.sumY2 / area - static_cast<double>(mean * mean));
        n.baseValue = variance < 0.0f ? 10.0f : std::sqrt(variance);
    }
}

void GraphPyramid::LinkNextLevel(Level& next)
{
    // A region's neighbours are the parents of its children's neighbours, in the order
    // of the children (by index) and of their lists, each once.
    const Level& L = current;
    const int m = next.Count();
    std::vector<int>& firstChild = work[0];
    firstChild.assign(static_cast<std::size_t>(m) + 1, 0);
    for (const Node& child : L.nodes) {
        ++firstChild[static_cast<std::size_t>(child.parent) + 1];
    }
    for (int i = 0; i < m; ++i) {
        firstChild[static_cast<std::size_t>(i) + 1] += firstChild[static_cast<std::size_t>(i)];
    }
    std::vector<int>& children = work[1];
    children.resize(L.nodes.size());
    std::vector<int>& at = work[2];
    at.assign(firstChild.begin(), firstChild.end() - 1);
    for (int p = 0; p < L.Count(); ++p) {
        children[static_cast<std::size_t>(at[static_cast<std::size_t>(L.nodes[static_cast<std::size_t>(p)].parent)]++)] = p;
    }
    next.start.assign(static_cast<std::size_t>(m) + 1, 0);
    next.neighbours.clear();
    std::vector<int>& seen = work[3];
    seen.assign(static_cast<std::size_t>(m), -1);
    for (int P = 0; P < m; ++P) {
        seen[static_cast<std::size_t>(P)] = P;   // never its own neighbour
        for (int c = firstChild[static_cast<std::size_t>(P)]; c < firstChild[static_cast<std::size_t>(P) + 1]; ++c) {
            const int p = children[static_cast<std::size_t>(c)];
            for (int k = L.start[static_cast<std::size_t>(p)]; k < L.start[static_cast<std::size_t>(p) + 1]; ++k) {
                const int Q = L.nodes[static_cast<std::size_t>(L.neighbours[static_cast<std::size_t>(k)])].parent;
                if (seen[static_cast<std::size_t>(Q)] != P) {
                    seen[static_cast<std::size_t>(Q)] = P;
                    next.neighbours.push_back(Q);
                }
            }
        }
        next.start[static_cast<std::size_t>(P) + 1] = static_cast<int>(next.neighbours.size());
    }
    next.flags.assign(next.neighbours.size(), 0);
}

int GraphPyramid::BuildNextLevel()
{
    KeepOrphans();
    Level& next = spare;
    next.nodes.clear();
    next.nodes.reserve(current.nodes.size());
    for (Node& node : current.nodes) {
        node.parent = -1;
        if (node.survivor) {
            node.parent = next.Count();
            Node copy = node;
            copy.parent = -1;
            copy.candidate = false;
            copy.survivor = false;
            next.nodes.push_back(copy);
        }
    }
    AllocateNonSurvivors(next);
    std::vector<int> up(current.nodes.size());
    for (std::size_t i = 0; i < up.size(); ++i) {
        up[i] = current.nodes[i].parent;
    }
    parents.push_back(std::move(up));
    UpdateFeatures(next);
    LinkNextLevel(next);
    std::swap(current, spare);
    return current.Count();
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
    for (Node& n : current.nodes) {
        if (n.label == 0) {
            n.label = kOutside;
        }
    }
}

std::vector<int> GraphPyramid::ReceptiveField() const
{
    // From the top down: each level's nodes take the region of their parent.
    std::vector<int> region(current.nodes.size());
    for (std::size_t i = 0; i < region.size(); ++i) {
        region[i] = static_cast<int>(i);
    }
    for (auto level = parents.rbegin(); level != parents.rend(); ++level) {
        std::vector<int> below(level->size());
        const int* up = level->data();
        const int* r = region.data();
        int* b = below.data();
        const int n = static_cast<int>(below.size());
        const int threads = ThreadsFor(n, kCopiesPerThread);
#pragma omp parallel for schedule(static) num_threads(threads) if (threads > 1)
        for (int i = 0; i < n; ++i) {
            b[i] = r[up[i]];
        }
        region.swap(below);
    }
    return region;
}

void GraphPyramid::ExtractMask(std::uint8_t* out) const
{
    const std::vector<int> field = ReceptiveField();
    const Node* nodes = current.nodes.data();
    const int* f = field.data();
    const int n = pixelCount;
    const int threads = ThreadsFor(n, kCopiesPerThread);
#pragma omp parallel for schedule(static) num_threads(threads) if (threads > 1)
    for (int i = 0; i < n; ++i) {
        out[i] = static_cast<std::uint8_t>(nodes[f[i]].label);
    }
}

void GraphPyramid::Reset()
{
    // The room stays for the next run (the tracker runs one per step on crops of about
    // the same size); the contents go.
    for (Level* level : {&current, &spare}) {
        level->nodes.clear();
        level->start.clear();
        level->neighbours.clear();
        level->flags.clear();
    }
    for (auto& w : work) {
        w.clear();
    }
    parents.clear();
    seed = nullptr;
    currentLevel = 0;
    sameLabelPhase = false;
}

}
