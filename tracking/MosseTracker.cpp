/*
 * A correlation-filter tracker on square greyscale patches. The constructor builds a cosine window
 * and the spectrum of a centred Gaussian target. Update divides that target spectrum by the
 * windowed patch's spectrum to get the filter. Track multiplies the new patch's spectrum by the
 * filter, transforms back and takes the response's peak; the peak's offset from the centre is the
 * displacement. It accepts the result only when the peak-to-sidelobe ratio reaches kMinPsr and
 * neither patch is flat. Prepare fills the shared transform buffers, so only filterSpectrum and
 * targetSpectrum persist between calls.
 */
#include "tracking/MosseTracker.h"

#include <cfloat>
#include <algorithm>
#include <cmath>
#include <cstdint>

#include <opencv2/imgproc.hpp>

namespace ombrelix {

namespace {

// Throws through cv::error with the failed condition's text, reported as coming from divSpectrums.
void Require(bool ok, const char* text, int line)
{
    if (!ok) {
        cv::error(cv::Error::StsAssert, text, "divSpectrums", __FILE__, line);
    }
}

} // namespace

bool getSubWindow(const cv::Mat& source, cv::Mat& destination, const cv::Rect& r)
{
    const int W = source.cols, H = source.rows;
    if (W < 1 || H < 1 || r.width <= 0 || r.height <= 0 || source.type() != CV_8UC1) {
        return false;
    }
    // A window past the far edge moves back; what still lies outside (the near edge)
    // repeats the edge pixels.
    int x = r.x, y = r.y;
    // Example: with W = 100, r.x = 90 and width 32, x moves to 68. With r.x = -5, columns 0..26
    // are copied and column 0 is replicated five times on the left. With W = 20 and width 32, x
    // becomes -12 and gets 12 replicated columns.
    if (x + r.width > W) {
        x = W - r.width;
    }
    if (y + r.height > H) {
        y = H - r.height;
    }
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + r.width, W), y1 = std::min(y + r.height, H);
    if (x1 <= x0 || y1 <= y0) {
        return false;
    }
    cv::copyMakeBorder(source(cv::Rect(x0, y0, x1 - x0, y1 - y0)), destination, y0 - y, y + r.height - y1,
                       x0 - x, x + r.width - x1, cv::BORDER_REPLICATE);
    return true;
}

void createGaussianTarget(cv::Size size, cv::Mat& out, int cx, int cy, float sigmaX, float sigmaY, float peak)
{
    // Each value is peak times exp(-(dx²/2σx² + dy²/2σy²)). With σ = 2, a point two pixels from
    // the centre gets exp(-0.5), about 0.61 of the peak, before the stretch to [0, 1].
    out.create(size, CV_32F);
    const float ax = 2.0f * sigmaX * sigmaX, ay = 2.0f * sigmaY * sigmaY;
    for (int y = 0; y < size.height; ++y) {
        float* row = out.ptr<float>(y);
        for (int x = 0; x < size.width; ++x) {
            const float qx = static_cast<float>((x - cx) * (x - cx)) / ax;
            const float qy = static_cast<float>((y - cy) * (y - cy)) / ay;
            row[x] = static_cast<float>(std::exp(-static_cast<double>(qx + qy)) * peak);
        }
    }
    cv::normalize(out, out, 0.0, 1.0, cv::NORM_MINMAX);
}

