/*
 * Turns an export error into the text shown to the user. The text is the headline, a blank line, a
 * translated reason, the file and the detail when present, and then the files the export left
 * behind.
 */
#include "export/ExportMessages.h"

#include "project/Prompter.h"

namespace ombrelix {

std::string ExportFailureMessage(const ExportError& error, const std::string& headline, Prompter& prompter,
                                 const std::vector<std::string>& left)
{
    std::string reason;
    switch (error.kind) {
    // With no error, the headline is returned alone, without any file, detail or list of leftover
    // files.
    case ExportError::None: return headline;
    case ExportError::CannotCreate: reason = prompter.Translate("The file cannot be created:"); break;
    case ExportError::CannotWrite: reason = prompter.Translate("The file cannot be written:"); break;
    case ExportError::CannotClose: reason = prompter.Translate("The file cannot be completed:"); break;
    case ExportError::TooManyFrames:
        reason = prompter.Translate("An SWF animation holds at most 65535 frames; this media has more.");
        break;
    case ExportError::EncoderFailed: reason = prompter.Translate("The video could not be encoded:"); break;
    case ExportError::RenderFailed: reason = prompter.Translate("A frame could not be rendered:"); break;
    case ExportError::CannotRead: reason = prompter.Translate("A picture of the media cannot be read:"); break;
    }
    std::string text = headline + "\n\n" + reason;
    // The frame-limit message names no file, so any file given with it is left out.
    if (!error.file.empty() && error.kind != ExportError::TooManyFrames)
        text += "\n" + error.file;
    if (!error.detail.empty())
        text += "\n(" + error.detail + ")";
    if (left.size() == 1) {
        text += "\n\n" + prompter.Translate("This file of the export is left:") + "\n" + left.front();
    } else if (left.size() > 1) {
        // If the translation has no %s, it is used without a count.
        std::string count = prompter.Translate("These %s files of the export are left:");
        const std::size_t at = count.find("%s");
        if (at != std::string::npos)
            count.replace(at, 2, std::to_string(left.size()));
        // Only the first and last leftover files are listed. With five files, the text reads
        // "These 5 files…", then the first file, an ellipsis line, and the last file. With exactly
        // two files, no ellipsis appears.
        text += "\n\n" + count + "\n" + left.front() + (left.size() > 2 ? "\n...\n" : "\n") + left.back();
    }
    return text;
}

}
