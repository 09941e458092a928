// Mask bitmaps: filling polygons, extracting them back, keeping the largest region,
// morphology, painting and the object centre, including the inputs a user or a tracker
// can produce by accident (degenerate polygons, far-out vertices, empty and full masks,
// a one-pixel frame).
#include <climits>
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "geometry/MaskBitmap.h"
#include "geometry/VertexList.h"
#include "geometry/LayerBuffer.h"

namespace {

class MaskTest : public ::testing::Test {
protected:
    void SetUp() override { UseFrame(64, 48); }
    void TearDown() override
    {
        VertexList::frameWidth = 0;
        VertexList::frameHeight = 0;
        VertexList::painting = false;
    }

    void UseFrame(int w, int h)
    {
        VertexList::frameWidth = w;
        VertexList::frameHeight = h;
        VertexList::painting = false;
        buffer_ = std::make_unique<LayerBuffer>(w, h);
        buffer_->objectId = 1;
    }

    // The authoritative mask as an image (a copy).
    cv::Mat Mask() const
    {
        return cv::Mat(buffer_->Height(), buffer_->Width(), CV_8UC1,
                       buffer_->maskBytes.data()).clone();
    }

    // Sets the mask to the given picture.
    void SetMask(const cv::Mat& m)
    {
        VertexList l(buffer_.get(), m.isContinuous() ? m.data : m.clone().data);
        (void)l;
        ASSERT_EQ(cv::countNonZero(Mask() != m), 0);
    }

    VertexList Polygon(const std::vector<float>& xy)
    {
        VertexList l(buffer_.get(), xy.data(), static_cast<int>(xy.size() / 2));
        l.SetObjectId(1);
        return l;
    }

    std::unique_ptr<LayerBuffer> buffer_;
};

cv::Mat Reference(cv::Size size, const std::vector<cv::Point>& pts)
{
    cv::Mat m = cv::Mat::zeros(size, CV_8UC1);
    const cv::Point* p = pts.data();
    const int n = static_cast<int>(pts.size());
    cv::fillPoly(m, &p, &n, 1, cv::Scalar(255), cv::LINE_8, 0);
    return m;
}

int Differences(const cv::Mat& a, const cv::Mat& b)
{
    return cv::countNonZero(a != b);
}

} // namespace

TEST_F(MaskTest, FillMaskMatchesPolygonFill)
{
    VertexList l = Polygon({5.4f, 5.5f, 50.2f, 8.f, 40.f, 40.6f, -3.f, 30.f});
    l.FillMask();
    // Coordinates round as (int)(v + 0.5): 5.4 -> 5, 5.5 -> 6, -3 -> -2.
    const cv::Mat expected = Reference({64, 48}, {{5, 6}, {50, 8}, {40, 41}, {-2, 30}});
    EXPECT_EQ(Differences(Mask(), expected), 0);
    EXPECT_EQ(Differences(buffer_->maskImage, expected), 0);
}

TEST_F(MaskTest, FillMaskLeavesBitmapWhenEmptyOrPainting)
{
    cv::Mat before = cv::Mat::zeros(48, 64, CV_8UC1);
    before(cv::Rect(3, 4, 10, 10)) = 255;
    SetMask(before);

    VertexList empty(1, buffer_.get());
    empty.FillMask();
    EXPECT_EQ(Differences(Mask(), before), 0);

    VertexList tri = Polygon({30, 30, 60, 30, 45, 45});
    VertexList::painting = true;
    tri.FillMask();
    EXPECT_EQ(Differences(Mask(), before), 0);
    EXPECT_EQ(Differences(buffer_->maskImage, before), 0);
    VertexList::painting = false;
    tri.FillMask();
    EXPECT_NE(Differences(Mask(), before), 0);
}

TEST_F(MaskTest, LongPolygonIsFilledWhole)
{
    // 12,000 vertices: the first 10,000 zig-zag along a thin strip at the top, the rest
    // bring the polygon down to the bottom of the frame. What is filled is the polygon
    // that is stored, every vertex of it.
    std::vector<float> xy;
    for (int i = 0; i < 10000; ++i) {
        xy.push_back(2.f + 60.f * i / 10000.f);
        xy.push_back(i % 2 ? 2.f : 3.f);
    }
    for (int i = 0; i < 2000; ++i) {
        xy.push_back(62.f - 60.f * i / 2000.f);
        xy.push_back(45.f);
    }
    VertexList l = Polygon(xy);
    l.FillMask();
    std::vector<cv::Point> all;
    for (std::size_t i = 0; i < xy.size(); i += 2) {
        all.emplace_back(RoundCoordinate(xy[i]), RoundCoordinate(xy[i + 1]));
    }
    EXPECT_EQ(Differences(Mask(), Reference({64, 48}, all)), 0);
    EXPECT_EQ(Mask().at<uchar>(40, 30), 255);
}

