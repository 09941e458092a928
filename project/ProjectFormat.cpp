/*
 * Converts the project file's text columns to and from memory: editor settings kept as MISC
 * key/value rows, mask polygons as comma-separated integers, and layer thumbnails as letter pairs.
 * SettingKeys is the single table that operator==, ApplySetting and SettingValue all walk, so a
 * setting listed there is compared, read and written with no other change. LeadingInt is the
 * strict integer reader behind both ApplySetting and ParseInt, and ParseInt adds saturation on
 * overflow. Vertex text goes first through the header's ReadPlainNumbers fast path and falls back
 * to a character-by-character reading only when that path reports NotPlain.
 */
#include "project/ProjectFormat.h"

#include "geometry/Vertex.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace ombrelix {

bool ProjectSettings::operator==(const ProjectSettings& o) const
{
    // The pointer-to-member loop compares every int setting; the perspective entry has a null
    // field, so it is skipped here and compared on its own below.
    for (const SettingKey& k : SettingKeys())
        if (k.field && this->*(k.field) != o.*(k.field))
            return false;
    return perspective == o.perspective;
}

const std::vector<SettingKey>& SettingKeys()
{
    // This is a function-local static, so it is built once on first use, and its initialisation is
    // thread-safe.
    static const std::vector<SettingKey> keys = {
        {"zoomFactor", &ProjectSettings::zoomFactor},
        {"alpha", &ProjectSettings::alpha},
        {"contourWidth", &ProjectSettings::contourWidth},
        {"vertexRadius", &ProjectSettings::vertexRadius},
        {"brushRadius", &ProjectSettings::brushRadius},
        {"vertexHotRadius", &ProjectSettings::vertexHotRadius},
        {"scissorsRadius", &ProjectSettings::scissorsRadius},
        {"wandSensitivity", &ProjectSettings::wandSensitivity},
        {"perspective", nullptr},
        {"currentTool", &ProjectSettings::currentTool},
        {"mouseX1", &ProjectSettings::mouseX1},
        {"mouseX2", &ProjectSettings::mouseX2},
        {"mouseY1", &ProjectSettings::mouseY1},
        {"mouseY2", &ProjectSettings::mouseY2},
        {"currentFrame", &ProjectSettings::currentFrame},
        {"currentLayer", &ProjectSettings::currentLayer},
        {"zoomCheckBox", &ProjectSettings::zoomCheckBox},
        {"surfaceCheckBox", &ProjectSettings::surfaceCheckBox},
        {"contourCheckBox", &ProjectSettings::contourCheckBox},
        {"vertexCheckBox", &ProjectSettings::vertexCheckBox},
        {"timelineZoom", &ProjectSettings::timelineZoom},
        {"trackingMode", &ProjectSettings::trackingMode},
    };
    return keys;
}

namespace {

// wcstol-like: leading white space, optional sign, at least one digit.
bool LeadingInt(std::string_view text, int& out)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i])))
        return false;
    long long v = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        v = v * 10 + (text[i] - '0');
        // The cap is INT_MAX + 1 so that the magnitude of "-2147483648" still passes and becomes
        // INT_MIN after negation; it also keeps a long run of digits from overflowing long long.
        // "2147483648" passes here but fails the range test below.
        if (v > static_cast<long long>(INT_MAX) + 1)
            return false;
    }
    if (negative)
        v = -v;
    if (v > INT_MAX || v < INT_MIN)
        return false;
    out = static_cast<int>(v);
    return true;
}

}

bool ApplySetting(ProjectSettings& settings, const std::string& key, const std::string& value)
{
    for (const SettingKey& k : SettingKeys()) {
        if (key != k.key)
            continue;
        // A null field marks the text setting, which is stored as given and cannot fail.
        if (!k.field) {
            settings.perspective = value;
            return true;
        }
        int v = 0;
        // On failure the settings stay untouched. Characters after the digits are ignored, so
        // "12px" stores 12.
        if (!LeadingInt(value, v))
            return false;
        settings.*(k.field) = v;
        return true;
    }
    return false;
}

std::string SettingValue(const ProjectSettings& settings, const SettingKey& key)
{
    if (!key.field)
        return settings.perspective;
    return std::to_string(settings.*(key.field));
}

int ParseInt(std::string_view text)
{
    int v = 0;
    if (LeadingInt(text, v))
        return v;
    // Out of range: saturate like a clamped reading of the digits.
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        const bool negative = text[i] == '-';
        if (i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1])))
            return negative ? INT_MIN : INT_MAX;
        return 0;
    }
    if (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
        return INT_MAX;
    return 0;
}

