/*
 * Traces an outline along image edges in a caller-owned float buffer of (x, y) pairs given by
 * Bind. The edge map is Canny on the blurred grey frame plus a one-pixel border. Anchors and the
 * cursor snap to edge pixels within a radius. In workMap_, a copy of edgeMap_ renewed per anchor,
 * the anchor's chain is flood-filled with 128, and FindPath runs A* only over those pixels. Slot
 * anchor_ holds the current anchor and the slots after it hold the live path up to pathEnd_.
 * AddAnchor commits the path, simplified and erased from both maps. Start or StartOnEdges must
 * come before TraceTo and AddAnchor.
 */
#include "tracking/ScissorsTracer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include <opencv2/imgproc.hpp>

namespace ombrelix {

namespace {

// kChain differs from 0 and from Canny's 255, so the flood fill can tell the anchor's chain from
// other edges.
constexpr std::uint8_t kChain = 128;   // work-map value of the anchor's marked edge chain
constexpr std::uint8_t kNew = 0, kOpen = 1, kClosed = 2;

}

// Negative sizes become 0; the per-pixel node arrays are sized once to width x height.
ScissorsTracer::ScissorsTracer(int width, int height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), pixelCount_(width_ * height_)
{
    edgeMap_ = cv::Mat::zeros(height_, width_, CV_8UC1);
    workMap_ = edgeMap_.clone();
    const auto n = static_cast<std::size_t>(pixelCount_);
    nodeState_.assign(n, kNew);
    nodeParent_.assign(n, -1);
    nodeG_.assign(n, 0);
    nodeF_.assign(n, 0);
}

// The tracer does not own the frame or the points. Capacity counts points of two floats each, and
// without a buffer it is forced to 0 so every later access is ignored.
void ScissorsTracer::Bind(const std::uint8_t* frameRgb, float* points, int capacity)
{
    frameRgb_ = frameRgb;
    points_ = points;
    capacity_ = points ? std::max(capacity, 0) : 0;
}

// Out-of-range reads give a default point instead of touching the buffer.
TracerPoint ScissorsTracer::PointAt(int index) const
{
    if (!points_ || index < 0 || index >= capacity_)
        return {};
    return {points_[2 * static_cast<std::size_t>(index)], points_[2 * static_cast<std::size_t>(index) + 1]};
}

void ScissorsTracer::SetPoint(int index, TracerPoint p)
{
    if (!points_ || index < 0 || index >= capacity_)
        return;
    points_[2 * static_cast<std::size_t>(index)] = p.x;
    points_[2 * static_cast<std::size_t>(index) + 1] = p.y;
}

// A one-pixel frame of edge lets the image border serve as an edge to snap to and trace along.
void ScissorsTracer::DrawBorder(cv::Mat& map) const
{
    if (width_ <= 0 || height_ <= 0)
        return;
    const cv::Scalar edge(255);
    cv::line(map, {0, 0}, {width_ - 1, 0}, edge, 1, cv::LINE_8);
    cv::line(map, {width_ - 1, 0}, {width_ - 1, height_ - 1}, edge, 1, cv::LINE_8);
    cv::line(map, {width_ - 1, height_ - 1}, {0, height_ - 1}, edge, 1, cv::LINE_8);
    cv::line(map, {0, height_ - 1}, {0, 0}, edge, 1, cv::LINE_8);
}

void ScissorsTracer::BuildEdgeMap(const std::uint8_t* rgb)
{
    if (width_ <= 0 || height_ <= 0)
        return;
    // Without a frame, the map is empty apart from the border.
    if (!rgb) {
        edgeMap_.setTo(0);
    } else {
        const cv::Mat frame(height_, width_, CV_8UC3, const_cast<std::uint8_t*>(rgb));
        cv::Mat grey;
        cv::cvtColor(frame, grey, cv::COLOR_RGB2GRAY);
        cv::GaussianBlur(grey, grey, cv::Size(5, 5), 0);
        cv::Canny(grey, edgeMap_, 10, 30, 3);
    }
    DrawBorder(edgeMap_);
}

// Scans the square of half-side radius around p for the nearest pixel matching value, where -1
// matches any non-zero pixel. The pixel must lie within radius, and on success p moves onto it.
// Distances use dx and dy truncated to whole pixels, and ties keep the first pixel found in
// row-major order.
bool ScissorsTracer::SnapToEdge(TracerPoint& p, int value)
{
    if (width_ <= 0 || height_ <= 0)
        return false;
    const float r = static_cast<float>(radius_);
    // The bounds are clamped before the int cast, so a far-off point gives an empty range. For
    // example, x = 5000 on a 640-wide frame with radius 10 gives x0 = 640 and x1 = 639, so no
    // column is scanned.
    int x0 = p.x - r < width_ ? static_cast<int>(p.x - r) : width_;
    int x1 = p.x + r > -1 ? static_cast<int>(p.x + r) : -1;
    int y0 = p.y - r < height_ ? static_cast<int>(p.y - r) : height_;
    int y1 = p.y + r > -1 ? static_cast<int>(p.y + r) : -1;
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, width_ - 1);
    y1 = std::min(y1, height_ - 1);
    float best = static_cast<float>(width_ + height_);
    int bestX = -1, bestY = -1;
    for (int row = y0; row <= y1; ++row) {
        const std::uint8_t* line = workMap_.ptr<std::uint8_t>(row);
        for (int col = x0; col <= x1; ++col) {
            const int v = line[col];
            const bool match = value == -1 ? v != 0 : v == value;
            if (!match)
                continue;
            const int dx = static_cast<int>(std::fabs(p.x - static_cast<float>(col)));
            const int dy = static_cast<int>(std::fabs(p.y - static_cast<float>(row)));
            const float d = std::sqrt(static_cast<float>(dx * dx + dy * dy));
            if (d < best && d <= r) {
                best = d;
                bestX = col;
                bestY = row;
            }
        }
    }
    if (bestX < 0)
        return false;
    p = {static_cast<float>(bestX), static_cast<float>(bestY)};
    return true;
}