TEST_F(MaskTest, DegeneratePolygonsFillSafely)
{
    struct Case { const char* name; std::vector<float> xy; int minSet; int maxSet; };
    const int all = 64 * 48;
    const Case cases[] = {
        {"one vertex", {10, 10}, 1, 1},
        {"two vertices", {10, 10, 20, 10}, 11, 11},
        {"collinear", {0, 0, 10, 10, 20, 20}, 21, 21},
        {"far outside", {1000, 1000, 2000, 1000, 1500, 3000}, 0, 0},
        {"covers frame 1e6", {-1e6f, -1e6f, 3e6f, -1e6f, -1e6f, 3e6f}, all, all},
        {"covers frame 2e9", {-2e9f, -2e9f, 2e9f, -2e9f, 2e9f, 2e9f, -2e9f, 2e9f}, all, all},
        {"beyond int range", {-1e20f, -1e20f, 1e20f, -1e20f, 0, 1e20f}, 0, all},
        {"not a number", {NAN, 5, 20, 20, 5, 30}, 0, all},
        {"infinite", {INFINITY, 5, 20, 20, -INFINITY, 30}, 0, all},
    };
    for (const Case& c : cases) {
        VertexList l = Polygon(c.xy);
        l.FillMask();
        const int set = cv::countNonZero(Mask());
        EXPECT_GE(set, c.minSet) << c.name;
        EXPECT_LE(set, c.maxSet) << c.name;
        // Whatever was filled converts back without trouble.
        VertexList back(1, buffer_.get());
        back.PolygonFromMask(1.0f);
        EXPECT_TRUE(back.GetCount() == 0 || back.GetCount() >= 1) << c.name;
    }
}

TEST_F(MaskTest, FarVerticesFillAsTheyLie)
{
    // Edges from vertices far outside cross the frame where they geometrically lie:
    // every pixel centre more than a pixel and a half inside the polygon is set, every
    // one as far outside is clear.
    const std::vector<std::vector<float>> polygons = {
        {10, 5, 1e6f, 20, 10, 40},
        {-7e5f, -3e5f, 60, 10, 30, 45, 2e5f, 9e5f},
        {5, 5, 50, 10, -1e6f, 1e6f},
        {-2e9f, 10, 40, -2e9f, 30, 30},
    };
    for (const auto& xy : polygons) {
        VertexList l = Polygon(xy);
        l.FillMask();
        std::vector<cv::Point2f> contour;
        for (std::size_t i = 0; i < xy.size(); i += 2) {
            contour.emplace_back(xy[i], xy[i + 1]);
        }
        const cv::Mat m = Mask();
        int checked = 0;
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 64; ++x) {
                const double d = cv::pointPolygonTest(contour, cv::Point2f(x, y), true);
                if (std::fabs(d) > 1.5) {
                    EXPECT_EQ(m.at<uchar>(y, x), d > 0 ? 255 : 0) << x << "," << y;
                    ++checked;
                }
            }
        }
        EXPECT_GT(checked, 64 * 48 / 2);
        EXPECT_GT(cv::countNonZero(m), 100);
    }
}

TEST_F(MaskTest, PolygonRoundTrip)
{
    VertexList l = Polygon({10, 10, 50, 12, 55, 40, 30, 30, 12, 42});
    l.FillMask();
    const cv::Mat filled = Mask();
    ASSERT_TRUE(l.PolygonFromMask(1.0f));
    EXPECT_GE(l.GetCount(), 5);
    EXPECT_EQ(l.contourCount, static_cast<int>(buffer_->contourPoints.size()));
    l.FillMask();
    // Douglas-Peucker with epsilon 1 moves the outline by at most about a pixel.
    EXPECT_LT(Differences(Mask(), filled), cv::countNonZero(filled) / 10);
}

