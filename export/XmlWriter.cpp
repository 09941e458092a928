/*
 * Builds the XML text by hand and passes it to the sink as bytes. Begin, Layer, BeginMasks, Mask
 * and End each write a fixed piece of the document, so the elements nest only when they are called
 * in that order. Text values pass through XmlEscape, which walks the input one UTF-8 sequence at a
 * time. Integers go through to_chars, and the frame rate through a stream fixed to the classic
 * locale, so neither depends on the user's locale.
 */
#include "export/XmlWriter.h"

#include <charconv>
#include <locale>
#include <sstream>

namespace ombrelix {

namespace {

// Length of the UTF-8 sequence starting at s[i] and its code point; 0 when the bytes there
// are not a well-formed sequence (overlong forms and surrogates included).
int DecodeUtf8(const std::string& s, std::size_t i, char32_t& cp)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    int length;
    // Lead bytes 0xxxxxxx, 110xxxxx, 1110xxxx and 11110xxx start sequences of 1 to 4 bytes; a
    // continuation byte, or a byte from 0xF8 on, starts none.
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        length = 2;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4;
        cp = b0 & 0x07;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the text counts as malformed.
    if (i + length > s.size())
        return 0;
    for (int k = 1; k < length; ++k) {
        const unsigned char b = byte(i + k);
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Rejects overlong forms: C0 80 decodes to 0 with length 2, which is below 0x80; ED A0 80
    // decodes to 0xD800, a surrogate.
    static const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < smallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return length;
}

bool AllowedInXml(char32_t cp)
{
    return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) ||
           (cp >= 0x10000 && cp <= 0x10FFFF);
}

void AppendInt(std::string& out, long long v)
{
    // 24 bytes hold the longest long long, "-9223372036854775808" at 20 characters; to_chars
    // writes no terminator, so the digits are appended only up to r.ptr.
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, v);
    out.append(digits, r.ptr);
}

}  // namespace

std::string XmlEscape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const int length = DecodeUtf8(text, i, cp);
        if (length == 0) {
            // Only one byte is skipped, so each stray continuation byte after a bad lead byte is
            // then dropped on its own.
            ++i;  // a byte that starts no valid sequence
            continue;
        }
        if (cp == '&')
            out += "&amp;";
        else if (cp == '<')
            out += "&lt;";
        else if (cp == '>')
            out += "&gt;";
        else if (AllowedInXml(cp))
            out.append(text, i, static_cast<std::size_t>(length));
        // Well-formed code points that XML does not allow are skipped here too, without any
        // replacement.
        i += static_cast<std::size_t>(length);
    }
    return out;
}

std::string XmlNumber(float value)
{
    std::ostringstream s;
    // The classic locale keeps the decimal point as ".", so 29.97 never comes out as "29,97".
    s.imbue(std::locale::classic());
    s << value;
    return s.str();
}

void XmlWriter::Put(const std::string& text)
{
    sink_.Put(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

void XmlWriter::Line(const char* tag, const std::string& value)
{
    line_.clear();
    line_ += '<';
    line_ += tag;
    line_ += '>';
    line_ += value;
    line_ += "</";
    line_ += tag;
    line_ += ">\n";
    Put(line_);
}

void XmlWriter::Line(const char* tag, long long value)
{
    std::string digits;
    AppendInt(digits, value);
    Line(tag, digits);
}

void XmlWriter::Begin(const XmlVideo& video)
{
    Put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ombrelix>\n<video>\n");
    Line("width", video.width);
    Line("height", video.height);
    Line("length", video.length);
    Line("fps", XmlNumber(video.fps));
    Line("file", XmlEscape(video.file));
    Put("</video>\n<layers>\n");
}

void XmlWriter::Layer(const XmlLayer& layer)
{
    Put("<layer>\n");
    Line("number", layer.number);
    Line("depth", layer.depth);
    // Every layer is written with effect 1.
    Line("effect", 1);
    Line("name", XmlEscape(layer.name));
    Line("description", XmlEscape(layer.description));
    Line("url", XmlEscape(layer.url));
    Line("color_red", layer.red);
    Line("color_green", layer.green);
    Line("color_blue", layer.blue);
    Put("</layer>\n");
}

void XmlWriter::BeginMasks() { Put("</layers>\n<masks>\n"); }

void XmlWriter::Mask(int layerNumber, int frame, const std::vector<Vertex>& polygon)
{
    line_.clear();
    line_ += "<mask>\n<layer>";
    AppendInt(line_, layerNumber);
    line_ += "</layer>\n<frame>";
    AppendInt(line_, frame);
    line_ += "</frame>\n<vertex_count>";
    AppendInt(line_, static_cast<long long>(polygon.size()));
    line_ += "</vertex_count>\n<polygon points=\"";
    for (const Vertex& v : polygon) {
        // Points are written as "x,y" pairs, each followed by a space, e.g. "10,20 30,40 ".
        AppendInt(line_, RoundCoordinate(v.x));
        line_ += ',';
        AppendInt(line_, RoundCoordinate(v.y));
        line_ += ' ';
    }
    line_ += "\"/>\n</mask>\n";
    Put(line_);
}

void XmlWriter::End() { Put("</masks>\n</ombrelix>\n"); }

}
