#include "main/MyFrame.h"

#include <algorithm>
#include <fstream>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/image.h>
#include <wx/display.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/slider.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>
#include <wx/xrc/xmlres.h>

#include "player/EffectsPage.h"
#include "export/LayerExportCommands.h"
#include "main/CompletionSound.h"
#include "platform/DesktopLauncher.h"
#include "main/DisplayThread.h"
#include "main/HtmlDialog.h"
#include "resources/MenuIds.h"
#include "main/PrivateTempFile.h"
#include "resources/Resources.h"
#include "main/StartupRules.h"
#include "main/UpdateRunner.h"
#include "main/WxPrompter.h"
#include "layers/LayerManager.h"
#include "layers/TimeLine.h"
#include "model/VOManager.h"
#include "player/Player.h"
#include "player/PlayerContainer.h"
#include "player/Strip.h"
#include "project/Project.h"
#include "videoio/Decode.h"
#include "videoio/PictureSize.h"

using namespace ombrelix;

namespace {

std::string U(const wxString& s) { return s.utf8_string(); }
wxString W(const std::string& s) { return wxString::FromUTF8(s); }

wxMenuItem* NewItem(wxMenu* menu, int id, const wxString& text, const char* bitmap = nullptr,
                    wxItemKind kind = wxITEM_NORMAL)
{
    auto* item = new wxMenuItem(menu, id, text, wxString(), kind);
    if (bitmap) {
        const wxBitmap bmp = LoadBundleBitmap(bitmap);
        if (bmp.IsOk())
            item->SetBitmap(bmp);
    }
    return item;
}

// Project files are SQLite databases; anything else dropped is not tried as one, so an
// unknown file gets one message.
bool LooksLikeProjectFile(const wxString& path)
{
    static const char kHeader[] = "SQLite format 3";
    char head[sizeof kHeader] = {};
    std::ifstream in(path.utf8_string(), std::ios::binary);
    return in.read(head, sizeof head) && std::equal(head, head + sizeof head, kHeader);
}

// Keeps the layer panel's drag handler off while a file dialog is up.
class LayerDragPause {
public:
    explicit LayerDragPause(LayerManager* panel) : panel_(panel)
    {
        if (panel_)
            panel_->Unbind(wxEVT_MOTION, &LayerManager::OnMouseMotion, panel_);
    }
    ~LayerDragPause()
    {
        if (panel_)
            panel_->Bind(wxEVT_MOTION, &LayerManager::OnMouseMotion, panel_);
    }
    LayerDragPause(const LayerDragPause&) = delete;
    LayerDragPause& operator=(const LayerDragPause&) = delete;

private:
    LayerManager* panel_;
};

}  // namespace

// ---- the session's window side ------------------------------------------------------------

// Carries the commands of one panel to the dispatcher with that panel as sender.
class MyFrame::SenderHost : public PlayerHost {
public:
    SenderHost(MyFrame& f, CommandSender s) : frame(f), sender(s) {}
    void DispatchCommand(int code, FrameCommandData& data) override { frame.DispatchCommand(code, data, sender); }
    bool IsWorkerRunning() const override { return frame.IsWorkerRunning(); }
    std::mutex* MediaLock() override { return frame.MediaLock(); }
    void CheckViewItem(int id, bool checked) override { frame.CheckViewItem(id, checked); }
    void UpdateMenusAndStatus() override { frame.UpdateMenusAndStatus(); }

private:
    MyFrame& frame;
    CommandSender sender;
};

class MyFrame::LayerHost : public LayerPanelHost {
public:
    explicit LayerHost(MyFrame& f) : frame(f) {}
    void DispatchCommand(int code, FrameCommandData& data) override
    {
        frame.DispatchCommand(code, data, CommandSender::LayerPanel);
    }
    bool IsWorkerRunning() const override { return frame.IsWorkerRunning(); }

private:
    MyFrame& frame;
};

// What the session reports, shown in the panels. FrameFetched and WorkerStopped also
// come from the worker thread: only thread-safe calls are made there, the rest is
// carried over to the GUI thread.
class MyFrame::WindowView : public SessionView {
public:
    explicit WindowView(MyFrame& f) : frame(f) {}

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
                    std::lock_guard<std::mutex> lock(s.MediaLock());
                    decoderGetFrame(s.Decoder(), 0);
                }
                player->OpenVideo(s.mediaWidth, s.mediaHeight, s.VideoPicture(), s.Decoder());
            } else if (kind == ombrelix::MEDIAKIND_SEQUENCE) {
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
            layers->SetTickSpacing(static_cast<int>(s.mediaFrameRate));
            layers->ShowFps(s.mediaFrameRate);
            layers->EnableTools();
        }
        frame.SyncFromSession();
        frame.imageOpen = kind == ombrelix::MEDIAKIND_IMAGE;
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
            bar->SetLabel(menu::ExportVideo, wxGetTranslation(label));
        }
        frame.LayoutPanels();
        frame.EnableProjectMenus();
        return true;
    }

    bool ImageSize(const std::string& path, int& width, int& height) override
    {
        wxLogNull quiet;
        Player::GetImageFileSize(W(path), width, height);
        return width > 0 && height > 0;
    }

    bool LoadSequenceImage(const std::string& path) override
    {
        if (!frame.player)
            return true;
        const bool loaded = frame.player->LoadSequenceImage(W(path));
        if (loaded)
            PictureShown();
        return loaded;
    }

    void FrameUnreadable(int n, const std::string& path) override
    {
        frame.SetStatusText(wxString::Format(_("The picture of frame %d cannot be read: %s"), n + 1, W(path)), 0);
        unreadableNoted = true;
    }

    void FrameFetched(int frame_) override
    {
        if (frame.layerManager)
            frame.layerManager->SetCurrentFrame(frame_);
        if (frame.player)
            frame.player->SetCurrentFrame(frame_);
        frame.currentFrame = frame_;
        if (frame.playerContainer)
            frame.playerContainer->SetFrame(frame_, frame.session->frameCount);
    }

    void TakeSequencePicture(const std::uint8_t* rgb) override
    {
        if (frame.player)
            frame.player->TakeLoadedPicture(rgb);
        PictureShown();
    }

    bool ReadPicture(const std::string& path, std::vector<std::uint8_t>& rgb, int& width, int& height) override
    {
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
        rgb.assign(picture.GetData(), picture.GetData() + static_cast<std::size_t>(width) * height * 3);
        return true;
    }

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
        if (frame.layerManager && id != -1 && frame.layerManager->GetSelectedObjectId() != id)
            frame.layerManager->SelectLayer(id);
        ShowInfo(id);
    }

    void RowsSwapped(int depth, int otherDepth) override
    {
        if (frame.layerManager)
            frame.layerManager->SwapRows(depth, otherDepth);
    }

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

    void DropSelectedMask() override
    {
        if (frame.player)
            frame.player->selectedMask = nullptr;
    }

    std::unique_ptr<std::uint8_t[]> MakeThumbnail() override
    {
        return frame.player ? frame.player->MakeThumbnail() : nullptr;
    }

    void WorkerStarted(int mode) override
    {
        if (frame.layerManager) {
            frame.layerManager->playing = mode == ombrelix::WORKER_MODE_PLAY;
            frame.layerManager->DisableLayerTools();
        }
        frame.SetStatusText(mode == ombrelix::WORKER_MODE_PLAY ? _("Playing") : _("Tracking"), 0);
    }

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
        const int shown = at + 1;   // counted from 1, as the frame field counts
        wxString text;
        switch (why) {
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
        }
        frame.SetStatusText(text, 0);
    }

    void PlayCompletionSound() override
    {
        if (frame.completionSound)
            frame.completionSound->Play();
    }

    void BusyCursor(bool on) override
    {
        if (on)
            wxBeginBusyCursor();
        else if (wxIsBusy())
            wxEndBusyCursor();
    }

    void FullScreen(bool on) override
    {
        Player* player = frame.player;
        if (on) {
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
        if (frame.playerContainer && frame.playerContainer->strip && frame.layerManager)
            frame.playerContainer->strip->SetVisibleRange(frame.layerManager->GetFirstVisibleFrame(),
                                                          frame.layerManager->GetLastVisibleFrame());
    }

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
        if (PlayerContainer* panel = frame.playerContainer) {
            panel->EnablePanels(false);
            panel->HideToolPanes(true);
        }
    }

    void CollectSettings(ProjectSettings& s) override
    {
        frame.CollectSettings();
        s = frame.currentSettings;
    }

    void SaveConfig(bool closedOk) override
    {
        frame.projectPath = W(frame.session->projectPath);
        frame.SaveConfig(closedOk);
    }

    void RecentAdded(int kind, const std::string& path) override
    {
        // The hidden temporary project is never offered as a recent project.
        if (kind == 0 && W(path) == frame.tempProjectPath)
            return;
        RecentFileList* list = kind == 0                  ? frame.recentProjects.get()
                               : kind == ombrelix::MEDIAKIND_VIDEO  ? frame.recentVideos.get()
                               : kind == ombrelix::MEDIAKIND_IMAGE  ? frame.recentImages.get()
                                                          : frame.recentSequences.get();
        if (list)
            list->AddFileToHistory(W(path));
    }

    void TitleChanged() override
    {
        frame.projectPath = W(frame.session->projectPath);
        frame.mediaFileName = W(frame.session->media.fileName);
        frame.UpdateTitle();
    }

    bool SaveDisplayedImage(const std::string& path) override
    {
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

    void ShowInfo(int id)
    {
        PlayerContainer* panel = frame.playerContainer;
        VOManager* model = frame.session->GetModel();
        if (!panel || !model)
            return;
        panel->ShowLayerName(W(model->GetLayerName(id)));
        panel->ShowLayerDescription(W(model->GetLayerDescription(id)));
        panel->ShowLayerUrl(W(model->GetLayerUrl(id)));
        panel->ShowLayerThumbnail(model->GetLayerThumbnail(id));
        if (Effects* effects = EffectsPage())
            effects->SetLayer(model->FindLayer(id));
    }

    Effects* EffectsPage() const
    {
        return frame.playerContainer ? wxDynamicCast(frame.playerContainer->effectsPage, Effects) : nullptr;
    }

    // A picture is shown again: the note of an unreadable one goes, and the status the
    // worker gave comes back.
    void PictureShown()
    {
        if (!unreadableNoted)
            return;
        unreadableNoted = false;
        const EditorSession& s = *frame.session;
        frame.SetStatusText(!s.IsWorkerRunning()                       ? wxString()
                            : s.WorkerMode() == ombrelix::WORKER_MODE_PLAY ? _("Playing")
                                                                           : _("Tracking"),
                            0);
    }

    MyFrame& frame;
    bool unreadableNoted = false;  // the status bar tells of a picture that cannot be read
};

