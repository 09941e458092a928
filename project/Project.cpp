#include "project/Project.h"

#include "model/Version.h"
#include "project/FileInPlace.h"
#include "project/JournalRecordTable.h"
#include "project/JournalTrial.h"
#include "project/ProjectSchema.h"
#include "project/ProjectTexts.h"
#include "project/WholeFileCheck.h"
#include "resources/EmbeddedResource.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ombrelix {

namespace fs = std::filesystem;

namespace {

const char* const kMsgFileProblem = "Problem with the project file";
const char* const kMsgNotSaved = "The project was not saved.";
const char* const kMsgCannotConnect = "Cannot create project (1)";
const char* const kMsgCannotCreate = "Problem. Cannot create the project file";
const char* const kMsgCorrupted =
    "This project is corrupted or it was created by an old Ombrelix version.\nIt cannot be opened";
const char* const kMsgReadOnly = "This project file cannot be written (it is read-only).\nIt cannot be opened";
const char* const kMsgForeignSchema =
    "This file holds tables, indexes, triggers or views that a project file does not have.\nIt cannot be opened";
const char* const kMsgRedefined =
    "In this file, %s is not defined the way a project file defines it.\nIt cannot be opened";
const char* const kMsgDamaged = "This project file is damaged.\nIt cannot be opened";
const char* const kMsgEmptyFile = "This file is empty: it is not an Ombrelix project.\nIt cannot be opened";
const char* const kMsgNotAProject = "This file is not an Ombrelix project.\nIt cannot be opened";
// The file beside the project (%s) that keeps it from being opened.
const char* const kMsgSideNotAFile =
    "Beside this project file, %s is not a regular file (a pipe, a folder or a symbolic link, say).\nThe project "
    "cannot be opened. Rename it or remove it, then open the project again";
const char* const kMsgLogOfAnotherVersion =
    "The log beside this project file, %s, is written in a format this program cannot read.\nThe project cannot be "
    "opened; both files were left as they are";
// The rollback journal (%s) that a transaction left unfinished beside the file, refused.
const char* const kMsgJournalNotApplied =
    "The rollback journal beside this project file, %s, could not be applied to it: with it, the file would not be "
    "a sound project (the journal may belong to another file).\nThe project cannot be opened; both files were left "
    "as they are.\nIf the journal belongs to another file, move it back beside that file. To open the project "
    "without it, move the journal into another folder and keep it there";
const char* const kMsgWorkInLogBeside =
    "This project file is cut short, but its log, the file %s beside it, holds the work.\nThe project cannot be "
    "opened; both files were left as they are. Keep them together";
const char* const kMsgSaveAsFailed = "Could not save the temporary project into your project";
// Save As refused because another program holds the chosen file (%s).
const char* const kMsgChosenFileInUse =
    "The project could not be saved as %s: another program is using that file and keeps it locked.\nClose that "
    "program and save again, or save the project under another name.";
const char* const kMsgWrittenElsewhere =
    "Another program changed the project file while it was open.\nNothing more is written into it, so that what "
    "the other program did is not overwritten. Your work stays in the window: save it to keep it, in another "
    "file.";
const char* const kMsgLogLeft =
    "The log of the project file, %s, was deleted or replaced while the project was open.\nNothing more is "
    "written into the project file, so that no change goes where no program would find it again. Your work "
    "stays in the window: save it to keep it, in another file.";
const char* const kMsgSkippedRecords = "Some records of the project file were not valid and were skipped";
const char* const kMsgUnstorable =
    "Some changes cannot be stored in the project file, so the project was not saved.\nUndo the last changes, "
    "then save again";
const char* const kMsgRecoveryFailed =
    "The unsaved changes left in this project could not be applied.\nThe project was not opened and its file "
    "was left as it was";
// What the user can do about changes left in the file that could not be applied, after
// the reason (%s).
const char* const kMsgRecoveryChoice =
    "The unsaved changes left in this project could not be applied:\n%s\nChoose Yes to open the project as it was "
    "last saved (those changes are dropped from the file).\nChoose No to leave the project file as it is (it is "
    "not opened).";
const char* const kMsgRecoveryNoSpace =
    "The unsaved changes left in this project could not be applied:\n%s\nThe project was not opened; its file "
    "keeps those changes.\nMake room on the disk that holds it, then open the project again.";
// Where the changes a recovery applied are kept (%s: the log beside the file) when the
// disk has no room for them in the file itself.
const char* const kMsgRecoveryKeptInLog =
    "The unsaved changes left in this project were applied, but the disk that holds it has no room to put them "
    "into the project file.\nThey are kept in the log beside the file, %s, and come back whenever the project is "
    "opened; keep the two files together.\nMake room on that disk, then save the project: the save puts the "
    "changes into its file.";
const char* const kMsgRecoverLeftWork = "\nDo you want to recover the project that was not saved properly?\n";
const char* const kMsgRecoveryLater =
    "The unsaved changes left in this project could not be applied:\n%s\nThe project was not opened; its file "
    "keeps those changes.\nOpen the project again once this is put right.";

// Largest frame count and frame side a project may declare.
constexpr int kMaxFrames = 100000000;
constexpr int kMaxSide = 65536;

// A refusal of the opening that was told already: nothing more is said.
struct RefusalTold : BDD_MyException::Erreur {};

// Why a file whose schema is `schema` is no project (null when it is one): it must hold
// the project's tables, and its schema must be the program's own (a trigger of someone
// else's would run with every save).
const char* RefusalOfSchema(const std::vector<SchemaObject>& schema, SchemaMismatch& mismatch)
{
    for (const char* table : {"VIDEO", "MISC", "VO", "VOP", "HISTORY"}) {
        const auto named = [table](const SchemaObject& o) {
            return o.type == "table" && ::strcasecmp(o.name.c_str(), table) == 0;
        };
        if (std::none_of(schema.begin(), schema.end(), named))
            return kMsgCorrupted;
    }
    mismatch = ForeignSchemaObject(schema, SchemaOfScript(FindResource("data/sql/structure.sql").str()));
    if (mismatch.Found())
        return mismatch.redefined ? kMsgRedefined : kMsgForeignSchema;
    return nullptr;
}

}

