// The editor session opening a project file: recognising it, finding its media and loading
// it into the layer model.
#include "main/EditorSession.h"

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "main/SessionFiles.h"
#include "main/commands/CommandCall.h"
#include "project/ModelReplay.h"
#include "model/VOManager.h"
#include "project/Database.h"
#include "project/Project.h"
#include "project/ProjectLock.h"
#include "geometry/LayerBuffer.h"

namespace ombrelix {

using namespace sessionfiles;

bool EditorSession::OpenProject(const std::string& path, bool leftWorkOffered)
{
    leftWorkDeclined = false;
    try {
        return OpenProjectFile(path, leftWorkOffered);
    } catch (...) {
        if (!OutOfMemory(std::current_exception()))
            throw;
    }
    // The file stays as it was; the window goes back to empty.
    prompter.Message(T("There is not enough memory to open this project"), "Message");
    DiscardProject();
    return false;
}

bool EditorSession::OpenProjectFile(const std::string& path, bool leftWorkOffered)
{
    // Callers have asked to save already; whatever is still open goes first, with a file
    // cut short still held from a refusal whose telling never came (a window closed).
    LetGoOfFileCutShort();
    if (IsMediaOpen())
        CloseProject();
    else if (project)
        ReleaseProject(false);
    imageOpen = videoOpen = false;
    if (!FileExists(path)) {
        prompter.Message(T("Project cannot be found"), "Message");
        return false;
    }
    // A project is worked on beside its file (its log and the copies of saving): a
    // folder that takes no file makes it one that cannot be kept.
    const std::filesystem::path folder = std::filesystem::absolute(path).parent_path();
    if (::access(folder.c_str(), W_OK) != 0) {
        const std::string why = std::generic_category().message(errno);
        TellProjectRefused(path, {Named(T("Its folder cannot be written (%s).\nIt cannot be opened"), why)});
        return false;
    }
    // Another program working on the file: nothing of it is read or written here.
    std::unique_ptr<ProjectLock> lock;
    if (ProjectLock::Take(path, lock) == ProjectLock::Result::HeldElsewhere) {
        lock.reset();
        prompter.Message(
            Named(T("The project %s is open in another instance of Ombrelix.\nIt cannot be opened here."), path),
            "Message");
        return false;
    }
    currentSettings = defaultSettings;
    // The project says why it refuses a file; that is told once, with the file's name.
    projectReports.Hold();
    try {
        project = std::make_unique<Project>(projectReports, currentSettings, path,
                                            [this](int) { return view->KeepLoading(); });
    } catch (...) {
        project.reset();
        // Nothing to tell when the window was closed meanwhile.
        if (const std::vector<std::string> reasons = projectReports.Release(); !reasons.empty())
            TellProjectRefused(path, reasons);
        return false;
    }
    for (const std::string& report : projectReports.Release())
        prompter.Message(report, "Message");
    projectLock = std::move(lock);
    projectPath = path;
    std::string videoPath = project->GetVideoPath();

    if (project->nbFrames >= 1) {
        while (!FileExists(videoPath)) {
            const char* what = project->fileType == MEDIAKIND_VIDEO      ? "The video of the project cannot be found:\n\t"
                               : project->fileType == MEDIAKIND_SEQUENCE ? "The sequence of the project cannot be found:\n\t"
                                                                         : "The image of the project cannot be found:\n\t";
            prompter.Message(what + videoPath + "\nPlease locate it", "Message");
            std::string chosen;
            const bool isVideo = project->fileType == MEDIAKIND_VIDEO;
            if (!prompter.ChooseFile(T(isVideo ? "Locate the video file" : "Locate the image file"),
                                     isVideo ? T("MPEG files (*.mpg)|*.mpg|VOB files (*.vob)|*.vob|All files (*.*)|*.*")
                                             : T(kImageFilter),
                                     false, chosen) ||
                chosen.empty())
                break;
            videoPath = chosen;
        }
    }
    if (!FileExists(videoPath)) {
        // Work recovered from the temporary file stays aside, as when it fails to load:
        // the media may come back (a drive not plugged in) and nothing was saved yet.
        ReleaseProject(false);
        if (path == tempProjectPath)
            SetLeftWorkAside();
        return false;
    }
    // The media's own frame count and size are the ones that count, whatever the file
    // declares; the media opened here is the one the project then shows.
    const int kind = project->fileType;
    if (!OpenMediaSource(kind, videoPath)) {
        if (mediaReadingStopped) {
            // The window was closed meanwhile: nothing to tell.
            DiscardProject();
            return false;
        }
        MediaOpeningFailed(kind, videoPath);
        return false;
    }
    probedMedia = videoPath;
    project->SetMediaGeometry(frameCount, mediaWidth, mediaHeight);
    buffers = std::make_unique<LayerBufferSet>(mediaWidth, mediaHeight);
    model = std::make_unique<VOManager>(mediaFrameRate, frameCount, mediaWidth, mediaHeight, buffers.get());
    Wire();
    openFilePath = videoPath;
    media = splitMediaPath(videoPath);
    currentFrame = 0;
    model->videoName = media.fileName;
    model->videoDir = media.directory;
    selectionFirst = selectionLast = 0;

    view->ProjectLayoutKnown(currentSettings);
    // A file the load refuses (damaged, say) is told once too, with its name; what a load
    // that succeeds has to say is shown once the project is open: a close of the window
    // meanwhile would otherwise come between the load and the opening's first write.
    projectReports.Hold();
    // Edits left in the file's journal are a crash's unsaved work, or edits given up at a
    // close that could not take them out of the file (its log taken away, say): nothing
    // tells the two apart, so they are offered as the start-up offers them, and come back
    // as unsaved work. Declining opens nothing and changes nothing.
    project->AskAboutLeftWork(!leftWorkOffered);
    const int loaded = project->Load(
        model.get(), buffers.get(), [this](int id) { view->LayerInserted(model->FindLayer(id), id); },
        [this](int) { return view->KeepLoading(); });
    const std::vector<std::string> loadReports = projectReports.Release();
    if (loaded < 0) {
        if (!loadReports.empty())
            TellProjectRefused(path, loadReports);
        leftWorkDeclined = project->LeftWorkDeclined();
        DiscardProject();
        if (leftWorkDeclined)
            KeepUnrecoveredWork(path, false);
        return false;
    }
    // Written once the project is loaded, so that a project refused on loading is left
    // exactly as it was, and only when the media was found elsewhere: opening a project
    // and closing it again leaves its file as it was.
    try {
        if (videoPath != project->GetVideoPath())
            project->SetVideoPath(videoPath);
    } catch (const BDD_MyException::ErreurRequete& e) {
        TellProjectRefused(path, {"(" + e.message() + ")"});
        DiscardProject();
        return false;
    } catch (...) {
        TellProjectRefused(path, {});
        DiscardProject();
        return false;
    }
    view->RecentAdded(0, path);
    // The layers shown: the unsaved work a journal brings back may have added or removed some.
    layerCount = model->GetLayerCount();
    nextLayerId = project->GetMaxLayerId() + 1;
    if (nextLayerId < 1)
        nextLayerId = 1;
    view->TitleChanged();
    if (!CreateProjectFromMedia(kind, videoPath)) {
        MediaOpeningFailed(kind, videoPath);
        return false;
    }

    // Reopening the temporary project means a crash is being recovered: that work is
    // in no file of the user's yet.
    recovered = path == tempProjectPath;
    if (recovered)
        keepTempFile = false;  // the work is open again, guarded by the save question
    keptSettings = currentSettings;
    settingsShown = false;

    // A recovered temporary project was never named by the user: its media's name stays.
    if (!recovered)
        baseName = splitMediaPath(path).baseName;

    // The saved frame and layer.
    GoToFrame(currentSettings.currentFrame);
    int layer = currentSettings.currentLayer;
    if (layer == -1)
        layer = model->GetLayerAtDepth(0);
    SelectLayer(model->FindLayer(layer) ? layer : -1);
    for (const std::string& report : loadReports)
        prompter.Message(report, "Message");
    return true;
}

}
