#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <wx/frame.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/statusbr.h>

#include "main/EditorSession.h"
#include "main/LoadingPump.h"
#include "main/MenuState.h"
#include "main/MyManager.h"
#include "main/RecentFileList.h"
#include "main/ShellConfig.h"
#include "player/MenuShortcutKeys.h"
#include "player/PlayerHost.h"
#include "project/Prompter.h"

class LayerBufferSet;
class LayerManager;
class Player;
class PlayerContainer;
class WxPrompter;
namespace ombrelix {
class CompletionSound;
class PrivateTempFile;
class Project;
class UpdateRunner;
class VOManager;
}

// The main window: status bar, menus with their recent-file lists, the docking panes
// "layerManager" and "Player", keyboard forwarding, dropped files and the
// configuration file.
class MyFrame : public wxFrame, public ombrelix::PlayerHost {
public:
    // prompter: where messages and questions go; null uses the toolkit's dialogs.
    MyFrame(const wxString& title, const wxSize& size, wxLocale* locale, ombrelix::Prompter* prompter = nullptr);
    ~MyFrame() override;

    // False when construction stopped because the configuration directory could not
    // be made; the window then has no menus or panes and must not be used.
    bool IsBuilt() const { return built; }

    // Start-up routine: loads the configuration, shows the window.
    void StartUp(const wxString& file);
    // Whether the configuration read at start-up said the previous run ended normally.
    bool PreviousRunEndedCleanly() const { return previousRunClean; }

    // Configuration file (in the configuration directory).
    bool LoadConfig();
    void SaveConfig(bool closedOk);
    const wxString& GetConfigDir() const { return configDir; }
    wxString GetConfigFilePath() const;

    // Update check offered at start-up and from the menu. The version file is fetched
    // without blocking the window; finished receives the result (0 accepted, 1 not
    // newer or offered before, 2 no answer, 3 not a version, 4 declined) on the GUI
    // thread, or 5 when no address is configured. False when a check is already under way.
    bool CheckUpdate(std::function<void(int result)> finished);
    wxString GetLastVersionProposed() const { return lastVersionProposed; }
    void SetLastVersionProposed(const wxString& version) { lastVersionProposed = version; }

    // File of frame n (from 0) of the open image sequence.
    wxString GetSequenceFileName(int n) const;

    // Numbered commands of the panels, the journal replay, the export and the worker.
    // Nothing happens while no media is open. The canvas, the editing panel and the
    // layer panel each send through their own entry so the sender is known.
    void DispatchCommand(int code, ombrelix::FrameCommandData& data) override;
    void DispatchCommand(int code, ombrelix::FrameCommandData& data, ombrelix::CommandSender sender);
    bool IsWorkerRunning() const override;
    std::mutex* MediaLock() override;
    void CheckViewItem(int id, bool checked) override;
    // Menu items, panel controls and the status fields 1 and 2, read once per pass of
    // update events.
    void UpdateMenusAndStatus() override;
    void UpdateWindowUI(long flags = wxUPDATE_UI_NONE) override;
    const ombrelix::MenuStateCache& MenuStates() const { return menuStates; }
    // The first field of the status bar can hold a note on something that happened (why a
    // tracking run ended, a character a field left out). It holds until the user's next
    // action (a command, a menu item, a turn of the wheel, another page of the editing
    // panel), which clears it.
    void ShowStatusNote(const wxString& text);
    void ClearStatusNote();
    // Sizes the status fields from their texts.
    void FitStatusFields();
    // The status bar CreateStatusBar makes: one whose fields never measure less than
    // nothing (see StatusLine).
    wxStatusBar* OnCreateStatusBar(int number, long style, wxWindowID id, const wxString& name) override;

    // Media and projects (every question through the prompter).
    bool CreateProjectFromMedia(int kind, const wxString& path);
    // `leftWorkOffered`: the edits left in its journal were offered already (see
    // EditorSession::OpenProject).
    bool OpenProject(const wxString& path, bool leftWorkOffered = false);
    // Shows the frame (clamped); returns the frame shown.
    int GoToFrame(int frame);
    bool SaveProject();
    bool SaveProjectAs();
    void UpdateTitle();
    void SetTitleText(const wxString& text);
    void EnableProjectMenus();
    // Editor settings between the project and the panels.
    void ResetDefaultSettings();
    void ApplySettings();
    void CollectSettings();
    // A button or toggle of the editing panel, as a click on it (only with media open).
    void SendPanelButton(int id);
    void SendPanelToggle(int id);
    ombrelix::EditorSession& Session() { return *session; }
    PlayerContainer* GetPlayerContainer() const { return playerContainer; }
    LayerManager* GetLayerManager() const { return layerManager; }

