/*
 * Image helpers for layers and imports, built on OpenCV. They fit a box into the square thumbnail
 * and cut that thumbnail from a packed RGB frame. They also turn an imported black-on-white
 * picture into a frame-size mask, check an imported picture against the size limits, and trace the
 * largest region of a frame-size mask into a polygon. ImportedMaskBytes yields bytes of exactly
 * the frame size that ImportedOutline requires.
 */
#include "player/Thumbnail.h"

#include <algorithm>
#include <cstring>

#include <opencv2/imgproc.hpp>

#include "geometry/VertexList.h"
#include "geometry/LayerBuffer.h"

namespace ombrelix {

// For example, 460x100 gives 230 x (100*230/460 = 50), and 1000x2 gives 230 x max(1, 0) = 230x1.
// The products are computed in long long so large sides cannot overflow.
cv::Size ThumbnailTargetSize(int w, int h)
{
    w = std::max(w, 1);
    h = std::max(h, 1);
    if (w <= kThumbSide && h <= kThumbSide)
        return {w, h};
    // A very thin box would scale to 0 on its short side: keep at least one pixel.
    if (w > h)
        return {kThumbSide, std::max(1, static_cast<int>(static_cast<long long>(h) * kThumbSide / w))};
    return {std::max(1, static_cast<int>(static_cast<long long>(w) * kThumbSide / h)), kThumbSide};
}

std::unique_ptr<std::uint8_t[]> MakeThumbnail(const std::uint8_t* rgb, int frameWidth, int frameHeight,
                                              const BoundingBox& box, std::uint8_t bgRed,
                                              std::uint8_t bgGreen, std::uint8_t bgBlue)
{
    if (!rgb || frameWidth <= 0 || frameHeight <= 0)
        return nullptr;
    // Null is returned when the box lies wholly outside the frame.
    if (box.xMax < 0 || box.yMax < 0 || box.xMin >= frameWidth || box.yMin >= frameHeight)
        return nullptr;
    const int w = box.xMax - box.xMin + 1;
    const int h = box.yMax - box.yMin + 1;
    if (w <= 0 || h <= 0)
        return nullptr;
    // Only a box with a side above kThumbSide is resized; a smaller box is copied 1:1 and centred.
    const bool scale = w > kThumbSide || h > kThumbSide;
    const cv::Size target = ThumbnailTargetSize(w, h);

    const cv::Mat frame(frameHeight, frameWidth, CV_8UC3, const_cast<std::uint8_t*>(rgb));
    // When scaling, the clipped part is resized to the whole box's target size. A box partly off
    // the frame therefore shows its visible part stretched to fill the target.
    const cv::Rect region = cv::Rect(box.xMin, box.yMin, w, h) & cv::Rect(0, 0, frameWidth, frameHeight);
    cv::Mat part = frame(region);
    cv::Mat placed;
    if (scale)
        cv::resize(part, placed, target, 0, 0, cv::INTER_LINEAR);
    else
        placed = part;

    cv::Mat square(kThumbSide, kThumbSide, CV_8UC3, cv::Scalar(bgRed, bgGreen, bgBlue));
    // The offset follows the target (or box) size; the region itself may be smaller
    // where the box leaves the frame.
    const int ox = (kThumbSide - target.width) / 2;
    const int oy = (kThumbSide - target.height) / 2;
    const cv::Rect dest = cv::Rect(ox, oy, placed.cols, placed.rows) & cv::Rect(0, 0, kThumbSide, kThumbSide);
    // Trimming placed to the clipped destination keeps both sizes equal, as copyTo needs.
    placed(cv::Rect(0, 0, dest.width, dest.height)).copyTo(square(dest));

    auto out = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(kThumbSide) * kThumbSide * 3);
    // square was freshly allocated and is continuous, so its whole buffer is copied at once.
    std::memcpy(out.get(), square.data, static_cast<std::size_t>(kThumbSide) * kThumbSide * 3);
    return out;
}

std::vector<std::uint8_t> ImportedMaskBytes(const cv::Mat& rgb, int frameWidth, int frameHeight)
{
    if (rgb.empty() || frameWidth <= 0 || frameHeight <= 0)
        return {};
    cv::Mat grey;
    if (rgb.channels() == 3)
        cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);
    else if (rgb.channels() == 4)
        cv::cvtColor(rgb, grey, cv::COLOR_RGBA2GRAY);
    else
        grey = rgb;
    const float rW = static_cast<float>(grey.cols) / static_cast<float>(frameWidth);
    const float rH = static_cast<float>(grey.rows) / static_cast<float>(frameHeight);
    // Only a picture at least as large as the frame on some side is shrunk. For example, a
    // 1280x720 picture on a 640x480 frame gives s=2 and 630x350, and 320x480 gives s=1 and
    // 310x470.
    if (rW >= 1.0f || rH >= 1.0f) {
        const float s = std::max(rW, rH);
        // A drawing so thin that a side would vanish keeps one pixel of it.
        const int w = std::max(1, static_cast<int>(grey.cols / s - 10));
        const int h = std::max(1, static_cast<int>(grey.rows / s - 10));
        cv::Mat scaled;
        cv::resize(grey, scaled, cv::Size(w, h), 0, 0, cv::INTER_CUBIC);
        grey = scaled;
    }
    cv::Mat page(frameHeight, frameWidth, CV_8UC1, cv::Scalar(255));
    const cv::Rect dest = cv::Rect(0, 0, grey.cols, grey.rows) & cv::Rect(0, 0, frameWidth, frameHeight);
    grey(cv::Rect(0, 0, dest.width, dest.height)).copyTo(page(dest));
    cv::Mat mask;
    // Grey above 245 becomes 0 and everything else becomes 255, so dark strokes form the mask and
    // near-white paper drops out.
    cv::threshold(page, mask, 245, 255, cv::THRESH_BINARY_INV);
    // mask is a new continuous image, so this range holds exactly frameWidth*frameHeight bytes.
    return std::vector<std::uint8_t>(mask.datastart, mask.dataend);
}

bool IsImportablePicture(int width, int height)
{
    // The pixel count is tested as well. For example, 16384x16384 passes each side but has
    // 268435456 pixels, above 64*1024*1024, so it is refused.
    return width > 0 && height > 0 && width <= kMaxImportSide && height <= kMaxImportSide &&
           static_cast<long long>(width) * height <= kMaxImportPixels;
}

std::vector<Vertex> ImportedOutline(const std::vector<std::uint8_t>& maskBytes, int frameWidth, int frameHeight)
{
    // The mask must hold exactly one byte per frame pixel; an empty mask, including one for a
    // zero-size frame, gives no outline.
    if (maskBytes.size() != static_cast<std::size_t>(frameWidth) * frameHeight || maskBytes.empty())
        return {};
    // The local probe buffer gives the outline the frame size; both are dropped on return, and
    // only the vertices are kept.
    LayerBuffer probe(frameWidth, frameHeight);
    VertexList outline(&probe, maskBytes.data());
    outline.KeepLargestRegion();
    if (!outline.PolygonFromMask(1.0f))
        return {};
    return outline.Vertices();
}

}
