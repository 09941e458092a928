/*
 * Wraps a pair of single-precision FFTW plans, forward real-to-complex and inverse
 * complex-to-real, for a square side. Both plans share two buffers from fftwf_malloc. Real and
 * Spectrum are cv::Mat views into those buffers, so callers fill and read them in place around
 * Forward and Inverse. One mutex serialises plan creation and destruction; execution takes no
 * lock.
 */
#include "tracking/RealFft.h"

#include <mutex>
#include <new>

#include <fftw3.h>

namespace ombrelix {

namespace {

// FFTW's planner keeps global state: plans are made and destroyed one at a time.
std::mutex& PlannerLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

RealFft2d::RealFft2d(int n) : side(n)
{
    if (side <= 0) {
        // cv::error throws cv::Exception, so a non-positive side allocates nothing.
        cv::error(cv::Error::StsBadArg, "empty transform", "RealFft2d", __FILE__, __LINE__);
    }
    const int half = side / 2 + 1;
    realData = static_cast<float*>(fftwf_malloc(sizeof(float) * side * side));
    // For example, side 225 gives half = 113, so 225 x 113 complex values.
    spectrumData = static_cast<float*>(fftwf_malloc(sizeof(fftwf_complex) * side * half));
    if (!realData || !spectrumData) {
        fftwf_free(realData);
        fftwf_free(spectrumData);
        throw std::bad_alloc();
    }
    real = cv::Mat(side, side, CV_32F, realData);
    spectrum = cv::Mat(side, half, CV_32FC2, spectrumData);
    auto* complex = reinterpret_cast<fftwf_complex*>(spectrumData);
    {
        std::lock_guard<std::mutex> hold(PlannerLock());
        // Estimated plans: made in a fraction of a millisecond, and the same on every
        // run, so results never depend on timing.
        forwardPlan = fftwf_plan_dft_r2c_2d(side, side, realData, complex, FFTW_ESTIMATE);
        inversePlan = fftwf_plan_dft_c2r_2d(side, side, complex, realData, FFTW_ESTIMATE);
        // A throwing constructor never reaches the destructor, so every plan and buffer made so
        // far is freed here before bad_alloc is thrown.
        if (!forwardPlan || !inversePlan) {
            if (forwardPlan) {
                fftwf_destroy_plan(static_cast<fftwf_plan>(forwardPlan));
            }
            if (inversePlan) {
                fftwf_destroy_plan(static_cast<fftwf_plan>(inversePlan));
            }
            fftwf_free(realData);
            fftwf_free(spectrumData);
            throw std::bad_alloc();
        }
    }
}

RealFft2d::~RealFft2d()
{
    {
        std::lock_guard<std::mutex> hold(PlannerLock());
        fftwf_destroy_plan(static_cast<fftwf_plan>(forwardPlan));
        fftwf_destroy_plan(static_cast<fftwf_plan>(inversePlan));
    }
    fftwf_free(realData);
    fftwf_free(spectrumData);
}

void RealFft2d::Forward()
{
    fftwf_execute(static_cast<fftwf_plan>(forwardPlan));
}

void RealFft2d::Inverse()
{
    fftwf_execute(static_cast<fftwf_plan>(inversePlan));
}

}
