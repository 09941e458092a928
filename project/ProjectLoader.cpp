// Project::Load: the project file into the layer model.

#include "project/Project.h"

#include "model/VOManager.h"
#include "project/MaskBatchParser.h"
#include "geometry/LayerBuffer.h"

#include <algorithm>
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
    try {
        return LoadLocked(model, buffers, onLayer, goingOn);
    } catch (const std::bad_alloc&) {
        prompter_.Busy(std::string());
        Report(kMsgNoMemory);
        return -1;
    }
}

int Project::LoadLocked(VOManager* model, LayerBufferSet* buffers, const LayerLoadedFn& onLayer,
                        const LoadGoingOnFn& goingOn)
{
    int shownPercent = -1;
    const auto goOn = [&](int percent) {
        if (percent != shownPercent) {
            shownPercent = percent;
            prompter_.Progress(percent);
        }
        return !goingOn || goingOn(percent);
    };
    if (!goOn(0))
        return -1;

    // 1. A journal left by a program that stopped: applied up to its undo position. One
    // that cannot be applied stays in the file, which is not opened. The journal is
    // written into the tables before they are read, so the whole file is checked first:
    // a damaged file is refused before anything is written to it.
    int journalTop = 0;
    try {
        journalTop = tables_->history.MaxId();
    } catch (const BDD_MyException::Erreur&) {
        // RecoverJournal reports it.
    }
    if (journalTop > 0 && !db_->QuickCheck()) {
        ReportDamaged();
        return -1;
    }
    RecoverJournal();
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
        withEffects = false;
        try {
            tables_->video.ListLayersWithoutEffects(layers);
        } catch (const BDD_MyException::Erreur&) {
            Report(kMsgNoListing);
            return -1;
        }
    }
    if (layers.empty()) {
        Report(kMsgNoLayer);
        return -1;
    }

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
            if (!tables_->vop.ReadKeyIndex([&] { return goOn(0); }))
                return -1;
        } catch (const BDD_MyException::Erreur& e) {
            if (IsDamage(e)) {
                ReportDamaged();
                return -1;
            }
            // The index is not needed to load; the rows are read all the same.
        }
        try {
            tables_->vop.ForEachMask(true, visit);
        } catch (const BDD_MyException::Erreur& e) {
            if (IsDamage(e)) {
                ReportDamaged();
                return -1;
            }
            // A table of the older program has no key-flag columns; any other failure
            // leaves the masks read so far.
            bool failed = visited > 0;
            if (!failed) {
                try {
                    tables_->vop.ForEachMask(false, visit);
                } catch (const BDD_MyException::Erreur& again) {
                    if (IsDamage(again)) {
                        ReportDamaged();
                        return -1;
                    }
                    failed = true;
                }
            }
            if (failed)
                Report(kMsgNoMasks);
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
    saved_ = true;
    goOn(100);
    prompter_.Busy(std::string());
    if (skipped)
        Report(kMsgSkippedData);
    return loaded;
}

}
