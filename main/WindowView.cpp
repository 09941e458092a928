// The session's view of the main window: what the editor session reports (media opened,
// layers and masks changed, the worker started and stopped, the project closed) shown in
// the canvas, the editing panel, the layer panel, the menus and the status bar.
#include <wx/image.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include "layers/LayerManager.h"
#include "layers/TimeLine.h"
#include "main/CompletionSound.h"
#include "main/DisplayThread.h"
#include "main/MyFrame.h"
#include "main/PrivateTempFile.h"
#include "main/Utf8Text.h"
#include "model/VO.h"
#include "model/VOManager.h"
#include "player/EffectsPage.h"
#include "player/Player.h"
#include "player/PlayerContainer.h"
#include "player/Strip.h"
#include "resources/MenuIds.h"
#include "videoio/Decode.h"
#include "videoio/PictureSize.h"

using namespace ombrelix;

// What the session reports, shown in the panels. FrameFetched and WorkerStopped also
// come from the worker thread: only thread-safe calls are made there, the rest is
// carried over to the GUI thread.
class MyFrame::WindowView : public SessionView {
public:
    // Keeps a reference to the frame; every call reaches the panels through the frame's pointers,
    // each of which may be null and is checked before use.
    explicit WindowView(MyFrame& f) : frame(f) {}

    // Sets up the panels for new media: the model is linked, the media opened in the player, then
    // come the layer panel, the session sync, the editing panel, the export label and the layout.
    // False only when the player fails to open a sequence or an image; the panels after it are
    // then left as they were.
    bool MediaOpened(int kind, const std::string& path) override
    {
        EditorSession& s = *frame.session;
        Player* player = frame.player;
        PlayerContainer* panel = frame.playerContainer;
        LayerManager* layers = frame.layerManager;
        LinkModel();
        if (player) {
            player->SetMediaKind(kind);
            bool opened = true;
            if (kind == ombrelix::MEDIAKIND_VIDEO) {
                {
                    // The decoder is used under the media lock, which is released before the
                    // player opens the video.
                    std::lock_guard<std::mutex> lock(s.MediaLock());
                    decoderGetFrame(s.Decoder(), 0);
                }
                player->OpenVideo(s.mediaWidth, s.mediaHeight, s.VideoPicture(), s.Decoder());
            } else if (kind == ombrelix::MEDIAKIND_SEQUENCE) {
                // A sequence opens from the file name of its first frame, index 0.
                opened = player->OpenSequence(W(s.GetSequenceFileName(0)));
            } else {
                opened = player->OpenImage(W(path));
            }
            if (!opened)
                return false;
            player->SetFrameCount(s.frameCount);
            player->SetMediaPath(W(path));
        }
        if (layers) {
            layers->SetFps(s.mediaFrameRate);
            layers->SetFrameCount(s.frameCount);
            layers->SetSelection(0, 0);
            // The tick spacing is the frame rate cut to an integer: 29.97 fps gives 29.
            layers->SetTickSpacing(static_cast<int>(s.mediaFrameRate));
            layers->ShowFps(s.mediaFrameRate);
            layers->EnableTools();
        }
        frame.SyncFromSession();
        frame.imageOpen = kind == ombrelix::MEDIAKIND_IMAGE;
        // A sequence counts as video here, like a video file.
        frame.videoOpen = kind != ombrelix::MEDIAKIND_IMAGE;
        if (panel) {
            panel->SetFrame(0, s.frameCount);
            panel->EnablePanels(true);
            // Closing a project hid the tool's options; they come back with the media.
            panel->ShowChosenToolPane();
            if (kind == ombrelix::MEDIAKIND_IMAGE) {
                panel->HideVideoBars();
            } else {
                // The strip spans every frame, so its last pixel is the last frame.
                panel->SetFrameCount(s.frameCount);
                panel->ShowVideoBars();
            }
        }
        if (layers) {
            if (kind == ombrelix::MEDIAKIND_IMAGE)
                layers->HideTimeControls();
            else
                layers->ShowTimeControls();
        }
        if (wxMenuBar* bar = frame.GetMenuBar()) {
            const char* label = kind == ombrelix::MEDIAKIND_VIDEO      ? "Export &video/image sequence..."
                                : kind == ombrelix::MEDIAKIND_SEQUENCE ? "Export &image sequence..."
                                                             : "Export &image...";
            // The label is chosen in English and translated through the catalog.
            bar->SetLabel(menu::ExportVideo, wxGetTranslation(label));
        }
        frame.LayoutPanels();
        frame.EnableProjectMenus();
        return true;
    }

