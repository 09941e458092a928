#include "kernels/ColourKernels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace ombrelix {

namespace {

// clamp(trunc(x), 0, 255) without undefined behaviour for NaN or huge values.
inline std::uint8_t truncToByte(double x) {
    if (!(x > 0.0)) return 0;  // negatives, -0.0 and NaN
    if (x >= 255.0) return 255;
    return static_cast<std::uint8_t>(static_cast<int>(x));
}

inline float clamp01(float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }

// Hue in degrees, saturation and value in 0..1 to red, green and blue in 0..1.
void hsvToRgb(float h, float s, float v, float& r, float& g, float& b) {
    if (s == 0.0f) {
        r = g = b = v;
        return;
    }
    float f6 = h / 60.0f;
    if (f6 == 6.0f) f6 = 0.0f;
    if (!(f6 >= 0.0f && f6 < 6.0f)) {
        // Only a hue outside 0..360 gets here; bring it back onto the circle.
        float wrapped = std::isfinite(h) ? std::fmod(h, 360.0f) : 0.0f;
        if (wrapped < 0.0f) wrapped += 360.0f;
        f6 = wrapped / 60.0f;
        if (!(f6 >= 0.0f && f6 < 6.0f)) f6 = 0.0f;
    }
    const int i = static_cast<int>(f6);  // f6 is not negative: truncation is the floor
    const float f = f6 - static_cast<float>(i);
    const float p = v * (1.0f - s);
    const float q = v * (1.0f - s * f);
    const float u = v * (1.0f - s * (1.0f - f));
    switch (i) {
        case 0: r = v; g = u; b = p; break;
        case 1: r = q; g = v; b = p; break;
        case 2: r = p; g = v; b = u; break;
        case 3: r = p; g = q; b = v; break;
        case 4: r = u; g = p; b = v; break;
        default: r = v; g = p; b = q; break;
    }
}

inline bool isColour(const cv::Mat& m) { return !m.empty() && m.type() == CV_8UC3; }
inline bool isMask(const cv::Mat& m) { return !m.empty() && m.type() == CV_8UC1; }

// Applies one 256-entry table per channel to a three-channel image.
void applyTables(cv::Mat& image, const std::uint8_t* t0, const std::uint8_t* t1,
                 const std::uint8_t* t2) {
    const int width = image.cols;
    for (int y = 0; y < image.rows; ++y) {
        std::uint8_t* p = image.ptr<std::uint8_t>(y);
        for (int x = 0; x < width; ++x, p += 3) {
            p[0] = t0[p[0]];
            p[1] = t1[p[1]];
            p[2] = t2[p[2]];
        }
    }
}

// One rand() draw modulo n; n = 0 counts as 1 so that a zero parameter cannot divide by zero.
inline long long randMod(long long n) {
    if (n == 0) n = 1;
    return static_cast<long long>(std::rand()) % n;
}

}  // namespace

void rgbToHsv(float red, float green, float blue, float& hue, float& saturation,
              float& value) {
    const float mx = std::max(red, std::max(green, blue));
    const float mn = std::min(red, std::min(green, blue));
    value = mx;
    saturation = mx == 0.0f ? 0.0f : (mx - mn) / mx;
    float h;
    if (mx == mn)
        h = 0.0f;
    else if (mx == red)
        h = 60.0f * (green - blue) / (mx - mn);
    else if (mx == green)
        h = 60.0f * (blue - red) / (mx - mn) + 120.0f;
    else
        h = 60.0f * (red - green) / (mx - mn) + 240.0f;
    if (h < 0.0f) h += 360.0f;
    hue = h;
}

