#pragma once
// An overlay painter without a toolkit: every character is a 10 x 20 cell (descent 4),
// text is drawn as a filled box of its colour, pictures come from a table.

#include <map>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "effects/OverlayPainter.h"

namespace ombrelix::fixtures {

class FakePainter : public OverlayPainter {
public:
    struct Drawn {
        std::string text;
        int x, y, colour;
    };

    void SetFont(const std::string& description) override
    {
        font = description;
        pixelHeight = fontHeight;
    }
    void GetFontPixelSize(int& w, int& h) override
    {
        w = pixelHeight / 2;
        h = pixelHeight;
    }
    void SetFontPixelSize(int, int h) override
    {
        pixelHeight = h;
        sizesSet.push_back(h);
    }
    TextExtent MeasureText(const std::string& text) override
    {
        const int scale = pixelHeight;
        return TextExtent{static_cast<int>(text.size()) * scale / 2, scale, scale / 5};
    }
    void DrawText(cv::Mat& frame, const std::string& text, int colour, int x, int y) override
    {
        drawn.push_back({text, x, y, colour});
        const TextExtent e = MeasureText(text);
        cv::rectangle(frame, cv::Rect(x, y, e.width, e.height),
                      cv::Scalar((colour >> 16) & 255, (colour >> 8) & 255, colour & 255), cv::FILLED);
    }
    bool LoadImage(const std::string& path, cv::Mat& image) override
    {
        auto it = pictures.find(path);
        if (it == pictures.end())
            return false;
        image = it->second;
        return true;
    }

    int fontHeight = 20;      // the pixel height every font starts with
    int pixelHeight = 20;
    std::string font;
    std::vector<int> sizesSet;
    std::vector<Drawn> drawn;
    std::map<std::string, cv::Mat> pictures;
};

// The rectangle of pixels that differ between two images (empty when none).
inline cv::Rect ChangedBox(const cv::Mat& a, const cv::Mat& b)
{
    cv::Mat diff;
    cv::absdiff(a, b, diff);
    cv::Mat mask(a.rows, a.cols, CV_8UC1);
    for (int y = 0; y < a.rows; ++y)
        for (int x = 0; x < a.cols; ++x) {
            const cv::Vec3b d = diff.at<cv::Vec3b>(y, x);
            mask.at<uchar>(y, x) = (d[0] | d[1] | d[2]) ? 255 : 0;
        }
    return cv::boundingRect(mask);
}

}
