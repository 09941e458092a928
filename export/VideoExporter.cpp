#include "export/VideoExporter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "videoio/Decode.h"
#include "videoio/Encode.h"

namespace ombrelix {

VideoExporter::VideoExporter(const VideoExportSettings& settings)
    : settings_(settings), partial_(PartialName(settings.output))
{
}

VideoExporter::~VideoExporter()
{
    if (encoder_.joinable())
        Abort();
}

bool VideoExporter::Begin()
{
    // What an export of this name left when it was cut short (the program ended during
    // it) goes now.
    std::remove(partial_.c_str());
    if (settings_.first < 0 || settings_.last < settings_.first)
        return Fail(ExportError::EncoderFailed, settings_.output, "empty frame range");
    // Find out now whether the folder takes the file, so that the user hears of it in
    // those words rather than as an encoder failure.
    std::FILE* probe = std::fopen(partial_.c_str(), "wb");
    if (!probe)
        return Fail(ExportError::CannotCreate, settings_.output, SystemReason());
    std::fclose(probe);
    registerCodecs();
    try {
        encoder_ = std::thread(&VideoExporter::Encode, this);
    } catch (const std::system_error& e) {
        std::remove(partial_.c_str());
        return Fail(ExportError::EncoderFailed, settings_.output, e.what());
    }
    return true;
}

void VideoExporter::Encode()
{
    EncodeSettings s{};
    s.width = settings_.width;
    s.height = settings_.height;
    s.gopSize = settings_.gopSize;
    s.startID = settings_.first;
    s.endID = settings_.last;
    s.endIDSet = 1;  // the range ends where asked, also on the first frame
    s.callbackPaints = 1;  // every frame is the rendered one
    const int r = encodeVideo(settings_.source.c_str(), partial_.c_str(), &s, &VideoExporter::FrameCallback, this);
    std::lock_guard<std::mutex> lock(mutex_);
    result_ = r;
    if (r < 0 && encoderMessage_.empty())
        encoderMessage_ = videoioLastError();
    encoderDone_ = true;
    changed_.notify_all();
}

int VideoExporter::FrameCallback(MediaProperties* props, void* self)
{
    return static_cast<VideoExporter*>(self)->TakeFrame(props);
}

int VideoExporter::TakeFrame(MediaProperties* props)
{
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return offered_ || finishing_ || aborting_; });
    if (aborting_)
        return -1;
    if (!offered_) {
        encoderMessage_ = "the video has more frames than the range";
        return -1;
    }
    const ExportFrame& f = *offered_;
    if (f.frame != props->frameID || f.width != props->width || f.height != props->height) {
        encoderMessage_ = "frame " + std::to_string(f.frame) + " was rendered where the video holds frame " +
                          std::to_string(props->frameID);
        return -1;
    }
    std::memcpy(props->rgbData, f.rgb, static_cast<std::size_t>(f.width) * f.height * 3);
    offered_ = nullptr;
    changed_.notify_all();
    return 0;
}

bool VideoExporter::WriteFrame(const ExportFrame& frame)
{
    if (!frame.rgb)
        return Fail(ExportError::RenderFailed, settings_.output, "no picture");
    std::unique_lock<std::mutex> lock(mutex_);
    if (!encoderDone_) {
        offered_ = &frame;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !offered_ || encoderDone_; });
        offered_ = nullptr;
    }
    // A source that ends before the range does is not a failure: the file ends there.
    if (encoderDone_ && result_ < 0)
        return Fail(ExportError::EncoderFailed, settings_.output, encoderMessage_);
    return true;
}

void VideoExporter::Stop(bool abort)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        (abort ? aborting_ : finishing_) = true;
        changed_.notify_all();
    }
    if (encoder_.joinable())
        encoder_.join();
}

bool VideoExporter::Finish()
{
    Stop(false);
    if (result_ < 0)
        return Fail(ExportError::EncoderFailed, settings_.output, encoderMessage_);
    if (std::rename(partial_.c_str(), settings_.output.c_str()) != 0)
        return Fail(ExportError::CannotClose, settings_.output, SystemReason());
    written_.push_back(settings_.output);
    return true;
}

void VideoExporter::Abort()
{
    Stop(true);
    std::error_code ec;
    // A file that cannot be removed stays, and the user is told of it.
    if (std::remove(partial_.c_str()) != 0 && std::filesystem::exists(partial_, ec) &&
        std::find(written_.begin(), written_.end(), partial_) == written_.end())
        written_.push_back(partial_);
}

}
