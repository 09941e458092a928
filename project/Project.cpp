#include "project/Project.h"

#include "model/Version.h"
#include "project/JournalRecordTable.h"
#include "project/LayerPropertyRecords.h"
#include "project/LayerRecords.h"
#include "project/MaskRecords.h"
#include "project/ProjectSchema.h"
#include "resources/EmbeddedResource.h"

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace ombrelix {

namespace fs = std::filesystem;

namespace {

const char* const kMsgFileProblem = "Problem with the project file";
const char* const kMsgChangesKept =
    "Your changes are kept in the window: they go into the project file when it can be written again, at the "
    "latest when you save.";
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
const char* const kMsgSaveAsFailed = "Could not save the temporary project into your project";
const char* const kMsgSkippedRecords = "Some records of the project file were not valid and were skipped";
const char* const kMsgUnstorable =
    "Some changes cannot be stored in the project file, so the project was not saved.\nUndo the last changes, "
    "then save again";
const char* const kMsgRecoveryFailed =
    "The unsaved changes left in this project could not be applied.\nThe project was not opened and its file "
    "was left as it was";
const char* const kMsgRecoveryChoice =
    "The unsaved changes left in this project could not be applied.\nChoose Yes to open the project as it was "
    "last saved (those changes are dropped from the file).\nChoose No to leave the project file as it is (it is "
    "not opened).";

// Largest frame count and frame side a project may declare.
constexpr int kMaxFrames = 100000000;
constexpr int kMaxSide = 65536;

bool IsWritableFile(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    // A file nobody may write counts as read-only, also for a privileged user.
    if ((st.st_mode & 0222) == 0)
        return false;
    return ::access(path.c_str(), W_OK) == 0;
}

// Empties the journal of a file, with the undo position it kept, in one transaction.
void EmptyJournal(BDD_Connexion& db, BDD_HISTORY& history, BDD_MISC& misc)
{
    Transaction tx(db);
    history.Clear();
    misc.Delete(kJournalPositionKey);
    tx.Commit();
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
        tables_->misc.Insert(kVersionKey, kProjectFileVersion);
        for (const SettingKey& k : SettingKeys())
            tables_->misc.Insert(k.key, SettingValue(settings, k));
        tx.Commit();
    } catch (const BDD_MyException::Erreur&) {
        Report(kMsgCannotCreate);
    }
}

Project::Project(Prompter& prompter, ProjectSettings& settings, const std::string& projectPath) : prompter_(prompter)
{
    path_ = projectPath;
    saved_ = true;
    struct stat st {};
    if (::stat(projectPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        Report(kMsgCorrupted);
        throw BDD_MyException::ErreurProjetInexistant();
    }
    if (!IsWritableFile(projectPath)) {
        Report(kMsgReadOnly);
        throw BDD_MyException::Erreur();
    }
    if (!Connect(projectPath, BDD_Connexion::Mode::Existing)) {
        Report(kMsgCorrupted);
        throw BDD_MyException::Erreur();
    }
    // Recognise the file before anything else touches it. It must hold the project's
    // tables; its pages must be whole (a damaged file fails at its first commit, after
    // edits were made); its schema must be the program's own (a trigger of someone
    // else's would run with every save). Damage is looked for first, since it can make
    // the schema look like another one.
    const char* refusal = nullptr;
    SchemaMismatch mismatch;
    try {
        for (const char* table : {"VIDEO", "MISC", "VO", "VOP", "HISTORY"})
            if (!refusal && !db_->HasTable(table))
                refusal = kMsgCorrupted;
        if (!refusal && !PagesOutsideMasksWhole())
            refusal = kMsgDamaged;
        if (!refusal) {
            mismatch = ForeignSchemaObject(ReadSchema(*db_), SchemaOfScript(FindResource("data/sql/structure.sql").str()));
            if (mismatch.Found())
                refusal = mismatch.redefined ? kMsgRedefined : kMsgForeignSchema;
        }
    } catch (const BDD_MyException::ErreurRequete& e) {
        refusal = e.Damaged() ? kMsgDamaged : kMsgCorrupted;
    } catch (const BDD_MyException::Erreur&) {
        refusal = kMsgCorrupted;
    }
    if (refusal) {
        tables_.reset();
        db_.reset();
        std::string text = prompter_.Translate(refusal);
        if (refusal == kMsgRedefined) {
            const std::size_t at = text.find("%s");
            if (at != std::string::npos)
                text.replace(at, 2, mismatch.name);
        }
        prompter_.Message(text, "Message");
        throw BDD_MyException::Erreur();
    }
    std::vector<std::pair<std::string, std::string>> misc;
    std::vector<VideoRow> video;
    bool ok = true;
    try {
        misc = tables_->misc.ReadAll();
        video = tables_->video.Read();
    } catch (const BDD_MyException::Erreur&) {
        ok = false;
    }
    if (ok && video.empty())
        ok = false;
    if (ok) {
        const VideoRow& v = video.front();
        ok = v.nbFrames >= 1 && v.nbFrames <= kMaxFrames && v.width >= 1 && v.width <= kMaxSide && v.height >= 1 &&
             v.height <= kMaxSide;
    }
    if (!ok) {
        tables_.reset();
        db_.reset();
        Report(kMsgCorrupted);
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
    videoPath_ = v.fullName;
    nbFrames = v.nbFrames;
    width = v.width;
    height = v.height;
    fileType = v.fileType;
    frameRate = static_cast<float>(v.frameRate);
    historyTop_ = historyCursor_ = 0;
}

Project::~Project()
{
    tables_.reset();
    db_.reset();
}

bool Project::PagesOutsideMasksWhole()
{
    // The loading reads every mask row and the masks' index whole, and refuses the file
    // when one of their pages is damaged; a check of the whole file here would read it
    // all once more. What the loading does not read whole is checked: the schema with
    // the list of free pages, the other tables with their indexes, and the path to the
    // masks' last row.
    if (!db_->QuickCheck("sqlite_master"))
        return false;
    for (const char* table : {"VIDEO", "MISC", "VO", "HISTORY", "I_Frame"})
        if (db_->HasTable(table) && !db_->QuickCheck(table))
            return false;
    tables_->vop.MaxRowId();
    return true;
}

bool Project::Connect(const std::string& path, BDD_Connexion::Mode mode)
{
    tables_.reset();
    db_.reset();
    try {
        db_ = std::make_unique<BDD_Connexion>(path, mode);
    } catch (const BDD_MyException::Erreur&) {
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
    if (!IsWritableFile(filePath_))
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
    tables_.reset();
    db_.reset();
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

void Project::ReportDamaged()
{
    Report(kMsgDamaged);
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

void Project::ReportHeldRecords(const std::string& reason)
{
    writeFailure_ = reason;
    if (reportWriteFailures_ && !writeFailing_)
        ReportFileProblem(reason, kMsgChangesKept);
    writeFailing_ = true;
}

bool Project::JournalHeld() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return !held_.empty();
}

std::string Project::WriteFailure() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return writeFailure_;
}

void Project::ReportWriteFailures(bool on)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    reportWriteFailures_ = on;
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
    if (!tables_)
        throw BDD_MyException::ErreurRequete("no connection");
    tables_->video.SetFullName(path);
    videoPath_ = path;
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
        return tables_->vo.MaxId();
    } catch (const BDD_MyException::Erreur&) {
        ReportFileProblem();
        return 0;
    }
}

// ---------------------------------------------------------------- journal writes

int Project::CutPosition() const
{
    // An odd cursor c leaves the pair (c, c + 1) unapplied: cut below it.
    return historyCursor_ % 2 == 0 ? historyCursor_ : historyCursor_ - 1;
}

int Project::CutTail()
{
    const int keep = CutPosition();
    if (keep < historyTop_) {
        tables_->history.DeleteAbove(keep);
        tables_->misc.Delete(kJournalPositionKey);
    }
    return keep;
}

int Project::LastRowType()
{
    if (historyTop_ == 0)
        return -1;
    if (lastRowType_ < 0 && !held_.empty())
        lastRowType_ = held_.back().type;
    if (lastRowType_ < 0) {
        HistoryRow row;
        if (tables_->history.Read(historyTop_, row))
            lastRowType_ = row.type;
    }
    return lastRowType_;
}

int Project::RowType(int id)
{
    if (id == historyTop_)
        return LastRowType();
    HistoryRow row;
    return id > 0 && tables_->history.Read(id, row) ? row.type : -1;
}

void Project::DropRedoTail()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!tables_ || !CutUndoneTail())
        ReportFileProblem();
}

