// The SWF writer: bytes against the format's worked examples, the order of the tags of
// each frame, and every kind of movie read back by an independent parser (yaswfp), which
// must know every tag, find the length and frame count right and rebuild the polygons.
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "export/OutputFile.h"
#include "export/SwfWriter.h"
#include "tests/export/ExportTestSupport.h"
#include "tests/fixtures/TempDir.h"

using namespace ombrelix;
using namespace ombrelix::test;

namespace {

using Frames = std::vector<std::vector<SwfPolygon>>;
using Bytes = std::vector<std::uint8_t>;

SwfPolygon Poly(std::vector<int> xy)
{
    SwfPolygon p;
    p.xy = std::move(xy);
    return p;
}

SwfStyle RedStyle()
{
    SwfStyle s;
    s.lineWidth = 2;
    const std::uint8_t line[4] = {255, 0, 0, 187}, fill[4] = {255, 0, 0, 128};
    std::copy(line, line + 4, s.line);
    std::copy(fill, fill + 4, s.fill);
    return s;
}

Bytes Movie(const Frames& frames, int width = 640, int height = 480, float fps = 25.0f)
{
    SwfWriter writer;
    writer.SetMovie(width, height, static_cast<int>(frames.size()), fps);
    writer.SetStyle(RedStyle());
    MemorySink sink;
    EXPECT_TRUE(writer.Begin(sink));
    for (const auto& f : frames)
        writer.Frame(f);
    EXPECT_TRUE(writer.Finish());
    return sink.data;
}

// The tags after the header: code and body.
struct Tag {
    int code;
    Bytes body;
};

std::vector<Tag> Tags(const Bytes& movie)
{
    // Header: 8 bytes, the frame RECT, rate and count.
    const int rectBits = 5 + 4 * (movie[8] >> 3);
    std::size_t at = 8 + (rectBits + 7) / 8 + 4;
    std::vector<Tag> tags;
    while (at + 2 <= movie.size()) {
        const unsigned head = movie[at] | (movie[at + 1] << 8);
        at += 2;
        std::size_t length = head & 63;
        if (length == 63) {
            length = movie[at] | (movie[at + 1] << 8) | (movie[at + 2] << 16) | (std::size_t(movie[at + 3]) << 24);
            at += 4;
        }
        tags.push_back({static_cast<int>(head >> 6), Bytes(movie.begin() + at, movie.begin() + at + length)});
        at += length;
    }
    return tags;
}

// Compact form of the frames' tags: D<id> for a shape, P<depth>:<id>:<flags> for a
// placement, R<depth>, S for ShowFrame (header tags and End left out).
std::string TagScript(const Bytes& movie)
{
    std::ostringstream s;
    for (const Tag& t : Tags(movie)) {
        auto u16 = [&](int at) { return t.body[at] | (t.body[at + 1] << 8); };
        switch (t.code) {
        case 83: s << "D" << u16(0) << " "; break;
        case 26: s << "P" << u16(1) << ":" << u16(3) << ":" << int(t.body[0]) << " "; break;
        case 28: s << "R" << u16(0) << " "; break;
        case 1: s << "S "; break;
        default: break;
        }
    }
    return s.str();
}

std::string Hex(const Bytes& b, std::size_t from = 0, std::size_t count = std::string::npos)
{
    std::string out;
    char digits[4];
    for (std::size_t i = from; i < b.size() && i - from < count; ++i) {
        std::snprintf(digits, sizeof digits, "%02X ", b[i]);
        out += digits;
    }
    if (!out.empty())
        out.pop_back();
    return out;
}

}  // namespace

TEST(SwfWriter, TriangleShapeIsTheWorkedExample)
{
    SwfWriter writer;
    writer.SetStyle(RedStyle());
    const Bytes body = writer.ShapeBody(Poly({10, 10, 20, 10, 10, 20}), 1);
    EXPECT_EQ(Hex(body), "01 00 51 90 C8 19 0C 80 51 90 C8 19 0C 80 01 01 00 FF 00 00 80 01 28 00 00 00 FF 00 00 BB 11 "
                         "2D 2C 86 47 B8 C8 DF 38 64 6E CE 00");

    // In a movie it stands behind the long form of the tag header, even this short.
    const Bytes movie = Movie({{Poly({10, 10, 20, 10, 10, 20})}});
    const std::string hex = Hex(movie);
    EXPECT_NE(hex.find("FF 14 2B 00 00 00 " + Hex(body)), std::string::npos);
}

