/*
 * Implements a mask polygon's vertex operations. Every access goes through Points(), so even a
 * const read first unpacks a packed polygon. The geometry operations move the coordinates in place
 * and keep the vertex count. The selected and hot flags live in flags_, which is either empty or
 * exactly one byte per vertex; SetFlag, ClearFlags, AppendCopies, DeleteSelectedVertices and
 * InsertVertex each preserve that. Picking ranks vertices by truncated distance, and InsertVertex
 * walks the rasterized pixels of each edge to choose where the new vertex goes. Conversions to
 * pixels saturate, so no out-of-range float reaches an int conversion.
 */
#include "geometry/VertexList.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

// Shared by every list and 0 until set; CenterInFrame and InsertVertex read the frame size.
int VertexList::frameWidth = 0;
int VertexList::frameHeight = 0;
bool VertexList::painting = false;

int TruncateCoordinate(double v)
{
    // NaN must be caught first because every comparison with it is false.
    if (std::isnan(v)) {
        return 0;
    }
    // Converting a double outside the int range to int is undefined behaviour, so both ends are
    // saturated before the cast.
    if (v >= static_cast<double>(INT_MAX)) {
        return INT_MAX;
    }
    if (v <= static_cast<double>(INT_MIN)) {
        return INT_MIN;
    }
    return static_cast<int>(v);
}

int RoundCoordinate(double v)
{
    // Truncation after adding 0.5 rounds halves upward: -1.6 -> -1.1 -> -1, and -1.2 -> -0.7 -> 0.
    return TruncateCoordinate(v + 0.5);
}

namespace {

// Distance truncated to an int, as the vertex picking ranks candidates.
int TruncatedDistance(float x, float y, const Vertex& v)
{
    const float dx = x - v.x;
    const float dy = y - v.y;
    // For offsets 3 and 4 the distance is 5; a distance of 1.9 ranks as 1.
    return TruncateCoordinate(std::sqrt(dx * dx + dy * dy));
}

// Index of the nearest vertex (earliest on ties) and its truncated distance.
int NearestIndex(const std::vector<Vertex>& vs, float x, float y, int* distance)
{
    int best = -1;
    int bestDistance = INT_MAX;
    for (std::size_t i = 0; i < vs.size(); ++i) {
        const int d = TruncatedDistance(x, y, vs[i]);
        // The strict < keeps the earliest of equal distances, and best < 0 accepts the first
        // vertex even at distance INT_MAX.
        if (best < 0 || d < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = d;
        }
    }
    if (distance) {
        *distance = bestDistance;
    }
    return best;
}

} // namespace

VertexList::VertexList(int id, LayerBuffer* buf) : buffer(buf), objectId(id) {}

// flags_ starts empty, so the copy has no selected or hot vertex; colour, locked and hidden keep
// their defaults.
VertexList::VertexList(LayerBuffer* buf, const VertexList& src)
    : penX(src.penX), penY(src.penY), buffer(buf), contourCount(src.contourCount),
      objectId(src.objectId)
{
    // A packed source stays packed in the copy: they share its bytes.
    if (src.IsPacked()) {
        // The two lists share the packed bytes, and each unpacks into its own vertices_ on first
        // use.
        packed_ = src.packed_;
    } else {
        vertices_ = src.vertices_;
    }
}

// A null xy or a non-positive n gives an empty list; objectId stays -1.
VertexList::VertexList(LayerBuffer* buf, const float* xy, int n) : buffer(buf)
{
    if (xy && n > 0) {
        vertices_.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            vertices_.emplace_back(xy[2 * i], xy[2 * i + 1]);
        }
    }
}

VertexList::VertexList(LayerBuffer* buf, PackedPoints points) : buffer(buf), packed_(std::move(points))
{
    // A packed list of zero points is treated as unpacked and empty, so IsPacked is false and
    // GetCount reads vertices_.
    if (packed_.Count() <= 0) {
        packed_.Reset();
    }
}

