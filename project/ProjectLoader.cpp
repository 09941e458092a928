// Project::Load: the project file into the layer model.

#include "project/Project.h"

#include "model/VOManager.h"
#include "project/MaskBatchParser.h"
#include "project/ProjectTexts.h"
#include "project/WholeFileCheck.h"
#include "geometry/LayerBuffer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <thread>
#include <unordered_map>

// What the program makes from a mask must be what it accepts when it reads a file.
static_assert(ombrelix::kMaxMaskVertices == VertexList::kMaxVertices, "stored polygons and read polygons share one limit");

namespace ombrelix {

namespace {

const char* const kMsgNoListing = "Problem when getting layer";
const char* const kMsgNoLayer = "There was a problem with this project. It can't be open, sorry";
const char* const kMsgNoMasks = "Problem when getting layer masks";
const char* const kMsgResetFailed = "Problem when reseting the layer effects";
const char* const kMsgSkippedData = "Some masks or layers of the project file were not valid and were skipped";
const char* const kMsgVersion =
    "This project was created with a version earlier to 1.8.0.\nThe effects of the layers cannot be loaded "
    "properly.\nChoose Reset to reset all the effects (the effects will be lost but you will be able to reselect "
    "them).\nChoose Abort to abort loading the project (the project file will not be modified)";
const char* const kMsgLoading = "Loading project...";
const char* const kMsgNoMemory = "There is not enough memory to open this project";

// How far the rows read so far stand in the table, from 0 to 99 (100 is the end of the
// load): rows are read in the order of their ids.
int RowPercent(std::int64_t rowId, std::int64_t lastRowId)
{
    if (lastRowId <= 0 || rowId <= 0)
        return 0;
    return static_cast<int>(std::min(99.0, 100.0 * static_cast<double>(rowId) / static_cast<double>(lastRowId)));
}

bool IsDamage(const BDD_MyException::Erreur& e)
{
    const auto* failed = dynamic_cast<const BDD_MyException::ErreurRequete*>(&e);
    return failed && failed->Damaged();
}

// Rows read between two calls of the progress callback.
constexpr std::int64_t kRowsBetweenCalls = 256;

}

int Project::Load(VOManager* model, LayerBufferSet* buffers, const LayerLoadedFn& onLayer,
                  const LoadGoingOnFn& goingOn)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!model || !buffers || !tables_)
        return -1;
    // The notice is up from the start of the load to its end, whatever the way out.
    struct Notice {
        Prompter& prompter;
        explicit Notice(Prompter& p) : prompter(p) { prompter.Busy(prompter.Translate(kMsgLoading)); }
        ~Notice() { prompter.Busy(std::string()); }
    } notice(prompter_);
    // While it loads, a wait for another program's lock is said in the notice.
    opening_ = true;
    noticeText_ = prompter_.Translate(kMsgLoading);
    struct Opening {
        Project& project;
        ~Opening()
        {
            project.lockGoingOn_ = nullptr;
            project.opening_ = false;
            project.noticeText_.clear();
            project.lockNotice_ = WaitNotice::None;
        }
    } opening{*this};
    int loaded = -1;
    // A journal applied on the way is kept only by a load that ends.
    struct Recovery {
        Project& project;
        ~Recovery() { project.DropRecovery(); }
    } recovery{*this};
    try {
        loaded = LoadLocked(model, buffers, onLayer, goingOn);
    } catch (const std::bad_alloc&) {
        prompter_.Busy(std::string());
        Report(kMsgNoMemory);
        LeaveFileAsItIs();
        return -1;
    }
    if (loaded < 0) {
        // The load stops as soon as the whole-file check refuses the file: that is why.
        if (WholeFileRefused())
            ReportWholeFileVerdict();
        // A project that is not opened leaves its file as it found it: a connection
        // opened for writing on the way (to apply a journal) does not fold the log in.
        LeaveFileAsItIs();
    }
    return loaded;
}

bool Project::WholeFileRefused() const
{
    if (!check_)
        return false;
    const WholeFileCheck::Verdict verdict = check_->Peek();
    return verdict == WholeFileCheck::Verdict::Damaged || verdict == WholeFileCheck::Verdict::Unreadable ||
           verdict == WholeFileCheck::Verdict::Replaced;
}

bool Project::AwaitWholeFileCheck(const LoadGoingOnFn& goingOn, int percent)
{
    if (!check_)
        return true;  // made here
    // The check stays until the connection is closed (see WholeFileCheck).
    const WholeFileCheck::Verdict verdict = check_->Wait([&] {
        // The check may wait for another program's lock: the notice says so meanwhile.
        ShowLockWait(check_->WaitingForLock());
        return !goingOn || goingOn(percent);
    });
    ShowLockWait(false);
    if (verdict == WholeFileCheck::Verdict::Sound)
        return true;
    ReportWholeFileVerdict();
    return false;
}

