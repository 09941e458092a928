#pragma once
// The two displays of the selected layer's soft matte, which no control selects: the
// un-mixed object colours over a blue background (4), or the matte as a grey image (8).

#include <cstdint>
#include <vector>

class VertexList;

namespace ombrelix {

enum SoftMatteDisplay : int {
    DISPLAY_SOFT_MATTE_OVER_BLUE = 4,
    DISPLAY_SOFT_MATTE_GREY = 8,
};

inline bool IsSoftMatteDisplay(int mode)
{
    return mode == DISPLAY_SOFT_MATTE_OVER_BLUE || mode == DISPLAY_SOFT_MATTE_GREY;
}

// Writes display (packed RGB, width x height) for mode 4 or 8 from the frame and the
// selected polygon; a null polygon (no visible mask selected) gives a blue frame in mode
// 4 and a black one in mode 8. The polygon is filled into a bitmap of its own, so a
// stale layer bitmap is never read.
void ComposeSoftMatte(int mode, const std::uint8_t* frameRgb, const VertexList* polygon, int width, int height,
                      std::uint8_t* display);

}
