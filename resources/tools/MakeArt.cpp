// Draws the program's bitmaps, cursors, seek-strip markers and icons as PNG files.
// Usage: ombrelix-make-art <folder>   (writes <folder>/bitmaps, cursors, strip, icons)
// The pictures are simple vector drawings, rendered at eight times their size and
// reduced with area averaging so their edges are smooth.
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Channels are stored in RGBA order; alpha defaults to opaque. Shapes overwrite all four channels
// without blending, so drawing in kClear erases what is below to transparent black.
struct Rgba {
    int r, g, b, a = 255;
};

const Rgba kInk{40, 44, 52};
const Rgba kBlue{38, 110, 210};
const Rgba kLightBlue{120, 180, 240};
const Rgba kGreen{40, 160, 70};
const Rgba kRed{210, 50, 45};
const Rgba kOrange{235, 140, 30};
const Rgba kYellow{245, 200, 40};
const Rgba kGrey{140, 145, 150};
const Rgba kLightGrey{205, 208, 212};
const Rgba kWhite{255, 255, 255};
const Rgba kPurple{150, 70, 190};
const Rgba kBrown{150, 95, 50};
const Rgba kClear{0, 0, 0, 0};

// Supersampling factor: the canvas is 8 times the picture on each side, so a 16 x 16 picture is
// drawn on 128 x 128 pixels and averaged back down in Finish.
constexpr int kSuper = 8;
// Shapes are given to OpenCV with 4 fractional bits.
constexpr int kShift = 4;
// kFrac is 16. Coordinates are multiplied by it and passed with shift 4, so OpenCV divides by 16
// again and keeps sub-pixel precision.
constexpr float kFrac = 1 << kShift;

// A picture drawn in "units": one unit is width/16 pixels of the final picture, so
// the same drawing serves every size.
class Art {
public:
    // pixelsPerUnit 0: the larger side spans 16 units.
    Art(int width, int height, float pixelsPerUnit = 0.f)
        : w_(width), h_(height),
          k_((pixelsPerUnit > 0 ? pixelsPerUnit : std::max(width, height) / 16.f) * kSuper),
          m_(height * kSuper, width * kSuper, CV_8UC4, cv::Scalar(0, 0, 0, 0))
    {
    }

    // Converts units to fixed-point canvas coordinates. For a 16-pixel picture k_ is 1 * 8 = 8, so
    // x = 8 becomes 8 * 8 * 16 = 1024, which is 64 canvas pixels: the centre of the 128-pixel
    // canvas.
    cv::Point P(float x, float y) const
    {
        return cv::Point(static_cast<int>(std::lround(x * k_ * kFrac)), static_cast<int>(std::lround(y * k_ * kFrac)));
    }
    // A radius uses the same fixed-point scaling as P.
    int R(float r) const { return static_cast<int>(std::lround(r * k_ * kFrac)); }
    // Thickness has no fractional bits in OpenCV, so it is plain canvas pixels, never below 1. A
    // width of 1.8 units on a 16-pixel picture gives lround(14.4) = 14.
    int L(float v) const { return std::max(1, static_cast<int>(std::lround(v * k_))); }
    // Keeps the canvas in RGBA order; Save swaps to BGRA only when the file is written.
    static cv::Scalar S(const Rgba& c) { return cv::Scalar(c.r, c.g, c.b, c.a); }

