// Polygon and mask-bitmap conversions at 1920 x 1080, each against the OpenCV calls a
// direct implementation would make on the same input.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include "bench/BenchReport.h"
#include "geometry/VertexList.h"
#include "geometry/LayerBuffer.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kLayers = 10;
constexpr int kVertices = 300;

// Ten irregular star-shaped polygons of 300 vertices spread over the frame.
std::vector<std::vector<cv::Point2f>> MakePolygons()
{
    // A fixed seed gives every call the same polygons, which CompareFills needs, since OurLayers
    // and BM_FillMask_OpenCV each call this separately.
    cv::RNG rng(2024);
    std::vector<std::vector<cv::Point2f>> polys;
    for (int l = 0; l < kLayers; ++l) {
        // With centres 250 pixels from every edge and a radius of at most 240, each outline stays
        // inside the frame.
        const float cx = static_cast<float>(rng.uniform(250, kWidth - 250));
        const float cy = static_cast<float>(rng.uniform(250, kHeight - 250));
        const float r = static_cast<float>(rng.uniform(80, 240));
        std::vector<cv::Point2f> p;
        for (int i = 0; i < kVertices; ++i) {
            const double a = 2 * M_PI * i / kVertices;
            // The radius lies between 0.55 r and 1.0 r: seven lobes of plus or minus 0.2 and up to
            // 0.05 of noise.
            const double rr = r * (0.75 + 0.2 * std::sin(7 * a) + 0.05 * rng.uniform(0.0, 1.0));
            p.emplace_back(static_cast<float>(cx + rr * std::cos(a)), static_cast<float>(cy + rr * std::sin(a)));
        }
        polys.push_back(std::move(p));
    }
    return polys;
}

// The polygons as the program holds them, one layer each.
struct OurLayers {
    LayerBufferSet set{kWidth, kHeight};
    std::vector<VertexList> lists;

    OurLayers()
    {
        // These are statics shared by every VertexList, so they are set before any list is built.
        VertexList::frameWidth = kWidth;
        VertexList::frameHeight = kHeight;
        VertexList::painting = false;
        const auto polys = MakePolygons();
        for (int l = 0; l < kLayers; ++l) {
            std::vector<float> xy;
            for (const cv::Point2f& p : polys[l]) {
                xy.push_back(p.x);
                xy.push_back(p.y);
            }
            // Each list gets the flattened x, y pairs and the buffer that set.Add made for layer
            // l.
            lists.emplace_back(set.Add(l), xy.data(), kVertices);
            lists.back().SetObjectId(l);
        }
    }

    void Fill()
    {
        for (VertexList& l : lists) {
            l.FillMask();
        }
    }
};

void BM_FillMask_Ours(benchmark::State& state)
{
    OurLayers layers;
    for (auto _ : state) {
        layers.Fill();
        // Touching the first buffer keeps the fills from being optimised away.
        benchmark::DoNotOptimize(layers.set.buffers.front()->maskBytes.data());
    }
    // One item is one polygon filled.
    state.SetItemsProcessed(state.iterations() * kLayers);
}

// Empty when the peer's bitmaps agree with ours: in each layer at most 2% of our filled
// pixels differ (the two sides round the outline's vertices differently).
std::string CompareFills(const std::vector<cv::Mat>& peer)
{
    // A fresh set filled once is the reference the peer's bitmaps are checked against.
    OurLayers layers;
    layers.Fill();
    for (int l = 0; l < kLayers; ++l) {
        // Our bytes are wrapped without copying as a kHeight by kWidth image.
        const cv::Mat ours(kHeight, kWidth, CV_8UC1, layers.set.buffers[static_cast<size_t>(l)]->maskBytes.data());
        const int area = cv::countNonZero(ours);
        cv::Mat diff;
        cv::compare(ours, peer[static_cast<size_t>(l)], diff, cv::CMP_NE);
        const int differing = cv::countNonZero(diff);
        // Integer division gives the 2%: 100,000 filled pixels allow 2,000 differing; an empty
        // fill fails as well.
        if (area == 0 || differing > area / 50) {
            return "layer " + std::to_string(l) + ": " + std::to_string(differing) + " pixels differ from ours (" +
                   std::to_string(area) + " filled)";
        }
    }
    return std::string();
}

