// The bitmap side of a mask: filling the polygon, extracting it back from the bitmap,
// clean-up to one region, morphology and the paint primitives. Every operation works in
// the layer's LayerBuffer: maskBytes is the authoritative mask, maskImage the image it
// is loaded into for processing and stored back from.
#include "geometry/MaskBitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <opencv2/imgproc.hpp>

#include "kernels/Kernels.h"
#include "geometry/MaskGaussian.h"
#include "geometry/VertexList.h"
#include "geometry/LayerBuffer.h"

std::vector<MaskBlob> FindMaskBlobs(const cv::Mat& mask)
{
    std::vector<MaskBlob> blobs;
    if (mask.empty()) {
        return blobs;
    }
    cv::Mat labels, stats, centroids;
    const int n = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8, CV_32S);
    for (int i = 1; i < n; ++i) {
        MaskBlob b;
        b.area = stats.at<int>(i, cv::CC_STAT_AREA);
        b.centreX = centroids.at<double>(i, 0);
        b.centreY = centroids.at<double>(i, 1);
        blobs.push_back(b);
    }
    std::stable_sort(blobs.begin(), blobs.end(),
                     [](const MaskBlob& a, const MaskBlob& b) { return a.area > b.area; });
    return blobs;
}

namespace {

bool HasBitmap(const LayerBuffer* b)
{
    return b && !b->maskImage.empty();
}

void Load(LayerBuffer& b)
{
    copyBufferToImage(b.maskBytes.data(), b.maskImage);
}

// Stores the mask image as the mask; it may now be non-zero anywhere.
void Store(LayerBuffer& b)
{
    copyImageToBuffer(b.maskImage, b.maskBytes.data());
    b.MaskChanged();
}

cv::Mat EllipseElement()
{
    static const cv::Mat element = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(3, 3));
    return element;
}

// Gaussian smoothing of a mask; the edge pixels are repeated beyond the border, so an
// object touching the frame edge keeps its extent there.
void SmoothInPlace(cv::Mat& image, double sigma)
{
    GaussianBlurMask(image, image, sigma);
}

// The part of a mask that an operation reaching `reach` pixels from the mask can change:
// the box of its non-zero pixels grown by the reach, within the image. Working on that
// part alone gives the same result as working on the whole image (the filters read the
// pixels around it, all zero, and use the image's own border at its edges), at a cost
// that follows the mask's size instead of the frame's. The part is filtered as an image of
// its own (the filters take their exact path on whole images only) and copied back.
// Empty for an empty mask.
// The box of the non-zero pixels of an 8-bit one-channel image; empty when there is none.
// Rows are tested eight bytes at a time, and each row's ends only as far as the box found
// so far, so a small mask in a large frame costs little more than its own rows.
cv::Rect NonZeroBox(const cv::Mat& image)
{
    const int w = image.cols, h = image.rows;
    auto rowHasInk = [&](int y) {
        const std::uint8_t* p = image.ptr<std::uint8_t>(y);
        int x = 0;
        for (; x + 8 <= w; x += 8) {
            std::uint64_t word;
            std::memcpy(&word, p + x, 8);
            if (word)
                return true;
        }
        for (; x < w; ++x)
            if (p[x])
                return true;
        return false;
    };
    int top = 0;
    while (top < h && !rowHasInk(top))
        ++top;
    if (top == h)
        return cv::Rect();
    int bottom = h - 1;
    while (bottom > top && !rowHasInk(bottom))
        --bottom;
    int left = w, right = -1;
    for (int y = top; y <= bottom; ++y) {
        const std::uint8_t* p = image.ptr<std::uint8_t>(y);
        for (int x = 0; x < left; ++x)
            if (p[x]) {
                left = x;
                break;
            }
        for (int x = w - 1; x > right; --x)
            if (p[x]) {
                right = x;
                break;
            }
    }
    return cv::Rect(left, top, right - left + 1, bottom - top + 1);
}

cv::Rect WorkRegion(const LayerBuffer& buffer, int reach)
{
    const cv::Rect frame(0, 0, buffer.maskImage.cols, buffer.maskImage.rows);
    const cv::Rect extent = buffer.maskExtent & frame;
    if (extent.empty()) {
        return cv::Rect();
    }
    const cv::Rect box = NonZeroBox(buffer.maskImage(extent)) + extent.tl();
    if (box.empty()) {
        return box;
    }
    const cv::Rect grown(box.x - reach, box.y - reach, box.width + 2 * reach, box.height + 2 * reach);
    return grown & frame;
}

