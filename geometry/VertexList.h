#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include <opencv2/core/matx.hpp>

#include "geometry/PackedPoints.h"
#include "geometry/Vertex.h"

class LayerBuffer;

// Centre of a mask, as the key-frame interpolation reads it.
struct ObjectExtent {
    float centreX = 0.0f;
    float centreY = 0.0f;
};

// One mask of a layer on a frame: a closed polygon (the last vertex joins the first) in
// frame pixel coordinates, with the display attributes the canvas copies in before
// drawing and a link to the layer's work bitmaps. The bitmap operations act on that
// shared LayerBuffer, so the layer's bitmap holds whichever of its masks was filled or
// painted last; whoever needs the bitmap of a particular mask fills it first.
//
// A polygon read from a project file may stay packed (PackedPoints) until its vertices
// are first used; reading them unpacks it, so even reading a list counts as using it.
// A list and its buffer must not be used from two threads at once.
class VertexList {
public:
    // Size of every mask bitmap (the frame size), set when media is opened.
    static int frameWidth;
    static int frameHeight;
    // A paint or wand stroke is in progress: FillMask leaves the bitmap alone.
    static bool painting;

    // Empty polygon of layer objectId.
    VertexList(int objectId, LayerBuffer* buffer);
    // Copy of src's vertices (flags cleared), pen point, contour count and layer id;
    // the colour and the display flags are not copied.
    VertexList(LayerBuffer* buffer, const VertexList& src);
    // n vertices from n (x, y) pairs.
    VertexList(LayerBuffer* buffer, const float* xy, int n);
    // The packed vertices, unpacked when first used.
    VertexList(LayerBuffer* buffer, PackedPoints points);
    // No vertex; the layer's mask bitmap := the frame-size bytes given.
    VertexList(LayerBuffer* buffer, const std::uint8_t* maskBytes);
    // No vertex; the mask bitmap := a filled rectangle with corners (x1, y1), (x2, y2),
    // or a filled ellipse centred at (x1, y1) through the box corner (x2, y2).
    VertexList(LayerBuffer* buffer, bool ellipse, float x1, float y1, float x2, float y2);
    // The paint canvas: no vertex; both paint canvases and the mask cleared, and a
    // painting action started.
    explicit VertexList(LayerBuffer* buffer);

    VertexList(const VertexList&) = default;
    VertexList& operator=(const VertexList&) = default;
    VertexList(VertexList&&) = default;
    VertexList& operator=(VertexList&&) = default;
    ~VertexList() = default;

    // --- The vertices ---------------------------------------------------------------
    // The count needs no unpacking.
    int GetCount() const { return packed_.Empty() ? static_cast<int>(vertices_.size()) : packed_.Count(); }
    bool IsEmpty() const { return GetCount() == 0; }
    Vertex& operator[](int i) { return Points()[static_cast<std::size_t>(i)]; }
    const Vertex& operator[](int i) const { return Points()[static_cast<std::size_t>(i)]; }
    std::vector<Vertex>::iterator begin() { return Points().begin(); }
    std::vector<Vertex>::iterator end() { return Points().end(); }
    std::vector<Vertex>::const_iterator begin() const { return Points().begin(); }
    std::vector<Vertex>::const_iterator end() const { return Points().end(); }
    const std::vector<Vertex>& Vertices() const { return Points(); }
    // True while the vertices are still packed (nothing has used them yet).
    bool IsPacked() const { return !packed_.Empty(); }
    // Appends a vertex with both flags clear.
    void Append(float x, float y)
    {
        Points().emplace_back(x, y);
        if (!flags_.empty())
            flags_.push_back(0);
    }
    // Removes every vertex.
    void Clear()
    {
        packed_.Reset();
        vertices_.clear();
        flags_.clear();
    }

    // --- Flags of the vertex tools ---------------------------------------------------
    // The vertices the tools act on (selected) and the one under the pointer (hot). Only
    // a polygon being edited carries any; every operation that creates a vertex or copies
    // one into a list leaves its flags clear. i must be a vertex of the list.
    bool IsSelected(int i) const { return FlagsOf(i) & kSelectedFlag; }
    bool IsHot(int i) const { return FlagsOf(i) & kHotFlag; }
    void SetSelected(int i, bool on) { SetFlag(i, kSelectedFlag, on); }
    void SetHot(int i, bool on) { SetFlag(i, kHotFlag, on); }
    // Clears the hot flag of every vertex.
    void ClearHot();
    // Position of a vertex of this list (as FindNearestVertex returns it), -1 for another.
    int IndexOf(const Vertex* v) const;

    // --- Layer and display attributes -------------------------------------------------
    void SetObjectId(int id) { objectId = id; }
    int GetObjectId() const { return objectId; }
    void SetColour(int r, int g, int b) { red = r; green = g; blue = b; }
    void GetColour(int& r, int& g, int& b) const { r = red; g = green; b = blue; }

