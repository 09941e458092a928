#pragma once
// What the main window holds for one open media and its project, without any window:
// the media source (video decoder, numbered image files or one image), the layer model
// with its work buffers, the project file, the frame shown, the selected layer, the
// worker that plays, and the numbered commands carried out on them. The window owns
// one session, shows what it reports through SessionView and answers its questions
// through the prompter; tests drive it the same way without a display.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "main/FrameReader.h"
#include "main/HeldMessages.h"
#include "main/SequenceNames.h"
#include "main/SessionView.h"
#include "main/TrackingHost.h"
#include "project/FrameCommand.h"
#include "project/ProjectFormat.h"
#include "project/Prompter.h"

struct DecodeContext;
class LayerBufferSet;

namespace ombrelix {

class Project;
class ProjectLock;
enum class FileTrouble;
class VO;
class VOManager;
class ModelReplayTarget;
class ModelCommandApplier;
class DisplayThread;
class TrackingCanvas;
class TrackingRun;

// Results of the save question, with the toolkit's dialog values.
enum SaveAnswer : int {
    SAVE_ANSWER_YES = 5103,
    SAVE_ANSWER_NO = 5104,
    SAVE_ANSWER_CANCEL = 5101,
    SAVE_NOTHING_ASKED = 10,
};

// Who sent a command (some commands act only for some senders).
enum class CommandSender { None, Canvas, EditingPanel, LayerPanel, Strip, Window };

// The playback rate shown while playing: every eighth frame, the mean of the non-zero
// intervals between frames (millisecond clock) as frames per second.
class RateMeter {
public:
    // One played frame at clock reading nowMs. Returns the rate to show (0: none, when no
    // interval was measured), or -1 on the frames between two displays.
    float Tick(std::uint64_t nowMs);

private:
    std::uint64_t previous = 0;
    std::uint64_t sum = 0;
    unsigned count = 0;
    std::uint8_t calls = 0;
};

// What the start-up does with the configuration it read.
enum class StartupAction {
    OpenNamedProject,   // the project named on the command line
    OfferRecovery,      // the previous run ended abnormally and its project still exists
    OfferLastProject,   // the previous run ended normally with a saved project
    Welcome,            // nothing was ever opened
    Nothing,
};

StartupAction decideStartup(const std::string& commandLineFile, bool closedOk, const std::string& lastProject,
                            const std::string& tempProjectPath, bool lastProjectExists);

class EditorSession final : public FrameCommandSink, public TrackingHost {
public:
    EditorSession(Prompter& prompter, const std::string& tempProjectPath);
    ~EditorSession() override;
    EditorSession(const EditorSession&) = delete;
    EditorSession& operator=(const EditorSession&) = delete;

    void SetView(SessionView* view);
    Prompter& GetPrompter() override { return prompter; }