bool Project::CutUndoneTail()
{
    const int keep = CutPosition();
    if (keep >= historyTop_)
        return true;
    try {
        Transaction tx(*db_);
        CutTail();
        tx.Commit();
    } catch (const BDD_MyException::Erreur&) {
        return false;
    }
    historyTop_ = historyCursor_ = keep;
    lastRowType_ = -1;
    return true;
}

void Project::InsertHeldRecords()
{
    // Rows above the first waiting one are an undone tail the file kept when the record
    // that cut it could not be written.
    tables_->history.DeleteAbove(held_.front().id - 1);
    tables_->misc.Delete(kJournalPositionKey);
    for (const HistoryRow& row : held_)
        tables_->history.Insert(row);
}

bool Project::WriteHeldRecords()
{
    if (held_.empty())
        return true;
    if (!tables_ || batchDepth_ > 0)
        return false;
    try {
        Transaction tx(*db_);
        InsertHeldRecords();
        tx.Commit();
    } catch (const BDD_MyException::Erreur& e) {
        writeFailure_ = BDD_MyException::FailureReason(e);
        return false;
    }
    held_.clear();
    writeFailing_ = false;
    return true;
}

void Project::WritePair(RecordPair rows)
{
    HistoryRow& undo = rows.undo;
    HistoryRow& redo = rows.redo;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!tables_) {
        ReportFileProblem();
        return;
    }
    // While records wait, the cursor is at the top: nothing to cut.
    const int cut = held_.empty() ? CutPosition() : historyTop_;
    int top = cut;
    // The first record of a marked action keeps the undone actions it cuts off, so that a
    // take-back can put them back.
    std::vector<HistoryRow> cutRows;
    std::vector<HistoryRow> added;
    try {
        if (mark_.set && !mark_.tailKept && cut < historyTop_)
            cutRows = tables_->history.ReadAbove(cut);
        // The separator of the step opened last goes in with its first record, so a
        // tracked frame costs one write and a step that records nothing leaves none; a
        // journal cut just after a separator already has it.
        if (stepPending_ && RowType(top) != HISTORY_SEPARATOR) {
            HistoryRow sep = JournalRow(HISTORY_SEPARATOR, 0);
            sep.id = top + 1;
            added.push_back(sep);
            sep.id = top + 2;
            added.push_back(sep);
            top += 2;
        }
    } catch (const BDD_MyException::Erreur&) {
        ReportFileProblem();
        return;
    }
    undo.id = top + 1;
    redo.id = top + 2;
    added.push_back(std::move(undo));
    added.push_back(std::move(redo));
    const int lastType = added.back().type;

    if (held_.empty()) {
        try {
            Transaction tx(*db_);
            CutTail();
            for (const HistoryRow& row : added)
                tables_->history.Insert(row);
            tx.Commit();
            if (batchDepth_ > 0)
                batchRows_.insert(batchRows_.end(), added.begin(), added.end());
            else
                writeFailing_ = false;
            added.clear();
        } catch (const BDD_MyException::Erreur& e) {
            // The file cannot take the record: it waits in memory with what the open batch
            // wrote before it (that goes back with the batch), and the user is told once.
            held_ = std::move(batchRows_);
            batchRows_.clear();
            held_.insert(held_.end(), added.begin(), added.end());
            added.clear();
            ReportHeldRecords(BDD_MyException::FailureReason(e));
        }
    } else {
        // Records already wait: this one joins them, and all go in once the file takes
        // them again (outside a batch: a batch's records go together at its end).
        held_.insert(held_.end(), added.begin(), added.end());
        WriteHeldRecords();
    }
    if (mark_.set) {
        mark_.written = true;
        if (!cutRows.empty()) {
            mark_.tailKept = true;
            mark_.cut = cut;
            mark_.tail = std::move(cutRows);
        }
    }
    stepPending_ = false;
    historyTop_ = historyCursor_ = top + 2;
    lastRowType_ = lastType;
    saved_ = false;
}

