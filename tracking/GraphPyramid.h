#pragma once
#include <cstdint>
#include <vector>

namespace ombrelix {

// Region segmentation of a crop by an irregular graph pyramid, grown from a seed map:
// 11 inside, 10 outside, 0 undecided.
//
// Every pixel starts as a node of the base level (8-neighbour adjacency). On each level
// every node flags its most similar neighbour (Euclidean distance of the mean Y, U, V)
// among those it may join: decided regions join only their own label, an undecided one
// joins anything. Survivors are chosen by their survival value (the pixel's luma on the
// base level, the luma deviation of the region above it) and every other node joins a
// flagged surviving neighbour; the survivors, with merged features, are the next level.
// After a first stall (no node joined; forced from level 20 on) the next stall starts a
// second phase in which decided regions merge with every neighbour of their own label
// and undecided ones no longer merge; the stall after that, or level 199, ends the
// pyramid. Undecided regions left at the top become outside.
//
// Only two levels exist at a time (and, for every level, an int per node naming its
// region on the level above). The loops over nodes and pixels run on OpenMP threads;
// each writes only its own node or pixel, and the few decisions that depend on the order
// of the nodes are taken on one thread, so the result does not depend on the number of
// threads. One run at a time per object.
class GraphPyramid {
public:
    static constexpr int kMaxLevels = 199;
    static constexpr int kForcedStallLevel = 20;
    static constexpr std::uint8_t kOutside = 10;
    static constexpr std::uint8_t kInside = 11;
    // Nodes a thread should have in a loop over the nodes' neighbours, and pixels or
    // nodes in a loop that only copies: smaller loops stay on the calling thread (see
    // ThreadsFor in ParallelWork.h).
    static constexpr int kNodesPerThread = 1 << 12;
    static constexpr int kCopiesPerThread = 1 << 20;

    // One level: an entry per node in each array. Node i's neighbours are
    // neighbours[start[i] .. start[i + 1]), in the order they were added; the base level
    // keeps no lists, its neighbours being each pixel's 8 neighbours (up-left, up, left,
    // down, right, up-right, down-right, down-left, those inside the crop).
    struct Level {
        std::vector<std::uint8_t> label;     // 0 undecided, 10 outside, 11 inside
        std::vector<std::uint32_t> colour;   // rounded means: Y | U << 8 | V << 16
        std::vector<std::uint64_t> key;      // the means and the label, for colour distances
        std::vector<int> norm;               // Y^2 + U^2 + V^2 of the means
        std::vector<float> baseValue;        // survival value
        std::vector<int> area;               // pixels
        std::vector<int> sumY;               // sum of the luma of its pixels
        std::vector<double> sumY2;           // sum of their squares
        // First phase: the one neighbour each node flagged (-1 none). In the second phase
        // a node flags every neighbour of its own decided label, which needs no storage.
        std::vector<int> preferred;
        std::vector<std::uint8_t> survivor;
        std::vector<int> start;
        std::vector<int> neighbours;

        int Count() const { return static_cast<int>(label.size()); }
        void Resize(int n);
    };

    // The crop and its planes (width x height bytes each, rows packed), borrowed for
    // the run.
    void SetInput(int width, int height, const std::uint8_t* luma, const std::uint8_t* chromaU,
                  const std::uint8_t* chromaV);

    // Remembers the seed map (borrowed) and makes every pixel a base node of its own.
    void BuildBaseLabels(const std::uint8_t* seed);

    // Builds the levels until the pyramid stops; returns the number of the top level
    // (the base is level 1).
    int BuildLocalPyramid();

    // Undecided regions of the top level become outside.
    void LabelUndecidedRegions();

    // out[i] := label (10 or 11) of the top-level region of pixel i.
    void ExtractMask(std::uint8_t* out) const;

    // Drops the levels and returns to the empty state (their room is kept for the next
    // run).
    void Reset();

