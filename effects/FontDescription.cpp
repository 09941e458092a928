/*
 * Converts between the stored font text and FontDescription. ParseFontDescription reads the
 * fourteen numeric fields in member order and takes the rest as the face name.
 * FormatFontDescription writes the same fields in the same order. Family decodes the generic
 * family from pitchAndFamily.
 */
#include "effects/FontDescription.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace ombrelix {

FontFamily FontDescription::Family() const
{
    // Only bits 4 to 7 count, so 34 (0x22) gives 2, Swiss, and 66 (0x42) gives 4, Script. Codes 0
    // and 6 to 15 give Any.
    switch ((pitchAndFamily >> 4) & 15) {
    case 1: return FontFamily::Roman;
    case 2: return FontFamily::Swiss;
    case 3: return FontFamily::Modern;
    case 4: return FontFamily::Script;
    case 5: return FontFamily::Decorative;
    default: return FontFamily::Any;
    }
}

bool ParseFontDescription(const std::string& text, FontDescription& out)
{
    std::vector<long> numbers;
    std::size_t pos = 0;
    // Each of the fourteen numbers must end at a ";" and be non-empty, so a missing separator or
    // an empty field rejects the text. The face name after them is not checked and may itself hold
    // ";".
    for (int field = 0; field < 14; ++field) {
        const std::size_t sep = text.find(';', pos);
        if (sep == std::string::npos || sep == pos)
            return false;
        const std::string token = text.substr(pos, sep - pos);
        char* end = nullptr;
        errno = 0;
        // strtol skips leading blanks. Any other character left in the token, an overflow of long
        // (errno), or a value past ±1000000 rejects it, so the int casts below always fit.
        const long v = std::strtol(token.c_str(), &end, 10);
        if (errno != 0 || *end != '\0' || v < -1000000 || v > 1000000)
            return false;
        numbers.push_back(v);
        pos = sep + 1;
    }
    FontDescription f;
    f.version = static_cast<int>(numbers[0]);
    f.height = static_cast<int>(numbers[1]);
    f.width = static_cast<int>(numbers[2]);
    f.escapement = static_cast<int>(numbers[3]);
    f.orientation = static_cast<int>(numbers[4]);
    f.weight = static_cast<int>(numbers[5]);
    f.italic = numbers[6] != 0;
    f.underline = numbers[7] != 0;
    f.strikeOut = numbers[8] != 0;
    f.charSet = static_cast<int>(numbers[9]);
    f.outPrecision = static_cast<int>(numbers[10]);
    f.clipPrecision = static_cast<int>(numbers[11]);
    f.quality = static_cast<int>(numbers[12]);
    f.pitchAndFamily = static_cast<int>(numbers[13]);
    f.faceName = text.substr(pos);
    // Every rejection returns before this point, so out changes only on success.
    out = f;
    return true;
}

std::string FormatFontDescription(const FontDescription& f)
{
    std::string s;
    // The flags are written as 1 or 0, in the order the parser reads them.
    for (int v : {f.version, f.height, f.width, f.escapement, f.orientation, f.weight, f.italic ? 1 : 0,
                  f.underline ? 1 : 0, f.strikeOut ? 1 : 0, f.charSet, f.outPrecision, f.clipPrecision, f.quality,
                  f.pitchAndFamily}) {
        s += std::to_string(v);
        s += ';';
    }
    s += f.faceName;
    return s;
}

}