void blendThroughMask(const cv::Mat& effect, cv::Mat& mask, cv::Mat& frame,
                      int matingRadius, int blend, int xMin, int yMin, int yMax, int xMax) {
    if (frame.empty() || frame.depth() != CV_8U || effect.type() != frame.type() ||
        !isMask(mask))
        return;
    if (xMin < 0 || yMin < 0 || xMax < xMin || yMax < yMin || xMax >= frame.cols ||
        yMax >= frame.rows)
        return;
    const int width = xMax - xMin + 1;
    const int height = yMax - yMin + 1;
    if (effect.cols != width || effect.rows != height || mask.cols != width ||
        mask.rows != height)
        return;

    if (matingRadius > 0) {
        // A kernel more than twice the mask's size adds nothing but time; the cap only
        // matters for radii far beyond any the effects offer.
        const int radius = std::min(matingRadius, 2 * std::max(width, height));
        const int k = 2 * radius + 1;
        cv::GaussianBlur(mask, mask, cv::Size(k, k), 0.0, 0.0,
                         cv::BORDER_REFLECT_101 | cv::BORDER_ISOLATED);
    }

    const std::uint16_t kb = static_cast<std::uint16_t>(std::clamp(blend, 0, 255));
    if (kb == 255) return;  // the frame shows through entirely
    const std::uint16_t ka = static_cast<std::uint16_t>(255 - kb);
    const int cn = frame.channels();
    const int rowBytes = width * cn;

    // Exact integer form of trunc(e*w + F*(1-w)) and trunc(inner*(1-k) + F*k) with
    // w = m/255 and k = blend/255: mixing two equal values gives that value back, so
    // pixels the effect left alone and pixels outside the mask never drift. Both sums
    // stay below 65026, where (x + 1 + (x >> 8)) >> 8 is x / 255; the mask is spread to
    // one byte per channel so that the row is one flat loop the compiler vectorises.
    std::vector<std::uint8_t> weights(static_cast<size_t>(rowBytes));
    for (int row = 0; row < height; ++row) {
        std::uint8_t* f = frame.ptr<std::uint8_t>(yMin + row) + static_cast<size_t>(xMin) * cn;
        const std::uint8_t* e = effect.ptr<std::uint8_t>(row);
        const std::uint8_t* m = mask.ptr<std::uint8_t>(row);
        const std::uint8_t* w = m;
        if (cn == 3) {
            std::uint8_t* spread = weights.data();
            for (int x = 0; x < width; ++x, spread += 3) spread[0] = spread[1] = spread[2] = m[x];
            w = weights.data();
        } else if (cn != 1) {
            std::uint8_t* spread = weights.data();
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < cn; ++c) *spread++ = m[x];
            w = weights.data();
        }
#pragma omp simd
        for (int i = 0; i < rowBytes; ++i) {
            const std::uint16_t mm = w[i];
            const std::uint16_t fv = f[i];
            const std::uint16_t mix = static_cast<std::uint16_t>(e[i] * mm + fv * (255 - mm));
            const std::uint16_t inner = static_cast<std::uint16_t>((mix + 1 + (mix >> 8)) >> 8);
            const std::uint16_t out = static_cast<std::uint16_t>(inner * ka + fv * kb);
            f[i] = static_cast<std::uint8_t>((out + 1 + (out >> 8)) >> 8);
        }
    }
}

void setChroma(cv::Mat& image, int first, int second) {
    if (!isColour(image)) return;
    const std::uint8_t a = cv::saturate_cast<std::uint8_t>(first);
    const std::uint8_t b = cv::saturate_cast<std::uint8_t>(second);
    const int width = image.cols;
    for (int y = 0; y < image.rows; ++y) {
        std::uint8_t* p = image.ptr<std::uint8_t>(y);
        for (int x = 0; x < width; ++x, p += 3) {
            p[1] = a;
            p[2] = b;
        }
    }
}

