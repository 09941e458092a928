// Project's undo and redo: walking the journal a whole action at a time and replaying
// its rows through their record kinds.

#include "project/Project.h"

#include "project/JournalRecordTable.h"

namespace ombrelix {

bool Project::CanUndo() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return historyCursor_ > 3;
}

bool Project::CanRedo() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return historyCursor_ < historyTop_;
}

void Project::StorePosition()
{
    if (!tables_)
        return;
    try {
        if (historyCursor_ == historyTop_)
            tables_->misc.Delete(kJournalPositionKey);
        else
            tables_->misc.Set(kJournalPositionKey, std::to_string(historyCursor_));
    } catch (const BDD_MyException::Erreur&) {
        ReportFileProblem();
    }
}

bool Project::Undo()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!CanWalkJournal())
        return false;
    DropMark();
    replaySkipped_ = false;
    auto step = [this](int c, int& next) {
        if (c % 2 == 0 && c > 1) {
            next = c - 1;
            return true;
        }
        if (c % 2 != 0 && c > 2) {
            next = c - 2;
            return true;
        }
        return false;
    };
    int next = 0;
    if (step(historyCursor_, next)) {
        historyCursor_ = next;
        ReplayHistoryRecord(false);
        while (step(historyCursor_, next)) {
            historyCursor_ = next;
            if (!ReplayHistoryRecord(false))
                break;
        }
    }
    StorePosition();
    if (replaySkipped_)
        ReportSkippedRecords();
    return true;
}

bool Project::Redo()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!CanWalkJournal())
        return false;
    DropMark();
    replaySkipped_ = false;
    auto step = [this](int c, int& next) {
        if (c % 2 == 0 && c < historyTop_ - 1) {
            next = c + 2;
            return true;
        }
        if (c % 2 != 0 && c < historyTop_) {
            next = c + 1;
            return true;
        }
        return false;
    };
    int next = 0;
    if (step(historyCursor_, next)) {
        historyCursor_ = next;
        ReplayHistoryRecord(true);
        while (step(historyCursor_, next)) {
            historyCursor_ = next;
            if (!ReplayHistoryRecord(true))
                break;
        }
    }
    // A walk that stopped at the separator of the next action (the cursor just past the
    // separator's pair) rests before that pair, where undoing the action rests too: one
    // state of the layer model always shows as one position.
    if (historyCursor_ % 2 != 0 && historyCursor_ > 3)
        historyCursor_ -= 3;
    StorePosition();
    if (replaySkipped_)
        ReportSkippedRecords();
    return true;
}

bool Project::ReplayHistoryRecord(bool redo)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    HistoryRow row;
    try {
        if (!tables_)
            throw BDD_MyException::ErreurRequete("no connection");
        if (!tables_->history.Read(historyCursor_, row))
            return false;
    } catch (const BDD_MyException::Erreur&) {
        ReportFileProblem();
        return false;
    }

    if (row.type == HISTORY_SEPARATOR) {
        // Undoing past the first action's separator rests at 0, where the journal of a
        // project just opened or saved stands: the state before every action shows one
        // position however it is reached.
        historyCursor_ += redo ? 1 : -1;
        if (historyCursor_ < 0)
            historyCursor_ = 0;
        if (historyCursor_ > historyTop_)
            historyCursor_ = historyTop_;
        return false;
    }
    const JournalRecord* kind = FindJournalRecord(row.type);
    // A row is replayed only on a layer that exists, except the rows that bring a layer
    // back; rows written by someone else get the checks a loaded file gets.
    if (replayTarget_ &&
        !(kind ? kind->LayersPresent(row, redo, *replayTarget_) : replayTarget_->HasLayer(row.vo))) {
        replaySkipped_ = true;
        return true;
    }
    if (!kind)
        return false;

    FrameCommandData data;
    data.layerId = row.vo;
    data.frame = row.frame;
    int code = -1;
    ReplayContext ctx;
    ctx.target = replayTarget_;
    ctx.frames = replayTarget_ ? replayTarget_->FrameCount() : nbFrames;
    ctx.width = width;
    ctx.height = height;
    const bool replayed = kind->Replay(row, redo, ctx, code, data);
    if (ctx.skipped)
        replaySkipped_ = true;
    if (!replayed)
        return false;
    if (code >= 0 && sink_)
        sink_->DispatchCommand(code, data);
    return true;
}

}