    // --- Media and project lifecycle ------------------------------------------------
    // Opens path as kind (0: an image, else a video). With no project open, a new one is
    // made in the temporary project file with its first layer. False, with the window
    // left empty, when the file cannot be opened (the caller says so).
    bool CreateProjectFromMedia(int kind, const std::string& path);
    // Opens path as kind aside, leaving whatever is open as it is: false when it cannot
    // be opened (OpenFailure may say why). The next CreateProjectFromMedia of the same
    // path and kind takes it, so a command can make sure of the media before it closes the
    // open project.
    bool ProbeMedia(int kind, const std::string& path);
    // Why the last media could not be opened, in the user's words; empty when the file is
    // simply no media of the kind asked for.
    const std::string& OpenFailure() const { return openFailure; }
    // The message that the media at path could not be opened: the headline, the file, and
    // why when that is known.
    std::string OpenFailureMessage(const std::string& headline, const std::string& path) const;
    // Opens a project file and its media (relocating moved media through the chooser).
    // Edits left in the file's journal come back as unsaved work; unless `leftWorkOffered`
    // (the caller asked already), the user is first asked whether to recover them, and No
    // opens nothing and leaves the file as it is (`LeftWorkDeclined` tells it).
    bool OpenProject(const std::string& path, bool leftWorkOffered = false);
    bool LeftWorkDeclined() const { return leftWorkDeclined; }
    // The save question. Returns a SaveAnswer; unless Cancel the project is closed.
    // Yes followed by a save that fails or is cancelled gives Cancel: nothing closes.
    int AskToSave();
    // The same question without closing afterwards (the caller closes). No that cannot
    // be carried out (the file refuses to drop the unsaved edits) is told and gives
    // Cancel: the project stays open as it was.
    int AskToSaveKeepingOpen();
    // The question alone: Yes saves (a save that fails or is cancelled gives Cancel), No
    // drops nothing yet. For a command that may still be cancelled after the answer (a
    // file chooser): CloseAfterAnswer then drops the unsaved edits on No and closes;
    // false, with the project open as it was and the user told, when they cannot be
    // dropped (the command stops there).
    int AskSaveQuestion();
    bool CloseAfterAnswer(int answer);
    bool Save();
    bool SaveAs();
    bool SaveProject(const std::string& path);
    void CloseProject();
    // After a failed load: releases the project without deleting its file.
    void DiscardProject();
    // The temporary project file holds the work of a run that did not end properly, and
    // that work is not taken back now: the file moves to a free name beside it
    // ("unsaved-N.qvo"), holding the work by itself (see MoveProjectAside), and the user
    // is told where, so that no new project replaces it. Where it cannot move it stays,
    // and no new project is made over it.
    void SetLeftWorkAside();
    // The user declined to recover the project at path, left by a run that did not end
    // properly: the temporary project's work is set aside (above); a named project keeps
    // its work in its own file, which the user is told, with how it comes back. `unread`:
    // the file could not be read to tell whether it holds such work, and the user is told
    // only that it may.
    void KeepUnrecoveredWork(const std::string& path, bool unread);
    // The panels now show the open project's settings (after they were applied, or for a
    // new project at once); from then on KeepSettings may store what they show.
    void SetSettingsShown(bool shown) { settingsShown = shown; }
    // Stores the settings the panels show in the project file when they changed, so a
    // crash brings the project back as it was shown (GUI thread; not while playing).
    void KeepSettings();
    // Edits whose records another program's lock kept out of the file: once no gesture
    // is under way and no worker runs, the project waits for the lock (in a notice the
    // user may stop) and writes them, or tells the user where they are kept. Once per
    // time records start waiting; for the window's idle time, when no dialog is up.
    void AwaitHeldRecords();

    // --- Frames -------------------------------------------------------------------------
    // Clamps, fetches the frame under the media lock and tells the view.
    int GoToFrame(int frame) override;
    void LoadCurrentFrame();
    std::string GetSequenceFileName(long long n) const;
    // The fetched video frame (packed RGB), null for images and sequences.
    const std::uint8_t* VideoPicture() const;
    DecodeContext* Decoder() const { return decoder; }
    std::mutex& MediaLock() { return mediaLock; }

    // --- Layers -------------------------------------------------------------------------
    VO* AddLayer();
    VO* AddLayerWithId(int id, int depth);
    void DeleteCurrentLayer();
    void DeleteLayer(int id);
    // The layer panel's selection, kept here while the panel only shows it.
    int SelectedLayer() const override { return selectedLayer; }
    void SelectLayer(int id);
    void SetTimeSelection(int first, int last);
    int SelectionFirst() const { return selectionFirst; }
    int SelectionLast() const { return selectionLast; }

    // --- Commands -------------------------------------------------------------------------
    // The replay's commands (no sender).
    void DispatchCommand(int code, FrameCommandData& data) override { Dispatch(code, data, CommandSender::None); }
    // Carries out one numbered command; nothing while no media is open.
    void Dispatch(int code, FrameCommandData& data, CommandSender sender);
    // Undo and redo (SessionReplay.cpp): the project walks its journal and sends back one
    // command per record; the panels are held meanwhile and show where the walk ends.
    bool Undo();
    bool Redo();
    // What a replayed mask or span shows: the frame its record names (selected on the
    // time line when `select`), and the layer whose mask row changed. During undo or redo
    // only the last frame and each changed row once are shown, after the walk.
    void ShowReplayedFrame(int frame, bool select);
    void ShowReplayedMasks(int id);