// ---------------------------------------------------------------- construction

Project::Project(Prompter& prompter, int frames, int w, int h, int kind, float rate, const ProjectSettings& settings,
                 const std::string& projectPath, const std::string& mediaPath, const std::string& title)
    : nbFrames(frames), frameRate(rate), width(w), height(h), fileType(kind), prompter_(prompter)
{
    path_ = projectPath;
    videoPath_ = mediaPath;
    storedVersion_ = kProjectFileVersion;
    storedSettings_ = settings;
    if (!Connect(projectPath, BDD_Connexion::Mode::CreateNew)) {
        Report(kMsgCannotConnect);
        return;
    }
    db_->UseWriteAheadLog();
    try {
        Transaction tx(*db_);
        db_->ExecuteScript(FindResource("data/sql/structure.sql").str());
        VideoRow row;
        row.fullName = mediaPath;
        row.titre = title;
        row.nbFrames = frames;
        row.width = w;
        row.height = h;
        row.fileType = kind;
        row.frameRate = rate;
        tables_->video.Insert(row);
        videoRow_ = row;
        tables_->misc.Insert(kVersionKey, kProjectFileVersion);
        for (const SettingKey& k : SettingKeys())
            tables_->misc.Insert(k.key, SettingValue(settings, k));
        tx.Commit();
    } catch (const BDD_MyException::Erreur&) {
        Report(kMsgCannotCreate);
    }
}

