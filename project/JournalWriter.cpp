// Project's journal writer: each change of the layer model becomes a pair of rows
// (undo, redo) in the HISTORY table, grouped into undo steps, in batches, and taken back
// when the action that wrote them is withdrawn.

#include "project/Project.h"

#include "project/JournalRecordTable.h"
#include "project/LayerPropertyRecords.h"
#include "project/LayerRecords.h"
#include "project/MaskRecords.h"

#include <utility>


namespace ombrelix {

namespace {

bool SameRow(const HistoryRow& a, const HistoryRow& b)
{
    return a.id == b.id && a.type == b.type && a.vo == b.vo && a.frame == b.frame && a.textField == b.textField &&
           a.integerField == b.integerField && a.integerField2 == b.integerField2 && a.blobField == b.blobField &&
           a.charField == b.charField && a.linkedRecord == b.linkedRecord;
}

// The last row of the journal in the file (id 0 when it has none).
HistoryRow JournalTop(BDD_HISTORY& history)
{
    HistoryRow row;
    const int top = history.MaxId();
    if (top <= 0 || !history.Read(top, row))
        return HistoryRow{};
    return row;
}

}

// Empties the journal of a file, with the undo position it kept, in one transaction.
void Project::EmptyJournal(BDD_Connexion& db, BDD_HISTORY& history, BDD_MISC& misc)
{
    Transaction tx(db);
    history.Clear();
    misc.Delete(kJournalPositionKey);
    tx.Commit();
}

bool Project::RemoveOwnJournal(BDD_Connexion& db, Tables& tables, const HistoryRow& top)
{
    if (top.id <= 0)
        return false;
    db.AllowOwnRowsRemoval();
    Transaction tx(db);
    // Read with the write lock held: what is compared is what is removed.
    if (!SameRow(JournalTop(tables.history), top))
        return false;
    tables.history.Clear();
    tables.misc.Delete(kJournalPositionKey);
    tx.Commit();
    return true;
}

bool Project::GiveUpJournalWrittenOver()
{
    try {
        RemoveOwnJournal(*db_, *tables_, fileJournalTop_);
    } catch (const BDD_MyException::Erreur& e) {
        // A file written past the engine, or one it finds damaged now, holds nothing it
        // can tell as ours; a lock or a full disk may pass, and the edits stay until then.
        if (!WrittenElsewhere(e) && BDD_MyException::MayPass(e)) {
            writeFailure_ = ReasonOf(e);
            return false;
        }
    }
    fileJournalTop_ = HistoryRow{};
    return true;
}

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
    HistoryRow fileTop;
    try {
        Transaction tx(*db_);
        CutTail();
        fileTop = JournalTop(tables_->history);
        tx.Commit();
    } catch (const BDD_MyException::Erreur&) {
        return false;
    }
    NoteJournalTop(fileTop);
    historyTop_ = historyCursor_ = keep;
    lastRowType_ = -1;
    return true;
}

