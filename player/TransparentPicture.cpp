/*
 * Loads a picture with alpha through OpenCV and flattens it onto white as packed RGB. Only
 * 2-channel (grey + alpha) and 4-channel (BGRA) pictures of 8 or 16 bits are accepted. 16-bit
 * values are divided by 257, so 65535 maps to 255.
 */
#include "player/TransparentPicture.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace ombrelix {

bool ReadTransparentPictureOnWhite(const std::string& path, std::vector<std::uint8_t>& rgb, int& width,
                                   int& height)
{
    const cv::Mat raw = cv::imread(path, cv::IMREAD_UNCHANGED);
    if (raw.empty() || (raw.channels() != 2 && raw.channels() != 4))
        return false;
    if (raw.depth() != CV_8U && raw.depth() != CV_16U)
        return false;
    cv::Mat picture;
    raw.convertTo(picture, CV_8U, raw.depth() == CV_16U ? 1.0 / 257.0 : 1.0);
    cv::Mat colour;
    if (picture.channels() == 4) {
        // OpenCV stores colour as BGRA, so it is reordered to RGB here, dropping the alpha.
        cv::cvtColor(picture, colour, cv::COLOR_BGRA2RGB);
    } else {
        cv::Mat grey;
        cv::extractChannel(picture, grey, 0);
        cv::cvtColor(grey, colour, cv::COLOR_GRAY2RGB);
    }
    cv::Mat alpha;
    cv::extractChannel(picture, alpha, picture.channels() - 1);

    width = picture.cols;
    height = picture.rows;
    rgb.resize(static_cast<std::size_t>(width) * height * 3);
    std::uint8_t* out = rgb.data();
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* c = colour.ptr<std::uint8_t>(y);
        const std::uint8_t* a = alpha.ptr<std::uint8_t>(y);
        for (int x = 0; x < width; ++x, c += 3, out += 3) {
            const int opacity = a[x];
            for (int k = 0; k < 3; ++k)
                out[k] = static_cast<std::uint8_t>((c[k] * opacity + 255 * (255 - opacity) + 127) / 255);
        }
    }
    return true;
}

}
