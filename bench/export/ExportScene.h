#pragma once
// What the video-export benchmarks share: a 1080p clip of 300 frames with sound, objects
// moving over it and rendered as an export renders them, the ffmpeg command line's encoder
// options that match our encoder's, and the checks that an exported file holds what was
// asked for.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "effects/FrameRenderer.h"
#include "export/ExportJob.h"

struct DecodeContext;

namespace ombrelix {
class VO;
}

namespace ombrelix::bench {

constexpr int kW = 1920, kH = 1080, kFrames = 300;

bool RunQuiet(const std::string& cmd);

// testsrc2 at 25 frames/s with a sine tone, H.264 and AAC in MP4.
bool MakeClip(const std::string& path);

// A polygon of n vertices around (cx, cy) whose radius wobbles with the frame.
void Ring(int n, float cx, float cy, float r, int frame, std::vector<float>& xy);

// An object of the scene: a ring of 64 vertices moving along x.
struct MovingObject {
    float x = 0;       // centre on frame 0
    float y = 0;
    float dx = 0;      // moved per frame
    float radius = 0;
    std::uint8_t red = 0, green = 0, blue = 0;
    int effect = -1;   // the pixel effect its layer applies (with default settings)

    float X(int frame) const { return x + dx * static_cast<float>(frame); }
};

enum class Rendering { Nothing, MasksOnly, Effects };

// The export's frame source without a window: a decoder moves to each frame as the main
// window's does, each object's mask is filled as the canvas fills it, and the frame is
// rendered by the chosen mode. New layers come with Neon on; keepNeon leaves it on
// beside each object's own effect.
class ClipFrames : public FrameSource {
public:
    ClipFrames(const std::string& source, std::vector<MovingObject> objects, Rendering render, bool keepNeon);
    ~ClipFrames() override;
    bool Ok() const { return decoder_ != nullptr; }

    int Load(int frame) override;
    const std::uint8_t* Render() override;
    int Width() const override { return kW; }
    int Height() const override { return kH; }

private:
    std::vector<MovingObject> objects_;
    Rendering render_;
    DecodeContext* decoder_ = nullptr;
    std::vector<std::unique_ptr<VO>> layers_;
    std::vector<cv::Mat> bitmaps_;
    std::vector<float> xy_;
    RenderInput input_;
    std::unique_ptr<FrameRenderer> renderer_;
    std::vector<std::uint8_t> out_;
};

// Exports frames 0 .. kFrames-1 of source into output; empty on success, else why not.
std::string ExportClip(const std::string& source, const std::string& output, ClipFrames& frames);

// The ffmpeg options that give x264 and the sound encoder the settings our encoder gives
// them for this source: its bit rate held constant, a key frame every 12 frames, no
// B-frames, CABAC, the loop filter, MP3 sound at the source's rate, AVI.
std::string FfmpegEncoderOptions(const std::string& source);

// The settings x264 wrote into the file ("cabac=1 ref=3 ..."); empty when none.
std::string X264Settings(const std::string& path);
// Empty when the peer's file was encoded with ours (x264's settings in our file; empty
// when unknown), else both.
std::string CompareX264Settings(const std::string& ours, const std::string& peerPath);

// The file's frame count; -1 when it cannot be opened.
int FrameCount(const std::string& path);

// Mean absolute difference of the R, G, B bytes of frame `frame` of two files inside
// rect; negative when a file cannot be read.
double PatchDifference(const std::string& a, const std::string& b, int frame, const cv::Rect& rect);

// Mean R, G, B of frame `frame` of a file inside rect; -1 each when it cannot be read.
cv::Scalar PatchMean(const std::string& path, int frame, const cv::Rect& rect);

}