    bool ImageSize(const std::string& path, int& width, int& height) override
    {
        // Silences the toolkit's log messages while the file is read; a failed read is reported
        // only by a size that is not positive.
        wxLogNull quiet;
        Player::GetImageFileSize(W(path), width, height);
        return width > 0 && height > 0;
    }

    bool LoadSequenceImage(const std::string& path) override
    {
        // Without a player the picture counts as loaded.
        if (!frame.player)
            return true;
        const bool loaded = frame.player->LoadSequenceImage(W(path));
        if (loaded)
            PictureShown();
        return loaded;
    }

    void FrameUnreadable(int n, const std::string& path) override
    {
        // n counts from 0, the status bar from 1: frame 0 shows as 1. The flag lets PictureShown
        // remove this note later.
        frame.SetStatusText(wxString::Format(_("The picture of frame %d cannot be read: %s"), n + 1, W(path)), 0);
        unreadableNoted = true;
    }

    void FrameFetched(int frame_) override
    {
        // While the panels are held (on the GUI thread only), the frame is drawn with the
        // next paint, together with everything else the hold kept from drawing.
        const bool drawNow = !wxThread::IsMain() || holds == 0;
        if (frame.layerManager)
            frame.layerManager->SetCurrentFrame(frame_);
        if (frame.player)
            frame.player->SetCurrentFrame(frame_, drawNow);
        frame.currentFrame = frame_;
        if (frame.playerContainer)
            frame.playerContainer->SetFrame(frame_, frame.session->frameCount, drawNow);
    }

    void TakeSequencePicture(const std::uint8_t* rgb) override
    {
        if (frame.player)
            frame.player->TakeLoadedPicture(rgb);
        PictureShown();
    }

    bool ReadPicture(const std::string& path, std::vector<std::uint8_t>& rgb, int& width, int& height) override
    {
        // The header size is checked first, so a picture too large is refused before it is
        // decoded; when the header cannot be read the file is still loaded and decoded.
        int headerWidth = 0, headerHeight = 0;
        if (pictureFileSize(path.c_str(), &headerWidth, &headerHeight) == 1 &&
            !mediaSizeAllowed(headerWidth, headerHeight))
            return false;
        wxLogNull quiet;
        wxImage picture;
        if (!picture.LoadFile(W(path), wxBITMAP_TYPE_ANY) || !picture.IsOk())
            return false;
        width = picture.GetWidth();
        height = picture.GetHeight();
        // wxImage data holds 3 bytes per pixel; the size_t cast keeps width times height from
        // overflowing int, as 1920 by 1080 gives 6,220,800 bytes.
        rgb.assign(picture.GetData(), picture.GetData() + static_cast<std::size_t>(width) * height * 3);
        return true;
    }

    void ProjectLayoutKnown(const ProjectSettings& settings) override { frame.ApplyLayout(settings); }

    // The panels are linked to the model before the row is added, so the new row reads the current
    // model.
    void LayerInserted(VO* layer, int id) override
    {
        LinkModel();
        if (frame.layerManager && layer) {
            frame.layerManager->InsertLayer(layer, id);
            frame.GiveLayerRowsRoom();
        }
        ShowInfo(id);
    }

    void LayerRecreated(VO* layer, int id) override
    {
        LayerManager* layers = frame.layerManager;
        if (!layers || !layer) {
            ShowInfo(id);
            return;
        }
        LinkModel();
        // The row goes in last, then moves up to the depth the model gave the layer, so
        // the rows stay in the model's order.
        layers->DeselectAll();
        // With the bottom row selected the new row goes in last. With 5 rows after the insert and
        // depth 1, the loop swaps rows 3 and 4, then 2 and 3, then 1 and 2, leaving the row at 1.
        if (LayerItem* bottom = layers->GetItemAtRow(layers->GetRowCount() - 1)) {
            bottom->SetSelected(true);
            layers->selectedItem = bottom;
        }
        layers->UpdateLayerTools();
        layers->InsertLayer(layer, id);
        for (int row = layers->GetRowCount() - 1; row > layer->depth; --row)
            layers->SwapRows(row - 1, row);
        frame.GiveLayerRowsRoom();
        ShowInfo(id);
    }

    void LayerRemoved(int id) override
    {
        // The layer is gone already: only its id is compared.
        if (Effects* effects = EffectsPage(); effects && effects->GetLayerId() == id)
            effects->SetLayer(nullptr);
        if (frame.layerManager)
            frame.layerManager->RemoveLayer(id);
        if (frame.player)
            frame.player->Refresh();
    }

