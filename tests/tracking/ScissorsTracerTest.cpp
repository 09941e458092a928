// The smart-scissors engine on small synthetic edge maps.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <random>
#include <vector>

#include "tracking/ScissorsTracer.h"

using namespace ombrelix;

namespace {

constexpr int W = 40, H = 30;

struct Tracer : testing::Test {
    std::vector<float> buffer = std::vector<float>(2 * 2000, -7.0f);
    ScissorsTracer tracer{W, H};
    void SetUp() override { tracer.Bind(nullptr, buffer.data(), 2000); }
    TracerPoint Point(int i) const { return {buffer[2 * i], buffer[2 * i + 1]}; }
    // The live path after the anchor, as (x, y) pixels.
    std::vector<cv::Point> LivePath() const
    {
        std::vector<cv::Point> out;
        for (int k = 1; k <= tracer.PathCount(); ++k) {
            const TracerPoint p = Point(tracer.AnchorIndex() + k);
            out.emplace_back(static_cast<int>(p.x), static_cast<int>(p.y));
        }
        return out;
    }
};

cv::Mat Blank() { return cv::Mat::zeros(H, W, CV_8UC1); }

// The search as first written: the open list scanned in full, in ascending pixel number,
// for the least f (a strictly smaller f only), over the chain marked 128.
std::vector<cv::Point> ReferencePath(const cv::Mat& work, cv::Point from, cv::Point to)
{
    const int n = W * H, start = from.y * W + from.x, goal = to.y * W + to.x;
    std::vector<int> state(n, 0), parent(n, -1), g(n, 0), f(n, 0);
    auto h = [&](int i) {
        const int dr = i / W - goal / W, dc = i % W - goal % W;
        return 10 * static_cast<int>(std::sqrt(static_cast<double>(dr * dr + dc * dc)));
    };
    state[start] = 1;
    f[start] = h(start);
    int open = 1;
    const int sx[8] = {0, 1, 1, 1, 0, -1, -1, -1}, sy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    const int cost[8] = {10, 14, 10, 14, 10, 14, 10, 14};
    bool reached = false;
    while (open > 0) {
        int current = -1;
        for (int i = 0; i < n; ++i)
            if (state[i] == 1 && (current < 0 || f[i] < f[current]))
                current = i;
        if (current == goal) {
            reached = true;
            break;
        }
        --open;
        state[current] = 2;
        for (int k = 0; k < 8; ++k) {
            const int x = current % W + sx[k], y = current / W + sy[k];
            if (x < 0 || y < 0 || x >= W || y >= H)
                continue;
            const int i = y * W + x;
            if (work.at<std::uint8_t>(y, x) != 128 || state[i] == 2)
                continue;
            const int t = g[current] + cost[k];
            if (state[i] == 0) {
                state[i] = 1;
                ++open;
            } else if (t >= g[i]) {
                continue;
            }
            parent[i] = current;
            g[i] = t;
            f[i] = t + h(i);
        }
    }
    std::vector<cv::Point> path;
    if (!reached)
        return path;
    for (int i = goal; i != start; i = parent[i])
        path.insert(path.begin(), cv::Point(i % W, i / W));
    return path;
}

}

TEST_F(Tracer, StartSnapsToTheNearestEdgeWithinTheRadius)
{
    cv::Mat edges = Blank();
    edges.at<std::uint8_t>(10, 20) = 255;
    edges.at<std::uint8_t>(10, 24) = 255;   // as near to (22, 10) as (20, 10): row order wins
    struct Case {
        float x, y;
        int radius;
        bool snapped;
        float ex, ey;
    } cases[] = {
        {21, 12, 5, 1, 20, 10},   // nearest edge pixel
        {22, 10, 5, 1, 20, 10},   // a tie keeps the first pixel in row order
        {20, 16, 5, 0, 20, 16},   // 6 away: stays where clicked
        {1, 15, 3, 1, 0, 15},     // the frame border is an edge
    };
    for (const Case& c : cases) {
        const TracerPoint p = tracer.StartOnEdges(edges, c.radius, c.x, c.y);
        EXPECT_EQ(tracer.AnchorValid(), c.snapped) << c.x << "," << c.y;
        EXPECT_EQ(p.x, c.ex) << c.x << "," << c.y;
        EXPECT_EQ(p.y, c.ey) << c.x << "," << c.y;
        EXPECT_EQ(Point(0).x, c.ex);
        EXPECT_EQ(tracer.AnchorIndex(), 0);
    }
}