    // --- Geometry (W, H = frameWidth, frameHeight) ------------------------------------
    // Rounded inclusive bounds of the vertices; {0, 0, 0, 0} for an empty list.
    BoundingBox GetBoundingBox() const;
    // Centre of the bounding box, each sum halved in integer arithmetic.
    void GetBoxCentre(float& cx, float& cy) const;
    void Translate(float dx, float dy);
    // Scales about (cx, cy) unless the result would collapse to a single column or row.
    void ScaleAbout(float sx, float sy, float cx, float cy);
    void Rotate(float radians, float cx, float cy);
    // x' = m00 x + m01 y + m02, y' = m10 x + m11 y + m12.
    void ApplyAffine(const cv::Matx23f& m);
    // Moves the polygon so that its bounding box is centred in the frame.
    void CenterInFrame();
    // Every coordinate rounded to its pixel.
    void RoundVertices();
    // Makes the polygon run counter-clockwise as seen on screen (y down): reverses the
    // coordinates when the signed area sum is not positive.
    void NormalizeOrientation();
    // The (x, y) pairs in list order, 2 * GetCount() floats.
    std::vector<float> ToPointArray() const;
    // Appends copies of src's vertices, flags cleared.
    void AppendCopies(const VertexList& src);
    // Selects only the vertex nearest to (x, y) and returns it; null when empty.
    // The pointer is valid until the list changes.
    Vertex* SelectNearestVertex(float x, float y);
    // The nearest vertex, no flag changed; null when empty, hidden or locked, or when
    // withinRadius is set and its (truncated) distance is not below radius.
    Vertex* FindNearestVertex(bool withinRadius, int radius, float x, float y);
    // Selects exactly the vertices inside the rectangle (corners in any order, inclusive).
    void SelectInRect(float x1, float y1, float x2, float y2);
    void SelectAllVertices();
    void DeselectAllVertices();
    // Removes the selected vertices; when fewer than three remain, removes all.
    // Returns the number left (0 or at least 3).
    int DeleteSelectedVertices();
    // Inserts (x, y) into the nearest edge as the only selected vertex. Returns false,
    // changing nothing, when no edge lies near enough (an empty or one-point polygon,
    // or a point farther than W + H from every edge pixel).
    bool InsertVertex(float x, float y);

    // --- Mask bitmaps (in the layer's LayerBuffer) ---------------------------------------
    // The mask bitmap := the frame-size bytes given (then loaded); vertices untouched.
    void SetMaskBytes(const std::uint8_t* bytes);
    // Polygon to bitmap; nothing while painting or when the list has no vertex.
    void FillMask();
    // Outer contour of the mask image into the buffer's contour points; true when it
    // has more than 9 points.
    bool ExtractContour();
    // Bitmap to polygon (outer contour simplified with that epsilon); true when the
    // new polygon has more than 2 vertices. An outline so ragged that it would keep more
    // than kMaxVertices points is simplified further until it fits, so every polygon made
    // from a mask can be stored and read back.
    bool PolygonFromMask(float epsilon);
    // Most vertices a stored mask polygon may have; a project file holding more is
    // refused when it is read.
    static constexpr int kMaxVertices = 9999;
    // A polygon of more vertices than that is simplified, ever more coarsely, until it
    // fits (never below three vertices); true when it changed.
    bool FitVertexLimit();
    // Moves every coordinate into the band a project file keeps; true when one moved.
    bool ClampToBand(const StoredBand& band);
    // Whether the mask bitmap is exactly the fill of the polygon (false without a bitmap),
    // so that a paint that left the region as it was can keep the polygon it had.
    bool MaskIsPolygonFill() const;
    // Keeps only the largest region of the mask, holes filled; returns its area and
    // ends the painting action.
    int KeepLargestRegion();
    // Grow or shrink the mask by about two pixels and rebuild the polygon.
    bool Dilate();
    bool Erode();
    // Smooths the outline with a Gaussian of that sigma and rebuilds the polygon.
    bool SmoothMask(float epsilon, int sigma);
    // Lines of value 255 (paint) or 0 (erase) from the pen point to (x, y).
    void PaintStroke(int thickness, float x, float y);
    void EraseStroke(int thickness, float x, float y);
    // Filled shapes of value 0 (erase) or 255 added to the current mask.
    void PaintRectangle(bool erase, float x1, float y1, float x2, float y2);
    void PaintEllipse(bool erase, float cx, float cy, float x2, float y2);
    // Centre of the mask (see the interpolation).
    ObjectExtent GetExtent();

    // --- Fields ----------------------------------------------------------------------
    float penX = 0.0f;                // end of the last paint stroke
    float penY = 0.0f;
    LayerBuffer* buffer = nullptr;    // the layer's work bitmaps; not owned
    int contourCount = 0;             // points the last contour extraction produced
    int red = 0;                      // display colour, written before drawing
    int green = 0;
    int blue = 0;
    bool locked = false;              // copies of the layer's flags
    bool hidden = false;
    int objectId = -1;                // the layer; also the key of its buffer

private:
    static constexpr std::uint8_t kSelectedFlag = 1;
    static constexpr std::uint8_t kHotFlag = 2;
    std::uint8_t FlagsOf(int i) const
    {
        return static_cast<std::size_t>(i) < flags_.size() ? flags_[static_cast<std::size_t>(i)] : 0;
    }
    void SetFlag(int i, std::uint8_t flag, bool on);
    void ClearFlags(std::uint8_t flag);

    // The vertices, unpacked first when they are still packed. Every use of the vertices
    // goes through these.
    std::vector<Vertex>& Points()
    {
        Unpack();
        return vertices_;
    }
    const std::vector<Vertex>& Points() const
    {
        Unpack();
        return vertices_;
    }
    void Unpack() const
    {
        if (!packed_.Empty())
            UnpackNow();
    }
    void UnpackNow() const;

    void StrokeLine(int thickness, float x, float y, int value);
    void PaintShape(bool ellipse, bool erase, float x1, float y1, float x2, float y2);

    // Unpacking changes how the vertices are held, not what they are: both are mutable.
    mutable std::vector<Vertex> vertices_;
    mutable PackedPoints packed_;
    // One byte of flags per vertex, or empty while no vertex has a flag set.
    std::vector<std::uint8_t> flags_;
};