Project::Project(Prompter& prompter, ProjectSettings& settings, const std::string& projectPath,
                 const std::function<bool(int percent)>& goingOn)
    : prompter_(prompter)
{
    path_ = projectPath;
    saved_ = true;
    struct stat st {};
    if (::stat(projectPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        Report(kMsgCorrupted);
        throw BDD_MyException::ErreurProjetInexistant();
    }
    // What lies beside the file is looked at before the file itself is read: the engine
    // would wait on a pipe, refuse the file for a log it cannot read, or delete the log
    // beside a file it takes for new.
    std::string side;
    const SideFileTrouble trouble = TroubleBeside(projectPath, &side);
    const char* besideRefusal = nullptr;
    if (trouble == SideFileTrouble::NotAFile)
        besideRefusal = kMsgSideNotAFile;
    else if (trouble == SideFileTrouble::LogOfAnotherVersion)
        besideRefusal = kMsgLogOfAnotherVersion;
    else if (trouble == SideFileTrouble::SideFileWouldBeDeleted && StartsLikeADatabase(projectPath))
        besideRefusal = kMsgWorkInLogBeside;
    if (besideRefusal) {
        prompter_.Message(WithReason(besideRefusal, side), "Message");
        throw BDD_MyException::Erreur();
    }
    // What is no database at all is said to be no project, before anything else (a file
    // too short for the engine is one unless its log holds the work, told above).
    if (const char* notAProject = st.st_size == 0 ? kMsgEmptyFile : !StartsLikeADatabase(projectPath) ? kMsgNotAProject
                                                                                                   : nullptr) {
        Report(notAProject);
        throw BDD_MyException::Erreur();
    }
    if (!FileTakesWrites(projectPath)) {
        Report(kMsgReadOnly);
        throw BDD_MyException::Erreur();
    }
    struct stat log {};
    noLogAtOpening_ = ::lstat((projectPath + "-wal").c_str(), &log) != 0 && errno == ENOENT;
    // While it opens, a wait for another program's lock is said and stops with the window.
    opening_ = true;
    if (goingOn)
        lockGoingOn_ = [goingOn] { return goingOn(0); };
    struct Opening {
        Project& project;
        ~Opening()
        {
            project.lockGoingOn_ = nullptr;
            project.opening_ = false;
        }
    } opening{*this};
    // Only read until it is judged sound as a whole (see Load).
    if (!Connect(projectPath, BDD_Connexion::Mode::ReadOnly)) {
        LetGoUnopened();
        Report(kMsgCorrupted);
        throw BDD_MyException::Erreur();
    }
    // Held from here to the end of the load: what is checked is what is loaded.
    bool held = false;
    try {
        HoldFile();
        held = true;
    } catch (const RefusalTold&) {
        LetGoUnopened();
        throw BDD_MyException::Erreur();
    } catch (const BDD_MyException::ErreurConnexion&) {
        Report(kMsgCorrupted);
        LetGoUnopened();
        throw BDD_MyException::Erreur();
    } catch (const BDD_MyException::Erreur& e) {
        if (TellLockFailure(e)) {
            LetGoUnopened();
            throw BDD_MyException::Erreur();
        }
        // Anything else is told by the recognition that follows.
    }
    if (held && db_->HasMoved()) {
        ReportFileProblem(prompter_.Translate(kMsgChangedElsewhere), kMsgNotOpened);
        LetGoUnopened();
        throw BDD_MyException::Erreur();
    }
    // Judged as a whole beside the rest of the opening, the very file read here; nothing
    // is written before its verdict.
    check_ = std::make_unique<WholeFileCheck>(projectPath, fileDevice_, fileInode_);
    const char* refusal = nullptr;
    SchemaMismatch mismatch;
    std::vector<std::pair<std::string, std::string>> misc;
    std::vector<VideoRow> video;
    try {
        refusal = Recognise(mismatch);
        if (!refusal) {
            misc = tables_->misc.ReadAll();
            video = tables_->video.Read();
            const bool sane = !video.empty() && video.front().nbFrames >= 1 && video.front().nbFrames <= kMaxFrames &&
                              video.front().width >= 1 && video.front().width <= kMaxSide &&
                              video.front().height >= 1 && video.front().height <= kMaxSide;
            if (!sane)
                refusal = kMsgCorrupted;
        }
    } catch (const BDD_MyException::ErreurRequete& e) {
        refusal = e.Damaged() ? kMsgDamaged : BDD_MyException::LockedElsewhere(e) ? kMsgLockedElsewhere : kMsgCorrupted;
        if (refusal == kMsgLockedElsewhere)
            TellLockFailure(e);
    } catch (const BDD_MyException::Erreur&) {
        refusal = kMsgCorrupted;
    }
    if (refusal) {
        // What the reading met may be only a sign of damage, which is told as such.
        if (refusal == kMsgLockedElsewhere) {
            // told
        } else if (refusal == kMsgDamaged) {
            ReportDamaged();
        } else if (AwaitWholeFileCheck(goingOn, 0)) {
            std::string text = prompter_.Translate(refusal);
            if (refusal == kMsgRedefined) {
                const std::size_t at = text.find("%s");
                if (at != std::string::npos)
                    text.replace(at, 2, mismatch.name);
            }
            prompter_.Message(text, "Message");
        }
        LetGoUnopened();
        throw BDD_MyException::Erreur();
    }

    for (const auto& kv : misc) {
        if (kv.first == kVersionKey) {
            storedVersion_ = kv.second;
            continue;
        }
        ApplySetting(settings, kv.first, kv.second);
    }
    storedSettings_ = settings;
    versionAtLeast180_ = isVersionAtLeast(storedVersion_, "1.8.0");
    const VideoRow& v = video.front();
    videoRow_ = v;
    videoPath_ = v.fullName;
    nbFrames = v.nbFrames;
    width = v.width;
    height = v.height;
    fileType = v.fileType;
    frameRate = static_cast<float>(v.frameRate);
    historyTop_ = historyCursor_ = 0;
}

const char* Project::Recognise(SchemaMismatch& mismatch)
{
    return RefusalOfSchema(ReadSchema(*db_), mismatch);
}

void Project::HoldFile()
{
    try {
        db_->BeginRead();
    } catch (const BDD_MyException::ErreurRequete& e) {
        if (e.code() != SQLITE_READONLY_ROLLBACK)
            throw;
        JudgeJournalBeside();
        try {
            {
                BDD_Connexion writer(path_, BDD_Connexion::Mode::Existing, nullptr, ProjectLockWait());
                Statement st(writer, "SELECT count(*) FROM sqlite_master;");
                st.Step();
            }
        } catch (const BDD_MyException::Erreur& failure) {
            if (BDD_MyException::LockedElsewhere(failure))
                throw;
            throw BDD_MyException::ErreurConnexion();
        }
        if (!Connect(path_, BDD_Connexion::Mode::ReadOnly))
            throw BDD_MyException::ErreurConnexion();
        db_->BeginRead();
    }
    // The file as it is now, held: its identity, and what changes when it is written.
    heldFile_ = ForeignWriteWatch::FileMark::Of(path_);
    if (heldFile_.exists) {
        fileDevice_ = heldFile_.device;
        fileInode_ = heldFile_.inode;
    }
    heldVersion_ = db_->DataVersion();
}

void Project::JudgeJournalBeside()
{
    const LockWait wait = ProjectLockWait();
    // Why a sound database is no project, as the opening would say it of the file alone.
    struct Recognition {
        const char* refusal = nullptr;
        SchemaMismatch mismatch;
        std::function<bool(sqlite3*)> Judge()
        {
            return [this](sqlite3* h) { return (refusal = RefusalOfSchema(ReadSchema(h), mismatch)) == nullptr; };
        }
    } playedBack, alone;
    const JournalTrialOutcome played = TryJournal(path_, JournalInTrial::PlayedBack, wait, playedBack.Judge());
    if (played.verdict == JournalTrialVerdict::Sound)
        return;
    // Refused with the journal played back: the file alone tells whether the journal is
    // at fault (the file alone is a sound project), or what the file itself is.
    const JournalTrialOutcome outcome =
        played.verdict == JournalTrialVerdict::Refused ? TryJournal(path_, JournalInTrial::Hidden, wait, alone.Judge())
                                                       : played;
    // What the file is told where the journal is not known to be at fault: played back, a
    // sound database that is no project is the file's own reason (its own journal, most
    // likely, with a half-written transaction that the journal is still needed to undo);
    // else the file alone's reason.
    const Recognition* const notAProject = playedBack.refusal ? &playedBack : alone.refusal ? &alone : nullptr;
    switch (outcome.verdict) {
    case JournalTrialVerdict::Refused:
        if (notAProject) {
            refusalReported_ = true;
            prompter_.Message(WithReason(notAProject->refusal, notAProject->mismatch.name), "Message");
        } else {
            ReportDamaged();  // damaged with the journal and without
        }
        break;
    case JournalTrialVerdict::Locked:
        TellLockFailure(BDD_MyException::ErreurRequete(outcome.reason, SQLITE_BUSY));
        break;
    case JournalTrialVerdict::Stopped:
        break;
    case JournalTrialVerdict::Unreadable:
        if (played.verdict == JournalTrialVerdict::Unreadable) {
            refusalReported_ = true;
            ReportFileProblem(outcome.reason, kMsgNotOpened);
            break;
        }
        [[fallthrough]];  // the file alone could not be read: what is known is the journal's fault
    case JournalTrialVerdict::Sound:     // the file alone is a sound project: the journal is at fault
    case JournalTrialVerdict::Overlong:  // the journal's header gives a length the file never had
        refusalReported_ = true;
        prompter_.Message(WithReason(kMsgJournalNotApplied, path_ + "-journal"), "Message");
        break;
    }
    throw RefusalTold();
}

bool Project::ReleaseHold()
{
    BDD_Connexion* holder = reader_ ? reader_.get() : db_.get();
    if (!holder || !holder->ReadHeld())
        return true;
    bool same = true;
    try {
        holder->EndRead();
        // Read again, now that the read is over: a commit of another program since its
        // start shows.
        same = holder->DataVersion() == heldVersion_;
    } catch (const BDD_MyException::Erreur&) {
        same = false;
    }
    same = same && heldFile_.exists && ForeignWriteWatch::FileMark::Of(path_) == heldFile_;
    reader_.reset();
    return same;
}

Project::~Project()
{
    recovery_.reset();
    tables_.reset();
    db_.reset();
    reader_.reset();
    check_.reset();
    DropLogMadeByReading();
}

bool Project::Connect(const std::string& path, BDD_Connexion::Mode mode)
{
    recovery_.reset();
    tables_.reset();
    db_.reset();
    try {
        db_ = std::make_unique<BDD_Connexion>(path, mode, nullptr, ProjectLockWait());
    } catch (const BDD_MyException::Erreur& e) {
        connectFailure_ = BDD_MyException::FailureReason(e);
        return false;
    }
    tables_ = std::make_unique<Tables>(*db_);
    filePath_ = path;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        fileDevice_ = st.st_dev;
        fileInode_ = st.st_ino;
    }
    return true;
}