// clang-format off
wxBEGIN_EVENT_TABLE(MyFrame, wxFrame)
    EVT_MENU(menu::OpenImage, MyFrame::OnOpenImage)
    EVT_MENU(menu::OpenVideo, MyFrame::OnOpenVideo)
    EVT_MENU(menu::OpenSequence, MyFrame::OnOpenSequence)
    EVT_MENU(menu::OpenProject, MyFrame::OnOpenProject)
    EVT_MENU(menu::Save, MyFrame::OnSave)
    EVT_MENU(menu::SaveAs, MyFrame::OnSaveAs)
    EVT_MENU(menu::CloseProject, MyFrame::OnCloseProject)
    EVT_MENU(menu::ExportVideo, MyFrame::OnExportVideo)
    EVT_MENU(menu::ExportSwf, MyFrame::OnExportSwf)
    EVT_MENU(menu::ExportXml, MyFrame::OnExportXml)
    EVT_MENU(menu::Exit, MyFrame::OnExit)
    EVT_MENU(menu::About, MyFrame::OnAbout)
    EVT_MENU(menu::CheckUpdate, MyFrame::OnCheckUpdate)
    EVT_MENU(menu::Cite, MyFrame::OnCite)
    EVT_MENU(menu::Help, MyFrame::OnHelp)
    EVT_MENU(menu::Versions, MyFrame::OnVersions)
    EVT_MENU(menu::Feedback, MyFrame::OnFeedback)
    EVT_MENU(menu::DemoGeneral, MyFrame::OnDemo)
    EVT_MENU(menu::DemoScissors, MyFrame::OnDemo)
    EVT_MENU(menu::DemoRigidTracking, MyFrame::OnDemo)
    EVT_MENU(menu::DemoEffectWholeVideo, MyFrame::OnDemo)
    EVT_MENU(menu::DemoInterpolation, MyFrame::OnDemo)
    EVT_MENU(menu::Facebook, MyFrame::OnFacebook)
    EVT_MENU(menu::Undo, MyFrame::OnUndo)
    EVT_MENU(menu::Redo, MyFrame::OnRedo)
    EVT_MENU(menu::CopyView, MyFrame::OnCopyView)
    EVT_MENU(menu::PasteImage, MyFrame::OnPasteImage)
    EVT_CLOSE(MyFrame::OnClose)
    EVT_SIZE(MyFrame::OnSize)
    EVT_MOVE(MyFrame::OnMove)
    EVT_IDLE(MyFrame::OnIdle)
    EVT_MENU(menu::MaskLoad, MyFrame::OnPlayerCommand)
    EVT_MENU(0, MyFrame::OnPlayerCommand)
    EVT_MENU(1, MyFrame::OnPlayerCommand)
    EVT_MENU(3, MyFrame::OnPlayerCommand)
    EVT_MENU(4, MyFrame::OnPlayerCommand)
    EVT_MENU(5, MyFrame::OnPlayerCommand)
    EVT_MENU(menu::MaskCopy, MyFrame::OnPlayerCommand)
    EVT_MENU(menu::MaskPaste, MyFrame::OnPlayerCommand)
    EVT_MENU(menu::Interpolate, MyFrame::OnPlayerCommand)
    EVT_MENU(menu::RemoveInterpolation, MyFrame::OnPlayerCommand)
    EVT_MENU(menu::MaskCut, MyFrame::OnPlayerCommand)
    EVT_MENU(menu::MaskSelectAll, MyFrame::OnPlayerCommand)
    EVT_MENU(menu::MaskDelete, MyFrame::OnPlayerCommand)
    EVT_TOGGLEBUTTON(118, MyFrame::OnPlayerCommand)
    EVT_TOGGLEBUTTON(117, MyFrame::OnPlayerCommand)
    EVT_TOGGLEBUTTON(119, MyFrame::OnPlayerCommand)
    EVT_TOGGLEBUTTON(120, MyFrame::OnPlayerCommand)
    EVT_TOGGLEBUTTON(124, MyFrame::OnPlayerCommand)
    EVT_TOGGLEBUTTON(127, MyFrame::OnPlayerCommand)
    EVT_TOGGLEBUTTON(128, MyFrame::OnPlayerCommand)
    EVT_TOGGLEBUTTON(123, MyFrame::OnPlayerCommand)
    EVT_BUTTON(126, MyFrame::OnPlayerCommand)
    EVT_BUTTON(125, MyFrame::OnPlayerCommand)
    EVT_TOGGLEBUTTON(182, MyFrame::OnPanelCommand)
    EVT_MENU(menu::ViewSurface, MyFrame::OnPanelCommand)
    EVT_MENU(menu::ViewContour, MyFrame::OnPanelCommand)
    EVT_MENU(menu::ViewVertex, MyFrame::OnPanelCommand)
    EVT_MENU(menu::ViewZoom, MyFrame::OnPanelCommand)
    EVT_MENU(menu::ViewFullScreen, MyFrame::OnPanelCommand)
    EVT_MENU(menu::ViewMaskOverlay, MyFrame::OnPanelCommand)
    EVT_MENU(menu::ViewFocus, MyFrame::OnPanelCommand)
    EVT_MENU(menu::ViewEffects, MyFrame::OnPanelCommand)
    EVT_KEY_DOWN(MyFrame::ForwardKeyDown)
    EVT_KEY_UP(MyFrame::OnKeyUp)
    EVT_MOUSEWHEEL(MyFrame::OnMouseWheel)
    EVT_CHAR(MyFrame::ForwardChar)
    EVT_DROP_FILES(MyFrame::OnDropFiles)
    EVT_UPDATE_UI(menu::PasteImage, MyFrame::OnUpdatePaste)
    EVT_UPDATE_UI(menu::Save, MyFrame::OnUpdateSave)
    EVT_MENU_RANGE(menu::RecentProjectFirst, menu::RecentProjectFirst + menu::RecentCount - 1, MyFrame::OnRecentProject)
    EVT_MENU_RANGE(menu::RecentVideoFirst, menu::RecentImageFirst + menu::RecentCount - 1, MyFrame::OnRecentMedia)