TEST_F(Tracer, AnAnchorOffTheEdgesTracesNothingUntilTheNextAnchor)
{
    cv::Mat edges = Blank();
    cv::line(edges, {5, 10}, {30, 10}, cv::Scalar(255));
    tracer.StartOnEdges(edges, 3, 15, 20);
    ASSERT_FALSE(tracer.AnchorValid());
    tracer.TraceTo(3, 20, 11);
    EXPECT_EQ(tracer.PathCount(), 0);
    // An anchor placed on the edge (unsnapped first point joins it straight) traces again.
    const auto anchor = tracer.AddAnchor(3, true, 10, 11);
    ASSERT_TRUE(anchor);
    EXPECT_EQ(anchor->y, 10);
    EXPECT_EQ(tracer.AnchorIndex(), 1);
    tracer.TraceTo(3, 20, 11);
    EXPECT_EQ(tracer.PathCount(), 10);
    EXPECT_EQ(LivePath().back(), cv::Point(20, 10));
}

TEST_F(Tracer, TheFrameBorderCarriesAPath)
{
    tracer.StartOnEdges(Blank(), 2, 0, 6);
    ASSERT_TRUE(tracer.AnchorValid());
    tracer.TraceTo(2, 6, 1);
    const std::vector<cv::Point> path = LivePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.back(), cv::Point(6, 0));
    for (const cv::Point& p : path)
        EXPECT_TRUE(p.x == 0 || p.y == 0) << p;
    // Up the left column, across the corner diagonally, along the top row.
    EXPECT_EQ(path.size(), 11u);
}

TEST_F(Tracer, EqualCostsExpandTheLowestPixelNumberFirst)
{
    // A closed ring: from its left middle to its right middle the upper and the lower half
    // cost the same; the upper half (lower pixel numbers) wins.
    cv::Mat edges = Blank();
    cv::rectangle(edges, {10, 8}, {30, 20}, cv::Scalar(255));
    tracer.StartOnEdges(edges, 1, 10, 14);
    tracer.TraceTo(1, 30, 14);
    const std::vector<cv::Point> path = LivePath();
    ASSERT_FALSE(path.empty());
    for (const cv::Point& p : path)
        EXPECT_LE(p.y, 14) << p;
    EXPECT_EQ(path, ReferencePath(tracer.WorkMap(), {10, 14}, {30, 14}));
}

TEST_F(Tracer, TheHeapSearchFindsTheSamePathsAsTheFullScan)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> x(1, W - 2), y(1, H - 2);
    for (int round = 0; round < 12; ++round) {
        cv::Mat edges = Blank();
        cv::Point last(x(random), y(random));
        const cv::Point first = last;
        for (int k = 0; k < 6; ++k) {
            const cv::Point next(x(random), y(random));
            cv::line(edges, last, next, cv::Scalar(255));
            last = next;
        }
        tracer.StartOnEdges(edges, 1, static_cast<float>(first.x), static_cast<float>(first.y));
        ASSERT_TRUE(tracer.AnchorValid());
        tracer.TraceTo(1, static_cast<float>(last.x), static_cast<float>(last.y));
        EXPECT_EQ(LivePath(), ReferencePath(tracer.WorkMap(), first, last)) << "round " << round;
    }
}

TEST_F(Tracer, AGapNearThePathsEndIsBridgedForGood)
{
    cv::Mat edges = Blank();
    cv::line(edges, {5, 10}, {15, 10}, cv::Scalar(255));
    cv::line(edges, {19, 10}, {30, 10}, cv::Scalar(255));   // separate, 4 pixels on
    tracer.StartOnEdges(edges, 4, 5, 10);
    tracer.TraceTo(4, 15, 10);
    ASSERT_EQ(LivePath().back(), cv::Point(15, 10));
    tracer.TraceTo(4, 20, 11);
    EXPECT_TRUE(tracer.CursorOnPath());
    ASSERT_FALSE(LivePath().empty());
    EXPECT_EQ(LivePath().back(), cv::Point(20, 10));
    for (int gx = 16; gx <= 18; ++gx)
        EXPECT_EQ(tracer.EdgeMap().at<std::uint8_t>(10, gx), 255) << gx;

    // Beyond twice the radius from the path's end no bridge is made.
    tracer.StartOnEdges(edges, 1, 5, 10);
    tracer.TraceTo(1, 10, 10);
    tracer.TraceTo(1, 20, 10);
    EXPECT_FALSE(tracer.CursorOnPath());
    EXPECT_EQ(tracer.PathCount(), 0);
    EXPECT_EQ(tracer.EdgeMap().at<std::uint8_t>(10, 17), 0);
}