void ScissorsTracer::MarkChain(int x, int y)
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    // A fill with zero tolerance recolours the 8-connected run of pixels sharing the start pixel's
    // value. Started on an edge pixel, it paints that pixel's whole chain 128.
    cv::floodFill(workMap_, cv::Point(x, y), cv::Scalar(kChain), nullptr, cv::Scalar(0), cv::Scalar(0), 8);
}

// Starts a new outline. The work map is renewed and the anchor goes to slot 0, snapped to an edge.
// Without an edge within radius the anchor is invalid, and TraceTo then draws nothing. Setting
// lastX_ and lastY_ to -1 makes the next TraceTo run.
TracerPoint ScissorsTracer::BeginOutline(int radius, float x, float y)
{
    radius_ = radius;
    workMap_ = edgeMap_.clone();
    TracerPoint p{x, y};
    anchorValid_ = SnapToEdge(p, -1);
    anchor_ = pathEnd_ = 0;
    SetPoint(0, p);
    pathCount_ = 0;
    lastX_ = lastY_ = -1.0f;
    return p;
}

TracerPoint ScissorsTracer::Start(int radius, float x, float y)
{
    BuildEdgeMap(frameRgb_);
    return BeginOutline(radius, x, y);
}

TracerPoint ScissorsTracer::StartOnEdges(const cv::Mat& edges, int radius, float x, float y)
{
    // Edges of the wrong type or size are dropped, leaving only the border.
    if (edges.type() == CV_8UC1 && edges.rows == height_ && edges.cols == width_)
        edges.copyTo(edgeMap_);
    else
        edgeMap_.setTo(0);
    DrawBorder(edgeMap_);
    return BeginOutline(radius, x, y);
}

// The points stay in the buffer but no longer count as a path.
void ScissorsTracer::ClearLivePath()
{
    pathEnd_ = anchor_;
    pathCount_ = 0;
}

void ScissorsTracer::TraceTo(int radius, float x, float y)
{
    // An unchanged cursor keeps the last path.
    if (x == lastX_ && y == lastY_)
        return;
    radius_ = radius;
    if (!anchorValid_) {
        pathCount_ = 0;
        lastX_ = x;
        lastY_ = y;
        return;
    }
    const TracerPoint a = PointAt(anchor_);
    // FindPath walks only on pixels marked 128, so the anchor's chain is marked before each
    // search.
    MarkChain(static_cast<int>(a.x), static_cast<int>(a.y));
    TracerPoint p{x, y};
    // The cursor snaps first to the marked chain and, failing that, to any edge near it.
    cursorOnPath_ = SnapToEdge(p, kChain);
    if (!cursorOnPath_) {
        cursorOnEdge_ = SnapToEdge(p, -1);
        const TracerPoint end = PointAt(pathEnd_);
        const float dx = end.x - p.x, dy = end.y - p.y;
        // For example, with radius 10, an edge point less than 20 pixels (truncated) from the
        // path's end is joined to it by a line in both maps, and the new edge's chain is marked
        // too.
        if (cursorOnEdge_ && static_cast<int>(std::sqrt(dx * dx + dy * dy)) < 2 * radius_) {
            // A gap to an edge near the path's end is bridged for the rest of the outline.
            cursorOnPath_ = true;
            const cv::Point from(static_cast<int>(p.x), static_cast<int>(p.y));
            const cv::Point to(static_cast<int>(end.x), static_cast<int>(end.y));
            cv::line(workMap_, from, to, cv::Scalar(255), 1, cv::LINE_8);
            cv::line(edgeMap_, from, to, cv::Scalar(255), 1, cv::LINE_8);
            MarkChain(from.x, from.y);
        }
    }
    // The path fills the slots after the anchor, so pathEnd_ ends up at its last point.
    if (anchorValid_ && cursorOnPath_) {
        pathCount_ = FindPath(p.x, p.y);
        pathEnd_ = anchor_ + pathCount_;
    } else {
        pathCount_ = 0;
    }
    lastX_ = p.x;
    lastY_ = p.y;
}