    // --- Worker (playing and continuous tracking) ----------------------------------------
    // Whether a worker plays or tracks (false as soon as it was asked to stop).
    bool IsWorkerRunning() const override { return workerRunning.load(); }
    // Starts a worker in mode (a tracking method, or WORKER_MODE_PLAY) after the end of
    // an earlier one (GUI thread).
    void StartWorker(int mode) override;
    // Asks the worker to stop after the work in progress; returns at once (GUI thread).
    void StopWorker() override;
    // Stops the worker and waits until it has ended (GUI thread only).
    void JoinWorker();
    int WorkerMode() const override { return workerMode; }
    // The worker thread of the current or last run (null before the first).
    DisplayThread* Worker() const override { return worker.get(); }
    // Changes with every start of the worker.
    std::uint64_t WorkerRun() const override { return workerRun; }
    // Changes whenever the media or the project closes.
    std::uint64_t MediaToken() const override { return mediaToken; }
    // How work goes to the GUI thread (the window's CallAfter). Without one, the session
    // keeps it until RunPosted.
    void SetGuiPoster(std::function<void(std::function<void()>)> poster);
    // From any thread: task runs later on the GUI thread.
    void PostToGui(std::function<void()> task) override;
    // Runs what was posted while no poster is set (GUI thread); with wait, first waits up
    // to timeoutMs for something to arrive. Returns how many tasks ran.
    int RunPosted(bool wait = false, int timeoutMs = 10000);
    // The next frame while playing (code 1): asks the worker for it, or stops at the end.
    void PlayNext();
    // Shows a frame the worker read (GUI thread).
    void ShowFetchedFrame(const FramePicture& picture) override;
    // One frame more for the playback rate shown.
    void TickRate() override;
    // Where the worker and the tracking steps read frames.
    MediaFrames Source() override;
    TrackingRun& Tracking() { return *tracking; }
    // The canvas the tracking steps use (the window's; tests give their own).
    void SetTrackingCanvas(TrackingCanvas* canvas);
    SessionView& View() override { return *view; }
    // What the tracking runs read and move.
    bool IsVideoOpen() const override { return videoOpen; }
    int FrameCount() const override { return frameCount; }
    int CurrentFrame() const override { return currentFrame; }
    void SetCurrentFrame(int frame) override { currentFrame = frame; }
    int LastTrackedFrame() const override { return lastTrackedFrame; }
    void SetLastTrackedFrame(int frame) override { lastTrackedFrame = frame; }
    void NextTrackingStep() override;
    void ReportJournalFailures(bool on) override;
    bool JournalHeld(std::string& why, bool& changedElsewhere) const override;

    // --- State the window reads ---------------------------------------------------------
    bool IsMediaOpen() const { return imageOpen || videoOpen; }
    // The open project holds work that is in no file: unsaved edits, a recovered
    // temporary project, or a project file deleted or replaced while open.
    bool ProjectUnsaved() const;
    Project* GetProject() const { return project.get(); }
    VOManager* GetModel() const override { return model.get(); }
    // Applies the layer changes that undo and redo send back (null while no project).
    ModelCommandApplier* CommandApplier() const { return applier.get(); }
    LayerBufferSet* GetBuffers() const { return buffers.get(); }