    void LayerSelected(int id) override
    {
        // -1 selects nothing; a layer the panel already shows as selected is not selected again.
        if (frame.layerManager && id != -1 && frame.layerManager->GetSelectedObjectId() != id)
            frame.layerManager->SelectLayer(id);
        ShowInfo(id);
    }

    void RowsSwapped(int depth, int otherDepth) override
    {
        if (frame.layerManager)
            frame.layerManager->SwapRows(depth, otherDepth);
    }

    // The row's name and hidden and locked states are copied from the model; the info panel is
    // rebuilt only for the selected layer.
    void LayerChanged(int id) override
    {
        VOManager* model = frame.session->GetModel();
        VO* layer = model ? model->FindLayer(id) : nullptr;
        if (frame.layerManager && layer) {
            frame.layerManager->SetLayerName(id, layer->name);
            frame.layerManager->SetLayerHiddenLocked(id, layer->hidden, layer->locked);
            if (LayerItem* row = frame.layerManager->FindLayer(id))
                row->RefreshHeader();
        }
        if (id == frame.session->SelectedLayer())
            ShowInfo(id);
        Repaint();
    }

    // Only the layer's row is rebuilt; the player is redrawn for the changed masks.
    void MasksChanged(int id) override
    {
        if (frame.layerManager) {
            frame.layerManager->RefreshLayerRow(id);
            frame.layerManager->Refresh(false);
        }
        Repaint();
    }

    void TimeSelectionChanged(int first, int last) override
    {
        if (frame.layerManager)
            frame.layerManager->SetSelection(first, last);
    }

    void Repaint() override
    {
        if (frame.player)
            frame.player->Refresh(false);
    }

    void HoldPaints(bool hold) override
    {
        // Nothing is drawn at once meanwhile: the layer panel's windows only mark what
        // they must draw again, which the toolkit draws once, with its next paint, and the
        // layer info and the Effects page wait. The window is not frozen: the toolkit
        // would fill what it shows anew meanwhile with black. Holds nest, each with its
        // release.
        if (hold) {
            ++holds;
            if (frame.layerManager)
                frame.layerManager->HoldDrawing(true);
            return;
        }
        // A release without a hold is ignored, so holds never goes below 0.
        if (holds == 0)
            return;
        --holds;
        if (frame.layerManager)
            frame.layerManager->HoldDrawing(false);
        // With two holds open, ShowInfo(3) then ShowInfo(5) keeps only 5, which is shown when the
        // second release brings holds to 0.
        if (holds == 0 && infoWaiting) {
            // The layer info and the Effects page are built once, for the last layer
            // they were asked for.
            infoWaiting = false;
            ShowInfo(waitingInfo);
        }
    }

    void DropSelectedMask() override
    {
        if (frame.player)
            frame.player->selectedMask = nullptr;
    }

    void GiveUpGesture() override
    {
        if (frame.player)
            frame.player->GiveUpGesture();
    }

    std::unique_ptr<std::uint8_t[]> MakeThumbnail() override
    {
        // Null when there is no player.
        return frame.player ? frame.player->MakeThumbnail() : nullptr;
    }

    void WorkerStarted(int mode) override
    {
        if (frame.layerManager) {
            // playing is set only in play mode; the layer tools are disabled in either mode.
            frame.layerManager->playing = mode == ombrelix::WORKER_MODE_PLAY;
            frame.layerManager->DisableLayerTools();
        }
        frame.SetStatusText(mode == ombrelix::WORKER_MODE_PLAY ? _("Playing") : _("Tracking"), 0);
    }

    // Undoes WorkerStarted: the playing flag, the layer tools, the play button and the status text
    // go back to their idle state, and the player is redrawn.
    void WorkerStopped() override
    {
        if (frame.layerManager) {
            frame.layerManager->playing = false;
            frame.layerManager->UpdateLayerTools();
            if (frame.layerManager->timeLine)
                frame.layerManager->timeLine->Refresh(false);
        }
        if (frame.playerContainer && frame.playerContainer->playButton)
            frame.playerContainer->playButton->Reset();
        frame.SetStatusText(wxString(), 0);
        Repaint();
    }

    void TrackingEnded() override
    {
        if (PlayerContainer* panel = frame.playerContainer; panel && panel->trackButton) {
            panel->trackButton->Reset();
            panel->trackButton->SetToolTip(_("Track"));
        }
    }