void drawHatching(cv::Mat& image, cv::Mat& mask, int baseColour, int length, int thickness,
                  int direction, int directionDisparity, int colourDisparity,
                  int saturationDisparity, int luminanceDisparity, int density) {
    if (!isColour(image) || !isMask(mask) || mask.size() != image.size() || density <= 0)
        return;
    const int red = (baseColour >> 16) & 255;
    const int green = (baseColour >> 8) & 255;
    const int blue = baseColour & 255;
    float h0, s0, v0;
    rgbToHsv(red / 255.0f, green / 255.0f, blue / 255.0f, h0, s0, v0);
    const bool grey = red == green && green == blue;

    // Strokes start where the mask was set when the call began, not on earlier strokes.
    const cv::Mat start = mask.clone();
    const int width = image.cols;
    const int height = image.rows;
    const long long attempts = static_cast<long long>(density) * 1000;
    const double toRadians = 2.0 * CV_PI / 360.0;
    int drawn = 0;

    for (long long attempt = 0; attempt < attempts && drawn < density; ++attempt) {
        const int x = static_cast<int>(randMod(width));
        const int y = static_cast<int>(randMod(height));
        long long t = randMod(thickness) + 1;
        if (start.at<std::uint8_t>(y, x) == 0) continue;

        const long long half = randMod(length);
        long long angle = direction;
        if (directionDisparity != 0)
            angle = randMod(2LL * directionDisparity) + direction - directionDisparity;
        const double theta = static_cast<double>(angle) * toRadians;
        const long long gx = static_cast<long long>(std::cos(theta) * static_cast<double>(half));
        const long long gy = static_cast<long long>(std::sin(theta) * static_cast<double>(half));
        const long long x1 = x - gx, y1 = y + gy;
        const long long x2 = x + gx, y2 = y - gy;
        if (x1 < 0 || x1 >= width || y1 < 0 || y1 >= height || x2 < 0 || x2 >= width ||
            y2 < 0 || y2 >= height)
            continue;

        float v = v0;
        if (luminanceDisparity != 0)
            v = clamp01(static_cast<float>(randMod(2LL * luminanceDisparity) - luminanceDisparity) /
                            100.0f +
                        v0);
        float s = s0;
        if (saturationDisparity != 0 && !grey)
            s = clamp01(static_cast<float>(randMod(2LL * saturationDisparity) -
                                           saturationDisparity) /
                            100.0f +
                        s0);
        float h = h0;
        if (colourDisparity != 0 && !grey) {
            double hd = static_cast<double>(randMod(colourDisparity)) * 3.6 + h0;
            if (hd > 360.0) hd -= 360.0;
            h = static_cast<float>(hd);
        }
        float r, g, b;
        hsvToRgb(h, s, v, r, g, b);

        // cv::line refuses thicker lines; anything that thick covers the image anyway.
        if (t > 32767) t = 32767;
        const cv::Point p1(static_cast<int>(x1), static_cast<int>(y1));
        const cv::Point p2(static_cast<int>(x2), static_cast<int>(y2));
        cv::line(image, p1, p2, cv::Scalar(r * 255.0f, g * 255.0f, b * 255.0f),
                 static_cast<int>(t), cv::LINE_AA);
        cv::line(mask, p1, p2, cv::Scalar(255), static_cast<int>(t), cv::LINE_8);
        ++drawn;
    }
}

void shiftHsv(cv::Mat& image, const cv::Mat& mask, int hue, int saturation, int luminance) {
    if (!isColour(image) || !isMask(mask) || mask.size() != image.size()) return;
    const float ds = static_cast<float>(saturation) / 100.0f;
    const float dv = static_cast<float>(luminance) / 100.0f;
    const float dh = static_cast<float>(hue);
    const int width = image.cols;
    float unit[256];
    for (int i = 0; i < 256; ++i) unit[i] = static_cast<float>(i) / 255.0f;

    // The result depends on the pixel's colour alone, and pictures repeat their colours:
    // a small direct-mapped cache of colour -> result saves most conversions.
    constexpr int cacheBits = 12;
    constexpr std::uint32_t empty = 0xFFFFFFFFu;
    std::uint32_t cacheKey[1 << cacheBits];
    std::uint32_t cacheValue[1 << cacheBits];
    std::fill(cacheKey, cacheKey + (1 << cacheBits), empty);

    for (int y = 0; y < image.rows; ++y) {
        std::uint8_t* p = image.ptr<std::uint8_t>(y);
        const std::uint8_t* m = mask.ptr<std::uint8_t>(y);
        for (int x = 0; x < width; ++x, p += 3) {
            if (m[x] != 255) continue;
            const std::uint32_t key = p[0] | (p[1] << 8) | (p[2] << 16);
            const std::uint32_t slot = (key * 2654435761u) >> (32 - cacheBits);
            std::uint32_t out;
            if (cacheKey[slot] == key) {
                out = cacheValue[slot];
            } else {
                // Channel 0 is read as blue and channel 2 as red.
                float h0, s0, v0;
                rgbToHsv(unit[p[2]], unit[p[1]], unit[p[0]], h0, s0, v0);
                float h = dh + h0;
                if (h < 0.0f)
                    h += 360.0f;
                else if (h > 360.0f)
                    h -= 360.0f;
                const float s = clamp01(ds + s0);
                const float v = clamp01(dv + v0);
                float r, g, b;
                hsvToRgb(h, s, v, r, g, b);
                out = truncToByte(b * 255.0f + 0.5) | (truncToByte(g * 255.0f + 0.5) << 8) |
                      (truncToByte(r * 255.0f + 0.5) << 16);
                cacheKey[slot] = key;
                cacheValue[slot] = out;
            }
            p[0] = static_cast<std::uint8_t>(out);
            p[1] = static_cast<std::uint8_t>(out >> 8);
            p[2] = static_cast<std::uint8_t>(out >> 16);
        }
    }
}