    // Routes key-down and character events of window and its children to this window
    // (sliders and text fields keep their keys).
    void ConnectKeyEvents(wxWindow* window);

    // The project's menu items and fields when no project is open.
    void DisableProjectUI();
    // The save question; 10 when nothing was asked. Unless Cancel, the project is closed.
    int AskToSave();
    // Offers back the project a run that did not end properly left behind; `unread`: its
    // file could not be read to tell whether it holds such work.
    void OfferRecovery(bool unread);
    void CloseProject();
    // Copies the session's state into the window's fields below.
    void SyncFromSession();

    RecentFileList* GetRecentProjects() const { return recentProjects.get(); }
    RecentFileList* GetRecentVideos() const { return recentVideos.get(); }
    RecentFileList* GetRecentSequences() const { return recentSequences.get(); }
    RecentFileList* GetRecentImages() const { return recentImages.get(); }
    MyManager& GetDockManager() { return dockManager; }
    ombrelix::Prompter& GetPrompter() { return *prompter; }

    // Editing panel and layer panel.
    wxPanel* GetEditingPanel() const;
    wxPanel* GetLayerPanel() const;

    // Shared state of the main window.
    wxString tempProjectPath;
    wxString projectPath;
    wxString openFilePath;
    wxString lastVersionProposed;
    wxString updateAddress;  // version file's address from the configuration (may be empty)
    int mainFrameX = 0, mainFrameY = 0, mainFrameWidth = 0, mainFrameHeight = 0;
    bool imageOpen = false;
    bool videoOpen = false;
    bool pastedImage = false;
    int currentFrame = 0;
    int layerCount = 0;
    int nextLayerId = 1;
    int mediaKind = 0;  // 1 single image, 2 video, 3 image sequence
    int frameCount = 0;
    int mediaWidth = 0, mediaHeight = 0;
    float mediaFrameRate = 0.0f;
    wxString baseName;  // media or project file last opened or saved, without folder and extension
    wxString mediaDirectory, mediaFileName, mediaBaseName;
    wxString sequencePrefix, sequenceFormat, sequenceExtension;
    long sequenceFirst = 0, sequenceLast = 0;
    int sequenceDigits = 0;
    ombrelix::Project* project = nullptr;
    ombrelix::VOManager* layerModel = nullptr;
    LayerBufferSet* layerBuffers = nullptr;
    Player* player = nullptr;  // the editing panel's canvas
    ombrelix::ProjectSettings defaultSettings;
    ombrelix::ProjectSettings currentSettings;

    // Serialises each continuous tracking step with the GUI thread (the media lock is
    // the session's).
    std::mutex trackerSemaphore;

private:
    // The title, menus and status bar after a save, whether it succeeded or not.
    void ShowSavedState();
    void BuildMenus();
    void ShowPage(int id);
    // The menus' keys go on to the menu bar; the shortcut keys never see them.
    void ForwardKeyDown(wxKeyEvent& event)
    {
        if (IsMenuShortcutKey(this, event))
            event.Skip();
        else
            OnKeyDown(event);
    }
    void ForwardChar(wxKeyEvent& event)
    {
        if (IsMenuShortcutKey(this, event))
            event.Skip();
        else
            OnChar(event);
    }