// How far a Gaussian of that sigma reaches on an 8-bit image (its kernel's half size).
int GaussianReach(double sigma)
{
    return (cvRound(sigma * 3 * 2 + 1) | 1) / 2;
}

// Outer contour of the mask image: the first outer boundary the contour finder returns,
// every point kept. Regions touching the frame edge are closed along it (the finder
// works on a copy with a zero border and reports frame coordinates).
void FirstOuterContour(const LayerBuffer& buffer, std::vector<cv::Point>& contour)
{
    contour.clear();
    const cv::Rect region = WorkRegion(buffer, 1);
    if (region.empty()) {
        return;
    }
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(buffer.maskImage(region), contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE, region.tl());
    if (!contours.empty()) {
        contour.swap(contours.front());
    }
}

// Pixel of a paint coordinate: the integer part toward zero, kept within a range where
// the drawing routines stay fast (their cost grows with the size of the shape).
int PaintCoordinate(float v)
{
    constexpr int limit = 1 << 18;
    return std::clamp(TruncateCoordinate(v), -limit, limit);
}

// Beyond this many pixels outside the frame a vertex is brought in by clipping the
// polygon: the polygon filler's time grows with the polygon's extent, and a vertex far
// out (a tracker gone astray) would otherwise stall it for seconds.
constexpr double kClipMargin = 65536.0;

// Clips a closed polygon to the box [x0, x1] x [y0, y1] (Sutherland-Hodgman). Inside the
// box the filled area is unchanged; the new corners lie on the box, far from the frame.
void ClipPolygon(std::vector<cv::Point2d>& poly, double x0, double y0, double x1, double y1)
{
    std::vector<cv::Point2d> out;
    auto clipEdge = [&](auto inside, auto cross) {
        out.clear();
        const std::size_t n = poly.size();
        for (std::size_t i = 0; i < n; ++i) {
            const cv::Point2d& a = poly[(i + n - 1) % n];
            const cv::Point2d& b = poly[i];
            const bool ina = inside(a), inb = inside(b);
            if (inb) {
                if (!ina) {
                    out.push_back(cross(a, b));
                }
                out.push_back(b);
            } else if (ina) {
                out.push_back(cross(a, b));
            }
        }
        poly.swap(out);
    };
    auto atX = [](double x) {
        return [x](const cv::Point2d& a, const cv::Point2d& b) {
            return cv::Point2d(x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x));
        };
    };
    auto atY = [](double y) {
        return [y](const cv::Point2d& a, const cv::Point2d& b) {
            return cv::Point2d(a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), y);
        };
    };
    clipEdge([x0](const cv::Point2d& p) { return p.x >= x0; }, atX(x0));
    clipEdge([x1](const cv::Point2d& p) { return p.x <= x1; }, atX(x1));
    clipEdge([y0](const cv::Point2d& p) { return p.y >= y0; }, atY(y0));
    clipEdge([y1](const cv::Point2d& p) { return p.y <= y1; }, atY(y1));
}

} // namespace

VertexList::VertexList(LayerBuffer* buf, const std::uint8_t* maskBytes) : buffer(buf)
{
    SetMaskBytes(maskBytes);
}

VertexList::VertexList(LayerBuffer* buf, bool ellipse, float x1, float y1, float x2, float y2)
    : buffer(buf)
{
    if (!HasBitmap(buffer)) {
        return;
    }
    cv::Mat& m = buffer->maskImage;
    m.setTo(0);
    const int cx = PaintCoordinate(x1), cy = PaintCoordinate(y1);
    if (ellipse) {
        const int ax = PaintCoordinate(std::fabs(x1 - x2));
        const int ay = PaintCoordinate(std::fabs(y1 - y2));
        cv::ellipse(m, cv::Point(cx, cy), cv::Size(ax, ay), 0, 0, 360, cv::Scalar(255),
                    cv::FILLED, cv::LINE_8);
    } else {
        cv::rectangle(m, cv::Point(cx, cy), cv::Point(PaintCoordinate(x2), PaintCoordinate(y2)),
                      cv::Scalar(255), cv::FILLED, cv::LINE_8);
    }
    Store(*buffer);
}

VertexList::VertexList(LayerBuffer* buf) : buffer(buf)
{
    if (HasBitmap(buffer)) {
        buffer->paintCanvas.setTo(0);
        buffer->strokeCanvas.setTo(0);
        std::fill(buffer->maskBytes.begin(), buffer->maskBytes.end(), 0);
        std::fill(buffer->strokeBytes.begin(), buffer->strokeBytes.end(), 0);
        buffer->maskExtent = cv::Rect();
        buffer->paintExtent = cv::Rect();
    }
    painting = true;
}

