#pragma once
// Gaussian smoothing of a mask image, byte for byte the result of
//     cv::GaussianBlur(src, dst, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE)
// on an 8-bit one-channel image, at a cost that follows the length of the mask's edges
// rather than its area.
//
// OpenCV smooths 8-bit images in fixed point: each row is weighed with the integer
// kernel k (weights in 1/256), then each column of those sums with k again, and the
// result is rounded from 1/65536. Every sum is exact, so it can be formed in any order.
// Here each sum starts as its own pixel times the kernel's total (its value where every
// pixel it reads agrees) and each change of value along a row, then between two rows of
// row sums, corrects the sums within the kernel's reach by the change times the weight of
// the pixels past it. A mask changes value only along its edges, so the work follows
// their length rather than the area times the kernel's width.
//
// The integer kernel is read back from OpenCV itself (once per sigma and thread, by
// smoothing a single bright pixel), so both always use the same weights. Images smaller
// than the kernel, other types and sigmas whose weights cannot be read back exactly go
// to cv::GaussianBlur. dst may be src.

#include <opencv2/core.hpp>

void GaussianBlurMask(const cv::Mat& src, cv::Mat& dst, double sigma);