TEST_F(Tracer, AnchorsCommitSimplifiedPathsAndStepBack)
{
    cv::Mat edges = Blank();
    cv::line(edges, {5, 10}, {30, 10}, cv::Scalar(255));
    cv::line(edges, {30, 10}, {30, 25}, cv::Scalar(255));
    tracer.StartOnEdges(edges, 2, 5, 10);
    tracer.TraceTo(2, 30, 20);
    ASSERT_EQ(tracer.PathCount(), 34);
    const auto anchor = tracer.AddAnchor(2, true, 30, 20);
    ASSERT_TRUE(anchor);
    // The straight runs fold into their ends: (5,10) (29,10) (30,19), the corner cut
    // diagonally; the new anchor follows.
    EXPECT_EQ(tracer.AnchorIndex(), 3);
    EXPECT_EQ(Point(1).x, 29);
    EXPECT_EQ(Point(1).y, 10);
    EXPECT_EQ(Point(2).y, 19);
    EXPECT_EQ(Point(3).y, 20);
    EXPECT_EQ(tracer.EdgeMap().at<std::uint8_t>(10, 29), 0);   // committed points leave the map
    EXPECT_EQ(tracer.EdgeMap().at<std::uint8_t>(10, 20), 255);

    // Without snapping the anchor goes right after the last one, where clicked.
    tracer.ClearLivePath();
    const auto free = tracer.AddAnchor(2, false, 33.0f, 27.0f);
    ASSERT_TRUE(free);
    EXPECT_EQ(tracer.AnchorIndex(), 4);
    EXPECT_FALSE(tracer.AnchorValid());
    EXPECT_EQ(Point(4).x, 33.0f);

    tracer.RemoveAnchor(Point(3).x, Point(3).y);
    EXPECT_EQ(tracer.AnchorIndex(), 3);
    EXPECT_EQ(tracer.PathCount(), 0);
    EXPECT_TRUE(tracer.AnchorValid());   // (30, 20) is still on the edge
}

TEST_F(Tracer, APathThatWouldPassTheBufferIsRefused)
{
    std::vector<float> small(2 * 64, -7.0f);
    tracer.Bind(nullptr, small.data(), 12);
    cv::Mat edges = Blank();
    cv::line(edges, {5, 10}, {35, 10}, cv::Scalar(255));
    tracer.StartOnEdges(edges, 1, 5, 10);
    tracer.TraceTo(1, 15, 10);
    EXPECT_EQ(tracer.PathCount(), 10);   // fits: indices 1 .. 10
    tracer.TraceTo(1, 30, 10);
    EXPECT_EQ(tracer.PathCount(), 0);    // 25 points would not
    for (std::size_t i = 2 * 12; i < small.size(); ++i)
        ASSERT_EQ(small[i], -7.0f) << i;

    // Anchors placed point by point stop at the last slot.
    tracer.ClearLivePath();
    for (int k = 1; k < 12; ++k)
        ASSERT_TRUE(tracer.AddAnchor(1, false, 20.0f + k, 20.0f)) << k;
    EXPECT_EQ(tracer.AnchorIndex(), 11);
    EXPECT_FALSE(tracer.AddAnchor(1, false, 35, 20));
    EXPECT_EQ(tracer.AnchorIndex(), 11);
    for (std::size_t i = 2 * 12; i < small.size(); ++i)
        ASSERT_EQ(small[i], -7.0f) << i;
}

TEST_F(Tracer, EdgeMapOfAFrame)
{
    // A bright square on a dark frame: its outline and the border are edges, the inside not.
    std::vector<std::uint8_t> rgb(W * H * 3, 20);
    for (int yy = 10; yy < 20; ++yy)
        for (int xx = 10; xx < 25; ++xx)
            for (int c = 0; c < 3; ++c)
                rgb[3 * (yy * W + xx) + c] = 220;
    tracer.Bind(rgb.data(), buffer.data(), 2000);
    const TracerPoint p = tracer.Start(3, 17, 8);
    EXPECT_TRUE(tracer.AnchorValid());
    EXPECT_NEAR(p.y, 9.5, 1.0);
    EXPECT_EQ(tracer.EdgeMap().at<std::uint8_t>(0, 5), 255);
    EXPECT_EQ(tracer.EdgeMap().at<std::uint8_t>(15, 17), 0);
}