// A* over 8-connected chain pixels from the anchor to (x, y). Straight steps cost 10 and diagonal
// ones 14, and the heuristic is 10 times the truncated Euclidean distance to the goal. Returns the
// number of points written after the anchor, goal included, or 0.
int ScissorsTracer::FindPath(float x, float y)
{
    const TracerPoint a = PointAt(anchor_);
    // Points become pixel numbers y * width + x; for example, (3, 2) on a 640-wide frame is 1283.
    const int start = static_cast<int>(a.y * static_cast<float>(width_) + a.x);
    const int goal = static_cast<int>(y * static_cast<float>(width_) + x);
    // An anchor or goal off the frame, or an anchor equal to the goal, gives an empty path.
    if (start < 0 || goal < 0 || start >= pixelCount_ || goal >= pixelCount_ || start == goal)
        return 0;
    const int goalRow = goal / width_, goalCol = goal % width_;
    auto h = [&](int i) {
        const int dr = i / width_ - goalRow;
        const int dc = i % width_ - goalCol;
        return 10 * static_cast<int>(std::sqrt(static_cast<double>(dr * dr + dc * dc)));
    };

    // Every pixel the previous search touched goes back to new.
    for (int i : touched_) {
        nodeState_[static_cast<std::size_t>(i)] = kNew;
        nodeParent_[static_cast<std::size_t>(i)] = -1;
    }
    touched_.clear();

    // The open list is a binary heap ordered by (f, pixel number): the least f is expanded
    // first and, among equal f, the lowest pixel number. Entries whose node was closed or
    // got a lower f since are skipped when they come up.
    using Entry = std::pair<int, int>;
    std::vector<Entry> heap;
    auto push = [&](int f, int i) {
        heap.emplace_back(f, i);
        std::push_heap(heap.begin(), heap.end(), std::greater<Entry>());
    };
    const std::uint8_t* map = workMap_.ptr<std::uint8_t>(0);
    nodeState_[static_cast<std::size_t>(start)] = kOpen;
    nodeG_[static_cast<std::size_t>(start)] = 0;
    nodeF_[static_cast<std::size_t>(start)] = h(start);
    touched_.push_back(start);
    push(nodeF_[static_cast<std::size_t>(start)], start);

    static const int kStepX[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    static const int kStepY[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    static const int kCost[8] = {10, 14, 10, 14, 10, 14, 10, 14};
    bool reached = false;
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), std::greater<Entry>());
        const Entry top = heap.back();
        heap.pop_back();
        const int current = top.second;
        const auto c = static_cast<std::size_t>(current);
        if (nodeState_[c] != kOpen || nodeF_[c] != top.first)
            continue;
        if (current == goal) {
            reached = true;
            break;
        }
        nodeState_[c] = kClosed;
        const int row = current / width_, col = current % width_;
        for (int k = 0; k < 8; ++k) {
            const int nx = col + kStepX[k], ny = row + kStepY[k];
            if (nx < 0 || ny < 0 || nx >= width_ || ny >= height_)
                continue;
            const int n = ny * width_ + nx;
            const auto ni = static_cast<std::size_t>(n);
            // Only chain pixels can be entered, so the path stays on the anchor's chain, bridges
            // included.
            if (map[ni] != kChain || nodeState_[ni] == kClosed)
                continue;
            const int tentative = nodeG_[c] + kCost[k];
            if (nodeState_[ni] == kNew) {
                nodeState_[ni] = kOpen;
                touched_.push_back(n);
            } else if (tentative >= nodeG_[ni]) {
                continue;
            }
            nodeParent_[ni] = current;
            nodeG_[ni] = tentative;
            nodeF_[ni] = tentative + h(n);
            push(nodeF_[ni], n);
        }
    }
    // A goal off the chain, or on a part of the chain not connected to the anchor, leaves no path.
    if (!reached)
        return 0;

    pathScratch_.clear();
    // The walk follows parents back from the goal and stops before the start, so the anchor's slot
    // is not written again.
    for (int i = goal; i != start && i >= 0; i = nodeParent_[static_cast<std::size_t>(i)])
        pathScratch_.push_back(i);
    const int length = static_cast<int>(pathScratch_.size());
    // The path goes after the anchor; one that would reach the end of the buffer is refused.
    if (anchor_ + length >= capacity_)
        return 0;
    for (int k = 0; k < length; ++k) {
        const int i = pathScratch_[static_cast<std::size_t>(length - 1 - k)];
        SetPoint(anchor_ + 1 + k, {static_cast<float>(i % width_), static_cast<float>(i / width_)});
    }
    return length;
}

