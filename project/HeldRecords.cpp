// Journal records that the file could not take (a full disk, a failing device): they
// wait in memory, in order, and go into the file with the next write that succeeds.

#include "project/Project.h"

namespace ombrelix {

namespace {

const char* const kMsgChangesKept =
    "Your changes are kept in the window: they go into the project file when it can be written again, at the "
    "latest when you save.";
const char* const kMsgNothingUndone =
    "Nothing was undone: undoing needs your last changes in the project file, which cannot take them now. They "
    "stay in the window and go into the file as soon as it can be written again.";
const char* const kMsgNothingUndoneElsewhere =
    "Nothing was undone: another program changed the project file while it was open, and nothing more is written "
    "into it. Your work stays in the window: save it to keep it, in another file.";
const char* const kMsgNothingRedoneElsewhere =
    "Nothing was redone: another program changed the project file while it was open, and nothing more is written "
    "into it. Your work stays in the window: save it to keep it, in another file.";
const char* const kMsgElsewhereReason = "another program changed the project file while it was open";
const char* const kMsgLogLeftReason = "the log of the project file was deleted or replaced while it was open";
const char* const kMsgNothingRedone =
    "Nothing was redone: redoing needs your last changes in the project file, which cannot take them now. They "
    "stay in the window and go into the file as soon as it can be written again.";

}

std::string Project::ElsewhereReason()
{
    return prompter_.Translate(db_ && db_->LogLeft() ? kMsgLogLeftReason : kMsgElsewhereReason);
}

void Project::ReportHeldRecords(const BDD_MyException::Erreur& failure)
{
    const bool elsewhere = db_ && db_->WrittenElsewhere();
    writeFailure_ = elsewhere ? ElsewhereReason() : ReasonOf(failure);
    if (!elsewhere && BDD_MyException::LockedElsewhere(failure) && !writeFailing_) {
        // The window waits for the lock once the gesture is over; what follows is said
        // then, if anything is.
        lockWaitPending_ = true;
        writeFailing_ = true;
        return;
    }
    if (reportWriteFailures_ && !writeFailing_) {
        if (gestureUnderWay_)
            failureToTell_ = true;
        else
            TellHeldRecords();
    }
    writeFailing_ = true;
}

void Project::TellHeldRecords()
{
    if (db_ && db_->WrittenElsewhere())
        TellWrittenElsewhere();
    else
        ReportFileProblem(writeFailure_, kMsgChangesKept);
}

void Project::BeginGesture()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    gestureUnderWay_ = true;
}

void Project::EndGesture()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    gestureUnderWay_ = false;
    if (!failureToTell_)
        return;
    failureToTell_ = false;
    if (held_.empty()) {
        // The gesture was taken back, or the file took its records after all: nothing
        // waits, and nobody was told, so the next refusal is told.
        writeFailing_ = false;
        return;
    }
    TellHeldRecords();
}

bool Project::ChangedElsewhere() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return db_ && db_->WrittenElsewhere();
}

bool Project::LogLeft() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return db_ && db_->LogLeft();
}

bool Project::NoticeChangedElsewhere()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return db_ && db_->NoticeWriteElsewhere();
}

bool Project::JournalHeld() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return !held_.empty();
}

bool Project::LockWaitPending() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return lockWaitPending_ && !gestureUnderWay_ && batchDepth_ == 0;
}

bool Project::AwaitHeldRecords()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!lockWaitPending_ || gestureUnderWay_ || batchDepth_ > 0)
        return false;
    lockWaitPending_ = false;
    AskedAnew();
    if (held_.empty()) {
        writeFailing_ = false;   // taken back meanwhile, or written with a later edit
        return true;
    }
    if (WriteHeldRecords())
        return true;
    if (reportWriteFailures_)
        TellHeldRecords();
    return false;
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
    // The records of a batch under way go in with the batch, never some before the rest.
    if (!tables_ || (batchDepth_ > 0 && batchRecorded_))
        return false;
    try {
        Transaction tx(*db_);
        InsertHeldRecords();
        tx.Commit();
    } catch (const BDD_MyException::Erreur& e) {
        writeFailure_ = db_->WrittenElsewhere() ? ElsewhereReason() : ReasonOf(e);
        return false;
    }
    NoteJournalTop(held_.back());
    held_.clear();
    writeFailing_ = false;
    return true;
}

bool Project::CanWalkJournal(bool undo)
{
    // Undo and redo read the journal from the file: records waiting in memory go in
    // first. While the file cannot take them, the window keeps what it shows. A file
    // another program wrote holds no journal of ours to walk any more.
    if (db_ && db_->NoticeWriteElsewhere()) {
        if (db_->LogLeft()) {
            elsewhereTold_ = false;  // said again: the walk asked for did not happen
            TellWrittenElsewhere();
            return false;
        }
        elsewhereTold_ = true;  // this says it
        Report(undo ? kMsgNothingUndoneElsewhere : kMsgNothingRedoneElsewhere);
        return false;
    }
    if (WriteHeldRecords())
        return true;
    ReportFileProblem(writeFailure_, undo ? kMsgNothingUndone : kMsgNothingRedone);
    return false;
}

}
