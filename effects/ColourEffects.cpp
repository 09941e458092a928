/*
 * Implements the colour effects declared in the header. Each one rewrites job.crop in place as an
 * R, G, B image and returns true, reading its own parameters through job.Value at positions from 7
 * up. OpenCV and the colour kernels do the pixel work; only HSV and "Mean color" read job.mask.
 */
#include "effects/ColourEffects.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>

#include "kernels/ColourKernels.h"

namespace ombrelix {
namespace {

// Positions restart at 7 for each effect, because every effect has its own parameter list after
// the shared ones.
constexpr int kBrightness = 7, kContrast = 8;
constexpr int kColorizeColour = 7;
constexpr int kHue = 7, kLuminance = 8, kSaturation = 9;
constexpr int kRed = 7, kGreen = 8, kBlue = 9;
constexpr int kThreshold = 7, kAdaptive = 8, kColour1 = 9, kColour2 = 10;
constexpr int kFillColour = 7;

// A 0x00RRGGBB colour as the scalar of an R, G, B image.
cv::Scalar Rgb(int colour)
{
    return cv::Scalar((colour >> 16) & 255, (colour >> 8) & 255, colour & 255, 0);
}

// Truncates toward zero, then clamps to 0..255; callers add 0.5 first so that the truncation
// rounds.
int ToByte(double v)
{
    const int i = static_cast<int>(v);
    return std::clamp(i, 0, 255);
}

}

bool ApplyDesaturate(EffectJob& job)
{
    cv::Mat grey;
    cv::cvtColor(job.crop, grey, cv::COLOR_RGB2GRAY);
    cv::cvtColor(grey, job.crop, cv::COLOR_GRAY2RGB);
    return true;
}

bool ApplySepia(EffectJob& job)
{
    applySepia(job.crop);
    return true;
}

bool ApplyAdjustColor(EffectJob& job)
{
    const int contrast = job.Value(kContrast);
    if (contrast != 0)
        adjustContrast(job.crop, static_cast<float>(contrast));
    const int brightness = job.Value(kBrightness);
    if (brightness != 0)
        cv::add(job.crop, cv::Scalar(brightness, brightness, brightness), job.crop);
    return true;
}

void ColorizeChroma(int colour, int& cr, int& cb)
{
    const double r = (colour >> 16) & 255, g = (colour >> 8) & 255, b = colour & 255;
    // The +128.5 is the chroma offset 128 plus 0.5 for rounding. For pure red 0xFF0000: cr = 127.5
    // + 128.5 = 256, clamped to 255; cb = -43.02 + 128.5 = 85.48, giving 85.
    cr = ToByte(0.5 * r - 0.4187 * g - 0.0813 * b + 128.5);
    cb = ToByte(0.5 * b - 0.1687 * r - 0.3313 * g + 128.5);
}

bool ApplyColorize(EffectJob& job)
{
    int cr = 0, cb = 0;
    ColorizeChroma(job.Value(kColorizeColour), cr, cb);
    cv::Mat ycc;
    cv::cvtColor(job.crop, ycc, cv::COLOR_RGB2YCrCb);
    setChroma(ycc, cr, cb);
    cv::cvtColor(ycc, job.crop, cv::COLOR_YCrCb2RGB);
    return true;
}

bool ApplyHsv(EffectJob& job)
{
    shiftHsv(job.crop, job.mask, job.Value(kHue), job.Value(kSaturation), job.Value(kLuminance));
    return true;
}

bool ApplyRgb(EffectJob& job)
{
    addToChannels(job.crop, job.Value(kRed), job.Value(kGreen), job.Value(kBlue));
    return true;
}

bool ApplyBinarize(EffectJob& job)
{
    const int threshold = job.Value(kThreshold);
    cv::Mat grey;
    cv::cvtColor(job.crop, grey, cv::COLOR_RGB2GRAY);
    // The adaptive mode compares each pixel with the mean of its 11 x 11 block less the threshold;
    // the plain mode compares it with the threshold alone; both leave 255 above the limit and 0
    // elsewhere.
    if (job.Value(kAdaptive) != 0)
        cv::adaptiveThreshold(grey, grey, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY, 11, threshold);
    else
        cv::threshold(grey, grey, threshold, 255, cv::THRESH_BINARY);
    // Every pixel first takes "Color 1", then those left at 255 by the threshold take "Color 2".
    job.crop.setTo(Rgb(job.Value(kColour1)));
    job.crop.setTo(Rgb(job.Value(kColour2)), grey == 255);
    return true;
}

bool ApplyNegative(EffectJob& job)
{
    cv::bitwise_not(job.crop, job.crop);
    return true;
}

bool ApplyFill(EffectJob& job)
{
    job.crop.setTo(Rgb(job.Value(kFillColour)));
    return true;
}

bool ApplyMeanColor(EffectJob& job)
{
    // The mean is taken only over pixels where the mask is non-zero, then written to the whole
    // crop.
    job.crop.setTo(cv::mean(job.crop, job.mask));
    return true;
}

}