TEST(SwfWriter, HeaderOfAnEmptyMovie)
{
    const Bytes movie = Movie(Frames(3), 640, 480, 25.0f);
    // 12 + RECT (9) + FileAttributes (6) + SetBackgroundColor (5) + 3 ShowFrame + End.
    ASSERT_EQ(movie.size(), 12u + 9 + 11 + 2 * 3 + 2);
    EXPECT_EQ(Hex(movie, 0, 8), "46 57 53 0A 28 00 00 00");
    EXPECT_EQ(Hex(movie, 8, 9), "78 00 06 40 00 00 12 C0 00");
    EXPECT_EQ(Hex(movie, 17, 4), "00 19 03 00");
    EXPECT_EQ(Hex(movie, 21), "44 11 08 00 00 00 43 02 20 20 20 40 00 40 00 40 00 00 00");
}

TEST(SwfWriter, FrameRateBytes)
{
    struct Case {
        float fps;
        int fraction, whole;
    } cases[] = {{25.0f, 0x00, 0x19}, {29.97f, 0xF9, 0x1D}, {23.976f, 0xFA, 0x17},
                 {29.999f, 0x00, 0x1E}, {1.0f, 0x00, 0x01}, {0.5f, 0x80, 0x00}};
    for (const Case& c : cases) {
        std::uint8_t fraction = 0, whole = 0;
        SwfWriter::FrameRateBytes(c.fps, fraction, whole);
        EXPECT_EQ(fraction, c.fraction) << c.fps;
        EXPECT_EQ(whole, c.whole) << c.fps;
    }
}