void Project::BeginBatch()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!tables_)
        return;
    // Records that wait go in first, on their own, so the batch is written as one.
    if (batchDepth_ == 0)
        WriteHeldRecords();
    try {
        db_->Begin();
        if (batchDepth_++ == 0)
            batchRows_.clear();
    } catch (const BDD_MyException::Erreur&) {
        ReportFileProblem();
    }
}

void Project::EndBatch()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (batchDepth_ == 0 || !tables_)
        return;
    --batchDepth_;
    try {
        db_->Commit();
        if (batchDepth_ == 0 && !batchRows_.empty())
            writeFailing_ = false;
    } catch (const BDD_MyException::Erreur& e) {
        // Nothing of the batch reached the file: its records wait in memory (a record the
        // batch could not write has put them there already and was reported).
        if (batchDepth_ == 0 && !batchRows_.empty()) {
            const bool first = held_.empty();
            held_.insert(held_.begin(), batchRows_.begin(), batchRows_.end());
            batchRows_.clear();
            if (first)
                ReportHeldRecords(BDD_MyException::FailureReason(e));
        }
    }
    if (batchDepth_ == 0)
        batchRows_.clear();
}

void Project::DropMark()
{
    mark_ = ActionMark{};
}

void Project::MarkPosition()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    DropMark();
    mark_.set = tables_ && batchDepth_ == 0;
    mark_.top = historyTop_;
    mark_.cursor = historyCursor_;
    mark_.saved = saved_;
    mark_.stepPending = stepPending_;
}

