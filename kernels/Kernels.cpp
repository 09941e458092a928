#include "kernels/Kernels.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <opencv2/imgproc.hpp>

const cv::Mat& copyImageToBuffer(const cv::Mat& image, std::uint8_t* buffer)
{
    if (image.empty() || !buffer) {
        return image;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(image.cols) * image.elemSize();
    if (image.isContinuous()) {
        if (buffer == image.data) {
            return image; // an image over the buffer itself
        }
        std::memcpy(buffer, image.data, rowBytes * static_cast<std::size_t>(image.rows));
        return image;
    }
    for (int y = 0; y < image.rows; ++y) {
        std::memcpy(buffer + rowBytes * static_cast<std::size_t>(y), image.ptr(y), rowBytes);
    }
    return image;
}

cv::Mat& copyBufferToImage(const std::uint8_t* buffer, cv::Mat& image)
{
    if (image.empty() || !buffer) {
        return image;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(image.cols) * image.elemSize();
    if (image.isContinuous()) {
        if (buffer == image.data) {
            return image; // an image over the buffer itself
        }
        std::memcpy(image.data, buffer, rowBytes * static_cast<std::size_t>(image.rows));
        return image;
    }
    for (int y = 0; y < image.rows; ++y) {
        std::memcpy(image.ptr(y), buffer + rowBytes * static_cast<std::size_t>(y), rowBytes);
    }
    return image;
}

cv::Mat padImage(const cv::Mat& src, int top, int bottom, int left, int right)
{
    top = std::max(top, 0);
    bottom = std::max(bottom, 0);
    left = std::max(left, 0);
    right = std::max(right, 0);
    cv::Mat out = cv::Mat::zeros(src.rows + top + bottom, src.cols + left + right, src.type());
    if (!src.empty()) {
        src.copyTo(out(cv::Rect(left, top, src.cols, src.rows)));
    }
    return out;
}

int selectLargestRegion(cv::Mat& mask, cv::Mat& out)
{
    std::vector<std::vector<cv::Point>> contours;
    if (!mask.empty()) {
        cv::Mat oneChannel = mask;
        if (mask.type() != CV_8UC1) {
            mask.convertTo(oneChannel, CV_8U);
            if (oneChannel.channels() != 1) {
                cv::extractChannel(oneChannel, oneChannel, 0);
            }
        }
        // Outer boundaries only: a region lying in a hole of another is enclosed by it,
        // so it is always smaller and can never be the one kept.
        cv::findContours(oneChannel, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    }
    const cv::Size size = mask.size();
    if (out.size() != size || out.type() != CV_8UC1) {
        out.create(size, CV_8UC1);
    }

    // A lone region is drawn once, straight into the result, and counted there.
    if (contours.size() == 1) {
        out.setTo(0);
        cv::drawContours(out, contours, 0, cv::Scalar(255), cv::FILLED, cv::LINE_8);
        return cv::countNonZero(out);
    }

    // Area of each region = pixels inside its outer boundary, counted on a scratch image
    // of its bounding box. A region whose box cannot reach the best so far is skipped.
    // On equal areas the region that a row-by-row scan meets first wins.
    int bestIndex = -1;
    int bestArea = 0;
    cv::Point bestStart;
    cv::Mat scratch;
    for (std::size_t i = 0; i < contours.size(); ++i) {
        const std::vector<cv::Point>& c = contours[i];
        const cv::Rect box = cv::boundingRect(c);
        if (static_cast<long long>(box.width) * box.height < bestArea) {
            continue;
        }
        cv::Point start = c.front();
        for (const cv::Point& p : c) {
            if (p.y < start.y || (p.y == start.y && p.x < start.x)) {
                start = p;
            }
        }
        scratch.create(box.size(), CV_8UC1);
        scratch.setTo(0);
        cv::drawContours(scratch, contours, static_cast<int>(i), cv::Scalar(255), cv::FILLED,
                         cv::LINE_8, cv::noArray(), 0, -box.tl());
        const int area = cv::countNonZero(scratch);
        const bool earlier = start.y < bestStart.y || (start.y == bestStart.y && start.x < bestStart.x);
        if (area > bestArea || (area == bestArea && area > 0 && earlier)) {
            bestArea = area;
            bestIndex = static_cast<int>(i);
            bestStart = start;
        }
    }

    out.setTo(0);
    if (bestIndex >= 0) {
        cv::drawContours(out, contours, bestIndex, cv::Scalar(255), cv::FILLED, cv::LINE_8);
    }
    return bestArea;
}