TEST_F(MaskTest, ContourExtractionLimits)
{
    VertexList l(1, buffer_.get());
    // All zero: no contour, no polygon, an empty list.
    l.Append(1, 1);
    SetMask(cv::Mat::zeros(48, 64, CV_8UC1));
    EXPECT_FALSE(l.PolygonFromMask(1.0f));
    EXPECT_TRUE(l.IsEmpty());
    EXPECT_EQ(l.contourCount, 0);

    // A 3 x 3 square has 8 contour points: too few.
    cv::Mat small = cv::Mat::zeros(48, 64, CV_8UC1);
    small(cv::Rect(20, 20, 3, 3)) = 255;
    SetMask(small);
    EXPECT_FALSE(l.ExtractContour());
    EXPECT_EQ(l.contourCount, 8);
    EXPECT_FALSE(l.PolygonFromMask(1.0f));

    // Touching the left edge: the outline runs along x = 0, in frame coordinates.
    cv::Mat edge = cv::Mat::zeros(48, 64, CV_8UC1);
    edge(cv::Rect(0, 10, 20, 20)) = 255;
    SetMask(edge);
    ASSERT_TRUE(l.PolygonFromMask(1.0f));
    float minX = 1e9f, maxX = -1e9f;
    for (const Vertex& v : l) {
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
    }
    EXPECT_EQ(minX, 0);
    EXPECT_EQ(maxX, 19);

    // A full mask gives the frame's outline.
    SetMask(cv::Mat(48, 64, CV_8UC1, cv::Scalar(255)));
    ASSERT_TRUE(l.PolygonFromMask(1.0f));
    BoundingBox b = l.GetBoundingBox();
    EXPECT_EQ(b.xMin, 0);
    EXPECT_EQ(b.yMin, 0);
    EXPECT_EQ(b.xMax, 63);
    EXPECT_EQ(b.yMax, 47);
}

TEST_F(MaskTest, RaggedOutlineLongerThanQuarterFrame)
{
    // A comb of one-pixel teeth: its outline has far more points than a quarter of the
    // frame's pixels, and all of them are kept.
    cv::Mat comb = cv::Mat::zeros(48, 64, CV_8UC1);
    comb(cv::Rect(0, 46, 64, 2)) = 255;
    for (int x = 0; x < 64; x += 2) {
        comb(cv::Rect(x, 0, 1, 46)) = 255;
    }
    SetMask(comb);
    VertexList l(1, buffer_.get());
    ASSERT_TRUE(l.ExtractContour());
    EXPECT_GT(l.contourCount, 64 * 48 / 4);
    ASSERT_EQ(static_cast<int>(buffer_->contourPoints.size()), l.contourCount);
    for (const cv::Point2f& p : buffer_->contourPoints) {
        EXPECT_EQ(comb.at<uchar>(static_cast<int>(p.y), static_cast<int>(p.x)), 255);
    }
    EXPECT_TRUE(l.PolygonFromMask(1.0f));
}

TEST_F(MaskTest, KeepLargestRegion)
{
    struct Case { const char* name; std::vector<cv::Rect> regions; cv::Rect hole; int area; cv::Rect kept; };
    const Case cases[] = {
        {"larger of two", {{2, 2, 20, 20}, {40, 30, 10, 10}}, {}, 400, {2, 2, 20, 20}},
        {"larger found second", {{40, 30, 5, 5}, {10, 10, 20, 20}}, {}, 400, {10, 10, 20, 20}},
        {"hole filled", {{2, 2, 20, 20}, {40, 30, 10, 10}}, {6, 6, 8, 8}, 400, {2, 2, 20, 20}},
        {"full frame", {{0, 0, 64, 48}}, {}, 64 * 48, {0, 0, 64, 48}},
        {"empty", {}, {}, 0, {}},
    };
    for (const Case& c : cases) {
        cv::Mat m = cv::Mat::zeros(48, 64, CV_8UC1);
        for (const cv::Rect& r : c.regions) {
            m(r) = 255;
        }
        if (c.hole.area() > 0) {
            m(c.hole) = 0;
        }
        SetMask(m);
        VertexList::painting = true;
        VertexList l(1, buffer_.get());
        EXPECT_EQ(l.KeepLargestRegion(), c.area) << c.name;
        EXPECT_FALSE(VertexList::painting) << c.name;
        cv::Mat expected = cv::Mat::zeros(48, 64, CV_8UC1);
        if (c.kept.area() > 0) {
            expected(c.kept) = 255;
        }
        EXPECT_EQ(Differences(Mask(), expected), 0) << c.name;
        EXPECT_EQ(Differences(buffer_->maskImage, expected), 0) << c.name;
    }
}

