#pragma once
// Interpolation span between two key masks of a layer: every frame strictly between the
// left key frame L and the right key frame R gets the left polygon moved part of the way
// toward the right one. The vertices of the two polygons are paired once, when the span
// is built: the vertex counts are equalised by inserting vertices where the shapes differ
// most, and the cyclic pairing with the least total squared distance wins.

#include <utility>
#include <vector>

#include "geometry/VertexList.h"
#include "model/MaskCentre.h"
#include "model/VertexMatching.h"

class LayerBuffer;
class LayerBufferSet;

namespace ombrelix {

class KeyframeInterpolation {
public:
    // Builds the span from the left key polygon `first` on firstFrame to the right key
    // polygon `second` on secondFrame. Both keys are only read: the span works on its
    // own copy of the left polygon, so the keys keep the shapes the user drew. `buffers`
    // supplies the layer's work bitmaps (may be null). A span with an empty key yields
    // empty in-between polygons.
    KeyframeInterpolation(int objectId, const VertexList* first, const VertexList* second, int firstFrame,
                          int secondFrame, LayerBufferSet* buffers);
    ~KeyframeInterpolation();

    KeyframeInterpolation(const KeyframeInterpolation&) = delete;
    KeyframeInterpolation& operator=(const KeyframeInterpolation&) = delete;

    // Makes `work` the polygon of that frame (frames outside L..R are taken as L or R).
    void Evaluate(int frame);

    int objectId;
    int firstFrame;    // L
    int secondFrame;   // R
    // The span's copy of the left key polygon, simplified and with the vertices added
    // to pair it with the right one.
    VertexList first;
    // The polygon of the frame evaluated last: the polygon of every in-between mask.
    VertexList* work;
    // One (dx, dy) per vertex of `first`, toward its partner in the right polygon.
    std::vector<std::pair<float, float>> displacements;
};

// --- Polygon operations of the interpolation ---------------------------------------------
// (The centre of a key shape is in MaskCentre.h, the vertex insertion in VertexMatching.h.)

// Removes near-duplicate and nearly collinear vertices of a closed polygon (lists of
// fewer than 5 vertices are left alone; never leaves fewer than 3 vertices).
void SimplifyPolygon(VertexList& polygon);

// Displacements from each vertex of `source` to its partner in `right` (same count), for
// the cyclic shift with the least total squared distance (the smallest shift on ties).
std::vector<std::pair<float, float>> ComputeDisplacements(const VertexList& right, const VertexList& source);

// vertex i += t * displacement i, then every coordinate rounded to its pixel.
void ApplyInterpolation(VertexList& polygon, const std::vector<std::pair<float, float>>& displacements, float t);

}
