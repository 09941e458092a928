/*
 * Implements the texture effects; each one rewrites job.crop in place from the settings read
 * through job.Value and returns true. Edges, Cartoon and Sketch work through OpenCV filters. Neon
 * does too after an optional adjustContrast step. Dithering and Hatching hand the work to
 * ditherImage and drawHatching, and only Hatching passes job.mask along.
 */
#include "effects/TextureEffects.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include "kernels/ColourKernels.h"

namespace ombrelix {
namespace {

// Setting indices for job.Value. Each effect numbers its own from 7, so one index names different
// settings in different effects.
constexpr int kSigma = 7, kLower = 8, kUpper = 9, kOverlay = 10, kEdgeColour = 11, kBackground = 12;
constexpr int kNeonContrast = 7;
constexpr int kSimplify = 7, kContours = 8, kBestQuality = 9;
constexpr int kControl1 = 7, kControl2 = 8, kControl3 = 9;
constexpr int kBaseColour = 7, kColourDisparity = 8, kSaturationDisparity = 9, kLuminanceDisparity = 10,
              kLength = 11, kThickness = 12, kDirection = 13, kDirectionDisparity = 14, kDensity = 15;

// Unpacks 0x00RRGGBB in R, G, B order, matching the crop's channels: 0xFF8000 gives (255, 128, 0).
cv::Scalar Rgb(int colour)
{
    return cv::Scalar((colour >> 16) & 255, (colour >> 8) & 255, colour & 255, 0);
}

}

bool ApplyDithering(EffectJob& job)
{
    ditherImage(job.crop);
    return true;
}

bool ApplyEdges(EffectJob& job)
{
    cv::Mat grey;
    cv::cvtColor(job.crop, grey, cv::COLOR_RGB2GRAY);
    // The kernel side is 2 x sigma + 1, odd as GaussianBlur needs: a sigma of 3 gives 7, and
    // negative values give 1.
    const int k = 2 * std::max(0, job.Value(kSigma)) + 1;
    cv::GaussianBlur(grey, grey, cv::Size(k, k), 0.0, 0.0, cv::BORDER_REPLICATE);
    // Canny with the two thresholds and a 3 x 3 aperture leaves 255 on edges, which becomes the
    // mask for the edge colour.
    cv::Canny(grey, grey, job.Value(kLower), job.Value(kUpper), 3);
    // Without Overlay, the whole crop is first painted in the background colour.
    if (job.Value(kOverlay) == 0)
        job.crop.setTo(Rgb(job.Value(kBackground)));
    job.crop.setTo(Rgb(job.Value(kEdgeColour)), grey);
    return true;
}

bool ApplyNeon(EffectJob& job)
{
    const int contrast = job.Value(kNeonContrast);
    if (contrast != 0)
        adjustContrast(job.crop, static_cast<float>(contrast));
    cv::Mat f;
    job.crop.convertTo(f, CV_32FC3);
    cv::blur(f, f, cv::Size(3, 3));
    cv::Mat mean, meanOfSquares;
    cv::blur(f, mean, cv::Size(3, 3));
    // Variance as the 3 x 3 mean of squares minus the squared mean, per channel, taken on the
    // already blurred picture.
    cv::blur(f.mul(f), meanOfSquares, cv::Size(3, 3));
    // Rounding can leave the variance a hair below zero on flat areas: a deviation is
    // never negative, and a square root of a negative number would poison the stretch.
    cv::Mat variance = meanOfSquares - mean.mul(mean);
    cv::max(variance, 0.0f, variance);
    cv::Mat deviation;
    cv::sqrt(variance, deviation);
    cv::normalize(deviation, deviation, 0.0, 1.0, cv::NORM_MINMAX);
    cv::Mat result;
    deviation.convertTo(result, CV_8UC3, 255.0);
    result.copyTo(job.crop);
    return true;
}

bool ApplyCartoon(EffectJob& job)
{
    const int simplify = job.Value(kSimplify);
    const int contours = job.Value(kContours);
    const bool full = job.Value(kBestQuality) != 0;
    const cv::Mat original = job.crop.clone();
    const int w = job.crop.cols, h = job.crop.rows;

    // Without best quality, the filtering runs at half size and is scaled back to the crop's size.
    cv::Mat a;
    if (full)
        a = job.crop.clone();
    else
        cv::resize(job.crop, a, cv::Size(w / 2, h / 2), 0, 0, cv::INTER_LINEAR);
    cv::Mat b = a.clone();
    // Five passes: a from b, b from a, twice more, then a from b once more.
    for (int pass = 0; pass < 3; ++pass) {
        // Uses a neighbourhood diameter of 9, a colour sigma of simplify + 2 and a space sigma of
        // simplify.
        cv::bilateralFilter(b, a, 9, simplify + 2, simplify);
        if (pass < 2)
            cv::bilateralFilter(a, b, 9, simplify + 2, simplify);
    }
    if (full)
        a.copyTo(job.crop);
    else
        cv::resize(a, job.crop, cv::Size(w, h), 0, 0, cv::INTER_LINEAR);

    // The contour mask reads the picture with blue-green-red grey weights.
    cv::Mat grey;
    cv::cvtColor(original, grey, cv::COLOR_BGR2GRAY);
    cv::medianBlur(grey, grey, 7);
    cv::Mat edges;
    cv::Laplacian(grey, edges, CV_8U, 5);
    cv::GaussianBlur(edges, edges, cv::Size(3, 3), 0.0);
    // Laplacian responses above 255 - contours become 0 in the inverted threshold and are painted
    // black, so a larger setting blackens more: 10 sets the cut at 245.
    cv::threshold(edges, edges, 255 - contours, 255, cv::THRESH_BINARY_INV);
    job.crop.setTo(cv::Scalar(0, 0, 0), edges == 0);
    return true;
}

bool ApplySketch(EffectJob& job)
{
    // Example: settings 2, 5 and 30 give sigmaS 24, sigmaR 0.5 and shade 0.3; only the colour
    // sketch is kept.
    const float sigmaS = 10.0f * static_cast<float>(job.Value(kControl1)) + 4.0f;
    const float sigmaR = static_cast<float>(job.Value(kControl2)) / 10.0f;
    const float shade = static_cast<float>(job.Value(kControl3)) / 100.0f;
    cv::Mat grey, colour;
    cv::pencilSketch(job.crop, grey, colour, sigmaS, sigmaR, shade);
    colour.copyTo(job.crop);
    return true;
}

bool ApplyHatching(EffectJob& job)
{
    drawHatching(job.crop, job.mask, job.Value(kBaseColour), job.Value(kLength), job.Value(kThickness),
                 job.Value(kDirection), job.Value(kDirectionDisparity), job.Value(kColourDisparity),
                 job.Value(kSaturationDisparity), job.Value(kLuminanceDisparity), job.Value(kDensity));
    return true;
}

}