void addToChannels(cv::Mat& image, int red, int green, int blue) {
    if (!isColour(image)) return;
    std::uint8_t t[3][256];
    const int add[3] = {std::clamp(red, -255, 255), std::clamp(green, -255, 255),
                        std::clamp(blue, -255, 255)};
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v) t[c][v] = cv::saturate_cast<std::uint8_t>(v + add[c]);
    applyTables(image, t[0], t[1], t[2]);
}

void adjustContrast(cv::Mat& image, float contrast) {
    if (!isColour(image)) return;
    std::uint8_t t[256];
    for (int v = 0; v < 256; ++v) {
        const float p = static_cast<float>(v);
        float x;
        if (contrast >= 0.0f) {
            x = (p - contrast) * 128.0f / (128.0f - contrast);
        } else {
            const float a = -contrast;
            x = p * (128.0f - a) / 128.0f + a;
        }
        t[v] = truncToByte(static_cast<double>(x) + 0.5);
    }
    applyTables(image, t, t, t);
}

void applySepia(cv::Mat& image) {
    if (!isColour(image)) return;
    cv::Mat grey;
    cv::cvtColor(image, grey, cv::COLOR_RGB2GRAY);
    std::uint8_t green[256], blue[256];
    for (int g = 0; g < 256; ++g) {
        green[g] = truncToByte(0.9 * g);
        blue[g] = truncToByte(0.7 * g);
    }
    const int width = image.cols;
    for (int y = 0; y < image.rows; ++y) {
        std::uint8_t* p = image.ptr<std::uint8_t>(y);
        const std::uint8_t* gp = grey.ptr<std::uint8_t>(y);
        for (int x = 0; x < width; ++x, p += 3) {
            const std::uint8_t g = gp[x];
            p[0] = g;
            p[1] = green[g];
            p[2] = blue[g];
        }
    }
}

void ditherImage(cv::Mat& image) {
    if (image.empty() || image.depth() != CV_8U) return;
    const int cn = image.channels();
    const int width = image.cols;
    const int height = image.rows;
    const int rowBytes = width * cn;
    // clamp(trunc(err * weight/16 + byte), 0, 255) in integers: a negative sum clamps to
    // 0 whichever way it is rounded, and a non-negative one truncates by shifting.
    auto spread = [](int byte, int err, int weight) {
        return std::min(std::max(err * weight + 16 * byte, 0) >> 4, 255);
    };
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = image.ptr<std::uint8_t>(y);
        std::uint8_t* below = y + 1 < height ? image.ptr<std::uint8_t>(y + 1) : nullptr;
        // Every channel is a chain of its own along the row: the value handed on to the
        // right neighbour stays in a register instead of going through memory.
        for (int c = 0; c < cn; ++c) {
            int value = row[c];
            for (int i = c; i < rowBytes; i += cn) {
                const int level = -static_cast<int>(value >= 128) & 255;
                const int err = value - level;
                row[i] = static_cast<std::uint8_t>(level);
                const bool hasRight = i + cn < rowBytes;
                if (hasRight) value = spread(row[i + cn], err, 7);
                if (below) {
                    if (i >= cn) below[i - cn] = static_cast<std::uint8_t>(spread(below[i - cn], err, 1));
                    below[i] = static_cast<std::uint8_t>(spread(below[i], err, 5));
                    if (hasRight) below[i + cn] = static_cast<std::uint8_t>(spread(below[i + cn], err, 3));
                }
            }
        }
    }
}

void copyRoi(const cv::Mat& source, cv::Mat& destination, const cv::Rect& rect) {
    if (source.empty() || source.dims != 2 || source.depth() != CV_8U) return;
    if (rect.width <= 0 || rect.height <= 0) return;
    if ((rect & cv::Rect(0, 0, source.cols, source.rows)) != rect) return;
    destination.create(rect.height, rect.width, source.type());
    source(rect).copyTo(destination);
}

