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

// The coordinates a project file keeps a mask polygon in: one frame size around a
// width x height frame on every side (x from -width to 2 width, y from -height to
// 2 height, bounds included). Whatever the tools make is held inside it, so that what
// the canvas shows is what the file stores.
struct StoredBand {
    float minX = 0.0f;
    float minY = 0.0f;
    float maxX = 0.0f;
    float maxY = 0.0f;

    StoredBand(int width, int height)
        : minX(-static_cast<float>(width)), minY(-static_cast<float>(height)), maxX(2.0f * static_cast<float>(width)),
          maxY(2.0f * static_cast<float>(height))
    {
    }
    // False for NaN as well.
    bool Contains(float x, float y) const { return x >= minX && x <= maxX && y >= minY && y <= maxY; }
    float ClampX(float x) const { return x < minX ? minX : (x > maxX ? maxX : (x == x ? x : 0.0f)); }
    float ClampY(float y) const { return y < minY ? minY : (y > maxY ? maxY : (y == y ? y : 0.0f)); }
};