    void ShowTrackingEnd(ombrelix::TrackingEnd why, int at) override
    {
        using ombrelix::TrackingEnd;
        // A run that ended at frame index 41 is reported as frame 42.
        const int shown = at + 1;   // counted from 1, as the frame field counts
        wxString text;
        switch (why) {
        // None leaves the text empty, and the empty note is still passed on.
        case TrackingEnd::None: break;
        case TrackingEnd::LastFrame: text = _("Tracked to the last frame"); break;
        case TrackingEnd::ShotChange: text = wxString::Format(_("Shot change at frame %d"), shown); break;
        case TrackingEnd::Lost: text = wxString::Format(_("Object lost at frame %d"), shown); break;
        case TrackingEnd::Stopped: text = wxString::Format(_("Stopped by the user at frame %d"), shown); break;
        case TrackingEnd::Blocked:
            text = wxString::Format(_("Cannot track past frame %d"), shown);
            break;
        case TrackingEnd::Unreadable:
            text = wxString::Format(_("Frame %d cannot be read"), shown);
            break;
        case TrackingEnd::NotStored:
            text = wxString::Format(_("The project file cannot be written: tracking stopped at frame %d"), shown);
            break;
        }
        // Said of the run that ended: it goes at the user's next action.
        frame.ShowStatusNote(text);
    }

    void PlayCompletionSound() override
    {
        if (frame.completionSound)
            frame.completionSound->Play();
    }

    // The frame decides whether a load goes on.
    bool KeepLoading() override { return frame.AnswerWhileLoading(); }

    void BusyCursor(bool on) override
    {
        // wxIsBusy guards the end, so an end without a matching begin leaves the busy-cursor count
        // alone.
        if (on)
            wxBeginBusyCursor();
        else if (wxIsBusy())
            wxEndBusyCursor();
    }

    void FullScreen(bool on) override
    {
        Player* player = frame.player;
        // The auxiliary flag is remembered and turned off on entry, and turned on again on leaving
        // only if it was on; the layer pane is hidden meanwhile.
        if (on) {
            // The flag is true only with a player, so the call below never meets a null player.
            frame.fullScreenAuxFlag = player && player->GetAuxFlag();
            if (frame.layerManager)
                frame.dockManager.GetPane(frame.layerManager).Hide();
            frame.dockManager.Update();
            frame.ShowFullScreen(true, wxFULLSCREEN_ALL);
            if (frame.fullScreenAuxFlag)
                player->SetAuxFlag(false);
        } else {
            frame.ShowFullScreen(false, wxFULLSCREEN_ALL);
            if (frame.layerManager)
                frame.dockManager.GetPane(frame.layerManager).Show();
            frame.dockManager.Update();
            if (frame.fullScreenAuxFlag && player)
                player->SetAuxFlag(true);
        }
    }

    void ShowRate(float rate) override
    {
        if (frame.layerManager)
            frame.layerManager->ShowFps(rate);
    }

    void VisibleRangeChanged() override
    {
        // The strip shows the range only when the strip, the editing panel and the layer panel all
        // exist.
        if (frame.playerContainer && frame.playerContainer->strip && frame.layerManager)
            frame.playerContainer->strip->SetVisibleRange(frame.layerManager->GetFirstVisibleFrame(),
                                                          frame.layerManager->GetLastVisibleFrame());
    }

    // Cuts every panel's link to the layer model, the selected mask and the media, and sets the
    // frame counts and the selection back to 0, the Effects page first.
    void ProjectClosing() override
    {
        if (Effects* effects = EffectsPage())
            effects->SetLayer(nullptr);
        if (Player* player = frame.player) {
            player->selectedMask = nullptr;
            player->CloseMedia();
            player->SetModel(nullptr);
            player->SetLayerBuffers(nullptr);
        }
        if (LayerManager* layers = frame.layerManager) {
            layers->SetCurrentFrame(0);
            layers->SetFrameCount(0);
            layers->SetSelection(0, 0);
            layers->ClearTimeFields();
            layers->Reset();
            layers->layerModel = nullptr;
        }
        if (frame.playerContainer)
            frame.playerContainer->SetFrame(0, 0);
    }

    // Leaves the window as it is with no project: the paths taken from the session, the project UI
    // disabled, the title empty, the status inviting an open, and the editing panels disabled.
    void ProjectClosed() override
    {
        frame.pastedPicture.reset();
        frame.projectPath = W(frame.session->projectPath);
        frame.SyncFromSession();
        frame.DisableProjectUI();
        frame.SetTitleText(wxString());
        frame.SetStatusText(_("Open a video, a sequence image, an image or a project"), 0);
        // The media and mask fields described what is gone.
        frame.SetStatusText(wxString(), 1);
        frame.SetStatusText(wxString(), 2);
        frame.FitStatusFields();
        if (PlayerContainer* panel = frame.playerContainer) {
            panel->EnablePanels(false);
            panel->HideToolPanes(true);
        }
    }