FileTrouble Project::CheckFile() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    struct stat st {};
    if (::stat(filePath_.c_str(), &st) != 0)
        return FileTrouble::Missing;
    if (st.st_dev != fileDevice_ || st.st_ino != fileInode_)
        return FileTrouble::Replaced;
    if (db_ && db_->WrittenElsewhere())
        return FileTrouble::WrittenElsewhere;
    if (!FileTakesWrites(filePath_))
        return FileTrouble::NotWritable;
    return FileTrouble::None;
}

FileTrouble Project::LastFileTrouble() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return fileTrouble_;
}

bool Project::Reconnect(const std::string& path)
{
    if (!Connect(path, BDD_Connexion::Mode::Existing))
        return false;
    db_->UseWriteAheadLog();
    return true;
}

void Project::Close()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    recovery_.reset();
    tables_.reset();
    db_.reset();
    reader_.reset();
    check_.reset();
    DropLogMadeByReading();
}

bool Project::IsConnected() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return db_ && db_->IsOpen();
}

void Project::SetMediaGeometry(int frames, int frameWidth, int frameHeight)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    nbFrames = frames;
    width = frameWidth;
    height = frameHeight;
}

void Project::SetModel(const VOManager* model)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    shownModel_ = model;
}

void Project::SetCommandSink(FrameCommandSink* sink)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    sink_ = sink;
}

void Project::SetReplayTarget(ReplayModelTarget* target)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    replayTarget_ = target;
}

void Project::Report(const std::string& text)
{
    prompter_.Message(prompter_.Translate(text), "Message");
}

void Project::ReportFileProblem()
{
    Report(kMsgFileProblem);
}

bool Project::WrittenElsewhere(const BDD_MyException::Erreur& failure)
{
    return dynamic_cast<const BDD_MyException::ErreurEcritAilleurs*>(&failure) != nullptr;
}

void Project::TellWrittenElsewhere()
{
    if (elsewhereTold_)
        return;
    elsewhereTold_ = true;
    if (db_ && db_->LogLeft())
        prompter_.Message(WithReason(kMsgLogLeft, db_->LeftSideFile()), "Message");
    else
        Report(kMsgWrittenElsewhere);
}

void Project::ReportDamaged()
{
    if (refusalReported_)
        return;
    refusalReported_ = true;
    // What was read is no longer the file that was held (another file copied over it, say):
    // the reads met two files, not a damaged one.
    if (heldFile_.exists && ForeignWriteWatch::FileMark::Of(path_) != heldFile_) {
        ReportFileProblem(prompter_.Translate(kMsgChangedElsewhere), kMsgNotOpened);
        return;
    }
    // A file cut short is missing what its log does not hold; the log holds the work.
    if (HoldIfCutShortBesideItsLog(path_)) {
        prompter_.Message(WithReason(kMsgWorkInLogBeside, path_ + "-wal"), "Message");
        return;
    }
    Report(kMsgDamaged);
}

void Project::ReportSaveAsFailed(const std::string& reason)
{
    std::string text = prompter_.Translate(kMsgSaveAsFailed);
    if (!reason.empty())
        text += "\n" + reason;
    prompter_.Message(text, "Message");
}

void Project::ReportSkippedRecords()
{
    Report(kMsgSkippedRecords);
}

void Project::ReportFileProblem(const std::string& reason, const char* consequence)
{
    std::string text = prompter_.Translate(kMsgFileProblem) + "\n" + reason;
    if (consequence)
        text += "\n\n" + prompter_.Translate(consequence);
    prompter_.Message(text, "Message");
}


int Project::historyTop() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return historyTop_;
}

int Project::historyCursor() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return historyCursor_;
}

bool Project::saved() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return saved_;
}

// ---------------------------------------------------------------- questions

void Project::SetVideoPath(const std::string& path)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    AskedAnew();
    if (!tables_)
        throw BDD_MyException::ErreurRequete("no connection");
    tables_->video.SetFullName(path);
    videoPath_ = path;
    videoRow_.fullName = path;
}

std::string Project::GetVideoPath() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return videoPath_;
}

int Project::CountLayers()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    try {
        if (!tables_)
            throw BDD_MyException::ErreurRequete("no connection");
        return tables_->vo.Count();
    } catch (const BDD_MyException::Erreur&) {
        ReportFileProblem();
        return 0;
    }
}

int Project::GetMaxLayerId()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    try {
        if (!tables_)
            throw BDD_MyException::ErreurRequete("no connection");
        // A layer the unsaved journal made, or made and removed, keeps its id: undoing
        // up to it brings it back.
        return std::max(tables_->vo.MaxId(), tables_->history.MaxLayerId());
    } catch (const BDD_MyException::Erreur&) {
        ReportFileProblem();
        return 0;
    }
}

// ---------------------------------------------------------------- saving

void Project::ApplyRedoRow(const HistoryRow& row, bool& skipped)
{
    const JournalRecord* kind = FindJournalRecord(row.type);
    if (!kind)
        return;  // separators write nothing
    SaveContext ctx{tables_->vo, tables_->vop, replayTarget_, nbFrames, width, height};
    if (!kind->Save(row, ctx))
        skipped = true;
}

