#include "main/MyFrame.h"

#include <wx/clipbrd.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/slider.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>
#include <wx/xrc/xmlres.h>

#include "main/DesktopLauncher.h"
#include "main/HtmlDialog.h"
#include "main/MenuIds.h"
#include "main/Resources.h"
#include "main/StartupRules.h"
#include "main/UpdateRunner.h"
#include "main/WxPrompter.h"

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
    EVT_KEY_DOWN(MyFrame::OnKeyDown)
    EVT_KEY_UP(MyFrame::OnKeyUp)
    EVT_MOUSEWHEEL(MyFrame::OnMouseWheel)
    EVT_CHAR(MyFrame::OnChar)
    EVT_DROP_FILES(MyFrame::OnDropFiles)
    EVT_UPDATE_UI(menu::PasteImage, MyFrame::OnUpdatePaste)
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
        ownPrompter = std::make_unique<WxPrompter>();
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

    completionSound = std::make_unique<wxSound>();
    CreateCompletionSound(*completionSound);

    dockManager.SetManagedWindow(this);
    dockManager.SetDockSizeConstraint(1.0, 0.5);

    BuildMenus();

    // Stand-ins for the editing panel and the layer panel.
    playerContainer = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "playerContainer");
    imageOpen = false;
    Centre(wxBOTH);
    layerManager = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxSize(800, 150), wxTAB_TRAVERSAL, "layerManager");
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
    built = true;
}

MyFrame::~MyFrame()
{
    // A check under way is cancelled before the window goes.
    updateRunner.reset();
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
    if (v.mainFrameWidth) size.x = *v.mainFrameWidth;
    if (v.mainFrameHeight) size.y = *v.mainFrameHeight;
    if (v.mainFrameWidth || v.mainFrameHeight) SetSize(size);
    if (v.mainFrameMaximized) Maximize(*v.mainFrameMaximized);

    for (const auto& e : v.recentProjects) recentProjects->AddFileToHistory(W(e));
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
    Show(true);
    Refresh();
    Update();
    // Opening the named project or offering recovery comes with project opening.
    (void)file;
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
    return W(sequenceFileName(U(mediaDirectory), U(sequencePrefix), U(sequenceFormat), sequenceFirst, n,
                              U(sequenceExtension)));
}

void MyFrame::DispatchCommand(int code, FrameCommandData& data)
{
    (void)code;
    (void)data;
    // Every command acts on an open media; the commands themselves come with the
    // canvas, the layer panel and the project.
    if (!imageOpen && !videoOpen)
        return;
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
    }
    for (wxWindow* child : window->GetChildren())
        ConnectKeyEvents(child);
}

void MyFrame::DisableProjectUI()
{
    wxMenuBar* bar = GetMenuBar();
    if (!bar)
        return;
    for (int id : {menu::Save, menu::SaveAs, menu::CloseProject, menu::ExportVideo, menu::ExportSwf, menu::ExportXml,
                   menu::ViewZoom, menu::ViewSurface, menu::ViewContour, menu::ViewVertex, menu::ViewFullScreen})
        bar->Enable(id, false);
}

int MyFrame::AskToSave()
{
    // No project can be open yet, so nothing is asked.
    CloseProject();
    return 10;
}

void MyFrame::CloseProject()
{
    if (!imageOpen && !videoOpen)
        return;
    projectPath = tempProjectPath;
    DisableProjectUI();
    imageOpen = videoOpen = false;
    SetStatusText(_("Open a video, a sequence image, an image or a project"), 0);
    SetStatusText(wxString(), 1);
}

bool MyFrame::CreateProjectFromMedia(int kind, const wxString& path)
{
    (void)kind;
    (void)path;
    return false;
}

bool MyFrame::OpenProject(const wxString& path)
{
    (void)path;
    return false;
}

// ---- window events ------------------------------------------------------------------

void MyFrame::OnClose(wxCloseEvent& event)
{
    SaveConfig(true);
    if (AskToSave() == wxID_CANCEL && event.CanVeto()) {
        event.Veto();
        return;
    }
    dockManager.DetachPane(playerContainer);
    if (playerContainer) {
        playerContainer->Destroy();
        playerContainer = nullptr;
    }
    Destroy();
}

void MyFrame::OnExit(wxCommandEvent&)
{
    if (!worker)
        Close(true);
}

void MyFrame::OnSize(wxSizeEvent& event)
{
    if (!IsMaximized() && !IsIconized()) {
        const wxPoint pos = GetPosition();
        const wxSize size = GetSize();
        mainFrameX = pos.x;
        mainFrameY = pos.y;
        mainFrameWidth = size.x;
        mainFrameHeight = size.y;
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

void MyFrame::OnKeyDown(wxKeyEvent& event)
{
    // Shortcuts act only while a media is open; until then keys are consumed.
    if (!imageOpen && !videoOpen)
        return;
    event.Skip();
}

void MyFrame::OnKeyUp(wxKeyEvent& event)
{
    event.Skip();
}

void MyFrame::OnChar(wxKeyEvent&)
{
    // Characters of the connected windows are swallowed.
}

void MyFrame::OnMouseWheel(wxMouseEvent&)
{
    // The wheel steps frames or layers only while a media is open.
}

void MyFrame::OnDropFiles(wxDropFilesEvent& event)
{
    if (AskToSave() == wxID_CANCEL)
        return;
    openFilePath = event.GetNumberOfFiles() > 0 ? event.GetFiles()[0] : wxString();
    if (!openFilePath.empty()) {
        if (CreateProjectFromMedia(0, openFilePath))
            pastedImage = false;
        else if (!OpenProject(openFilePath))
            prompter->Message(U(_("Cannot open the file")), "Message");
    }
    event.Skip();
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

void MyFrame::PropagateLayerPanelMenu(wxCommandEvent& event)
{
    event.ResumePropagation(wxEVENT_PROPAGATE_MAX);
    event.Skip();
}

// ---- menu commands ------------------------------------------------------------------
// Opening, saving, exporting and editing are filled in with the project and the panels.

void MyFrame::OnOpenImage(wxCommandEvent&) {}
void MyFrame::OnOpenVideo(wxCommandEvent&) {}
void MyFrame::OnOpenSequence(wxCommandEvent&) {}
void MyFrame::OnOpenProject(wxCommandEvent&) {}
void MyFrame::OnSave(wxCommandEvent&) {}
void MyFrame::OnSaveAs(wxCommandEvent&) {}
void MyFrame::OnCloseProject(wxCommandEvent&) { AskToSave(); }
void MyFrame::OnExportVideo(wxCommandEvent&) {}
void MyFrame::OnExportSwf(wxCommandEvent&) {}
void MyFrame::OnExportXml(wxCommandEvent&) {}
void MyFrame::OnUndo(wxCommandEvent&) {}
void MyFrame::OnRedo(wxCommandEvent&) {}
void MyFrame::OnCopyView(wxCommandEvent&) {}
void MyFrame::OnPasteImage(wxCommandEvent&) {}
void MyFrame::OnPlayerCommand(wxCommandEvent&) {}
void MyFrame::OnPanelCommand(wxCommandEvent&) {}
void MyFrame::OnRecentProject(wxCommandEvent&) {}
void MyFrame::OnRecentMedia(wxCommandEvent&) {}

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
