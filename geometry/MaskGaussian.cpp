#include "geometry/MaskGaussian.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace {

struct Kernel {
    std::vector<std::uint32_t> weights;  // in 1/256; empty when they cannot be used here
    std::uint32_t total = 0;
    // With r = n / 2: after[k] = weights r + k .. n - 1 summed (k = 1..r), the weight of the
    // pixels k or more to the right of the centre; before[k] = weights 0 .. r - 1 - k summed
    // (k = 0..r - 1), the weight of the pixels more than k to the left.
    std::vector<std::uint16_t> after, before;
};

// The weights OpenCV smooths with at this sigma. A single pixel of 255 in a row of
// zeros, smoothed with a kernel one row high, becomes (255 k + 128) >> 8 at each weight
// k: that is k itself for every weight below 128, which holds from sigma 1 on.
Kernel ReadKernel(double sigma)
{
    Kernel kernel;
    if (!(sigma >= 1.0 && sigma <= 1000.0)) {
        return kernel;
    }
    const int n = cvRound(sigma * 3 * 2 + 1) | 1;
    const int r = n / 2;
    cv::Mat row = cv::Mat::zeros(1, 3 * n, CV_8UC1);
    const int p = row.cols / 2;
    row.at<std::uint8_t>(0, p) = 255;
    cv::Mat out;
    cv::GaussianBlur(row, out, cv::Size(n, 1), sigma, sigma, cv::BORDER_REPLICATE);
    std::vector<std::uint32_t> weights(static_cast<std::size_t>(n));
    std::uint32_t total = 0;
    for (int x = 0; x < out.cols; ++x) {
        const std::uint32_t v = out.at<std::uint8_t>(0, x);
        const int j = p + r - x;
        if (j < 0 || j >= n) {
            if (v != 0) {
                return kernel;   // not the weighting expected: leave it to OpenCV
            }
            continue;
        }
        if (v >= 128) {
            return kernel;
        }
        weights[static_cast<std::size_t>(j)] = v;
        total += v;
    }
    // The row sums are 16-bit: 255 times the total must fit.
    if (total == 0 || 255u * total > 0xFFFFu) {
        return kernel;
    }
    auto weightOf = [&](int from, int to) {   // weights from..to summed
        std::uint32_t sum = 0;
        for (int j = from; j <= to; ++j)
            sum += weights[static_cast<std::size_t>(j)];
        return static_cast<std::uint16_t>(sum);
    };
    kernel.after.assign(static_cast<std::size_t>(r) + 1, 0);
    kernel.before.assign(static_cast<std::size_t>(r), 0);
    for (int k = 1; k <= r; ++k)
        kernel.after[static_cast<std::size_t>(k)] = weightOf(r + k, n - 1);
    for (int k = 0; k < r; ++k)
        kernel.before[static_cast<std::size_t>(k)] = weightOf(0, r - 1 - k);
    kernel.weights = std::move(weights);
    kernel.total = total;
    return kernel;
}

const Kernel& KernelFor(double sigma)
{
    thread_local std::map<double, Kernel> kernels;
    auto found = kernels.find(sigma);
    if (found == kernels.end()) {
        found = kernels.emplace(sigma, ReadKernel(sigma)).first;
    }
    return found->second;
}

// The loops below do all the arithmetic; they are built a second time for AVX2, which the
// processor's own check picks at load time (the results are integers either way).
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
#define WIDE_LOOPS __attribute__((target_clones("avx2", "default")))
#else
#define WIDE_LOOPS
#endif

// acc[x] = sums[x] * total: a column sum where the rows in the kernel's reach all agree.
WIDE_LOOPS
void WriteEvenColumnSums(const std::uint16_t* sums, std::uint32_t total, std::size_t len, std::uint32_t* acc)
{
    for (std::size_t x = 0; x < len; ++x) {
        acc[x] = sums[x] * total;
    }
}

// acc[x] += coefficient * (now[x] - was[x]), modulo 2^32.
WIDE_LOOPS
void AddColumnChange(std::uint32_t* acc, const std::uint16_t* now, const std::uint16_t* was, int len,
                     std::uint32_t coefficient)
{
    for (int x = 0; x < len; ++x) {
        acc[x] += coefficient * (static_cast<std::uint32_t>(now[x]) - static_cast<std::uint32_t>(was[x]));
    }
}

// The rounded smoothing: from 1/65536 to the nearest whole value.
WIDE_LOOPS
void RoundColumnSums(const std::uint32_t* acc, std::size_t len, std::uint8_t* out)
{
    for (std::size_t x = 0; x < len; ++x) {
        out[x] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255u, (acc[x] + 32768u) >> 16));
    }
}

WIDE_LOOPS
void WriteEvenRowSums(const std::uint8_t* s, std::uint32_t total, int w, std::uint16_t* out)
{
    const std::uint16_t t = static_cast<std::uint16_t>(total);
    for (int x = 0; x < w; ++x) {
        out[x] = static_cast<std::uint16_t>(s[x] * t);
    }
}