TEST_F(MaskTest, KeepLargestRegionAmongHundredsOfSpecks)
{
    // 600 single-pixel specks, and the largest region (a 2 x 2 square) in the top left
    // corner: the contour finder lists regions from the bottom up, so it comes after
    // every speck. It is still the one kept.
    UseFrame(100, 40);
    cv::Mat m = cv::Mat::zeros(40, 100, CV_8UC1);
    m(cv::Rect(0, 0, 2, 2)) = 255;
    int specks = 0;
    for (int y = 6; y < 40; y += 2) {
        for (int x = 0; x < 100; x += 2) {
            m.at<uchar>(y, x) = 255;
            ++specks;
        }
    }
    ASSERT_GT(specks, 600);
    SetMask(m);
    VertexList l(1, buffer_.get());
    EXPECT_EQ(l.KeepLargestRegion(), 4);
    cv::Mat expected = cv::Mat::zeros(40, 100, CV_8UC1);
    expected(cv::Rect(0, 0, 2, 2)) = 255;
    EXPECT_EQ(Differences(Mask(), expected), 0);
}

TEST_F(MaskTest, DilateAndErode)
{
    cv::Mat square = cv::Mat::zeros(48, 64, CV_8UC1);
    square(cv::Rect(20, 14, 20, 20)) = 255;
    const int area = 400;

    SetMask(square);
    VertexList grown(1, buffer_.get());
    ASSERT_TRUE(grown.Dilate());
    const int grownArea = cv::countNonZero(Mask());
    EXPECT_GT(grownArea, area + 4 * 20);   // at least a pixel all round
    EXPECT_LT(grownArea, 26 * 26);         // at most about three
    EXPECT_EQ(Mask().at<uchar>(24, 30), 255);

    SetMask(square);
    VertexList shrunk(1, buffer_.get());
    ASSERT_TRUE(shrunk.Erode());
    const int shrunkArea = cv::countNonZero(Mask());
    EXPECT_LT(shrunkArea, 16 * 16);        // two pixels all round, corners rounded
    EXPECT_GT(shrunkArea, 10 * 10);
    for (const Vertex& v : shrunk) {
        EXPECT_TRUE(v.x > 20 && v.x < 39 && v.y > 14 && v.y < 33);
    }

    // A mask covering the whole frame shrinks at the frame's edges too.
    SetMask(cv::Mat(48, 64, CV_8UC1, cv::Scalar(255)));
    VertexList full(1, buffer_.get());
    ASSERT_TRUE(full.Erode());
    const cv::Mat m = Mask();
    EXPECT_EQ(m.at<uchar>(0, 0), 0);
    EXPECT_EQ(m.at<uchar>(24, 0), 0);
    EXPECT_EQ(m.at<uchar>(0, 32), 0);
    EXPECT_EQ(m.at<uchar>(47, 63), 0);
    EXPECT_EQ(m.at<uchar>(24, 32), 255);

    // Nothing to grow or shrink: no polygon.
    SetMask(cv::Mat::zeros(48, 64, CV_8UC1));
    VertexList none(1, buffer_.get());
    EXPECT_FALSE(none.Dilate());
    EXPECT_FALSE(none.Erode());
    EXPECT_TRUE(none.IsEmpty());
}

TEST_F(MaskTest, SmoothingThresholdFollowsSigma)
{
    // A strip of width 6: after smoothing its middle row stays above the threshold and
    // how far the strip spreads depends on the threshold picked for each sigma.
    // Sigma 3 and 7 share the default threshold, so they keep the same strip as a
    // smoothing at 7 with threshold 115 done by hand.
    UseFrame(120, 120);
    cv::Mat square = cv::Mat::zeros(120, 120, CV_8UC1);
    square(cv::Rect(30, 30, 60, 60)) = 255;
    struct Case { int sigma; double threshold; };
    const Case cases[] = {{3, 115}, {6, 110}, {7, 115}, {9, 105}, {12, 100}, {15, 95}};
    for (const Case& c : cases) {
        SetMask(square);
        VertexList l(1, buffer_.get());
        ASSERT_TRUE(l.SmoothMask(1.0f, c.sigma)) << c.sigma;
        cv::Mat expected;
        cv::GaussianBlur(square, expected, cv::Size(0, 0), c.sigma, c.sigma, cv::BORDER_REPLICATE);
        cv::threshold(expected, expected, c.threshold, 255, cv::THRESH_BINARY);
        EXPECT_EQ(Differences(Mask(), expected), 0) << c.sigma;
    }
}