void VertexList::UnpackNow() const
{
    // The order matters: resetting first would make UnpackInto find no bytes and clear the
    // vertices. The reset makes later calls to Points skip unpacking.
    packed_.UnpackInto(vertices_);
    packed_.Reset();
}

BoundingBox VertexList::GetBoundingBox() const
{
    BoundingBox box;
    if (Points().empty()) {
        return box;
    }
    // Starting from the first vertex rather than from sentinels keeps the box within the actual
    // coordinates.
    float xMin = Points()[0].x, xMax = xMin, yMin = Points()[0].y, yMax = yMin;
    for (const Vertex& v : Points()) {
        xMin = std::min(xMin, v.x);
        xMax = std::max(xMax, v.x);
        yMin = std::min(yMin, v.y);
        yMax = std::max(yMax, v.y);
    }
    // Rounding is monotonic, so rounding the extremes gives the extremes of the rounded.
    box.xMin = RoundCoordinate(xMin);
    box.yMin = RoundCoordinate(yMin);
    box.yMax = RoundCoordinate(yMax);
    box.xMax = RoundCoordinate(xMax);
    return box;
}

void VertexList::GetBoxCentre(float& cx, float& cy) const
{
    const BoundingBox b = GetBoundingBox();
    // The sum is formed in long long so that two saturated ints cannot overflow, and the division
    // truncates toward zero: xMin -3 with xMax 0 gives -1.
    cx = static_cast<float>((static_cast<long long>(b.xMin) + b.xMax) / 2);
    cy = static_cast<float>((static_cast<long long>(b.yMin) + b.yMax) / 2);
}

void VertexList::Translate(float dx, float dy)
{
    for (Vertex& v : Points()) {
        v.x += dx;
        v.y += dy;
    }
}

void VertexList::ScaleAbout(float sx, float sy, float cx, float cy)
{
    if (Points().size() < 2) {
        return;
    }
    // The first vertex's image is the reference. Scaling goes ahead only when some image differs
    // from it in x and some in y, so sx = 0, or vertices all in one column, leave the polygon
    // unchanged.
    const float x0 = (Points()[0].x - cx) * sx + cx;
    const float y0 = (Points()[0].y - cy) * sy + cy;
    bool xVaries = false, yVaries = false;
    for (const Vertex& v : Points()) {
        xVaries = xVaries || (v.x - cx) * sx + cx != x0;
        yVaries = yVaries || (v.y - cy) * sy + cy != y0;
    }
    if (!xVaries || !yVaries) {
        return;
    }
    for (Vertex& v : Points()) {
        v.x = (v.x - cx) * sx + cx;
        v.y = (v.y - cy) * sy + cy;
    }
}

void VertexList::Rotate(float radians, float cx, float cy)
{
    // With y down, a positive angle turns the polygon clockwise on screen: (1, 0) goes to (0, 1).
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    for (Vertex& v : Points()) {
        const float x = v.x - cx;
        const float y = v.y - cy;
        v.x = x * c - y * s + cx;
        v.y = x * s + y * c + cy;
    }
}

void VertexList::ApplyAffine(const cv::Matx23f& m)
{
    for (Vertex& v : Points()) {
        // x and y are copied because v.x is overwritten before v.y is computed.
        const float x = v.x;
        const float y = v.y;
        v.x = m(0, 0) * x + m(0, 1) * y + m(0, 2);
        v.y = m(1, 0) * x + m(1, 1) * y + m(1, 2);
    }
}

void VertexList::CenterInFrame()
{
    if (Points().empty()) {
        return;
    }
    const BoundingBox b = GetBoundingBox();
    // Shifts the box so that xMin lands at (W - (xMax - xMin)) / 2. With W = 100 and a box from 10
    // to 29, dx = 30.5 and the box becomes 40.5 to 59.5, centred on 50.
    const double dx = (static_cast<double>(frameWidth) + b.xMin - b.xMax) * 0.5 - b.xMin;
    const double dy = (static_cast<double>(frameHeight) + b.yMin - b.yMax) * 0.5 - b.yMin;
    for (Vertex& v : Points()) {
        v.x = static_cast<float>(v.x + dx);
        v.y = static_cast<float>(v.y + dy);
    }
}

