#pragma once
// Writes the export as an AVI file with H.264: the video library re-encodes the source on
// a thread of its own and asks for each frame of the range; the driver's rendered frame
// takes the place of the source's. The file is built under a name marked as partial and
// takes its real name only once it is whole.

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "export/Exporter.h"
#include "videoio/MediaProperties.h"

namespace ombrelix {

struct VideoExportSettings {
    std::string source;   // the media file re-encoded
    std::string output;   // the AVI file to write
    int width = 0;        // output size; 0 = the source's
    int height = 0;
    int first = 0;        // range of source frames, counted from 0, both included
    int last = 0;
    int gopSize = 12;
};

class VideoExporter : public Exporter {
public:
    explicit VideoExporter(const VideoExportSettings& settings);
    ~VideoExporter() override;

    bool Begin() override;
    bool WriteFrame(const ExportFrame& frame) override;
    bool Finish() override;
    void Abort() override;

    // The name the file has while it is written.
    static std::string PartialName(const std::string& output) { return output + ".partial"; }

private:
    static int FrameCallback(MediaProperties* props, void* self);
    int TakeFrame(MediaProperties* props);
    void Encode();
    void Stop(bool abort);

    VideoExportSettings settings_;
    std::string partial_;
    std::thread encoder_;

    std::mutex mutex_;
    std::condition_variable changed_;
    const ExportFrame* offered_ = nullptr;  // the frame waiting for the encoder
    bool finishing_ = false;
    bool aborting_ = false;
    bool encoderDone_ = false;
    int result_ = 0;
    std::string encoderMessage_;
};

}
