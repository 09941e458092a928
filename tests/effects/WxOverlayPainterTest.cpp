// The overlays drawn with the toolkit: measured by the box of the pixels they change.
#include "effects/WxOverlayPainter.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/image.h>

#include "FakePainter.h"
#include "RenderFixture.h"
#include "effects/NativeFont.h"

namespace ombrelix {
namespace {

using fixtures::ChangedBox;

// A 100 x 100 box at (100, 50) on a black 300 x 200 frame; its centre is (149, 99).
struct FrameNumberScene {
    cv::Mat frame = cv::Mat(200, 300, CV_8UC3, cv::Scalar::all(0));
    cv::Mat mask = cv::Mat::zeros(200, 300, CV_8UC1);
    std::unique_ptr<VO> layer = fixtures::LayerWith(1, EFFECT_FRAME_NUMBER);

    cv::Mat Render(int frameNumber)
    {
        mask(cv::Rect(100, 50, 100, 100)).setTo(255);
        // Scene clones the frame, so s.frame stays black and serves as the reference for
        // ChangedBox.
        fixtures::Scene scene(frame);
        scene.Add(mask, *layer);
        WxOverlayPainter painter;
        FrameRenderer renderer;
        // The renderer keeps only a pointer, so the painter must outlive the render call.
        renderer.SetOverlayPainter(&painter);
        return scene.Render(renderer, frameNumber);
    }
};

TEST(WxOverlayPainter, FrameNumberIsCountedFromOneAndShiftedInPixels)
{
    FrameNumberScene s;
    const cv::Mat one = s.Render(0);
    const cv::Rect drawn = ChangedBox(one, s.frame);
    ASSERT_FALSE(drawn.empty());
    // Green glyphs around the box centre (149, 99).
    EXPECT_LE(std::abs(drawn.x + drawn.width / 2 - 149), 3);
    EXPECT_LE(std::abs(drawn.y + drawn.height / 2 - 99), drawn.height);
    // Sums each channel over the ink's box: only green may be nonzero.
    cv::Scalar colour = cv::sum(one(drawn));
    EXPECT_EQ(colour[0], 0.0);
    EXPECT_GT(colour[1], 0.0);
    EXPECT_EQ(colour[2], 0.0);

    // "1" and "11" differ in width; the same text moved by the shift moves exactly.
    const cv::Rect eleven = ChangedBox(s.Render(10), s.frame);
    EXPECT_GT(eleven.width, drawn.width);
    // Parameters 3 and 4 shift the text 10 pixels right and 6 pixels up.
    s.layer->slots[EFFECT_FRAME_NUMBER].params[3].value = 10;
    s.layer->slots[EFFECT_FRAME_NUMBER].params[4].value = -6;
    const cv::Rect moved = ChangedBox(s.Render(0), s.frame);
    // Adding a Point to a cv::Rect moves it, so the ink must move by exactly the shift.
    EXPECT_EQ(moved, drawn + cv::Point(10, -6));
}

TEST(WxOverlayPainter, TextFollowsTheBoxHeightWithProportionalSize)
{
    cv::Mat frame(300, 400, CV_8UC3, cv::Scalar::all(0));
    auto layer = fixtures::LayerWith(1, EFFECT_TEXT);
    EffectSlot& text = layer->slots[EFFECT_TEXT];
    text.params[1].text = "HH";
    text.params[7].value = 1;
    // The box is 100 wide, starts at row 20 and is boxHeight tall; 20 + 240 still fits in the 300
    // rows.
    auto heightFor = [&](int boxHeight) {
        cv::Mat mask = cv::Mat::zeros(300, 400, CV_8UC1);
        mask(cv::Rect(100, 20, 100, boxHeight)).setTo(255);
        fixtures::Scene scene(frame);
        scene.Add(mask, *layer);
        WxOverlayPainter painter;
        FrameRenderer renderer;
        renderer.SetOverlayPainter(&painter);
        return ChangedBox(scene.Render(renderer), frame).height;
    };
    const int small = heightFor(60);
    const int large = heightFor(240);
    EXPECT_GT(small, 10);
    // A box four times taller must give ink more than three times taller; the margin allows for
    // rounding.
    EXPECT_GT(large, 3 * small);
}

// The text drawn by the toolkit straight onto the whole frame, as the painter's drawing
// must look.
cv::Mat DrawnOnTheWholeFrame(const cv::Mat& frame, const std::string& description, const std::string& text,
                             int colour, int x, int y)
{
    // A copy, so the caller's frame stays the reference for what changed.
    cv::Mat copy = frame.clone();
    // static_data is true: the image uses copy's bytes as RGB without taking ownership.
    wxImage image(copy.cols, copy.rows, copy.data, true);
    wxBitmap bitmap(image, -1);
    {
        // The inner scope destroys the DC, so the drawing is finished before the bitmap is
        // converted.
        wxMemoryDC dc(bitmap);
        dc.SetFont(FontFromDescription(description));
        dc.SetTextForeground(wxColour((colour >> 16) & 255, (colour >> 8) & 255, colour & 255));
        // A transparent background changes only the glyphs' pixels.
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        dc.DrawText(wxString::FromUTF8(text), x, y);
        dc.SelectObject(wxNullBitmap);
    }
    const wxImage drawn = bitmap.ConvertToImage();
    // drawn owns these bytes and is destroyed on return, hence the clone.
    return cv::Mat(copy.rows, copy.cols, CV_8UC3, drawn.GetData()).clone();
}

TEST(WxOverlayPainter, LettersThatReachPastTheMeasuredWidthAreDrawnWhole)
{
    const std::string script = "0;-37;0;0;0;700;0;0;0;0;3;2;1;66;Buxton Sketch";   // the Text effect's own
    const std::string sans = "0;-37;0;0;0;700;0;0;0;0;3;2;1;34;Calibri";            // the frame number's own
    const std::string italic = "0;-40;0;0;0;400;1;0;0;0;3;2;1;18;Times New Roman";
    const cv::Mat frame = fixtures::TexturedFrame(320, 120);
    struct Case {
        const char* what;
        std::string font;
        std::string text;
        int x, y;         // where the text's measured box starts; kEnd: ending at the frame's left edge
        bool overhangs;   // the glyphs reach right of the measured box
    };
    // A sentinel: no case starts this far left.
    constexpr int kEnd = -100000;
    const Case cases[] = {
        {"accents, italic script", script, "\xC3\xA9\xC3\xA9" "a", 40, 30, true},
        {"accents and sharp s, italic script", script, "Caf\xC3\xA9 U\xC3\xBC\xC3\x9F", 20, 30, true},
        {"cut by the frame's right edge", script, "Caf\xC3\xA9 U\xC3\xBC\xC3\x9F", 230, 90, false},
        {"measured box just left of the frame", script, "\xC3\xA9\xC3\xA9" "a", kEnd, 40, true},
        {"italic f reaching both ways", italic, "ff", 150, 20, true},
        {"upright digits", sans, "1234", 100, 40, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WxOverlayPainter painter;
        painter.SetFont(c.font);
        const TextExtent extent = painter.MeasureText(c.text);
        ASSERT_GT(extent.width, 0);
        // With kEnd, x = -width, so the measured box ends exactly at column 0.
        const int x = c.x == kEnd ? -extent.width : c.x;
        const cv::Mat expected = DrawnOnTheWholeFrame(frame, c.font, c.text, 0xFFFF00, x, c.y);
        const cv::Rect ink = ChangedBox(expected, frame);
        ASSERT_FALSE(ink.empty());
        // Checks that the case really overhangs; otherwise it would not test the overhang.
        if (c.overhangs) {
            ASSERT_GT(ink.x + ink.width, x + extent.width) << "the case's glyphs stay inside their measured width";
        }
        cv::Mat drawn = frame.clone();
        painter.DrawText(drawn, c.text, 0xFFFF00, x, c.y);
        const cv::Rect changed = ChangedBox(drawn, frame);
        EXPECT_EQ(changed, ink);
        // NORM_INF of 0 means every byte matches the toolkit's own drawing.
        EXPECT_EQ(cv::norm(drawn, expected, cv::NORM_INF), 0.0);
    }
}

TEST(WxOverlayPainter, LogoFromAFileAndFontsFromDescriptions)
{
    // A unique temporary name, with ".png" appended so the file is saved as PNG.
    const wxString path = wxFileName::CreateTempFileName("ombrelix-logo") + ".png";
    wxImage logo(40, 20);
    logo.SetRGB(wxRect(0, 0, 40, 20), 10, 20, 250);
    ASSERT_TRUE(logo.SaveFile(path, wxBITMAP_TYPE_PNG));
    WxOverlayPainter painter;
    cv::Mat picture;
    ASSERT_TRUE(painter.LoadImage(path.utf8_string(), picture));
    EXPECT_EQ(picture.size(), cv::Size(40, 20));
    // The loaded picture keeps the bytes in the R, G, B order the file was written with.
    EXPECT_EQ(picture.at<cv::Vec3b>(5, 5), cv::Vec3b(10, 20, 250));
    EXPECT_FALSE(painter.LoadImage((path + ".missing").utf8_string(), picture));
    wxRemoveFile(path);

    // Faces this machine lacks still give a font of the description's height and weight.
    for (const char* description :
         {"0;-37;0;0;0;700;0;0;0;0;3;2;1;66;Buxton Sketch", "0;-37;0;0;0;700;0;0;0;0;3;2;1;34;Calibri"}) {
        SCOPED_TRACE(description);
        const wxFont font = FontFromDescription(description);
        ASSERT_TRUE(font.IsOk());
        EXPECT_EQ(font.GetWeight(), wxFONTWEIGHT_BOLD);
        // The first four fields, including the height -37, come back unchanged.
        EXPECT_EQ(DescriptionOfFont(font).substr(0, 10), "0;-37;0;0;");
    }
    // Text that cannot be parsed as a description still yields a usable font.
    const wxFont fallback = FontFromDescription("not a description");
    EXPECT_TRUE(fallback.IsOk());
}

}
}
