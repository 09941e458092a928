// The main window itself: its panes and status bar, the entries through which the panels
// send their commands, its events (close, size, move, drops, keys), undo and redo, the
// exports and the pages of the Help menu. Its session view, menu bar, configuration file,
// editor settings and file handling each live in a file of their own beside it.
#include "main/MyFrame.h"

#include <algorithm>

#include <wx/clipbrd.h>
#include <wx/slider.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#include "export/LayerExportCommands.h"
#include "layers/LayerManager.h"
#include "main/CompletionSound.h"
#include "main/HtmlDialog.h"
#include "main/LayerDragPause.h"
#include "main/PrivateTempFile.h"
#include "main/ShellConfig.h"
#include "main/StartupRules.h"
#include "main/StatusLine.h"
#include "main/UpdateRunner.h"
#include "main/Utf8Text.h"
#include "main/WxPrompter.h"
#include "platform/DesktopLauncher.h"
#include "player/EffectsPage.h"
#include "player/Player.h"
#include "player/PlayerContainer.h"
#include "resources/MenuIds.h"
#include "resources/PanelIds.h"
#include "resources/Resources.h"

using namespace ombrelix;

// ---- the panels' entries ------------------------------------------------------------------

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
    void ShowNote(const std::string& text) override { frame.ShowStatusNote(W(text)); }

private:
    MyFrame& frame;
};

namespace {

// Commands the program sends itself as the result of another (a repaint, the strip
// following the time line, the steps of a run): none of them is an action of the user.
bool FollowsAnotherCommand(int code)
{
    switch (code) {
    case FRAMECMD_REFRESH_VIEW:
    case FRAMECMD_VISIBLE_RANGE_ZOOMED:
    case FRAMECMD_VISIBLE_RANGE_SCROLLED:
    case FRAMECMD_PLAY_NEXT:
    case FRAMECMD_TRACK_STEP:
    case FRAMECMD_TRACK_FINISHED:
        return true;
    default:
        return false;
    }
}

}  // namespace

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
    EVT_TOGGLEBUTTON(ID_TOOL_MOVE_RESIZE, MyFrame::OnPlayerCommand)
    EVT_TOGGLEBUTTON(ID_TOOL_BRUSH, MyFrame::OnPlayerCommand)
    EVT_TOGGLEBUTTON(ID_TOOL_VERTEX, MyFrame::OnPlayerCommand)
    EVT_TOGGLEBUTTON(ID_TOOL_SCISSORS, MyFrame::OnPlayerCommand)
    EVT_TOGGLEBUTTON(ID_TOOL_ROTATION, MyFrame::OnPlayerCommand)
    EVT_TOGGLEBUTTON(ID_TOOL_RECTANGLE, MyFrame::OnPlayerCommand)
    EVT_TOGGLEBUTTON(ID_TOOL_ELLIPSE, MyFrame::OnPlayerCommand)
    EVT_TOGGLEBUTTON(ID_TOOL_MAGIC_WAND, MyFrame::OnPlayerCommand)
    EVT_BUTTON(ID_BUTTON_DILATE, MyFrame::OnPlayerCommand)
    EVT_BUTTON(ID_BUTTON_ERODE, MyFrame::OnPlayerCommand)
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
    FitStatusFields();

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
    sessionView = MakeSessionView();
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
    // Every menu item, and every page of the editing panel chosen, is an action of the
    // user: a note left in the status bar goes (before the item's own handler runs).
    Bind(wxEVT_MENU, [this](wxCommandEvent& event) {
        ClearStatusNote();
        event.Skip();
    });
    if (playerContainer && playerContainer->notebook)
        playerContainer->notebook->Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, [this](wxAuiNotebookEvent& event) {
            ClearStatusNote();
            event.Skip();
        });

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
    if (wxThread::IsMain() && !FollowsAnotherCommand(code))
        ClearStatusNote();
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

void MyFrame::ShowStatusNote(const wxString& text)
{
    SetStatusText(text, 0);
    statusNote = text;
}