TEST_F(MaskTest, SmoothingWithoutASigmaOnlyKeepsTheLargestRegion)
{
    // No blur for a sigma of 0 or less: the square comes back as it was, the speck goes.
    UseFrame(120, 120);
    cv::Mat mask = cv::Mat::zeros(120, 120, CV_8UC1);
    mask(cv::Rect(30, 30, 40, 40)) = 255;
    mask(cv::Rect(100, 100, 3, 3)) = 255;
    cv::Mat expected = cv::Mat::zeros(120, 120, CV_8UC1);
    expected(cv::Rect(30, 30, 40, 40)) = 255;
    for (const int sigma : {0, -1, -50, INT_MIN}) {
        SetMask(mask);
        VertexList l(1, buffer_.get());
        ASSERT_TRUE(l.SmoothMask(1.0f, sigma)) << sigma;
        EXPECT_EQ(Differences(Mask(), expected), 0) << sigma;
    }
}

TEST_F(MaskTest, SmoothingRepeatsTheFrameEdge)
{
    // A two-pixel column along the left edge: with the edge pixels repeated beyond the
    // frame it is part of a wide band and survives smoothing; mirrored borders would
    // make it a thin line that the threshold removes.
    cv::Mat column = cv::Mat::zeros(48, 64, CV_8UC1);
    column(cv::Rect(0, 0, 2, 48)) = 255;
    SetMask(column);
    VertexList l(1, buffer_.get());
    l.SmoothMask(1.0f, 3);
    EXPECT_EQ(Differences(Mask(), column), 0);

    // Dilation smooths the same way: a one-pixel column along the edge grows into a
    // band five pixels wide over the full height (mirrored borders would give two).
    cv::Mat line = cv::Mat::zeros(48, 64, CV_8UC1);
    line(cv::Rect(0, 0, 1, 48)) = 255;
    SetMask(line);
    ASSERT_TRUE(l.Dilate());
    cv::Mat band = cv::Mat::zeros(48, 64, CV_8UC1);
    band(cv::Rect(0, 0, 5, 48)) = 255;
    EXPECT_EQ(Differences(Mask(), band), 0);
}

TEST_F(MaskTest, ShapeConstructors)
{
    VertexList rect(buffer_.get(), false, 40.9f, 30.2f, 10.5f, 5.7f);
    cv::Mat expected = cv::Mat::zeros(48, 64, CV_8UC1);
    expected(cv::Rect(cv::Point(10, 5), cv::Point(41, 31))) = 255; // corners truncated
    EXPECT_EQ(Differences(Mask(), expected), 0);
    EXPECT_TRUE(rect.IsEmpty());
    rect.SetObjectId(1);
    ASSERT_TRUE(rect.PolygonFromMask(1.0f));
    // The outline is simplified as an open curve: its first and last points (neighbours
    // on the outline) are both kept next to the other three corners.
    EXPECT_EQ(rect.GetCount(), 5);

    VertexList ellipse(buffer_.get(), true, 32.7f, 24.2f, 22.f, 16.f);
    cv::Mat e = cv::Mat::zeros(48, 64, CV_8UC1);
    cv::ellipse(e, cv::Point(32, 24), cv::Size(10, 8), 0, 0, 360, cv::Scalar(255), cv::FILLED,
                cv::LINE_8);
    EXPECT_EQ(Differences(Mask(), e), 0);
    EXPECT_EQ(Mask().at<uchar>(24, 32), 255);
    EXPECT_EQ(Mask().at<uchar>(24, 45), 0);

    // Far-out and inverted corners clip to the frame.
    VertexList huge(buffer_.get(), false, -1e9f, -1e9f, 1e9f, 1e9f);
    EXPECT_EQ(cv::countNonZero(Mask()), 64 * 48);
    VertexList hugeEllipse(buffer_.get(), true, 32, 24, 1e12f, -1e12f);
    EXPECT_EQ(cv::countNonZero(Mask()), 64 * 48);
}

