#pragma once
// The arithmetic of the canvas's editing tools, free of any window: distances, the Shift
// square rule, the pick radius, the move box's handles and the resize factors, the
// rotation step, the body-drag step and the magic-wand fill.

#include <cstdint>

#include <opencv2/core.hpp>

#include "geometry/Vertex.h"

namespace ombrelix {

struct FloatPoint {
    float x = 0.0f;
    float y = 0.0f;
};

// Distance between two points with each coordinate difference first truncated to an
// integer: sqrt(dx^2 + dy^2).
float PointDistance(float x1, float y1, float x2, float y2);

// The corner of a rectangle or ellipse drag from (sx, sy) to (ex, ey) with Shift held:
// the pointer's x, and a y as far from the start as x, on the pointer's side (level with
// the start: below when moving right, above when moving left).
FloatPoint ApplySquareRule(float sx, float sy, float ex, float ey);

// Radius in frame pixels within which a click closes a polygon, and the whole-pixel radius
// within which a vertex is picked, for a hot radius in screen pixels at that zoom.
float ClosingRadius(int vertexHotRadius, double zoom);
int PickRadius(int vertexHotRadius, double zoom);

// The move box's handles. Kinds: 0 top-right and bottom-left corners, 1 top-left and
// bottom-right corners, 2 top and bottom middles, 3 left and right middles, 4 none.
enum HandleKind : int {
    HANDLE_NE_SW = 0,
    HANDLE_NW_SE = 1,
    HANDLE_N_S = 2,
    HANDLE_W_E = 3,
    HANDLE_NONE = 4,
};

struct HandleHit {
    int order = 0;            // 1..8 in the order the handles are tried; 0 none
    int kind = HANDLE_NONE;
    FloatPoint anchor;        // the fixed point of a resize from that handle
};

// The first handle of the box within 4 screen pixels of the frame point (x, y).
HandleHit HitHandle(const BoundingBox& box, float x, float y, double zoom);
// Every handle within reach of the point: bit (order - 1) for each.
unsigned HandlesUnder(const BoundingBox& box, float x, float y, double zoom);

// Scale factors of one resize step by a handle of that kind about the anchor, from the
// previous pointer (lastX, lastY) to (x, y). False when the step scales nothing (the
// previous pointer lies in the anchor's column or row, as the kind needs).
bool ResizeFactors(int kind, bool shift, FloatPoint anchor, FloatPoint last, float x, float y, float& sx,
                   float& sy);

// The angle between the directions from the centre to two points, from their truncated
// coordinate differences (radians, not signed).
double RotationStepAngle(float cx, float cy, float x1, float y1, float x2, float y2);
// An angle truncated to a whole multiple of pi / 3600 (0.05 degrees).
double QuantiseRotation(double radians);

// One pointer move of a rotation about (cx, cy) from the last applied position.
struct RotationStep {
    bool ignored = true;     // too small a move: nothing happens, the last position stays
    bool nearCentre = false; // too close to the centre: only the last position moves
    double angle = 0.0;      // the quantised, signed step (clockwise on screen positive)
};
RotationStep ComputeRotationStep(float cx, float cy, float lastX, float lastY, float x, float y);

// Whole frame pixels a body drag moves for a pointer move of delta screen pixels: half a
// frame pixel counts away from zero.
int DragPixels(int delta, double zoom);

// The smallest box holding some vertices (their exact coordinates).
struct VertexSpan {
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
    bool empty = true;
    void Add(const Vertex& v);
};

// The whole-pixel shift nearest to `shift` that keeps coordinates spanning low .. high
// within bandLow .. bandHigh; a span already reaching outside may move back in or stay,
// never go further out.
int BandLimitedShift(int shift, float low, float high, float bandLow, float bandHigh);

// The flood fill's work mask, kept from one fill to the next (only the part the last
// fill marked is cleared again).
struct WandScratch {
    cv::Mat mask;        // (H + 2) x (W + 2)
    cv::Rect marked;     // the part of the frame the last fill marked
};

// One fill of the magic wand from the seed over a packed RGB frame: the 4-connected
// pixels whose channels all lie within sensitivity of the seed's, compared as if every
// channel had first been lowered by one with saturation (so 0 and 1 count as equal).
// smooth: the frame is smoothed by a 3 x 3 Gaussian first. The result is a frame-size view
// into the scratch mask, 255 where filled, else 0; filledBox receives the box of the
// filled pixels (empty when nothing was filled).
cv::Mat WandFill(const std::uint8_t* rgb, int width, int height, int seedX, int seedY, int sensitivity,
                 bool smooth, WandScratch& scratch, cv::Rect* filledBox = nullptr);

}
