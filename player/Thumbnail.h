#pragma once
#include <cstdint>
#include <memory>

#include <opencv2/core.hpp>

#include "geometry/Vertex.h"

namespace ombrelix {

inline constexpr int kThumbSide = 230;

// Target size of a box fitted into kThumbSide x kThumbSide keeping its aspect (integer
// division); a box that already fits keeps its size. No side is ever below 1 pixel.
cv::Size ThumbnailTargetSize(int boxWidth, int boxHeight);

// The layer thumbnail: the box (inclusive, xMin, yMin, yMax, xMax) of the packed RGB
// frame, clipped to the frame, scaled to fit kThumbSide x kThumbSide (bilinear) and
// centred on a square of the background colour. Null when the box lies wholly outside
// the frame. The result holds kThumbSide * kThumbSide * 3 bytes.
std::unique_ptr<std::uint8_t[]> MakeThumbnail(const std::uint8_t* rgb, int frameWidth, int frameHeight,
                                              const BoundingBox& box, std::uint8_t bgRed,
                                              std::uint8_t bgGreen, std::uint8_t bgBlue);

// The mask of a drawing imported from an image (black drawing on white paper): the RGB
// picture is turned grey, scaled (bicubic) to fit the frame with a 10-pixel border when
// it is as large as the frame on either side, laid at the top-left corner of a white
// frame-size image and thresholded (grey above 245 -> 0, else 255). Returns frame-size
// bytes; empty for an empty picture or frame.
std::vector<std::uint8_t> ImportedMaskBytes(const cv::Mat& rgb, int frameWidth, int frameHeight);

// Pictures larger than this are not imported (side in pixels, and pixel count).
inline constexpr int kMaxImportSide = 16384;
inline constexpr long long kMaxImportPixels = 64LL * 1024 * 1024;
bool IsImportablePicture(int width, int height);

// The polygon of the largest region of a frame-size mask, its holes filled, as the
// import keeps it; fewer than 3 vertices when there is nothing usable.
std::vector<Vertex> ImportedOutline(const std::vector<std::uint8_t>& maskBytes, int frameWidth, int frameHeight);

}
