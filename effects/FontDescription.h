#pragma once
// Fonts as project files store them: the fifteen ";"-separated fields of a Windows font
// description (format version, height, width, escapement, orientation, weight, italic,
// underline, strike-out, character set, output precision, clipping precision, quality,
// pitch and family, face name). "0;-37;0;0;0;700;0;0;0;0;3;2;1;66;Buxton Sketch" is a
// bold "Buxton Sketch" 37 pixels high.

#include <string>

namespace ombrelix {

// Generic families of the pitch-and-family field's upper four bits.
enum class FontFamily { Any, Roman, Swiss, Modern, Script, Decorative };

struct FontDescription {
    int version = 0;
    int height = -16;          // negative: the character height in pixels
    int width = 0;
    int escapement = 0;
    int orientation = 0;
    int weight = 400;          // 400 normal, 700 bold
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int charSet = 0;
    int outPrecision = 3;
    int clipPrecision = 2;
    int quality = 1;
    int pitchAndFamily = 34;
    std::string faceName;

    // The character height in pixels (the height's magnitude).
    int PixelHeight() const { return height < 0 ? -height : height; }
    FontFamily Family() const;
};

// Reads a description; false (and out untouched) unless it has the fifteen fields with
// whole numbers in the first fourteen. The face name is everything after the fourteenth
// ";".
bool ParseFontDescription(const std::string& text, FontDescription& out);

// The fifteen-field text of a description.
std::string FormatFontDescription(const FontDescription& font);

}
