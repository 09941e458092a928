#pragma once
// The centre of a key polygon, the point the interpolation lays the two key shapes over
// each other by.

#include "geometry/VertexList.h"

namespace ombrelix {

// Centre of a key polygon: inside the frame, the centroid of its filled mask (of the
// smallest region should the fill fall apart); otherwise its bounding-box centre. The
// layer's own bitmap is not touched.
void MaskCentre(const VertexList& polygon, float& cx, float& cy);

}
