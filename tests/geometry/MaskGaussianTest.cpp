// The mask smoothing that computes only near value changes gives OpenCV's Gaussian
// smoothing (edge pixels repeated) byte for byte, on masks and on any 8-bit content.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "geometry/MaskGaussian.h"

namespace {

cv::Mat Reference(const cv::Mat& src, double sigma)
{
    cv::Mat expected;
    cv::GaussianBlur(src, expected, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
    return expected;
}

int Differences(const cv::Mat& a, const cv::Mat& b)
{
    if (a.size() != b.size() || a.type() != b.type())
        return -1;
    cv::Mat diff;
    cv::compare(a, b, diff, cv::CMP_NE);
    return cv::countNonZero(diff.reshape(1));
}

struct Picture {
    std::string name;
    cv::Mat image;
};

// Masks as the editing tools leave them and harder content: shapes inside the image and
// across its edges and corners, thin lines, lone pixels, speckle, and grey levels.
std::vector<Picture> Pictures(int w, int h, unsigned seed)
{
    cv::RNG rng(seed);
    std::vector<Picture> pictures;
    auto blank = [&] { return cv::Mat(cv::Mat::zeros(h, w, CV_8UC1)); };

    pictures.push_back({"empty", blank()});
    pictures.push_back({"full", cv::Mat(h, w, CV_8UC1, cv::Scalar(255))});

    cv::Mat blob = blank();
    cv::ellipse(blob, {w / 2, h / 2}, {w / 3, h / 4}, 20, 0, 360, cv::Scalar(255), cv::FILLED);
    pictures.push_back({"ellipse inside", blob});

    cv::Mat corner = blank();
    cv::circle(corner, {2, h - 3}, std::min(w, h) / 2, cv::Scalar(255), cv::FILLED);
    cv::rectangle(corner, {w - 5, 0}, {w - 1, h / 3}, cv::Scalar(255), cv::FILLED);
    pictures.push_back({"across the edges", corner});

    cv::Mat polygon = blank();
    std::vector<cv::Point> points;
    for (int i = 0; i < 12; ++i)
        points.emplace_back(rng.uniform(0, w), rng.uniform(0, h));
    cv::fillPoly(polygon, std::vector<std::vector<cv::Point>>{points}, cv::Scalar(255));
    pictures.push_back({"random polygon", polygon});

    cv::Mat lines = blank();
    cv::line(lines, {0, 0}, {w - 1, h - 1}, cv::Scalar(255), 1);
    cv::line(lines, {0, h / 2}, {w - 1, h / 2}, cv::Scalar(255), 1);
    cv::line(lines, {w / 3, 0}, {w / 3, h - 1}, cv::Scalar(255), 2);
    lines.at<std::uint8_t>(h - 1, w - 1) = 255;
    lines.at<std::uint8_t>(0, w - 1) = 255;
    pictures.push_back({"lines and lone pixels", lines});

    cv::Mat speckle(h, w, CV_8UC1);
    rng.fill(speckle, cv::RNG::UNIFORM, 0, 100);
    cv::threshold(speckle, speckle, 90, 255, cv::THRESH_BINARY);
    pictures.push_back({"speckle", speckle});

    cv::Mat grey(h, w, CV_8UC1);
    rng.fill(grey, cv::RNG::UNIFORM, 0, 256);
    pictures.push_back({"grey noise", grey});

    cv::Mat steps = blank();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            steps.at<std::uint8_t>(y, x) = static_cast<std::uint8_t>(((x / 17) * 37 + (y / 11) * 71) % 256);
    pictures.push_back({"grey steps", steps});
    return pictures;
}

TEST(MaskGaussianTest, EqualsOpenCvSmoothing)
{
    struct Size {
        int w, h;
    };
    // From exactly the kernel's size up; the first is 31 wide, sigma 5's kernel.
    const Size sizes[] = {{31, 40}, {64, 48}, {97, 33}, {476, 366}};
    const double sigmas[] = {1.0, 1.5, 3.0, 5.0, 6.0, 9.0, 12.0, 15.0};
    unsigned seed = 1;
    for (const Size& size : sizes) {
        for (const Picture& p : Pictures(size.w, size.h, seed++)) {
            for (double sigma : sigmas) {
                const cv::Mat expected = Reference(p.image, sigma);
                cv::Mat out;
                GaussianBlurMask(p.image, out, sigma);
                EXPECT_EQ(Differences(out, expected), 0)
                    << p.name << " " << size.w << "x" << size.h << " sigma " << sigma;
                cv::Mat inPlace = p.image.clone();
                GaussianBlurMask(inPlace, inPlace, sigma);
                EXPECT_EQ(Differences(inPlace, expected), 0)
                    << p.name << " in place " << size.w << "x" << size.h << " sigma " << sigma;
            }
        }
    }
}

TEST(MaskGaussianTest, ImagesOutsideTheFastCaseStillMatch)
{
    cv::Mat mask = cv::Mat::zeros(120, 160, CV_8UC1);
    cv::circle(mask, {80, 60}, 30, cv::Scalar(255), cv::FILLED);
    // Smaller than the kernel, a part of a larger image (whose outside pixels OpenCV
    // reads), sigmas too small to read the weights back, and several channels.
    const cv::Mat small = mask(cv::Rect(60, 40, 20, 25)).clone();
    const cv::Mat part = mask(cv::Rect(30, 20, 90, 70));
    cv::Mat colour;
    cv::cvtColor(mask, colour, cv::COLOR_GRAY2RGB);
    struct Case {
        const char* what;
        cv::Mat image;
        double sigma;
    };
    const Case cases[] = {{"smaller than the kernel", small, 5.0},
                          {"part of an image", part, 5.0},
                          {"sigma below one", mask, 0.6},
                          {"three channels", colour, 3.0}};
    for (const Case& c : cases) {
        cv::Mat out;
        GaussianBlurMask(c.image, out, c.sigma);
        EXPECT_EQ(Differences(out, Reference(c.image, c.sigma)), 0) << c.what;
    }
}

}