void Project::AddMissingColumns(const std::vector<HistoryRow>& rows)
{
    bool effects = false, keys = false;
    for (const HistoryRow& row : rows) {
        if (const JournalRecord* kind = FindJournalRecord(row.type)) {
            effects = effects || kind->NeedsEffectsColumn();
            keys = keys || kind->NeedsKeyColumns();
        }
    }
    if (effects && !db_->HasColumn("VO", "effects")) {
        // The layers keep what they showed, a new layer's effects; the effects in the
        // file are now of this program's form, so the file takes its version.
        tables_->vo.AddEffectsColumn(replayTarget_ ? replayTarget_->NewLayerEffectSettings() : std::string());
        tables_->misc.Set(kVersionKey, kProjectFileVersion);
        storedVersion_ = kProjectFileVersion;
        versionAtLeast180_ = true;
    }
    if (keys)
        tables_->vop.AddKeyColumns();
}

bool Project::CommitLocked(const ProjectSettings& settings, CommitKind kind)
{
    const bool reportFailure = kind == CommitKind::Save;
    DropMark();
    if (!tables_) {
        ReportFileProblem();
        return false;
    }
    // A file deleted, moved, replaced or made read-only meanwhile would take the save
    // somewhere the user no longer finds it, or not at all.
    fileTrouble_ = CheckFile();
    if (fileTrouble_ != FileTrouble::None) {
        commitFailure_ = CommitFailure{fileTrouble_ == FileTrouble::WrittenElsewhere
                                           ? prompter_.Translate(kMsgWrittenElsewhere)
                                           : std::strerror(fileTrouble_ == FileTrouble::NotWritable ? EACCES : ENOENT)};
        return false;
    }
    const std::string versionBefore = storedVersion_;
    const bool at180Before = versionAtLeast180_;
    bool skipped = false;
    try {
        // A journal a stopped program left can be larger than the engine's page cache: the
        // file and its log see nothing of it before the commit, so that a recovery that
        // does not end leaves them as they were.
        if (kind != CommitKind::Save)
            db_->HoldPagesUntilCommit();
        auto tx = std::make_unique<Transaction>(*db_);
        // A file still held by the load's reader is held by this transaction from now on.
        if (reader_ && !ReleaseHold()) {
            commitFailure_ = CommitFailure{prompter_.Translate(kMsgChangedElsewhere)};
            return false;
        }
        // Records the file could not take before go in with the save, or the save fails.
        if (!held_.empty())
            InsertHeldRecords();
        std::vector<HistoryRow> rows;
        {
            static const char* const sql =
                "SELECT id, type, vo, frame, textField, integerField, integerField2, blobField, charField, "
                "linkedRecord FROM HISTORY WHERE id >= 2 AND id <= ?1 AND id % 2 = 0 ORDER BY id;";
            Statement st(*db_, sql);
            st.Bind(1, historyCursor_);
            while (st.Step()) {
                HistoryRow r;
                r.id = st.ColumnInt(0);
                r.type = st.ColumnInt(1);
                r.vo = st.ColumnInt(2);
                r.frame = st.ColumnInt(3);
                r.textField = st.ColumnText(4);
                r.integerField = st.ColumnInt(5);
                r.integerField2 = st.ColumnInt(6);
                r.blobField = st.ColumnBytes(7);
                const std::string c = st.ColumnBytes(8);
                r.charField = c.empty() ? ' ' : c[0];
                r.linkedRecord = st.ColumnInt(9);
                rows.push_back(std::move(r));
            }
        }
        AddMissingColumns(rows);
        for (const HistoryRow& row : rows)
            ApplyRedoRow(row, skipped);
        if (skipped && kind == CommitKind::Save) {
            // The transaction goes back: nothing of this save reaches the file.
            storedVersion_ = versionBefore;
            versionAtLeast180_ = at180Before;
            Report(kMsgUnstorable);
            return false;
        }
        for (const SettingKey& k : SettingKeys())
            tables_->misc.Set(k.key, SettingValue(settings, k));
        tables_->history.Clear();
        tables_->misc.Delete(kJournalPositionKey);
        if (kind == CommitKind::RecoveryLeftOpen) {
            // Committed once the load has ended (FinishRecovery): a load stopped on the
            // way rolls it back, and the file keeps its journal as it was.
            recovery_ = std::move(tx);
            recoverySkipped_ = skipped;
            return true;
        }
        if (kind == CommitKind::Recovery)
            NoteFilesBeforeCommit();
        tx->Commit();
        foundBeforeCommit_.clear();
    } catch (const BDD_MyException::Erreur& e) {
        storedVersion_ = versionBefore;
        versionAtLeast180_ = at180Before;
        if (WrittenElsewhere(e)) {
            // Another program wrote the file (found as the transaction began): nothing
            // goes over it, and the caller offers another file, as for a file gone.
            fileTrouble_ = FileTrouble::WrittenElsewhere;
            commitFailure_ = CommitFailure{prompter_.Translate(kMsgWrittenElsewhere)};
            return false;
        }
        commitFailure_ = CommitFailure{ReasonOf(e), BDD_MyException::MayPass(e), BDD_MyException::NoSpaceLeft(e),
                                       BDD_MyException::WaitStopped(e)};
        if (reportFailure)
            ReportFileProblem(ReasonOf(e), kMsgNotSaved);
        return false;
    }
    if (Committed(skipped))
        return true;
    if (kind != CommitKind::Recovery)
        return false;
    RecoveredIntoTheLogOnly();
    return true;
}

