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
#include "main/SequenceNames.h"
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

// Why a tracking run or a one-frame step ended, as the status bar says it.
enum class TrackingEnd {
    None,         // a one-frame step went through: nothing to say
    LastFrame,    // the run reached the last frame
    ShotChange,   // the frame pair looked like a shot change (at the frame given)
    Lost,         // the tracker lost the object (at the frame given)
    Stopped,      // the user stopped the run (the frame given is the last tracked one)
    Blocked,      // the mask cannot be carried further from the frame given (a locked
                  // layer, an interpolated span ahead, no mask there)
    Unreadable,   // the frame given could not be read
};

// The window side of a session. Every call comes on the GUI thread: the worker never
// calls the view, its results come back through the GUI poster (SetGuiPoster).
class SessionView {
public:
    virtual ~SessionView() = default;
    // Size of a picture file; false when it is not one. By default what OpenCV reads;
    // the window adds the toolkit's formats (GIF and others).
    virtual bool ImageSize(const std::string& path, int& width, int& height);
    // Media opened (kind 1 image, 2 video, 3 sequence) and sized; the canvas takes it.
    virtual bool MediaOpened(int kind, const std::string& path) { return true; }
    // A sequence frame is needed (called under the media lock); the canvas loads it.
    // False when the picture cannot be read: the canvas then shows a plain frame.
    virtual bool LoadSequenceImage(const std::string& path) { return true; }
    // The picture of frame (counted from 0) cannot be read: the user is told which file.
    virtual void FrameUnreadable(int frame, const std::string& path) {}
    // The frame was fetched: cursors move, the canvas takes it with its masks.
    virtual void FrameFetched(int frame) {}
    // A sequence picture the worker read (packed RGB of the media size) becomes the
    // canvas's loaded picture; FrameFetched follows.
    virtual void TakeSequencePicture(const std::uint8_t* rgb) {}
    // Reads a picture OpenCV cannot read (the toolkit's formats) as packed RGB.
    virtual bool ReadPicture(const std::string& path, std::vector<std::uint8_t>& rgb, int& width, int& height)
    {
        return false;
    }
    // Layer rows and everything that shows the layers.
    virtual void LayerInserted(VO* layer, int id) {}
    // A layer brought back by undo or redo at its old depth (layer->depth).
    virtual void LayerRecreated(VO* layer, int id) { LayerInserted(layer, id); }
    virtual void LayerRemoved(int id) {}
    virtual void LayerSelected(int id) {}
    virtual void RowsSwapped(int depth, int otherDepth) {}
    virtual void LayerChanged(int id) {}
    virtual void MasksChanged(int id) {}
    virtual void TimeSelectionChanged(int first, int last) {}
    virtual void Repaint() {}
    // The canvas forgets its selected mask (its polygon may be about to go).
    virtual void DropSelectedMask() {}
    // The canvas's thumbnail of the selected layer (230 x 230 RGB), null when none.
    virtual std::unique_ptr<std::uint8_t[]> MakeThumbnail() { return nullptr; }
    virtual void WorkerStarted(int mode) {}
    virtual void WorkerStopped() {}
    // The worker was asked to stop and the session now waits until it has ended, before
    // anything it reads goes.
    virtual void WaitingForWorker() {}
    // A continuous run ended by itself: the Track button is released.
    virtual void TrackingEnded() {}
    // Tracking ended (a run, or a failed one-frame step).
    virtual void PlayCompletionSound() {}
    // Why the last run or one-frame step ended, and at which frame (0-based; the status
    // bar counts from 1 as the frame field does). None clears the message.
    virtual void ShowTrackingEnd(TrackingEnd why, int frame) {}
    virtual void BusyCursor(bool on) {}
    virtual void FullScreen(bool on) {}
    // The playback rate (0: none). Also from the worker.
    virtual void ShowRate(float rate) {}
    virtual void VisibleRangeChanged() {}
    // The project is about to be released: panels drop their links to the layer model.
    virtual void ProjectClosing() {}
    // The project and media were closed (the window empties its panels).
    virtual void ProjectClosed() {}
    // Writes the picture shown (a pasted image) to a file; false when it cannot.
    virtual bool SaveDisplayedImage(const std::string& path) { return false; }
    // The settings the panels show, for saving.
    virtual void CollectSettings(ProjectSettings& settings) {}
    // The configuration records the open project (closedOk false after an opening).
    virtual void SaveConfig(bool closedOk) {}
    virtual void RecentAdded(int kind, const std::string& path) {}
    virtual void TitleChanged() {}
};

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

class EditorSession : public FrameCommandSink {
public:
    EditorSession(Prompter& prompter, const std::string& tempProjectPath);
    ~EditorSession() override;
    EditorSession(const EditorSession&) = delete;
    EditorSession& operator=(const EditorSession&) = delete;

