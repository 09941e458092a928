/*
 * Reads one frame of a video or an image sequence into an RGB buffer of the source's frame size,
 * with its L, u and v planes when asked. ReadFrame clears the output, checks the frame number and
 * size, then hands off by kind. A video frame is decoded under the source's media lock and copied
 * out of the decoder's buffers. A sequence frame is read from its own file with OpenCV and passed
 * through SetFramePicture, which scales it to the frame size and derives the planes.
 */
#include "main/FrameReader.h"

#include <cstring>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "videoio/Decode.h"
#include "videoio/PictureSize.h"

namespace ombrelix {

// The cv::Mat headers wrap the caller's buffers without copying. Each plane is resized to
// width*height (a 4x2 picture gives 8 bytes per plane), and the channel headers point into the
// vectors' storage, so cv::split writes straight into them.
void LuvPlanesFromRgb(const std::uint8_t* rgb, int width, int height, std::vector<std::uint8_t> planes[3])
{
    const cv::Mat picture(height, width, CV_8UC3, const_cast<std::uint8_t*>(rgb));
    cv::Mat luv;
    cv::cvtColor(picture, luv, cv::COLOR_RGB2Luv);
    const std::size_t n = static_cast<std::size_t>(width) * height;
    for (int c = 0; c < 3; ++c)
        planes[c].resize(n);
    cv::Mat channels[3];
    for (int c = 0; c < 3; ++c)
        channels[c] = cv::Mat(height, width, CV_8UC1, planes[c].data());
    cv::split(luv, channels);
}

void SetFramePicture(const MediaFrames& source, int n, const std::uint8_t* rgb, int width, int height,
                     bool withPlanes, FramePicture& out)
{
    // The size comes from the source, not the picture: a 640x480 source needs 921600 bytes
    // whatever size the file had.
    const std::size_t bytes = static_cast<std::size_t>(source.width) * source.height * 3;
    out.rgb.resize(bytes);
    if (width == source.width && height == source.height) {
        std::memcpy(out.rgb.data(), rgb, bytes);
    } else {
        // A picture of another size than the first is brought to the frame size, as the
        // canvas shows it.
        const cv::Mat in(height, width, CV_8UC3, const_cast<std::uint8_t*>(rgb));
        // This header wraps out.rgb with the target size and type, so cv::resize writes the scaled
        // picture in place.
        cv::Mat scaled(source.height, source.width, CV_8UC3, out.rgb.data());
        cv::resize(in, scaled, scaled.size(), 0, 0, cv::INTER_AREA);
    }
    out.hasPlanes = withPlanes;
    if (withPlanes)
        LuvPlanesFromRgb(out.rgb.data(), source.width, source.height, out.planes);
    out.frame = n;
}

namespace {

FrameRead ReadVideoFrame(const MediaFrames& source, int n, bool withPlanes, FramePicture& out)
{
    if (!source.decoder || !source.mediaLock)
        return FrameRead::Failed;
    const std::size_t plane = static_cast<std::size_t>(source.width) * source.height;
    // The lock is held through both the decode and the copy, because the decoder's rgbData is read
    // right after the decode.
    std::lock_guard<std::mutex> guard(*source.mediaLock);
    DecodeContext* dc = source.decoder;
    std::uint8_t* planes[3] = {};
    const std::int64_t got = withPlanes ? decoderGetFramePlanes(dc, n, planes) : decoderGetFrame(dc, n);
    // A decoder that lands on any frame other than the one asked for counts as a failure.
    if (got != n || !dc->props || !dc->props->rgbData)
        return FrameRead::Failed;
    out.rgb.resize(plane * 3);
    std::memcpy(out.rgb.data(), dc->props->rgbData, plane * 3);
    out.hasPlanes = false;
    if (withPlanes) {
        for (int c = 0; c < 3; ++c) {
            if (!planes[c])
                return FrameRead::Failed;
            out.planes[c].resize(plane);
            std::memcpy(out.planes[c].data(), planes[c], plane);
        }
        // hasPlanes becomes true only once all three planes have been copied.
        out.hasPlanes = true;
    }
    out.frame = n;
    return FrameRead::Ok;
}

FrameRead ReadSequenceFrame(const MediaFrames& source, int n, bool withPlanes, FramePicture& out)
{
    if (!source.fileName)
        return FrameRead::Failed;
    const std::string file = source.fileName(n);
    // A picture too large to hold is not read at all.
    int width = 0, height = 0;
    // The size is first read from the file's header, so a picture that is too large is refused
    // before decoding. If the header cannot be read, the image is decoded anyway and its size is
    // checked below.
    if (pictureFileSize(file.c_str(), &width, &height) == 1 && !mediaSizeAllowed(width, height))
        return FrameRead::Unreadable;
    cv::Mat image;
    try {
        // An exception from imread is treated like an empty image, which is reported as
        // Unreadable.
        image = cv::imread(file, cv::IMREAD_COLOR);
    } catch (const cv::Exception&) {
        image.release();
    }
    if (image.empty() || !mediaSizeAllowed(image.cols, image.rows))
        return FrameRead::Unreadable;
    // OpenCV loads pictures in BGR order, and the frame buffers are RGB.
    cv::cvtColor(image, image, cv::COLOR_BGR2RGB);
    SetFramePicture(source, n, image.data, image.cols, image.rows, withPlanes, out);
    return FrameRead::Ok;
}

}  // namespace

FrameRead ReadFrame(const MediaFrames& source, int n, bool withPlanes, FramePicture& out)
{
    // Cleared first, so any failure below leaves no earlier frame in the output.
    out.Forget();
    if (n < 0 || source.width <= 0 || source.height <= 0)
        return FrameRead::Failed;
    switch (source.kind) {
    // Kind 2 is read as video and kind 3 as a sequence; any other kind fails.
    case 2:
        return ReadVideoFrame(source, n, withPlanes, out);
    case 3:
        return ReadSequenceFrame(source, n, withPlanes, out);
    default:
        return FrameRead::Failed;
    }
}

}