bool Project::Committed(bool skipped)
{
    ForgetJournal();
    fileJournalTop_ = HistoryRow{};
    if (skipped)
        ReportSkippedRecords();
    // A compaction that fails leaves the file as it was: nothing is lost, it is tried
    // again at the next save.
    db_->Vacuum();
    // Saved means in the file itself: commits the log keeps (the file refuses writes)
    // are in no copy of the file.
    if (!db_->Checkpoint()) {
        saved_ = false;
        fileTrouble_ = FileTrouble::NotWritable;
        // The commit is in the log all the same: only room or the disk can be at fault.
        if (const BDD_MyException::ErreurRequete* why = db_->FoldFailure())
            commitFailure_ =
                CommitFailure{BDD_MyException::FailureReason(*why), true, BDD_MyException::NoSpaceLeft(*why)};
        else
            commitFailure_ = CommitFailure{};
        return false;
    }
    saved_ = true;
    return true;
}

bool Project::Commit(const ProjectSettings& settings)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    AskedAnew();
    return CommitLocked(settings);
}

bool Project::StoreSettings(const ProjectSettings& settings)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!tables_)
        return false;
    // Stored as the window idles: another program's lock makes it wait for the next try.
    PatienceScope noWait(*this, Patience::None);
    try {
        Transaction tx(*db_);
        for (const SettingKey& k : SettingKeys())
            tables_->misc.Set(k.key, SettingValue(settings, k));
        tx.Commit();
    } catch (const BDD_MyException::Erreur&) {
        // Another program's change found here is not said here: this store runs whenever
        // the window is idle, the moment a drawing starts among them, and a message box
        // then would take the mouse from the drawing. The user's next edit, undo or save
        // finds the change again and says it, once its gesture has ended.
        return false;
    }
    storedSettings_ = settings;
    return true;
}

bool Project::RecoverJournal(const std::function<bool(int percent)>& goingOn)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return ApplyLeftJournal(goingOn, false) && FinishRecovery();
}

bool Project::ApplyLeftJournal(const std::function<bool(int percent)>& goingOn, bool leaveOpen)
{
    if (!tables_) {
        ReportFileProblem();
        return false;
    }
    int top = 0;
    int cursor = 0;
    try {
        top = tables_->history.MaxId();
        if (top < 1)
            return true;
        cursor = top;
        // The undo position the stopped program had, when it had undone actions.
        std::string stored;
        if (tables_->misc.Get(kJournalPositionKey, stored) && !stored.empty() && stored.size() < 10 &&
            stored.find_first_not_of("0123456789") == std::string::npos) {
            const int position = ParseInt(stored);
            if (position <= top)
                cursor = position;
        }
    } catch (const BDD_MyException::Erreur& e) {
        // Another program's lock refuses the file: the journal must not be passed over.
        if (BDD_MyException::LockedElsewhere(e)) {
            recoveryFailed_ = true;
            if (AwaitWholeFileCheck(goingOn, 0))
                TellLockFailure(e);
            return false;
        }
        // Unless the file is damaged (which refuses it), the load goes on without the
        // journal.
        if (!AwaitWholeFileCheck(goingOn, 0)) {
            recoveryFailed_ = true;
            return false;
        }
        ReportFileProblem();
        return false;
    }
    // The journal goes into the tables: only into a file judged sound as a whole. It is
    // applied in one transaction, so that a failure leaves the file as it was; the
    // write-ahead log is used from then on.
    if (!AwaitWholeFileCheck(goingOn, 0)) {
        recoveryFailed_ = true;
        return false;
    }
    // Edits a crash left, or edits given up at a close that could not take them out of
    // the file: nothing tells them apart, so the user chooses. No leaves the file as it is.
    if (leaveOpen && askLeftWork_) {
        prompter_.Busy(std::string());
        if (prompter_.Question(prompter_.Translate(kMsgRecoverLeftWork), "", false) != Prompter::Answer::Yes) {
            leftWorkDeclined_ = true;
            recoveryFailed_ = true;
            return false;
        }
    }
    if (!OpenForWriting()) {
        recoveryFailed_ = true;
        return false;
    }
    historyTop_ = top;
    historyCursor_ = cursor;
    lastRowType_ = -1;
    recoveryVersionBefore_ = storedVersion_;
    recoveryAt180Before_ = versionAtLeast180_;
    recoveryJournalTop_ = HistoryRow{};
    try {
        tables_->history.Read(top, recoveryJournalTop_);
    } catch (const BDD_MyException::Erreur&) {
        // Unread, the journal cannot be told as this project's own: it is applied as before.
        recoveryJournalTop_ = HistoryRow{};
    }
    if (CommitLocked(storedSettings_, leaveOpen ? CommitKind::RecoveryLeftOpen : CommitKind::Recovery)) {
        if (!leaveOpen)
            db_->UseWriteAheadLog();
        return true;
    }
    return RecoveryFailed(true);
}

bool Project::FinishRecovery()
{
    if (!recovery_)
        return true;
    NoteFilesBeforeCommit();
    try {
        recovery_->Commit();
        foundBeforeCommit_.clear();
    } catch (const BDD_MyException::Erreur& e) {
        recovery_.reset();
        // Everything was applied already: what fails now is the file, not a record.
        commitFailure_ = CommitFailure{ReasonOf(e), true, BDD_MyException::NoSpaceLeft(e),
                                       BDD_MyException::WaitStopped(e)};
        return RecoveryFailed(false);
    }
    recovery_.reset();
    if (!Committed(recoverySkipped_))
        RecoveredIntoTheLogOnly();
    db_->UseWriteAheadLog();
    return true;
}

void Project::RecoveredIntoTheLogOnly()
{
    // Committed all the same: the next opening reads the changes from the log, and a save
    // that finds room folds them into the file. Another reason for the fold to stop (a
    // reader of another program) passes by itself; the project is not saved meanwhile.
    saved_ = false;
    if (commitFailure_.noSpace)
        prompter_.Message(WithReason(kMsgRecoveryKeptInLog, path_ + "-wal"), "Message");
}

void Project::DropRecovery()
{
    recovery_.reset();  // rolls back: the file keeps its journal as it was
}