    void SetView(SessionView* view);
    Prompter& GetPrompter() { return prompter; }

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
    // Opens a project file and its media (relocating moved media through the chooser).
    bool OpenProject(const std::string& path);
    // The save question. Returns a SaveAnswer; unless Cancel the project is closed.
    // Yes followed by a save that fails or is cancelled gives Cancel: nothing closes.
    int AskToSave();
    // The same question without closing afterwards (the caller closes).
    int AskToSaveKeepingOpen();
    // The question alone: Yes saves (a save that fails or is cancelled gives Cancel), No
    // drops nothing yet. For a command that may still be cancelled after the answer (a
    // file chooser): CloseAfterAnswer then drops the unsaved edits on No and closes.
    int AskSaveQuestion();
    void CloseAfterAnswer(int answer);
    bool Save();
    bool SaveAs();
    bool SaveProject(const std::string& path);
    void CloseProject();
    // After a failed load: releases the project without deleting its file.
    void DiscardProject();
    // The temporary file holds work not offered back yet: the next new project keeps it
    // aside rather than deleting it.
    void KeepTempFileAside() { keepTempFile = true; }
    // The panels now show the open project's settings (after they were applied, or for a
    // new project at once); from then on KeepSettings may store what they show.
    void SetSettingsShown(bool shown) { settingsShown = shown; }
    // Stores the settings the panels show in the project file when they changed, so a
    // crash brings the project back as it was shown (GUI thread; not while playing).
    void KeepSettings();

    // --- Frames -------------------------------------------------------------------------
    // Clamps, fetches the frame under the media lock and tells the view.
    int GoToFrame(int frame);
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
    int SelectedLayer() const { return selectedLayer; }
    void SelectLayer(int id);
    void SetTimeSelection(int first, int last);
    int SelectionFirst() const { return selectionFirst; }
    int SelectionLast() const { return selectionLast; }

    // --- Commands -------------------------------------------------------------------------
    // The replay's commands (no sender).
    void DispatchCommand(int code, FrameCommandData& data) override { Dispatch(code, data, CommandSender::None); }
    // Carries out one numbered command; nothing while no media is open.
    void Dispatch(int code, FrameCommandData& data, CommandSender sender);
    bool Undo();
    bool Redo();

    // --- Worker (playing and continuous tracking) ----------------------------------------
    // Whether a worker plays or tracks (false as soon as it was asked to stop).
    bool IsWorkerRunning() const { return workerRunning.load(); }
    // Starts a worker in mode (a tracking method, or WORKER_MODE_PLAY) after the end of
    // an earlier one (GUI thread).
    void StartWorker(int mode);
    // Asks the worker to stop after the work in progress; returns at once (GUI thread).
    void StopWorker();
    // Stops the worker and waits until it has ended (GUI thread only).
    void JoinWorker();
    int WorkerMode() const { return workerMode; }
    // The worker thread of the current or last run (null before the first).
    DisplayThread* Worker() const { return worker.get(); }
    // Changes with every start of the worker.
    std::uint64_t WorkerRun() const { return workerRun; }
    // Changes whenever the media or the project closes.
    std::uint64_t MediaToken() const { return mediaToken; }
    // How work goes to the GUI thread (the window's CallAfter). Without one, the session
    // keeps it until RunPosted.
    void SetGuiPoster(std::function<void(std::function<void()>)> poster);
    // From any thread: task runs later on the GUI thread.
    void PostToGui(std::function<void()> task);
    // Runs what was posted while no poster is set (GUI thread); with wait, first waits up
    // to timeoutMs for something to arrive. Returns how many tasks ran.
    int RunPosted(bool wait = false, int timeoutMs = 10000);
    // The next frame while playing (code 1): asks the worker for it, or stops at the end.
    void PlayNext();
    // Shows a frame the worker read (GUI thread).
    void ShowFetchedFrame(const FramePicture& picture);
    // One frame more for the playback rate shown.
    void TickRate();
    // Where the worker and the tracking steps read frames.
    MediaFrames Source();
    TrackingRun& Tracking() { return *tracking; }
    // The canvas the tracking steps use (the window's; tests give their own).
    void SetTrackingCanvas(TrackingCanvas* canvas);
    SessionView& View() { return *view; }

    // --- State the window reads ---------------------------------------------------------
    bool IsMediaOpen() const { return imageOpen || videoOpen; }
    // The open project holds work that is in no file: unsaved edits, a recovered
    // temporary project, or a project file deleted or replaced while open.
    bool ProjectUnsaved() const;
    Project* GetProject() const { return project.get(); }
    VOManager* GetModel() const { return model.get(); }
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
    void AdoptMedia(OpenedMedia& opened);
    bool MakeProjectFromMedia(int kind, const std::string& path);
    bool OpenProjectFile(const std::string& path);
    bool OpenMediaSource(int kind, const std::string& path);
    void CloseMediaSource();
    // Tells that the project's media cannot be opened and drops the project.
    void MediaOpeningFailed(int kind);
    void ReleaseProject(bool deleteTempFile);
    // The file at the project's path is no longer the one open.
    bool ProjectFileGone() const;
    // Tells what happened to the project file and offers to save the project in another
    // file; true when it was saved there.
    bool OfferSaveAs(FileTrouble trouble);
    // The question that tells what happened to the project file, naming it.
    std::string FileTroubleText(FileTrouble trouble);
    // "%s" in a translated text replaced by the path.
    static std::string Named(std::string translated, const std::string& path);
    void Wire();
    void RemoveLayer(int id, bool record);
    std::string T(const char* text) { return prompter.Translate(text); }

    Prompter& prompter;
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
    bool keepTempFile = false;  // the temporary file failed to load: never deleted
    // The temporary project was reopened after a crash: its work is in no file of the
    // user's until it is saved or discarded.
    bool recovered = false;
    bool settingsShown = false;
    ProjectSettings keptSettings;
    int selectionFirst = 0, selectionLast = 0;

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