    std::string tempProjectPath;
    std::string projectPath;
    std::string openFilePath;
    int mediaKind = 0;
    bool imageOpen = false;
    bool videoOpen = false;
    bool pastedImage = false;
    int mediaWidth = 0, mediaHeight = 0;
    int frameCount = 0;
    float mediaFrameRate = 0.0f;
    std::atomic<int> currentFrame{0};
    std::string mediaPath;
    std::string probedMedia;   // media opened for the project being opened
    MediaPathParts media;
    // The media or project file the user last opened or saved, without folder and
    // extension: what the layer exports propose as their file name.
    std::string baseName;
    SequencePattern sequence;
    int layerCount = 0;
    int nextLayerId = 1;
    int lastTrackedFrame = 0;
    ProjectSettings defaultSettings;
    ProjectSettings currentSettings;
    bool newProjectMade = false;

private:
    // A media opened and measured that is not yet the session's.
    struct OpenedMedia {
        int askedKind = 0;   // the kind it was opened as (0: an image, else a video)
        int kind = 0;        // what it turned out to be
        std::string path;
        int width = 0, height = 0, frames = 0;
        float rate = 0.0f;
        DecodeContext* decoder = nullptr;  // a video's, closed with this unless taken
        SequencePattern sequence;
        OpenedMedia() = default;
        OpenedMedia(const OpenedMedia&) = delete;
        OpenedMedia& operator=(const OpenedMedia&) = delete;
        ~OpenedMedia();
    };
    bool OpenMedia(int kind, const std::string& path, OpenedMedia& out);
    // Called while a video is read to index its frames: the notice's bar, and the window
    // answers meanwhile; 0 stops the reading (the window was closed).
    static int MediaReadingGoesOn(void* session, int percent);
    void AdoptMedia(OpenedMedia& opened);
    bool MakeProjectFromMedia(int kind, const std::string& path);
    bool OpenProjectFile(const std::string& path, bool leftWorkOffered);
    bool OpenMediaSource(int kind, const std::string& path);
    void CloseMediaSource();
    // Tells that the project's media cannot be opened and drops the project.
    void MediaOpeningFailed(int kind, const std::string& path);
    void ReleaseProject(bool deleteTempFile);
    // Tells where the work of a run that did not end properly is kept; not alone: its
    // log beside it holds part of it.
    void TellLeftWorkAside(const std::string& where, bool alone = true);
    // The answer No: the edits made since the last save go. False, told, when the file
    // refuses and would keep them for a later opening (the temporary project's file goes
    // with its close, whatever it holds).
    bool DropUnsavedEdits();
    // The file at the project's path is no longer the one open.
    bool ProjectFileGone() const;
    // Tells what happened to the project file and offers to save the project in another
    // file; true when it was saved there.
    bool OfferSaveAs(FileTrouble trouble);
    // The question that tells what happened to the project file, naming it.
    std::string FileTroubleText(FileTrouble trouble);
    // "%s" in a translated text replaced by the path.
    static std::string Named(std::string translated, const std::string& path);
    // Tells that the project at path cannot be opened, naming it, and why.
    void TellProjectRefused(const std::string& path, const std::vector<std::string>& reasons);
    void Wire();
    void RemoveLayer(int id, bool record);
    bool WalkJournal(bool redo);
    // Shows what the walk of undo or redo left to show, then lets the panels draw.
    void EndWalk();
    std::string T(const char* text) { return prompter.Translate(text); }

    Prompter& prompter;
    // What an opened project reports through: its refusal is told once, with its name.
    HeldMessages projectReports{prompter};
    SessionView defaultView;
    SessionView* view = &defaultView;
    DecodeContext* decoder = nullptr;
    std::mutex mediaLock;
    std::unique_ptr<LayerBufferSet> buffers;
    std::unique_ptr<VOManager> model;
    std::unique_ptr<Project> project;
    // Keeps other programs off the open project file; released after the project closed.
    std::unique_ptr<ProjectLock> projectLock;
    std::unique_ptr<ModelReplayTarget> replayTarget;
    std::unique_ptr<ModelCommandApplier> applier;
    int selectedLayer = -1;
    std::unique_ptr<OpenedMedia> probed;  // what ProbeMedia opened, until it is taken
    std::string openFailure;
    bool mediaReadingStopped = false;  // the last media opening was stopped by the window
    bool keepTempFile = false;  // the temporary file holds work that could not be set aside: never deleted
    // The temporary project was reopened after a crash: its work is in no file of the
    // user's until it is saved or discarded.
    bool recovered = false;
    // The last opening asked about the edits left in the file, and the user declined.
    bool leftWorkDeclined = false;
    bool settingsShown = false;
    ProjectSettings keptSettings;
    int selectionFirst = 0, selectionLast = 0;
    // What the undo or redo under way shows once its walk has ended.
    struct ReplayShown {
        bool walking = false;
        int frame = -1;            // the frame to show; -1 when no record named one
        int selected = -1;         // the frame the time line selects; -1 when none
        std::vector<int> layers;   // layers whose mask rows changed, each once
    } replayShown;

    std::unique_ptr<DisplayThread> worker;
    std::atomic<bool> workerRunning{false};
    int workerMode = 0;
    std::uint64_t workerRun = 0;
    std::uint64_t mediaToken = 0;
    RateMeter rateMeter;
    // The frame shown of a video, copied from the decoder under the media lock.
    std::vector<std::uint8_t> shownPicture;
    // The worker's frame while playing.
    FramePicture playPicture;
    std::unique_ptr<TrackingRun> tracking;
    std::function<void(std::function<void()>)> guiPoster;
    std::mutex postedLock;
    std::condition_variable postedArrived;
    std::vector<std::function<void()>> posted;
    void PlayFetched(std::uint64_t media, std::uint64_t run, int next, FrameRead read);
};

}