    void Poly(const std::vector<cv::Point2f>& pts, const Rgba& c)
    {
        std::vector<cv::Point> q;
        for (const auto& p : pts)
            q.push_back(P(p.x, p.y));
        // LINE_8 draws without antialiasing; the edges are smoothed by the averaging in Finish.
        cv::fillPoly(m_, std::vector<std::vector<cv::Point>>{q}, S(c), cv::LINE_8, kShift);
    }
    void Lines(const std::vector<cv::Point2f>& pts, bool closed, float width, const Rgba& c)
    {
        std::vector<cv::Point> q;
        for (const auto& p : pts)
            q.push_back(P(p.x, p.y));
        cv::polylines(m_, std::vector<std::vector<cv::Point>>{q}, closed, S(c), L(width), cv::LINE_8, kShift);
    }
    void Line(float x0, float y0, float x1, float y1, float width, const Rgba& c)
    {
        cv::line(m_, P(x0, y0), P(x1, y1), S(c), L(width), cv::LINE_8, kShift);
    }
    void Rect(float x0, float y0, float x1, float y1, const Rgba& c)
    {
        Poly({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, c);
    }
    void Frame(float x0, float y0, float x1, float y1, float width, const Rgba& c)
    {
        Lines({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, true, width, c);
    }
    void Disc(float cx, float cy, float r, const Rgba& c)
    {
        cv::circle(m_, P(cx, cy), R(r), S(c), cv::FILLED, cv::LINE_8, kShift);
    }
    void Ring(float cx, float cy, float r, float width, const Rgba& c)
    {
        cv::circle(m_, P(cx, cy), R(r), S(c), L(width), cv::LINE_8, kShift);
    }
    void Arc(float cx, float cy, float rx, float ry, float from, float to, float width, const Rgba& c)
    {
        cv::ellipse(m_, P(cx, cy), cv::Size(R(rx), R(ry)), 0, from, to,
                    S(c), L(width), cv::LINE_8, kShift);
    }
    void Oval(float cx, float cy, float rx, float ry, const Rgba& c)
    {
        cv::ellipse(m_, P(cx, cy), cv::Size(R(rx), R(ry)), 0, 0, 360,
                    S(c), cv::FILLED, cv::LINE_8, kShift);
    }
    // Text in OpenCV's stroke font, centred on (cx, cy), `height` units tall.
    void Text(const std::string& s, float cx, float cy, float height, float width, const Rgba& c)
    {
        // putText takes no shift, so the origin is computed in plain canvas pixels from cx * k_
        // rather than through P.
        int base = 0;
        const int thick = L(width);
        // Measures at scale 1 first; the scale is then chosen so the glyph height becomes height *
        // k_ canvas pixels.
        cv::Size sz = cv::getTextSize(s, cv::FONT_HERSHEY_SIMPLEX, 1.0, thick, &base);
        const double scale = height * k_ / sz.height;
        // Measures again at the final scale to centre the text: the origin is the baseline's left
        // end, so the x position is moved back by half the width and the y position down by half
        // the height.
        sz = cv::getTextSize(s, cv::FONT_HERSHEY_SIMPLEX, scale, thick, &base);
        const cv::Point org(static_cast<int>(cx * k_) - sz.width / 2, static_cast<int>(cy * k_) + sz.height / 2);
        cv::putText(m_, s, org, cv::FONT_HERSHEY_SIMPLEX, scale, S(c), thick, cv::LINE_8);
    }
    // Arrow head pointing from (x0, y0) towards (x1, y1), tip at (x1, y1).
    void Head(float x0, float y0, float x1, float y1, float size, const Rgba& c)
    {
        // (ux, uy) is the unit direction. The two base corners lie `size` back from the tip and
        // 0.6 * size to each side along the perpendicular (-uy, ux).
        const float dx = x1 - x0, dy = y1 - y0;
        const float n = std::sqrt(dx * dx + dy * dy);
        const float ux = dx / n, uy = dy / n;
        Poly({{x1, y1},
              {x1 - ux * size - uy * size * 0.6f, y1 - uy * size + ux * size * 0.6f},
              {x1 - ux * size + uy * size * 0.6f, y1 - uy * size - ux * size * 0.6f}},
             c);
    }
    void Arrow(float x0, float y0, float x1, float y1, float width, const Rgba& c)
    {
        const float dx = x1 - x0, dy = y1 - y0;
        const float n = std::sqrt(dx * dx + dy * dy);
        // The head grows with the stroke. For width 1.1 it is 2.2 * 1.1 + 1.5 = 3.92 units. The
        // shaft stops 0.7 * 3.92 ≈ 2.74 units short of the tip, inside the head, so its square end
        // stays hidden.
        const float head = 2.2f * width + 1.5f;
        Line(x0, y0, x1 - dx / n * head * 0.7f, y1 - dy / n * head * 0.7f, width, c);
        Head(x0, y0, x1, y1, head, c);
    }

    // The final picture: RGBA reduced by area averaging (colours are premultiplied by
    // construction: drawn pixels are opaque, the rest is clear black).
    cv::Mat Finish() const
    {
        cv::Mat small;
        // INTER_AREA averages each 8 x 8 block. Because undrawn pixels are 0 in every channel, the
        // averaged colour comes out already multiplied by coverage.
        cv::resize(m_, small, cv::Size(w_, h_), 0, 0, cv::INTER_AREA);
        for (int y = 0; y < small.rows; ++y) {
            auto* p = small.ptr<cv::Vec4b>(y);
            for (int x = 0; x < small.cols; ++x) {
                const int a = p[x][3];
                for (int ch = 0; ch < 3; ++ch)
                    p[x][ch] = a ? cv::saturate_cast<uchar>(p[x][ch] * 255.0 / a) : 0;
            }
        }
        return small;
    }

private:
    int w_, h_;
    float k_;  // supersampled pixels per unit
    cv::Mat m_;
};

bool Save(const fs::path& file, const cv::Mat& rgba)
{
    cv::Mat bgra;
    // imwrite treats four channels as BGRA, so the RGBA canvas is swapped first; otherwise red and
    // blue would be exchanged.
    cv::cvtColor(rgba, bgra, cv::COLOR_RGBA2BGRA);  // the file writer wants BGRA
    // Uses the highest PNG compression level. This only affects file size, never the pixels.
    const std::vector<int> opts{cv::IMWRITE_PNG_COMPRESSION, 9};
    // A failed write is reported and returned but does not stop the run; the caller continues with
    // the next file.
    if (!cv::imwrite(file.string(), bgra, opts)) {
        std::fprintf(stderr, "cannot write %s\n", file.string().c_str());
        return false;
    }
    return true;
}

using Draw = std::function<void(Art&)>;

// Shapes shared by several pictures.
void Film(Art& a, float x0, float y0, float x1, float y1)
{
    // Draws a dark strip with sprocket holes along both edges and a light window between them. The
    // window is inset 2.4 units vertically to leave room for the holes.
    a.Rect(x0, y0, x1, y1, kInk);
    // Holes are placed every 2.5 units from x0 + 1 while x + 1 still fits. For open_video (0.5 to
    // 15.5) this gives x = 1.5, 4, 6.5, 9, 11.5 and 14: six holes per edge.
    for (float x = x0 + 1; x + 1 <= x1; x += 2.5f) {
        a.Rect(x, y0 + 0.6f, x + 1.1f, y0 + 1.6f, kWhite);
        a.Rect(x, y1 - 1.6f, x + 1.1f, y1 - 0.6f, kWhite);
    }
    a.Rect(x0 + 1, y0 + 2.4f, x1 - 1, y1 - 2.4f, kLightBlue);
}
void Picture(Art& a, float x0, float y0, float x1, float y1)
{
    a.Rect(x0, y0, x1, y1, kInk);
    a.Rect(x0 + 1, y0 + 1, x1 - 1, y1 - 1, kLightBlue);
    // The green hill's peaks are fractions of the box, so the shape scales with any rectangle
    // passed in.
    a.Poly({{x0 + 1, y1 - 1}, {x0 + (x1 - x0) * 0.4f, y0 + (y1 - y0) * 0.45f}, {x0 + (x1 - x0) * 0.65f, y1 - 2.5f},
            {x0 + (x1 - x0) * 0.78f, y1 - 4}, {x1 - 1, y1 - 1}},
           kGreen);
    a.Disc(x1 - 3.2f, y0 + 3.2f, 1.3f, kYellow);
}
void Clipboard(Art& a)
{
    a.Rect(3, 2.5f, 13, 15, kBrown);
    a.Rect(4.5f, 4.5f, 11.5f, 13.5f, kWhite);
    a.Rect(6, 1.5f, 10, 4, kGrey);
    // Draws three text lines, at y = 7, 9 and 11.
    for (float y = 7; y < 13; y += 2)
        a.Line(6, y, 10, y, 0.8f, kGrey);
}
void Magnifier(Art& a, bool plus)
{
    a.Line(9.5f, 9.5f, 14, 14, 2.2f, kInk);
    a.Disc(6.5f, 6.5f, 5, kInk);
    a.Disc(6.5f, 6.5f, 3.8f, kWhite);
    a.Line(4.3f, 6.5f, 8.7f, 6.5f, 1.3f, kBlue);
    if (plus)
        a.Line(6.5f, 4.3f, 6.5f, 8.7f, 1.3f, kBlue);
}
void Eye(Art& a, bool open)
{
    a.Oval(8, 8, 7, 4.2f, kInk);
    a.Oval(8, 8, 5.8f, 3.1f, kWhite);
    if (open) {
        a.Disc(8, 8, 2.6f, kBlue);
        a.Disc(8, 8, 1.1f, kInk);
    } else {
        a.Line(2, 14, 14, 2, 1.6f, kRed);
    }
}
void Padlock(Art& a, bool closed)
{
    // OpenCV measures angles with y pointing down, so 180 to 360 degrees is the upper half of the
    // ellipse: the shackle. The body is drawn afterwards and covers the shackle's lower ends. The
    // open version is shifted right so only one leg meets the body.
    if (closed)
        a.Arc(8, 7, 3.3f, 4, 180, 360, 1.6f, kGrey);
    else
        a.Arc(11.3f, 5.5f, 3.3f, 4, 180, 360, 1.6f, kGrey);
    a.Rect(3, 7, 13, 15, closed ? kOrange : kYellow);
    a.Disc(8, 10.4f, 1.2f, kInk);
    a.Rect(7.5f, 10.5f, 8.5f, 13, kInk);
}
void PolygonMask(Art& a, const Rgba& fill, bool dots)
{
    const std::vector<cv::Point2f> pts{{2.5f, 6}, {7, 2}, {13.5f, 4.5f}, {12.5f, 12.5f}, {5, 14}};
    a.Poly(pts, fill);
    a.Lines(pts, true, 1, kInk);
    if (dots)
        for (const auto& p : pts) {
            a.Disc(p.x, p.y, 1.6f, kInk);
            a.Disc(p.x, p.y, 0.9f, kWhite);
        }
}
// Draws a triangle spanning y = 3 to 13 with its tip at y = 8, pointing right or left between x0
// and x1.
void Triangle(Art& a, float x0, float x1, bool right, const Rgba& c)
{
    if (right)
        a.Poly({{x0, 3}, {x1, 8}, {x0, 13}}, c);
    else
        a.Poly({{x1, 3}, {x0, 8}, {x1, 13}}, c);
}
void Crosshair(Art& a, float cx, float cy, const Rgba& c)
{
    // A ring with a centre dot and four ticks. Each tick runs from 2.5 to 7 units from the centre,
    // leaving a gap around the ring's middle.
    a.Ring(cx, cy, 4.5f, 1.3f, c);
    a.Disc(cx, cy, 1.2f, c);
    a.Line(cx - 7, cy, cx - 2.5f, cy, 1.1f, c);
    a.Line(cx + 2.5f, cy, cx + 7, cy, 1.1f, c);
    a.Line(cx, cy - 7, cx, cy - 2.5f, 1.1f, c);
    a.Line(cx, cy + 2.5f, cx, cy + 7, 1.1f, c);
}
void CurvedArrow(Art& a, bool clockwise, const Rgba& c)
{
    if (clockwise) {
        // The two directions mirror each other about x = 8: the arc spans are reflected, and each
        // head sits at the arc's open end.
        a.Arc(8, 9, 5.5f, 5, 180, 340, 1.8f, c);
        a.Head(12.9f, 5.5f, 13.4f, 11.5f, 5.5f, c);
    } else {
        a.Arc(8, 9, 5.5f, 5, 200, 360, 1.8f, c);
        a.Head(3.1f, 5.5f, 2.6f, 11.5f, 5.5f, c);
    }
}
void Brush(Art& a)
{
    a.Line(14, 2, 7.5f, 8.5f, 1.8f, kBrown);
    a.Poly({{6.5f, 7.5f}, {8.5f, 9.5f}, {7, 11}, {5, 9}}, kGrey);
    a.Poly({{5, 9}, {7, 11}, {4, 14.5f}, {1.5f, 14.5f}, {2, 12}}, kBlue);
}
void Wand(Art& a)
{
    a.Line(2, 14, 10, 6, 1.8f, kInk);
    a.Line(8.8f, 7.2f, 10, 6, 1.8f, kWhite);
    // Four lines at 0, 45, 90 and 135 degrees through (12, 4) form an eight-pointed sparkle.
    for (int i = 0; i < 4; ++i) {
        const float ang = static_cast<float>(i) * 3.14159f / 4;
        a.Line(12 - 3 * std::cos(ang), 4 - 3 * std::sin(ang), 12 + 3 * std::cos(ang), 4 + 3 * std::sin(ang), 0.8f,
               kYellow);
    }
    a.Disc(12, 4, 1, kOrange);
}
void Scissors(Art& a)
{
    a.Line(4, 2, 11, 11.5f, 1.4f, kGrey);
    a.Line(12, 2, 5, 11.5f, 1.4f, kGrey);
    a.Ring(4, 12.5f, 2.2f, 1.2f, kRed);
    a.Ring(12, 12.5f, 2.2f, 1.2f, kRed);
    a.Disc(8, 7.3f, 0.8f, kInk);
}
void FourArrows(Art& a, const Rgba& c)
{
    a.Arrow(8, 8, 8, 1, 1.1f, c);
    a.Arrow(8, 8, 8, 15, 1.1f, c);
    a.Arrow(8, 8, 1, 8, 1.1f, c);
    a.Arrow(8, 8, 15, 8, 1.1f, c);
}

// Holds one output file: its pixel size, the drawing to render, and the scale used by Art.
struct Item {
    std::string file;
    int width;
    int height;
    Draw draw;
    float pixelsPerUnit = 0.f;  // 0: the larger side spans 16 units
};

std::vector<Item> BundleImages()
{
    std::vector<Item> v;
    // Items added through this lambda keep pixelsPerUnit 0, so their drawings are always laid out
    // on 16 units. A 16-pixel picture gets 1 pixel per unit; a 24-pixel button gets 1.5.
    auto add = [&](const char* file, int w, int h, Draw d) { v.push_back({file, w, h, std::move(d)}); };
    const int m = 16;  // menu and small tool pictures
    const int b = 24;  // editing panel buttons

    // Menus.
    add("open_video.png", m, m, [](Art& a) { Film(a, 0.5f, 2, 15.5f, 14); });
    add("open_sequence.png", m, m, [](Art& a) {
        a.Rect(5, 1, 15, 9, kGrey);
        a.Rect(3, 3.5f, 13, 11.5f, kLightGrey);
        Picture(a, 1, 6, 11, 15);
    });
    add("open_image.png", m, m, [](Art& a) { Picture(a, 1, 2, 15, 14); });
    add("save.png", m, m, [](Art& a) {
        a.Poly({{1, 1}, {13, 1}, {15, 3}, {15, 15}, {1, 15}}, kBlue);
        a.Rect(4, 1, 11, 6, kWhite);
        a.Rect(8.5f, 2, 10, 5, kBlue);
        a.Rect(3, 9, 13, 15, kLightGrey);
    });
    add("close.png", m, m, [](Art& a) {
        a.Disc(8, 8, 7, kRed);
        a.Line(5, 5, 11, 11, 1.8f, kWhite);
        a.Line(11, 5, 5, 11, 1.8f, kWhite);
    });
    add("exit.png", m, m, [](Art& a) {
        a.Rect(1.5f, 1, 9, 15, kBrown);
        a.Disc(7.3f, 8.5f, 0.8f, kYellow);
        a.Arrow(7, 8, 15, 8, 1.6f, kRed);
    });
    add("undo.png", m, m, [](Art& a) { CurvedArrow(a, false, kBlue); });
    add("redo.png", m, m, [](Art& a) { CurvedArrow(a, true, kBlue); });
    add("copy_to_clipboard.png", m, m, [](Art& a) {
        Clipboard(a);
        a.Arrow(8, 12, 8, 6, 1.4f, kGreen);
    });
    add("paste_from_clipboard.png", m, m, [](Art& a) {
        Clipboard(a);
        a.Arrow(8, 6, 8, 12.5f, 1.4f, kGreen);
    });
    add("select_all.png", m, m, [](Art& a) {
        for (float t = 1; t < 15; t += 3) {
            a.Line(t, 1, std::min(t + 1.6f, 15.f), 1, 1, kInk);
            a.Line(t, 15, std::min(t + 1.6f, 15.f), 15, 1, kInk);
            a.Line(1, t, 1, std::min(t + 1.6f, 15.f), 1, kInk);
            a.Line(15, t, 15, std::min(t + 1.6f, 15.f), 1, kInk);
        }
        a.Rect(4, 4, 12, 12, kLightBlue);
    });
    add("delete_mask.png", m, m, [](Art& a) {
        PolygonMask(a, kLightBlue, false);
        a.Line(3, 3, 13, 13, 2, kRed);
        a.Line(13, 3, 3, 13, 2, kRed);
    });
    add("interpolate.png", m, m, [](Art& a) {
        a.Rect(0.5f, 4, 5.5f, 12, kBlue);
        a.Rect(10.5f, 2, 15.5f, 14, kBlue);
        for (float x = 7; x < 10; x += 1.5f)
            a.Disc(x, 8, 0.55f, kInk);
    });
    add("about.png", m, m, [](Art& a) {
        a.Disc(8, 8, 7, kBlue);
        a.Disc(8, 4.3f, 1.2f, kWhite);
        a.Rect(7, 6.8f, 9, 12.5f, kWhite);
    });
    add("check_update.png", m, m, [](Art& a) {
        a.Disc(8, 8, 7, kGreen);
        a.Arrow(8, 3, 8, 12.5f, 1.8f, kWhite);
    });
    add("help.png", m, m, [](Art& a) {
        a.Disc(8, 8, 7, kOrange);
        a.Text("?", 8, 8, 9, 1.6f, kWhite);
    });
    add("version.png", m, m, [](Art& a) {
        a.Poly({{2, 1}, {11, 1}, {14, 4}, {14, 15}, {2, 15}}, kWhite);
        a.Lines({{2, 1}, {11, 1}, {14, 4}, {14, 15}, {2, 15}}, true, 1, kInk);
        for (float y = 5; y < 14; y += 2.5f)
            a.Line(4.5f, y, 11.5f, y, 1, kBlue);
    });
    add("youtube.png", m, m, [](Art& a) {
        a.Rect(1, 3, 15, 13, kRed);
        a.Poly({{6, 5.5f}, {11, 8}, {6, 10.5f}}, kWhite);
    });
    add("facebook.png", m, m, [](Art& a) {
        a.Rect(1, 1, 15, 15, kBlue);
        a.Disc(8, 6, 2.3f, kWhite);
        a.Oval(8, 12.5f, 4, 2.6f, kWhite);
    });
    add("cite.png", m, m, [](Art& a) {
        a.Disc(5, 6, 2.5f, kPurple);
        a.Poly({{3, 7}, {7.4f, 6.5f}, {4, 13}}, kPurple);
        a.Disc(11.5f, 6, 2.5f, kPurple);
        a.Poly({{9.5f, 7}, {13.9f, 6.5f}, {10.5f, 13}}, kPurple);
    });
    add("feedback.png", m, m, [](Art& a) {
        a.Oval(8, 7, 7, 5, kGreen);
        a.Poly({{4, 10}, {7, 11.5f}, {2.5f, 15}}, kGreen);
        for (float x = 5; x < 12; x += 3)
            a.Disc(x, 7, 0.9f, kWhite);
    });

    // Notebook pages of the editing panel.
    add("tools.png", m, m, [](Art& a) {
        a.Line(3, 13, 10, 6, 2.2f, kGrey);
        a.Disc(11, 5, 3.3f, kGrey);
        // A clear disc overwrites the wrench head's pixels to cut the notch into it.
        a.Disc(12.3f, 3.7f, 1.5f, kClear);
    });
    add("effects.png", m, m, [](Art& a) {
        std::vector<cv::Point2f> star;
        for (int i = 0; i < 10; ++i) {
            // Builds ten points, 36 degrees apart, alternating between radius 7 (even i) and
            // radius 3. The first point is at -90 degrees, so the star points up.
            const float r = i % 2 ? 3 : 7;
            const float ang = static_cast<float>(i) * 3.14159f / 5 - 3.14159f / 2;
            star.push_back({8 + r * std::cos(ang), 8.5f + r * std::sin(ang)});
        }
        a.Poly(star, kYellow);
        a.Lines(star, true, 0.7f, kOrange);
    });
    add("layer_info.png", m, m, [](Art& a) {
        a.Rect(1, 2, 15, 14, kLightGrey);
        a.Frame(1, 2, 15, 14, 1, kInk);
        a.Disc(4.5f, 6, 1.8f, kBlue);
        a.Line(8, 5, 13, 5, 1, kInk);
        a.Line(8, 8, 13, 8, 1, kInk);
        a.Line(3, 11, 13, 11, 1, kInk);
    });

    // Editing panel buttons.
    add("button_screen_size.png", b, b, [](Art& a) {
        a.Frame(1.5f, 1.5f, 14.5f, 14.5f, 1, kGrey);
        a.Arrow(6, 6, 2.5f, 2.5f, 1.1f, kInk);
        a.Arrow(10, 10, 13.5f, 13.5f, 1.1f, kInk);
    });
    add("button_first_frame.png", b, b, [](Art& a) {
        a.Rect(2, 3, 4, 13, kInk);
        Triangle(a, 4.5f, 13, false, kInk);
    });
    add("button_previous_frame.png", b, b, [](Art& a) {
        Triangle(a, 2, 10, false, kInk);
        a.Rect(11, 3, 13.5f, 13, kInk);
    });
    add("button_play.png", b, b, [](Art& a) { Triangle(a, 4, 13, true, kGreen); });
    add("button_pause.png", b, b, [](Art& a) {
        a.Rect(4, 3, 7, 13, kInk);
        a.Rect(9, 3, 12, 13, kInk);
    });
    add("button_next_frame.png", b, b, [](Art& a) {
        a.Rect(2.5f, 3, 5, 13, kInk);
        Triangle(a, 6, 14, true, kInk);
    });
    add("button_last_frame.png", b, b, [](Art& a) {
        Triangle(a, 3, 11.5f, true, kInk);
        a.Rect(12, 3, 14, 13, kInk);
    });
    add("button_track.png", b, b, [](Art& a) { Crosshair(a, 8, 8, kRed); });
    add("button_track_stop.png", b, b, [](Art& a) {
        Crosshair(a, 8, 8, kGrey);
        a.Rect(4.5f, 4.5f, 11.5f, 11.5f, kRed);
    });
    add("button_track_one_frame.png", b, b, [](Art& a) {
        Crosshair(a, 7, 8, kRed);
        a.Text("1", 13.5f, 13, 5, 1, kInk);
    });
    add("button_brush.png", b, b, Brush);
    add("button_vertex.png", b, b, [](Art& a) { PolygonMask(a, kLightBlue, true); });
    add("button_move_resize.png", b, b, [](Art& a) { FourArrows(a, kInk); });
    add("button_rotation.png", b, b, [](Art& a) {
        a.Rect(5.5f, 5.5f, 10.5f, 10.5f, kLightBlue);
        // The span 200 to 500 covers 300 degrees, leaving a gap where the arrow head is drawn.
        a.Arc(8, 8, 6.3f, 6.3f, 200, 500, 1.4f, kBlue);
        a.Head(2.3f, 5, 2.2f, 9, 3, kBlue);
    });
    add("button_magic_wand.png", b, b, Wand);
    add("button_new_square.png", b, b, [](Art& a) {
        a.Rect(2.5f, 2.5f, 13.5f, 13.5f, kLightBlue);
        a.Frame(2.5f, 2.5f, 13.5f, 13.5f, 1.2f, kBlue);
    });
    add("button_new_circle.png", b, b, [](Art& a) {
        a.Oval(8, 8, 6.5f, 5.5f, kLightBlue);
        a.Arc(8, 8, 6.5f, 5.5f, 0, 360, 1.2f, kBlue);
    });
    add("button_scissors.png", b, b, Scissors);
    add("button_simplify.png", b, b, [](Art& a) {
        a.Lines({{2, 8}, {3, 4}, {5, 3}, {7, 2.5f}, {10, 3.5f}, {13, 3}, {14, 7}, {13, 11}, {10, 13.5f},
                 {6, 13}, {3, 12}},
                true, 0.8f, kGrey);
        a.Lines({{2, 8}, {7, 2.5f}, {14, 7}, {10, 13.5f}}, true, 1.3f, kBlue);
    });
    add("button_dilation.png", b, b, [](Art& a) {
        a.Disc(8, 8, 6.8f, kLightBlue);
        a.Disc(8, 8, 3.5f, kBlue);
        a.Arrow(8, 8, 8, 1.3f, 0.9f, kInk);
        a.Arrow(8, 8, 14.7f, 8, 0.9f, kInk);
        a.Arrow(8, 8, 1.3f, 8, 0.9f, kInk);
        a.Arrow(8, 8, 8, 14.7f, 0.9f, kInk);
    });
    add("button_erosion.png", b, b, [](Art& a) {
        a.Disc(8, 8, 6.8f, kLightBlue);
        a.Disc(8, 8, 3.5f, kBlue);
        a.Arrow(8, 1, 8, 4.8f, 0.9f, kInk);
        a.Arrow(15, 8, 11.2f, 8, 0.9f, kInk);
        a.Arrow(1, 8, 4.8f, 8, 0.9f, kInk);
        a.Arrow(8, 15, 8, 11.2f, 0.9f, kInk);
    });
    add("button_update_thumbnail.png", b, b, [](Art& a) {
        Picture(a, 1, 1, 12, 10);
        a.Arc(11, 11, 3.5f, 3.5f, 90, 360, 1.3f, kGreen);
        a.Head(11, 14.5f, 7.5f, 13.3f, 2.5f, kGreen);
    });

    // Layer panel tools.
    add("new_layer.png", m, m, [](Art& a) {
        a.Rect(1, 3, 11, 13, kLightGrey);
        a.Frame(1, 3, 11, 13, 1, kInk);
        a.Line(12.5f, 1, 12.5f, 8, 1.6f, kGreen);
        a.Line(9, 4.5f, 16, 4.5f, 1.6f, kGreen);
    });
    add("trash.png", m, m, [](Art& a) {
        a.Rect(2, 3, 14, 4.5f, kGrey);
        a.Rect(6, 1.3f, 10, 3, kGrey);
        a.Poly({{3.2f, 5.5f}, {12.8f, 5.5f}, {11.8f, 15}, {4.2f, 15}}, kGrey);
        for (float x = 6; x < 11; x += 2)
            a.Line(x, 7, x, 13.5f, 0.8f, kWhite);
    });
    add("layer_up.png", m, m, [](Art& a) { a.Arrow(8, 15, 8, 1, 2.4f, kBlue); });
    add("layer_down.png", m, m, [](Art& a) { a.Arrow(8, 1, 8, 15, 2.4f, kBlue); });
    add("center_cursor.png", m, m, [](Art& a) {
        a.Line(8, 0.5f, 8, 15.5f, 1.5f, kRed);
        a.Arrow(1, 8, 6, 8, 1, kInk);
        a.Arrow(15, 8, 10, 8, 1, kInk);
    });
    add("zoom_fit.png", m, m, [](Art& a) {
        a.Lines({{4, 1.5f}, {1.5f, 1.5f}, {1.5f, 14.5f}, {4, 14.5f}}, false, 1.2f, kInk);
        a.Lines({{12, 1.5f}, {14.5f, 1.5f}, {14.5f, 14.5f}, {12, 14.5f}}, false, 1.2f, kInk);
        a.Arrow(8, 8, 3.5f, 8, 1, kBlue);
        a.Arrow(8, 8, 12.5f, 8, 1, kBlue);
    });
    add("zoom_out.png", m, m, [](Art& a) { Magnifier(a, false); });
    add("zoom_in.png", m, m, [](Art& a) { Magnifier(a, true); });

    // Layer header row.
    add("visible.png", m, m, [](Art& a) { Eye(a, true); });
    add("hidden.png", m, m, [](Art& a) { Eye(a, false); });
    add("lock.png", m, m, [](Art& a) { Padlock(a, true); });
    add("unlock.png", m, m, [](Art& a) { Padlock(a, false); });

    // Drawn slider, drawn in pixels: thumbs 11 x 13 (choice slider 11 x 15), tracks
    // 8 x 5 stretched by the control, rounded track ends 4 x 5.
    auto px = [&](const std::string& file, int w, int h, Draw d) { v.push_back({file, w, h, std::move(d), 1.f}); };
    struct State {
        const char* suffix;
        Rgba fill;
        Rgba edge;
        Rgba left;
    };
    // Each entry gives a variant suffix and its colours: normal, focus and disabled.
    const State states[] = {{"", kWhite, kGrey, kLightBlue},
                            {"_focus", kWhite, kBlue, kBlue},
                            {"_disabled", kLightGrey, kLightGrey, kLightGrey}};
    for (const State& s : states) {
        const std::string sfx = s.suffix;
        // The lambdas capture the state by value because they run later in WriteAll, after this
        // function and its states array are gone.
        px("slider_thumb" + sfx + ".png", 11, 13, [s](Art& a) {
            // Draws the outer pentagon in the edge colour, then an inner pentagon inset 1.3
            // pixels, leaving a border.
            a.Poly({{0, 0}, {11, 0}, {11, 8}, {5.5f, 13}, {0, 8}}, s.edge);
            a.Poly({{1.3f, 1.3f}, {9.7f, 1.3f}, {9.7f, 7.4f}, {5.5f, 11.3f}, {1.3f, 7.4f}}, s.fill);
        });
        // Each track piece fills rows 1 to 4 of a 5-pixel-high picture. The begin and end caps use
        // the same band, so the track is continuous. The right part is light grey in every state.
        px("slider_left" + sfx + ".png", 8, 5, [s](Art& a) { a.Rect(0, 1, 8, 4, s.left); });
        px("slider_right" + sfx + ".png", 8, 5, [](Art& a) { a.Rect(0, 1, 8, 4, kLightGrey); });
        px("slider_begin" + sfx + ".png", 4, 5, [s](Art& a) {
            // The disc gives the rounded left end. The rectangle from x = 2.5 joins it to the
            // track band.
            a.Disc(2.5f, 2.5f, 1.5f, s.left);
            a.Rect(2.5f, 1, 4, 4, s.left);
        });
        // No slider_end is written for the focus state; its drawing uses only fixed light grey.
        if (sfx != "_focus")
            px("slider_end" + sfx + ".png", 4, 5, [](Art& a) {
                a.Disc(1.5f, 2.5f, 1.5f, kLightGrey);
                a.Rect(0, 1, 1.5f, 4, kLightGrey);
            });
        px("choice_slider_thumb" + sfx + ".png", 11, 15, [s](Art& a) {
            a.Poly({{0, 0}, {11, 0}, {11, 10}, {5.5f, 15}, {0, 10}}, s.edge);
            a.Poly({{1.3f, 1.3f}, {9.7f, 1.3f}, {9.7f, 9.4f}, {5.5f, 13.3f}, {1.3f, 9.4f}}, s.fill);
        });
        px("choice_slider" + sfx + ".png", 8, 5, [s](Art& a) { a.Rect(0, 1, 8, 4, s.left); });
    }
    return v;
}

// Tool cursors, 32 x 32; their hot spots are listed in the resource catalogue.
std::vector<Item> Cursors()
{
    std::vector<Item> v;
    // 32-pixel cursors keep pixelsPerUnit 0, so they get 2 pixels per unit. Most are drawn in the
    // canvas's upper-left half.
    auto add = [&](const char* file, Draw d) { v.push_back({file, 32, 32, std::move(d)}); };
    // Every cursor has a light outline so that it shows on dark and light frames.
    add("add_vertex.png", [](Art& a) {
        // Each shape is drawn twice: first wide in white, then narrower in colour on top. The
        // white margin forms the outline.
        a.Line(0.6f, 0.6f, 6, 6, 1.4f, kWhite);
        a.Line(0.6f, 0.6f, 6, 6, 0.7f, kInk);
        a.Disc(9, 9, 2.6f, kWhite);
        a.Disc(9, 9, 1.8f, kGreen);
        a.Line(13, 9, 13, 15, 0.9f, kGreen);
        a.Line(10, 12, 16, 12, 0.9f, kGreen);
    });
    add("cross.png", [](Art& a) {
        a.Line(8, 0, 8, 16, 1.4f, kWhite);
        a.Line(0, 8, 16, 8, 1.4f, kWhite);
        a.Line(8, 0, 8, 16, 0.6f, kInk);
        a.Line(0, 8, 16, 8, 0.6f, kInk);
    });
    add("ellipse.png", [](Art& a) {
        a.Line(0.6f, 0.6f, 5, 5, 1.4f, kWhite);
        a.Line(0.6f, 0.6f, 5, 5, 0.7f, kInk);
        a.Arc(10, 10, 5, 4, 0, 360, 1.4f, kWhite);
        a.Arc(10, 10, 5, 4, 0, 360, 0.7f, kBlue);
    });
    add("eraser.png", [](Art& a) {
        a.Poly({{0.5f, 3}, {3, 0.5f}, {12, 9.5f}, {9.5f, 12}}, kWhite);
        a.Poly({{1.3f, 3}, {3, 1.3f}, {7, 5.3f}, {5.3f, 7}}, kRed);
        a.Poly({{5.3f, 7}, {7, 5.3f}, {11.2f, 9.5f}, {9.5f, 11.2f}}, kLightGrey);
    });
    add("hand.png", [](Art& a) {
        a.Oval(8, 9.5f, 5, 5.5f, kWhite);
        a.Oval(8, 9.5f, 4.2f, 4.7f, kOrange);
        for (float x = 4.5f; x < 12; x += 2.3f) {
            a.Rect(x - 0.9f, 2.5f, x + 0.9f, 8, kWhite);
            a.Rect(x - 0.5f, 3, x + 0.5f, 8, kOrange);
        }
    });
    add("magic_wand.png", [](Art& a) {
        a.Line(0.8f, 0.8f, 9, 9, 2, kWhite);
        a.Line(0.8f, 0.8f, 9, 9, 1, kInk);
        a.Disc(1.5f, 1.5f, 1.2f, kYellow);
    });
    add("move_mask.png", [](Art& a) {
        // The white arrows at width 1.1 form the outline under the thinner dark arrows. The dark
        // arrows stop 0.5 unit short of the edges.
        FourArrows(a, kWhite);
        a.Arrow(8, 8, 8, 1.5f, 0.5f, kInk);
        a.Arrow(8, 8, 8, 14.5f, 0.5f, kInk);
        a.Arrow(8, 8, 1.5f, 8, 0.5f, kInk);
        a.Arrow(8, 8, 14.5f, 8, 0.5f, kInk);
    });
    add("move_vertex.png", [](Art& a) {
        a.Disc(8, 8, 3, kWhite);
        a.Disc(8, 8, 2.2f, kBlue);
        a.Ring(8, 8, 5.5f, 1.2f, kWhite);
        a.Ring(8, 8, 5.5f, 0.5f, kInk);
    });
    add("paint_brush.png", [](Art& a) {
        a.Poly({{0.5f, 0.5f}, {4.5f, 2}, {14, 11.5f}, {11.5f, 14}, {2, 4.5f}}, kWhite);
        a.Poly({{1.2f, 1.2f}, {4, 2.5f}, {6, 4.5f}, {4.5f, 6}, {2.5f, 4}}, kBlue);
        a.Line(5.5f, 5.5f, 12.5f, 12.5f, 1, kBrown);
    });
    add("rectangle.png", [](Art& a) {
        a.Line(0.6f, 0.6f, 5, 5, 1.4f, kWhite);
        a.Line(0.6f, 0.6f, 5, 5, 0.7f, kInk);
        a.Frame(6, 6, 15, 13, 1.4f, kWhite);
        a.Frame(6, 6, 15, 13, 0.7f, kBlue);
    });
    add("rotate.png", [](Art& a) {
        a.Arc(8, 8, 5.5f, 5.5f, 200, 500, 1.6f, kWhite);
        a.Arc(8, 8, 5.5f, 5.5f, 200, 500, 0.8f, kInk);
        a.Head(2.7f, 5.5f, 2.6f, 9.5f, 3, kInk);
        a.Disc(8, 8, 0.8f, kInk);
    });
    add("update_brush.png", [](Art& a) {
        a.Ring(8, 8, 6, 1.4f, kWhite);
        a.Ring(8, 8, 6, 0.7f, kBlue);
        a.Disc(8, 8, 1, kInk);
    });
    return v;
}

std::vector<Item> StripMarkers()
{
    // Stacked, they make one blue marker pointing down at the current frame.
    std::vector<Item> v;
    // The rectangle overshoots the 16-unit frame on every side, so it fills the whole picture
    // whatever its size. It yields rows 9, 7, 5 and 3 pixels wide.
    auto solid = [](Art& a) { a.Rect(-1, -1, 17, 17, kBlue); };
    v.push_back({"strip_cursor1.png", 9, 7, solid});
    v.push_back({"strip_cursor2.png", 7, 1, solid});
    v.push_back({"strip_cursor3.png", 5, 1, solid});
    v.push_back({"strip_cursor4.png", 3, 1, solid});
    return v;
}

std::vector<Item> Icons()
{
    // The application's mark: a video frame with a coloured object outline in it.
    auto mark = [](Art& a) {
        a.Rect(0.5f, 1.5f, 15.5f, 14.5f, kInk);
        a.Rect(1.5f, 2.5f, 14.5f, 13.5f, kLightBlue);
        const std::vector<cv::Point2f> obj{{4, 11}, {5, 5}, {8, 3.8f}, {11.5f, 5.5f}, {12, 10}, {9, 12.3f}};
        a.Poly(obj, kOrange);
        a.Lines(obj, true, 0.9f, kRed);
        for (const auto& p : obj)
            a.Disc(p.x, p.y, 0.9f, kWhite);
    };
    std::vector<Item> v;
    // Uses the same drawing at each size; the unit scaling gives 4 pixels per unit at 64 and 1 at
    // 16.
    for (int s : {64, 48, 32, 24, 16})
        v.push_back({"application_" + std::to_string(s) + ".png", s, s, mark});
    return v;
}

bool WriteAll(const fs::path& folder, const std::vector<Item>& items)
{
    // Creates missing parent folders. This overload of create_directories throws filesystem_error
    // when creation fails.
    fs::create_directories(folder);
    bool ok = true;
    for (const Item& it : items) {
        Art a(it.width, it.height, it.pixelsPerUnit);
        it.draw(a);
        // Calls Save before testing ok, so one failed file does not stop the remaining ones from
        // being written.
        ok = Save(folder / it.file, a.Finish()) && ok;
    }
    return ok;
}

}

int main(int argc, char** argv)
{
    // Returns exit status 2 for a wrong argument count. A run where any file fails returns 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const fs::path out = argv[1];
    bool ok = WriteAll(out / "bitmaps", BundleImages());
    // Writes every group even after an earlier one fails, for the same reason as in WriteAll.
    ok = WriteAll(out / "cursors", Cursors()) && ok;
    ok = WriteAll(out / "strip", StripMarkers()) && ok;
    ok = WriteAll(out / "icons", Icons()) && ok;
    return ok ? 0 : 1;
}
