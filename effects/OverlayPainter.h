#pragma once
// What the overlay effects need of a drawing toolkit: fonts from stored descriptions,
// text measuring and drawing, and image files. The window side implements it with the
// toolkit; tests implement it with simple shapes, so the placing rules are tested
// without a display.

#include <string>

#include <opencv2/core.hpp>

namespace ombrelix {

struct TextExtent {
    int width = 0;
    int height = 0;
    int descent = 0;
};

class OverlayPainter {
public:
    virtual ~OverlayPainter() = default;

    // Takes the font of a stored description (a font the machine lacks is replaced by
    // an installed one) for the next calls.
    virtual void SetFont(const std::string& description) = 0;
    // The current font's size in pixels, and a new one.
    virtual void GetFontPixelSize(int& width, int& height) = 0;
    virtual void SetFontPixelSize(int width, int height) = 0;
    virtual TextExtent MeasureText(const std::string& text) = 0;
    // Draws the glyphs of text (UTF-8) in colour 0x00RRGGBB with the text's top-left
    // corner at (x, y) onto an R, G, B frame; what falls outside the frame is not drawn.
    virtual void DrawText(cv::Mat& frame, const std::string& text, int colour, int x, int y) = 0;
    // Reads an image file as R, G, B or, when it has transparency, R, G, B, A. False
    // when the path names no readable image.
    virtual bool LoadImage(const std::string& path, cv::Mat& image) = 0;
};

}