wxEND_EVENT_TABLE()
// clang-format on

MyFrame::MyFrame(const wxString& title, const wxSize& size, wxLocale* locale_, Prompter* prompter_)
    : wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, size, wxDEFAULT_FRAME_STYLE, "frame"),
      locale(locale_),
      prompter(prompter_)
{
    if (!prompter) {
        // Its questions (recovery first of all) are centred on this window.
        ownPrompter = std::make_unique<WxPrompter>(this);
        prompter = ownPrompter.get();
    }

    statusBar = CreateStatusBar(3, wxSTB_DEFAULT_STYLE, wxID_ANY, "status_line");
    SetStatusText(_("Open a video, a sequence image, an image or a project"), 0);

    configDir = W(getConfigDir());
    if (configDir.empty()) {
        // Without its folder the program has nowhere to keep its temporary project.
        prompter->Message("Ombrelix temporary project cannot be saved", "Message");
        return;
    }
    tempProjectPath = W(tempProjectFilePath(U(configDir)));
    projectPath = tempProjectPath;

    videoOpen = false;
    SetBackgroundColour(wxNullColour);

    completionSound = std::make_unique<CompletionSound>();

    dockManager.SetManagedWindow(this);
    dockManager.SetDockSizeConstraint(1.0, 0.5);

    BuildMenus();

    session = std::make_unique<EditorSession>(*prompter, U(tempProjectPath));
    // The worker's results are shown and stored on this thread.
    session->SetGuiPoster([this](std::function<void()> task) { CallAfter(std::move(task)); });
    ResetDefaultSettings();
    sessionView = std::make_unique<WindowView>(*this);
    session->SetView(sessionView.get());

    // The editing panel with its canvas, then the layer panel; each sends its commands
    // through its own entry so the dispatcher knows who sent them.
    playerContainer = new PlayerContainer(this, [](PlayerContainer* panel) { return new Effects(panel); });
    player = playerContainer->GetPlayer();
    session->SetTrackingCanvas(player);
    panelHost = std::make_unique<SenderHost>(*this, CommandSender::EditingPanel);
    canvasHost = std::make_unique<SenderHost>(*this, CommandSender::Canvas);
    playerContainer->SetMainFrame(panelHost.get());
    if (player) {
        player->SetMainFrame(canvasHost.get());
        player->SetPrompter(prompter);
    }
    playerContainer->SetPrompter(prompter);
    imageOpen = false;
    Centre(wxBOTH);
    layerManager = new LayerManager(this, wxSize(800, 150));
    layerHost = std::make_unique<LayerHost>(*this);
    layerManager->SetHost(layerHost.get());
    layerManager->mainFrame = this;
    layerManager->SetPrompter(prompter);
    layerManager->Bind(wxEVT_MOTION, &LayerManager::OnMouseMotion, layerManager);
    playerContainer->SetLayerPanel(layerManager);
    layerManager->Bind(wxEVT_MENU, &MyFrame::PropagateLayerPanelMenu, this);
    ConnectKeyEvents(this);

    dockManager.AddPane(layerManager, wxAuiPaneInfo()
                                          .Name("layerManager")
                                          .Caption(_("Timeline / Layers"))
                                          .Top()
                                          .Row(0)
                                          .Position(0)
                                          .PinButton(true)
                                          .CloseButton(false)
                                          .MaximizeButton(true)
                                          .MinimizeButton(true)
                                          .PaneBorder(false)
                                          .FloatingSize(855, 156)
                                          .BestSize(273, 156)
                                          .MinSize(273, 81));
    dockManager.AddPane(playerContainer,
                        wxAuiPaneInfo().CenterPane().PaneBorder(false).Name("Player").Caption(_("Player")).BestSize(855, 500));
    layerManager->Show();
    dockManager.Update();

    currentFrame = 0;
    DisableProjectUI();
    layerCount = 0;
    nextLayerId = 1;

    SetFocus();
    DragAcceptFiles(true);
    SetIcons(LoadApplicationIcons());
    updateRunner = std::make_unique<UpdateRunner>(this);
    // The window is never smaller than the start-up allows.
    SetMinSize(wxSize(kMinFrameSize.width, kMinFrameSize.height));
    // The geometry the configuration records until the window is moved or resized.
    mainFrameX = GetPosition().x;
    mainFrameY = GetPosition().y;
    mainFrameWidth = GetSize().x;
    mainFrameHeight = GetSize().y;
    built = true;
}

MyFrame::~MyFrame()
{
    // A check under way is cancelled before the window goes.
    updateRunner.reset();
    // The worker ends and the project goes before the panels that show it.
    if (session) {
        session->JoinWorker();
        session->SetView(nullptr);
    }
    session.reset();
    dockManager.UnInit();
    // The recent lists only refer to menus the menu bar still owns at this point.
    recentProjects.reset();
    recentVideos.reset();
    recentSequences.reset();
    recentImages.reset();
}

