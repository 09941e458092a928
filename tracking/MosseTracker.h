#pragma once
#include <memory>

#include <opencv2/core.hpp>

#include "tracking/RealFft.h"

namespace ombrelix {

// The Target tracker. It keeps a correlation filter made from a square window of a grey
// frame and, on the next frame, correlates the same window with it in the frequency
// domain to see where the content went. Each new filter comes from the last window only;
// earlier frames leave nothing in it. A result counts when the response's peak stands
// out from the rest by a peak-to-sidelobe ratio of 3 or more.
//
// The spectra keep the first side / 2 + 1 columns of each patch's DFT: the rest follows
// from them, since the patches and the response are real.
//
// Input: plane 0 of the frame as a whole-frame, single-channel 8-bit image, and a window
// given as a rectangle whose width and height both equal the patch side; part of it may
// lie off the frame. A tracking run makes one object and calls it from one thread at a
// time. Every call may throw cv::Exception.
class MosseTracker {
public:
    static constexpr float kMinPsr = 3.0f;

    // The first filter, made from the window r cut out of frame.
    MosseTracker(const cv::Mat& frame, const cv::Rect& r);

    // Searches window r of frame for the content the filter was made from: (dx, dy)
    // receives how far it moved. True only for a trusted match: a high enough ratio, and
    // neither this window nor the filter's own window a single grey level throughout.
    bool Track(const cv::Mat& frame, int displacement[2], const cv::Rect& r);

    // Throws the filter away and makes a new one from window r of frame (after a trusted
    // match, at the moved window).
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

// Copies the region r of source (8 bits, one channel) into destination (r's size). When
// r overshoots the right or bottom side it is shifted back inside so that it stops at the
// last column or row; where it overshoots the left or top side, the missing pixels are
// copies of the first column or row. False, destination untouched, when the source or r
// is empty or the source is not 8 bits.
bool getSubWindow(const cv::Mat& source, cv::Mat& destination, const cv::Rect& r);

// w x h float matrix of a Gaussian peak at (cx, cy), normalised to [0, 1].
void createGaussianTarget(cv::Size size, cv::Mat& out, int cx, int cy, float sigmaX, float sigmaY, float peak);

// Divides complex float spectrum a by b entry by entry: a times the conjugate of b, over
// b's squared magnitude plus FLT_EPSILON (so that an empty frequency stays finite).
void divSpectrums(const cv::Mat& a, const cv::Mat& b, cv::Mat& out);

// Where a float response is highest, as (column, row), with that value in *peak. Equal
// highs go to the smallest column, then the smallest row; a response with nothing above
// 0 gives (0, 0) and a peak of 0.
cv::Point findPeak(const cv::Mat& response, float* peak);

// How far the peak at (column, row) rises above the rest of the response: peak minus the
// mean, over the standard deviation, both taken over the samples whose column and row
// are each more than 5 away from the peak's. 0 when fewer than two such samples are left
// or they are all equal, so that a window too small or too flat never counts as a match.
float computePsr(const cv::Mat& response, float peak, int column, int row);

}