// Replaces the points from the anchor on with their Douglas-Peucker simplification at a 1-pixel
// tolerance, as an open curve, which keeps both ends. pathCount_ becomes the number of points
// left, anchor included. Leftover slots after them are no longer counted.
void ScissorsTracer::SimplifyPath()
{
    const int n = pathCount_;   // the anchor and the live points but the last
    if (n <= 0)
        return;
    std::vector<cv::Point> curve;
    curve.reserve(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        const TracerPoint p = PointAt(anchor_ + k);
        curve.emplace_back(static_cast<int>(p.x), static_cast<int>(p.y));
    }
    std::vector<cv::Point> simplified;
    cv::approxPolyDP(curve, simplified, 1.0, false);
    for (std::size_t k = 0; k < simplified.size(); ++k)
        SetPoint(anchor_ + static_cast<int>(k),
                 {static_cast<float>(simplified[k].x), static_cast<float>(simplified[k].y)});
    pathCount_ = static_cast<int>(simplified.size());
}

// Commits the live path and places a new anchor at (x, y), snapped to an edge when snap is set. An
// unsnapped anchor is invalid, so TraceTo draws nothing until the next anchor. Returns nullopt,
// changing nothing, when there is no live path and no slot after the anchor.
std::optional<TracerPoint> ScissorsTracer::AddAnchor(int radius, bool snap, float x, float y)
{
    // The new anchor takes the slot after the current one when there is no live path;
    // otherwise a slot the path already holds.
    if (pathCount_ == 0 && anchor_ + 1 >= capacity_)
        return std::nullopt;
    radius_ = radius;
    workMap_ = edgeMap_.clone();
    TracerPoint p{x, y};
    anchorValid_ = snap ? SnapToEdge(p, -1) : false;
    // A snapped anchor with a path of one or two points keeps pathEnd_, so the new anchor
    // overwrites the path's last point.
    if (pathCount_ == 0 || !snap)
        pathEnd_ = anchor_ + 1;
    // For example, an anchor at slot 0 with a 5-point path simplifies slots 0 to 4. If 3 points
    // remain, the new anchor goes to slot 3.
    if (pathCount_ > 2) {
        SimplifyPath();
        // The committed points leave the edge map, so later paths do not run back over them.
        for (int k = 0; k < pathCount_; ++k) {
            const TracerPoint q = PointAt(anchor_ + k);
            const int qx = static_cast<int>(q.x), qy = static_cast<int>(q.y);
            if (qx < 0 || qy < 0 || qx >= width_ || qy >= height_)
                continue;
            workMap_.at<std::uint8_t>(qy, qx) = 0;
            edgeMap_.at<std::uint8_t>(qy, qx) = 0;
        }
        pathEnd_ = anchor_ + pathCount_;
    }
    anchor_ = pathEnd_;
    SetPoint(anchor_, p);
    pathCount_ = 0;
    lastX_ = lastY_ = -1.0f;
    return p;
}

// Steps the anchor back one slot, not below 0, and drops the live path. (x, y) is only tested
// against the renewed work map; it is neither snapped nor stored.
void ScissorsTracer::RemoveAnchor(float x, float y)
{
    if (anchor_ > 0)
        --anchor_;
    pathCount_ = 0;
    pathEnd_ = anchor_;
    workMap_ = edgeMap_.clone();
    // Tracing resumes from the point stepped back to when it still lies on an edge.
    const int px = static_cast<int>(x), py = static_cast<int>(y);
    anchorValid_ = px >= 0 && py >= 0 && px < width_ && py < height_ && workMap_.at<std::uint8_t>(py, px) != 0;
    lastX_ = lastY_ = -1.0f;
}

}