    void CollectSettings(ProjectSettings& s) override
    {
        // The frame gathers its settings into currentSettings, which is then copied out.
        frame.CollectSettings();
        s = frame.currentSettings;
    }

    void SaveConfig(bool closedOk) override
    {
        // The path is taken from the session before the frame writes its configuration.
        frame.projectPath = W(frame.session->projectPath);
        frame.SaveConfig(closedOk);
    }

    void RecentAdded(int kind, const std::string& path) override
    {
        // The hidden temporary project is never offered as a recent project.
        if (kind == 0 && W(path) == frame.tempProjectPath)
            return;
        // Kind 0 is a project; any kind other than 0, video or image goes to the sequences list.
        RecentFileList* list = kind == 0                  ? frame.recentProjects.get()
                               : kind == ombrelix::MEDIAKIND_VIDEO  ? frame.recentVideos.get()
                               : kind == ombrelix::MEDIAKIND_IMAGE  ? frame.recentImages.get()
                                                          : frame.recentSequences.get();
        if (list)
            list->AddFileToHistory(W(path));
    }

    void TitleChanged() override
    {
        // The project and media names come from the session before the title is rebuilt.
        frame.projectPath = W(frame.session->projectPath);
        frame.mediaFileName = W(frame.session->media.fileName);
        frame.UpdateTitle();
    }

    bool SaveDisplayedImage(const std::string& path) override
    {
        // False when there is no player.
        return frame.player && frame.player->SaveDisplayedImage(W(path));
    }

private:
    // The panels read the layer model the session holds now.
    void LinkModel()
    {
        EditorSession& s = *frame.session;
        if (frame.player) {
            frame.player->SetModel(s.GetModel());
            frame.player->SetLayerBuffers(s.GetBuffers());
        }
        if (frame.layerManager)
            frame.layerManager->layerModel = s.GetModel();
    }

    // While a hold is open only the last id asked for is kept; HoldPaints shows it when the last
    // hold ends.
    void ShowInfo(int id)
    {
        if (holds > 0) {
            infoWaiting = true;
            waitingInfo = id;
            return;
        }
        PlayerContainer* panel = frame.playerContainer;
        VOManager* model = frame.session->GetModel();
        // Without a panel or a model nothing is shown.
        if (!panel || !model)
            return;
        panel->ShowLayerName(W(model->GetLayerName(id)));
        panel->ShowLayerDescription(W(model->GetLayerDescription(id)));
        panel->ShowLayerUrl(W(model->GetLayerUrl(id)));
        panel->ShowLayerThumbnail(model->GetLayerThumbnail(id));
        if (Effects* effects = EffectsPage())
            effects->SetLayer(model->FindLayer(id));
    }

    // wxDynamicCast gives null when the page is missing or is not an Effects page.
    Effects* EffectsPage() const
    {
        return frame.playerContainer ? wxDynamicCast(frame.playerContainer->effectsPage, Effects) : nullptr;
    }

    // A picture is shown again: the note of an unreadable one goes, and the status the
    // worker gave comes back.
    void PictureShown()
    {
        // Only after a FrameUnreadable note is the status text set again.
        if (!unreadableNoted)
            return;
        unreadableNoted = false;
        const EditorSession& s = *frame.session;
        // The status goes back to empty, Playing or Tracking, as the worker is stopped or running
        // in its mode.
        frame.SetStatusText(!s.IsWorkerRunning()                       ? wxString()
                            : s.WorkerMode() == ombrelix::WORKER_MODE_PLAY ? _("Playing")
                                                                           : _("Tracking"),
                            0);
    }

    MyFrame& frame;
    bool unreadableNoted = false;  // the status bar tells of a picture that cannot be read
    // Counts nested HoldPaints calls.
    int holds = 0;                 // the panels are held (see HoldPaints)
    bool infoWaiting = false;      // the layer info to show once the hold ends
    // The layer id kept for ShowInfo while infoWaiting is true; -1 before any.
    int waitingInfo = -1;
};

// Each call makes a new view bound to this frame; the caller owns it.
std::unique_ptr<SessionView> MyFrame::MakeSessionView()
{
    return std::make_unique<WindowView>(*this);
}