namespace {

// Integer part toward zero, saturated (NaN gives 0).
int Truncate(float v)
{
    // Only NaN compares unequal to itself.
    if (!(v == v))
        return 0;
    // INT_MAX is not representable as a float; this literal rounds to 2^31, and any value at or
    // above it would overflow the cast.
    if (v >= 2147483647.0f)
        return INT_MAX;
    if (v <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(v);
}

}

std::string BuildVertexText(const std::vector<cv::Point2f>& points)
{
    std::string out;
    // The reservation is only a guess of about ten characters per point.
    out.reserve(points.size() * 10);
    for (const cv::Point2f& p : points) {
        out += std::to_string(Truncate(p.x));
        out += ',';
        out += std::to_string(Truncate(p.y));
        out += ',';
    }
    // This drops the trailing comma, so {(1.9, -2.7)} gives "1,-2" and an empty vector gives "".
    if (!out.empty())
        out.pop_back();
    return out;
}

namespace {

// Accumulation stops once the magnitude reaches this value, so extra digits are ignored, long long
// never overflows, and StoredNumber clamps the result.
constexpr long long kNumberCap = static_cast<long long>(INT_MAX) + 1;

float StoredNumber(bool negative, long long value)
{
    const long long v = negative ? -value : value;
    return static_cast<float>(v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : v);
}

}

bool ParseVertexText(std::string_view text, int count, float* xy)
{
    if (count < 0)
        return false;
    const std::size_t wanted = 2 * static_cast<std::size_t>(count);
    std::size_t numbers = 0;
    // The lambda never returns false, so Stopped cannot occur. On NotPlain the counting restarts
    // below and overwrites whatever was stored.
    if (ReadPlainNumbers(text, [&](std::int64_t value) {
            if (numbers < wanted)
                xy[numbers] = static_cast<float>(value);
            ++numbers;
            return true;
        }) == PlainNumbers::Read)
        return numbers >= wanted;
    // Each number is read as atoi reads it: an optional '-', then digits up to the first
    // character that is not one (the rest of the number is passed over); a number
    // without digits reads 0, one beyond the int range the nearest end of the range.
    // Numbers past the 2 * count wanted are checked, not stored.
    enum : unsigned char { Start, Sign, Digits, Done };
    numbers = 0;
    unsigned char state = Start;
    bool negative = false;
    long long value = 0;
    auto finish = [&]() {
        if (numbers < wanted)
            xy[numbers] = StoredNumber(negative, value);
        ++numbers;
        state = Start;
        negative = false;
        value = 0;
    };
    for (const char ch : text) {
        // Unsigned subtraction wraps for characters below '0', so a single comparison tests for a
        // digit.
        const unsigned digit = static_cast<unsigned char>(ch) - static_cast<unsigned>('0');
        if (digit < 10) {
            if (state == Start || state == Sign) {
                state = Digits;
                value = digit;
            } else if (state == Digits && value < kNumberCap) {
                value = value * 10 + digit;
            }
        } else if (ch == ',') {
            finish();
        } else if (ch == '-') {
            if (state == Start) {
                state = Sign;
                negative = true;
            } else {
                // A second sign, or a sign after the digits, ends the number's reading;
                // a sign with no digit reads 0.
                if (state == Sign)
                    negative = false;
                // In the Done state later digits are ignored until the next comma: "5-3" reads 5,
                // and "--3" reads 0.
                state = Done;
            }
        } else {
            // Any other character, including a space or '+', refuses the whole text.
            return false;
        }
    }
    // This closes the number after the last comma, so "1,2," holds three numbers (1, 2, 0). An
    // empty text holds none, which is enough only when count is 0.
    if (!text.empty())
        finish();
    return numbers >= wanted;
}

bool ParseVertexText(const std::string& text, int count, std::vector<cv::Point2f>& points)
{
    // Cleared first so that every false return leaves points empty.
    points.clear();
    if (count < 0)
        return false;
    // Refused before anything is allocated when the text cannot hold that many numbers.
    if (count > 0 && text.size() < 2 * static_cast<std::size_t>(count) - 1)
        return false;
    std::vector<float> xy(2 * static_cast<std::size_t>(count));
    if (!ParseVertexText(std::string_view(text), count, xy.data()))
        return false;
    points.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        points.emplace_back(xy[2 * static_cast<std::size_t>(i)], xy[2 * static_cast<std::size_t>(i) + 1]);
    return true;
}

bool MaskPolygonWithinBounds(const float* xy, int count, int width, int height)
{
    if (count <= 0 || count > kMaxMaskVertices || width <= 0 || height <= 0)
        return false;
    // Doubles keep 2 * width from overflowing int.
    const double w = width, h = height;
    for (int i = 0; i < count; ++i) {
        const double x = xy[2 * i], y = xy[2 * i + 1];
        // The check is written negated so that a NaN coordinate fails it. For a width of 640, x
        // must lie in [-640, 1280].
        if (!(x >= -w && x <= 2.0 * w && y >= -h && y <= 2.0 * h))
            return false;
    }
    return true;
}

bool MaskPolygonWithinBounds(const std::vector<cv::Point2f>& points, int width, int height)
{
    // The points are flattened into x, y pairs so that the pointer overload applies the one check.
    std::vector<float> xy;
    xy.reserve(2 * points.size());
    for (const cv::Point2f& p : points) {
        xy.push_back(p.x);
        xy.push_back(p.y);
    }
    return MaskPolygonWithinBounds(xy.data(), static_cast<int>(points.size()), width, height);
}

std::string ThumbnailText(const std::uint8_t* rgb)
{
    std::string out(kThumbnailTextLength, 'A');
    for (std::size_t i = 0; i < kThumbnailRgbSize; ++i) {
        // Each byte becomes two letters, low half-byte first: 0x3C gives 'M' then 'D'.
        out[2 * i] = static_cast<char>('A' + (rgb[i] & 0x0F));
        out[2 * i + 1] = static_cast<char>('A' + (rgb[i] >> 4));
    }
    return out;
}

bool DecodeThumbnailText(const std::string& text, std::vector<std::uint8_t>& rgb)
{
    rgb.clear();
    // Characters beyond the thumbnail length are ignored.
    if (text.size() < kThumbnailTextLength)
        return false;
    std::vector<std::uint8_t> out(kThumbnailRgbSize);
    for (std::size_t i = 0; i < kThumbnailRgbSize; ++i) {
        const int lo = text[2 * i] - 'A';
        const int hi = text[2 * i + 1] - 'A';
        // Any character outside 'A'..'P' fails; bytes above 127 give a negative difference when
        // char is signed, so they fail as well.
        if (lo < 0 || lo > 15 || hi < 0 || hi > 15)
            return false;
        out[i] = static_cast<std::uint8_t>(lo | (hi << 4));
    }
    // The swap happens only on success, so rgb stays empty after any failure.
    rgb.swap(out);
    return true;
}

}