TEST(SwfWriter, TagsOfEachFrameFollowTheDisplayList)
{
    const SwfPolygon a = Poly({1, 1, 5, 1, 5, 5}), b = Poly({10, 10, 20, 10, 20, 20});
    struct Case {
        const char* label;
        Frames frames;
        const char* script;
    } cases[] = {
        {"nothing", {{}, {}}, "S S "},
        {"a polygon on every frame", {{a}, {b}, {a}}, "D1 P1:1:6 S D2 P1:2:7 S D3 P1:3:7 S "},
        {"with, without, with", {{a}, {}, {b}}, "D1 P1:1:6 S R1 S D2 P1:2:6 S "},
        {"two, then one", {{a, b}, {a}}, "D1 D2 P1:1:6 P2:2:6 S D3 P1:3:7 R2 S "},
        {"an empty polygon counts as none", {{a, SwfPolygon()}, {}}, "D1 P1:1:6 S R1 S "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TagScript(Movie(c.frames)), c.script) << c.label;
}

TEST(SwfWriter, EdgeRecordsTakeTheFewestBits)
{
    SwfWriter writer;
    writer.SetStyle(RedStyle());
    // Same bounds and first vertex, so the bodies differ only by their edges.
    const std::size_t triangle = writer.ShapeBody(Poly({10, 10, 20, 10, 10, 20}), 1).size();
    // A horizontal or vertical edge writes one delta, a diagonal two; two vertices on the
    // same pixel give an edge of ten bits.
    const std::size_t withRepeat = writer.ShapeBody(Poly({10, 10, 20, 10, 20, 10, 10, 20}), 1).size();
    EXPECT_EQ(withRepeat - triangle, 2u);  // 96 bits of records become 106

    // A first vertex at (0, 0) has no move-to fields: the style change is 8 bits.
    const Bytes origin = writer.ShapeBody(Poly({0, 0, 10, 0, 0, 10}), 1);
    // shape id, two RECTs of width 9 (6 bytes each), flags, fill and line styles, index bits
    const std::size_t recordsAt = 2 + 6 + 6 + 1 + 6 + 9 + 1;
    EXPECT_EQ(origin[recordsAt], 0x2B);  // 0 0 1 0 1 0 (no move), fill 1, line 1
}

TEST(SwfWriter, RefusesMoreFramesThanTheFieldHolds)
{
    SwfWriter writer;
    MemorySink sink;
    writer.SetMovie(64, 64, kSwfMaxFrames + 1, 25.0f);
    EXPECT_FALSE(writer.Begin(sink));
    EXPECT_TRUE(sink.data.empty());
    writer.SetMovie(64, 64, kSwfMaxFrames, 25.0f);
    EXPECT_TRUE(writer.Begin(sink));
}

TEST(SwfWriter, FinishChecksTheFrameCount)
{
    SwfWriter writer;
    MemorySink sink;
    writer.SetMovie(64, 64, 2, 25.0f);
    ASSERT_TRUE(writer.Begin(sink));
    writer.Frame({});
    EXPECT_FALSE(writer.Finish());
}

// Every kind of movie, written to a file and read back by yaswfp.
TEST(SwfWriter, IndependentParserReadsEveryMovie)
{
    struct Case {
        const char* label;
        int width, height;
        Frames frames;
        // Polygons the parser must rebuild, frame by frame (same as the input unless a
        // long edge was cut into pieces).
        Frames expected;
    } cases[] = {
        {"shapes coming and going", 320, 240,
         {{Poly({10, 10, 50, 12, 30, 60})}, {}, {Poly({0, 0, 300, 0, 300, 200, 0, 200})}, {Poly({5, 5})}},
         {}},
        {"two layers of polygons", 320, 240,
         {{Poly({1, 2, 30, 4, 5, 60}), Poly({100, 100, 110, 100, 105, 120})}, {Poly({7, 7, 9, 7, 8, 9})}},
         {}},
        {"negative and outside coordinates", 320, 240, {{Poly({-40, -3, 400, -3, 400, 250, -40, 250})}}, {}},
        {"a 4K frame whose edges are longer than one record holds", 3840, 2160,
         {{Poly({0, 0, 3839, 0, 3839, 2159, 0, 2159})}, {Poly({0, 0, 7001, -5, 10, 2000})}},
         {{Poly({0, 0, 1919, 0, 3839, 0, 3839, 2159, 1920, 2159, 0, 2159})},
          {Poly({0, 0, 2333, -1, 4667, -3, 7001, -5, 4671, 663, 2341, 1331, 10, 2000})}}},
    };
    TempDir dir("ombrelix-swf");
    for (const Case& c : cases) {
        const std::string path = dir.file("movie.swf");
        SwfWriter writer;
        writer.SetMovie(c.width, c.height, static_cast<int>(c.frames.size()), 29.97f);
        writer.SetStyle(RedStyle());
        OutputFile file;
        ASSERT_TRUE(file.Open(path));
        ASSERT_TRUE(writer.Begin(file));
        for (const auto& f : c.frames)
            writer.Frame(f);
        ASSERT_TRUE(writer.Finish());
        ASSERT_TRUE(file.Close());

        const ParsedSwf parsed = ParseSwf(path);
        ASSERT_TRUE(parsed.ran) << c.label;
        EXPECT_TRUE(parsed.problems.empty()) << c.label << ": " << ::testing::PrintToString(parsed.problems);
        EXPECT_EQ(parsed.width, c.width) << c.label;
        EXPECT_EQ(parsed.height, c.height) << c.label;
        const Frames& expected = c.expected.empty() ? c.frames : c.expected;
        ASSERT_EQ(parsed.frames.size(), expected.size()) << c.label;
        for (std::size_t f = 0; f < expected.size(); ++f) {
            ASSERT_EQ(parsed.frames[f].size(), expected[f].size()) << c.label << " frame " << f;
            for (std::size_t p = 0; p < expected[f].size(); ++p)
                EXPECT_EQ(parsed.frames[f][p], expected[f][p].xy) << c.label << " frame " << f;
        }
    }
}
