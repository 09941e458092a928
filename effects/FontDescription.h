#pragma once
// A font as the project file writes it: the text form of a Windows font description,
// its fields joined by ";" in the order of the members of FontDescription below (fifteen
// in all, the face name last). For example "0;-37;0;0;0;700;0;0;0;0;3;2;1;66;Buxton
// Sketch" asks for Buxton Sketch in bold with characters 37 pixels tall.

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
