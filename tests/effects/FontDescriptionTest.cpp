/*
 * Checks the parser and formatter of the semicolon-separated fifteen-field font description: a
 * valid text is read field by field and formats back unchanged, and malformed text is refused
 * without touching the target.
 */
#include "effects/FontDescription.h"

#include <gtest/gtest.h>

namespace ombrelix {
namespace {

TEST(FontDescription, ReadsTheFifteenFields)
{
    FontDescription f;
    ASSERT_TRUE(ParseFontDescription("0;-37;0;0;0;700;1;0;1;0;3;2;1;66;Buxton Sketch", f));
    EXPECT_EQ(f.PixelHeight(), 37);
    EXPECT_EQ(f.weight, 700);
    EXPECT_TRUE(f.italic);
    EXPECT_FALSE(f.underline);
    EXPECT_TRUE(f.strikeOut);
    EXPECT_EQ(f.Family(), FontFamily::Script);
    EXPECT_EQ(f.faceName, "Buxton Sketch");
    ASSERT_TRUE(ParseFontDescription("0;-37;0;0;0;700;0;0;0;0;3;2;1;34;Calibri", f));
    EXPECT_EQ(f.Family(), FontFamily::Swiss);
    EXPECT_EQ(FormatFontDescription(f), "0;-37;0;0;0;700;0;0;0;0;3;2;1;34;Calibri");
}

TEST(FontDescription, RefusesWhatIsNotADescription)
{
    // Refused: empty, no fields, fourteen fields, a non-digit, an empty field, and a number beyond
    // int.
    for (const char* text : {"", "Sans 12", "0;-37;0;0;0;700;0;0;0;0;3;2;1", "0;-3x;0;0;0;700;0;0;0;0;3;2;1;34;A",
                             "0;;0;0;0;700;0;0;0;0;3;2;1;34;A", "0;-99999999999;0;0;0;700;0;0;0;0;3;2;1;34;A"}) {
        SCOPED_TRACE(text);
        FontDescription f;
        f.faceName = "kept";
        EXPECT_FALSE(ParseFontDescription(text, f));
        // A refused text leaves the target as it was.
        EXPECT_EQ(f.faceName, "kept");
    }
}

}
}
