// The editor session saving and closing its project: the save question, Save, Save as,
// closing, and work left aside in the temporary project.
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

// ---- saving and closing ----------------------------------------------------------------

int EditorSession::AskToSaveKeepingOpen()
{
    const int answer = AskSaveQuestion();
    if (answer == SAVE_ANSWER_NO && !DropUnsavedEdits())
        return SAVE_ANSWER_CANCEL;
    return answer;
}

bool EditorSession::CloseAfterAnswer(int answer)
{
    if (answer == SAVE_ANSWER_CANCEL)
        return false;
    if (answer == SAVE_ANSWER_NO && !DropUnsavedEdits())
        return false;
    CloseProject();
    return true;
}

bool EditorSession::DropUnsavedEdits()
{
    if (!project || project->DropUnsavedChanges())
        return true;
    if (projectPath == tempProjectPath && !keepTempFile)
        return true;
    prompter.Message(T("Problem with the project file") + "\n" + project->WriteFailure() + "\n\n" +
                         T("The changes made since the last save could not be dropped, so the project stays "
                           "open.\nTry again once its file can be written, or save the project in another place."),
                     "Message");
    return false;
}

int EditorSession::AskSaveQuestion()
{
    if (!ProjectUnsaved())
        return SAVE_NOTHING_ASKED;
    std::string text;
    // A named project whose file went away, or that no longer takes a save (another
    // program wrote it, it was made read-only), can only be saved in another file: the
    // one question says so, and Yes goes straight to the choice of that file.
    FileTrouble trouble = FileTrouble::None;
    if (projectPath != tempProjectPath) {
        project->NoticeChangedElsewhere();
        trouble = project->CheckFile();
    }
    const bool otherFileOnly = trouble != FileTrouble::None;
    if (otherFileOnly)
        text = FileTroubleText(trouble);
    else if (projectPath != tempProjectPath)
        text = Named(T("Do you want to save the project : %s ?"), projectPath);
    else
        text = T("Do you want to save your project?");
    const Prompter::Answer answer = prompter.Question(text, T("Confirmation"), true);
    if (answer == Prompter::Answer::Cancel)
        return SAVE_ANSWER_CANCEL;
    if (answer == Prompter::Answer::Yes) {
        // Nothing is dropped unless the work is safely in a file.
        if (!(otherFileOnly ? SaveAs() : Save()))
            return SAVE_ANSWER_CANCEL;
        return SAVE_ANSWER_YES;
    }
    return SAVE_ANSWER_NO;
}

int EditorSession::AskToSave()
{
    const int answer = AskToSaveKeepingOpen();
    if (answer != SAVE_ANSWER_CANCEL)
        CloseProject();
    return answer;
}

bool EditorSession::Save()
{
    if (!project)
        return false;
    if (projectPath == tempProjectPath)
        return SaveAs();
    return SaveProject(projectPath);
}

bool EditorSession::SaveProject(const std::string& path)
{
    if (!project)
        return false;
    view->GiveUpGesture();
    view->CollectSettings(currentSettings);
    prompter.Busy(T("Saving project..."));
    const bool ok = project->Commit(currentSettings);
    prompter.Busy(std::string());
    if (!ok) {
        // The file was deleted, replaced or refuses writes: the work can still go to
        // another file. (A failing statement was reported by the project.)
        const FileTrouble trouble = project->LastFileTrouble();
        return trouble != FileTrouble::None && OfferSaveAs(trouble);
    }
    if (ok) {
        projectPath = path;
        keptSettings = currentSettings;
        if (path != tempProjectPath)
            baseName = splitMediaPath(path).baseName;
    }
    return ok;
}

