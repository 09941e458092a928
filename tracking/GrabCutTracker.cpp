#include "tracking/GrabCutTracker.h"

#include <algorithm>
#include <cstring>

#include <opencv2/imgproc.hpp>

#include "kernels/ParallelWork.h"

namespace ombrelix {

namespace {

// GrabCut fits a mixture of this many colour clusters to each side; with fewer pixels
// on a side it cannot start.
constexpr int kGrabCutMinSamples = 5;
constexpr std::uint64_t kGrabCutSeed = 0x5eed0f0c7ull;

void CopyCrop(const std::uint8_t* src, int srcWidth, int x0, int y0, int w, int h, int channels, std::uint8_t* dst)
{
    const std::size_t rowBytes = static_cast<std::size_t>(w) * channels;
    for (int y = 0; y < h; ++y) {
        std::memcpy(dst + static_cast<std::size_t>(y) * rowBytes,
                    src + (static_cast<std::size_t>(y0 + y) * srcWidth + x0) * channels, rowBytes);
    }
}

void CopyBlock(const std::uint8_t* src, int sr, int sc, std::uint8_t* dst, int dr, int dc, int w, int b)
{
    for (int a = 0; a < b; ++a) {
        std::memcpy(dst + static_cast<std::size_t>(dr + a) * w + dc, src + static_cast<std::size_t>(sr + a) * w + sc,
                    static_cast<std::size_t>(b));
    }
}

} // namespace

void makeTrimap(std::uint8_t* mask, int w, int h)
{
    if (w <= 0 || h <= 0) {
        return;
    }
    cv::Mat m(h, w, CV_8UC1, mask);
    const cv::Mat element = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(3, 3));
    cv::Mat eroded, dilated, band;
    cv::erode(m, eroded, element, cv::Point(-1, -1), 2, cv::BORDER_REPLICATE);
    cv::dilate(m, dilated, element, cv::Point(-1, -1), 2, cv::BORDER_REPLICATE);
    cv::bitwise_xor(eroded, dilated, band);
    dilated.setTo(128, band);
    dilated.copyTo(m);
}

GrabCutTracker::GrabCutTracker(int w, int h) : MaskTracker(w, h)
{
    const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    outMask.assign(n, 0);
    for (auto* b : {&prevLumaCrop, &curLumaCrop, &prevMaskCrop, &workMask, &resultMask, &movedMask}) {
        b->assign(n, 0);
    }
    rgbCrop.assign(3 * n, 0);
}

const std::uint8_t* GrabCutTracker::Track(const std::uint8_t* rgbCur, const std::uint8_t* const prevPlanes[3],
                                          const std::uint8_t* const curPlanes[3], const std::uint8_t* prevMask)
{
    std::fill(outMask.begin(), outMask.end(), 0);
    const BlockBox box = GetBlockBox(prevMask, width, height, kBlockSize, kSearchRange, 0);
    const int xMin = box.xMin, xMax = box.xMax, yMin = box.yMin, yMax = box.yMax;
    const int cropW = xMax - xMin + 1, cropH = yMax - yMin + 1;
    // An empty mask leaves the box inverted; a crop of no width has nothing to carry.
    if (cropW <= 0 || cropH <= 0 || cropW > width || cropH > height || xMin < 0 || yMin < 0 || xMax >= width ||
        yMax >= height) {
        return outMask.data();
    }
    CopyCrop(prevPlanes[0], width, xMin, yMin, cropW, cropH, 1, prevLumaCrop.data());
    CopyCrop(curPlanes[0], width, xMin, yMin, cropW, cropH, 1, curLumaCrop.data());
    CopyCrop(rgbCur, width, xMin, yMin, cropW, cropH, 3, rgbCrop.data());
    CopyCrop(prevMask, width, xMin, yMin, cropW, cropH, 1, prevMaskCrop.data());
    const std::uint8_t* result =
        Segment(prevMaskCrop.data(), prevLumaCrop.data(), curLumaCrop.data(), rgbCrop.data(), cropW, cropH);
    for (int y = 0; y < cropH; ++y) {
        std::memcpy(outMask.data() + static_cast<std::size_t>(yMin + y) * width + xMin,
                    result + static_cast<std::size_t>(y) * cropW, static_cast<std::size_t>(cropW));
    }
    return outMask.data();
}

const std::uint8_t* GrabCutTracker::TrackMask(const TrackingFrames& frames, const std::uint8_t* prevMask)
{
    return Track(frames.rgbCur, frames.prevPlanes, frames.curPlanes, prevMask);
}