void Project::ReportWholeFileVerdict()
{
    if (refusalReported_ || !check_)
        return;
    const WholeFileCheck::Verdict verdict = check_->Peek();
    if (verdict == WholeFileCheck::Verdict::Damaged) {
        ReportDamaged();
    } else if (verdict == WholeFileCheck::Verdict::Replaced) {
        refusalReported_ = true;
        ReportFileProblem(prompter_.Translate(kMsgChangedElsewhere), kMsgNotOpened);
    } else if (verdict == WholeFileCheck::Verdict::Unreadable && check_->Locked()) {
        refusalReported_ = true;
        ReportFileProblem(prompter_.Translate(kMsgLockedElsewhere), kMsgNotOpened);
    } else if (verdict == WholeFileCheck::Verdict::Unreadable) {
        refusalReported_ = true;
        // A disk without room for the index of the log a stopped program left beside the
        // file stops the reading before its changes are reached: the user is told what
        // the recovery would have told, that the file keeps them and room must be made.
        if (check_->NoSpace() && LeftLogBeside(path_))
            ReportRecoveryNoSpace(check_->Reason());
        else
            ReportFileProblem(check_->Reason(), kMsgNotOpened);
    }
}

bool Project::OpenForWriting()
{
    if (db_ && !db_->IsReadOnly())
        return true;
    // The file that was read, not another put in its place meanwhile. In the rollback
    // journal's mode the reader keeps holding it, so that no other program commits, until
    // the connection that writes holds it in its place (see ReleaseHold). In the log's
    // mode the reader keeps no writer out: its hold ends here, and a commit of another
    // program since it began refuses the file.
    const unsigned long long device = fileDevice_, inode = fileInode_;
    tables_.reset();
    if (db_ && db_->ReadHeld()) {
        if (db_->journalMode() == BDD_Connexion::JournalMode::WriteAheadLog) {
            if (!ReleaseHold()) {
                db_.reset();
                ReportFileProblem(prompter_.Translate(kMsgChangedElsewhere), kMsgNotOpened);
                return false;
            }
        } else {
            reader_ = std::move(db_);
        }
    }
    const bool connected = Connect(path_, BDD_Connexion::Mode::Existing);
    const int error = errno;
    if (!connected || fileDevice_ != device || fileInode_ != inode || db_->HasMoved()) {
        tables_.reset();
        db_.reset();
        reader_.reset();
        ReportFileProblem(connected ? prompter_.Translate(kMsgChangedElsewhere) : std::strerror(error ? error : EIO),
                          kMsgNotOpened);
        return false;
    }
    return true;
}

