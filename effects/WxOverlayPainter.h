#pragma once
// The toolkit's side of the overlay effects: fonts, text drawn through a memory device
// context, and image files read by the toolkit (so every format it knows is offered).
// Runs on the GUI thread only, as every renderer does.

#include <map>
#include <string>

#include <wx/font.h>

#include "effects/OverlayPainter.h"

namespace ombrelix {

class WxOverlayPainter : public OverlayPainter {
public:
    void SetFont(const std::string& description) override;
    void GetFontPixelSize(int& width, int& height) override;
    void SetFontPixelSize(int width, int height) override;
    TextExtent MeasureText(const std::string& text) override;
    void DrawText(cv::Mat& frame, const std::string& text, int colour, int x, int y) override;
    bool LoadImage(const std::string& path, cv::Mat& image) override;

private:
    // A picture read before, kept while its file stays the same.
    struct Picture {
        long long modified = 0;
        long long size = 0;
        cv::Mat image;
    };

    wxFont base_;          // the font of description_
    wxFont font_;          // the same, maybe resized
    std::string description_;
    std::map<std::string, Picture> pictures_;
};

}