void VertexList::SetMaskBytes(const std::uint8_t* bytes)
{
    if (!HasBitmap(buffer) || !bytes) {
        return;
    }
    std::memmove(buffer->maskBytes.data(), bytes, buffer->maskBytes.size());
    buffer->MaskChanged();
    Load(*buffer);
}

namespace {

// Fills the polygon into m (255 inside) after clearing `stale`, the part of m that may
// hold non-zero bytes; returns the part the fill lies in (one pixel of margin kept).
cv::Rect FillPolygonInto(const std::vector<Vertex>& vertices, cv::Mat& m, const cv::Rect& stale)
{
    // Every vertex is filled, however long the polygon, so the bitmap always matches the
    // stored polygon. The point array is reused from call to call.
    const double x0 = -kClipMargin, y0 = -kClipMargin;
    const double x1 = m.cols + kClipMargin, y1 = m.rows + kClipMargin;
    thread_local std::vector<cv::Point> points;
    points.clear();
    points.reserve(vertices.size());
    bool far = false;
    for (const Vertex& v : vertices) {
        const cv::Point p(RoundCoordinate(v.x), RoundCoordinate(v.y));
        far = far || p.x < x0 || p.x > x1 || p.y < y0 || p.y > y1;
        points.push_back(p);
    }
    if (far) {
        std::vector<cv::Point2d> poly(points.begin(), points.end());
        ClipPolygon(poly, x0, y0, x1, y1);
        points.clear();
        for (const cv::Point2d& p : poly) {
            points.emplace_back(RoundCoordinate(p.x), RoundCoordinate(p.y));
        }
    }
    const cv::Rect frame(0, 0, m.cols, m.rows);
    const cv::Rect clear = stale & frame;
    if (clear == frame) {
        m.setTo(0);
    } else if (!clear.empty()) {
        m(clear).setTo(0);
    }
    if (points.empty()) {
        return cv::Rect();
    }
    const cv::Point* pts = points.data();
    const int npts = static_cast<int>(points.size());
    cv::fillPoly(m, &pts, &npts, 1, cv::Scalar(255), cv::LINE_8, 0);
    const cv::Rect box = cv::boundingRect(points);
    return cv::Rect(box.x - 1, box.y - 1, box.width + 2, box.height + 2) & frame;
}

} // namespace

void FillPolygonMask(const std::vector<Vertex>& vertices, cv::Mat& m)
{
    FillPolygonInto(vertices, m, cv::Rect(0, 0, m.cols, m.rows));
}

void VertexList::FillMask()
{
    if (painting || Points().empty() || !HasBitmap(buffer)) {
        return;
    }
    // Only what the previous fill covered needs clearing.
    const cv::Rect filled = FillPolygonInto(Points(), buffer->maskImage, buffer->maskExtent);
    Store(*buffer);
    buffer->maskExtent = filled;
}

bool VertexList::ExtractContour()
{
    contourCount = 0;
    if (!HasBitmap(buffer)) {
        return false;
    }
    std::vector<cv::Point> contour;
    FirstOuterContour(*buffer, contour);
    std::vector<cv::Point2f>& out = buffer->contourPoints;
    out.clear();
    out.reserve(contour.size());
    for (const cv::Point& p : contour) {
        out.emplace_back(static_cast<float>(p.x), static_cast<float>(p.y));
    }
    contourCount = static_cast<int>(contour.size());
    return contourCount > 9;
}

namespace {

// Simplifies an outline with ever coarser tolerances until it keeps at most
// VertexList::kMaxVertices points; each pass works on the result of the one before, so
// it is cheap. A pass that would leave fewer than three points is not taken; the points
// are then thinned evenly instead.
template <typename Point>
void CoarsenToLimit(std::vector<Point>& points, double tolerance, bool closed)
{
    const std::size_t limit = static_cast<std::size_t>(VertexList::kMaxVertices);
    while (points.size() > limit) {
        tolerance = std::max(1.0, tolerance * 1.25);
        std::vector<Point> coarser;
        cv::approxPolyDP(points, coarser, tolerance, closed);
        if (coarser.size() < 3) {
            std::vector<Point> thinned;
            thinned.reserve(limit);
            for (std::size_t k = 0; k < limit; ++k)
                thinned.push_back(points[k * points.size() / limit]);
            coarser.swap(thinned);
        }
        points.swap(coarser);
    }
}

}

