#pragma once

// One corner of a mask polygon, in frame pixel coordinates (origin top left, y down).
// Coordinates may lie outside the frame. A vertex is the two coordinates alone: a long
// project holds hundreds of millions of them. The vertex tools' flags (selected, under
// the pointer) belong to the polygon being edited (VertexList::IsSelected, IsHot).
struct Vertex {
    float x = 0.0f;
    float y = 0.0f;

    Vertex() = default;
    Vertex(float px, float py) : x(px), y(py) {}
};
static_assert(sizeof(Vertex) == 2 * sizeof(float), "a stored vertex is its two coordinates");

// Inclusive bounds of a polygon, in this order: xMin, yMin, yMax, xMax.
// Width is xMax - xMin + 1, height yMax - yMin + 1.
struct BoundingBox {
    int xMin = 0;
    int yMin = 0;
    int yMax = 0;
    int xMax = 0;
};

// A frame coordinate rounded to a pixel: the integer part, toward zero, of (v + 0.5)
// computed in double precision (3.5 -> 4, -1.2 -> 0, -1.6 -> -1). Values beyond the
// int range saturate and NaN gives 0, so no coordinate can overflow a conversion.
int RoundCoordinate(double v);

// The integer part of v toward zero, saturated to the int range (NaN gives 0).
int TruncateCoordinate(double v);