void MyFrame::BuildMenus()
{
    fileMenu = new wxMenu;
    fileMenu->Append(NewItem(fileMenu, menu::OpenVideo, _("&Open video..."), "bitmapOpenVideo"));
    fileMenu->Append(NewItem(fileMenu, menu::OpenSequence, _("&Open image sequence..."), "bitmapOpenSequence"));
    fileMenu->Append(NewItem(fileMenu, menu::OpenImage, _("&Open image..."), "bitmapOpenImage"));
    fileMenu->Append(NewItem(fileMenu, menu::OpenProject, _("&Open project...")));
    fileMenu->AppendSeparator();
    recentProjectsMenu = new wxMenu;
    recentVideosMenu = new wxMenu;
    recentSequencesMenu = new wxMenu;
    recentImagesMenu = new wxMenu;
    fileMenu->AppendSubMenu(recentProjectsMenu, _("&Recent projects..."));
    fileMenu->AppendSubMenu(recentVideosMenu, _("&Recent videos..."));
    fileMenu->AppendSubMenu(recentSequencesMenu, _("&Recent sequences..."));
    fileMenu->AppendSubMenu(recentImagesMenu, _("&Recent images..."));
    fileMenu->AppendSeparator();
    fileMenu->Append(NewItem(fileMenu, menu::Save, _("&Save project\tCtrl-S"), "bitmapSave"));
    fileMenu->Append(NewItem(fileMenu, menu::SaveAs, _("&Save project as...")));
    fileMenu->Append(NewItem(fileMenu, menu::CloseProject, _("&Close project"), "bitmapClose"));
    fileMenu->AppendSeparator();
    fileMenu->Append(NewItem(fileMenu, menu::ExportVideo, _("Export &video/image sequence...")));
    fileMenu->Append(NewItem(fileMenu, menu::ExportSwf, _("Export &SWF...")));
    fileMenu->Append(NewItem(fileMenu, menu::ExportXml, _("Export &XML...")));
    fileMenu->AppendSeparator();
    fileMenu->Append(NewItem(fileMenu, menu::Exit, _("&Exit"), "bitmapExit"));

    editMenu = new wxMenu;
    editMenu->Append(NewItem(editMenu, menu::Undo, _("&Undo\tCtrl-Z"), "bitmapUndo"));
    editMenu->Append(NewItem(editMenu, menu::Redo, _("&Redo\tCtrl-Y"), "bitmapRedo"));
    editMenu->Append(NewItem(editMenu, menu::CopyView, _("&Copy view to clipboard"), "bitmapCopyToClipboard"));
    editMenu->Append(NewItem(editMenu, menu::PasteImage, _("&Paste image from clipboard"), "bitmapPasteFromClipboard"));

    viewMenu = new wxMenu;
    viewMenu->AppendCheckItem(menu::ViewFullScreen, _("&Full screen\tF1"));
    viewMenu->AppendCheckItem(menu::ViewZoom, _("&Zoom on\tF2"));
    viewMenu->AppendSeparator();
    viewMenu->AppendCheckItem(menu::ViewSurface, _("&Surface\tF3"))->Check(true);
    viewMenu->AppendCheckItem(menu::ViewContour, _("&Contour\tF4"))->Check(true);
    viewMenu->AppendCheckItem(menu::ViewVertex, _("&Vertex\tF5"));
    viewMenu->AppendSeparator();
    viewMenu->AppendRadioItem(menu::ViewMaskOverlay, _("&Mask overlay\tF6"));
    viewMenu->AppendRadioItem(menu::ViewFocus, _("&Focus\tF7"));
    viewMenu->AppendRadioItem(menu::ViewEffects, _("&Effects\tF8"));
    viewMenu->Check(menu::ViewMaskOverlay, true);

    maskMenu = new wxMenu;
    maskMenu->Append(NewItem(maskMenu, menu::MaskSelectAll, _("&Select all\tCtrl-A"), "bitmapSelectAll"));
    maskMenu->Append(NewItem(maskMenu, menu::MaskCut, _("&Cut\tCtrl-X")));
    maskMenu->Append(NewItem(maskMenu, menu::MaskCopy, _("Copy mask \tCtrl-C")));
    maskMenu->Append(NewItem(maskMenu, menu::MaskPaste, _("&Paste\tCtrl-V")));
    maskMenu->Append(NewItem(maskMenu, menu::MaskDelete, _("&Delete\tDEL"), "bitmapDeleteMask"));
    maskMenu->AppendSeparator();
    maskMenu->Append(NewItem(maskMenu, menu::MaskLoad, _("Load mask from file...")));

    interpolationMenu = new wxMenu;
    interpolationMenu->Append(
        NewItem(interpolationMenu, menu::Interpolate, _("&Interpolate masks\tCtrl-I"), "bitmapInterpolate"));
    interpolationMenu->Append(NewItem(interpolationMenu, menu::RemoveInterpolation, _("&Remove interpolation")));

    helpMenu = new wxMenu;
    helpMenu->Append(NewItem(helpMenu, menu::About, _("&About..."), "bitmapAbout"));
    helpMenu->Append(NewItem(helpMenu, menu::CheckUpdate, _("&Check update..."), "bitmapCheckUpdate"));
    helpMenu->Append(NewItem(helpMenu, menu::Help, _("&Help..."), "bitmapHelp"));
    helpMenu->Append(NewItem(helpMenu, menu::Versions, _("&Versions..."), "bitmapVersion"));
    demosMenu = new wxMenu;
    demosMenu->Append(NewItem(demosMenu, menu::DemoGeneral, _("&General demo..."), "bitmapYoutube"));
    demosMenu->Append(NewItem(demosMenu, menu::DemoScissors, _("&Smart scissors..."), "bitmapYoutube"));
    demosMenu->Append(NewItem(demosMenu, menu::DemoRigidTracking, _("&Rigid tracking..."), "bitmapYoutube"));
    demosMenu->Append(NewItem(demosMenu, menu::DemoEffectWholeVideo, _("&Applying an effect to the whole video..."),
                              "bitmapYoutube"));
    demosMenu->Append(NewItem(demosMenu, menu::DemoInterpolation, _("&Mask interpolation..."), "bitmapYoutube"));
    helpMenu->AppendSubMenu(demosMenu, _("&Demos"));
    helpMenu->Append(NewItem(helpMenu, menu::Facebook, _("&Facebook..."), "bitmapFacebook"));
    helpMenu->Append(NewItem(helpMenu, menu::Cite, _("&Cite Ombrelix..."), "bitmapCite"));
    helpMenu->Append(NewItem(helpMenu, menu::Feedback, _("&Your feedback..."), "bitmapFeedback"));

    auto* menuBar = new wxMenuBar;
    menuBar->Append(fileMenu, _("&File"));
    menuBar->Append(editMenu, _("&Edit"));
    menuBar->Append(viewMenu, _("&View"));
    menuBar->Append(maskMenu, _("&Mask"));
    menuBar->Append(interpolationMenu, _("&Interpolation"));
    menuBar->Append(helpMenu, _("&?"));

    recentProjects = std::make_unique<RecentFileList>(recentProjectsMenu, menu::RecentProjectFirst);
    recentVideos = std::make_unique<RecentFileList>(recentVideosMenu, menu::RecentVideoFirst);
    recentSequences = std::make_unique<RecentFileList>(recentSequencesMenu, menu::RecentSequenceFirst);
    recentImages = std::make_unique<RecentFileList>(recentImagesMenu, menu::RecentImageFirst);

    SetMenuBar(menuBar);
}

// ---- configuration ------------------------------------------------------------------

wxString MyFrame::GetConfigFilePath() const
{
    return configDir.empty() ? wxString() : W(configFilePath(U(configDir)));
}

bool MyFrame::LoadConfig()
{
    lastVersionProposed.clear();
    projectPath.clear();
    if (configDir.empty())
        return true;
    std::string bytes;
    if (!readFileBytes(U(GetConfigFilePath()), bytes))
        return true;
    const ConfigValues v = parseConfig(bytes);

    projectPath = W(v.lastProject);
    lastVersionProposed = W(v.lastVersionProposed);
    updateAddress = W(v.updateAddress);
    wxPoint pos = GetPosition();
    wxSize size = GetSize();
    if (v.mainFrameX) pos.x = *v.mainFrameX;
    if (v.mainFrameY) pos.y = *v.mainFrameY;
    if (v.mainFrameX || v.mainFrameY) Move(pos);
    // A size never recorded (0) or damaged is no size: the window keeps its minimum.
    if (v.mainFrameWidth) size.x = std::max(*v.mainFrameWidth, kMinFrameSize.width);
    if (v.mainFrameHeight) size.y = std::max(*v.mainFrameHeight, kMinFrameSize.height);
    if (v.mainFrameWidth || v.mainFrameHeight) SetSize(size);
    if (v.mainFrameMaximized) Maximize(*v.mainFrameMaximized);

    for (const auto& e : v.recentProjects)
        if (W(e) != tempProjectPath)
            recentProjects->AddFileToHistory(W(e));
    for (const auto& e : v.recentVideos) recentVideos->AddFileToHistory(W(e));
    for (const auto& e : v.recentSequences) recentSequences->AddFileToHistory(W(e));
    for (const auto& e : v.recentImages) recentImages->AddFileToHistory(W(e));
    return v.closedOk();
}

void MyFrame::SaveConfig(bool closedOk)
{
    if (configDir.empty()) {
        prompter->Message("Ombrelix configuration file cannot be saved", "Message");
        return;
    }
    ConfigValues v;
    v.lastProject = U(projectPath);
    v.mainFrameX = mainFrameX;
    v.mainFrameY = mainFrameY;
    v.mainFrameWidth = mainFrameWidth;
    v.mainFrameHeight = mainFrameHeight;
    v.mainFrameMaximized = IsMaximized();
    v.lastVersionProposed = U(lastVersionProposed);
    v.updateAddress = U(updateAddress);
    if (recentProjects) {
        v.recentProjects = recentProjects->List().oldestFirst();
        v.recentVideos = recentVideos->List().oldestFirst();
        v.recentSequences = recentSequences->List().oldestFirst();
        v.recentImages = recentImages->List().oldestFirst();
    }
    const std::string error = writeFileAtomically(U(GetConfigFilePath()), formatConfig(v, closedOk));
    if (!error.empty()) {
        wxLogDebug("configuration file %s not written: %s", GetConfigFilePath(), W(error));
        prompter->Message("Ombrelix configuration file cannot be saved", "Message");
    }
}

// ---- start-up -----------------------------------------------------------------------

void MyFrame::StartUp(const wxString& file)
{
    previousRunClean = LoadConfig();
    // Asking for the client size (rather than the outer size) before the first show lets
    // GTK keep it while a window manager adds its decorations; otherwise the window is
    // laid out for a moment at almost no width and GTK complains about the menu bar.
    // The window manager's decorations are then added around it: once they are known the
    // window returns to the outer size it was given (see OnSize).
    outerSizeToKeep = GetSize();
    SetClientSize(GetClientSize());
    Show(true);
    Refresh();
    Update();
    const std::string last = U(projectPath);
    const bool lastExists = wxFileExists(projectPath);
    switch (decideStartup(U(file), previousRunClean, last, U(tempProjectPath), lastExists)) {
    case StartupAction::OpenNamedProject: {
        // A media file becomes a new project in the temporary project file, which may
        // still hold the work of a run that did not end properly: that work is offered
        // back first, and once taken it is guarded by the save question like any other.
        wxFileName named(file);
        named.MakeAbsolute();
        const bool workLeft = last == U(tempProjectPath) &&
                              decideStartup(std::string(), previousRunClean, last, U(tempProjectPath), lastExists) ==
                                  StartupAction::OfferRecovery;
        if (LooksLikeProjectFile(named.GetFullPath())) {
            // A project named at start-up is opened without a question; the work left in
            // the temporary file is then never deleted by the next new project.
            if (workLeft && session)
                session->KeepTempFileAside();
        } else if (decideStartup(std::string(), previousRunClean, last, U(tempProjectPath), lastExists) ==
                   StartupAction::OfferRecovery) {
            OfferRecovery();
            if (AskToSave() == SAVE_ANSWER_CANCEL)
                break;
        }
        OpenGivenFile(file, SAVE_NOTHING_ASKED);
        break;
    }
    case StartupAction::OfferRecovery:
        OfferRecovery();
        break;
    case StartupAction::OfferLastProject:
        if (prompter->Question(U(_("Do you want to open the last saved project?")), std::string(), false) ==
            Prompter::Answer::Yes)
            OpenProject(projectPath);
        break;
    case StartupAction::Welcome:
        prompter->Message(U(_("Open or drag a video or an image.\nFor an image sequence, open or drag any frame of the "
                              "sequence.\nWhen your work is saved in a project, you will be able to open the project "
                              "itself.")),
                          "Message");
        break;
    case StartupAction::Nothing:
        break;
    }
}

