#pragma once
#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

namespace ombrelix {

// A soft alpha matte with un-mixed foreground colours from one layer's hard mask.
//
// In a band of `radius` pixels around the mask's border, each pixel's opacity is
// estimated from the colours of the nearby inside and outside pixels along the border's
// normals, an arctangent edge profile is fitted along each normal, the colours are
// corrected by the compositing equation, and what is left is filled and smoothed along
// the border. Away from the border the alpha is 1 inside and 0 outside.
//
// rgb: width x height x 3 bytes (R, G, B, rows packed); mask: width x height bytes, 255
// inside, anything else outside; radius at least 1. alpha (width x height floats, all
// within 0..1) and foreground (width x height x 3 bytes) are allocated by the caller and
// fully written: the foreground is the estimated object colour, the frame's colour
// inside, and (0, 255, 0) on the background that no normal line reached.
//
// Plain loops on the calling thread; touches nothing but its outputs.
void computeSoftMatte(const std::uint8_t* rgb, const std::uint8_t* mask, int width, int height, int radius,
                      float* alpha, std::uint8_t* foreground);

// The border the matte follows: the outside pixels next to the inside (4-neighbours),
// thinned to single-pixel chains and traced in raster order. Exposed for tests.
std::vector<cv::Point> softMatteContour(const std::uint8_t* mask, int width, int height);

}