bool Project::KeepRecoveryUnsaved()
{
    if (!recovery_ || recoverySkipped_ || recoveryJournalTop_.id != historyTop_ || historyTop_ <= 0)
        return false;
    // The edits left in the journal come back as they were when the run ended: not saved.
    // Applied for the load to read the layers through, they leave the tables again, so
    // that the file keeps its last save until the user saves, and giving them up at the
    // close leaves that save as it was.
    recovery_.reset();
    storedVersion_ = recoveryVersionBefore_;
    versionAtLeast180_ = recoveryAt180Before_;
    fileJournalTop_ = recoveryJournalTop_;
    lastRowType_ = -1;
    stepPending_ = false;
    saved_ = false;
    return true;
}

bool Project::RecoveryFailed(bool mayDrop)
{
    historyTop_ = historyCursor_ = 0;
    lastRowType_ = -1;
    stepPending_ = false;
    recoveryFailed_ = true;
    // The window was closed while another program's lock was waited for: nothing to say.
    if (commitFailure_.stopped) {
        LeaveFileAsItIs();
        return false;
    }
    // A failure that may pass (a full disk) never costs the journal: the user is told
    // why and what to do, and the file keeps it for the next opening.
    if (commitFailure_.mayPass || !mayDrop) {
        LeaveFileAsItIs();
        if (commitFailure_.noSpace)
            ReportRecoveryNoSpace(commitFailure_.reason);
        else
            prompter_.Message(WithReason(kMsgRecoveryLater, commitFailure_.reason), "Message");
        return false;
    }
    // One that would come back at every opening must not keep the project closed for
    // good: the user may drop the journal and open the last save instead.
    if (prompter_.Question(WithReason(kMsgRecoveryChoice, commitFailure_.reason), "", false) ==
        Prompter::Answer::Yes) {
        try {
            EmptyJournal(*db_, tables_->history, tables_->misc);
            db_->UseWriteAheadLog();
            recoveryFailed_ = false;
            return true;
        } catch (const BDD_MyException::Erreur&) {
            Report(kMsgRecoveryFailed);
        }
    }
    // Otherwise the rows stay in the file for a later try; none of them is reachable
    // from here.
    LeaveFileAsItIs();
    return false;
}

std::string Project::WithReason(const char* text, const std::string& reason)
{
    std::string said = prompter_.Translate(text);
    const std::size_t at = said.find("%s");
    if (at != std::string::npos)
        said.replace(at, 2, reason);
    return said;
}

void Project::ReportRecoveryNoSpace(const std::string& reason)
{
    prompter_.Message(WithReason(kMsgRecoveryNoSpace, reason), "Message");
}

