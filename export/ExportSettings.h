#pragma once
// The user's export choices, kept between exports so that each export dialog reopens
// with the previous answers. The canvas holds one record of each kind for the life of
// the process; opening and closing media write the fields named below, the export
// dialogs write the rest. Nothing here is stored in the project file.

#include <cstdint>

namespace ombrelix {

// Values of "Export as".
enum ExportKind : std::int32_t {
    EXPORTKIND_VIDEO = 0,    // "Video"
    EXPORTKIND_IMAGES = 1,   // "Image sequence" ("Image" for a single-image source)
};

// Export of a video or an image sequence. Twelve 32-bit fields in this order.
struct ExportSettings {
    std::int32_t firstFrame = 1;            // first frame of the range, counted from 1
    std::int32_t lastFrame = 1;             // last frame of the range, inclusive
    std::int32_t rangeFirst = 1;            // lower end of the range offered: always 1
    std::int32_t rangeLast = 0;             // upper end: the frame count
    std::int32_t exportKind = EXPORTKIND_VIDEO;
    std::int32_t renderMode = 0;            // RenderMode chosen in "Rendering"
    std::int32_t onlyFramesWithMasks = 0;   // 1: "Only frames with masks"
    std::int32_t width = 0;                 // output size in pixels
    std::int32_t height = 0;
    std::int32_t sourceWidth = 0;           // frame size of the media, taken before each export
    std::int32_t sourceHeight = 0;
    std::int32_t sourceKind = 0;            // MediaKind: 2 video, 3 image sequence

    // A video or an image sequence was opened: the output size becomes the frame size
    // and the source kind is recorded. Render mode, kind and the other choices stay.
    void MediaOpened(std::int32_t kind, std::int32_t frameWidth, std::int32_t frameHeight);
    // The media has that many frames: the range becomes 1 .. count (a negative count
    // counts as none).
    void SetFrameCount(std::int32_t count);
    // The media was closed: the range returns to 1 .. 0.
    void MediaClosed() { SetFrameCount(0); }
};

// Export of a project made from a single image. Five 32-bit fields in this order.
struct ImageExportSettings {
    std::int32_t renderMode = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t sourceWidth = 0;
    std::int32_t sourceHeight = 0;

    // A single image was opened: the output size becomes the image size.
    void ImageOpened(std::int32_t imageWidth, std::int32_t imageHeight)
    {
        width = imageWidth;
        height = imageHeight;
    }
};

// A screen position an export dialog reopens at; (-1, -1) is the toolkit's default
// position, which the dialogs use until they have been closed once.
struct DialogPosition {
    std::int32_t x = -1;
    std::int32_t y = -1;
    bool IsDefault() const { return x == -1 && y == -1; }
};

}
