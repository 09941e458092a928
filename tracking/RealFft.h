#pragma once
#include <opencv2/core.hpp>

namespace ombrelix {

// Two-dimensional DFT of a real square matrix and its inverse, on buffers of its own.
// A real signal's spectrum is conjugate-symmetric, so only its first side / 2 + 1
// columns are kept: the spectrum is side x (side / 2 + 1) complex values (two float
// channels) and holds the same numbers as those columns of the full spectrum.
//
// Transforms of any side run through FFTW, several times faster than cv::dft on sides
// with factors 3 and 5 (a 225-pixel patch, say). One object per thread at a time; many
// objects may run at once.
class RealFft2d {
public:
    explicit RealFft2d(int side);
    ~RealFft2d();
    RealFft2d(const RealFft2d&) = delete;
    RealFft2d& operator=(const RealFft2d&) = delete;

    int Side() const { return side; }

    // side x side, 32-bit float: the input of Forward and the output of Inverse.
    cv::Mat& Real() { return real; }
    // side x (side / 2 + 1), two 32-bit float channels: the output of Forward and the
    // input of Inverse (which overwrites it).
    cv::Mat& Spectrum() { return spectrum; }

    // Spectrum = DFT(Real).
    void Forward();
    // Real = inverse DFT(Spectrum), not scaled: side * side times the scaled inverse.
    void Inverse();

private:
    int side;
    float* realData = nullptr;
    float* spectrumData = nullptr;
    cv::Mat real, spectrum;
    void* forwardPlan = nullptr;
    void* inversePlan = nullptr;
};

}
