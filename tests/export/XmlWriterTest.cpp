// The XML writer: the exact document for one layer and one mask, the escaping of every
// text, numbers as a stream writes them, and xmllint's verdict on hostile texts.
#include <string>

#include <gtest/gtest.h>

#include "export/OutputFile.h"
#include "export/XmlWriter.h"
#include "tests/export/ExportTestSupport.h"
#include "tests/fixtures/TempDir.h"

using namespace ombrelix;
using namespace ombrelix::test;

namespace {

// The sink's bytes as a string, so that a whole document can be compared at once.
std::string Text(const MemorySink& sink) { return std::string(sink.data.begin(), sink.data.end()); }

XmlVideo Video(int width, int height, int length, float fps, const std::string& file)
{
    XmlVideo v;
    v.width = width;
    v.height = height;
    v.length = length;
    v.fps = fps;
    v.file = file;
    return v;
}

}  // namespace

TEST(XmlWriter, DocumentForOneLayerAndOneMask)
{
    MemorySink sink;
    XmlWriter writer(sink);
    // Sections are written in call order: Begin, then each Layer, then BeginMasks, each Mask and
    // End, matching the order of the blocks in the expected text.
    writer.Begin(Video(720, 576, 10, 25.0f, "/videos/clip.avi"));
    XmlLayer layer;
    layer.number = 1;
    layer.depth = 0;
    layer.name = "Face";
    // UTF-8 text passes unchanged, while the & in url comes out as &amp;.
    layer.description = "Été";
    layer.url = "http://a.example/?x=1&y=2";
    layer.red = 255;
    layer.green = 128;
    layer.blue = 0;
    writer.Layer(layer);
    writer.BeginMasks();
    // Vertices are written as (int)(v + 0.5): 12.5 gives 13, -1.7 gives -1 and -0.4 gives 0. Every
    // point is followed by a space, the last one included.
    writer.Mask(1, 3, {Vertex(10.2f, 3.5f), Vertex(12.5f, -1.7f), Vertex(-0.4f, 7.0f)});
    writer.End();
    EXPECT_EQ(Text(sink),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<ombrelix>\n<video>\n<width>720</width>\n<height>576</height>\n<length>10</length>\n"
              "<fps>25</fps>\n<file>/videos/clip.avi</file>\n</video>\n"
              "<layers>\n<layer>\n<number>1</number>\n<depth>0</depth>\n<effect>1</effect>\n"
              "<name>Face</name>\n<description>Été</description>\n<url>http://a.example/?x=1&amp;y=2</url>\n"
              "<color_red>255</color_red>\n<color_green>128</color_green>\n<color_blue>0</color_blue>\n"
              "</layer>\n</layers>\n"
              "<masks>\n<mask>\n<layer>1</layer>\n<frame>3</frame>\n<vertex_count>3</vertex_count>\n"
              "<polygon points=\"10,4 13,-1 0,7 \"/>\n</mask>\n</masks>\n</ombrelix>\n");
}

TEST(XmlWriter, EscapesEveryTextAndDropsWhatXmlForbids)
{
    // Only the characters XML 1.0 forbids are dropped: 0x7F stays while 0x01 and 0x1F go, and an
    // existing &amp; is escaped again. Invalid UTF-8 is dropped byte by byte, so a lone lead byte
    // goes and the valid é after it stays.
    struct Case {
        const char* label;
        std::string in, out;
    } cases[] = {
        {"markup", "a<b&c>d", "a&lt;b&amp;c&gt;d"},
        {"entity already written", "&amp;", "&amp;amp;"},
        {"quotes stay", "say \"hi\" 'there'", "say \"hi\" 'there'"},
        {"tab, line feed, carriage return stay", "a\tb\nc\rd", "a\tb\nc\rd"},
        {"other control characters go", std::string("a\x01" "b\x1F" "c\x7F" "d"), "abc\x7F" "d"},
        {"a NUL goes", std::string("a\0b", 3), "ab"},
        {"U+FFFE and U+FFFF go", "a\xEF\xBF\xBE" "b\xEF\xBF\xBF" "c", "abc"},
        {"bytes that are not UTF-8 go", "a\xFF" "b\xC3" "c\xE9t\xC3\xA9", "abct\xC3\xA9"},
        {"an encoded surrogate goes", "a\xED\xA0\x80" "b", "ab"},
        {"an overlong form goes", "a\xC0\xAF" "b", "ab"},
        {"other scripts and emoji stay", "日本 \xF0\x9F\x98\x80", "日本 \xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XmlEscape(c.in), c.out) << c.label;
}

TEST(XmlWriter, NumbersAsAStreamWritesThem)
{
    // Whole values are written without a decimal point, and 29.97f comes out as 29.97.
    EXPECT_EQ(XmlNumber(25.0f), "25");
    EXPECT_EQ(XmlNumber(29.97f), "29.97");
    EXPECT_EQ(XmlNumber(23.976f), "23.976");
    EXPECT_EQ(XmlNumber(1.0f), "1");
    EXPECT_EQ(XmlNumber(15.0f), "15");
}

TEST(XmlWriter, XmllintAcceptsHostileTexts)
{
    // The hostile texts are written to a real file and handed to xmllint; an empty string means it
    // reported no problem.
    TempDir dir("ombrelix-xml");
    const std::string path = dir.file("out.xml");
    OutputFile file;
    ASSERT_TRUE(file.Open(path));
    XmlWriter writer(file);
    writer.Begin(Video(64, 48, 2, 29.97f, "/tmp/a&b <c>/clip\x01.avi"));
    XmlLayer layer;
    layer.number = 1;
    // The explicit length keeps the embedded NUL; the text also holds a closing tag and a CDATA
    // end marker.
    layer.name = std::string("</name><x>\0\x02]]>", 15);
    layer.description = "\xFF\xFE broken & <b>";
    layer.url = "javascript:alert('&')";
    writer.Layer(layer);
    writer.BeginMasks();
    writer.Mask(1, 0, {Vertex(1, 1), Vertex(5, 1), Vertex(3, 4)});
    writer.End();
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(XmlLintProblems(path), "");
}