void MyFrame::ClearStatusNote()
{
    // Only the note goes: what took its place since ("Tracking") stays.
    if (!statusNote.empty() && GetStatusBar() && GetStatusBar()->GetStatusText(0) == statusNote)
        SetStatusText(wxString(), 0);
    statusNote.clear();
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
    // The rows of a project being loaded get their room with the rest of its layout,
    // before the window takes input (see OpenProject).
    if (layerRoomPending || !layerManager || loadingProject)
        return;
    layerRoomPending = true;
    CallAfter([this] {
        layerRoomPending = false;
        GiveLayerRowsRoomNow();
    });
}

void MyFrame::GiveLayerRowsRoomNow()
{
    if (!layerManager)
        return;
    const int missing = layerManager->MissingHeightForRows(std::max(layerManager->GetRowCount(), 4));
    // The pane takes at most half the window, as when it is docked.
    const int limit = GetClientSize().y / 2;
    if (missing > 0 && dockManager.DeepenDockOf(layerManager, missing, limit))
        dockManager.Update();
}

void MyFrame::LayoutPanels()
{
    wxSizeEvent empty;
    OnSize(empty);
    Layout();
}

// ---- window events ------------------------------------------------------------------

void MyFrame::OnClose(wxCloseEvent& event)
{
    // Asked for while a project loads: the load stops at its next look, and the window
    // closes once it has (see OpenProject).
    if (loadingProject) {
        closeAfterLoad = true;
        if (event.CanVeto())
            event.Veto();
        return;
    }
    closeAfterLoad = false;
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

bool MyFrame::AnswerWhileLoading()
{
    if (!loadingProject)
        return !closeAfterLoad;
    loadingPump.Pump();
    // Escape stops the opening as a close does, and the window stays.
    return !closeAfterLoad && !loadingPump.EscapePressed();
}

void MyFrame::OnExit(wxCommandEvent&)
{
    // Not forced: the save question's Cancel keeps the window open.
    if (!IsWorkerRunning())
        Close(false);
}

void MyFrame::OnSize(wxSizeEvent& event)
{
    if (outerSizeToKeep != wxDefaultSize && IsShown() && !IsMaximized() && !IsIconized() && !IsFullScreen()) {
        // Decorations: what the outer size holds beyond the client area, menu bar and status bar.
        const int bars = (GetMenuBar() ? GetMenuBar()->GetSize().y : 0) + (GetStatusBar() ? GetStatusBar()->GetSize().y : 0);
        const wxSize decorations = GetSize() - GetClientSize() - wxSize(0, bars);
        if (decorations.x > 0 || decorations.y > 0) {
            const wxSize keep = outerSizeToKeep;
            const wxSize given = GetSize();
            outerSizeToKeep = wxDefaultSize;
            // Outside the size event, which GTK is still handling; that may be long after,
            // once a project opened at start-up has loaded, and a size the user gave the
            // window meanwhile is the one it keeps.
            CallAfter([this, keep, given] {
                if (GetSize() == given && given != keep && !IsMaximized() && !IsFullScreen())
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

wxStatusBar* MyFrame::OnCreateStatusBar(int number, long style, wxWindowID id, const wxString& name)
{
    auto* bar = new StatusLine(this, id, style, name);
    bar->SetFieldsCount(number);
    return bar;
}

void MyFrame::OnChar(wxKeyEvent&)
{
    // Characters of the connected windows are swallowed.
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
    ShowWalkedState();
}

void MyFrame::OnRedo(wxCommandEvent&)
{
    if (!session)
        return;
    session->Redo();
    ShowWalkedState();
}

// Undo and redo replace polygons the canvas holds: it takes its frame's masks again at
// once, before a click or a paint can come. The menus and the status bar follow at the
// next idle time: a status text set now would draw the whole window at once, before the
// walk's end state is complete.
void MyFrame::ShowWalkedState()
{
    SyncFromSession();
    ShowCurrentMasks();
    menuStates.Invalidate();
}

void MyFrame::OnCopyView(wxCommandEvent&)
{
    if (player)
        player->CopyViewToClipboard();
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