void BM_FillMask_OpenCV(benchmark::State& state)
{
    const auto polys = MakePolygons();
    // One list of one polygon per layer, as fillPoly takes it.
    std::vector<std::vector<std::vector<cv::Point>>> pts;
    for (const auto& p : polys) {
        std::vector<cv::Point> q;
        for (const cv::Point2f& v : p) {
            // Adding 0.5 before truncating rounds the positive coordinates to the nearest pixel.
            q.emplace_back(static_cast<int>(v.x + 0.5), static_cast<int>(v.y + 0.5));
        }
        pts.push_back({std::move(q)});
    }
    std::vector<cv::Mat> masks(kLayers);
    for (cv::Mat& m : masks) {
        // create leaves the bytes unset, which is why filled starts as the whole frame.
        m.create(kHeight, kWidth, CV_8UC1);
    }
    // Each layer's bitmap holds bytes only where its last polygon was filled, so only that
    // rectangle is cleared before the next fill (the whole bitmap before the first).
    const cv::Rect frame(0, 0, kWidth, kHeight);
    std::vector<cv::Rect> filled(kLayers, frame);
    for (auto _ : state) {
        for (int l = 0; l < kLayers; ++l) {
            masks[l](filled[l]).setTo(0);
            cv::fillPoly(masks[l], pts[l], cv::Scalar(255), cv::LINE_8, 0);
            // The intersection with the frame keeps the next clear inside the bitmap.
            filled[l] = cv::boundingRect(pts[l].front()) & frame;
        }
        benchmark::DoNotOptimize(masks.front().data);
    }
    // The check runs after the timed loop, so its cost is not measured.
    const std::string problem = CompareFills(masks);
    if (!problem.empty()) {
        state.SkipWithError(problem.c_str());
        return;
    }
    state.SetItemsProcessed(state.iterations() * kLayers);
}

// A 300,000-pixel blob with an uneven outline and two holes, plus 3,000 specks.
cv::Mat MakeBlobMask()
{
    cv::Mat m = cv::Mat::zeros(kHeight, kWidth, CV_8UC1);
    std::vector<cv::Point> outline;
    for (int i = 0; i < 2000; ++i) {
        const double a = 2 * M_PI * i / 2000;
        // A radius of 309 with lobes of about 11% gives an area near pi * 309 squared, about
        // 300,000 pixels.
        const double r = 309 * (1 + 0.08 * std::sin(11 * a) + 0.03 * std::sin(37 * a));
        outline.emplace_back(static_cast<int>(900 + r * std::cos(a)), static_cast<int>(540 + r * std::sin(a)));
    }
    cv::fillPoly(m, std::vector<std::vector<cv::Point>>{outline}, cv::Scalar(255));
    // Two filled circles of 0 punch the holes.
    cv::circle(m, {850, 500}, 30, cv::Scalar(0), cv::FILLED);
    cv::circle(m, {1000, 600}, 20, cv::Scalar(0), cv::FILLED);
    cv::RNG rng(7);
    for (int i = 0; i < 3000; ++i) {
        // Specks are 1 to 3 pixels each way and start no further than kWidth - 4 or kHeight - 4,
        // so each fits in the frame.
        const int x = rng.uniform(0, kWidth - 3), y = rng.uniform(0, kHeight - 3);
        m(cv::Rect(x, y, rng.uniform(1, 4), rng.uniform(1, 4))) = 255;
    }
    return m;
}

void BM_MaskToPolygon_Ours(benchmark::State& state)
{
    VertexList::frameWidth = kWidth;
    VertexList::frameHeight = kHeight;
    VertexList::painting = false;
    const cv::Mat input = MakeBlobMask();
    LayerBuffer buffer(kWidth, kHeight);
    VertexList l(0, &buffer);
    for (auto _ : state) {
        // The mask is loaded again each iteration, so every pass starts from the same input.
        l.SetMaskBytes(input.data);
        l.KeepLargestRegion();
        if (!l.PolygonFromMask(1.0f)) {
            state.SkipWithError("no polygon");
        }
        benchmark::DoNotOptimize(l.GetCount());
    }
}

void BM_MaskToPolygon_OpenCV(benchmark::State& state)
{
    const cv::Mat input = MakeBlobMask();
    cv::Mat labels, stats, centroids, region;
    for (auto _ : state) {
        // Label 0 is the background, so the search for the largest area starts at 1.
        const int n = cv::connectedComponentsWithStats(input, labels, stats, centroids, 8, CV_32S);
        int best = 0, bestArea = 0;
        for (int i = 1; i < n; ++i) {
            if (stats.at<int>(i, cv::CC_STAT_AREA) > bestArea) {
                bestArea = stats.at<int>(i, cv::CC_STAT_AREA);
                best = i;
            }
        }
        // region is 255 exactly where the label is the largest component's.
        cv::compare(labels, best, region, cv::CMP_EQ);
        std::vector<std::vector<cv::Point>> contours;
        // RETR_EXTERNAL skips the holes' contours, and CHAIN_APPROX_NONE keeps every boundary
        // pixel for approxPolyDP to thin.
        cv::findContours(region, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
        std::vector<cv::Point> polygon;
        // The tolerance of 1.0 matches the 1.0f our PolygonFromMask is given.
        cv::approxPolyDP(contours.front(), polygon, 1.0, false);
        benchmark::DoNotOptimize(polygon.data());
    }
}

} // namespace

BENCHMARK(BM_FillMask_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillMask_OpenCV)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaskToPolygon_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaskToPolygon_OpenCV)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Each spec names our benchmark, the OpenCV one, a comparison and the limit 1.5.
    return ombrelix::bench::RunAndReport(argc, argv, {
        {"polygon_to_bitmap_vs_fillPoly", "BM_FillMask_Ours", "BM_FillMask_OpenCV", "<=", 1.5},
        {"bitmap_to_polygon_vs_components_contours", "BM_MaskToPolygon_Ours", "BM_MaskToPolygon_OpenCV", "<=", 1.5},
    });
}
