// The canvas's export commands: they ask for the choices and the file, then run an export
// job whose frames the canvas moves to, loads and renders. The writers and the driver
// live in export/.
#include <algorithm>
#include <cstdio>

#include <wx/clipbrd.h>
#include <wx/image.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include "export/ExportDialog.h"
#include "export/ExportImageDialog.h"
#include "export/ExportJob.h"
#include "export/ExportMessages.h"
#include "export/ExportProgressDialog.h"
#include "export/ExportRules.h"
#include "export/ImageExporter.h"
#include "export/ToolkitImageEncoder.h"
#include "export/VideoExporter.h"
#include "platform/DesktopLauncher.h"
#include "player/Player.h"
#include "project/Prompter.h"

using namespace ombrelix;

namespace {

// U and W convert between wxString and UTF-8 std::string; T translates a text and returns it as
// UTF-8.
std::string U(const wxString& s) { return s.utf8_string(); }
wxString W(const std::string& s) { return wxString::FromUTF8(s); }
std::string T(const char* text) { return U(wxGetTranslation(text)); }

const char* const kImageFilter =
    "BMP files (*.bmp)|*.bmp|GIF files (*gif)|*.gif|JPEG files (*jpg)|*.jpg|PNG files (*png)|*.png|TIFF files "
    "(*tif)|*.tif|XPM files (*xpm)|*.xpm|All files (*.*)|*.*";

// A default stored position becomes wxDefaultPosition so the toolkit places the dialog; Remember
// keeps where the dialog was left.
wxPoint At(const DialogPosition& p) { return p.IsDefault() ? wxDefaultPosition : wxPoint(p.x, p.y); }

DialogPosition Remember(const wxPoint& p) { return DialogPosition{p.x, p.y}; }

// The canvas as the export's frame source: each frame is moved to, its masks loaded and
// rendered by the chosen mode. A still source renders the frame shown with the masks
// loaded last.
class CanvasFrames : public FrameSource {
public:
    // With move false the source is still: Load neither moves nor loads, and Render draws the
    // frame shown with the masks loaded last.
    CanvasFrames(Player& player, int renderMode, bool move) : player_(player), mode_(renderMode), move_(move) {}

    // Returns the number of loaded masks, or -1 when the picture moved to cannot be read, whose
    // file UnreadableFile then names.
    int Load(int frame) override
    {
        if (move_) {
            player_.SendGoToFrame(frame);
            if (!player_.UnreadablePicture().empty())
                return -1;
            player_.LoadFrameMasks(frame);
        }
        return player_.frameMasks.Count();
    }
    std::string UnreadableFile() const override { return U(player_.UnreadablePicture()); }
    // Any mode but overlay and masks renders the effects; every mode returns the canvas's
    // composite buffer, sized by Width and Height.
    const std::uint8_t* Render() override
    {
        switch (mode_) {
        case RENDERMODE_OVERLAY: player_.RenderMaskOverlay(); break;
        case RENDERMODE_MASKS: player_.RenderMasksOnly(); break;
        default: player_.RenderEffects(); break;
        }
        return player_.compositeFrame.data();
    }
    int Width() const override { return player_.frameWidth; }
    int Height() const override { return player_.frameHeight; }

private:
    Player& player_;
    int mode_;
    bool move_;
};

// The 1-based settings become a 0-based range kept inside the media, last never before first: with
// 100 frames, 0 and 250 give 0..99, 50 and 10 give 49..49; no frames at all gives 0..0.
ExportRange RangeOf(const ExportSettings& s, int frameCount)
{
    ExportRange r;
    r.first = std::clamp(s.firstFrame, 1, std::max(frameCount, 1)) - 1;
    r.last = std::clamp(s.lastFrame, r.first + 1, std::max(frameCount, 1)) - 1;
    // Only the value 1 turns the mask filter on.
    r.onlyFramesWithMasks = s.onlyFramesWithMasks == 1;
    return r;
}

}  // namespace

void Player::Export()
{
    // Nothing happens without media, frames or a prompter to ask for the file.
    if (!IsMediaOpen() || frameCount <= 0 || !prompter)
        return;
    ExportSettings& s = exportSettings;
    s.sourceWidth = frameWidth;
    s.sourceHeight = frameHeight;
    s.rangeFirst = 1;
    s.rangeLast = frameCount;
    int selectionFirst = 0, selectionLast = 0;
    if (layerManager)
        layerManager->GetSelectionRange(selectionFirst, selectionLast);
    // The dialog's first and last frames are set from the layer panel's selection, 0 and 0 when
    // there is no layer manager.
    DefaultRange(selectionFirst, selectionLast, frameCount, s.firstFrame, s.lastFrame);
    {
        ExportDialog dialog(wxGetTopLevelParent(this), _("Export"), At(exportDialogPosition), s);
        dialog.SetChoices(s);
        const int answer = dialog.ShowModal();
        // The position is kept even when the dialog is cancelled.
        exportDialogPosition = Remember(dialog.GetPosition());
        if (answer != wxID_OK)
            return;
        dialog.ReadChoices(s);
    }
    // A video is written only when one is asked for and the media is a video; otherwise video and
    // sequence media give an image sequence, and any other media gives nothing.
    const bool video = s.exportKind == EXPORTKIND_VIDEO && mediaKind == MEDIAKIND_VIDEO;
    std::string path = DefaultExportName(U(mediaPath), s.renderMode, video ? ".avi" : ".png");
    if (video) {
        if (!prompter->ChooseFile(T("Export video as"), T("AVI files (*avi)|*.avi|All files (*.*)|*.*"), true, path) ||
            path.empty())
            return;
        // The parent repaints before the long job, so the closed file dialog leaves no stale area.
        if (GetParent())
            GetParent()->Update();
        // Only a whole file is handed to the desktop's player.
        if (ExportVideo(W(path)) == 0)
            OpenDocument(W(path));
    } else if (mediaKind == MEDIAKIND_VIDEO || mediaKind == MEDIAKIND_SEQUENCE) {
        if (!prompter->ChooseFile(T("Export sequence as"), T(kImageFilter), true, path) || path.empty())
            return;
        if (GetParent())
            GetParent()->Update();
        ExportSequence(W(path));
    }
}