    // --- The steps of one level, public for tests ---------------------------------------
    void BuildFirstLevel();
    void FlagPreferredNeighbours();
    void FlagSameLabelNeighbours();
    // One candidate pass and one survival pass; returns the number of survivors. Passes
    // after the first of a level look only at the candidates the pass before left
    // undecided: a node that survives or has a surviving neighbour to join stays so.
    int SelectSurvivors();
    // Builds the next level from the current one's survivors: a non-survivor joins its
    // flagged surviving neighbour of nearest mean luma; one without such a neighbour
    // joins the nearest surviving neighbour it may join, and one without any is kept as
    // a region of its own, so every node has a parent on the new level. Then the
    // receptive fields, the features and the adjacency of the new level. Returns the new
    // level's node count.
    int BuildNextLevel();

    Level& Current() { return current; }
    // The node of the current level that holds each pixel.
    std::vector<int> ReceptiveField() const;
    int CurrentLevel() const { return currentLevel; }
    bool SameLabelPhase() const { return sameLabelPhase; }

private:
    template <class Adjacency> void FlagPreferredOn(const Adjacency& adjacency);
    template <class Adjacency> void FindTies(const Adjacency& adjacency);
    template <class Adjacency> int SelectSurvivorsOn(const Adjacency& adjacency);
    template <class Adjacency>
    void KnockInOrder(const Adjacency& adjacency, const int* tiedNodes, int count, const float* value,
                      const std::uint8_t* cand, std::uint8_t* knock);
    template <class Adjacency> int SurviveOrNot(const Adjacency& adjacency, int count, const int* cands, int n);
    template <class Adjacency> int BuildNextLevelOn(const Adjacency& adjacency);
    template <class Adjacency> int ChooseParent(const Adjacency& adjacency, int p) const;
    template <class Adjacency> void MakeNextLevel(const Adjacency& adjacency, Level& next, int threads);
    template <class F> auto WithAdjacency(F&& f);
    int IndexSurvivors(int threads);

    int width = 0;
    int height = 0;
    int pixelCount = 0;
    const std::uint8_t* seed = nullptr;
    const std::uint8_t* luma = nullptr;
    const std::uint8_t* chromaU = nullptr;
    const std::uint8_t* chromaV = nullptr;
    int currentLevel = 0;
    bool sameLabelPhase = false;
    bool flagsBySameLabel = false;   // how the current level's nodes flagged
    bool atBase = false;             // the current level is the base (grid adjacency)
    Level current;
    Level spare;                     // the level being built; its room is reused
    std::vector<std::uint8_t> gridDirections;   // base pixels: bit d set when neighbour d exists

    // The survivor choice of the current level: the nodes still undecided (in index
    // order), this pass's candidates, and per node whether it is a candidate and whether
    // an equal neighbour took its value away (see SelectSurvivorsOn).
    bool passReady = false;
    int survivorCount = 0;
    int pendingCount = 0;
    std::vector<int> pending;
    std::vector<int> candidates;
    std::vector<int> tied;
    std::vector<std::uint8_t> candidate;
    std::vector<std::uint8_t> knocked;
    // Per node of the current level, found when it flags: bit 0 set when an earlier
    // neighbour has its value, bit 1 when any neighbour has (both set until known).
    std::vector<std::uint8_t> ties;

    // The building of the next level.
    std::vector<int> choice;         // each node's region-to-be: the surviving node it joins
    std::vector<int> orphans;
    std::vector<int> promoted;
    std::vector<int> newIndex;       // a survivor's index on the next level
    std::vector<int> survivorList;   // the survivors in index order
    std::vector<int> firstChild;     // the children of new node P: children[firstChild[P] ..)
    std::vector<int> children;
    std::vector<std::vector<int>> threadLists;
    std::vector<std::vector<int>> threadSeen;
    int seenBase = 0;                // marks in threadSeen below it belong to earlier levels
    // For every level below the current one, each node's parent on the level above:
    // composed from the top down, they give every pixel its region. (Keeping these small
    // maps instead of a pixel map per level makes a level cost its nodes, not the crop.)
    std::vector<std::vector<int>> parents;
    int parentLevels = 0;            // the maps in use (the others are kept for their room)
};

}
