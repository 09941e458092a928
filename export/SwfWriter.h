#pragma once
// Writer of uncompressed SWF animations (format version 10) that show filled, outlined
// polygons: on each frame any number of polygons, each defined as a new shape and placed
// at its own depth, or nothing. Coordinates are whole pixels (20 twips each). The movie is
// streamed frame by frame; the file length in the header is written at the end, so memory
// stays that of one polygon whatever the number of frames.

#include <cstdint>
#include <string>
#include <vector>

#include "export/OutputFile.h"

namespace ombrelix {

// One closed polygon: x0, y0, x1, y1, ... in pixels (the last vertex joins the first).
struct SwfPolygon {
    std::vector<int> xy;
    int Count() const { return static_cast<int>(xy.size() / 2); }
};

struct SwfStyle {
    std::uint8_t background[3] = {32, 32, 32};
    int lineWidth = 2;                           // pixels
    std::uint8_t line[4] = {0, 0, 0, 255};       // R, G, B, A
    std::uint8_t fill[4] = {0, 0, 0, 255};
};

// The frame count field is 16 bits wide.
constexpr int kSwfMaxFrames = 65535;
// The longest edge one straight-edge record holds, in pixels along x or y; longer edges
// are written as several collinear pieces.
constexpr int kSwfMaxEdgePixels = 3276;
// Coordinates are kept within what the format's fields can hold.
constexpr int kSwfMaxCoordinate = 50000000;

class SwfWriter {
public:
    // Frame size in pixels, number of frames (at most kSwfMaxFrames) and frame rate.
    void SetMovie(int width, int height, int frameCount, float fps);
    void SetStyle(const SwfStyle& style) { style_ = style; }

    // Starts a movie on the sink: header (its length left open), file attributes and
    // background. False when the frame count cannot be written.
    bool Begin(ByteSink& sink);
    // The next frame with these polygons (none: an empty frame).
    void Frame(const std::vector<SwfPolygon>& polygons);
    // Ends the movie and writes the file length. False when fewer or more frames were
    // given than announced.
    bool Finish();

    // --- The pieces, also for tests ---------------------------------------------------
    // Frame-rate bytes as written: fraction first, then the whole part.
    static void FrameRateBytes(float fps, std::uint8_t& fraction, std::uint8_t& whole);
    // The DefineShape4 body of one polygon with that shape id.
    std::vector<std::uint8_t> ShapeBody(const SwfPolygon& polygon, int shapeId) const;

private:
    void EncodeShape(const SwfPolygon& polygon, int shapeId, std::vector<std::uint8_t>& body) const;
    void PutTagHeader(int code, std::uint32_t length, bool forceLong);
    void PutU8(unsigned v);
    void PutU16(unsigned v);
    void PutU32(std::uint32_t v);

    int width_ = 0;
    int height_ = 0;
    int frameCount_ = 0;
    float fps_ = 25.0f;
    SwfStyle style_;

    ByteSink* sink_ = nullptr;
    std::uint64_t written_ = 0;
    int framesWritten_ = 0;
    int placed_ = 0;             // objects on the display list after the previous frame
    unsigned nextCharacter_ = 1;
    std::vector<std::uint8_t> scratch_;
};

}
