// The overlays drawn with the toolkit: measured by the box of the pixels they change.
#include "effects/WxOverlayPainter.h"

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/image.h>

#include "FakePainter.h"
#include "RenderFixture.h"
#include "effects/NativeFont.h"

namespace ombrelix {
namespace {

using fixtures::ChangedBox;

struct FrameNumberScene {
    cv::Mat frame = cv::Mat(200, 300, CV_8UC3, cv::Scalar::all(0));
    cv::Mat mask = cv::Mat::zeros(200, 300, CV_8UC1);
    std::unique_ptr<VO> layer = fixtures::LayerWith(1, EFFECT_FRAME_NUMBER);

    cv::Mat Render(int frameNumber)
    {
        mask(cv::Rect(100, 50, 100, 100)).setTo(255);
        fixtures::Scene scene(frame);
        scene.Add(mask, *layer);
        WxOverlayPainter painter;
        FrameRenderer renderer;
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
    cv::Scalar colour = cv::sum(one(drawn));
    EXPECT_EQ(colour[0], 0.0);
    EXPECT_GT(colour[1], 0.0);
    EXPECT_EQ(colour[2], 0.0);

    // "1" and "11" differ in width; the same text moved by the shift moves exactly.
    const cv::Rect eleven = ChangedBox(s.Render(10), s.frame);
    EXPECT_GT(eleven.width, drawn.width);
    s.layer->slots[EFFECT_FRAME_NUMBER].params[3].value = 10;
    s.layer->slots[EFFECT_FRAME_NUMBER].params[4].value = -6;
    const cv::Rect moved = ChangedBox(s.Render(0), s.frame);
    EXPECT_EQ(moved, drawn + cv::Point(10, -6));
}

TEST(WxOverlayPainter, TextFollowsTheBoxHeightWithProportionalSize)
{
    cv::Mat frame(300, 400, CV_8UC3, cv::Scalar::all(0));
    auto layer = fixtures::LayerWith(1, EFFECT_TEXT);
    EffectSlot& text = layer->slots[EFFECT_TEXT];
    text.params[1].text = "HH";
    text.params[7].value = 1;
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
    EXPECT_GT(large, 3 * small);
}

TEST(WxOverlayPainter, LogoFromAFileAndFontsFromDescriptions)
{
    const wxString path = wxFileName::CreateTempFileName("ombrelix-logo") + ".png";
    wxImage logo(40, 20);
    logo.SetRGB(wxRect(0, 0, 40, 20), 10, 20, 250);
    ASSERT_TRUE(logo.SaveFile(path, wxBITMAP_TYPE_PNG));
    WxOverlayPainter painter;
    cv::Mat picture;
    ASSERT_TRUE(painter.LoadImage(path.utf8_string(), picture));
    EXPECT_EQ(picture.size(), cv::Size(40, 20));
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
        EXPECT_EQ(DescriptionOfFont(font).substr(0, 10), "0;-37;0;0;");
    }
    const wxFont fallback = FontFromDescription("not a description");
    EXPECT_TRUE(fallback.IsOk());
}

}
}