bool VertexList::ClampToBand(const StoredBand& band)
{
    bool moved = false;
    for (Vertex& v : Points()) {
        // The clamps also map NaN to 0, and NaN != 0 counts that vertex as moved.
        const float x = band.ClampX(v.x), y = band.ClampY(v.y);
        moved = moved || x != v.x || y != v.y;
        v.x = x;
        v.y = y;
    }
    return moved;
}

void VertexList::RoundVertices()
{
    for (Vertex& v : Points()) {
        v.x = static_cast<float>(RoundCoordinate(v.x));
        v.y = static_cast<float>(RoundCoordinate(v.y));
    }
}

void VertexList::NormalizeOrientation()
{
    std::vector<Vertex>& points = Points();
    const std::size_t n = points.size();
    if (n == 0) {
        return;
    }
    // The cyclic sum of (ya + yb)(xb - xa) is minus twice the shoelace area. For (0,0), (1,0),
    // (1,1), (0,1), which runs clockwise on screen, s = -2, so the list is reversed. A zero-area
    // polygon is reversed too.
    double s = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const Vertex& a = points[i];
        const Vertex& b = points[(i + 1) % n];
        s += (static_cast<double>(a.y) + b.y) * (static_cast<double>(b.x) - a.x);
    }
    if (s <= 0.0) {
        // Only the coordinates move; the flags stay at their positions.
        for (std::size_t i = 0, j = n - 1; i < j; ++i, --j) {
            std::swap(points[i], points[j]);
        }
    }
}

std::vector<float> VertexList::ToPointArray() const
{
    std::vector<float> xy;
    xy.reserve(Points().size() * 2);
    for (const Vertex& v : Points()) {
        xy.push_back(v.x);
        xy.push_back(v.y);
    }
    return xy;
}

void VertexList::AppendCopies(const VertexList& src)
{
    const std::size_t n = src.Points().size();
    // n is read before the list grows, so appending a list to itself copies each vertex once.
    Points().reserve(Points().size() + n);
    // Indexed, so that a list can append copies of itself.
    for (std::size_t i = 0; i < n; ++i) {
        Points().push_back(src.Points()[i]);
    }
    // New vertices get zero flags only when flags exist, which keeps flags_ either empty or the
    // size of the list.
    if (!flags_.empty()) {
        flags_.resize(Points().size(), 0);
    }
}

void VertexList::SetFlag(int i, std::uint8_t flag, bool on)
{
    // The cast makes a negative i huge, so the bounds check rejects it.
    const auto at = static_cast<std::size_t>(i);
    if (at >= Points().size()) {
        return;
    }
    if (flags_.size() != Points().size()) {
        if (!on) {
            return;  // no flag is set anywhere
        }
        // Room for flags is allocated only on the first flag set.
        flags_.assign(Points().size(), 0);
    }
    if (on) {
        flags_[at] |= flag;
    } else {
        flags_[at] &= static_cast<std::uint8_t>(~flag);
    }
}

void VertexList::ClearFlags(std::uint8_t flag)
{
    bool anyLeft = false;
    for (std::uint8_t& f : flags_) {
        f &= static_cast<std::uint8_t>(~flag);
        anyLeft = anyLeft || f != 0;
    }
    // Swapping with an empty vector releases the capacity, which clear() would keep.
    if (!anyLeft) {
        std::vector<std::uint8_t>().swap(flags_);  // a stored polygon keeps no flag room
    }
}

void VertexList::ClearHot()
{
    ClearFlags(kHotFlag);
}