void MyFrame::OfferRecovery()
{
    if (prompter->Question(U(_("\nDo you want to recover the project that was not saved properly?\n")), std::string(),
                           false) == Prompter::Answer::Yes &&
        OpenProject(projectPath) && projectPath == tempProjectPath &&
        prompter->Question(U(_("Your project was not saved yet.\nDo you want to save it now?")), std::string(),
                           false) == Prompter::Answer::Yes)
        SaveProjectAs();
}

bool MyFrame::CheckUpdate(std::function<void(int)> finished)
{
    if (!updateRunner)
        return false;
    UpdateHooks hooks;
    hooks.getLastVersionProposed = [this] { return U(lastVersionProposed); };
    hooks.setLastVersionProposed = [this](const std::string& v) { lastVersionProposed = W(v); };
    hooks.askYesNo = [this](const wxString& question) {
        return prompter->Question(U(question), std::string(), false) == Prompter::Answer::Yes;
    };
    hooks.finished = std::move(finished);
    return updateRunner->Start(update::ResolveAddress(U(updateAddress)), std::move(hooks));
}

wxString MyFrame::GetSequenceFileName(int n) const
{
    return session ? W(session->GetSequenceFileName(n)) : wxString();
}

wxPanel* MyFrame::GetEditingPanel() const { return playerContainer; }
wxPanel* MyFrame::GetLayerPanel() const { return layerManager; }

// ---- state --------------------------------------------------------------------------------

void MyFrame::SyncFromSession()
{
    if (!session)
        return;
    const EditorSession& s = *session;
    imageOpen = s.imageOpen;
    videoOpen = s.videoOpen;
    pastedImage = s.pastedImage;
    currentFrame = s.currentFrame;
    layerCount = s.layerCount;
    nextLayerId = s.nextLayerId;
    mediaKind = s.mediaKind;
    frameCount = s.frameCount;
    mediaWidth = s.mediaWidth;
    mediaHeight = s.mediaHeight;
    mediaFrameRate = s.mediaFrameRate;
    mediaDirectory = W(s.media.directory);
    mediaFileName = W(s.media.fileName);
    mediaBaseName = W(s.media.baseName);
    baseName = W(s.baseName);
    sequencePrefix = W(s.sequence.prefix);
    sequenceFormat = W(s.sequence.format);
    sequenceExtension = W(s.sequence.extension);
    sequenceFirst = static_cast<long>(s.sequence.first);
    sequenceLast = static_cast<long>(s.sequence.last);
    sequenceDigits = s.sequence.digits;
    project = s.GetProject();
    layerModel = s.GetModel();
    layerBuffers = s.GetBuffers();
    if (project)
        projectPath = W(s.projectPath);
}

bool MyFrame::IsWorkerRunning() const
{
    return session && session->IsWorkerRunning();
}

std::mutex* MyFrame::MediaLock()
{
    return session ? &session->MediaLock() : nullptr;
}

// ---- commands -------------------------------------------------------------------------

void MyFrame::DispatchCommand(int code, FrameCommandData& data)
{
    DispatchCommand(code, data, CommandSender::None);
}

void MyFrame::DispatchCommand(int code, FrameCommandData& data, CommandSender sender)
{
    if (!session)
        return;
    // The frame selection lives in the layer panel: commands that act on it take it from
    // there.
    if (code == FRAMECMD_DELETE_MASKS && layerManager && wxThread::IsMain()) {
        int first = 0, last = 0;
        layerManager->GetSelectionRange(first, last);
        session->SetTimeSelection(first, last);
    }
    session->Dispatch(code, data, sender);
    if (wxThread::IsMain()) {
        SyncFromSession();
        if (code == FRAMECMD_PLAY_PAUSE && !session->IsWorkerRunning()) {
            SetStatusText(wxString(), 0);
            if (layerManager)
                layerManager->playing = false;
        }
    }
}

int MyFrame::GoToFrame(int frame)
{
    if (!session)
        return 0;
    const int shown = session->GoToFrame(frame);
    SyncFromSession();
    return shown;
}

void MyFrame::CheckViewItem(int id, bool checked)
{
    if (wxMenuBar* bar = GetMenuBar())
        if (bar->FindItem(id))
            bar->Check(id, checked);
}

void MyFrame::ConnectKeyEvents(wxWindow* window)
{
    if (!window || window->IsKindOf(wxCLASSINFO(wxSlider)) || window->IsKindOf(wxCLASSINFO(wxTextCtrl)))
        return;
    if (window != this) {
        window->Bind(wxEVT_KEY_DOWN, &MyFrame::ForwardKeyDown, this);
        window->Bind(wxEVT_CHAR, &MyFrame::ForwardChar, this);
        // The canvas ends Escape and Shift itself; over any other window their release
        // comes here, or the plain frame would stay until the canvas had the focus.
        if (!dynamic_cast<Player*>(window))
            window->Bind(wxEVT_KEY_UP, &MyFrame::OnKeyUp, this);
        // The wheel steps frames and layers over every window but the drawn sliders,
        // which turn their own value with it.
        if (!dynamic_cast<DrawnSliderBase*>(window))
            window->Bind(wxEVT_MOUSEWHEEL, &MyFrame::OnMouseWheel, this);
    }
    for (wxWindow* child : window->GetChildren())
        ConnectKeyEvents(child);
}

void MyFrame::SendPanelButton(int id)
{
    if (!playerContainer || (!imageOpen && !videoOpen))
        return;
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(this);
    playerContainer->GetEventHandler()->ProcessEvent(event);
}

void MyFrame::SendPanelToggle(int id)
{
    if (!playerContainer || (!imageOpen && !videoOpen))
        return;
    wxCommandEvent event(wxEVT_TOGGLEBUTTON, id);
    event.SetEventObject(this);
    playerContainer->GetEventHandler()->ProcessEvent(event);
}

// ---- menus and title ------------------------------------------------------------------------

void MyFrame::DisableProjectUI()
{
    wxMenuBar* bar = GetMenuBar();
    if (!bar)
        return;
    for (int id : {menu::Save, menu::SaveAs, menu::CloseProject, menu::ExportVideo, menu::ExportSwf, menu::ExportXml,
                   menu::ViewZoom, menu::ViewSurface, menu::ViewContour, menu::ViewVertex, menu::ViewFullScreen})
        bar->Enable(id, false);
    if (playerContainer) {
        for (wxTextCtrl* field : {playerContainer->nameField, playerContainer->descriptionField, playerContainer->urlField})
            if (field) {
                field->ChangeValue(wxString());
                field->Enable(false);
            }
        playerContainer->ShowLayerThumbnail(nullptr);
    }
}

void MyFrame::EnableProjectMenus()
{
    wxMenuBar* bar = GetMenuBar();
    if (!bar)
        return;
    for (int id : {menu::SaveAs, menu::CloseProject, menu::ExportSwf, menu::ExportXml, menu::ExportVideo,
                   menu::ViewSurface, menu::ViewContour, menu::ViewVertex, menu::ViewZoom, menu::ViewFullScreen})
        bar->Enable(id, true);
    if (playerContainer)
        for (wxTextCtrl* field : {playerContainer->nameField, playerContainer->descriptionField, playerContainer->urlField})
            if (field)
                field->Enable(true);
}