bool VertexList::FitVertexLimit()
{
    if (Points().size() <= static_cast<std::size_t>(kMaxVertices))
        return false;
    std::vector<cv::Point2f> points;
    points.reserve(Points().size());
    for (const Vertex& v : Points())
        points.emplace_back(v.x, v.y);
    CoarsenToLimit(points, 0.0, true);
    // New vertices: no flag of the old ones at their places.
    Clear();
    for (const cv::Point2f& p : points)
        Points().emplace_back(p.x, p.y);
    return true;
}

bool VertexList::PolygonFromMask(float epsilon)
{
    Clear();
    if (!ExtractContour()) {
        return false;
    }
    // The contour points are whole pixels, so their integer form is exact.
    std::vector<cv::Point> contour;
    contour.reserve(buffer->contourPoints.size());
    for (const cv::Point2f& p : buffer->contourPoints) {
        contour.emplace_back(static_cast<int>(p.x), static_cast<int>(p.y));
    }
    std::vector<cv::Point> simplified;
    const double tolerance = std::max(0.0, static_cast<double>(epsilon));
    cv::approxPolyDP(contour, simplified, tolerance, false);
    CoarsenToLimit(simplified, tolerance, false);
    Points().reserve(simplified.size());
    for (const cv::Point& p : simplified) {
        Points().emplace_back(static_cast<float>(p.x), static_cast<float>(p.y));
    }
    return Points().size() > 2;
}

bool VertexList::MaskIsPolygonFill() const
{
    if (!HasBitmap(buffer))
        return false;
    const cv::Mat& image = buffer->maskImage;
    cv::Mat filled(image.rows, image.cols, CV_8UC1);
    FillPolygonMask(Points(), filled);
    return cv::countNonZero(filled != image) == 0;
}

int VertexList::KeepLargestRegion()
{
    painting = false;
    if (!HasBitmap(buffer)) {
        return 0;
    }
    Load(*buffer);
    // The region kept (holes filled) lies inside the mask as it was.
    const cv::Rect extent = buffer->maskExtent;
    const cv::Rect region = WorkRegion(*buffer, 1);
    int area = 0;
    if (!region.empty()) {
        cv::Mat part = buffer->maskImage(region);
        area = selectLargestRegion(part, part);
    }
    Store(*buffer);
    buffer->maskExtent = extent;
    return area;
}

bool VertexList::Dilate()
{
    if (!HasBitmap(buffer)) {
        Clear();
        return false;
    }
    Load(*buffer);
    const cv::Rect region = WorkRegion(*buffer, 2 + GaussianReach(5.0) + 1);
    if (!region.empty()) {
        cv::Mat m = buffer->maskImage(region).clone();
        cv::dilate(m, m, EllipseElement(), cv::Point(-1, -1), 2);
        SmoothInPlace(m, 5.0);
        cv::threshold(m, m, 95, 255, cv::THRESH_BINARY);
        m.copyTo(buffer->maskImage(region));
    }
    Store(*buffer);
    buffer->maskExtent = region;   // nothing beyond it changed, and it was all zero
    KeepLargestRegion();
    return PolygonFromMask(1.0f);
}

bool VertexList::Erode()
{
    if (!HasBitmap(buffer)) {
        Clear();
        return false;
    }
    Load(*buffer);
    const cv::Rect region = WorkRegion(*buffer, 2 + GaussianReach(5.0) + 1);
    if (!region.empty()) {
        cv::Mat m = buffer->maskImage(region);
        // A zero border of 8 pixels, so that regions touching the frame edge shrink there
        // too (inside the frame the pixels around the region are zero already).
        cv::Mat padded;
        cv::copyMakeBorder(m, padded, 8, 8, 8, 8, cv::BORDER_CONSTANT, cv::Scalar(0));
        cv::erode(padded, padded, EllipseElement(), cv::Point(-1, -1), 2);
        SmoothInPlace(padded, 5.0);
        cv::threshold(padded, padded, 142, 255, cv::THRESH_BINARY);
        padded(cv::Rect(8, 8, m.cols, m.rows)).copyTo(m);
    }
    Store(*buffer);
    buffer->maskExtent = region;   // nothing beyond it changed, and it was all zero
    KeepLargestRegion();
    return PolygonFromMask(1.0f);
}