int VertexList::IndexOf(const Vertex* v) const
{
    // v must lie within the vertex array itself; a pointer one past the end is rejected.
    if (!v || Points().empty() || v < Points().data() || v >= Points().data() + Points().size()) {
        return -1;
    }
    return static_cast<int>(v - Points().data());
}

Vertex* VertexList::SelectNearestVertex(float x, float y)
{
    // Deselecting first means only the nearest vertex ends up selected; an empty list returns null
    // with the selection cleared.
    DeselectAllVertices();
    const int i = NearestIndex(Points(), x, y, nullptr);
    if (i < 0) {
        return nullptr;
    }
    SetSelected(i, true);
    return &Points()[static_cast<std::size_t>(i)];
}

Vertex* VertexList::FindNearestVertex(bool withinRadius, int radius, float x, float y)
{
    if (hidden || locked) {
        return nullptr;
    }
    int distance = 0;
    const int i = NearestIndex(Points(), x, y, &distance);
    // At radius 5, a distance of 4.9 truncates to 4 and is accepted, while 5.0 is rejected.
    if (i < 0 || (withinRadius && distance >= radius)) {
        return nullptr;
    }
    return &Points()[static_cast<std::size_t>(i)];
}

void VertexList::SelectInRect(float x1, float y1, float x2, float y2)
{
    const float xl = std::min(x1, x2), xh = std::max(x1, x2);
    const float yl = std::min(y1, y2), yh = std::max(y1, y2);
    for (std::size_t i = 0; i < Points().size(); ++i) {
        const Vertex& v = Points()[i];
        // Each vertex is set or cleared, so an earlier selection outside the rectangle is dropped.
        SetSelected(static_cast<int>(i), v.x >= xl && v.x <= xh && v.y >= yl && v.y <= yh);
    }
}

void VertexList::SelectAllVertices()
{
    for (std::size_t i = 0; i < Points().size(); ++i) {
        SetSelected(static_cast<int>(i), true);
    }
}

void VertexList::DeselectAllVertices()
{
    ClearFlags(kSelectedFlag);
}

int VertexList::DeleteSelectedVertices()
{
    // Without per-vertex flags nothing is selected, so nothing is removed. Otherwise the kept
    // vertices and their flags are moved down in order.
    if (flags_.size() == Points().size()) {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < Points().size(); ++i) {
            if (!(flags_[i] & kSelectedFlag)) {
                Points()[kept] = Points()[i];
                flags_[kept] = flags_[i];
                ++kept;
            }
        }
        Points().resize(kept);
        flags_.resize(kept);
    }
    // This runs even when nothing was deleted, so a one- or two-vertex polygon is cleared and 0 is
    // returned.
    if (Points().size() < 3) {
        Clear();
    }
    return GetCount();
}