int Player::ExportVideo(const wxString& outFile)
{
    const ExportSettings& s = exportSettings;
    const ExportRange range = RangeOf(s, frameCount);
    VideoExportSettings settings;
    settings.source = U(mediaPath);
    settings.output = U(outFile);
    settings.width = s.width;
    settings.height = s.height;
    settings.first = range.first;
    settings.last = range.last;
    VideoExporter exporter(settings);
    CanvasFrames frames(*this, s.renderMode, true);
    ExportOutcome outcome;
    ExportError error;
    {
        ExportProgressDialog progress(this, _("Exporting video..."));
        ExportJob job(exporter, &frames, &progress);
        outcome = job.Run(range);
        error = job.Error();
    }  // the progress goes before any message
    if (outcome == ExportOutcome::Failed && prompter)
        prompter->Message(
            ExportFailureMessage(error, T("Cannot export the video, sorry"), *prompter, exporter.WrittenFiles()),
            "Message");
    // 0 done, 1 cancelled, -1 failed; Export opens the file only on 0.
    return outcome == ExportOutcome::Done ? 0 : outcome == ExportOutcome::Cancelled ? 1 : -1;
}

void Player::ExportSequence(const wxString& path)
{
    const ExportSettings& s = exportSettings;
    // The export moves the canvas through the range, so the frame shown is kept to return to, with
    // its masks reloaded, afterwards.
    const int shown = currentFrame;
    ImageExportOptions options;
    options.path = U(path);
    options.width = s.width;
    options.height = s.height;
    options.otherTypes = ToolkitImageEncoder();
    ImageExporter exporter(options);
    CanvasFrames frames(*this, s.renderMode, true);
    ExportOutcome outcome;
    ExportError error;
    {
        ExportProgressDialog progress(this, _("Exporting sequence..."));
        ExportJob job(exporter, &frames, &progress);
        outcome = job.Run(RangeOf(s, frameCount));
        error = job.Error();
    }  // the progress goes before any message
    if (outcome == ExportOutcome::Failed && prompter)
        prompter->Message(
            ExportFailureMessage(error, T("A problem occured during saving"), *prompter, exporter.WrittenFiles()),
            "Message");
    SendGoToFrame(shown);
    LoadFrameMasks(shown);
    Refresh(false);
}

void Player::ExportImage()
{
    if (!IsMediaOpen() || !prompter)
        return;
    ImageExportSettings& s = imageExportSettings;
    s.sourceWidth = frameWidth;
    s.sourceHeight = frameHeight;
    {
        ExportImageDialog dialog(wxGetTopLevelParent(this), _("Export image"), At(exportImageDialogPosition), s);
        dialog.SetChoices(s);
        const int answer = dialog.ShowModal();
        exportImageDialogPosition = Remember(dialog.GetPosition());
        if (answer != wxID_OK)
            return;
        dialog.ReadChoices(s);
    }
    std::string path = DefaultExportName(U(mediaPath), s.renderMode, ".png");
    if (!prompter->ChooseFile(T("Export image as"), T(kImageFilter), true, path) || path.empty())
        return;
    if (GetParent())
        GetParent()->Update();
    ExportFrameImage(W(path));
}

void Player::ExportFrameImage(const wxString& path)
{
    const ImageExportSettings& s = imageExportSettings;
    ImageExportOptions options;
    options.path = U(path);
    options.sequence = false;
    options.width = s.width;
    options.height = s.height;
    options.otherTypes = ToolkitImageEncoder();
    ImageExporter exporter(options);
    CanvasFrames frame(*this, s.renderMode, false);
    ExportJob job(exporter, &frame, nullptr);
    // Only the current frame, without moving and without a progress dialog; a failure is reported
    // like the other exports, with no written-files list.
    if (job.Run({currentFrame, currentFrame, false}) == ExportOutcome::Failed && prompter)
        prompter->Message(ExportFailureMessage(job.Error(), T("A problem occured during saving"), *prompter), "Message");
    Refresh(false);
}

bool Player::SaveDisplayedImage(const wxString& path)
{
    bool saved = false;
    // An empty display frame counts as a failed save and gets the message.
    if (!displayFrame.empty()) {
        // Saved under a partial name first: a failed save leaves nothing that looks whole.
        const std::string target = U(path), partial = target + ".partial";
        // The rename is tried only after the encoder succeeds; on either failure the partial file
        // is removed and the target is left untouched.
        saved = ToolkitImageEncoder()(partial, ImageTypeOf(target), displayFrame.data(), frameWidth, frameHeight) &&
                std::rename(partial.c_str(), target.c_str()) == 0;
        if (!saved)
            std::remove(partial.c_str());
    }
    if (!saved && prompter)
        prompter->Message(T("A problem occured during saving"), "Message");
    return saved;
}

void Player::CopyViewToClipboard()
{
    // Nothing happens without a valid view bitmap or when the clipboard cannot be opened; the
    // clipboard takes ownership of the data object.
    if (!viewBitmap.IsOk() || !wxTheClipboard->Open())
        return;
    wxTheClipboard->SetData(new wxBitmapDataObject(viewBitmap));
    wxTheClipboard->Close();
}
