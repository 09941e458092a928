/*
 * Builds toolkit fonts from stored descriptions and writes them back. Reading converts the pixel
 * height to points at 96 dpi and takes the stored face if this machine has it. Otherwise it uses
 * the first installed substitute of the description's generic family, and failing that only the
 * toolkit family. Writing reverses the height conversion and maps the toolkit family back to a
 * pitch-and-family code. Lookups of installed faces are cached for the life of the process.
 */
#include "effects/NativeFont.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include <wx/fontenum.h>
#include <wx/settings.h>

#include "effects/FontDescription.h"

namespace ombrelix {
namespace {

// At 96 dpi a pixel is 0.75 point, so 16 pixels are 12 points.
constexpr double kDescriptionDpi = 96.0;

bool FaceInstalled(const std::string& face)
{
    if (face.empty())
        return false;
    // Each face is asked of the enumerator once, and its answer is kept, false included. The empty
    // name is never asked.
    static std::map<std::string, bool> known;
    auto it = known.find(face);
    if (it == known.end())
        it = known.emplace(face, wxFontEnumerator::IsValidFacename(wxString::FromUTF8(face))).first;
    return it->second;
}

// Installed faces that stand in for a missing one of each generic family, best first.
const std::vector<std::string>& Substitutes(FontFamily family)
{
    static const std::vector<std::string> roman = {"DejaVu Serif", "Nimbus Roman", "Liberation Serif", "Serif"};
    static const std::vector<std::string> swiss = {"DejaVu Sans", "Nimbus Sans", "Liberation Sans", "Sans"};
    static const std::vector<std::string> modern = {"DejaVu Sans Mono", "Nimbus Mono PS", "Liberation Mono",
                                                    "Monospace"};
    static const std::vector<std::string> script = {"Z003", "URW Chancery L", "DejaVu Serif", "Serif"};
    switch (family) {
    case FontFamily::Roman: return roman;
    case FontFamily::Modern: return modern;
    case FontFamily::Script: return script;
    // Swiss stands in for Decorative and Any as well as for Swiss.
    default: return swiss;
    }
}

wxFontFamily ToolkitFamily(FontFamily family)
{
    switch (family) {
    case FontFamily::Roman: return wxFONTFAMILY_ROMAN;
    case FontFamily::Swiss: return wxFONTFAMILY_SWISS;
    case FontFamily::Modern: return wxFONTFAMILY_MODERN;
    case FontFamily::Script: return wxFONTFAMILY_SCRIPT;
    case FontFamily::Decorative: return wxFONTFAMILY_DECORATIVE;
    default: return wxFONTFAMILY_DEFAULT;
    }
}

// The upper four bits hold the family code that Family() reads back (0x22 gives 2, Swiss). The
// lower four bits mark fixed (1) or variable (2) pitch. Modern and teletype both give 0x31; other
// families give 0, which reads back as Any.
int PitchAndFamily(const wxFont& font)
{
    switch (font.GetFamily()) {
    case wxFONTFAMILY_ROMAN: return 0x12;
    case wxFONTFAMILY_SWISS: return 0x22;
    case wxFONTFAMILY_MODERN:
    case wxFONTFAMILY_TELETYPE: return 0x31;
    case wxFONTFAMILY_SCRIPT: return 0x42;
    case wxFONTFAMILY_DECORATIVE: return 0x52;
    default: return 0;
    }
}

}

wxFont FontFromDescription(const std::string& description)
{
    FontDescription d;
    // A height of zero, positive or negative, counts as unreadable.
    if (!ParseFontDescription(description, d) || d.PixelHeight() == 0)
        return *wxNORMAL_FONT;
    // For example, height -37 gives 37 * 72 / 96 = 27.75 points.
    const double points = d.PixelHeight() * 72.0 / kDescriptionDpi;
    wxFontInfo info(static_cast<float>(points));
    std::string face = FaceInstalled(d.faceName) ? d.faceName : std::string();
    // Once face is set, the && short-circuits, so only the first installed substitute is taken and
    // no further faces are looked up.
    for (const std::string& substitute : Substitutes(d.Family()))
        if (face.empty() && FaceInstalled(substitute))
            face = substitute;
    if (!face.empty())
        info.FaceName(wxString::FromUTF8(face));
    else
        info.Family(ToolkitFamily(d.Family()));
    // Weight 0 leaves the toolkit's default weight; other weights are clamped to 1..1000.
    if (d.weight > 0)
        info.Weight(std::min(std::max(d.weight, 1), 1000));
    info.Italic(d.italic).Underlined(d.underline).Strikethrough(d.strikeOut);
    wxFont font(info);
    return font.IsOk() ? font : *wxNORMAL_FONT;
}

std::string DescriptionOfFont(const wxFont& font)
{
    FontDescription d;
    // An invalid font gives the struct's default fields: height -16, weight 400, family code 34,
    // no face name.
    if (!font.IsOk())
        return FormatFontDescription(d);
    // Points are converted back to pixels and stored negative as a character height, so 12 points
    // gives -16.
    d.height = -static_cast<int>(std::lround(font.GetFractionalPointSize() * kDescriptionDpi / 72.0));
    d.weight = font.GetNumericWeight();
    // Any style other than normal, slant included, is stored as italic.
    d.italic = font.GetStyle() != wxFONTSTYLE_NORMAL;
    d.underline = font.GetUnderlined();
    d.strikeOut = font.GetStrikethrough();
    d.pitchAndFamily = PitchAndFamily(font);
    d.faceName = font.GetFaceName().utf8_string();
    return FormatFontDescription(d);
}

}
