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
// region on the level above). The loops over nodes and pixels run on OpenMP
// threads; each writes only its own node or pixel, so the result does not depend on the
// number of threads. One run at a time per object.
class GraphPyramid {
public:
    static constexpr int kMaxLevels = 199;
    static constexpr int kForcedStallLevel = 20;
    static constexpr std::uint8_t kOutside = 10;
    static constexpr std::uint8_t kInside = 11;
    // Nodes a thread should have in a loop over the nodes' neighbours, and pixels or
    // nodes in a loop that only copies: smaller loops stay on the calling thread (see
    // ThreadsFor in ParallelWork.h).
    static constexpr int kNodesPerThread = 1 << 16;
    static constexpr int kCopiesPerThread = 1 << 20;

    struct Node {
        int label = 0;             // 0 undecided, 10 outside, 11 inside
        int parent = -1;           // index of the node of the next level that holds it
        int sumY = 0;              // sum of the luma of its pixels
        int area = 0;              // pixels
        double sumY2 = 0.0;        // sum of their squares
        float baseValue = 0.0f;    // survival value
        float value = 0.0f;        // its working copy during the survivor choice
        std::uint8_t meanY = 0;    // rounded means of the three planes
        std::uint8_t meanU = 0;
        std::uint8_t meanV = 0;
        bool candidate = false;
        bool survivor = false;
    };

    // One level: its nodes and their neighbour lists (node i's neighbours are
    // neighbours[start[i] .. start[i + 1]), in the order they were added, each with its
    // flag in flags at the same place).
    struct Level {
        std::vector<Node> nodes;
        std::vector<int> start;
        std::vector<int> neighbours;
        std::vector<std::uint8_t> flags;

        int Count() const { return static_cast<int>(nodes.size()); }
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
    // One candidate pass and one survival pass; returns the number of survivors.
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
    void KeepOrphans();
    void AllocateNonSurvivors(Level& next);
    void UpdateFeatures(Level& next) const;
    void LinkNextLevel(Level& next);

    int width = 0;
    int height = 0;
    int pixelCount = 0;
    const std::uint8_t* seed = nullptr;
    const std::uint8_t* luma = nullptr;
    const std::uint8_t* chromaU = nullptr;
    const std::uint8_t* chromaV = nullptr;
    int currentLevel = 0;
    bool sameLabelPhase = false;
    Level current;
    Level spare;                   // the level being built; its room is reused
    std::vector<int> work[4];      // scratch of the adjacency building
    // For every level below the current one, each node's parent on the level above:
    // composed from the top down, they give every pixel its region. (Keeping these small
    // maps instead of a pixel map per level makes a level cost its nodes, not the crop.)
    std::vector<std::vector<int>> parents;
};

}
