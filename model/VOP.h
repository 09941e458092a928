#pragma once
// One layer's mask on one frame, as the layer's frame store holds it.

#include "geometry/VertexList.h"

namespace ombrelix {

class KeyframeInterpolation;
class VO;

// One layer's mask on one frame. A key mask owns its polygon; an interpolated mask
// shows its span's work polygon.
struct VOP {
    VOP(VO* layer, int frame, int layerId, VertexList* polygon);
    ~VOP();
    VOP(const VOP&) = delete;
    VOP& operator=(const VOP&) = delete;

    // Replaces the polygon of a key mask, destroying the previous one (replay of the
    // journal). Ignored for an interpolated mask, whose polygon belongs to its span.
    void SetPolygon(VertexList* polygon);

    VO* vo;
    int frame;
    int layerId;
    VertexList* polygon;
    KeyframeInterpolation* span = nullptr;  // the span of an interpolated mask
    bool interpolated = false;
    bool spanStart = false;                 // left key of a span
    bool spanEnd = false;                   // right key of a span
    int depth = 0;                          // refreshed by the per-frame queries
};

}