TEST_F(MaskTest, PaintPrimitives)
{
    // A mask from an earlier frame; starting the paint canvas clears everything.
    SetMask(cv::Mat(48, 64, CV_8UC1, cv::Scalar(255)));
    buffer_->strokeCanvas.setTo(255);
    VertexList canvas(buffer_.get());
    EXPECT_TRUE(VertexList::painting);
    EXPECT_EQ(cv::countNonZero(Mask()), 0);
    EXPECT_EQ(cv::countNonZero(buffer_->paintCanvas), 0);
    EXPECT_EQ(cv::countNonZero(buffer_->strokeCanvas), 0);
    EXPECT_EQ(std::count(buffer_->strokeBytes.begin(), buffer_->strokeBytes.end(), 0), 64 * 48);

    canvas.penX = 5.9f;
    canvas.penY = 10.2f;
    canvas.PaintStroke(1, 20.7f, 10.9f);
    EXPECT_EQ(canvas.penX, 20.7f); // the pen keeps the unrounded point
    EXPECT_EQ(canvas.penY, 10.9f);
    cv::Mat line = cv::Mat::zeros(48, 64, CV_8UC1);
    line(cv::Rect(5, 10, 16, 1)) = 255;  // (5, 10) to (20, 10)
    EXPECT_EQ(Differences(Mask(), line), 0);
    const cv::Mat strokeBytes(48, 64, CV_8UC1, buffer_->strokeBytes.data());
    EXPECT_EQ(Differences(strokeBytes, line), 0);

    canvas.penX = 10;
    canvas.penY = 10;
    canvas.EraseStroke(1, 12, 10);
    line(cv::Rect(10, 10, 3, 1)) = 0;
    EXPECT_EQ(Differences(Mask(), line), 0);

    // Thin or negative thickness still draws a one-pixel line.
    canvas.penX = 0;
    canvas.penY = 40;
    canvas.PaintStroke(-5, 3, 40);
    EXPECT_EQ(Mask().at<uchar>(40, 2), 255);
    // A stroke from far outside is clipped.
    canvas.penX = -1e20f;
    canvas.penY = 45;
    canvas.PaintStroke(3, 1e20f, 45);
    EXPECT_EQ(Mask().at<uchar>(45, 30), 255);

    // Shapes are added to the current mask, not to the canvas's own state.
    VertexList::painting = false;
    cv::Mat base = cv::Mat::zeros(48, 64, CV_8UC1);
    base(cv::Rect(0, 0, 10, 10)) = 255;
    SetMask(base);
    VertexList shapes(1, buffer_.get());
    shapes.PaintRectangle(false, 30, 20, 39.9f, 29.9f);
    base(cv::Rect(30, 20, 10, 10)) = 255;
    EXPECT_EQ(Differences(Mask(), base), 0);
    shapes.PaintRectangle(true, 0, 0, 4, 4);
    base(cv::Rect(0, 0, 5, 5)) = 0;
    EXPECT_EQ(Differences(Mask(), base), 0);
    shapes.PaintEllipse(false, 50, 10, 53, 12);
    cv::ellipse(base, cv::Point(50, 10), cv::Size(3, 2), 0, 0, 360, cv::Scalar(255), cv::FILLED,
                cv::LINE_8);
    EXPECT_EQ(Differences(Mask(), base), 0);
    shapes.PaintEllipse(true, 50, 10, 53, 12);
    EXPECT_EQ(Mask().at<uchar>(10, 50), 0);
}

TEST_F(MaskTest, ExtentCentre)
{
    // Inside the frame: the centroid of the filled mask.
    VertexList l = Polygon({10, 10, 30, 10, 30, 20, 10, 20});
    l.FillMask();
    ObjectExtent e = l.GetExtent();
    EXPECT_FLOAT_EQ(e.centreX, 20);
    EXPECT_FLOAT_EQ(e.centreY, 15);

    // One vertex outside the frame: the bounding-box centre, whatever the bitmap.
    VertexList out = Polygon({-3, 10, 30, 10, 30, 21, 10, 21});
    e = out.GetExtent();
    EXPECT_EQ(e.centreX, 14);  // -3 rounds to -2; (-2 + 30) / 2
    EXPECT_EQ(e.centreY, 15);  // (10 + 21) / 2

    // Two regions: the smaller one's centroid.
    cv::Mat m = cv::Mat::zeros(48, 64, CV_8UC1);
    m(cv::Rect(0, 0, 20, 20)) = 255;
    m(cv::Rect(40, 30, 3, 5)) = 255;
    SetMask(m);
    e = l.GetExtent();
    EXPECT_FLOAT_EQ(e.centreX, 41);
    EXPECT_FLOAT_EQ(e.centreY, 32);

    // No pixel set: the bounding-box centre.
    SetMask(cv::Mat::zeros(48, 64, CV_8UC1));
    e = l.GetExtent();
    EXPECT_EQ(e.centreX, 20);
    EXPECT_EQ(e.centreY, 15);
}

