#pragma once
// Encodings of the project file's columns and the editor settings kept in it.

#include <opencv2/core/types.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ombrelix {

// Kinds of journal record (the HISTORY table's `type` column).
enum HistoryType : int {
    HISTORY_SEPARATOR = 0,
    HISTORY_LAYER_CREATED = 1,
    HISTORY_LAYER_DELETED = 2,
    HISTORY_MASK_CREATED = 3,
    HISTORY_MASK_DELETED = 4,
    HISTORY_MASK_CHANGED = 5,
    HISTORY_INTERPOLATION = 6,
    HISTORY_NAME = 7,
    HISTORY_DESCRIPTION = 8,
    HISTORY_URL = 9,
    HISTORY_THUMBNAIL = 10,
    HISTORY_FLAGS = 12,
    HISTORY_COLOUR = 13,
    HISTORY_DEPTH = 14,
    HISTORY_DEPTH_SWAP = 15,
    HISTORY_EFFECTS = 16,
};

// What the VIDEO row's fileType holds.
enum MediaKind : int {
    MEDIAKIND_ANY = 0,
    MEDIAKIND_IMAGE = 1,
    MEDIAKIND_VIDEO = 2,
    MEDIAKIND_SEQUENCE = 3,
};

// The editor settings of one project, stored as MISC rows keyed by the field names.
struct ProjectSettings {
    int zoomFactor = 9;
    int alpha = 50;
    int contourWidth = 1;
    int vertexRadius = 3;
    int brushRadius = 7;
    int vertexHotRadius = 20;
    int scissorsRadius = 10;
    int wandSensitivity = 30;
    std::string perspective;
    int currentTool = 2;
    int mouseX1 = 0;
    int mouseX2 = 0;
    int mouseY1 = 0;
    int mouseY2 = 0;
    int currentFrame = 0;
    int currentLayer = -1;
    int zoomCheckBox = 0;
    int surfaceCheckBox = 1;
    int contourCheckBox = 1;
    int vertexCheckBox = 0;
    int timelineZoom = 3;
    int trackingMode = 1;

    bool operator==(const ProjectSettings& o) const;
    bool operator!=(const ProjectSettings& o) const { return !(*this == o); }
};

// One MISC key of the settings, in the order rows are written. `field` is null for
// "perspective", the one text setting.
struct SettingKey {
    const char* key;
    int ProjectSettings::*field;
};
const std::vector<SettingKey>& SettingKeys();

inline constexpr const char* kProjectFileVersion = "1.12.1";
inline constexpr const char* kVersionKey = "version";
// MISC row holding the undo position while the journal holds undone actions, so that a
// restart applies the journal only up to where the user was.
inline constexpr const char* kJournalPositionKey = "historyCursor";

// Stores one MISC value into the settings the way the C library's wcstol reads it
// (leading blanks and a sign allowed, digits up to the first other character). A value
// that does not begin with a number, or that overflows an int, changes nothing and
// gives false. Unknown keys give false.
bool ApplySetting(ProjectSettings& settings, const std::string& key, const std::string& value);
// The text a setting is written as.
std::string SettingValue(const ProjectSettings& settings, const SettingKey& key);

// The C library's atoi on a text, clamped into the int range instead of overflowing.
int ParseInt(std::string_view text);

// Vertex text: "x,y,x,y,..." of coordinates truncated toward zero.
std::string BuildVertexText(const std::vector<cv::Point2f>& points);
// Reads `count` points from a vertex text. False (and nothing read) when the text holds
// anything but digits, '-' and ',', or fewer than 2 * count numbers, or count < 0. Each
// number reads as atoi reads it, clamped into the int range.
bool ParseVertexText(const std::string& text, int count, std::vector<cv::Point2f>& points);
// The same into 2 * count floats at xy (x, y, x, y, ...), in one pass over the text and
// without allocating; xy's content is unspecified when false is returned.
bool ParseVertexText(std::string_view text, int count, float* xy);

// How a reading of plain numbers ended.
enum class PlainNumbers { Read, Stopped, NotPlain };
// Reads a vertex text that holds only plain numbers (digits, with or without a leading
// '-') between commas, what nearly every stored text is, in one tight pass: take(value)
// is called for each number in turn (an empty one, as after a last comma, reads 0), as
// the general reading would give it. Stopped as soon as take returns false; NotPlain, the
// numbers taken so far being the same, at the first other character or a number of ten
// digits or more: the text is then to be read the general way.
template <typename Take>
PlainNumbers ReadPlainNumbers(std::string_view text, Take&& take)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p != end) {
        const bool negative = *p == '-';
        if (negative)
            ++p;
        std::uint64_t value = 0;  // wraps harmlessly past nine digits, which are not plain
        const char* const first = p;
        for (; p != end; ++p) {
            const unsigned digit = static_cast<unsigned char>(*p) - static_cast<unsigned>('0');
            if (digit >= 10)
                break;
            value = value * 10 + digit;
        }
        if ((p != end && *p != ',') || p - first > 9)
            return PlainNumbers::NotPlain;
        const auto number = static_cast<std::int64_t>(value);
        if (!take(negative ? -number : number))
            return PlainNumbers::Stopped;
        if (p != end && ++p == end && !take(std::int64_t{0}))
            return PlainNumbers::Stopped;
    }
    return PlainNumbers::Read;
}

// Most vertices a mask polygon taken from a file may have: the polygon fill's limit.
inline constexpr int kMaxMaskVertices = 9999;
// True when a polygon taken from a file is one the program can work with: 1 to
// kMaxMaskVertices points, each within one frame size around a width x height frame
// (x from -width to 2 width, y from -height to 2 height). A polygon beyond that would
// make the interpolation walk absurdly long edges.
bool MaskPolygonWithinBounds(const std::vector<cv::Point2f>& points, int width, int height);
// The same for count points given as (x, y) pairs.
bool MaskPolygonWithinBounds(const float* xy, int count, int width, int height);

// A layer thumbnail: 230 x 230 RGB, 158,700 bytes, stored as 317,400 letters 'A'..'P',
// low half-byte first.
inline constexpr std::size_t kThumbnailRgbSize = 230u * 230u * 3u;
inline constexpr std::size_t kThumbnailTextLength = 2 * kThumbnailRgbSize;
std::string ThumbnailText(const std::uint8_t* rgb);
// Decodes the first 317,400 letters. False for a shorter text or one whose first
// 317,400 characters are not all 'A'..'P'.
bool DecodeThumbnailText(const std::string& text, std::vector<std::uint8_t>& rgb);

// Colours: the file holds 0x00RRGGBB.
inline int PackRgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return (r << 16) | (g << 8) | b; }
inline std::uint8_t RedOf(int rgb) { return static_cast<std::uint8_t>((rgb >> 16) & 0xFF); }
inline std::uint8_t GreenOf(int rgb) { return static_cast<std::uint8_t>((rgb >> 8) & 0xFF); }
inline std::uint8_t BlueOf(int rgb) { return static_cast<std::uint8_t>(rgb & 0xFF); }

}
