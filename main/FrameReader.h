#pragma once
// Frames of the open video or image sequence read into buffers of the caller's own, with
// their three planes when a tracking step needs them: the decoder's Y, U and V for a
// video, the L*, u*, v* of the picture for a sequence. The worker reads through it
// without touching the window, and so does the GUI thread for one-frame tracking.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct DecodeContext;

namespace ombrelix {

// One frame: packed RGB and, when asked for, three planes of width x height bytes.
struct FramePicture {
    int frame = -1;          // -1: nothing held
    bool hasPlanes = false;
    std::vector<std::uint8_t> rgb;
    std::vector<std::uint8_t> planes[3];

    void Forget()
    {
        frame = -1;
        hasPlanes = false;
    }
};

// Where the frames come from.
struct MediaFrames {
    int kind = 0;                      // 2 video, 3 image sequence
    int width = 0;
    int height = 0;
    DecodeContext* decoder = nullptr;  // video
    std::mutex* mediaLock = nullptr;   // held around each use of the decoder
    std::function<std::string(int)> fileName;   // sequence: the file of frame n
};

// How a read ended.
enum class FrameRead {
    Ok,
    Unreadable,   // a sequence picture OpenCV cannot read (the toolkit may), or one too large
    Failed,       // no such frame, or the decoder failed
};

// The L*u*v* planes of a packed RGB picture.
void LuvPlanesFromRgb(const std::uint8_t* rgb, int width, int height, std::vector<std::uint8_t> planes[3]);

// Reads frame n into out (planes too when withPlanes). A video frame is fetched under the
// media lock and copied before the lock is released.
FrameRead ReadFrame(const MediaFrames& source, int n, bool withPlanes, FramePicture& out);

// Completes out from a picture read elsewhere (an image of another size is scaled to the
// frame size).
void SetFramePicture(const MediaFrames& source, int n, const std::uint8_t* rgb, int width, int height,
                     bool withPlanes, FramePicture& out);

}
