/*
 * Carries out journal replay on the layer model alone, with no window involved. ModelReplayTarget
 * does the mask and thumbnail work directly on VOManager, building each new VertexList from
 * replayed points on the layer's work buffer. ModelCommandApplier then receives the command code
 * the replay chose and maps it to model calls. It counts each command it cannot apply in refused
 * and records the frame that mask and span commands move to in currentFrame.
 */
#include "project/ModelReplay.h"

#include "model/VOManager.h"
#include "geometry/LayerBuffer.h"

#include <algorithm>

namespace ombrelix {

namespace {

// Interleaves the points as x,y pairs, the layout the VertexList constructor reads: {(1,2),(3,4)}
// becomes {1,2,3,4}.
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

void ModelReplayTarget::RemoveMask(int id, int frame)
{
    model_.DeleteMask(id, frame, false, false, false);
}

bool ModelReplayTarget::AddKeyMask(int id, int frame, const std::vector<cv::Point2f>& points)
{
    // Refused when the layer is unknown or the frame already has a mask, so replaying a creation
    // twice never stacks two masks.
    if (!model_.FindLayer(id) || model_.GetMask(id, frame))
        return false;
    // A layer with no work buffer yet gets one here.
    LayerBuffer* buffer = buffers_.Find(id);
    if (!buffer)
        buffer = buffers_.Add(id);
    const std::vector<float> xy = Flatten(points);
    auto* polygon = new VertexList(buffer, xy.data(), static_cast<int>(points.size()));
    polygon->SetObjectId(id);
    // Succeeds only when the model hands back the added mask.
    return model_.AddKeyMask(id, frame, polygon, false) != nullptr;
}

VertexList* ModelReplayTarget::ReplacePolygon(int id, int frame, const std::vector<cv::Point2f>& points)
{
    VOP* mask = model_.GetMask(id, frame);
    // Missing masks and interpolated frames take no new polygon. Null goes back to the caller.
    if (!mask || mask->interpolated)
        return nullptr;
    // The new polygon keeps the buffer of the polygon it replaces, falling back to the layer's
    // buffer.
    LayerBuffer* buffer = mask->polygon ? mask->polygon->buffer : buffers_.Find(id);
    const std::vector<float> xy = Flatten(points);
    auto* polygon = new VertexList(buffer, xy.data(), static_cast<int>(points.size()));
    polygon->SetObjectId(id);
    mask->SetPolygon(polygon);
    return polygon;
}

void ModelReplayTarget::SetThumbnail(int id, const std::uint8_t* rgb)
{
    if (!model_.FindLayer(id))
        return;
    // A null rgb gives the model an empty pointer. Otherwise the model receives its own copy of
    // kThumbnailRgbSize bytes.
    std::unique_ptr<std::uint8_t[]> copy;
    if (rgb) {
        copy.reset(new std::uint8_t[kThumbnailRgbSize]);
        std::copy(rgb, rgb + kThumbnailRgbSize, copy.get());
    }
    model_.SetLayerThumbnail(id, std::move(copy), false);
}

std::string ModelReplayTarget::NewLayerEffectSettings() const
{
    // Built once, from a freshly constructed layer's effect settings, and returned by copy on
    // every call.
    static const std::string text = VO(1).effectSettings;
    return text;
}

bool ModelReplayTarget::HasLayer(int id) const
{
    return model_.FindLayer(id) != nullptr;
}

int ModelReplayTarget::FrameCount() const
{
    return model_.GetFrameCount();
}

void ModelCommandApplier::DispatchCommand(int code, FrameCommandData& data)
{
    const int id = data.layerId;
    switch (code) {
    case FRAMECMD_REDO_LAYER_CREATED:
    case FRAMECMD_UNDO_LAYER_DELETED: {
        // A layer the model refuses to add is counted and gets no buffer.
        VO* layer = model_.AddLayer(id, data.depth, false);
        if (!layer) {
            ++refused;
            return;
        }
        buffers_.Add(id);
        // A re-created layer takes back the name and colour it was created with.
        if (code == FRAMECMD_REDO_LAYER_CREATED && !data.name.empty()) {
            model_.SetLayerName(id, false, data.name);
            // The colour is packed with red in the low byte: red 0x10, green 0x20, blue 0x30 gives
            // 0x302010.
            model_.SetLayerColour(id, (data.blue << 16) | (data.green << 8) | data.red, false);
        }
        return;
    }
    case FRAMECMD_UNDO_LAYER_CREATED:
    case FRAMECMD_REDO_LAYER_DELETED:
        if (!model_.FindLayer(id)) {
            ++refused;
            return;
        }
        model_.DeleteLayer(id, false);
        return;
    // The replay target already did the mask work. Only the current frame moves here.
    case FRAMECMD_REPLAY_MASK_CREATED:
    case FRAMECMD_REPLAY_MASK_DELETED:
    case FRAMECMD_REPLAY_POLYGON:
        currentFrame = data.frame;
        return;
    case FRAMECMD_REPLAY_NAME:
        model_.SetLayerName(id, false, data.name);
        return;
    case FRAMECMD_REPLAY_DESCRIPTION:
        model_.SetLayerDescription(id, false, data.description);
        return;
    case FRAMECMD_REPLAY_URL:
        model_.SetLayerUrl(id, false, data.url);
        return;
    // The thumbnail was set by the target during replay, so there is nothing to do.
    case FRAMECMD_REPLAY_THUMBNAIL:
        return;
    case FRAMECMD_REPLAY_FLAGS:
        model_.SetLayerFlags(id, data.hiddenChar != '0', data.lockedChar != '0', false);
        return;
    case FRAMECMD_REPLAY_COLOUR:
        model_.SetLayerColour(id, (data.blue << 16) | (data.green << 8) | data.red, false);
        return;
    case FRAMECMD_REPLAY_DEPTH_DOWN:
    case FRAMECMD_REPLAY_DEPTH_UP: {
        // -1 means there is no neighbouring layer to swap with. It is neither applied nor counted
        // as refused.
        if (data.otherLayerId == -1)
            return;
        VO* a = model_.FindLayer(id);
        VO* b = model_.FindLayer(data.otherLayerId);
        if (!a || !b) {
            ++refused;
            return;
        }
        model_.SwapDepths(id, a->depth, data.otherLayerId, b->depth, false, true);
        return;
    }
    case FRAMECMD_REPLAY_INTERPOLATION:
        currentFrame = data.frame;
        // The span is checked again: its first frame must be non-negative and come before its
        // last.
        if (data.spanFirst < 0 || data.spanFirst >= data.spanLast) {
            ++refused;
            return;
        }
        if (data.interpolationFlag == '1') {
            if (!model_.Interpolate(id, data.frame, data.spanFirst, data.spanLast, false))
                ++refused;
        } else {
            // Removal requires the first frame inside the span to be interpolated. For the span
            // 10..20, frame 11 is checked.
            if (!model_.IsInterpolated(id, data.spanFirst + 1)) {
                ++refused;
                return;
            }
            model_.RemoveInterpolation(id, data.spanFirst + 1, false);
        }
        return;
    case FRAMECMD_REPLAY_EFFECTS: {
        VO* layer = model_.FindLayer(id);
        if (!layer) {
            ++refused;
            return;
        }
        model_.SetLayerEffectSettings(id, false, data.effects);
        // The effects text is both stored on the model and parsed into the layer itself.
        layer->ParseEffectSettingsText(data.effects);
        return;
    }
    // Codes outside those handled above change nothing and are not counted.
    default:
        return;
    }
}

}