void Project::TakeBackToMark()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const ActionMark mark = std::move(mark_);
    DropMark();
    // Only records written since the mark, with no undo or redo between, can go.
    if (!mark.set || !mark.written || !tables_ || batchDepth_ != 0 || historyCursor_ != historyTop_)
        return;
    if (mark.tailKept && !held_.empty() && held_.front().id == mark.cut + 1) {
        // Nothing of the action reached the file, which still holds the undone actions
        // and the undo position as they were: only what waits in memory goes.
        held_.clear();
    } else {
        // Those in the file go from it, and the undone actions the first record cut off
        // come back with the undo position; those waiting in memory above go too.
        const int keep = mark.tailKept ? mark.cut : mark.top;
        const int fileTop = held_.empty() ? historyTop_ : held_.front().id - 1;
        if (fileTop > keep || mark.tailKept) {
            try {
                Transaction tx(*db_);
                tables_->history.DeleteAbove(keep);
                for (const HistoryRow& row : mark.tail)
                    tables_->history.Insert(row);
                if (mark.cursor == mark.top)
                    tables_->misc.Delete(kJournalPositionKey);
                else
                    tables_->misc.Set(kJournalPositionKey, std::to_string(mark.cursor));
                tx.Commit();
            } catch (const BDD_MyException::Erreur&) {
                ReportFileProblem();
                return;
            }
        }
        while (!held_.empty() && held_.back().id > keep)
            held_.pop_back();
    }
    historyTop_ = mark.top;
    historyCursor_ = mark.cursor;
    lastRowType_ = -1;
    stepPending_ = mark.stepPending;
    saved_ = mark.saved;
}

void Project::NewUndoStep()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    DropMark();
    if (!tables_) {
        ReportFileProblem();
        return;
    }
    // Nothing is written or cut yet: the first record of the step cuts the undone
    // actions and writes the separator, so an action that records nothing leaves the
    // journal, and what can be redone, as they were.
    stepPending_ = true;
}

void Project::RecordLayerCreated(int id, const std::string& name, int colourRgb, int depth)
{
    WritePair(LayerCreatedRecord::Rows(id, name, colourRgb, depth));
}

void Project::RecordLayerDeleted(int id, int depth)
{
    WritePair(LayerDeletedRecord::Rows(id, depth));
}

void Project::RecordMaskCreated(int id, int frame)
{
    WritePair(MaskCreatedRecord::Rows(id, frame));
}

