#include "project/ProjectFormat.h"

#include "model/Vertex.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace ombrelix {

bool ProjectSettings::operator==(const ProjectSettings& o) const
{
    for (const SettingKey& k : SettingKeys())
        if (k.field && this->*(k.field) != o.*(k.field))
            return false;
    return perspective == o.perspective;
}

const std::vector<SettingKey>& SettingKeys()
{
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
bool LeadingInt(const std::string& text, int& out)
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
        if (!k.field) {
            settings.perspective = value;
            return true;
        }
        int v = 0;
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

int ParseInt(const std::string& text)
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
    if (!(v == v))
        return 0;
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
    out.reserve(points.size() * 10);
    for (const cv::Point2f& p : points) {
        out += std::to_string(Truncate(p.x));
        out += ',';
        out += std::to_string(Truncate(p.y));
        out += ',';
    }
    if (!out.empty())
        out.pop_back();
    return out;
}

bool ParseVertexText(const std::string& text, int count, std::vector<cv::Point2f>& points)
{
    points.clear();
    if (count < 0)
        return false;
    for (const char c : text)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == ','))
            return false;
    // Count the numbers first so a count larger than the text is refused up front.
    const std::size_t numbers = text.empty() ? 0 : 1 + static_cast<std::size_t>(std::count(text.begin(), text.end(), ','));
    if (numbers < 2 * static_cast<std::size_t>(count))
        return false;
    points.reserve(static_cast<std::size_t>(count));
    std::size_t pos = 0;
    auto next = [&]() {
        const std::size_t comma = text.find(',', pos);
        const std::string token = text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        pos = comma == std::string::npos ? text.size() : comma + 1;
        return static_cast<float>(ParseInt(token));
    };
    for (int i = 0; i < count; ++i) {
        const float x = next();
        const float y = next();
        points.emplace_back(x, y);
    }
    return true;
}

bool MaskPolygonWithinBounds(const std::vector<cv::Point2f>& points, int width, int height)
{
    if (points.empty() || points.size() > static_cast<std::size_t>(kMaxMaskVertices) || width <= 0 || height <= 0)
        return false;
    const StoredBand band(width, height);
    for (const cv::Point2f& p : points)
        if (!band.Contains(p.x, p.y))
            return false;
    return true;
}

std::string ThumbnailText(const std::uint8_t* rgb)
{
    std::string out(kThumbnailTextLength, 'A');
    for (std::size_t i = 0; i < kThumbnailRgbSize; ++i) {
        out[2 * i] = static_cast<char>('A' + (rgb[i] & 0x0F));
        out[2 * i + 1] = static_cast<char>('A' + (rgb[i] >> 4));
    }
    return out;
}

bool DecodeThumbnailText(const std::string& text, std::vector<std::uint8_t>& rgb)
{
    rgb.clear();
    if (text.size() < kThumbnailTextLength)
        return false;
    std::vector<std::uint8_t> out(kThumbnailRgbSize);
    for (std::size_t i = 0; i < kThumbnailRgbSize; ++i) {
        const int lo = text[2 * i] - 'A';
        const int hi = text[2 * i + 1] - 'A';
        if (lo < 0 || lo > 15 || hi < 0 || hi > 15)
            return false;
        out[i] = static_cast<std::uint8_t>(lo | (hi << 4));
    }
    rgb.swap(out);
    return true;
}

}