void Project::WritePair(RecordPair rows)
{
    HistoryRow& undo = rows.undo;
    HistoryRow& redo = rows.redo;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // An edit is shown at once: another program's lock keeps its records in memory
    // rather than the window waiting (see AwaitHeldRecords).
    PatienceScope noWait(*this, Patience::None);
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

    // Records that waited for the file go in before a batch's first record, on their
    // own, so that the batch's records are then written as one.
    if (batchDepth_ > 0 && !batchRecorded_ && !held_.empty())
        WriteHeldRecords();
    const bool batchStarts = batchDepth_ > 0 && !batchRecorded_;
    batchRecorded_ = batchRecorded_ || batchDepth_ > 0;
    if (held_.empty()) {
        try {
            // A batch's transaction begins with its first record and ends with the batch:
            // its records reach the file together or not at all.
            if (batchStarts) {
                db_->Begin();
                batchOpen_ = true;
                batchRows_.clear();
            }
            Transaction tx(*db_);
            CutTail();
            for (const HistoryRow& row : added)
                tables_->history.Insert(row);
            tx.Commit();
            if (batchDepth_ > 0) {
                batchRows_.insert(batchRows_.end(), added.begin(), added.end());
            } else {
                writeFailing_ = false;
                NoteJournalTop(added.back());
            }
            added.clear();
        } catch (const BDD_MyException::Erreur& e) {
            // The file cannot take the record: it waits in memory with what the open batch
            // wrote before it (that goes back with the batch), and the user is told once.
            held_ = std::move(batchRows_);
            batchRows_.clear();
            held_.insert(held_.end(), added.begin(), added.end());
            added.clear();
            ReportHeldRecords(e);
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
    // Nothing is written yet: the batch's transaction begins with its first record (see
    // WritePair), so a batch that records nothing costs nothing.
    if (batchDepth_++ == 0) {
        batchRecorded_ = false;
        batchRows_.clear();
    }
}

void Project::EndBatch()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (batchDepth_ == 0 || --batchDepth_ > 0)
        return;
    batchRecorded_ = false;
    if (!std::exchange(batchOpen_, false) || !db_) {
        batchRows_.clear();
        return;
    }
    PatienceScope noWait(*this, Patience::None);
    try {
        db_->Commit();
        if (!batchRows_.empty()) {
            writeFailing_ = false;
            NoteJournalTop(batchRows_.back());
        }
    } catch (const BDD_MyException::Erreur& e) {
        // Nothing of the batch reached the file: its records wait in memory (a record the
        // batch could not write has put them there already and was reported).
        if (!batchRows_.empty()) {
            const bool first = held_.empty();
            held_.insert(held_.begin(), batchRows_.begin(), batchRows_.end());
            if (first)
                ReportHeldRecords(e);
        }
    }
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
    PatienceScope noWait(*this, Patience::None);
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
            HistoryRow journalTop;
            try {
                Transaction tx(*db_);
                tables_->history.DeleteAbove(keep);
                for (const HistoryRow& row : mark.tail)
                    tables_->history.Insert(row);
                if (mark.cursor == mark.top)
                    tables_->misc.Delete(kJournalPositionKey);
                else
                    tables_->misc.Set(kJournalPositionKey, std::to_string(mark.cursor));
                journalTop = JournalTop(tables_->history);
                tx.Commit();
            } catch (const BDD_MyException::Erreur&) {
                ReportFileProblem();
                return;
            }
            NoteJournalTop(journalTop);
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
    if (!DropUnsavedChanges())
        ReportFileProblem();
}

bool Project::DropUnsavedChanges()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    AskedAnew();
    DropMark();
    if (!tables_)
        return false;
    // A file another program wrote keeps what it did; only our journal rows leave it, so
    // that the edits given up do not come back at its next opening.
    if (db_->NoticeWriteElsewhere()) {
        if (!GiveUpJournalWrittenOver())
            return false;
        ForgetJournal();
        return true;
    }
    // A file made read-only while open keeps its bytes: the journal is emptied in the log
    // beside it, which its close does not fold in (see BDD_Connexion::Close).
    try {
        // A file whose journal is empty already is left alone: on a full disk even the
        // emptying of an empty table finds no room.
        std::string position;
        if (tables_->history.MaxId() > 0 || tables_->misc.Get(kJournalPositionKey, position))
            EmptyJournal(*db_, tables_->history, tables_->misc);
        fileJournalTop_ = HistoryRow{};
    } catch (const BDD_MyException::Erreur& e) {
        writeFailure_ = ReasonOf(e);
        return false;
    }
    // What waited for the file goes too: it follows the journal just emptied.
    ForgetJournal();
    return true;
}

void Project::ForgetJournal()
{
    held_.clear();
    writeFailing_ = false;
    historyTop_ = historyCursor_ = 0;
    lastRowType_ = -1;
    stepPending_ = false;
}

}
