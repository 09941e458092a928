#pragma once
// Writer of the XML description of a project: the media, the layers, then every mask
// polygon frame by frame. One element per line, line-feed ends, UTF-8. Streams to its
// sink, so memory stays that of one polygon.

#include <cstdint>
#include <string>
#include <vector>

#include "export/OutputFile.h"
#include "geometry/Vertex.h"

namespace ombrelix {

struct XmlVideo {
    int width = 0;
    int height = 0;
    int length = 0;     // frames
    float fps = 0.0f;
    std::string file;   // full path of the media file
};

struct XmlLayer {
    int number = 0;     // 1, 2, ... in list order
    int depth = 0;
    std::string name, description, url;
    int red = 0, green = 0, blue = 0;
};

// Text made safe for an XML text node: "&", "<" and ">" become entities, characters
// XML 1.0 does not allow (most control characters, U+FFFE, U+FFFF) and bytes that are
// not UTF-8 are left out.
std::string XmlEscape(const std::string& text);

// A frame rate as a stream writes a float by default: at most six significant digits,
// no trailing zeros ("25", "29.97").
std::string XmlNumber(float value);

class XmlWriter {
public:
    explicit XmlWriter(ByteSink& sink) : sink_(sink) {}

    // Declaration, root, the video element and the start of the layers.
    void Begin(const XmlVideo& video);
    void Layer(const XmlLayer& layer);
    // Ends the layers and starts the masks.
    void BeginMasks();
    // One mask: its layer's number, the frame (from 0) and its polygon, each coordinate
    // rounded to a whole pixel.
    void Mask(int layerNumber, int frame, const std::vector<Vertex>& polygon);
    // Ends the masks and the root.
    void End();

private:
    void Line(const char* tag, const std::string& value);
    void Line(const char* tag, long long value);
    void Put(const std::string& text);

    ByteSink& sink_;
    std::string line_;
};

}