    // Event handlers.
    void OnOpenImage(wxCommandEvent& event);
    void OnOpenVideo(wxCommandEvent& event);
    void OnOpenSequence(wxCommandEvent& event);
    void OnOpenProject(wxCommandEvent& event);
    void OnSave(wxCommandEvent& event);
    void OnSaveAs(wxCommandEvent& event);
    void OnCloseProject(wxCommandEvent& event);
    void OnExportVideo(wxCommandEvent& event);
    void OnExportSwf(wxCommandEvent& event);
    void OnExportXml(wxCommandEvent& event);
    void ShowCurrentMasks();
    void ShowWalkedState();
    void OnExit(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnCheckUpdate(wxCommandEvent& event);
    void OnCite(wxCommandEvent& event);
    void OnHelp(wxCommandEvent& event);
    void OnVersions(wxCommandEvent& event);
    void OnFeedback(wxCommandEvent& event);
    void OnDemo(wxCommandEvent& event);
    void OnFacebook(wxCommandEvent& event);
    void OnUndo(wxCommandEvent& event);
    void OnRedo(wxCommandEvent& event);
    void OnCopyView(wxCommandEvent& event);
    void OnPasteImage(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMove(wxMoveEvent& event);
    void OnIdle(wxIdleEvent& event);
    void OnPlayerCommand(wxCommandEvent& event);
    void OnPanelCommand(wxCommandEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnMouseWheel(wxMouseEvent& event);
    void OnDropFiles(wxDropFilesEvent& event);
    void OnUpdatePaste(wxUpdateUIEvent& event);
    void OnUpdateSave(wxUpdateUIEvent& event);
    void OnRecentProject(wxCommandEvent& event);
    void OnRecentMedia(wxCommandEvent& event);
    void PropagateLayerPanelMenu(wxCommandEvent& event);

    // The session's view of this window (WindowView.cpp).
    class WindowView;
    std::unique_ptr<ombrelix::SessionView> MakeSessionView();
    class SenderHost;
    class LayerHost;
    ombrelix::MenuInputs GatherMenuInputs() const;
    void ShowOpenFailure(int kind, const wxString& path);
    void ShowSelectedLayerInfo();
    void LayoutPanels();
    // Makes the layer pane deep enough for its rows (four at least), up to half the
    // window, once the events under way are done (at once: ...Now).
    void GiveLayerRowsRoom();
    void GiveLayerRowsRoomNow();
    // The panes' layout a project keeps (when it keeps one), with their captions in the
    // interface language.
    void ApplyLayout(const ombrelix::ProjectSettings& settings);
    bool OpenMediaFromDialog(int kind);
    // The save question, then the file chooser: the open project is closed only once a
    // file was chosen. False when either was cancelled, or the project stays open.
    bool ChooseFileToReplaceProject(const wxString& title, const wxString& filter, std::string& file);
    // The same without closing: answer is the save question's, for OpenMediaInPlace.
    bool ChooseFileToReplaceProject(const wxString& title, const wxString& filter, std::string& file, int& answer);
    // Opens media in place of the open project, given the answer to the save question.
    // The media is opened first: a file that cannot be opened leaves the project as it
    // was (Failed, nothing said yet). ProjectKept: the answer No could not drop the
    // project's unsaved edits, so it stays open (the user was told).
    enum class InPlace { Opened, Failed, ProjectKept };
    InPlace OpenMediaInPlace(int kind, const wxString& path, int answer);
    // A file named on the command line or dropped on the window: opened as a project or
    // as media, with one message when it is neither; answer as above.
    void OpenGivenFile(const wxString& file, int answer);

    // While a project loads, the window answers the desktop (see LoadingPump); a close
    // asked for meanwhile stops the load and is carried out once it has stopped; Escape
    // stops it too (openingStopped: the last opening ended so).
    bool AnswerWhileLoading();
    bool loadingProject = false;
    bool closeAfterLoad = false;
    bool openingStopped = false;
    LoadingPump loadingPump;

    bool built = false;
    bool layerRoomPending = false;
    // The outer size the window had before its first show, given back once a window
    // manager has added its decorations (none until then).
    wxSize outerSizeToKeep = wxDefaultSize;
    bool previousRunClean = true;
    wxLocale* locale;
    std::unique_ptr<WxPrompter> ownPrompter;
    ombrelix::Prompter* prompter;
    wxString configDir;

    wxStatusBar* statusBar = nullptr;
    MyManager dockManager;
    PlayerContainer* playerContainer = nullptr;
    LayerManager* layerManager = nullptr;
    std::unique_ptr<ombrelix::EditorSession> session;
    std::unique_ptr<ombrelix::SessionView> sessionView;
    std::unique_ptr<SenderHost> canvasHost, panelHost;
    std::unique_ptr<LayerHost> layerHost;
    bool fullScreenAuxFlag = false;
    wxMenu* fileMenu = nullptr;
    wxMenu* editMenu = nullptr;
    wxMenu* viewMenu = nullptr;
    wxMenu* maskMenu = nullptr;
    wxMenu* interpolationMenu = nullptr;
    wxMenu* helpMenu = nullptr;
    wxMenu* recentProjectsMenu = nullptr;
    wxMenu* recentVideosMenu = nullptr;
    wxMenu* recentSequencesMenu = nullptr;
    wxMenu* recentImagesMenu = nullptr;
    wxMenu* demosMenu = nullptr;
    std::unique_ptr<RecentFileList> recentProjects, recentVideos, recentSequences, recentImages;
    std::unique_ptr<ombrelix::CompletionSound> completionSound;
    ombrelix::MenuStateCache menuStates;
    int statusWidths[3] = {-1, -1, -1};
    wxString statusNote;  // the note the first status field shows, if any
    std::unique_ptr<ombrelix::UpdateRunner> updateRunner;
    // The pasted picture the open project shows; it goes with the project.
    std::unique_ptr<ombrelix::PrivateTempFile> pastedPicture;

    wxDECLARE_EVENT_TABLE();
};