bool VertexList::SmoothMask(float epsilon, int sigma)
{
    if (!HasBitmap(buffer)) {
        Clear();
        return false;
    }
    int threshold = 115;
    switch (sigma) {
    case 6: threshold = 110; break;
    case 9: threshold = 105; break;
    case 12: threshold = 100; break;
    case 15: threshold = 95; break;
    default: break;
    }
    Load(*buffer);
    // The kernel grows with sigma; beyond 100 it would outgrow any frame. A sigma of 0 or
    // less smooths nothing: the mask is only cleaned up to its largest region.
    const int s = std::clamp(sigma, 0, 100);
    const cv::Rect region = WorkRegion(*buffer, GaussianReach(s) + 1);
    if (!region.empty()) {
        cv::Mat m = buffer->maskImage(region).clone();
        if (s > 0)
            SmoothInPlace(m, s);
        cv::threshold(m, m, threshold, 255, cv::THRESH_BINARY);
        m.copyTo(buffer->maskImage(region));
    }
    Store(*buffer);
    buffer->maskExtent = region;   // nothing beyond it changed, and it was all zero
    KeepLargestRegion();
    return PolygonFromMask(epsilon);
}

void VertexList::StrokeLine(int thickness, float x, float y, int value)
{
    if (HasBitmap(buffer)) {
        const cv::Point from(PaintCoordinate(penX), PaintCoordinate(penY));
        const cv::Point to(PaintCoordinate(x), PaintCoordinate(y));
        const int t = std::clamp(thickness, 1, 32767);
        cv::line(buffer->paintCanvas, from, to, cv::Scalar(value), t, cv::LINE_8);
        buffer->PaintCanvasChanged();
        copyImageToBuffer(buffer->paintCanvas, buffer->maskBytes.data());
        buffer->MaskChanged();
        cv::line(buffer->strokeCanvas, from, to, cv::Scalar(value), t, cv::LINE_8);
        copyImageToBuffer(buffer->strokeCanvas, buffer->strokeBytes.data());
    }
    penX = x;
    penY = y;
}

void VertexList::PaintStroke(int thickness, float x, float y)
{
    StrokeLine(thickness, x, y, 255);
}

void VertexList::EraseStroke(int thickness, float x, float y)
{
    StrokeLine(thickness, x, y, 0);
}

void VertexList::PaintShape(bool ellipse, bool erase, float x1, float y1, float x2, float y2)
{
    if (!HasBitmap(buffer)) {
        return;
    }
    const cv::Scalar value(erase ? 0 : 255);
    const cv::Point p1(PaintCoordinate(x1), PaintCoordinate(y1));
    const cv::Point p2(PaintCoordinate(x2), PaintCoordinate(y2));
    const cv::Size axes(PaintCoordinate(std::fabs(x1 - x2)), PaintCoordinate(std::fabs(y1 - y2)));
    auto draw = [&](cv::Mat& canvas) {
        if (ellipse) {
            cv::ellipse(canvas, p1, axes, 0, 0, 360, value, cv::FILLED, cv::LINE_8);
        } else {
            cv::rectangle(canvas, p1, p2, value, cv::FILLED, cv::LINE_8);
        }
    };
    copyBufferToImage(buffer->maskBytes.data(), buffer->paintCanvas);
    draw(buffer->paintCanvas);
    buffer->PaintCanvasChanged();
    copyImageToBuffer(buffer->paintCanvas, buffer->maskBytes.data());
    buffer->MaskChanged();
    draw(buffer->strokeCanvas);
    copyImageToBuffer(buffer->strokeCanvas, buffer->strokeBytes.data());
}

void VertexList::PaintRectangle(bool erase, float x1, float y1, float x2, float y2)
{
    PaintShape(false, erase, x1, y1, x2, y2);
}

void VertexList::PaintEllipse(bool erase, float cx, float cy, float x2, float y2)
{
    PaintShape(true, erase, cx, cy, x2, y2);
}

ObjectExtent VertexList::GetExtent()
{
    ObjectExtent e;
    GetBoxCentre(e.centreX, e.centreY);
    bool outside = !HasBitmap(buffer);
    for (const Vertex& v : Points()) {
        if (!(v.x >= 0 && v.y >= 0 && v.x < frameWidth && v.y < frameHeight)) {
            outside = true;
            break;
        }
    }
    if (outside) {
        return e;
    }
    Load(*buffer);
    const std::vector<MaskBlob> blobs = FindMaskBlobs(buffer->maskImage);
    if (blobs.empty()) {
        return e; // no pixel set: the box centre stands
    }
    // The region ranked last by area (the smallest one); a mask filled from a simple
    // polygon has just one.
    e.centreX = static_cast<float>(blobs.back().centreX);
    e.centreY = static_cast<float>(blobs.back().centreY);
    return e;
}