bool Project::LeftLogBeside(const std::string& path)
{
    // Every journal write is a commit of its own, which a program stopped before its save
    // leaves in the log; a save empties the log.
    struct stat st {};
    return ::stat((path + "-wal").c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

void Project::LeaveFileAsItIs()
{
    recovery_.reset();
    tables_.reset();
    if (db_)
        db_->CloseAsItIs();
    db_.reset();
    reader_.reset();
    PutBackFilesAfterFailedCommit();
}

void Project::NoteFilesBeforeCommit()
{
    foundBeforeCommit_.clear();
    for (const std::string& path : {filePath_, filePath_ + "-wal"}) {
        FoundFile found;
        found.path = path;
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            found.exists = true;
            found.size = static_cast<long long>(st.st_size);
            found.modified = st.st_mtim;
        }
        foundBeforeCommit_.push_back(found);
    }
}

void Project::PutBackFilesAfterFailedCommit()
{
    const std::vector<FoundFile> found = std::move(foundBeforeCommit_);
    foundBeforeCommit_.clear();
    if (found.empty())
        return;
    // A rollback journal still beside the file means the engine has not put the file's
    // pages back yet (the next opening does): the file is left to it.
    struct stat st {};
    if (::lstat((filePath_ + "-journal").c_str(), &st) == 0)
        return;
    for (const FoundFile& f : found) {
        if (!f.exists || ::lstat(f.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        // What the commit added past the end it found is no part of the file or its log.
        if (static_cast<long long>(st.st_size) > f.size && ::truncate(f.path.c_str(), f.size) != 0)
            continue;
        if (::lstat(f.path.c_str(), &st) != 0 || static_cast<long long>(st.st_size) != f.size)
            continue;
        if (st.st_mtim.tv_sec != f.modified.tv_sec || st.st_mtim.tv_nsec != f.modified.tv_nsec) {
            const struct timespec times[2] = {{0, UTIME_OMIT}, f.modified};
            ::utimensat(AT_FDCWD, f.path.c_str(), times, AT_SYMLINK_NOFOLLOW);
        }
    }
}

void Project::LetGoUnopened()
{
    // The check's descriptor of the file goes after the connections (see WholeFileCheck).
    tables_.reset();
    db_.reset();
    reader_.reset();
    check_.reset();
    DropLogMadeByReading();
}

void Project::DropLogMadeByReading()
{
    if (noLogAtOpening_)
        DropEmptyLog(path_);
}

std::string Project::JournalLeftInOriginal() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return journalLeftInOriginal_;
}

bool Project::SaveAs(const ProjectSettings& settings, const std::string& /*from: the open file*/,
                     const std::string& to)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    AskedAnew();
    journalLeftInOriginal_.clear();
    if (!tables_) {
        ReportSaveAsFailed(std::string());
        return false;
    }
    struct stat target {};
    if (::stat(to.c_str(), &target) == 0 && target.st_dev == fileDevice_ && target.st_ino == fileInode_) {
        // The open file itself: a save.
        if (CommitLocked(settings))
            return true;
        if (fileTrouble_ != FileTrouble::None)
            ReportSaveAsFailed(commitFailure_.reason);
        return false;
    }

    const std::string part = to + ".part";
    auto removePart = [&]() {
        std::error_code ignored;
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            fs::remove(part + suffix, ignored);
    };
    // The open file stays connected until the copy is in place, whatever happens to the
    // file on the disk meanwhile: the copy comes from the connection.
    std::unique_ptr<BDD_Connexion> original = std::move(db_);
    std::unique_ptr<Tables> originalTables = std::move(tables_);
    const std::string originalPath = filePath_;
    const unsigned long long originalDevice = fileDevice_, originalInode = fileInode_;
    const int top = historyTop_, cursor = historyCursor_, lastType = lastRowType_;
    const bool wasSaved = saved_, wasPending = stepPending_, wasFailing = writeFailing_;
    const std::vector<HistoryRow> held = held_;
    const HistoryRow originalJournalTop = fileJournalTop_;
    const FileTrouble originalTrouble = CheckFile();
    auto backToOriginal = [&]() {
        tables_.reset();
        db_.reset();
        removePart();
        db_ = std::move(original);
        tables_ = std::move(originalTables);
        filePath_ = originalPath;
        fileDevice_ = originalDevice;
        fileInode_ = originalInode;
        stepPending_ = wasPending;
        historyTop_ = top;
        historyCursor_ = cursor;
        lastRowType_ = lastType;
        saved_ = wasSaved;
        held_ = held;
        writeFailing_ = wasFailing;
        fileJournalTop_ = originalJournalTop;
    };

    removePart();
    // What another program wrote is in the tables the copy would come from (and a file
    // copied over the open one is another project): the new file is made from what the
    // window shows instead, which the journal no longer has to bring.
    const bool fromModel = shownModel_ && original->NoticeWriteElsewhere();
    try {
        BDD_Connexion copy(part, BDD_Connexion::Mode::CreateNew);
        if (fromModel)
            WriteShownModel(copy, settings);
        else
            original->CopyTo(copy);
        if (!copy.Close())
            throw BDD_MyException::ErreurRequete("the copy keeps a log");
    } catch (const BDD_MyException::Erreur& e) {
        ReportSaveAsFailed(ReasonOf(e));
        backToOriginal();
        return false;
    }
    // Save into the copy, then put it in place in one rename.
    if (!Reconnect(part)) {
        ReportSaveAsFailed(connectFailure_);
        backToOriginal();
        return false;
    }
    if (fromModel)
        ForgetJournal();
    if (!CommitLocked(settings)) {  // a failing statement is reported by the commit
        if (fileTrouble_ != FileTrouble::None)
            ReportSaveAsFailed(commitFailure_.reason);
        backToOriginal();
        return false;
    }
    tables_.reset();
    // The copy goes in place with none of the side files of the file it replaces, and never
    // over a file another program works in (see PutInPlace).
    std::string placeFailure;
    bool chosenFileInUse = false;
    if (!db_->Close()) {
        placeFailure = std::make_error_code(std::errc::io_error).message();
    } else {
        const PutInPlaceResult placed = PutInPlace(part, to);
        chosenFileInUse = placed.outcome == PutInPlaceResult::InUse;
        if (placed.outcome == PutInPlaceResult::SideFile)
            placeFailure = placed.sideFile + ": " + std::strerror(placed.error);
        else if (placed.outcome == PutInPlaceResult::Rename)
            placeFailure = std::strerror(placed.error);
    }
    db_.reset();
    if (chosenFileInUse || !placeFailure.empty()) {
        backToOriginal();
        // The file the user chose is named, whichever project the window is on: the other
        // program's hold is on that file, not on the one the project was saved from.
        if (chosenFileInUse)
            prompter_.Message(WithReason(kMsgChosenFileInUse, to), "Message");
        else
            ReportSaveAsFailed(placeFailure);
        return false;
    }
    // The unsaved work now lives in the new file; the original, when it is still there,
    // keeps its last save only. Its journal would otherwise be applied, without a word,
    // the next time it is opened: where it cannot be emptied (a full disk, a file made
    // read-only) it stays as it is, whole, and the caller is to say so.
    journalLeftInOriginal_.clear();
    if (!original->WrittenElsewhere() &&
        (originalTrouble == FileTrouble::None || originalTrouble == FileTrouble::NotWritable)) {
        bool holdsChanges = true;
        try {
            holdsChanges = originalTables->history.MaxId() > 0;
            std::string position;
            if (originalTrouble == FileTrouble::NotWritable) {
                if (holdsChanges)
                    journalLeftInOriginal_ = std::strerror(EACCES);
            } else if (holdsChanges || originalTables->misc.Get(kJournalPositionKey, position)) {
                // A full disk has no room for a longer log, not even for the emptying of an
                // empty journal; but the log's own room can take the emptying once the log
                // is in the file, which it goes into only where the room for all of it is
                // there. Where the disk cannot take that, nothing is tried that would
                // write the file or its log.
                if (!original->CheckpointKeepingLog()) {
                    const BDD_MyException::ErreurRequete* why = original->FoldFailure();
                    if (why && BDD_MyException::NoSpaceLeft(*why))
                        throw BDD_MyException::ErreurRequete(*why);
                }
                EmptyJournal(*original, originalTables->history, originalTables->misc);
            }
        } catch (const BDD_MyException::Erreur& e) {
            if (holdsChanges)
                journalLeftInOriginal_ = ReasonOf(e);
        }
    } else if (original->WrittenElsewhere() &&
               (originalTrouble == FileTrouble::None || originalTrouble == FileTrouble::NotWritable)) {
        // What another program did stays; the journal rows of ours that would be applied
        // over it at the next opening go.
        try {
            RemoveOwnJournal(*original, *originalTables, originalJournalTop);
        } catch (const BDD_MyException::Erreur& e) {
            if (!WrittenElsewhere(e) && BDD_MyException::MayPass(e))
                journalLeftInOriginal_ = ReasonOf(e);
        }
    }
    originalTables.reset();
    // A file the system refuses to write is not written by its close either (see
    // BDD_Connexion::Close).
    original->Close();
    original.reset();
    if (!Reconnect(to)) {
        Report(kMsgCannotConnect);
        return false;
    }
    path_ = to;
    saved_ = true;
    fileTrouble_ = FileTrouble::None;
    elsewhereTold_ = false;  // a new file: another program writing it is news again
    return true;
}

}