int Project::LoadLocked(VOManager* model, LayerBufferSet* buffers, const LayerLoadedFn& onLayer,
                        const LoadGoingOnFn& goingOn)
{
    int shownPercent = -1;
    // The load goes on while the window wants it and the whole-file check has found
    // nothing against the file.
    const LoadGoingOnFn goOn = [&](int percent) {
        if (percent != shownPercent) {
            shownPercent = percent;
            prompter_.Progress(percent);
        }
        return (!goingOn || goingOn(percent)) && !WholeFileRefused();
    };
    // A wait for another program's lock stops with the load.
    lockGoingOn_ = [&] { return goOn(std::max(shownPercent, 0)); };
    if (!goOn(0))
        return -1;
    // A file refused on the way is refused for its damage when it has any: what the load
    // met may be only a sign of it.
    const auto refuse = [&](const char* text) {
        if (AwaitWholeFileCheck(goOn, shownPercent))
            Report(text);
        return -1;
    };
    // The same with the reason of a failure; another program's lock is told as such, and
    // a wait for it that was stopped says nothing.
    const auto refuseFor = [&](const char* text, const BDD_MyException::Erreur& e) {
        if (BDD_MyException::WaitStopped(e))
            return -1;
        if (AwaitWholeFileCheck(goOn, shownPercent) && !TellLockFailure(e))
            prompter_.Message(prompter_.Translate(text) + "\n" + BDD_MyException::FailureReason(e) + "\n\n" +
                                  prompter_.Translate(kMsgNotOpened),
                              "Message");
        return -1;
    };

    // 1. A journal left by a program that stopped: applied up to its undo position, once
    // the whole file is judged sound (see RecoverJournal), in a transaction committed
    // only when the load has ended. One that cannot be applied stays in the file, which
    // is not opened.
    int journalTop = 0;
    try {
        journalTop = tables_->history.MaxId();
    } catch (const BDD_MyException::Erreur& e) {
        if (BDD_MyException::LockedElsewhere(e))
            return refuseFor(kMsgNoListing, e);
        // RecoverJournal reports it.
    }
    ApplyLeftJournal(goOn, true);
    if (recoveryFailed_)
        return -1;
    if (journalTop > 0)
        prompter_.Busy(prompter_.Translate(kMsgLoading));  // a question or a message of the recovery took it down
    // Masks are taken within the frames and the frame size of the model.
    const int frameWidth = model->GetWidth(), frameHeight = model->GetHeight();

    // 2. The layers, with or without the effects column.
    std::vector<LayerRow> layers;
    bool withEffects = true;
    try {
        tables_->video.ListLayers(layers);
    } catch (const BDD_MyException::Erreur& e) {
        if (IsDamage(e)) {
            ReportDamaged();
            return -1;
        }
        if (BDD_MyException::LockedElsewhere(e))
            return refuseFor(kMsgNoListing, e);
        withEffects = false;
        try {
            tables_->video.ListLayersWithoutEffects(layers);
        } catch (const BDD_MyException::Erreur& again) {
            if (BDD_MyException::LockedElsewhere(again))
                return refuseFor(kMsgNoListing, again);
            return refuse(kMsgNoListing);
        }
    }
    if (layers.empty())
        return refuse(kMsgNoLayer);

    bool loadEffects = versionAtLeast180_;
    bool asked = false;
    // Effects reset at the user's request: written once the whole file has been read,
    // so that a file refused or a load stopped on the way is left as it was.
    bool resetEffects = false;
    bool skipped = false;
    int loaded = 0;
    // The layers loaded, by id, in loading order, with the left keys their masks name.
    struct LoadedLayer {
        VO* layer;
        LayerBuffer* buffer;
        std::vector<int> leftKeys;
    };
    std::unordered_map<int, LoadedLayer> byId;
    std::vector<int> order;

    for (std::size_t index = 0; index < layers.size(); ++index) {
        const LayerRow& row = layers[index];
        // Layers come in depth order; their depths become 0 .. n-1 whatever the file says.
        VO* layer = row.id >= 0 ? model->AddLayer(row.id, loaded, false) : nullptr;
        if (!layer) {
            skipped = true;
            continue;
        }
        ++loaded;
        const int id = row.id;
        LayerBuffer* buffer = buffers->Add(id);
        model->SetLayerName(id, false, row.caption);
        model->SetLayerDescription(id, false, row.description);
        model->SetLayerUrl(id, false, row.url);

        if (withEffects) {
            if (!versionAtLeast180_ && !asked) {
                asked = true;
                // Nothing is asked about a file that is refused: its verdict comes first.
                if (!AwaitWholeFileCheck(goOn, shownPercent))
                    return -1;
                prompter_.Busy(std::string());
                const Prompter::Answer a = prompter_.Question(prompter_.Translate(kMsgVersion), "", false,
                                                              prompter_.Translate("Reset"),
                                                              prompter_.Translate("Abort"));
                if (a != Prompter::Answer::Yes)
                    return -1;
                prompter_.Busy(prompter_.Translate(kMsgLoading));
                resetEffects = true;
            }
            if (loadEffects) {
                model->SetLayerEffectSettings(id, false, row.effects);
                layer->ParseEffectSettingsText(row.effects);
            }
        }

        std::vector<std::uint8_t> rgb;
        if (DecodeThumbnailText(row.thumbnail, rgb)) {
            std::unique_ptr<std::uint8_t[]> thumb(new std::uint8_t[rgb.size()]);
            std::copy(rgb.begin(), rgb.end(), thumb.get());
            model->SetLayerThumbnail(id, std::move(thumb), false);
        } else if (!row.thumbnail.empty() && row.thumbnail.size() >= kThumbnailTextLength) {
            skipped = true;  // long enough but not a thumbnail text
        }
        model->SetLayerFlags(id, ParseInt(row.hidden) != 0, ParseInt(row.locked) != 0, false);
        const int rgbValue = static_cast<int>(row.rgb & 0xFFFFFF);
        model->SetLayerColour(id, (BlueOf(rgbValue) << 16) | (GreenOf(rgbValue) << 8) | RedOf(rgbValue), false);
        if (onLayer)
            onLayer(id);
        byId.emplace(id, LoadedLayer{layer, buffer, {}});
        order.push_back(id);
    }

    // The masks of every layer in one pass over the table. Each row's text is parsed by
    // worker threads while the next rows are read; the polygons come back in table order
    // and only this thread puts them into the model. The pass, with a read of the masks'
    // index, is also the check of their pages: a damaged one refuses the file.
    const int frameCount = model->GetFrameCount();
    const auto store = [&](const MaskBatchParser::Row& row, std::unique_ptr<VertexList> polygon) {
        LoadedLayer& owner = byId.at(row.layerId);
        if (!polygon || !model->AddStoredKeyMask(*owner.layer, row.frame, std::move(polygon))) {
            skipped = true;
            return;
        }
        if (row.leftKeyFrame)
            owner.leftKeys.push_back(row.frame);
    };
    const unsigned cores = std::thread::hardware_concurrency();
    MaskBatchParser parser(frameWidth, frameHeight, cores > 1 ? static_cast<int>(std::min(cores - 1, 4u)) : 0, store);
    std::int64_t visited = 0;
    std::int64_t lastRowId = 0;
    bool stopped = false;
    const auto visit = [&](const MaskRowView& m) {
        if (++visited % kRowsBetweenCalls == 0 && !goOn(RowPercent(m.rowId, lastRowId))) {
            stopped = true;
            return false;
        }
        if (m.vertexCount <= 0)
            return true;
        const auto found = byId.find(m.layerId);
        if (found == byId.end())
            return true;  // a row of no layer of the file
        if (m.timeCode < 0 || m.timeCode >= frameCount || m.vertexCount > kMaxMaskVertices) {
            skipped = true;
            return true;
        }
        parser.Add({m.layerId, m.timeCode, m.vertexCount, m.leftKeyFrame, found->second.buffer}, m.vertices);
        return true;
    };
    if (!order.empty()) {
        try {
            lastRowId = tables_->vop.MaxRowId();
        } catch (const BDD_MyException::Erreur& e) {
            if (IsDamage(e)) {
                ReportDamaged();
                return -1;
            }
            if (BDD_MyException::LockedElsewhere(e))
                return refuseFor(kMsgNoMasks, e);
            // Only the bar's steps need it; the rows are read all the same.
        }
        try {
            tables_->vop.ForEachMask(true, visit);
        } catch (const BDD_MyException::Erreur& e) {
            if (IsDamage(e)) {
                ReportDamaged();
                return -1;
            }
            // A table of the older program has no key-flag columns: its masks are read
            // without them. Any other failure refuses the file: a project shown with
            // masks missing would be taken for the whole, and saved so.
            bool older = false;
            if (visited == 0 && !BDD_MyException::LockedElsewhere(e)) {
                try {
                    older = !db_->HasColumn("VOP", "leftKeyFrame") || !db_->HasColumn("VOP", "rightKeyFrame");
                } catch (const BDD_MyException::Erreur&) {
                }
            }
            if (!older)
                return refuseFor(kMsgNoMasks, e);
            try {
                tables_->vop.ForEachMask(false, visit);
            } catch (const BDD_MyException::Erreur& again) {
                if (IsDamage(again)) {
                    ReportDamaged();
                    return -1;
                }
                return refuseFor(kMsgNoMasks, again);
            }
        }
        if (stopped)
            return -1;
        parser.Finish();
    }

    // Spans: from each left key to the next mask of the layer. The key flags are set by
    // the span itself, so a flag without a sound span leaves plain key masks.
    std::int64_t spans = 0;
    for (const int id : order) {
        std::vector<int>& leftKeys = byId.at(id).leftKeys;
        std::sort(leftKeys.begin(), leftKeys.end());
        for (const int f : leftKeys) {
            if (++spans % kRowsBetweenCalls == 0 && !goOn(99))
                return -1;
            VOP* key = model->GetMask(id, f);
            if (!key || key->interpolated)
                continue;
            const int r = model->NextMaskFrame(id, f);
            if (r < 0)
                continue;  // the last key mask starts no span
            if (!model->Interpolate(id, f + 1, f, r, false))
                skipped = true;
        }
    }

    // Shown as opened only once the whole file is judged sound, and written to only then,
    // unless the window was closed meanwhile.
    // The reader's hold on the file ends here: what was loaded must be what was checked.
    if (!AwaitWholeFileCheck(goOn, 99) || !goOn(100) || !OpenForWriting())
        return -1;
    if (!ReleaseHold()) {
        ReportFileProblem(prompter_.Translate(kMsgChangedElsewhere), kMsgNotOpened);
        return -1;
    }
    // Saved unless the journal's edits come back as unsaved work (see KeepRecoveryUnsaved)
    // or the changes of a recovery stay in the log (see FinishRecovery).
    saved_ = true;
    if (!KeepRecoveryUnsaved() && !FinishRecovery())
        return -1;
    db_->UseWriteAheadLog();
    if (resetEffects) {
        try {
            Transaction tx(*db_);
            tables_->vo.ClearEffects();
            tables_->misc.Update(kVersionKey, kProjectFileVersion);
            tx.Commit();
        } catch (const BDD_MyException::Erreur&) {
            Report(kMsgResetFailed);
        }
    }
    prompter_.Busy(std::string());
    if (skipped)
        Report(kMsgSkippedData);
    return loaded;
}

}