bool VertexList::InsertVertex(float x, float y)
{
    if (!std::isfinite(x) || !std::isfinite(y)) {
        return false;
    }
    const std::size_t n = Points().size();
    // Edge pixels at distance W + H or more are never chosen.
    float best = static_cast<float>(frameWidth + frameHeight);
    long long bestPos = -1; // insert before this index
    for (std::size_t i = 0; i < n; ++i) {
        const Vertex& a = Points()[i];
        const Vertex& b = Points()[(i + 1) % n];
        // Both endpoints are rounded to pixels, and the edge is walked as a Bresenham line; long
        // long keeps differences of saturated ints from overflowing.
        const long long x0 = RoundCoordinate(a.x), y0 = RoundCoordinate(a.y);
        const long long x1 = RoundCoordinate(b.x), y1 = RoundCoordinate(b.y);
        const long long adx = std::llabs(x1 - x0), ady = std::llabs(y1 - y0);
        // A 45-degree edge counts as x-major. An edge whose rounded endpoints coincide, such as
        // the self-edge of a one-vertex polygon, has major 0 and is skipped.
        const bool xMajor = adx >= ady;
        const long long major = xMajor ? adx : ady;
        const long long minor = xMajor ? ady : adx;
        if (major == 0) {
            continue;
        }
        const long long sMajor = (xMajor ? (x1 > x0) : (y1 > y0)) ? 1 : -1;
        const long long sMinor = (xMajor ? (y1 > y0) : (x1 > x0)) ? 1 : -1;
        const long long start = xMajor ? x0 : y0;
        const long long startMinor = xMajor ? y0 : x0;
        const double target = xMajor ? x : y;

        // Pixels whose major coordinate is best or more away from the click cannot beat
        // best, so only the steps within that window are walked (a far-out vertex would
        // otherwise make an edge of billions of pixels). Best only shrinks, so a window
        // taken at the start of the edge stays sufficient.
        const double reach = static_cast<double>(best) + 1.0;
        // Step k lies at start + sMajor k on the major axis; solving |start + sMajor k - target|
        // <= reach for k and swapping covers descending edges. Start 10, sMajor -1, target 3 and
        // reach 2 give k from 5 to 9, which are positions 5 down to 1.
        double kLo = (target - reach - static_cast<double>(start)) * sMajor;
        double kHi = (target + reach - static_cast<double>(start)) * sMajor;
        if (kLo > kHi) {
            std::swap(kLo, kHi);
        }
        // k runs from 1 to major: the edge's start pixel (step 0) is never tested, but its end
        // pixel is.
        const long long first = std::max<long long>(1, static_cast<long long>(std::floor(kLo)));
        const long long last = std::min<long long>(major, static_cast<long long>(std::ceil(kHi)));
        if (first > last) {
            continue;
        }
        // The walk's state after k steps: the minor axis has moved
        // floor((2 minor k + major) / (2 major)) times, and the error term is
        // 2 minor - major + 2 minor k - 2 major m.
        using Wide = __int128;
        // This jumps to the walk's state after first - 1 steps in closed form. The 128-bit
        // arithmetic is needed because differences of saturated ints reach 2^32, so 2 minor k can
        // reach 2^65. With major 4, minor 2 and k0 = 2, it gives m = 12 / 8 = 1 and err = 0, as
        // two plain steps would.
        const Wide k0 = first - 1;
        const Wide wideM = (2 * Wide(minor) * k0 + major) / (2 * Wide(major));
        long long m = static_cast<long long>(wideM);
        long long err = static_cast<long long>(2 * Wide(minor) - major + 2 * Wide(minor) * k0
                                               - 2 * Wide(major) * wideM);
        long long posMajor = start + sMajor * (first - 1);
        long long posMinor = startMinor + sMinor * m;
        for (long long k = first; k <= last; ++k) {
            posMajor += sMajor;
            // The minor axis moves when err >= 0, and err then loses 2 major.
            if (err >= 0) {
                posMinor += sMinor;
                err += 2 * minor - 2 * major;
            } else {
                err += 2 * minor;
            }
            const float px = static_cast<float>(xMajor ? posMajor : posMinor);
            const float py = static_cast<float>(xMajor ? posMinor : posMajor);
            const float ddx = std::fabs(x - px);
            const float ddy = std::fabs(y - py);
            const float d = std::sqrt(ddx * ddx + ddy * ddy);
            if (d < best) {
                best = d;
                // The new vertex goes after the edge's first vertex; on the closing edge that is
                // index 0, which on a closed polygon is the same place. The strict < keeps the
                // earliest edge and pixel on ties.
                bestPos = (i + 1 == n) ? 0 : static_cast<long long>(i + 1);
            }
        }
    }
    if (bestPos < 0) {
        return false;
    }
    // Deselecting may release flags_, so flags_ is rebuilt to one byte per vertex before both
    // arrays take the insert at the same position; hot flags of the other vertices survive.
    DeselectAllVertices();
    if (flags_.size() != Points().size()) {
        flags_.assign(Points().size(), 0);
    }
    Points().insert(Points().begin() + bestPos, Vertex(x, y));
    flags_.insert(flags_.begin() + bestPos, kSelectedFlag);
    return true;
}
