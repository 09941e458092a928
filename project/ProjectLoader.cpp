// Project::Load: the project file into the layer model.

#include "project/Project.h"

#include "model/VOManager.h"
#include "tracking/LayerBuffer.h"

#include <new>
#include <set>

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

std::vector<float> Flatten(const std::vector<cv::Point2f>& points)
{
    std::vector<float> xy;
    xy.reserve(points.size() * 2);
    for (const cv::Point2f& p : points) {
        xy.push_back(p.x);
        xy.push_back(p.y);
    }
    return xy;
}

}

int Project::Load(VOManager* model, LayerBufferSet* buffers, const LayerLoadedFn& onLayer)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!model || !buffers || !tables_)
        return -1;
    try {
        return LoadLocked(model, buffers, onLayer);
    } catch (const std::bad_alloc&) {
        prompter_.Busy(std::string());
        Report(kMsgNoMemory);
        return -1;
    }
}

int Project::LoadLocked(VOManager* model, LayerBufferSet* buffers, const LayerLoadedFn& onLayer)
{
    // 1. A journal left by a program that stopped: applied up to its undo position. One
    // that cannot be applied stays in the file, which is not opened.
    RecoverJournal();
    if (recoveryFailed_)
        return -1;
    // Masks are taken within the frames and the frame size of the model.
    const int frameWidth = model->GetWidth(), frameHeight = model->GetHeight();

    // 2. The layers, with or without the effects column.
    std::vector<LayerRow> layers;
    bool withEffects = true;
    try {
        tables_->video.ListLayers(layers);
    } catch (const BDD_MyException::Erreur&) {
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

    prompter_.Busy(prompter_.Translate(kMsgLoading));
    bool loadEffects = versionAtLeast180_;
    bool asked = false;
    bool masksWithKeys = true;
    bool skipped = false;
    int loaded = 0;
    std::vector<MaskRow> masks;
    std::vector<cv::Point2f> points;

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
        buffers->Add(id);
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
                try {
                    Transaction tx(*db_);
                    tables_->vo.ClearEffects();
                    tables_->misc.Update(kVersionKey, kProjectFileVersion);
                    tx.Commit();
                } catch (const BDD_MyException::Erreur&) {
                    Report(kMsgResetFailed);
                }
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

        // Masks, read in one pass.
        masks.clear();
        bool listed = false;
        if (masksWithKeys) {
            try {
                tables_->vop.ListMasks(id, masks);
                listed = true;
            } catch (const BDD_MyException::Erreur&) {
                masksWithKeys = false;
            }
        }
        if (!listed) {
            try {
                tables_->vop.ListMasksWithoutKeys(id, masks);
                listed = true;
            } catch (const BDD_MyException::Erreur&) {
                Report(kMsgNoMasks);
            }
        }
        LayerBuffer* buffer = buffers->Find(id);
        std::set<int> leftKeys;
        for (const MaskRow& m : masks) {
            if (m.vertexCount <= 0)
                continue;
            if (m.timeCode < 0 || m.timeCode >= model->GetFrameCount() ||
                !ParseVertexText(m.vertices, m.vertexCount, points) ||
                !MaskPolygonWithinBounds(points, frameWidth, frameHeight)) {
                skipped = true;
                continue;
            }
            const std::vector<float> xy = Flatten(points);
            auto* polygon = new VertexList(buffer, xy.data(), m.vertexCount);
            polygon->SetObjectId(id);
            if (!model->AddKeyMask(id, m.timeCode, polygon, false)) {
                skipped = true;
                continue;
            }
            if (m.leftKeyFrame)
                leftKeys.insert(m.timeCode);
        }
        // Spans: from each left key to the next mask of the layer. The key flags are set
        // by the span itself, so a flag without a sound span leaves plain key masks.
        for (const int f : leftKeys) {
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

    saved_ = true;
    prompter_.Busy(std::string());
    if (skipped)
        Report(kMsgSkippedData);
    return loaded;
}

}
