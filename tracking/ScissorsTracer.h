#pragma once
// The engine of the canvas's smart scissors: an edge map of the frame, snapping of
// points to nearby edge pixels, and a shortest-path search along the edge chain the
// current anchor lies on. It writes every point straight into the caller's point buffer
// (x, y float pairs): the committed anchors and paths first, then the live path after the
// current anchor. Nothing is ever written at or beyond the buffer's capacity: a path that
// would not fit is refused.

#include <cstdint>
#include <optional>
#include <vector>

#include <opencv2/core.hpp>

namespace ombrelix {

struct TracerPoint {
    float x = 0.0f;
    float y = 0.0f;
};

class ScissorsTracer {
public:
    ScissorsTracer(int width, int height);

    // The frame the edge map is made from (packed RGB, width x height) and the point
    // buffer with room for capacity points.
    void Bind(const std::uint8_t* frameRgb, float* points, int capacity);

    // Begins an outline at (x, y): computes the edge map of the bound frame and snaps the
    // point to the nearest edge pixel within radius. Returns the first point.
    TracerPoint Start(int radius, float x, float y);
    // The same on an edge map the caller made (8 bits, 0 or 255, width x height); the
    // frame border is added to it.
    TracerPoint StartOnEdges(const cv::Mat& edges, int radius, float x, float y);
    // Commits the live path (simplified when it has three points or more) and appends an
    // anchor at (x, y), snapped to an edge when snap is set. Returns the anchor; nothing
    // when the buffer has no room left for it.
    std::optional<TracerPoint> AddAnchor(int radius, bool snap, float x, float y);
    // Steps back to the point before the anchor, (x, y) as the caller holds it.
    void RemoveAnchor(float x, float y);
    // The live path from the anchor to the pointer at (x, y), along the anchor's edge chain.
    void TraceTo(int radius, float x, float y);
    // Drops the live path: the path ends at the anchor again.
    void ClearLivePath();

    // The search from the anchor to pixel (x, y) over the marked chain; writes the path
    // after the anchor (the goal last) and returns its length. 0 when the goal is the
    // anchor, cannot be reached, or the path would not fit in the buffer.
    int FindPath(float x, float y);
    // The edge map of a packed RGB frame: grey, 5 x 5 Gaussian, Canny (10, 30), and the
    // frame border.
    void BuildEdgeMap(const std::uint8_t* rgb);
    // Moves p to the nearest pixel within radius whose work-map value is value (-1: any
    // non-zero value); the first in row order wins ties. False, p unchanged, when none.
    bool SnapToEdge(TracerPoint& p, int value);
    // Simplifies the anchor and the live path but its last point (tolerance 1.0, open
    // curve) in place; the path count becomes the simplified length.
    void SimplifyPath();

    int AnchorIndex() const { return anchor_; }
    int PathEndIndex() const { return pathEnd_; }
    int PathCount() const { return pathCount_; }
    bool AnchorValid() const { return anchorValid_; }
    bool CursorOnPath() const { return cursorOnPath_; }
    bool CursorOnEdge() const { return cursorOnEdge_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    int Capacity() const { return capacity_; }
    const cv::Mat& EdgeMap() const { return edgeMap_; }
    const cv::Mat& WorkMap() const { return workMap_; }

private:
    TracerPoint PointAt(int index) const;
    void SetPoint(int index, TracerPoint p);
    void DrawBorder(cv::Mat& map) const;
    void MarkChain(int x, int y);
    TracerPoint BeginOutline(int radius, float x, float y);

    int width_;
    int height_;
    int pixelCount_;
    int radius_ = 0;
    float lastX_ = -1.0f;
    float lastY_ = -1.0f;
    float* points_ = nullptr;
    int capacity_ = 0;
    const std::uint8_t* frameRgb_ = nullptr;
    int anchor_ = 0;     // index of the current anchor in points_
    int pathEnd_ = 0;    // index of the live path's last point (the anchor when none)
    int pathCount_ = 0;  // live points after the anchor
    cv::Mat edgeMap_;
    cv::Mat workMap_;
    // Per-pixel search state: 0 new, 1 open, 2 closed; the path costs; the predecessor.
    std::vector<std::uint8_t> nodeState_;
    std::vector<int> nodeParent_;
    std::vector<int> nodeG_;
    std::vector<int> nodeF_;
    std::vector<int> touched_;   // pixels whose state the last search changed
    std::vector<int> pathScratch_;
    bool anchorValid_ = false;
    bool cursorOnPath_ = false;
    bool cursorOnEdge_ = false;
};

}