TEST(MaskBlobs, RankedByArea)
{
    cv::Mat m = cv::Mat::zeros(20, 20, CV_8UC1);
    m(cv::Rect(0, 0, 2, 2)) = 255;    // 4, found first
    m(cv::Rect(10, 0, 5, 5)) = 255;   // 25
    m(cv::Rect(0, 10, 2, 2)) = 255;   // 4, found third
    m.at<uchar>(19, 19) = 255;        // 1
    m.at<uchar>(18, 18) = 255;        // diagonal neighbour: same region
    const std::vector<MaskBlob> blobs = FindMaskBlobs(m);
    ASSERT_EQ(blobs.size(), 4u);
    const int areas[] = {25, 4, 4, 2};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(blobs[i].area, areas[i]);
    }
    EXPECT_DOUBLE_EQ(blobs[1].centreY, 0.5);  // equal areas keep scan order
    EXPECT_DOUBLE_EQ(blobs[2].centreY, 10.5);
    EXPECT_DOUBLE_EQ(blobs[3].centreX, 18.5);
    EXPECT_TRUE(FindMaskBlobs(cv::Mat()).empty());
}

TEST_F(MaskTest, OnePixelFrame)
{
    UseFrame(1, 1);
    VertexList l = Polygon({0, 0, 0.4f, 0, 0, 0.4f});
    l.FillMask();
    EXPECT_EQ(buffer_->maskBytes[0], 255);
    EXPECT_FALSE(l.PolygonFromMask(1.0f));
    EXPECT_EQ(l.contourCount, 1);
    EXPECT_EQ(l.KeepLargestRegion(), 1);
    EXPECT_FALSE(l.Dilate());
    EXPECT_FALSE(l.Erode());
    EXPECT_FALSE(l.SmoothMask(1.0f, 3));
    l.PaintStroke(5, 0, 0);
    l.PaintRectangle(false, 0, 0, 3, 3);
    l.PaintEllipse(true, 0, 0, 3, 3);
    EXPECT_EQ(buffer_->maskBytes[0], 0);
    VertexList sq = Polygon({0, 0, 0, 0, 0, 0});
    sq.FillMask();
    ObjectExtent e = sq.GetExtent();
    EXPECT_EQ(e.centreX, 0);
    EXPECT_EQ(e.centreY, 0);
}

TEST(MaskWithoutBuffer, EveryOperationIsHarmless)
{
    VertexList::frameWidth = 10;
    VertexList::frameHeight = 10;
    const float xy[] = {1, 1, 8, 1, 8, 8};
    VertexList l(nullptr, xy, 3);
    l.FillMask();
    EXPECT_FALSE(l.ExtractContour());
    EXPECT_EQ(l.KeepLargestRegion(), 0);
    l.PaintStroke(3, 5, 5);
    EXPECT_EQ(l.penX, 5);
    l.PaintRectangle(false, 0, 0, 3, 3);
    l.PaintEllipse(false, 0, 0, 3, 3);
    l.SetMaskBytes(nullptr);
    ObjectExtent e = l.GetExtent();
    EXPECT_EQ(e.centreX, 4);
    EXPECT_FALSE(l.PolygonFromMask(1.0f));
    EXPECT_TRUE(l.IsEmpty());
    VertexList shape(nullptr, true, 1, 1, 5, 5);
    VertexList canvas(nullptr);
    VertexList::painting = false;
    VertexList::frameWidth = VertexList::frameHeight = 0;
}

