/*
 * Builds a soft alpha matte and un-mixed foreground colours from a hard mask, in stages that
 * computeSoftMatte runs in a fixed order. Labels marks the inside, the outside and the outside
 * ring next to the inside, and TraceRing thins that ring and walks it into contour points. Tangent
 * gives each point a tangent, and LocalStats gives it the colour statistics of nearby sure pixels.
 * Along each point's normal, a line from sure background to sure foreground gets alphas from
 * ClassDistance that FitProfile reshapes; the colours are then corrected, gaps filled, and alphas
 * averaged along the tangent of the nearest point found through ContourGrid.
 */
#include "effects/SoftMatte.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ombrelix {

namespace {

// Labels of the border work: inside, outside, and the outside ring next to the inside.
constexpr std::uint8_t kRing = 0;
constexpr std::uint8_t kInside = 1;
constexpr std::uint8_t kOutside = 2;
// Trimap values.
constexpr std::uint8_t kUnknown = 0;
// Each trimap value equals the label it starts from (inside 1, outside 2, ring 0), so copying the
// labels gives the first trimap with the ring already unknown.
constexpr std::uint8_t kSureFg = 1;
constexpr std::uint8_t kSureBg = 2;

// Pixel count, integer mean and integer variance of one class's colours per channel; with a count
// of 0 the mean and variance stay 0, and callers test the count before using them.
struct ColourStats {
    int count = 0;
    int mean[3] = {0, 0, 0};
    int variance[3] = {0, 0, 0};
};

// One traced ring pixel, its tangent step (tx, ty) with each component in -1..1, and the sure
// colours around it; its normal is (ty, -tx).
struct ContourPoint {
    int x = 0, y = 0;
    int tx = 1, ty = 0;
    ColourStats cls[2];   // foreground, background
};

// Work images of one call, by pixel (F and B: three colour values a pixel, each
// within 0 .. 255).
struct Workspace {
    std::vector<std::uint8_t> label, trimap, ring, zone;
    std::vector<std::int16_t> F, B;
};

// Frame size with row-major indexing: in a 4 x 3 frame, At(1, 2) is 2 * 4 + 1 = 9.
struct Image {
    int w, h;
    bool Inside(int x, int y) const { return x >= 0 && x < w && y >= 0 && y < h; }
    int At(int x, int y) const { return y * w + x; }
};

// Label 1 inside, 2 outside, 0 for outside pixels with an inside 4-neighbour.
void Labels(const std::uint8_t* mask, const Image& im, std::vector<std::uint8_t>& label)
{
    // Only a mask value of exactly 255 counts as inside; any other value, even 254, is outside,
    // and the second pass turns the outside 4-neighbours of inside pixels into ring.
    const int n = im.w * im.h;
    label.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        label[static_cast<std::size_t>(i)] = mask[i] == 255 ? kInside : kOutside;
    }
    for (int y = 0; y < im.h; ++y) {
        for (int x = 0; x < im.w; ++x) {
            const int i = im.At(x, y);
            if (mask[i] != 255) {
                continue;
            }
            static const int d[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (const auto& o : d) {
                const int nx = x + o[0], ny = y + o[1];
                if (im.Inside(nx, ny) && mask[im.At(nx, ny)] != 255) {
                    label[static_cast<std::size_t>(im.At(nx, ny))] = kRing;
                }
            }
        }
    }
}

// Thins the ring flags in raster order and traces them into chains.
std::vector<cv::Point> TraceRing(std::vector<std::uint8_t>& ring, const Image& im)
{
    auto flagged = [&](int x, int y) { return im.Inside(x, y) && ring[static_cast<std::size_t>(im.At(x, y))]; };
    auto clear = [&](int x, int y) {
        if (im.Inside(x, y)) {
            ring[static_cast<std::size_t>(im.At(x, y))] = 0;
        }
    };
    // Thinning: where a flagged pixel has a flagged diagonal neighbour below right (or, failing
    // that, above right), the two corner pixels of that 2 x 2 square are cleared, so an L-shaped
    // step becomes one diagonal step and the walk below meets fewer side branches.
    for (int y = 0; y < im.h; ++y) {
        for (int x = 0; x < im.w; ++x) {
            if (!flagged(x, y)) {
                continue;
            }
            if (flagged(x + 1, y + 1)) {
                clear(x + 1, y);
                clear(x, y + 1);
            } else if (flagged(x + 1, y - 1)) {
                clear(x + 1, y);
                clear(x, y - 1);
            }
        }
    }
    // From each flagged pixel, the walk takes the first flagged neighbour in this order (east,
    // then clockwise), clears it and appends it, until no neighbour is left; the start pixel is
    // appended only if the walk steps back onto it.
    static const int order[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    std::vector<cv::Point> points;
    for (int y = 0; y < im.h; ++y) {
        for (int x = 0; x < im.w; ++x) {
            if (!flagged(x, y)) {
                continue;
            }
            int cx = x, cy = y;
            while (true) {
                bool moved = false;
                for (const auto& o : order) {
                    if (flagged(cx + o[0], cy + o[1])) {
                        cx += o[0];
                        cy += o[1];
                        ring[static_cast<std::size_t>(im.At(cx, cy))] = 0;
                        points.emplace_back(cx, cy);
                        moved = true;
                        break;
                    }
                }
                if (!moved) {
                    break;
                }
            }
        }
    }
    // Restores the flags of the traced pixels, because Tangent reads each point's neighbours from
    // the ring after tracing; pixels cleared by thinning stay clear.
    for (const cv::Point& p : points) {
        ring[static_cast<std::size_t>(im.At(p.x, p.y))] = 1;
    }
    return points;
}

// Picks one of four tangent steps from the thinned ring's 8 neighbours. The first point and points
// on the left or right frame edge get horizontal, and points on the top or bottom edge get
// vertical. Otherwise straight runs get horizontal or vertical, a lower-left to upper-right run
// gets (-1, 1), and anything else gets (1, 1). For example, ring neighbours left and right give
// (1, 0), whose normal (0, -1) is a vertical line.
void Tangent(ContourPoint& c, bool first, const std::vector<std::uint8_t>& ring, const Image& im)
{
    auto f = [&](int dx, int dy) {
        return im.Inside(c.x + dx, c.y + dy) && ring[static_cast<std::size_t>(im.At(c.x + dx, c.y + dy))] != 0;
    };
    const bool L = f(-1, 0), R = f(1, 0), U = f(0, -1), D = f(0, 1);
    const bool UL = f(-1, -1), UR = f(1, -1), DL = f(-1, 1), DR = f(1, 1);
    if (first || c.x == 0 || c.x == im.w - 1) {
        c.tx = 1, c.ty = 0;
    } else if (c.y == 0 || c.y == im.h - 1) {
        c.tx = 0, c.ty = 1;
    } else if ((L && R) || (DL && DR) || (UL && UR)) {
        c.tx = 1, c.ty = 0;
    } else if ((U && D) || (UL && DL) || (UR && DR)) {
        c.tx = 0, c.ty = 1;
    } else if ((DL && UR) || (!(DR && UL) && ((UR && D) || (U && DL) || (UR && L) || (R && DL)))) {
        c.tx = -1, c.ty = 1;
    } else {
        c.tx = 1, c.ty = 1;
    }
}

// Mean and variance of the sure foreground and background colours in the disc of
// radius 3r around a contour point, counting only pixels of the statistics zone.
void LocalStats(ContourPoint& c, int r, const std::uint8_t* rgb, const std::vector<std::uint8_t>& trimap,
                const std::vector<std::uint8_t>& zone, const Image& im)
{
    // Example: r = 2 gives radius 6; at dx = 3 the column reaches floor(sqrt(36 - 9)) = 5 rows up
    // and down.
    const int radius = 3 * r;
    long long sum[2][3] = {};
    auto visit = [&](auto&& use) {
        for (int dx = -radius; dx <= radius; ++dx) {
            const int reach = static_cast<int>(std::floor(std::sqrt(static_cast<float>(radius * radius - dx * dx))));
            for (int dy = -reach; dy <= reach; ++dy) {
                const int x = c.x + dx, y = c.y + dy;
                if (!im.Inside(x, y)) {
                    continue;
                }
                const int i = im.At(x, y);
                const int t = trimap[static_cast<std::size_t>(i)];
                if ((t == kSureFg || t == kSureBg) && zone[static_cast<std::size_t>(i)] == 0) {
                    // t - 1 maps sure foreground to class 0 and sure background to class 1,
                    // matching the order of cls.
                    use(t - 1, rgb + 3 * static_cast<std::size_t>(i));
                }
            }
        }
    };
    visit([&](int k, const std::uint8_t* p) {
        ++c.cls[k].count;
        for (int ch = 0; ch < 3; ++ch) {
            sum[k][ch] += p[ch];
        }
    });
    for (int k = 0; k < 2; ++k) {
        for (int ch = 0; ch < 3 && c.cls[k].count > 0; ++ch) {
            c.cls[k].mean[ch] = static_cast<int>(sum[k][ch] / c.cls[k].count);
        }
    }
    // The variance is measured about the truncated integer mean, in a second pass over the same
    // disc.
    long long sq[2][3] = {};
    visit([&](int k, const std::uint8_t* p) {
        for (int ch = 0; ch < 3; ++ch) {
            const long long d = p[ch] - c.cls[k].mean[ch];
            sq[k][ch] += d * d;
        }
    });
    for (int k = 0; k < 2; ++k) {
        for (int ch = 0; ch < 3 && c.cls[k].count > 0; ++ch) {
            c.cls[k].variance[ch] = static_cast<int>(sq[k][ch] / c.cls[k].count);
        }
    }
}

// The arctangent edge profile nearest to the estimates (least sum of absolute
// differences over all but the last sample); its values replace the estimates.
void FitProfile(std::vector<float>& est)
{
    static const float kSteepness[8] = {1.0f, 1.8f, 3.0f, 5.0f, 8.0f, 12.0f, 25.0f, 50.0f};
    const int k = static_cast<int>(est.size());
    // The curve is scaled so that sample 0 is 0 and sample k - 1 is 1; a shifts its centre and l
    // sets its width. With k = 3, a = 0, l = 2 and s = 1, u gives -pi/4, 0 and pi/4, so the middle
    // sample is 0.5.
    auto profile = [k](int a, int l, float s, int i) {
        auto u = [&](int j) { return std::atan((a + j - l * 0.5f) * 2.0f * s / static_cast<float>(l)); };
        return (u(i) - u(0)) / (u(k - 1) - u(0));
    };
    auto error = [&](int a, int l, float s) {
        float e = 0.0f;
        for (int i = 0; i + 1 < k; ++i) {
            e += std::fabs(est[static_cast<std::size_t>(i)] - profile(a, l, s, i));
        }
        return e;
    };
    int bestA = 0, bestL = k;
    float bestS = kSteepness[0], bestError = 10000.0f;
    auto consider = [&](int a, int l, float s) {
        const float e = error(a, l, s);
        if (e < bestError) {
            bestError = e;
            bestA = a;
            bestL = l;
            bestS = s;
        }
    };
    // For each steepness the candidates are k shifts with width k - 1 + a, then the widths k - 1
    // .. 2k - 2 with no shift; the strict comparison keeps the first of equal errors.
    for (float s : kSteepness) {
        for (int a = 0; a < k; ++a) {
            consider(a, k - 1 + a, s);
        }
        for (int l = k - 1; l <= 2 * k - 2; ++l) {
            consider(0, l, s);
        }
    }
    for (int i = 0; i < k; ++i) {
        est[static_cast<std::size_t>(i)] = profile(bestA, bestL, bestS, i);
    }
}

// Squared colour distance to a class mean, each channel weighted by its spread.
float ClassDistance(const ColourStats& s, const std::uint8_t* colour)
{
    // Example: one channel 10 away from a mean with variance 0, the others equal, gives d = 100
    // and a result of 11. The added 1 keeps every result at least 1, so the callers' 1 / distance
    // never divides by zero.
    float d = 0.0f;
    for (int ch = 0; ch < 3; ++ch) {
        const float diff = static_cast<float>(s.mean[ch] - colour[ch]);
        d += diff * diff / std::sqrt(static_cast<float>(s.variance[ch]) + 1.0f);
    }
    return std::sqrt(d) + 1.0f;
}

// The contour points near each pixel, for the nearest-point search of the smoothing:
// only points closer than 10 pixels count, so a grid of 10-pixel cells holds them.
class ContourGrid {
public:
    // Buckets the points by cell with a counting sort: first[c + 1] first counts cell c, then the
    // prefix sum makes first[c] .. first[c + 1] the range of members holding that cell's point
    // indices, in contour order. The grid keeps a reference to the points, which must outlive it.
    ContourGrid(const std::vector<ContourPoint>& pts, const Image& im) : points(pts)
    {
        cols = im.w / kCell + 1;
        rows = im.h / kCell + 1;
        first.assign(static_cast<std::size_t>(cols) * rows + 1, 0);
        for (const ContourPoint& p : points) {
            ++first[static_cast<std::size_t>(Cell(p.x, p.y)) + 1];
        }
        for (std::size_t i = 1; i < first.size(); ++i) {
            first[i] += first[i - 1];
        }
        members.resize(points.size());
        std::vector<int> at(first.begin(), first.end() - 1);
        for (std::size_t i = 0; i < points.size(); ++i) {
            members[static_cast<std::size_t>(at[static_cast<std::size_t>(Cell(points[i].x, points[i].y))]++)] =
                static_cast<int>(i);
        }
    }

    // The first point (in contour order) at the least squared distance below 100, else
    // the first point of the contour.
    const ContourPoint& Nearest(int x, int y) const
    {
        int best = -1, bestD = 100;
        // A point closer than 10 pixels lies in the pixel's cell or one of its eight neighbours,
        // so the clipped 3 x 3 block of cells is enough.
        const int cx = x / kCell, cy = y / kCell;
        for (int gy = std::max(cy - 1, 0); gy <= std::min(cy + 1, rows - 1); ++gy) {
            for (int gx = std::max(cx - 1, 0); gx <= std::min(cx + 1, cols - 1); ++gx) {
                const std::size_t c = static_cast<std::size_t>(gy) * cols + gx;
                for (int m = first[c]; m < first[c + 1]; ++m) {
                    const int idx = members[static_cast<std::size_t>(m)];
                    const ContourPoint& p = points[static_cast<std::size_t>(idx)];
                    const int d = (p.x - x) * (p.x - x) + (p.y - y) * (p.y - y);
                    // Cells are not visited in contour order, so equal distances go to the lower
                    // index explicitly.
                    if (d < bestD || (d == bestD && best >= 0 && idx < best)) {
                        bestD = d;
                        best = idx;
                    }
                }
            }
        }
        return points[static_cast<std::size_t>(best >= 0 ? best : 0)];
    }

private:
    static constexpr int kCell = 10;
    int Cell(int x, int y) const { return (y / kCell) * cols + x / kCell; }

    const std::vector<ContourPoint>& points;
    int cols = 0, rows = 0;
    std::vector<int> first, members;
};

} // namespace

// Runs the first steps of computeSoftMatte on their own: labels, ring flags and the trace.
std::vector<cv::Point> softMatteContour(const std::uint8_t* mask, int width, int height)
{
    const Image im{width, height};
    std::vector<std::uint8_t> label;
    Labels(mask, im, label);
    std::vector<std::uint8_t> ring(label.size());
    for (std::size_t i = 0; i < label.size(); ++i) {
        ring[i] = label[i] == kRing;
    }
    return TraceRing(ring, im);
}

void computeSoftMatte(const std::uint8_t* rgb, const std::uint8_t* mask, int width, int height, int radius,
                      float* alpha, std::uint8_t* foreground)
{
    // An empty frame leaves alpha and foreground untouched.
    if (width <= 0 || height <= 0) {
        return;
    }
    // A radius below 1 works as 1.
    const int r = std::max(radius, 1);
    const Image im{width, height};
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);

