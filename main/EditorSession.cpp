/*
 * Runs the editor's session: it opens media (a picture, a video through the decoder, or a numbered
 * image sequence), builds a project with its layer model, buffers and journal, moves between
 * frames and passes frame commands to their handlers. A caller may probe media first with
 * ProbeMedia; the result is kept and reused by OpenMediaSource when the path and asked kind match.
 * The view pointer always points at a SessionView, the default one when none is set, and every
 * report and repaint goes through it. mediaLock guards the decoder and the shown picture while a
 * frame is loaded or the media closed.
 */
#include "main/EditorSession.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "main/DisplayThread.h"
#include "main/SessionFiles.h"
#include "main/StartupRules.h"
#include "main/TrackingRun.h"
#include "main/commands/CommandCall.h"
#include "model/VOManager.h"
#include "geometry/VertexList.h"
#include "project/Database.h"
#include "project/ModelReplay.h"
#include "project/Project.h"
#include "project/ProjectLock.h"
#include "geometry/LayerBuffer.h"
#include "videoio/Decode.h"
#include "videoio/PictureSize.h"

namespace ombrelix {

using namespace sessionfiles;

namespace {

// Size of an image file; false when it is not a picture OpenCV reads.
bool ImageFileSize(const std::string& path, int& width, int& height)
{
    // A missing path is refused before OpenCV sees it, and any cv::Exception from an odd file
    // becomes false rather than leaving the session.
    if (!FileExists(path))
        return false;
    try {
        // haveImageReader looks at the file's signature, so a file of no known format is refused
        // without decoding it.
        if (!cv::haveImageReader(path))
            return false;
        const cv::Mat image = cv::imread(path, cv::IMREAD_UNCHANGED);
        if (image.empty())
            return false;
        width = image.cols;
        height = image.rows;
        return true;
    } catch (const cv::Exception&) {
        return false;
    }
}

// Why path is no file to read, in the system's words; empty when it is one.
std::string NotAFileReason(const std::string& path)
{
    struct stat st {};
    // stat follows links; when it fails, errno gives the system's text, such as that of a missing
    // file.
    if (::stat(path.c_str(), &st) != 0)
        return std::generic_category().message(errno);
    // A regular file gives an empty string; a directory gets EISDIR's text, any other kind (a
    // device, a pipe) EINVAL's.
    return S_ISREG(st.st_mode) ? std::string() : std::generic_category().message(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
}

// The video library's words for why it could not open path, without the name it repeats.
std::string DecoderReason(const std::string& path)
{
    std::string why = videoioLastError();
    const std::string named = "cannot open \"" + path + "\": ";
    // Example: with path /a/b.mp4 and the error cannot open "/a/b.mp4": No such file, only No such
    // file is kept; any other wording is returned whole.
    if (why.compare(0, named.size(), named) == 0)
        why.erase(0, named.size());
    return why;
}

// Why a picture is refused.
std::string TooLargeText(Prompter& prompter, int width, int height)
{
    std::string text = prompter.Translate("The picture is %s pixels: pictures of at most 16384 pixels a side and 256 "
                                          "million pixels in all can be opened.");
    // The translated text may drop the %s; then it is returned as it is, with no size in it.
    const std::size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, std::to_string(width) + " x " + std::to_string(height));
    return text;
}

// Whether a command acts on the project, its layers or the layer the canvas edits, rather
// than on the view alone (the frame shown, which drops the canvas's gestures itself,
// playing, the time line's range, repaints) or being the journal's own replay.
bool ReachesTheProject(int code)
{
    switch (code) {
    case FRAMECMD_GOTO_FRAME:
    case FRAMECMD_PLAY_NEXT:
    case FRAMECMD_PLAY_PAUSE:
    case FRAMECMD_TRACK_STEP:
    case FRAMECMD_REFRESH_VIEW:
    case FRAMECMD_VISIBLE_RANGE_ZOOMED:
    case FRAMECMD_VISIBLE_RANGE_SCROLLED:
    case FRAMECMD_FULL_SCREEN:
    case FRAMECMD_TRACK_FINISHED:
        // These commands do not make a gesture on the canvas be given up when another sender
        // issues them.
        return false;
    default:
        // Every other command reaches the project, unless it is one the journal replays.
        return !IsReplayCommand(code);
    }
}

}  // namespace

float RateMeter::Tick(std::uint64_t nowMs)
{
    // A call in the same millisecond as the one before adds no interval, so it does not drag the
    // average down.
    if (nowMs != previous) {
        sum += nowMs - previous;
        ++count;
    }
    previous = nowMs;
    // Only one call in eight returns a rate; the others return -1 and keep summing.
    if (calls % 8 != 7) {
        ++calls;
        return -1.0f;
    }
    ++calls;
    const std::uint64_t average = count ? sum / count : 0;
    sum = 0;
    count = 0;
    // With every call in one clock tick there is no interval to show.
    return average ? 1000.0f / static_cast<float>(average) : 0.0f;
}

bool SessionView::ImageSize(const std::string& path, int& width, int& height)
{
    return ImageFileSize(path, width, height);
}

// The tests run in order: a file on the command line wins over all; after an unclean close
// recovery is offered only for a last project that still exists; after a clean close with no last
// project the welcome shows; a last project that is the temporary one is not offered again.
StartupAction decideStartup(const std::string& commandLineFile, bool closedOk, const std::string& lastProject,
                            const std::string& tempProjectPath, bool lastProjectExists)
{
    if (!commandLineFile.empty())
        return StartupAction::OpenNamedProject;
    if (!closedOk)
        return !lastProject.empty() && lastProjectExists ? StartupAction::OfferRecovery : StartupAction::Nothing;
    if (lastProject.empty())
        return StartupAction::Welcome;
    if (lastProject == tempProjectPath)
        return StartupAction::Nothing;
    return StartupAction::OfferLastProject;
}

EditorSession::EditorSession(Prompter& prompter_, const std::string& tempPath)
    : tempProjectPath(tempPath), projectPath(tempPath), prompter(prompter_), tracking(std::make_unique<TrackingRun>(*this))
{
}

EditorSession::~EditorSession()
{
    // The view goes back to the default one first, so the join and the release report to it and
    // not to the view set before.
    view = &defaultView;
    JoinWorker();
    ReleaseProject(false);
}

void EditorSession::SetView(SessionView* v)
{
    view = v ? v : &defaultView;
}

bool EditorSession::ProjectUnsaved() const
{
    // Unsaved counts a recovered project, one whose journal says it is not saved, and one whose
    // file went missing or was replaced on the disk.
    return project && (recovered || !project->saved() || ProjectFileGone());
}

void EditorSession::ReportJournalFailures(bool on)
{
    if (project)
        project->ReportWriteFailures(on);
}

bool EditorSession::JournalHeld(std::string& why, bool& changedElsewhere) const
{
    // why and changedElsewhere are filled only when the journal is held; otherwise they are left
    // untouched.
    if (!project || !project->JournalHeld())
        return false;
    why = project->WriteFailure();
    changedElsewhere = project->ChangedElsewhere();
    return true;
}

bool EditorSession::ProjectFileGone() const
{
    // No project means no trouble; a file written elsewhere does not count as gone here.
    const FileTrouble trouble = project ? project->CheckFile() : FileTrouble::None;
    return trouble == FileTrouble::Missing || trouble == FileTrouble::Replaced;
}

std::string EditorSession::Named(std::string named, const std::string& path)
{
    // Only the first %s is replaced; text without one comes back unchanged.
    const std::size_t at = named.find("%s");
    if (at != std::string::npos)
        named.replace(at, 2, path);
    return named;
}

std::string EditorSession::FileTroubleText(FileTrouble trouble)
{
    if (trouble == FileTrouble::Missing)
        return Named(T("The project file %s was deleted or moved while it was open: your work is not saved in "
                       "it.\nDo you want to save your project in another file?"),
                     projectPath);
    if (trouble == FileTrouble::Replaced)
        return Named(T("The project file %s was replaced by another file while it was open: your work is not "
                       "saved in it.\nDo you want to save your project in another file?"),
                     projectPath);
    // The case of the log left behind is tested before the general case of a file written
    // elsewhere, which would otherwise take it.
    if (trouble == FileTrouble::WrittenElsewhere && project && project->LogLeft())
        return Named(T("The log of the project file %s was deleted or replaced while it was open: your work is not "
                       "saved in the project file.\nDo you want to save your project in another file?"),
                     projectPath);
    if (trouble == FileTrouble::WrittenElsewhere)
        return Named(T("The project file %s was changed by another program while it was open: your work is not "
                       "saved in it.\nDo you want to save your project in another file?"),
                     projectPath);
    // Every other trouble value gets the text of a file that cannot be written.
    return Named(T("The project file %s cannot be written: your work is not saved in it.\nDo you want to save "
                   "your project in another file?"),
                 projectPath);
}

void EditorSession::TellProjectRefused(const std::string& path, const std::vector<std::string>& reasons)
{
    std::string text = T("Problem when opening the project file") + "\n" + path;
    // The first reason follows a blank line, each further one its own line.
    for (std::size_t i = 0; i < reasons.size(); ++i)
        text += (i == 0 ? "\n\n" : "\n") + reasons[i];
    prompter.Message(text, "Message");
    // A file cut short was held while the user read that its log keeps the work.
    LetGoOfFileCutShort();
}

bool EditorSession::OfferSaveAs(FileTrouble trouble)
{
    // Any answer but Yes leaves the project as it is and returns false.
    if (prompter.Question(FileTroubleText(trouble), T("Confirmation"), false) != Prompter::Answer::Yes)
        return false;
    return SaveAs();
}

void EditorSession::KeepSettings()
{
    // Settings are stored only for a project whose settings are shown, with media open and no
    // worker running.
    if (!project || !settingsShown || !IsMediaOpen() || IsWorkerRunning())
        return;
    ProjectSettings shown = currentSettings;
    view->CollectSettings(shown);
    // The pointer fields follow every mouse move; they are stored with the next real change.
    ProjectSettings compared = shown;
    compared.mouseX1 = keptSettings.mouseX1;
    compared.mouseX2 = keptSettings.mouseX2;
    compared.mouseY1 = keptSettings.mouseY1;
    compared.mouseY2 = keptSettings.mouseY2;
    // Example: when only mouseX1 moved, compared equals keptSettings and nothing is stored; a
    // later real change stores shown with its pointer fields too.
    if (compared == keptSettings)
        return;
    // keptSettings moves on only after a successful store, so a refused store is tried again on
    // the next call.
    if (project->StoreSettings(shown))
        keptSettings = shown;
}

void EditorSession::AwaitHeldRecords()
{
    // The held records are awaited only while no worker runs and a lock wait is pending.
    if (project && !IsWorkerRunning() && project->LockWaitPending())
        project->AwaitHeldRecords();
}

// ---- media --------------------------------------------------------------------------

EditorSession::OpenedMedia::~OpenedMedia()
{
    // The decoder is closed only while this object still owns it; AdoptMedia takes it and leaves
    // null here.
    if (decoder)
        decoderClose(&decoder);
}

int EditorSession::MediaReadingGoesOn(void* session, int percent)
{
    // session is the EditorSession passed as this when the decoder was opened.
    auto* self = static_cast<EditorSession*>(session);
    self->prompter.Progress(percent);
    if (self->view->KeepLoading())
        return 1;
    self->mediaReadingStopped = true;
    return 0;
}

bool EditorSession::OpenMedia(int kind, const std::string& path, OpenedMedia& out)
{
    openFailure.clear();
    mediaReadingStopped = false;
    // askedKind keeps the request, while kind may change below; OpenMediaSource compares a probe
    // with askedKind.
    out.askedKind = kind;
    out.kind = kind;
    out.path = path;
    if (const std::string why = NotAFileReason(path); !why.empty()) {
        // Example: a directory fails with (Is a directory) as its reason.
        openFailure = "(" + why + ")";
        return false;
    }
    int width = 0, height = 0;
    if (kind == MEDIAKIND_ANY || kind == MEDIAKIND_IMAGE || kind == MEDIAKIND_SEQUENCE) {
        // A picture too large to work on is refused before anything is allocated for it,
        // from its header where its format is known, else once read.
        int headerWidth = 0, headerHeight = 0;
        // pictureFileSize gives 1 when it read the size from the header; other results leave the
        // size to the full read.
        const bool sized = FileExists(path) && pictureFileSize(path.c_str(), &headerWidth, &headerHeight) == 1;
        if (sized && !mediaSizeAllowed(headerWidth, headerHeight)) {
            openFailure = TooLargeText(prompter, headerWidth, headerHeight);
            return false;
        }
        const bool isImage = FileExists(path) && view->ImageSize(path, width, height) && width > 0 && height > 0;
        if (isImage && !mediaSizeAllowed(width, height)) {
            openFailure = TooLargeText(prompter, width, height);
            return false;
        }
        // When a picture or sequence is asked for and the file is no picture, it fails with no
        // reason text.
        if (!isImage && kind != MEDIAKIND_ANY)
            return false;
        // With ANY, a picture becomes an image; anything else stays ANY and is tried as a video
        // below.
        if (isImage && kind == MEDIAKIND_ANY)
            out.kind = MEDIAKIND_IMAGE;
    }

    switch (out.kind) {
    case MEDIAKIND_ANY:
    case MEDIAKIND_VIDEO: {
        prompter.Busy(T("Parsing video... Please wait"));
        DecodeContext* opened = nullptr;
        // -1 stands for a file that vanished since the first check.
        const int rc = FileExists(path) ? decoderOpenWithProgress(&opened, path.c_str(), 0, &MediaReadingGoesOn, this)
                                        : -1;
        prompter.Busy(std::string());
        // A file the decoder opens but whose size or frames it cannot give is refused
        // here, so no half-open decoder is ever used later.
        if (rc < 0 || !opened || !opened->props || opened->props->width <= 0 || opened->props->height <= 0 ||
            static_cast<int>(opened->props->nbFrames) <= 0) {
            if (opened)
                decoderClose(&opened);
            if (rc == MEDIA_ERROR_TOO_LARGE)
                openFailure = T("The pictures of this video are too large: videos of at most 16384 pixels a side and "
                                "256 million pixels in all can be opened.");
            else if (rc == -ENOMEM)
                openFailure = T("There is not enough memory to open this media.");
            else if (const std::string why = rc < 0 ? DecoderReason(path) : std::string(); !why.empty())
                openFailure = "(" + why + ")";
            return false;
        }
        out.decoder = opened;
        out.width = opened->props->width;
        out.height = opened->props->height;
        // The decoder's rate is used when positive; otherwise 15 frames a second.
        out.rate = opened->props->frameRate > 0.0f ? opened->props->frameRate : 15.0f;
        out.frames = static_cast<int>(opened->props->nbFrames);
        out.kind = MEDIAKIND_VIDEO;
        break;
    }
    case MEDIAKIND_IMAGE:
        out.width = width;
        out.height = height;
        out.rate = 1.0f;
        out.frames = 1;
        break;
    case MEDIAKIND_SEQUENCE: {
        prompter.Busy(T("Browsing the sequence..."));
        out.sequence = findSequence(path);
        prompter.Busy(std::string());
        out.width = width;
        out.height = height;
        const long long count = out.sequence.count();
        // A count outside 1 to 2^31 - 1 gives one frame; example: a count of 0 gives 1.
        out.frames = count > 0 && count < (1LL << 31) ? static_cast<int>(count) : 1;
        out.rate = 25.0f;
        // A sequence of one frame is opened as a single image at one frame a second.
        if (out.frames == 1) {
            out.kind = MEDIAKIND_IMAGE;
            out.rate = 1.0f;
        }
        break;
    }
    default:
        // An unknown kind opens nothing.
        return false;
    }
    return true;
}

void EditorSession::AdoptMedia(OpenedMedia& opened)
{
    mediaKind = opened.kind;
    mediaWidth = opened.width;
    mediaHeight = opened.height;
    mediaFrameRate = opened.rate;
    frameCount = opened.frames;
    sequence = opened.sequence;
    decoder = opened.decoder;
    opened.decoder = nullptr;
    if (mediaKind == MEDIAKIND_VIDEO) {
        // The frame shown is a copy of the decoder's, so the worker may fetch meanwhile.
        shownPicture.assign(static_cast<std::size_t>(mediaWidth) * mediaHeight * 3, 0);
        LoadCurrentFrame();
    }
    // Tracking is told only of media with more than one frame that are not a single picture.
    if (mediaKind != MEDIAKIND_IMAGE && frameCount > 1)
        tracking->MediaOpened(mediaWidth, mediaHeight);
}

bool EditorSession::ProbeMedia(int kind, const std::string& path)
{
    // A former probe is dropped first, so a failed probe leaves none behind.
    probed.reset();
    auto opened = std::make_unique<OpenedMedia>();
    try {
        if (!OpenMedia(kind, path, *opened))
            return false;
    } catch (...) {
        // Only running out of memory becomes a message; any other exception goes on up.
        if (!OutOfMemory(std::current_exception()))
            throw;
        openFailure = T("There is not enough memory to open this media.");
        return false;
    }
    probed = std::move(opened);
    return true;
}

bool EditorSession::OpenMediaSource(int kind, const std::string& path)
{
    // The worker is joined before any media state is replaced.
    JoinWorker();
    sequence = SequencePattern();
    std::unique_ptr<OpenedMedia> opened = std::move(probed);
    // The probe is taken either way and reused only for the same path and asked kind; otherwise
    // the media are opened afresh.
    if (!opened || opened->path != path || opened->askedKind != kind) {
        opened = std::make_unique<OpenedMedia>();
        if (!OpenMedia(kind, path, *opened))
            return false;
    }
    AdoptMedia(*opened);
    return true;
}

void EditorSession::CloseMediaSource()
{
    JoinWorker();
    ++mediaToken;
    tracking->MediaClosed();
    // The lock is held while the decoder closes and the picture is freed; shrink_to_fit gives its
    // memory back.
    std::lock_guard<std::mutex> lock(mediaLock);
    if (decoder)
        decoderClose(&decoder);
    decoder = nullptr;
    shownPicture.clear();
    shownPicture.shrink_to_fit();
    playPicture = FramePicture();
}

std::string EditorSession::OpenFailureMessage(const std::string& headline, const std::string& path) const
{
    std::string text = headline + "\n" + path;
    // The reason, when there is one, follows a blank line after the path.
    if (!openFailure.empty())
        text += "\n\n" + openFailure;
    return text;
}

void EditorSession::MediaOpeningFailed(int kind, const std::string& path)
{
    // The project stays unchanged on the disk; the window goes back to empty.
    prompter.Message(OpenFailureMessage(T(kind == MEDIAKIND_VIDEO      ? "Cannot open the video file"
                                          : kind == MEDIAKIND_SEQUENCE ? "Cannot open the image sequence"
                                                                       : "Cannot open the image file"),
                                        path),
                     "Message");
    DiscardProject();
}

bool EditorSession::CreateProjectFromMedia(int kind, const std::string& path)
{
    // Read before the call, which may create the project.
    const bool newProject = !project;
    try {
        return MakeProjectFromMedia(kind, path);
    } catch (...) {
        if (!OutOfMemory(std::current_exception()))
            throw;
    }
    // Nothing is left half open: a new project goes with its file; a project being
    // opened is dropped by its opener, which says so.
    openFailure = T("There is not enough memory to open this media.");
    // Only a project this call made is released; an existing one is left to its opener.
    if (newProject) {
        ReleaseProject(true);
        view->ProjectClosed();
    }
    return false;
}

bool EditorSession::MakeProjectFromMedia(int kind, const std::string& path)
{
    const bool newProject = !project;
    // A project being opened has opened its media already.
    const bool opened = !newProject && !probedMedia.empty() && probedMedia == path;
    probedMedia.clear();
    if (!opened && !OpenMediaSource(kind, path))
        return false;
    currentFrame = 0;
    mediaPath = path;
    media = splitMediaPath(path);
    baseName = media.baseName;

    if (newProject) {
        // No new project over the temporary file: says why (naming it) and opens nothing.
        auto refuse = [this](const std::string& why) {
            prompter.Message(Named(why, tempProjectPath), "Message");
            CloseMediaSource();
            return false;
        };
        // Another program (another configuration on the same folder) works in the
        // temporary project: it is neither set aside nor replaced.
        if (ProjectLock::HeldElsewhere(tempProjectPath))
            return refuse(T("The temporary project %s is open in another instance of Ombrelix.\nNo new project can "
                            "be made here."));
        // Work of a run that died is never replaced: when it could not be set aside
        // before, it is now, or no new project is made over it.
        if (keepTempFile && FileExists(tempProjectPath)) {
            bool alone = true;
            // alone is set by MoveProjectAside and handed on to TellLeftWorkAside.
            const std::string aside = MoveProjectAside(tempProjectPath, alone);
            if (aside.empty())
                return refuse(T("The temporary project %s holds work of a run that did not end properly, and it "
                                "cannot be set aside.\nNo new project can be made here."));
            TellLeftWorkAside(aside, alone);
        }
        keepTempFile = false;
        // Any old temporary file is removed so the new project starts from nothing there.
        RemoveFile(tempProjectPath);
        projectPath = tempProjectPath;
        // The buffers come before the model, which keeps a pointer to them; the project comes
        // after both.
        buffers = std::make_unique<LayerBufferSet>(mediaWidth, mediaHeight);
        model = std::make_unique<VOManager>(mediaFrameRate, frameCount, mediaWidth, mediaHeight, buffers.get());
        model->videoName = media.fileName;
        model->videoDir = media.directory;
        project = std::make_unique<Project>(prompter, frameCount, mediaWidth, mediaHeight, mediaKind, mediaFrameRate,
                                            defaultSettings, tempProjectPath, path, media.fileName);
        if (!project->IsConnected()) {
            // Reported by the project; nothing is left half open.
            ReleaseProject(true);
            return false;
        }
        // The lock is taken only once the project is connected.
        ProjectLock::Take(tempProjectPath, projectLock);
        Wire();
        layerCount = 0;
        nextLayerId = 1;
        selectedLayer = -1;
        newProjectMade = true;
    }
    selectionFirst = selectionLast = 0;

    // When the view refuses the media, a new project is released whole; an existing project only
    // closes its media.
    if (!view->MediaOpened(mediaKind, path)) {
        if (newProject)
            ReleaseProject(true);
        else
            CloseMediaSource();
        return false;
    }
    if (mediaKind == MEDIAKIND_IMAGE) {
        imageOpen = true;
        videoOpen = false;
    } else {
        imageOpen = false;
        videoOpen = true;
    }
    view->RecentAdded(mediaKind, path);
    view->TitleChanged();

    if (newProject) {
        // A new project starts with one layer, at depth 0 since no layer is selected yet.
        AddLayer();
        // The new project keeps the settings its panels show (they keep theirs between
        // projects), so what is saved is what the user sees.
        currentSettings = defaultSettings;
        view->CollectSettings(currentSettings);
        // Frame 0 is stored whatever the panels showed.
        currentSettings.currentFrame = 0;
        project->Commit(currentSettings);
        keptSettings = currentSettings;
        settingsShown = true;
    }
    if (videoOpen) {
        // GoToFrame loads and shows the first frame of a video; an image is only reported as
        // shown.
        GoToFrame(0);
        // The rate label starts from the media's own rate; playing replaces it with the
        // measured one.
        view->ShowRate(mediaFrameRate);
    } else {
        view->FrameFetched(0);
    }
    view->SaveConfig(false);
    return true;
}

void EditorSession::Wire()
{
    // Needs model, buffers and project to exist; the model journals into the project, which
    // replays into the model through the target.
    model->SetJournal(project.get());
    replayTarget = std::make_unique<ModelReplayTarget>(*model, *buffers);
    applier = std::make_unique<ModelCommandApplier>(*model, *buffers);
    project->SetReplayTarget(replayTarget.get());
    project->SetCommandSink(this);
    project->SetModel(model.get());
}

// ---- frames ---------------------------------------------------------------------------

std::string EditorSession::GetSequenceFileName(long long n) const
{
    return sequenceFileName(sequence.directory, sequence.prefix, sequence.format, sequence.first, n,
                            sequence.extension);
}

const std::uint8_t* EditorSession::VideoPicture() const
{
    // Null when no decoder is open or the picture was freed.
    return decoder && !shownPicture.empty() ? shownPicture.data() : nullptr;
}

int EditorSession::GoToFrame(int frame)
{
    if (!imageOpen && !videoOpen)
        return currentFrame;
    int result = frame;
    // Example: with 100 frames, 150 gives 99 and -3 gives 0; with no frames, the result ends at 0.
    if (result > frameCount - 1)
        result = frameCount - 1;
    if (result < 0)
        result = 0;
    // An image leaves currentFrame as it is and always reports frame 0.
    if (imageOpen) {
        // One picture, already shown.
        view->FrameFetched(0);
        return 0;
    }
    currentFrame = result;
    LoadCurrentFrame();
    view->FrameFetched(result);
    return result;
}

void EditorSession::LoadCurrentFrame()
{
    std::lock_guard<std::mutex> lock(mediaLock);
    if (mediaKind == MEDIAKIND_VIDEO && decoder) {
        // The picture is copied only when the frame decodes; otherwise the previous picture stays
        // shown.
        if (decoderGetFrame(decoder, currentFrame) >= 0 && decoder->props && decoder->props->rgbData &&
            !shownPicture.empty())
            std::memcpy(shownPicture.data(), decoder->props->rgbData, shownPicture.size());
    } else if (mediaKind == MEDIAKIND_SEQUENCE) {
        const std::string file = GetSequenceFileName(currentFrame);
        // A sequence frame that cannot be read is reported to the view with its file name.
        if (!view->LoadSequenceImage(file))
            view->FrameUnreadable(currentFrame, file);
    }
}

// ---- layers ---------------------------------------------------------------------------

void EditorSession::SelectLayer(int id)
{
    // An id the model does not know selects -1.
    selectedLayer = model && model->FindLayer(id) ? id : -1;
    view->LayerSelected(selectedLayer);
}

void EditorSession::SetTimeSelection(int first, int last)
{
    selectionFirst = first;
    selectionLast = last;
    view->TimeSelectionChanged(first, last);
}

VO* EditorSession::AddLayer()
{
    if (!model)
        return nullptr;
    const VO* selected = model->FindLayer(selectedLayer);
    // The new layer goes one depth below the selected one, or at depth 0 when none is selected.
    const int depth = selected ? selected->depth + 1 : 0;
    const int id = nextLayerId;
    VO* layer = model->AddLayer(id, depth, true);
    if (!layer)
        return nullptr;
    buffers->Add(id);
    // nextLayerId only grows, so an id is never given out twice by this method.
    ++nextLayerId;
    ++layerCount;
    view->LayerInserted(layer, id);
    SelectLayer(id);
    return layer;
}

VO* EditorSession::AddLayerWithId(int id, int depth)
{
    if (!model)
        return nullptr;
    // The given id is kept and nextLayerId is left alone.
    VO* layer = model->AddLayer(id, depth, false);
    if (!layer)
        return nullptr;
    buffers->Add(id);
    ++layerCount;
    view->LayerRecreated(layer, id);
    SelectLayer(id);
    return layer;
}

void EditorSession::RemoveLayer(int id, bool record)
{
    VO* layer = model ? model->FindLayer(id) : nullptr;
    if (!layer)
        return;
    // The depth is read before the layer is deleted; it picks the next selection.
    const int depth = layer->depth;
    view->DropSelectedMask();
    model->DeleteLayer(id, record);
    --layerCount;
    view->LayerRemoved(id);
    if (selectedLayer == id || !model->FindLayer(selectedLayer)) {
        // Selects the layer now at the same depth, else the one at the depth above, else none
        // (-1).
        int next = model->GetLayerAtDepth(depth);
        if (next == -1 && depth > 0)
            next = model->GetLayerAtDepth(depth - 1);
        SelectLayer(next);
    }
    view->Repaint();
}

void EditorSession::DeleteCurrentLayer()
{
    // The deletion is recorded here, unlike DeleteLayer.
    RemoveLayer(selectedLayer, true);
}

void EditorSession::DeleteLayer(int id)
{
    RemoveLayer(id, false);
}

// ---- commands -----------------------------------------------------------------------------

void EditorSession::Dispatch(int code, FrameCommandData& data, CommandSender sender)
{
    // The new mask of code 2 belongs to whoever carries the command out; when nobody
    // does, it goes here.
    std::unique_ptr<VertexList> unusedMask(code == FRAMECMD_MASK_DRAWN ? data.mask : nullptr);
    // The mask is taken out of data so that only unusedMask owns it; it is freed on return when no
    // handler takes it.
    if (code == FRAMECMD_MASK_DRAWN)
        data.mask = nullptr;
    if (!imageOpen && !videoOpen)
        return;
    // Each family of commands has its file in main/commands/; the table finds the handler.
    CommandHandler* handler = FindCommand(code);
    if (!handler)
        return;
    // A gesture on the canvas is given up only when another sender issues a command that reaches
    // the project.
    if (sender != CommandSender::Canvas && ReachesTheProject(code))
        view->GiveUpGesture();
    CommandCall call{*this, code, data, sender, data.layerId, unusedMask};
    handler(call);
}

void EditorSession::NextTrackingStep()
{
    // A tracking step carries no data.
    FrameCommandData none;
    Dispatch(FRAMECMD_TRACK_STEP, none, CommandSender::None);
}

}