void Project::RecordMaskDeleted(int id, int frame, int count, const std::string& vertexText, bool groupedBefore,
                                bool groupedAfter)
{
    WritePair(MaskDeletedRecord::Rows(id, frame, count, vertexText, groupedBefore, groupedAfter));
}

void Project::RecordMaskChanged(int id, int frame, int oldCount, const std::string& oldText, int newCount,
                                const std::string& newText, bool groupedBefore, bool groupedAfter)
{
    WritePair(MaskChangedRecord::Rows(id, frame, oldCount, oldText, newCount, newText, groupedBefore, groupedAfter));
}

void Project::RecordInterpolation(int id, int frame, int first, int last, bool created, bool groupedBefore,
                                  bool groupedAfter)
{
    WritePair(InterpolationRecord::Rows(id, frame, first, last, created, groupedBefore, groupedAfter));
}

void Project::RecordName(int id, const std::string& oldText, const std::string& newText)
{
    WritePair(TextRecord::Rows(HISTORY_NAME, id, oldText, newText));
}

void Project::RecordDescription(int id, const std::string& oldText, const std::string& newText)
{
    WritePair(TextRecord::Rows(HISTORY_DESCRIPTION, id, oldText, newText));
}

void Project::RecordUrl(int id, const std::string& oldText, const std::string& newText)
{
    WritePair(TextRecord::Rows(HISTORY_URL, id, oldText, newText));
}

void Project::RecordEffects(int id, const std::string& oldText, const std::string& newText)
{
    WritePair(TextRecord::Rows(HISTORY_EFFECTS, id, oldText, newText));
}

void Project::RecordThumbnail(int id, const std::uint8_t* oldRgb, const std::uint8_t* newRgb)
{
    WritePair(ThumbnailRecord::Rows(id, oldRgb, newRgb));
}

void Project::RecordFlags(int id, bool oldHidden, bool oldLocked, bool newHidden, bool newLocked)
{
    WritePair(FlagsRecord::Rows(id, oldHidden, oldLocked, newHidden, newLocked));
}

void Project::RecordColour(int id, int oldRgb, int newRgb)
{
    WritePair(ColourRecord::Rows(id, oldRgb, newRgb));
}

void Project::RecordDepthSwap(int id, int depth, int otherId, int otherDepth)
{
    WritePair(DepthSwapRecord::Rows(id, depth, otherId, otherDepth));
}

void Project::ClearHistory()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    DropMark();
    if (!tables_) {
        ReportFileProblem();
        return;
    }
    try {
        EmptyJournal(*db_, tables_->history, tables_->misc);
    } catch (const BDD_MyException::Erreur&) {
        ReportFileProblem();
        return;
    }
    held_.clear();
    historyTop_ = historyCursor_ = 0;
    lastRowType_ = -1;
    stepPending_ = false;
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
    if (fileTrouble_ != FileTrouble::None)
        return false;
    const std::string versionBefore = storedVersion_;
    const bool at180Before = versionAtLeast180_;
    bool skipped = false;
    try {
        Transaction tx(*db_);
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
        tx.Commit();
    } catch (const BDD_MyException::Erreur& e) {
        storedVersion_ = versionBefore;
        versionAtLeast180_ = at180Before;
        if (reportFailure)
            ReportFileProblem(BDD_MyException::FailureReason(e), kMsgNotSaved);
        return false;
    }
    held_.clear();
    writeFailing_ = false;
    historyTop_ = historyCursor_ = 0;
    lastRowType_ = -1;
    stepPending_ = false;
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
        return false;
    }
    saved_ = true;
    return true;
}

bool Project::Commit(const ProjectSettings& settings)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return CommitLocked(settings);
}

bool Project::StoreSettings(const ProjectSettings& settings)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!tables_)
        return false;
    try {
        Transaction tx(*db_);
        for (const SettingKey& k : SettingKeys())
            tables_->misc.Set(k.key, SettingValue(settings, k));
        tx.Commit();
    } catch (const BDD_MyException::Erreur&) {
        return false;
    }
    storedSettings_ = settings;
    return true;
}