void MyFrame::UpdateTitle()
{
    SetTitle(_("Ombrelix") + _(" - ") + projectPath + " - " + mediaFileName);
}

void MyFrame::SetTitleText(const wxString& text)
{
    // With nothing open the title is the program's name alone.
    SetTitle(text.empty() ? _("Ombrelix") : _("Ombrelix") + _(" - ") + text);
}

void MyFrame::GiveLayerRowsRoom()
{
    if (layerRoomPending || !layerManager)
        return;
    layerRoomPending = true;
    CallAfter([this] {
        layerRoomPending = false;
        if (!layerManager)
            return;
        const int missing = layerManager->MissingHeightForRows(std::max(layerManager->GetRowCount(), 4));
        // The pane takes at most half the window, as when it is docked.
        const int limit = GetClientSize().y / 2;
        if (missing > 0 && dockManager.DeepenDockOf(layerManager, missing, limit))
            dockManager.Update();
    });
}

void MyFrame::LayoutPanels()
{
    wxSizeEvent empty;
    OnSize(empty);
    Layout();
}

// ---- settings -----------------------------------------------------------------------------

void MyFrame::ResetDefaultSettings()
{
    defaultSettings = ProjectSettings();
    defaultSettings.perspective.clear();
    if (session)
        session->defaultSettings = defaultSettings;
}

void MyFrame::ApplySettings()
{
    PlayerContainer* panel = playerContainer;
    if (!panel || !player)
        return;
    const ProjectSettings& s = currentSettings;
    wxCommandEvent none;
    auto slide = [&](MySlider* slider, int value, void (PlayerContainer::*handler)(wxCommandEvent&)) {
        if (!slider)
            return;
        slider->SetValue(value);
        (panel->*handler)(none);
    };
    // The zoom anchor first, so the zoom and the layout below show the saved part of the frame.
    player->SetZoomAnchor(ombrelix::IntPoint{s.mouseX1, s.mouseY1}, ombrelix::IntPoint{s.mouseX2, s.mouseY2});
    slide(panel->zoomSlider, s.zoomFactor, &PlayerContainer::OnZoomSlider);
    slide(panel->surfaceSlider, s.alpha, &PlayerContainer::OnSurfaceSlider);
    slide(panel->contourSlider, s.contourWidth, &PlayerContainer::OnContourSlider);
    slide(panel->vertexSlider, s.vertexRadius, &PlayerContainer::OnVertexSlider);
    slide(panel->brushSlider, s.brushRadius, &PlayerContainer::OnBrushSlider);
    slide(panel->vertexRangeSlider, s.vertexHotRadius, &PlayerContainer::OnVertexRangeSlider);
    slide(panel->scissorsSlider, s.scissorsRadius, &PlayerContainer::OnScissorsRangeSlider);
    slide(panel->sensitivitySlider, s.wandSensitivity, &PlayerContainer::OnSensitivitySlider);
    if (panel->trackingChoice) {
        panel->trackingChoice->SetValue(s.trackingMode);
        player->settings.trackingMode = panel->trackingChoice->GetValue();
        player->trackingFirstStep = true;
        player->Refresh(false);
    }
    GoToFrame(s.currentFrame);
    // The saved layer was selected by the session when the project opened.
    if (layerManager) {
        layerManager->zoomSlider->SetValue(s.timelineZoom);
        layerManager->OnZoomSlider(none);
    }
    if (!s.perspective.empty()) {
        dockManager.LoadPerspective(W(s.perspective));
        // A layout saved under another language brings that language's captions along.
        dockManager.GetPane("layerManager").Caption(_("Timeline / Layers"));
        dockManager.GetPane("Player").Caption(_("Player"));
        dockManager.Update();
    }
    static const int toggles[] = {118, 119, 117, 124, 123, 127, 128, 120};
    const int tool = s.currentTool >= 0 && s.currentTool <= 7 ? s.currentTool : 2;
    player->settings.currentTool = tool;
    SendPanelToggle(toggles[tool]);
    if (panel->zoomCheck) {
        panel->zoomCheck->SetValue(s.zoomCheckBox != 0);
        player->SetZoomOn(s.zoomCheckBox != 0);
        CheckViewItem(menu::ViewZoom, s.zoomCheckBox != 0);
    }
    if (panel->surfaceCheck && panel->contourCheck && panel->vertexCheck) {
        panel->surfaceCheck->SetValue(s.surfaceCheckBox != 0);
        panel->contourCheck->SetValue(s.contourCheckBox != 0);
        panel->vertexCheck->SetValue(s.vertexCheckBox != 0);
        panel->OnDisplayCheckBox(none);
    }
}

void MyFrame::CollectSettings()
{
    if (!player)
        return;
    ProjectSettings& s = currentSettings;
    s.zoomFactor = player->GetZoomIndex();
    s.alpha = player->GetAlphaPercent();
    s.contourWidth = player->GetContourWidth();
    s.vertexRadius = player->GetVertexRadius();
    s.brushRadius = player->GetBrushRadius();
    s.vertexHotRadius = player->settings.vertexHotRadius;
    s.scissorsRadius = player->settings.scissorsRadius;
    s.wandSensitivity = player->settings.wandSensitivity;
    s.trackingMode = player->settings.trackingMode;
    // The zoom anchor: the frame pixel under the window point.
    s.mouseX1 = player->GetPointerPixel().x;
    s.mouseY1 = player->GetPointerPixel().y;
    s.mouseX2 = player->GetPointerWindow().x;
    s.mouseY2 = player->GetPointerWindow().y;
    s.currentFrame = player->GetCurrentFrame();
    s.currentLayer = layerManager ? layerManager->GetSelectedObjectId() : (session ? session->SelectedLayer() : -1);
    if (layerManager && layerManager->zoomSlider)
        s.timelineZoom = layerManager->zoomSlider->GetValue();
    s.perspective = U(dockManager.SavePerspective());
    s.currentTool = player->settings.currentTool;
    s.zoomCheckBox = player->GetZoomOn() ? 1 : 0;
    s.surfaceCheckBox = player->GetSurfaceOn() ? 1 : 0;
    s.contourCheckBox = player->GetContourOn() ? 1 : 0;
    s.vertexCheckBox = player->GetVertexOn() ? 1 : 0;
}

// ---- media and projects ---------------------------------------------------------------------

bool MyFrame::CreateProjectFromMedia(int kind, const wxString& path)
{
    if (!session)
        return false;
    wxBusyCursor busy;
    session->defaultSettings = defaultSettings;
    const bool ok = session->CreateProjectFromMedia(kind, U(path));
    SyncFromSession();
    if (ok) {
        SetFocus();
        SetStatusText(wxString(), 0);
    }
    return ok;
}

bool MyFrame::OpenProject(const wxString& path)
{
    if (!session)
        return false;
    session->defaultSettings = defaultSettings;
    const bool ok = session->OpenProject(U(path));
    SyncFromSession();
    if (!ok) {
        projectPath = path;
        return false;
    }
    currentSettings = session->currentSettings;
    ApplySettings();
    session->SetSettingsShown(true);
    UpdateTitle();
    SetStatusText(wxString(), 0);  // the opening prompt has done its work
    Layout();
    return true;
}

int MyFrame::AskToSave()
{
    if (!session)
        return SAVE_NOTHING_ASKED;
    const int answer = session->AskToSave();
    SyncFromSession();
    return answer;
}

void MyFrame::CloseProject()
{
    if (!session)
        return;
    session->CloseProject();
    SyncFromSession();
}

bool MyFrame::SaveProject()
{
    if (!session)
        return false;
    const bool ok = session->Save();
    SyncFromSession();
    menuStates.Invalidate();
    UpdateMenusAndStatus();
    if (wxMenuBar* bar = GetMenuBar())
        bar->UpdateMenus();
    return ok;
}

bool MyFrame::SaveProjectAs()
{
    if (!session)
        return false;
    LayerDragPause pause(layerManager);
    const bool ok = session->SaveAs();
    SyncFromSession();
    menuStates.Invalidate();
    UpdateMenusAndStatus();
    if (wxMenuBar* bar = GetMenuBar())
        bar->UpdateMenus();
    return ok;
}

// A message that a media could not be opened, with the reason when there is one.
static std::string OpenFailureText(const wxString& headline, const EditorSession* session)
{
    std::string text = U(headline);
    if (session && !session->OpenFailure().empty())
        text += "\n\n" + session->OpenFailure();
    return text;
}

