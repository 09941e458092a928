// What the main window opens, saves and closes: the start-up's choice of project, the
// recovery offer, the file choosers and the save question before a project is replaced,
// media and projects opened from the menus, the recent lists, a dropped file or the
// clipboard, and saving.

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>

#include "main/LayerDragPause.h"
#include "main/MyFrame.h"
#include "main/PrivateTempFile.h"
#include "main/StartupRules.h"
#include "main/Utf8Text.h"
#include "platform/AsciiCase.h"
#include "project/Database.h"
#include "project/UnsavedWork.h"
#include "resources/MenuIds.h"
#include "videoio/PictureSize.h"

using namespace ombrelix;

namespace {

// Project files are SQLite databases; anything else dropped is not tried as one, so an
// unknown file gets one message. A file named as a project is opened as one whatever it
// holds, so that a damaged, empty or foreign .qvo is told what it is rather than taken
// for media.
bool LooksLikeProjectFile(const wxString& path)
{
    if (AsciiLower(wxFileName(path).GetExt().utf8_string()) == "qvo")
        return true;
    return StartsLikeADatabase(path.utf8_string());
}

}  // namespace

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
    // A run that did not end properly left nothing to take back when its named project's
    // file holds no journal (edits kept out of it by another program's lock, say): the
    // file is its last save, offered as after a proper end. The temporary project is never
    // saved, so whatever it holds is work to take back.
    // A file that cannot be read now (another program's lock, say) counts as holding work.
    // After a proper end, a journal found in the named project is work the user gave up
    // that could not be taken out of the file then (its log was taken away, say), or work
    // declined at an earlier start: the opening would take it in as saved, so it is offered
    // as the recovery offers it, never opened without a word.
    bool lastUnread = false;
    const bool namedLast = lastExists && last != U(tempProjectPath);
    const bool workInLast = namedLast && MayHoldUnsavedWork(last, &lastUnread);
    const bool closedOk = previousRunClean ? !(workInLast && !lastUnread) : namedLast && !workInLast;
    switch (decideStartup(U(file), closedOk, last, U(tempProjectPath), lastExists)) {
    case StartupAction::OpenNamedProject: {
        // A media file becomes a new project in the temporary project file, which may
        // still hold the work of a run that did not end properly: that work is offered
        // back first, and once taken it is guarded by the save question like any other.
        wxFileName named(file);
        named.MakeAbsolute();
        const bool workLeft = last == U(tempProjectPath) &&
                              decideStartup(std::string(), closedOk, last, U(tempProjectPath), lastExists) ==
                                  StartupAction::OfferRecovery;
        if (LooksLikeProjectFile(named.GetFullPath())) {
            // A project named at start-up is opened without a question; the work left in
            // the temporary file is set aside, so that no later new project replaces it.
            if (workLeft && session)
                session->SetLeftWorkAside();
        } else if (decideStartup(std::string(), closedOk, last, U(tempProjectPath), lastExists) ==
                   StartupAction::OfferRecovery) {
            OfferRecovery(lastUnread);
            if (AskToSave() == SAVE_ANSWER_CANCEL)
                break;
        }
        OpenGivenFile(file, SAVE_NOTHING_ASKED);
        break;
    }
    case StartupAction::OfferRecovery:
        OfferRecovery(lastUnread);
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

void MyFrame::OfferRecovery(bool unread)
{
    if (prompter->Question(U(_("\nDo you want to recover the project that was not saved properly?\n")), std::string(),
                           false) != Prompter::Answer::Yes) {
        // Declining drops nothing: the work left in the temporary file is set aside for
        // the user to open later, so that the next new project does not replace it; a
        // named project keeps it in its own file.
        if (session)
            session->KeepUnrecoveredWork(U(projectPath), unread);
        return;
    }
    if (OpenProject(projectPath, true) && projectPath == tempProjectPath &&
        prompter->Question(U(_("Your project was not saved yet.\nDo you want to save it now?")), std::string(),
                           false) == Prompter::Answer::Yes)
        SaveProjectAs();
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

bool MyFrame::OpenProject(const wxString& path, bool leftWorkOffered)
{
    if (!session)
        return false;
    session->defaultSettings = defaultSettings;
    loadingProject = true;
    loadingPump.ForgetEscape();
    bool ok = false;
    try {
        ok = session->OpenProject(U(path), leftWorkOffered);
    } catch (...) {
        loadingProject = false;
        throw;
    }
    loadingProject = false;
    openingStopped = !ok && loadingPump.EscapePressed();
    SyncFromSession();
    if (closeAfterLoad) {
        // The window was closed during the load: it closes now, whatever the load gave.
        CallAfter([this] { Close(); });
        ok = false;
    }
    if (!ok) {
        projectPath = path;
        return false;
    }
    currentSettings = session->currentSettings;
    ApplySettings();
    // The loaded rows get their room now, not once the window takes clicks again.
    GiveLayerRowsRoomNow();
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

// After a save, whatever it gave: the title, the menus and the status bar show the
// project's state as the session now has it.
void MyFrame::ShowSavedState()
{
    SyncFromSession();
    menuStates.Invalidate();
    UpdateMenusAndStatus();
    if (wxMenuBar* bar = GetMenuBar())
        bar->UpdateMenus();
}

bool MyFrame::SaveProject()
{
    if (!session)
        return false;
    const bool ok = session->Save();
    ShowSavedState();
    return ok;
}

bool MyFrame::SaveProjectAs()
{
    if (!session)
        return false;
    LayerDragPause pause(layerManager);
    const bool ok = session->SaveAs();
    ShowSavedState();
    return ok;
}

// A message that the media at path could not be opened, naming it, with the reason when
// there is one.
static std::string OpenFailureText(const wxString& headline, const wxString& path, const EditorSession* session)
{
    return session ? session->OpenFailureMessage(U(headline), U(path)) : U(headline) + "\n" + U(path);
}

void MyFrame::ShowOpenFailure(int kind, const wxString& path)
{
    const char* text = kind == ombrelix::MEDIAKIND_VIDEO      ? "Cannot open the video file"
                       : kind == ombrelix::MEDIAKIND_SEQUENCE ? "Cannot open the image sequence"
                                                    : "Cannot open the image file";
    prompter->Message(OpenFailureText(wxGetTranslation(text), path, session.get()), "Message");
}

bool MyFrame::ChooseFileToReplaceProject(const wxString& title, const wxString& filter, std::string& file)
{
    int answer = SAVE_NOTHING_ASKED;
    if (!ChooseFileToReplaceProject(title, filter, file, answer))
        return false;
    if (session) {
        const bool closed = session->CloseAfterAnswer(answer);
        SyncFromSession();
        return closed;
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

MyFrame::InPlace MyFrame::OpenMediaInPlace(int kind, const wxString& path, int answer)
{
    if (!session || answer == SAVE_ANSWER_CANCEL)
        return InPlace::Failed;
    {
        wxBusyCursor busy;
        if (!session->ProbeMedia(kind, U(path)))
            return InPlace::Failed;
    }
    const bool closed = session->CloseAfterAnswer(answer);
    SyncFromSession();
    if (!closed)
        return InPlace::ProjectKept;
    return CreateProjectFromMedia(kind, path) ? InPlace::Opened : InPlace::Failed;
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
    const InPlace opened = OpenMediaInPlace(kind, openFilePath, answer);
    if (opened != InPlace::Opened) {
        if (opened == InPlace::Failed)
            ShowOpenFailure(kind, openFilePath);
        return false;
    }
    if (kind == ombrelix::MEDIAKIND_IMAGE)
        session->pastedImage = pastedImage = false;
    return true;
}

// ---- a dropped file, the menus, the clipboard and the recent lists ---------------------------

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
            const bool closed = session->CloseAfterAnswer(answer);
            SyncFromSession();
            if (!closed)
                return;
        }
        projectPath = path;
        OpenProject(path);
        return;
    }
    const InPlace opened = OpenMediaInPlace(0, path, answer);
    if (opened == InPlace::Opened)
        session->pastedImage = pastedImage = false;
    else if (opened == InPlace::Failed)
        prompter->Message(OpenFailureText(_("Cannot open the file"), path, session.get()), "Message");
}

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
                OpenMediaInPlace(ombrelix::MEDIAKIND_IMAGE, W(target->Path()), answer) == InPlace::Opened) {
                session->pastedImage = pastedImage = true;
                pastedPicture = std::move(target);
            }
        }
    } else if (wxTheClipboard->IsSupported(wxDF_FILENAME)) {
        wxBusyCursor busy;
        wxFileDataObject data;
        wxTheClipboard->GetData(data);
        if (!data.GetFilenames().empty() &&
            OpenMediaInPlace(ombrelix::MEDIAKIND_IMAGE, data.GetFilenames()[0], answer) == InPlace::Opened)
            session->pastedImage = pastedImage = false;
    } else {
        prompter->Message(U(_("The object to be pasted is not an image")), "Message");
    }
    wxTheClipboard->Close();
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
    // An opening stopped, or the edits left in the file declined, opened nothing, and the
    // file is still there.
    if (!OpenProject(path) && !closeAfterLoad && !openingStopped && !(session && session->LeftWorkDeclined())) {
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
    const InPlace opened = OpenMediaInPlace(kind, path, answer);
    if (opened == InPlace::Opened) {
        session->pastedImage = pastedImage = false;
    } else if (opened == InPlace::Failed) {
        prompter->Message(OpenFailureText(wxGetTranslation(removal), path, session.get()), "Message");
        list->RemoveFileFromHistory(entry);
    }
}
