#pragma once
#include <cstdint>

namespace ombrelix::videoio {

// Packed RGB24 to planar YUV 4:2:0 of the same size, in the studio range of ITU-R BT.601
// with the scaler's coefficients: each luma sample within one level of what the bicubic
// scaler gives, each chroma sample from the mean of its 2 x 2 square. Several times
// faster than the scaler, which has no direct path for this pair of formats. width and
// height are even; rows are rgbLine and lines[i] bytes apart.
void RgbToYuv420(const std::uint8_t* rgb, int rgbLine, int width, int height, std::uint8_t* const planes[3],
                 const int lines[3]);

}
