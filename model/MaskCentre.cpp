#include "model/MaskCentre.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace ombrelix {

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

}