void MyFrame::ShowOpenFailure(int kind)
{
    const char* text = kind == ombrelix::MEDIAKIND_VIDEO      ? "Cannot open the video file"
                       : kind == ombrelix::MEDIAKIND_SEQUENCE ? "Cannot open the image sequence"
                                                    : "Cannot open the image file";
    prompter->Message(OpenFailureText(wxGetTranslation(text), session.get()), "Message");
}

bool MyFrame::ChooseFileToReplaceProject(const wxString& title, const wxString& filter, std::string& file)
{
    int answer = SAVE_NOTHING_ASKED;
    if (!ChooseFileToReplaceProject(title, filter, file, answer))
        return false;
    if (session) {
        session->CloseAfterAnswer(answer);
        SyncFromSession();
    }
    return true;
}

bool MyFrame::ChooseFileToReplaceProject(const wxString& title, const wxString& filter, std::string& file,
                                         int& answer)
{
    answer = session ? session->AskSaveQuestion() : SAVE_NOTHING_ASKED;
    SyncFromSession();
    if (answer == SAVE_ANSWER_CANCEL)
        return false;
    LayerDragPause pause(layerManager);
    return prompter->ChooseFile(U(title), U(filter), false, file) && !file.empty();
}

bool MyFrame::OpenMediaInPlace(int kind, const wxString& path, int answer)
{
    if (!session || answer == SAVE_ANSWER_CANCEL)
        return false;
    {
        wxBusyCursor busy;
        if (!session->ProbeMedia(kind, U(path)))
            return false;
    }
    session->CloseAfterAnswer(answer);
    SyncFromSession();
    return CreateProjectFromMedia(kind, path);
}

bool MyFrame::OpenMediaFromDialog(int kind)
{
    const char* message = kind == ombrelix::MEDIAKIND_VIDEO      ? "Select video"
                          : kind == ombrelix::MEDIAKIND_SEQUENCE ? "Select any image of the sequence"
                                                       : "Select image";
    const char* filter =
        kind == ombrelix::MEDIAKIND_VIDEO
            ? "Video files (.avi, .divx, .flv, .m4v, .mkv, .mov, .mp4, .mpg, .mts, .ogg, .ogv, .vob)|*.avi;*.divx;*.flv;"
              "*.m4v;*.mkv;*.mov;*.mp4;*.mpg;*.mts;*.ogg;*.ogv;*.vob"
        : kind == ombrelix::MEDIAKIND_SEQUENCE
            ? "Image sequence files (.bmp, .gif, .jpg, .png, .tif, .pgm)|*.bmp;*.gif;*.jpg;*.png;*.tif;*.pgm"
            : "Image files (.bmp, .gif, .jpg, .png, .tif, .pgm)|*.bmp;*.gif;*.jpg;*.png;*.tif;*.pgm";
    std::string file;
    int answer = SAVE_NOTHING_ASKED;
    if (!ChooseFileToReplaceProject(wxGetTranslation(message), wxGetTranslation(filter), file, answer))
        return false;
    openFilePath = W(file);
    Update();
    if (!OpenMediaInPlace(kind, openFilePath, answer)) {
        ShowOpenFailure(kind);
        return false;
    }
    if (kind == ombrelix::MEDIAKIND_IMAGE)
        session->pastedImage = pastedImage = false;
    return true;
}

// ---- window events ------------------------------------------------------------------

void MyFrame::OnClose(wxCloseEvent& event)
{
    // The clean-close mark is written only once the project is saved or dropped.
    bool keepForRecovery = false;
    if (session) {
        if (session->AskToSaveKeepingOpen() == SAVE_ANSWER_CANCEL) {
            if (event.CanVeto()) {
                event.Veto();
                return;
            }
            // A close that cannot be refused (the desktop session ends): the work stays in
            // its file and the next start offers to recover it.
            keepForRecovery = true;
        }
        if (session->GetProject())
            projectPath = W(session->projectPath);
    }
    if (keepForRecovery) {
        session->JoinWorker();
        // A pasted picture is the kept project's media.
        if (pastedPicture)
            pastedPicture->Keep();
        SaveConfig(false);
    } else {
        SaveConfig(true);
        if (session) {
            session->CloseProject();
            SyncFromSession();
        }
    }
    dockManager.DetachPane(playerContainer);
    if (playerContainer) {
        playerContainer->Destroy();
        playerContainer = nullptr;
        player = nullptr;
    }
    Destroy();
}

void MyFrame::OnExit(wxCommandEvent&)
{
    // Not forced: the save question's Cancel keeps the window open.
    if (!IsWorkerRunning())
        Close(false);
}

void MyFrame::OnIdle(wxIdleEvent& event)
{
    if (session)
        session->KeepSettings();
    event.Skip();
}

void MyFrame::OnSize(wxSizeEvent& event)
{
    if (outerSizeToKeep != wxDefaultSize && IsShown() && !IsMaximized() && !IsIconized() && !IsFullScreen()) {
        // Decorations: what the outer size holds beyond the client area, menu bar and status bar.
        const int bars = (GetMenuBar() ? GetMenuBar()->GetSize().y : 0) + (GetStatusBar() ? GetStatusBar()->GetSize().y : 0);
        const wxSize decorations = GetSize() - GetClientSize() - wxSize(0, bars);
        if (decorations.x > 0 || decorations.y > 0) {
            const wxSize keep = outerSizeToKeep;
            outerSizeToKeep = wxDefaultSize;
            // Outside the size event, which GTK is still handling.
            CallAfter([this, keep] {
                if (GetSize() != keep && !IsMaximized() && !IsFullScreen())
                    SetSize(keep);
            });
        }
    }
    if (!IsMaximized() && !IsIconized()) {
        const wxPoint pos = GetPosition();
        const wxSize size = GetSize();
        mainFrameX = pos.x;
        mainFrameY = pos.y;
        mainFrameWidth = size.x;
        mainFrameHeight = size.y;
    }
    if (playerContainer && session) {
        const int width = GetClientSize().x;
        playerContainer->LayoutVideoBar(width);
        if (player)
            player->Relayout();
        if (!IsWorkerRunning())
            playerContainer->Refresh();
        if (layerManager)
            layerManager->UpdateVirtualSizes();
    }
    event.Skip();
}

void MyFrame::OnMove(wxMoveEvent& event)
{
    if (!IsMaximized() && !IsIconized()) {
        const wxPoint pos = GetPosition();
        mainFrameX = pos.x;
        mainFrameY = pos.y;
    }
    event.Skip();
}

void MyFrame::OnChar(wxKeyEvent&)
{
    // Characters of the connected windows are swallowed.
}

void MyFrame::OnDropFiles(wxDropFilesEvent& event)
{
    const int answer = session ? session->AskSaveQuestion() : SAVE_NOTHING_ASKED;
    SyncFromSession();
    if (answer == SAVE_ANSWER_CANCEL)
        return;
    openFilePath = event.GetNumberOfFiles() > 0 ? event.GetFiles()[0] : wxString();
    if (!openFilePath.empty())
        OpenGivenFile(openFilePath, answer);
    event.Skip();
}

void MyFrame::OpenGivenFile(const wxString& file, int answer)
{
    wxFileName name(file);
    name.MakeAbsolute();
    const wxString path = name.GetFullPath();
    // A project file starts with SQLite's header; anything else is tried as media.
    if (LooksLikeProjectFile(path)) {
        if (session) {
            session->CloseAfterAnswer(answer);
            SyncFromSession();
        }
        projectPath = path;
        OpenProject(path);
        return;
    }
    if (OpenMediaInPlace(0, path, answer))
        session->pastedImage = pastedImage = false;
    else
        prompter->Message(OpenFailureText(_("Cannot open the file"), session.get()), "Message");
}

void MyFrame::OnUpdatePaste(wxUpdateUIEvent& event)
{
    bool canOpen = false;
    if (wxTheClipboard->Open()) {
        canOpen = true;
        wxTheClipboard->Close();
    }
    event.Enable(canOpen);
}

void MyFrame::OnUpdateSave(wxUpdateUIEvent& event)
{
    // A save that failed leaves the project unsaved, so Save stays available.
    event.Enable(session && session->ProjectUnsaved() && !session->IsWorkerRunning());
}

void MyFrame::PropagateLayerPanelMenu(wxCommandEvent& event)
{
    event.ResumePropagation(wxEVENT_PROPAGATE_MAX);
    event.Skip();
}

// ---- menu commands ------------------------------------------------------------------