void divSpectrums(const cv::Mat& a, const cv::Mat& b, cv::Mat& out)
{
    const int type = a.type();
    Require(type == b.type() && a.size() == b.size(), "type == srcB.type() && srcA.size() == srcB.size()", __LINE__);
    Require(type == CV_32FC1 || type == CV_32FC2 || type == CV_64FC1 || type == CV_64FC2,
            "type == CV_32FC1 || type == CV_32FC2 || type == CV_64FC1 || type == CV_64FC2", __LINE__);
    Require(out.data != a.data || out.empty(), "dst.data != srcA.data", __LINE__);
    Require(out.data != b.data || out.empty(), "dst.data != srcB.data", __LINE__);
    Require(CV_MAT_DEPTH(type) == CV_32F && CV_MAT_CN(type) == 2, "depth == CV_32F", __LINE__);
    // Element-wise complex quotient a / b: a times the conjugate of b, over |b|² plus FLT_EPSILON,
    // so a zero element of b gives 0. Only 32-bit two-channel input passes the checks.
    out.create(a.size(), type);
    for (int y = 0; y < a.rows; ++y) {
        const cv::Vec2f* pa = a.ptr<cv::Vec2f>(y);
        const cv::Vec2f* pb = b.ptr<cv::Vec2f>(y);
        cv::Vec2f* po = out.ptr<cv::Vec2f>(y);
        for (int x = 0; x < a.cols; ++x) {
            const float ar = pa[x][0], ai = pa[x][1], br = pb[x][0], bi = pb[x][1];
            const double d = static_cast<double>(br * br + bi * bi + FLT_EPSILON);
            po[x][0] = static_cast<float>((ar * br + ai * bi) / d);
            po[x][1] = static_cast<float>((ai * br - ar * bi) / d);
        }
    }
}

cv::Point findPeak(const cv::Mat& response, float* peak)
{
    // Row by row for the cache; on equal values the smaller column wins, and within one
    // column the row met first, which is the smaller one.
    float best = 0.0f;
    cv::Point at(0, 0);
    for (int y = 0; y < response.rows; ++y) {
        const float* row = response.ptr<float>(y);
        for (int x = 0; x < response.cols; ++x) {
            const float v = row[x];
            // Example: equal positive peaks at (5, 2) and (3, 4) end at (3, 4). No value of 0 or
            // less replaces the start, so a response with no positive value reports (0, 0) with
            // peak 0.
            if (v > best || (v == best && best > 0.0f && x < at.x)) {
                best = v;
                at = cv::Point(x, y);
            }
        }
    }
    *peak = best;
    return at;
}

float computePsr(const cv::Mat& response, float peak, int column, int row)
{
    // Mean, then the sample variance, over the samples outside the cross, in double
    // precision.
    auto outside = [&](auto&& use) {
        for (int y = 0; y < response.rows; ++y) {
            // For a 32-pixel patch with its peak at (16, 16), this leaves 21 rows of 21 columns:
            // 441 samples.
            if (std::abs(y - row) <= 5) {
                continue;
            }
            const float* p = response.ptr<float>(y);
            for (int x = 0; x < response.cols; ++x) {
                if (std::abs(x - column) > 5) {
                    use(static_cast<double>(p[x]));
                }
            }
        }
    };
    long long n = 0;
    double sum = 0.0;
    outside([&](double v) {
        ++n;
        sum += v;
    });
    // Fewer than two samples, a flat sidelobe or a non-finite ratio all give 0 rather than a
    // division by zero.
    if (n < 2) {
        return 0.0f;
    }
    const double mean = sum / static_cast<double>(n);
    double squares = 0.0;
    outside([&](double v) { squares += (v - mean) * (v - mean); });
    const double variance = squares / static_cast<double>(n - 1);
    if (!(variance > 0.0)) {
        return 0.0f;
    }
    const double ratio = (peak - mean) / std::sqrt(variance);
    return std::isfinite(ratio) ? static_cast<float>(ratio) : 0.0f;
}

void MosseTracker::ApplyWindow(cv::Mat& m)
{
    const int s = m.cols;
    const int half = s / 2;
    const float k = static_cast<float>(3.14159265359 / s);
    for (int y = 0; y < m.rows; ++y) {
        float* row = m.ptr<float>(y);
        for (int x = 0; x < m.cols; ++x) {
            const int dx = x - half, dy = y - half;
            const float rho = static_cast<float>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
            // The taper is 1 at the centre, cos(π/4) ≈ 0.71 at radius s/4, and 0 from radius s/2
            // on. A 32-pixel window is therefore zero at its corners and edge midpoints; only the
            // column count sets the radius.
            if (rho >= static_cast<float>(half)) {
                row[x] = 0.0f;
            } else {
                row[x] *= static_cast<float>(std::cos(rho * k));
            }
        }
    }
}