const std::uint8_t* GrabCutTracker::Segment(const std::uint8_t* prevMaskCrop, const std::uint8_t* prevLuma,
                                            const std::uint8_t* curLuma, const std::uint8_t* rgb, int w, int h)
{
    const int B = kBlockSize, half = B / 2;
    const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    std::fill(workMask.begin(), workMask.begin() + static_cast<std::ptrdiff_t>(n), 0);
    if (matcher.Initialize(prevLuma, curLuma, w, h)) {
        // The blocks to match. Pass 1: every grid block of the current frame takes the
        // mask where its content was. Pass 2: blocks centred on the previous outline are
        // stamped where their content went.
        matchJobs.clear();
        for (int row = 0; row <= h - B; row += B) {
            for (int col = 0; col <= w - B; col += B) {
                matchJobs.push_back({row, col, true, -1, -1});
            }
        }
        for (int i = 0; i <= h - B; ++i) {
            for (int j = 0; j <= w - B; ++j) {
                const int cy = i + half, cx = j + half;
                if (prevMaskCrop[static_cast<std::size_t>(cy) * w + cx] != 255) {
                    continue;
                }
                bool edge = false;
                for (int dy = -1; dy <= 1 && !edge; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int y = cy + dy, x = cx + dx;
                        if ((dy || dx) && y >= 0 && y < h && x >= 0 && x < w &&
                            prevMaskCrop[static_cast<std::size_t>(y) * w + x] == 0) {
                            edge = true;
                            break;
                        }
                    }
                }
                if (edge) {
                    matchJobs.push_back({i, j, false, -1, -1});
                }
            }
        }
        // The searches only read the pyramids and each answer is exact, so they may run
        // on several threads; the masks are then moved in the passes' own order.
        // Neighbouring blocks tend to move alike: each search starts from the last
        // displacement its thread found, which only speeds it up.
        const int jobs = static_cast<int>(matchJobs.size());
        const int threads = ThreadsFor(jobs, kBlocksPerThread);
#pragma omp parallel num_threads(threads) if (threads > 1)
        {
            cv::Point lastBackward(0, 0), lastForward(0, 0);
#pragma omp for schedule(dynamic, 16)
            for (int k = 0; k < jobs; ++k) {
                MatchJob& job = matchJobs[static_cast<std::size_t>(k)];
                cv::Point& last = job.backward ? lastBackward : lastForward;
                const BlockSumPyramid& own = job.backward ? matcher.curSums : matcher.prevSums;
                const BlockSumPyramid& searched = job.backward ? matcher.prevSums : matcher.curSums;
                if (matcher.MatchBlock(job.row, job.col, job.matchRow, job.matchCol, own, searched, &last)) {
                    last = cv::Point(job.matchCol - job.col, job.matchRow - job.row);
                }
            }
        }
        for (const MatchJob& job : matchJobs) {
            if (job.matchRow < 0) {
                continue;
            }
            if (job.backward) {
                CopyBlock(prevMaskCrop, job.matchRow, job.matchCol, workMask.data(), job.row, job.col, w, B);
            } else {
                // Later stamps overwrite what pass 1 or earlier stamps left.
                CopyBlock(prevMaskCrop, job.row, job.col, workMask.data(), job.matchRow, job.matchCol, w, B);
            }
        }
        matcher.Release();
    }
    std::copy(workMask.begin(), workMask.begin() + static_cast<std::ptrdiff_t>(n), movedMask.begin());
    makeTrimap(workMask.data(), w, h);
    int sure = 0, outside = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t v = workMask[i];
        if (v == 0) {
            workMask[i] = cv::GC_BGD;
            ++outside;
        } else if (v == 255) {
            workMask[i] = cv::GC_FGD;
            ++sure;
        } else {
            workMask[i] = cv::GC_PR_FGD;
        }
    }
    cv::Mat labels(h, w, CV_8UC1, workMask.data());
    // GrabCut needs pixels of both sides; without them the trimap stands as it is.
    if (sure >= kGrabCutMinSamples && outside >= kGrabCutMinSamples) {
        const cv::Mat colours(h, w, CV_8UC3, const_cast<std::uint8_t*>(rgb));
        cv::Mat bgdModel, fgdModel;
        // GrabCut seeds its colour models from the thread's generator: a fixed state makes
        // the step give the same mask on whichever thread runs it; the thread's own state
        // is given back afterwards.
        cv::RNG& generator = cv::theRNG();
        const std::uint64_t threadState = generator.state;
        generator.state = kGrabCutSeed;
        try {
            cv::grabCut(colours, labels, cv::Rect(), bgdModel, fgdModel, 2, cv::GC_INIT_WITH_MASK);
        } catch (...) {
            generator.state = threadState;
            throw;
        }
        generator.state = threadState;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t v = workMask[i];
        resultMask[i] = (v == cv::GC_FGD || v == cv::GC_PR_FGD) ? 255 : 0;
    }
    return resultMask.data();
}

}