bool Project::RecoverJournal()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!tables_) {
        ReportFileProblem();
        return false;
    }
    // A journal is applied on the rollback journal, so that a failure leaves the file as
    // it was; the write-ahead log is used from then on.
    int top = 0;
    int cursor = 0;
    try {
        top = tables_->history.MaxId();
        if (top < 1) {
            db_->UseWriteAheadLog();
            return true;
        }
        cursor = top;
        // The undo position the stopped program had, when it had undone actions.
        std::string stored;
        if (tables_->misc.Get(kJournalPositionKey, stored) && !stored.empty() && stored.size() < 10 &&
            stored.find_first_not_of("0123456789") == std::string::npos) {
            const int position = ParseInt(stored);
            if (position <= top)
                cursor = position;
        }
    } catch (const BDD_MyException::Erreur&) {
        ReportFileProblem();
        return false;
    }
    historyTop_ = top;
    historyCursor_ = cursor;
    lastRowType_ = -1;
    if (CommitLocked(storedSettings_, CommitKind::Recovery)) {
        db_->UseWriteAheadLog();
        return true;
    }
    historyTop_ = historyCursor_ = 0;
    lastRowType_ = -1;
    stepPending_ = false;
    // A journal that can never be applied must not keep the project from opening for
    // good: the user may drop it and open the last save instead.
    if (prompter_.Question(prompter_.Translate(kMsgRecoveryChoice), "", false) == Prompter::Answer::Yes) {
        try {
            EmptyJournal(*db_, tables_->history, tables_->misc);
            db_->UseWriteAheadLog();
            return true;
        } catch (const BDD_MyException::Erreur&) {
            Report(kMsgRecoveryFailed);
        }
    }
    // Otherwise the rows stay in the file for a later try; none of them is reachable
    // from here.
    recoveryFailed_ = true;
    return false;
}

bool Project::SaveAs(const ProjectSettings& settings, const std::string& /*from: the open file*/,
                     const std::string& to)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!tables_) {
        Report(kMsgSaveAsFailed);
        return false;
    }
    struct stat target {};
    if (::stat(to.c_str(), &target) == 0 && target.st_dev == fileDevice_ && target.st_ino == fileInode_) {
        // The open file itself: a save.
        if (CommitLocked(settings))
            return true;
        if (fileTrouble_ != FileTrouble::None)
            Report(kMsgSaveAsFailed);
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
    const bool wasSaved = saved_, wasPending = stepPending_;
    const std::vector<HistoryRow> held = held_;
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
    };

    removePart();
    try {
        BDD_Connexion copy(part, BDD_Connexion::Mode::CreateNew);
        original->CopyTo(copy);
        if (!copy.Close())
            throw BDD_MyException::ErreurRequete("the copy keeps a log");
    } catch (const BDD_MyException::Erreur&) {
        Report(kMsgSaveAsFailed);
        backToOriginal();
        return false;
    }
    // Save into the copy, then put it in place in one rename.
    if (!Reconnect(part)) {
        Report(kMsgSaveAsFailed);
        backToOriginal();
        return false;
    }
    if (!CommitLocked(settings)) {  // a failing statement is reported by the commit
        if (fileTrouble_ != FileTrouble::None)
            Report(kMsgSaveAsFailed);
        backToOriginal();
        return false;
    }
    tables_.reset();
    std::error_code ec;
    if (db_->Close())
        fs::rename(part, to, ec);
    else
        ec = std::make_error_code(std::errc::io_error);
    db_.reset();
    if (ec) {
        Report(kMsgSaveAsFailed);
        backToOriginal();
        return false;
    }
    // The unsaved work now lives in the new file; the original, when it is still there to
    // be written, keeps its last save only.
    if (originalTrouble == FileTrouble::None) {
        try {
            EmptyJournal(*original, originalTables->history, originalTables->misc);
        } catch (const BDD_MyException::Erreur&) {
        }
    }
    originalTables.reset();
    original->Close();
    original.reset();
    if (!Reconnect(to)) {
        Report(kMsgCannotConnect);
        return false;
    }
    path_ = to;
    saved_ = true;
    fileTrouble_ = FileTrouble::None;
    return true;
}

}
