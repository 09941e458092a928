#pragma once
// The export driver: walks the frames of the range, lets the source move to each one and
// render it, hands it to the writer, reports progress and stops when asked or when the
// writer fails. Knows no window: the canvas is a FrameSource, the progress dialog an
// ExportProgress.

#include <cstdint>
#include <string>

#include "export/Exporter.h"

namespace ombrelix {

class FrameSource {
public:
    virtual ~FrameSource() = default;
    // Moves to the frame (from 0) and loads its masks; returns how many layers have a
    // mask on it, hidden layers included, or -1 when the frame's picture cannot be read
    // (UnreadableFile then names it).
    virtual int Load(int frame) = 0;
    virtual std::string UnreadableFile() const { return std::string(); }
    // Renders the frame loaded last and returns its picture, packed R, G, B of
    // Width() x Height(), valid until the next Load.
    virtual const std::uint8_t* Render() = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
};

class ExportProgress {
public:
    virtual ~ExportProgress() = default;
    // done of total frames handled; false when the user asked to stop.
    virtual bool Update(int done, int total) = 0;
};

// Frames first .. last, counted from 0, both included.
struct ExportRange {
    int first = 0;
    int last = 0;
    bool onlyFramesWithMasks = false;

    int Count() const { return last >= first ? last - first + 1 : 0; }
};

enum class ExportOutcome { Done, Failed, Cancelled };

class ExportJob {
public:
    // source may be null for writers that need no pictures; progress may be null.
    ExportJob(Exporter& exporter, FrameSource* source, ExportProgress* progress)
        : exporter_(exporter), source_(source), progress_(progress)
    {
    }

    // Runs the whole export. After Failed, Error() says why; after Failed and Cancelled
    // the writer has been aborted.
    ExportOutcome Run(const ExportRange& range);
    const ExportError& Error() const { return error_ ? error_ : exporter_.Error(); }
    // Frames handed to the writer by the last Run.
    int FramesWritten() const { return framesWritten_; }

private:
    Exporter& exporter_;
    FrameSource* source_;
    ExportProgress* progress_;
    int framesWritten_ = 0;
    ExportError error_;
};

}