void MosseTracker::Prepare(const cv::Mat& frame, const cv::Rect& r)
{
    // Only r's position is used; the patch is always patchSide square, a side fixed at
    // construction.
    if (!getSubWindow(frame, patch, cv::Rect(r.x, r.y, patchSide, patchSide))) {
        cv::error(cv::Error::StsBadArg, "the patch lies outside the frame", "MosseTracker", __FILE__, __LINE__);
    }
    // Scaled to [0, 1] and windowed straight into the transform's input, noting on the
    // way whether the patch has a single grey level.
    constexpr float kScale = static_cast<float>(0.00392156862745098);
    cv::Mat& f = fft->Real();
    std::uint8_t lo = 255, hi = 0;
    for (int y = 0; y < patchSide; ++y) {
        const std::uint8_t* p = patch.ptr<std::uint8_t>(y);
        const float* w = window.ptr<float>(y);
        float* out = f.ptr<float>(y);
        for (int x = 0; x < patchSide; ++x) {
            lo = std::min(lo, p[x]);
            hi = std::max(hi, p[x]);
            out[x] = static_cast<float>(p[x]) * kScale * w[x];
        }
    }
    // Track refuses a flat patch, and Update passes this flag on to the filter.
    patchFlat = lo == hi;
    fft->Forward();
}

MosseTracker::MosseTracker(const cv::Mat& frame, const cv::Rect& r) : patchSide(r.width)
{
    if (patchSide <= 0) {
        cv::error(cv::Error::StsBadArg, "empty patch", "MosseTracker", __FILE__, __LINE__);
    }
    fft = std::make_unique<RealFft2d>(patchSide);
    patch.create(patchSide, patchSide, CV_8UC1);
    window = cv::Mat::ones(patchSide, patchSide, CV_32F);
    ApplyWindow(window);
    // The window must exist before the first Prepare, and the target spectrum before Update's
    // division. The target is copied out because the transform's buffers are reused.
    createGaussianTarget(cv::Size(patchSide, patchSide), fft->Real(), patchSide / 2, patchSide / 2, 2.0f, 2.0f,
                         1.0f);
    fft->Forward();
    fft->Spectrum().copyTo(targetSpectrum);
    filterSpectrum.create(targetSpectrum.size(), targetSpectrum.type());
    Update(frame, r);
}

void MosseTracker::Update(const cv::Mat& frame, const cv::Rect& r)
{
    Prepare(frame, r);
    // The filter is replaced outright, not blended with the previous one.
    divSpectrums(targetSpectrum, fft->Spectrum(), filterSpectrum);
    filterFlat = patchFlat;
}

bool MosseTracker::Track(const cv::Mat& frame, int displacement[2], const cv::Rect& r)
{
    Prepare(frame, r);
    cv::Mat& spectrum = fft->Spectrum();
    // Each element is a complex number of its own: the product is element-wise, in place.
    cv::mulSpectrums(spectrum, filterSpectrum, spectrum, cv::DFT_ROWS, false);
    fft->Inverse();
    // The transform leaves the response unscaled; the stretch to [0, 1] removes the
    // factor.
    cv::Mat& response = fft->Real();
    cv::normalize(response, response, 0.0, 1.0, cv::NORM_MINMAX);
    float peak = 0.0f;
    const cv::Point at = findPeak(response, &peak);
    const float ratio = computePsr(response, peak, at.x, at.y);
    // Example: patchSide 32 with the peak at (19, 14) gives a displacement of (3, -2).
    displacement[0] = at.x - patchSide / 2;
    displacement[1] = at.y - patchSide / 2;
    // A patch without any contrast matches the bare window anywhere: no evidence.
    return ratio >= kMinPsr && !patchFlat && !filterFlat;
}

}