void MyFrame::OnOpenImage(wxCommandEvent&) { OpenMediaFromDialog(ombrelix::MEDIAKIND_IMAGE); }
void MyFrame::OnOpenVideo(wxCommandEvent&) { OpenMediaFromDialog(ombrelix::MEDIAKIND_VIDEO); }
void MyFrame::OnOpenSequence(wxCommandEvent&) { OpenMediaFromDialog(ombrelix::MEDIAKIND_SEQUENCE); }

void MyFrame::OnOpenProject(wxCommandEvent&)
{
    std::string file;
    if (!ChooseFileToReplaceProject(_("Select project"), _("Project files (.qvo)|*.qvo"), file))
        return;
    Update();
    OpenProject(W(file));
}

void MyFrame::OnSave(wxCommandEvent&) { SaveProject(); }
void MyFrame::OnSaveAs(wxCommandEvent&) { SaveProjectAs(); }
void MyFrame::OnCloseProject(wxCommandEvent&) { AskToSave(); }
void MyFrame::OnExportVideo(wxCommandEvent&)
{
    if (!player || !session || session->IsWorkerRunning())
        return;
    LayerDragPause pause(layerManager);
    if (mediaKind == ombrelix::MEDIAKIND_IMAGE)
        player->ExportImage();
    else
        player->Export();
}

void MyFrame::OnExportSwf(wxCommandEvent&)
{
    if (!session || !session->GetModel())
        return;
    LayerDragPause pause(layerManager);
    ombrelix::ExportLayersAsSwf(*prompter, *session->GetModel(), U(baseName), player ? player->settings.alpha : 0.5f);
    ShowCurrentMasks();
}

void MyFrame::OnExportXml(wxCommandEvent&)
{
    if (!session || !session->GetModel())
        return;
    LayerDragPause pause(layerManager);
    ombrelix::ExportLayersAsXml(*prompter, *session->GetModel(), U(baseName), session->mediaPath);
    ShowCurrentMasks();
}

// The layer exports evaluate every interpolated mask on every frame: the canvas takes its
// own frame's masks back.
void MyFrame::ShowCurrentMasks()
{
    if (!player || !player->IsMediaOpen())
        return;
    player->LoadFrameMasks(player->GetCurrentFrame());
    player->Refresh(false);
}

void MyFrame::OnUndo(wxCommandEvent&)
{
    if (!session)
        return;
    session->Undo();
    SyncFromSession();
    if (player)
        player->Refresh(false);
}

void MyFrame::OnRedo(wxCommandEvent&)
{
    if (!session)
        return;
    session->Redo();
    SyncFromSession();
    if (player)
        player->Refresh(false);
}

void MyFrame::OnCopyView(wxCommandEvent&)
{
    if (player)
        player->CopyViewToClipboard();
}

void MyFrame::OnPasteImage(wxCommandEvent&)
{
    const int answer = session ? session->AskSaveQuestion() : SAVE_NOTHING_ASKED;
    SyncFromSession();
    if (answer == SAVE_ANSWER_CANCEL)
        return;
    if (!wxTheClipboard->Open())
        return;
    if (wxTheClipboard->IsSupported(wxDF_BITMAP)) {
        wxBusyCursor busy;
        wxBitmapDataObject data;
        wxTheClipboard->GetData(data);
        wxLogNull quiet;
        const wxBitmap& picture = data.GetBitmap();
        if (!picture.IsOk() || !mediaSizeAllowed(picture.GetWidth(), picture.GetHeight())) {
            // Refused before it is turned into an image and a file, as large as it is.
            const wxString size = wxString::Format("%d x %d", picture.GetWidth(), picture.GetHeight());
            prompter->Message(U(_("Cannot open the image file") + "\n\n" +
                                wxString::Format(_("The picture is %s pixels: pictures of at most 16384 pixels a side "
                                                   "and 256 million pixels in all can be opened."),
                                                 size)),
                              "Message");
        } else {
            // The picture is the project's media: it lives in a file only this user can
            // reach, beside the temporary project so that a run that dies leaves it for
            // the recovery, and it goes when the project closes.
            auto target = std::make_unique<PrivateTempFile>(
                "paste.png", configDir.empty() ? U(wxFileName::GetTempDir()) : U(configDir));
            if (target->IsOk() && picture.ConvertToImage().SaveFile(W(target->Path()), wxBITMAP_TYPE_PNG) &&
                OpenMediaInPlace(ombrelix::MEDIAKIND_IMAGE, W(target->Path()), answer)) {
                session->pastedImage = pastedImage = true;
                pastedPicture = std::move(target);
            }
        }
    } else if (wxTheClipboard->IsSupported(wxDF_FILENAME)) {
        wxBusyCursor busy;
        wxFileDataObject data;
        wxTheClipboard->GetData(data);
        if (!data.GetFilenames().empty() &&
            OpenMediaInPlace(ombrelix::MEDIAKIND_IMAGE, data.GetFilenames()[0], answer))
            session->pastedImage = pastedImage = false;
    } else {
        prompter->Message(U(_("The object to be pasted is not an image")), "Message");
    }
    wxTheClipboard->Close();
}

void MyFrame::OnPlayerCommand(wxCommandEvent& event)
{
    if (player)
        player->OnCommand(event);
}

void MyFrame::OnPanelCommand(wxCommandEvent& event)
{
    if (playerContainer)
        playerContainer->OnCommand(event);
}

void MyFrame::OnRecentProject(wxCommandEvent& event)
{
    if (AskToSave() == SAVE_ANSWER_CANCEL)
        return;
    const std::size_t entry = static_cast<std::size_t>(event.GetId() - menu::RecentProjectFirst);
    const wxString path = recentProjects->GetHistoryFile(entry);
    if (path.empty())
        return;
    Update();
    if (!OpenProject(path)) {
        prompter->Message(U(_("The project will be removed from the recent project list")), "Message");
        recentProjects->RemoveFileFromHistory(entry);
    }
}

void MyFrame::OnRecentMedia(wxCommandEvent& event)
{
    const int answer = session ? session->AskSaveQuestion() : SAVE_NOTHING_ASKED;
    SyncFromSession();
    if (answer == SAVE_ANSWER_CANCEL)
        return;
    const int id = event.GetId();
    int kind = ombrelix::MEDIAKIND_VIDEO;
    RecentFileList* list = recentVideos.get();
    int first = menu::RecentVideoFirst;
    const char* removal = "The video will be removed from the recent video list";
    if (id >= menu::RecentImageFirst) {
        kind = ombrelix::MEDIAKIND_IMAGE;
        list = recentImages.get();
        first = menu::RecentImageFirst;
        removal = "The image will be removed from the recent image list";
    } else if (id >= menu::RecentSequenceFirst) {
        kind = ombrelix::MEDIAKIND_SEQUENCE;
        list = recentSequences.get();
        first = menu::RecentSequenceFirst;
        removal = "The sequence will be removed from the recent sequence list";
    }
    const std::size_t entry = static_cast<std::size_t>(id - first);
    const wxString path = list->GetHistoryFile(entry);
    if (path.empty())
        return;
    Update();
    if (OpenMediaInPlace(kind, path, answer)) {
        session->pastedImage = pastedImage = false;
    } else {
        prompter->Message(OpenFailureText(wxGetTranslation(removal), session.get()), "Message");
        list->RemoveFileFromHistory(entry);
    }
}

void MyFrame::OnCheckUpdate(wxCommandEvent&)
{
    CheckUpdate([this](int result) {
        const wxString message = UpdateResultMessage(result);
        if (!message.empty())
            prompter->Message(U(message), "Message");
    });
}
void MyFrame::OnAbout(wxCommandEvent&) { ShowPage(menu::About); }
void MyFrame::OnCite(wxCommandEvent&) { ShowPage(menu::Cite); }
void MyFrame::OnHelp(wxCommandEvent&) { ShowPage(menu::Help); }
void MyFrame::OnVersions(wxCommandEvent&) { ShowPage(menu::Versions); }
void MyFrame::OnFeedback(wxCommandEvent&) { ShowPage(menu::Feedback); }
void MyFrame::OnDemo(wxCommandEvent& event) { OpenMenuLink(event.GetId()); }
void MyFrame::OnFacebook(wxCommandEvent&) { OpenMenuLink(menu::Facebook); }

void MyFrame::ShowPage(int id)
{
    ombrelix::ShowPage(this, id);
}
