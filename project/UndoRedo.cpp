// Project's undo and redo: walking the journal a whole action at a time and replaying
// its rows through their record kinds.

#include "project/Project.h"

#include "project/JournalRecordTable.h"

#include <algorithm>
#include <memory>

namespace ombrelix {

namespace {

// Ids the first read of a walk covers, and the most any read covers.
constexpr int kFirstStretch = 16;
constexpr int kLongestStretch = 4096;

const char* const kMsgNothingUndoneNow = "Nothing was undone.";
const char* const kMsgNothingRedoneNow = "Nothing was redone.";

}

bool Project::HoldJournalForWalk(bool undo, std::unique_ptr<Transaction>& held)
{
    if (!db_)
        return true;
    try {
        // The walk changes the window as it goes, and its position goes into the file
        // only with the commit: the whole file is held before anything moves, so that
        // no reader of another program can keep that commit from going through after the
        // window has changed.
        held = std::make_unique<Transaction>(*db_, Transaction::Hold::WholeFile);
    } catch (const BDD_MyException::Erreur& e) {
        ReportFileProblem(ReasonOf(e), undo ? kMsgNothingUndoneNow : kMsgNothingRedoneNow);
        return false;
    }
    return true;
}

void Project::EndWalk(std::unique_ptr<Transaction> held)
{
    if (!held)
        return;
    try {
        held->Commit();
    } catch (const BDD_MyException::Erreur& e) {
        ReportFileProblem(ReasonOf(e));
    }
}

// The rows read ahead live as long as one undo or redo.
class Project::WalkScope {
public:
    explicit WalkScope(Project& p) : project_(p)
    {
        project_.walk_ = WalkRows{};
        project_.walk_.active = true;
        project_.walk_.stretch = kFirstStretch;
    }
    ~WalkScope() { project_.walk_ = WalkRows{}; }
    WalkScope(const WalkScope&) = delete;
    WalkScope& operator=(const WalkScope&) = delete;

private:
    Project& project_;
};

bool Project::ReadJournalRow(int id, bool redo, HistoryRow& row)
{
    if (!walk_.active)
        return tables_->history.Read(id, row);
    const int offset = id - walk_.first;
    if (offset < 0 || offset >= walk_.count || offset % 2 != 0) {
        // The next stretch in the walking direction, starting at the row asked for.
        const int span = 2 * (walk_.stretch - 1);
        const int first = redo ? id : std::max(id - span, 2 - id % 2);
        const int last = redo ? std::max(id, std::min(id + span, historyTop_)) : id;
        std::vector<HistoryRow> read = tables_->history.ReadEveryOther(first, last);
        walk_.first = first;
        walk_.count = last - first + 1;
        walk_.rows.assign(static_cast<std::size_t>((walk_.count + 1) / 2), HistoryRow{});
        walk_.present.assign(walk_.rows.size(), false);
        for (HistoryRow& r : read) {
            const auto i = static_cast<std::size_t>((r.id - first) / 2);
            walk_.rows[i] = std::move(r);
            walk_.present[i] = true;
        }
        walk_.stretch = std::min(walk_.stretch * 4, kLongestStretch);
    }
    const auto i = static_cast<std::size_t>((id - walk_.first) / 2);
    if (!walk_.present[i])
        return false;
    row = walk_.rows[i];
    return true;
}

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
    AskedAnew();
    if (!CanWalkJournal(true))
        return false;
    // Read and stored under a hold of the whole file, taken first: a lock of another
    // program met on the way leaves everything as it was.
    std::unique_ptr<Transaction> held;
    if (!HoldJournalForWalk(true, held))
        return false;
    DropMark();
    replaySkipped_ = false;
    WalkScope walk(*this);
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
    EndWalk(std::move(held));
    if (replaySkipped_)
        ReportSkippedRecords();
    return true;
}

bool Project::Redo()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    AskedAnew();
    if (!CanWalkJournal(false))
        return false;
    // Read and stored under a hold of the whole file, taken first: a lock of another
    // program met on the way leaves everything as it was.
    std::unique_ptr<Transaction> held;
    if (!HoldJournalForWalk(false, held))
        return false;
    DropMark();
    replaySkipped_ = false;
    WalkScope walk(*this);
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
    EndWalk(std::move(held));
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
        if (!ReadJournalRow(historyCursor_, redo, row))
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
