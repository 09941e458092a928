#pragma once
#include <cstdint>

#include <opencv2/core.hpp>

// Frame and mask helpers shared by the mask operations, the canvas, the trackers and the
// renderers. Images are cv::Mat of 8-bit channels whose rows may be padded (a Mat over a
// region of a larger image); packed buffers hold width * channels bytes per row with no
// gap between rows.

// Copies the image's rows into a packed buffer; returns the image.
const cv::Mat& copyImageToBuffer(const cv::Mat& image, std::uint8_t* buffer);

// Copies a packed buffer into the image's rows (the image keeps its size and type);
// returns the image.
cv::Mat& copyBufferToImage(const std::uint8_t* buffer, cv::Mat& image);

// A new image of (width + left + right) x (height + top + bottom) with the source at
// (left, top) and zeros around it. Negative margins count as 0.
cv::Mat padImage(const cv::Mat& src, int top, int bottom, int left, int right);

// Keeps the largest region of a one-channel mask (non-zero = inside). `out` becomes an
// 8-bit image of the mask's size holding 255 on that region with its holes filled (the
// inside of its outer boundary) and 0 elsewhere; the result is the number of 255
// pixels. The region enclosing most pixels wins (on a tie, the one a row-by-row scan meets
// first); any number
// of regions takes part. An empty mask gives 0 and an all-zero `out`. The mask is
// scratch; `out` may be the mask itself.
int selectLargestRegion(cv::Mat& mask, cv::Mat& out);