// Scratch space reused from call to call on each thread.
struct Scratch {
    std::vector<std::uint16_t> rowSums;   // h x w weighted row sums
    std::vector<std::uint32_t> colSums;   // h x w weighted sums of those down the columns
};

// The change of value at c (from s[c - 1] to s[c], by d) as seen by the sums around it:
// those to its left read d more in their pixels from c on, those from c on read d less in
// their pixels before c. Sums are kept modulo 2^16: every final sum fits, so the wrapped
// steps on the way leave it exact.
WIDE_LOOPS
void SpreadChange(std::uint16_t* out, int c, int w, int d, const std::uint16_t* after, const std::uint16_t* before,
                  int r)
{
    const int lo = std::max(0, c - r);
    for (int x = lo; x < c; ++x)
        out[x] = static_cast<std::uint16_t>(out[x] + d * after[c - x]);
    const int hi = std::min(w, c + r);
    for (int x = c; x < hi; ++x)
        out[x] = static_cast<std::uint16_t>(out[x] - d * before[x - c]);
}

// Weighted sums of one row, w wide: every sum starts as its own pixel times the total,
// and each change of value along the row corrects the sums within the kernel's reach.
// Pixels beyond the ends repeat the end pixels, so they bring no change.
void WeighRow(const std::uint8_t* s, int w, const Kernel& k, std::uint16_t* out)
{
    WriteEvenRowSums(s, k.total, w, out);
    const int r = static_cast<int>(k.weights.size()) / 2;
    const std::uint16_t* after = k.after.data();
    const std::uint16_t* before = k.before.data();
    int x = 1;
    while (x < w) {
        // Eight equal neighbours at a time over the long even stretches.
        if (x + 8 <= w) {
            std::uint64_t a, b;
            std::memcpy(&a, s + x - 1, 8);
            std::memcpy(&b, s + x, 8);
            if (a == b) {
                x += 8;
                continue;
            }
        }
        if (s[x] != s[x - 1])
            SpreadChange(out, x, w, static_cast<int>(s[x]) - static_cast<int>(s[x - 1]), after, before, r);
        ++x;
    }
}

}

void GaussianBlurMask(const cv::Mat& src, cv::Mat& dst, double sigma)
{
    const Kernel* kernel = src.type() == CV_8UC1 && !src.isSubmatrix() ? &KernelFor(sigma) : nullptr;
    const int n = kernel ? static_cast<int>(kernel->weights.size()) : 0;
    const int w = src.cols, h = src.rows;
    if (n == 0 || w < n || h < n) {
        cv::GaussianBlur(src, dst, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
        return;
    }
    const Kernel& k = *kernel;
    const int r = n / 2;
    thread_local Scratch scratch;
    const std::size_t cols = static_cast<std::size_t>(w);
    const std::size_t area = cols * static_cast<std::size_t>(h);
    scratch.rowSums.resize(area);
    scratch.colSums.resize(area);

    std::uint16_t* sums = scratch.rowSums.data();
    auto sumRow = [&](int y) { return sums + static_cast<std::size_t>(y) * cols; };
    for (int y = 0; y < h; ++y) {
        WeighRow(src.ptr<std::uint8_t>(y), w, k, sumRow(y));
    }

    // Columns, as the rows: every column sum starts as its own row sum times the total,
    // and each change between two rows corrects the sums of the rows within reach, over
    // the stretches of columns where the two rows differ.
    std::uint32_t* acc = scratch.colSums.data();
    auto accRow = [&](int y) { return acc + static_cast<std::size_t>(y) * cols; };
    WriteEvenColumnSums(sums, k.total, area, acc);
    for (int y = 1; y < h; ++y) {
        const std::uint16_t* now = sumRow(y);
        const std::uint16_t* was = sumRow(y - 1);
        int x = 0;
        while (x < w) {
            // Four equal sums at a time over the long even stretches.
            if (x + 4 <= w && std::memcmp(now + x, was + x, 8) == 0) {
                x += 4;
                continue;
            }
            if (now[x] == was[x]) {
                ++x;
                continue;
            }
            // A stretch of differing columns; short gaps of equal ones are taken along.
            int end = x + 1;
            for (int gap = 0; end < w && gap < 8; ++end) {
                gap = now[end] == was[end] ? gap + 1 : 0;
            }
            while (end > x + 1 && now[end - 1] == was[end - 1]) {
                --end;
            }
            const int len = end - x;
            for (int row = std::max(0, y - r); row < y; ++row) {
                AddColumnChange(accRow(row) + x, now + x, was + x, len, k.after[static_cast<std::size_t>(y - row)]);
            }
            const int last = std::min(h, y + r);
            for (int row = y; row < last; ++row) {
                AddColumnChange(accRow(row) + x, now + x, was + x, len,
                                0u - static_cast<std::uint32_t>(k.before[static_cast<std::size_t>(row - y)]));
            }
            x = end;
        }
    }
    dst.create(h, w, CV_8UC1);
    for (int y = 0; y < h; ++y) {
        RoundColumnSums(accRow(y), cols, dst.ptr<std::uint8_t>(y));
    }
}