bool EditorSession::SaveAs()
{
    if (!project)
        return false;
    if (mediaKind == MEDIAKIND_IMAGE && pastedImage) {
        std::string image;
        if (!prompter.ChooseFile(T("Save image as"),
                                 T("BMP files (*.bmp)|*.bmp|GIF files (*gif)|*.gif|JPEG files (*jpg)|*.jpg|PNG files "
                                   "(*png)|*.png|TIFF files (*tif)|*.tif|XPM files (*xpm)|*.xpm|All files (*.*)|*.*"),
                                 true, image) ||
            image.empty())
            return false;
        if (!view->SaveDisplayedImage(image))
            return false;
        try {
            project->SetVideoPath(image);
        } catch (...) {
            prompter.Message(T("Problem with the project file"), "Message");
            return false;
        }
        mediaPath = image;
        media = splitMediaPath(image);
    }
    std::string file;
    if (!prompter.ChooseFile(T("Save project as"), T("Project files (*.qvo)|*.qvo|All files (*.*)|*.*"), true, file) ||
        file.empty()) {
        view->TitleChanged();
        return false;
    }
    if (std::filesystem::path(file).extension().empty())
        file += ".qvo";
    // A project another program has open is not replaced under it. (The open project's
    // own file is not looked at: that would drop the locks held on it.)
    std::error_code same;
    if (!std::filesystem::equivalent(file, projectPath, same) && ProjectLock::HeldElsewhere(file)) {
        prompter.Message(
            Named(T("The project %s is open in another instance of Ombrelix.\nIt cannot be replaced."), file),
            "Message");
        view->TitleChanged();
        return false;
    }
    view->GiveUpGesture();
    prompter.Busy(T("Saving project as..."));
    view->CollectSettings(currentSettings);
    const std::string fileBefore = project->path();
    const bool ok = project->SaveAs(currentSettings, projectPath, file);
    prompter.Busy(std::string());
    if (ok && project->path() != fileBefore) {
        // The project now works on the new file: its lock goes with it. The old file's
        // connection is closed, so its descriptor may go.
        ProjectLock::Take(project->path(), projectLock);
    }
    if (ok) {
        projectPath = file;
        baseName = splitMediaPath(file).baseName;
        project->ClearHistory();
        recovered = false;
        keptSettings = currentSettings;
        view->RecentAdded(0, file);
        // From now on the edits go into the chosen file: that is the project a run that
        // dies must offer back, not the temporary file left behind.
        view->SaveConfig(false);
    }
    view->TitleChanged();
    // The file the project was saved from could not be emptied of the changes that went
    // into the new one: the user must know they come back when that file is opened. (A
    // temporary project's file goes with its close.)
    if (const std::string left = ok ? project->JournalLeftInOriginal() : std::string();
        !left.empty() && fileBefore != tempProjectPath)
        prompter.Message(Named(T("Your project is saved in %s."), file) + "\n\n" +
                             Named(T("Its earlier file %s could not be written:"), fileBefore) + "\n" + left +
                             "\n" +
                             T("That file still holds the changes made since its last save, and they will come "
                               "back the next time it is opened."),
                         "Message");
    return ok;
}

void EditorSession::ReleaseProject(bool deleteTempFile)
{
    view->ProjectClosing();
    if (project) {
        project->SetCommandSink(nullptr);
        project->SetReplayTarget(nullptr);
        project->Close();
    }
    if (model)
        model->SetJournal(nullptr);
    project.reset();
    projectLock.reset();
    if (deleteTempFile) {
        // Work kept aside in it stays until a new project sets it apart.
        if (!keepTempFile)
            RemoveFile(tempProjectPath);
        projectPath = tempProjectPath;
    }
    applier.reset();
    replayTarget.reset();
    model.reset();
    buffers.reset();
    CloseMediaSource();
    probedMedia.clear();
    frameCount = 0;
    currentFrame = 0;
    selectionFirst = selectionLast = 0;
    selectedLayer = -1;
    layerCount = 0;
    imageOpen = videoOpen = false;
    sequence = SequencePattern();
    recovered = false;
    settingsShown = false;
}

void EditorSession::CloseProject()
{
    if (!imageOpen && !videoOpen)
        return;
    // The worker may be stepping through the media: it ends before anything goes.
    JoinWorker();
    ReleaseProject(true);
    view->ProjectClosed();
}

void EditorSession::DiscardProject()
{
    JoinWorker();
    const bool leftWork = projectPath == tempProjectPath;
    ReleaseProject(false);
    view->ProjectClosed();
    if (leftWork)
        SetLeftWorkAside();
}

void EditorSession::SetLeftWorkAside()
{
    // Nothing to do when no work is left, or when it is open here or in another program.
    if (!FileExists(tempProjectPath) || project || ProjectLock::HeldElsewhere(tempProjectPath))
        return;
    bool alone = true;
    const std::string aside = MoveProjectAside(tempProjectPath, alone);
    // Where it cannot move it stays, and no new project replaces it.
    keepTempFile = aside.empty();
    TellLeftWorkAside(aside.empty() ? tempProjectPath : aside, alone);
}

void EditorSession::KeepUnrecoveredWork(const std::string& path, bool unread)
{
    if (path == tempProjectPath) {
        SetLeftWorkAside();
        return;
    }
    if (unread) {
        prompter.Message(Named(T("The project file\n%s\ncould not be read: it may hold work that was not saved "
                                 "properly.\nIf it does, that work stays in it and comes back the next time you open "
                                 "that project."),
                               path),
                         "Message");
        return;
    }
    prompter.Message(Named(T("The work that was not saved properly stays in the project file\n%s\nIt comes back the "
                             "next time you open that project."),
                           path),
                     "Message");
}

void EditorSession::TellLeftWorkAside(const std::string& where, bool alone)
{
    std::string text = Named(T("The project that was not saved properly is kept in the file\n%s\nYou can open it with "
                               "File > Open project."),
                             where);
    if (!alone) {
        // The log the work left, or else the journal of the transaction it left unfinished.
        const std::string side = where + (FileExists(where + "-wal") || !FileExists(where + "-journal") ? "-wal"
                                                                                                          : "-journal");
        text += "\n\n" + Named(T("Part of it is in the file %s beside it: keep the two files together."), side);
    }
    prompter.Message(text, "Message");
}

}
