/*
 * Runs an export frame by frame. It checks that a frame source exists when the writer needs
 * pictures, calls Begin, then for each frame in the range either writes it or skips it and updates
 * progress. Begin and Finish bracket the writes, and every failure or cancellation after Begin
 * calls Abort.
 */
#include "export/ExportJob.h"

#include <exception>

namespace ombrelix {

ExportOutcome ExportJob::Run(const ExportRange& range)
{
    framesWritten_ = 0;
    error_ = ExportError();
    const int total = range.Count();
    const bool pictures = exporter_.NeedsPictures();
    // Checked before progress or Begin, so this failure leaves the writer untouched.
    if (pictures && !source_) {
        error_.kind = ExportError::RenderFailed;
        error_.detail = "no frame source";
        return ExportOutcome::Failed;
    }
    if (progress_ && !progress_->Update(0, total))
        return ExportOutcome::Cancelled;  // nothing begun yet
    if (!exporter_.Begin()) {
        exporter_.Abort();
        return ExportOutcome::Failed;
    }
    try {
        for (int f = range.first, done = 0; f <= range.last; ++f) {
            ExportFrame frame;
            frame.frame = f;
            bool keep = true;
            if (pictures || range.onlyFramesWithMasks) {
                // With no source, which is only possible when no pictures are needed, every frame
                // counts as having a mask.
                const int masks = source_ ? source_->Load(f) : 1;
                if (masks < 0 && pictures) {
                    // Writing another picture in its place would be a wrong result.
                    exporter_.Abort();
                    error_.kind = ExportError::CannotRead;
                    error_.file = source_->UnreadableFile();
                    return ExportOutcome::Failed;
                }
                // When no pictures are needed, an unreadable frame (-1) is dropped if only frames
                // with masks are wanted.
                keep = masks > 0 || !range.onlyFramesWithMasks;
            }
            if (keep) {
                if (pictures) {
                    frame.rgb = source_->Render();
                    frame.width = source_->Width();
                    frame.height = source_->Height();
                }
                if (!exporter_.WriteFrame(frame)) {
                    exporter_.Abort();
                    return ExportOutcome::Failed;
                }
                ++framesWritten_;
            }
            // done counts every frame in the range, written or not. For frames 10..14 with masks
            // only on 11 and 13, progress reaches 5 of 5 while two frames are written.
            if (progress_ && !progress_->Update(++done, total)) {
                exporter_.Abort();
                return ExportOutcome::Cancelled;
            }
        }
    } catch (const std::exception& e) {
        exporter_.Abort();
        error_.kind = ExportError::RenderFailed;
        error_.detail = e.what();
        return ExportOutcome::Failed;
    }
    // A failed Finish leaves error_ empty, so Error() reports the writer's own error.
    if (!exporter_.Finish()) {
        exporter_.Abort();
        return ExportOutcome::Failed;
    }
    return ExportOutcome::Done;
}

}
