// How the open project waits for another program's lock: while it opens, within the
// opening's notice and its limit; once open, an edit not at all (its records wait in
// memory), and anything else in a notice the user may stop. A stop holds for the rest
// of the write under way, whatever phase of it meets the lock next.

#include "project/Project.h"
#include "project/ProjectTexts.h"

namespace ombrelix {

namespace {

const char* const kMsgWaitingForLock = "Waiting for another program to release the project file...";

}

LockWait Project::ProjectLockWait()
{
    return LockWait{
        [this] {
            if (opening_)
                return !lockGoingOn_ || lockGoingOn_();
            if (patience_ != Patience::Shown)
                return true;
            if (!lockWaitStopped_ && !prompter_.KeepWaiting()) {
                // Nor does the window's own wait for held records start by itself after it.
                lockWaitStopped_ = true;
                lockWaitPending_ = false;
            }
            return !lockWaitStopped_;
        },
        [this](bool waiting) { ShowLockWait(waiting); },
        [this] {
            if (opening_)
                return LockWaitLimit();
            if (patience_ == Patience::None)
                return std::chrono::milliseconds(0);
            // A wait the user can stop lasts until the lock goes or the user stops it.
            return prompter_.WaitsCanBeStopped() ? std::chrono::milliseconds(std::chrono::hours(24 * 366))
                                                 : LockWaitLimit();
        }};
}

void Project::AskedAnew()
{
    lockWaitStopped_ = false;
}

void Project::ShowLockWait(bool waiting)
{
    if (waiting && lockNotice_ == WaitNotice::None) {
        // While the project opens, the opening's notice says it (and closing the window
        // stops it); once open, a notice of its own with a button that stops it, unless
        // the user stopped the write's wait already.
        if (opening_) {
            lockNotice_ = WaitNotice::Busy;
            prompter_.Busy(prompter_.Translate(kMsgWaitingForLock));
        } else if (patience_ == Patience::Shown && !lockWaitStopped_) {
            lockNotice_ = WaitNotice::Stoppable;
            prompter_.Waiting(prompter_.Translate(kMsgWaitingForLock));
        }
    } else if (!waiting && lockNotice_ != WaitNotice::None) {
        if (lockNotice_ == WaitNotice::Busy)
            prompter_.Busy(noticeText_);
        else
            prompter_.Waiting(std::string());
        lockNotice_ = WaitNotice::None;
    }
}

std::string Project::ReasonOf(const BDD_MyException::Erreur& failure)
{
    if (BDD_MyException::LockedElsewhere(failure))
        return prompter_.Translate(kMsgLockedElsewhere);
    return BDD_MyException::FailureReason(failure);
}

bool Project::TellLockFailure(const BDD_MyException::Erreur& failure)
{
    if (!BDD_MyException::LockedElsewhere(failure))
        return false;
    if (!BDD_MyException::WaitStopped(failure) && !refusalReported_) {
        refusalReported_ = true;
        ReportFileProblem(prompter_.Translate(kMsgLockedElsewhere), kMsgNotOpened);
    }
    return true;
}

}
