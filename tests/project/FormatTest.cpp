/*
 * Checks the project file's text encodings: the comma-separated vertex text of a polygon, built
 * from float points and parsed back into them; the thumbnail's letter text; the order of the
 * settings keys and how one value is applied; and the conversion of text read from a file into
 * UTF-8. Each test runs a table of cases through one function, so a new case is one more row.
 */
#include "project/ProjectFormat.h"
#include "project/TextCodec.h"

#include <gtest/gtest.h>

#include <climits>

using namespace ombrelix;

// Each coordinate is cut toward zero and clamped to the int range: -1.7 gives -1, -0.2 gives 0
// with no minus sign, and 3e10 gives 2147483647. An empty list gives an empty text.
TEST(VertexText, BuildsTruncatedPairsWithoutTrailingComma)
{
    struct Case {
        std::vector<cv::Point2f> points;
        const char* text;
    } cases[] = {
        {{{10, 20}, {30, 40}, {5, 60}}, "10,20,30,40,5,60"},
        {{{10.9f, 20.5f}, {-1.7f, -0.2f}}, "10,20,-1,0"},
        {{}, ""},
        {{{3e10f, -3e10f}}, "2147483647,-2147483648"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildVertexText(c.points), c.text);
}

// A parse succeeds only when the text holds at least twice count numbers. For example, ",,,"
// splits into four empty fields, enough for count 2, while "10,20,30" holds three, short of the
// four that count 2 needs.
TEST(VertexText, ParsesOnlyWellShapedTextsHoldingEnoughNumbers)
{
    struct Case {
        const char* text;
        int count;
        bool ok;
        std::vector<cv::Point2f> points;
    } cases[] = {
        {"10,20,30,40,5,60", 3, true, {{10, 20}, {30, 40}, {5, 60}}},
        {"10,20,30,40,5,60", 2, true, {{10, 20}, {30, 40}}},   // extra numbers ignored
        {"-5,-6,7,8", 2, true, {{-5, -6}, {7, 8}}},
        {"10,20,30", 2, false, {}},                             // count larger than the text
        {"10,20,30,40", 1000000, false, {}},
        {"1,2); DROP TABLE VO;--", 1, false, {}},               // not a vertex text
        {"1.5,2,3,4", 2, false, {}},
        {"", 0, true, {}},
        {"1,2", -1, false, {}},
        {",,,", 2, true, {{0, 0}, {0, 0}}},                     // empty numbers read as 0
        // Each number as atoi reads it: digits up to the first other character, a sign
        // without digits as 0, numbers beyond the int range clamped.
        {"5-3,-,--5,-5-3", 2, true, {{5, 0}, {0, -5}}},
        {"2147483648,-99999999999", 1, true, {{2147483647.0f, -2147483648.0f}}},
        {"-2147483648,0012", 1, true, {{-2147483648.0f, 12}}},
        {"1,,3,-0", 2, true, {{1, 0}, {3, 0}}},
        {"1,2,3,4x", 1, false, {}},                             // checked to its end
    };
    for (const Case& c : cases) {
        std::vector<cv::Point2f> pts;
        EXPECT_EQ(ParseVertexText(c.text, c.count, pts), c.ok) << c.text;
        // A failed parse must leave the output empty, so a caller never sees a partial polygon.
        if (c.ok)
            EXPECT_EQ(pts, c.points) << c.text;
        else
            EXPECT_TRUE(pts.empty()) << c.text;
    }
}

TEST(ThumbnailTextCodec, RoundTripsAndRejectsShortOrForeignTexts)
{
    std::vector<std::uint8_t> rgb(kThumbnailRgbSize);
    for (std::size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<std::uint8_t>(i * 7);
    const std::string text = ThumbnailText(rgb.data());
    // Each byte becomes two letters from A to P, so the text is twice the length of the RGB
    // buffer. For example, byte 2 is 14 = 0x0E and gives "OA".
    ASSERT_EQ(text.size(), 317400u);
    // Low half-byte first: 0x00 -> "AA", byte 1 = 7 -> "HA", byte 3 = 21 = 0x15 -> "FB".
    EXPECT_EQ(text.substr(0, 8), "AAHAOAFB");
    EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOP"), std::string::npos);

    std::vector<std::uint8_t> back;
    ASSERT_TRUE(DecodeThumbnailText(text, back));
    EXPECT_EQ(back, rgb);
    ASSERT_TRUE(DecodeThumbnailText(text + "ZZZ", back));   // only the first 317,400 letters count
    EXPECT_EQ(back, rgb);

    // A text one letter short fails, and a failed decode clears the output.
    EXPECT_FALSE(DecodeThumbnailText(text.substr(0, 317399), back));
    EXPECT_TRUE(back.empty());
    std::string bad = text;
    bad[1000] = 'Q';
    EXPECT_FALSE(DecodeThumbnailText(bad, back));
    // The text is judged by its size, so a NUL in the middle counts as one more foreign letter.
    bad[1000] = '\0';
    EXPECT_FALSE(DecodeThumbnailText(bad, back));
}

TEST(Settings, KeysFollowTheFileOrder)
{
    const char* expected[] = {"zoomFactor", "alpha", "contourWidth", "vertexRadius", "brushRadius",
                              "vertexHotRadius", "scissorsRadius", "wandSensitivity", "perspective",
                              "currentTool", "mouseX1", "mouseX2", "mouseY1", "mouseY2", "currentFrame",
                              "currentLayer", "zoomCheckBox", "surfaceCheckBox", "contourCheckBox",
                              "vertexCheckBox", "timelineZoom", "trackingMode"};
    ASSERT_EQ(SettingKeys().size(), 22u);
    for (std::size_t i = 0; i < 22; ++i)
        EXPECT_STREQ(SettingKeys()[i].key, expected[i]);
}

TEST(Settings, ValuesAreReadLikeWcstol)
{
    struct Case {
        const char* value;
        bool ok;
        int alpha;
    } cases[] = {
        {"75", true, 75},
        {"  -3", true, -3},
        {"+8", true, 8},
        {"12abc", true, 12},
        {"abc", false, 50},
        {"", false, 50},
        {"-", false, 50},
        {"2147483647", true, INT_MAX},
        {"2147483648", false, 50},
        {"-2147483648", true, INT_MIN},
        {"99999999999999999999", false, 50},
    };
    for (const Case& c : cases) {
        ProjectSettings s;
        // A value that fails leaves the field at its default of 50. Unlike vertex numbers, a value
        // beyond the int range is refused rather than clamped.
        EXPECT_EQ(ApplySetting(s, "alpha", c.value), c.ok) << c.value;
        EXPECT_EQ(s.alpha, c.alpha) << c.value;
    }
    ProjectSettings s;
    // Text settings are stored exactly as given, spaces and '|' included.
    EXPECT_TRUE(ApplySetting(s, "perspective", "layout=a b|c=d"));
    EXPECT_EQ(s.perspective, "layout=a b|c=d");
    EXPECT_FALSE(ApplySetting(s, "unknownKey", "5"));
    // "version" is not among the settable keys, so it is refused like an unknown one.
    EXPECT_FALSE(ApplySetting(s, "version", "1.12.1"));
}

TEST(TextCodecs, Utf8IsKeptAndWindowsBytesAreConverted)
{
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},                 // UTF-8 stays
        {"caf\xE9", "caf\xC3\xA9"},                     // Windows-1252 e acute
        {"\x80 \x92", "\xE2\x82\xAC \xE2\x80\x99"},     // euro sign, right quote
        {"\xC0\xAF", "\xC3\x80\xC2\xAF"},               // overlong form is not UTF-8
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"}, // surrogate is not UTF-8
        {"\xE2\x82", "\xC3\xA2\xE2\x80\x9A"},           // cut sequence
    };
    // Well-formed UTF-8 input is kept. In each case here that is not well-formed, every byte is
    // read as Windows-1252, so a cut or overlong sequence turns into two or three separate
    // characters.
    for (const Case& c : cases)
        EXPECT_EQ(TextFromFile(c.in), c.out);
}