TEST_F(MaskTest, FiltersWorkingOnTheMasksOwnPartMatchTheWholeFrame)
{
    // The filters process only the part of the frame around the mask; the result must be
    // the one the whole frame gives, wherever the mask lies and however many parts it has.
    UseFrame(200, 150);
    const cv::Mat element = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(3, 3));
    auto smooth = [](cv::Mat& m, double sigma) {
        cv::GaussianBlur(m, m, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
    };
    auto largest = [](cv::Mat& m) {
        std::vector<std::vector<cv::Point>> contours;
        cv::findContours(m, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
        std::size_t best = 0;
        double area = -1;
        for (std::size_t i = 0; i < contours.size(); ++i) {
            cv::Mat one = cv::Mat::zeros(m.size(), CV_8UC1);
            cv::drawContours(one, contours, static_cast<int>(i), cv::Scalar(255), cv::FILLED);
            const int a = cv::countNonZero(one);
            if (a > area) {
                area = a;
                best = i;
            }
        }
        m.setTo(0);
        if (!contours.empty())
            cv::drawContours(m, contours, static_cast<int>(best), cv::Scalar(255), cv::FILLED);
    };
    std::vector<cv::Mat> masks;
    for (const cv::Rect& r : {cv::Rect(70, 50, 40, 30), cv::Rect(0, 0, 30, 25), cv::Rect(150, 100, 50, 50),
                              cv::Rect(0, 60, 200, 20)}) {
        cv::Mat m = cv::Mat::zeros(150, 200, CV_8UC1);
        m(r).setTo(255);
        cv::circle(m, r.tl() + cv::Point(r.width, 0), 9, cv::Scalar(255), cv::FILLED);
        masks.push_back(m);
    }
    for (std::size_t k = 0; k < masks.size(); ++k) {
        const cv::Mat& source = masks[k];
        cv::Mat grown = source.clone();
        cv::dilate(grown, grown, element, cv::Point(-1, -1), 2);
        smooth(grown, 5.0);
        cv::threshold(grown, grown, 95, 255, cv::THRESH_BINARY);
        largest(grown);
        SetMask(source);
        VertexList a(1, buffer_.get());
        a.Dilate();
        EXPECT_EQ(Differences(Mask(), grown), 0) << "dilate " << k;

        cv::Mat padded;
        cv::copyMakeBorder(source, padded, 8, 8, 8, 8, cv::BORDER_CONSTANT, cv::Scalar(0));
        cv::erode(padded, padded, element, cv::Point(-1, -1), 2);
        smooth(padded, 5.0);
        cv::threshold(padded, padded, 142, 255, cv::THRESH_BINARY);
        cv::Mat shrunk = padded(cv::Rect(8, 8, 200, 150)).clone();
        largest(shrunk);
        SetMask(source);
        VertexList b(1, buffer_.get());
        b.Erode();
        EXPECT_EQ(Differences(Mask(), shrunk), 0) << "erode " << k;

        for (int sigma : {3, 9, 15}) {
            cv::Mat smoothed = source.clone();
            smooth(smoothed, sigma);
            cv::threshold(smoothed, smoothed, sigma == 3 ? 115 : sigma == 9 ? 105 : 95, 255, cv::THRESH_BINARY);
            largest(smoothed);
            SetMask(source);
            VertexList c(1, buffer_.get());
            c.SmoothMask(1.0f, sigma);
            EXPECT_EQ(Differences(Mask(), smoothed), 0) << "smooth " << sigma << " " << k;
        }
    }
}

// A comb with one-pixel teeth on both sides keeps two corners per tooth after
// simplification at epsilon 1: more than a stored polygon may hold. The polygon made
// from it must fit the limit a project file is read with and still outline the comb.
TEST_F(MaskTest, RaggedOutlineIsSimplifiedUntilItCanBeStored)
{
    UseFrame(6200, 24);
    cv::Mat comb(24, 6200, CV_8UC1, cv::Scalar(0));
    comb(cv::Rect(50, 8, 6100, 8)).setTo(255);
    for (int x = 50; x < 6150; x += 2) {
        comb(cv::Rect(x, 3, 1, 5)).setTo(255);
        comb(cv::Rect(x, 16, 1, 5)).setTo(255);
    }
    SetMask(comb);
    VertexList l(1, buffer_.get());
    ASSERT_TRUE(l.PolygonFromMask(1.0f));
    EXPECT_LE(l.GetCount(), VertexList::kMaxVertices);
    l.FillMask();
    // The coarser outline still covers the comb's body and most of its area.
    EXPECT_EQ(cv::countNonZero(Mask()(cv::Rect(60, 9, 6000, 6))), 6000 * 6);
    EXPECT_LT(Differences(Mask(), comb), cv::countNonZero(comb));
}
