#pragma once
#include <memory>

#include <opencv2/core.hpp>

#include "tracking/RealFft.h"

namespace ombrelix {

// A correlation-filter tracker (MOSSE style) that follows a square patch of one grey
// plane. The filter is rebuilt from the latest patch alone (no learning rate), and a
// match is trusted when the response's peak-to-sidelobe ratio is at least 3.
//
// The spectra keep the first side / 2 + 1 columns of each patch's DFT: the rest follows
// from them, since the patches and the response are real.
//
// Frames are 8-bit one-channel frame-size images (plane 0 of a frame); rectangles are
// square (width = height = the patch side) and may reach outside the frame. One object
// per run; calls must not overlap. Every call may throw cv::Exception.
class MosseTracker {
public:
    static constexpr float kMinPsr = 3.0f;

    // Builds the filter on the patch r of frame.
    MosseTracker(const cv::Mat& frame, const cv::Rect& r);

    // Correlates the patch r of frame with the filter. Writes the displacement of the
    // content (dx, dy) and returns true when the match is trusted: the ratio is high
    // enough and neither this patch nor the one the filter was built on is flat (one
    // grey level throughout).
    bool Track(const cv::Mat& frame, int displacement[2], const cv::Rect& r);

    // Rebuilds the filter from the patch r of frame.
    void Update(const cv::Mat& frame, const cv::Rect& r);

    int PatchSide() const { return patchSide; }

    // The cosine window, in place, on a square float patch: zero at and beyond half the
    // side from the centre.
    static void ApplyWindow(cv::Mat& patch);

private:
    // Cuts, scales and windows the patch r of frame and leaves its spectrum in fft.
    void Prepare(const cv::Mat& frame, const cv::Rect& r);

    int patchSide = 0;
    cv::Mat patch;            // s x s, 8 bits: the pixels last cut out
    cv::Mat window;           // s x s float: the cosine window, made once
    std::unique_ptr<RealFft2d> fft;  // the transforms and their work buffers
    cv::Mat targetSpectrum;   // s x (s / 2 + 1) complex: spectrum of the wanted response
    cv::Mat filterSpectrum;   // s x (s / 2 + 1) complex: the filter
    bool patchFlat = false;   // the patch last cut has a single grey level
    bool filterFlat = false;  // so had the one the filter was built on
};

// Copies the region r of source (8 bits, one channel) into destination (r's size). A
// region past the right or bottom edge is moved back to end at the edge; one past the
// left or top edge repeats the edge pixels. Returns false, leaving destination alone,
// for an empty source or region or a source that is not 8 bits.
bool getSubWindow(const cv::Mat& source, cv::Mat& destination, const cv::Rect& r);

// w x h float matrix of a Gaussian peak at (cx, cy), normalised to [0, 1].
void createGaussianTarget(cv::Size size, cv::Mat& out, int cx, int cy, float sigmaX, float sigmaY, float peak);

// Element-wise a * conj(b) / (|b|^2 + FLT_EPSILON) of two complex float spectra.
void divSpectrums(const cv::Mat& a, const cv::Mat& b, cv::Mat& out);

// The largest positive value of a float response, scanning columns left to right and
// rows top to bottom within each; the first of equal values wins. (0, 0) with peak 0
// when no value is positive. Returns (column, row).
cv::Point findPeak(const cv::Mat& response, float* peak);

// Peak-to-sidelobe ratio: (peak - mean) / deviation of the samples outside the cross of
// width 11 through (column, row). Returns 0 when fewer than two samples remain or they
// do not vary, so a patch too small or too flat never passes as a match.
float computePsr(const cv::Mat& response, float peak, int column, int row);

}