    // The work images stay with the thread from call to call (the canvas repaints at the
    // same size), so a paint neither allocates nor clears them afresh.
    thread_local Workspace ws;
    std::vector<std::uint8_t>& label = ws.label;
    std::vector<std::uint8_t>& trimap = ws.trimap;
    std::vector<std::uint8_t>& ring = ws.ring;
    std::vector<std::uint8_t>& zone = ws.zone;
    std::vector<std::int16_t>& F = ws.F;
    std::vector<std::int16_t>& B = ws.B;

    // Labels, trimap and the traced border.
    Labels(mask, im, label);
    trimap = label;
    ring.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        ring[i] = label[i] == kRing;
    }
    const std::vector<cv::Point> traced = TraceRing(ring, im);
    std::vector<ContourPoint> contour(traced.size());
    for (std::size_t i = 0; i < traced.size(); ++i) {
        contour[i].x = traced[i].x;
        contour[i].y = traced[i].y;
        Tangent(contour[i], i == 0, ring, im);
    }

    // The unknown band: a square of side 2r + 1 around every ring pixel.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (label[static_cast<std::size_t>(im.At(x, y))] != kRing) {
                continue;
            }
            // Example: r = 2 around ring pixel (5, 5) makes rows 3 .. 7, columns 3 .. 7 unknown;
            // the square is clipped at the frame edges.
            for (int yy = std::max(y - r, 0); yy <= std::min(y + r, height - 1); ++yy) {
                std::memset(&trimap[static_cast<std::size_t>(im.At(std::max(x - r, 0), yy))], kUnknown,
                            static_cast<std::size_t>(std::min(x + r, width - 1) - std::max(x - r, 0) + 1));
            }
        }
    }

    // Start values; F and B are the foreground and background colour estimates.
    F.resize(3 * n);
    B.resize(3 * n);
    // alpha -1 marks pixels that no later stage has set yet. Unknown pixels start with F equal to
    // their own colour and B at 0.
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* c = rgb + 3 * i;
        B[3 * i] = B[3 * i + 1] = B[3 * i + 2] = 0;
        switch (trimap[i]) {
        case kSureFg:
            alpha[i] = 1.0f;
            for (int ch = 0; ch < 3; ++ch) {
                F[3 * i + ch] = c[ch];
            }
            break;
        case kSureBg:
            alpha[i] = 0.0f;
            F[3 * i] = 0;
            F[3 * i + 1] = 255;
            F[3 * i + 2] = 0;
            for (int ch = 0; ch < 3; ++ch) {
                B[3 * i + ch] = c[ch];
            }
            break;
        default:
            alpha[i] = -1.0f;
            for (int ch = 0; ch < 3; ++ch) {
                F[3 * i + ch] = c[ch];
            }
            break;
        }
    }

    // The statistics zone: pixels near the unknown band.
    const int s = r + 2;
    zone.assign(n, 1);
    // zone 0 marks the pixels LocalStats may count, and the default 1 excludes a pixel. Each
    // unknown pixel opens a window of 2s x 2s pixels, from s before it to s - 1 after it; for r =
    // 2, s = 4 covers rows y - 4 .. y + 3. Only unknown pixels at least s - 1 from the top and
    // left edges and s from the bottom and right edges open a window.
    for (int y = s - 1; y <= height - s - 1; ++y) {
        for (int x = s - 1; x <= width - s - 1; ++x) {
            if (trimap[static_cast<std::size_t>(im.At(x, y))] != kUnknown) {
                continue;
            }
            for (int yy = std::max(y - s, 0); yy <= std::min(y + s - 1, height - 1); ++yy) {
                const int x0 = std::max(x - s, 0), x1 = std::min(x + s - 1, width - 1);
                std::memset(&zone[static_cast<std::size_t>(im.At(x0, yy))], 0, static_cast<std::size_t>(x1 - x0 + 1));
            }
        }
    }

    // A contour pixel takes the local means as its F and B; with no sure pixel of a class nearby,
    // F keeps the frame colour and B stays 0.
    for (ContourPoint& c : contour) {
        LocalStats(c, r, rgb, trimap, zone, im);
        const std::size_t i = static_cast<std::size_t>(im.At(c.x, c.y));
        for (int ch = 0; ch < 3; ++ch) {
            if (c.cls[0].count > 0) {
                F[3 * i + ch] = static_cast<std::int16_t>(c.cls[0].mean[ch]);
            }
            if (c.cls[1].count > 0) {
                B[3 * i + ch] = static_cast<std::int16_t>(c.cls[1].mean[ch]);
            }
        }
    }

    // Along every normal: from the background to the foreground, alpha estimates from
    // the colours, replaced by the fitted edge profile on short lines.
    std::vector<int> line;
    std::vector<float> est;
    for (const ContourPoint& c : contour) {
        // The normal is the tangent turned a quarter: a tangent of (1, 0) gives (0, -1), a
        // vertical line.
        const int nx = c.ty, ny = -c.tx;
        // Offsets past the frame read as 255, which equals no trimap value.
        auto trimapAt = [&](int off) {
            const int x = c.x + off * nx, y = c.y + off * ny;
            return im.Inside(x, y) ? trimap[static_cast<std::size_t>(im.At(x, y))] : 255;
        };
        int start = 0, dir = 1;
        if (trimapAt(0) != kSureBg) {
            bool found = false;
            // Searches offsets 1, -1, 2, -2 and so on, up to plus or minus 4r, for the nearest
            // sure background, then walks from it back across the contour point; a point with none
            // in reach gets no line.
            for (int q = 2; q <= 8 * r && !found; ++q) {
                const int off = (q / 2) * (q % 2 == 0 ? 1 : -1);
                if (trimapAt(off) == kSureBg) {
                    start = off;
                    dir = off > 0 ? -1 : 1;
                    found = true;
                }
            }
            if (!found) {
                continue;
            }
        }
        line.clear();
        bool reached = false;
        // The line ends at the first sure foreground and holds at most 8r + 1 samples; leaving the
        // frame or running out of steps drops the line, so this point sets no alpha.
        for (int step = 0; step <= 8 * r; ++step) {
            const int off = start + dir * step;
            const int t = trimapAt(off);
            if (t == 255) {
                break;
            }
            line.push_back(im.At(c.x + off * nx, c.y + off * ny));
            if (t == kSureFg) {
                reached = true;
                break;
            }
        }
        if (!reached) {
            continue;
        }
        // The first sample is sure background (0) and the last is sure foreground (1), so k is at
        // least 2 and only samples 1 .. k - 2 are estimated.
        const int k = static_cast<int>(line.size());
        est.assign(static_cast<std::size_t>(k), 0.0f);
        est[static_cast<std::size_t>(k - 1)] = 1.0f;
        const std::size_t ci = static_cast<std::size_t>(im.At(c.x, c.y));
        const ColourStats& fg = c.cls[0];
        const ColourStats& bg = c.cls[1];
        for (int j = 1; j + 1 < k; ++j) {
            const std::size_t p = static_cast<std::size_t>(line[static_cast<std::size_t>(j)]);
            const std::uint8_t* colour = rgb + 3 * p;
            float e = 0.0f;
            if (fg.count > 0 && bg.count > 0) {
                const float df = ClassDistance(fg, colour), db = ClassDistance(bg, colour);
                // This equals db / (df + db): distances df = 11 and db = 33 give 0.75, nearer the
                // foreground. With only background statistics, e stays 0.
                e = (1.0f / df) / (1.0f / df + 1.0f / db);
            } else if (fg.count > 0) {
                // No background to compare with: a colour near the object's is taken as
                // the object; a far one gets the plain ramp along the line.
                e = ClassDistance(fg, colour) < 50.0f ? 1.0f : static_cast<float>(j) / static_cast<float>(k - 1);
            }
            est[static_cast<std::size_t>(j)] = e;
            for (int ch = 0; ch < 3; ++ch) {
                // Every inner pixel of the line takes the contour point's F and B, which the
                // un-mixing below then corrects.
                F[3 * p + ch] = F[3 * ci + ch];
                B[3 * p + ch] = B[3 * ci + ch];
            }
        }
        // Only lines of at most 4r + 1 samples write alpha. On longer ones the inner pixels stay
        // at -1 unless another line sets them, and the fill below takes over.
        if (k <= 4 * r + 1) {
            FitProfile(est);
            for (int j = 0; j < k; ++j) {
                alpha[line[static_cast<std::size_t>(j)]] = est[static_cast<std::size_t>(j)];
            }
        }
    }

    // Colour un-mixing by the compositing equation.
    for (std::size_t i = 0; i < n; ++i) {
        // Example: an observed 130 with F = 200, B = 40 and alpha 0.5 leaves e = 10, so F becomes
        // 210 and B 50; results are clamped to 0 .. 255.
        if (trimap[i] != kUnknown || alpha[i] == -1.0f) {
            continue;
        }
        const float a = alpha[i];
        for (int ch = 0; ch < 3; ++ch) {
            const float e = rgb[3 * i + ch] - F[3 * i + ch] * a - B[3 * i + ch] * (1.0f - a);
            for (std::int16_t* v : {&F[3 * i + ch], &B[3 * i + ch]}) {
                const float sum = static_cast<float>(*v) + e;
                *v = static_cast<std::int16_t>(sum <= 0.0f ? 0 : sum >= 255.0f ? 255 : *v + static_cast<int>(e));
            }
        }
    }

    // Filling what no line reached from the neighbours; a pixel with no neighbour to
    // learn from keeps its colour and takes the hard mask's alpha.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t i = static_cast<std::size_t>(im.At(x, y));
            // This is a single raster pass, so a pixel filled earlier in it counts as a set
            // neighbour for the pixels after it, and gaps fill from their upper left.
            if (alpha[i] >= -0.5f) {
                continue;
            }
            int fsum[3] = {0, 0, 0}, fcount = 0, acount = 0;
            float asum = 0.0f;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    if ((!dx && !dy) || !im.Inside(x + dx, y + dy)) {
                        continue;
                    }
                    const std::size_t j = static_cast<std::size_t>(im.At(x + dx, y + dy));
                    // Only neighbours with some opacity give foreground colour, while every set
                    // neighbour, even one at alpha 0, counts toward the mean alpha.
                    if (alpha[j] > 0.001f) {
                        ++fcount;
                        for (int ch = 0; ch < 3; ++ch) {
                            fsum[ch] += F[3 * j + ch];
                        }
                    }
                    if (alpha[j] > -0.5f) {
                        ++acount;
                        asum += alpha[j];
                    }
                }
            }
            if (fcount > 0) {
                for (int ch = 0; ch < 3; ++ch) {
                    F[3 * i + ch] = static_cast<std::int16_t>(fsum[ch] / fcount);
                }
            }
            alpha[i] = acount > 0 ? asum / static_cast<float>(acount) : (mask[i] == 255 ? 1.0f : 0.0f);
        }
    }

    // Smoothing of the partial alphas along the border's tangent.
    if (!contour.empty()) {
        // Works in place in raster order, so a pixel may average neighbours that are already
        // smoothed. Only strictly partial alphas change: with a nearest tangent of (1, 0), a pixel
        // becomes the mean of itself and its left and right neighbours, or of fewer at the frame
        // edge.
        const ContourGrid grid(contour, im);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::size_t i = static_cast<std::size_t>(im.At(x, y));
                if (!(alpha[i] > 0.001f && alpha[i] < 1.0f)) {
                    continue;
                }
                const ContourPoint& c = grid.Nearest(x, y);
                float sum = alpha[i];
                int count = 1;
                for (int sign : {1, -1}) {
                    const int xx = x + sign * c.tx, yy = y + sign * c.ty;
                    if (im.Inside(xx, yy)) {
                        sum += alpha[im.At(xx, yy)];
                        ++count;
                    }
                }
                alpha[i] = sum / static_cast<float>(count);
            }
        }
    }

    // Converts F to bytes, clamping to 0 .. 255.
    for (std::size_t i = 0; i < 3 * n; ++i) {
        foreground[i] = static_cast<std::uint8_t>(std::clamp<int>(F[i], 0, 255));
    }
}

}