namespace {

inline std::uint8_t plusOne(std::uint8_t v) { return static_cast<std::uint8_t>(v + (v != 255)); }

// The band of a mask of 0 and 255 in two separable passes of a city-block distance
// (radius below 255). With B the inside pixels that have a 4-neighbour outside in the
// image, and D the city-block distance to B: r erosions by the cross (the image's edge
// counting as inside) keep the inside pixels with D + 1 > r, and r dilations reach the
// outside pixels with D <= r, so the band is the inside with D < r and the outside with
// D <= r. Returns false, the mask untouched, when a byte is neither 0 nor 255.
bool borderBandBinary(cv::Mat& mask, int radius) {
    const int w = mask.cols, h = mask.rows;
    std::vector<std::uint8_t> g(static_cast<std::size_t>(w) * h);
    // Down the columns: the distance to the nearest B above (B itself 0), then below.
    int odd = 0;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* m = mask.ptr<std::uint8_t>(y);
        const std::uint8_t* up = y > 0 ? mask.ptr<std::uint8_t>(y - 1) : m;
        const std::uint8_t* down = y + 1 < h ? mask.ptr<std::uint8_t>(y + 1) : m;
        std::uint8_t* row = g.data() + static_cast<std::size_t>(y) * w;
        const std::uint8_t* above = y > 0 ? row - w : nullptr;
        auto cell = [&](int x, std::uint8_t left, std::uint8_t right) {
            const std::uint8_t border = static_cast<std::uint8_t>(m[x] & ~(up[x] & down[x] & left & right));
            const std::uint8_t from = above ? plusOne(above[x]) : 255;
            row[x] = static_cast<std::uint8_t>(from & ~border);
        };
        cell(0, 255, w > 1 ? m[1] : 255);
        for (int x = 1; x < w - 1; ++x) {
            odd |= (m[x] != 0) & (m[x] != 255);
            cell(x, m[x - 1], m[x + 1]);
        }
        if (w > 1) cell(w - 1, m[w - 2], 255);
        odd |= (m[0] != 0) & (m[0] != 255);
        odd |= (m[w - 1] != 0) & (m[w - 1] != 255);
        if (odd) return false;
    }
    for (int y = h - 2; y >= 0; --y) {
        std::uint8_t* row = g.data() + static_cast<std::size_t>(y) * w;
        const std::uint8_t* below = row + w;
        for (int x = 0; x < w; ++x) row[x] = std::min(row[x], plusOne(below[x]));
    }
    // Along the rows: the same two passes over the transposed distances, whose rows are
    // the columns here, so that every pass runs over whole rows at once.
    cv::Mat across;
    cv::transpose(cv::Mat(h, w, CV_8UC1, g.data()), across);
    for (int x = 1; x < w; ++x) {
        std::uint8_t* row = across.ptr<std::uint8_t>(x);
        const std::uint8_t* before = across.ptr<std::uint8_t>(x - 1);
        for (int y = 0; y < h; ++y) row[y] = std::min(row[y], plusOne(before[y]));
    }
    for (int x = w - 2; x >= 0; --x) {
        std::uint8_t* row = across.ptr<std::uint8_t>(x);
        const std::uint8_t* after = across.ptr<std::uint8_t>(x + 1);
        for (int y = 0; y < h; ++y) row[y] = std::min(row[y], plusOne(after[y]));
    }
    cv::Mat distance(h, w, CV_8UC1, g.data());
    cv::transpose(across, distance);
    const std::uint8_t inside = static_cast<std::uint8_t>(radius - 1);
    const std::uint8_t outside = static_cast<std::uint8_t>(radius);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* d = g.data() + static_cast<std::size_t>(y) * w;
        std::uint8_t* m = mask.ptr<std::uint8_t>(y);
        for (int x = 0; x < w; ++x) {
            const std::uint8_t limit = static_cast<std::uint8_t>((m[x] & inside) | (~m[x] & outside));
            m[x] = static_cast<std::uint8_t>(d[x] <= limit ? 255 : 0);
        }
    }
    return true;
}

}  // namespace

void borderBand(cv::Mat& mask, int radius) {
    if (!isMask(mask)) return;
    if (radius <= 0) {
        mask.setTo(0);
        return;
    }
    if (radius < 255 && borderBandBinary(mask, radius)) return;
    // Past the image's own extent more passes change nothing.
    const int passes = std::min(radius, mask.rows + mask.cols);
    const cv::Mat element = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(3, 3),
                                                      cv::Point(1, 1));
    const int border = cv::BORDER_CONSTANT | cv::BORDER_ISOLATED;
    cv::Mat grown;
    cv::dilate(mask, grown, element, cv::Point(1, 1), passes, border,
               cv::morphologyDefaultBorderValue());
    cv::erode(mask, mask, element, cv::Point(1, 1), passes, border,
              cv::morphologyDefaultBorderValue());
    cv::bitwise_xor(mask, grown, mask);
}

}  // namespace ombrelix
