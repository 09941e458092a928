/*
 * Adapts the layer model to FrameMaskSource. Key masks give their own polygon, while interpolated
 * masks are evaluated for the frame and give their span's work list. Flag queries treat a missing
 * model or layer as locked and hidden.
 */
#include "player/ModelMaskSource.h"

#include "model/VOManager.h"

namespace ombrelix {

void ModelMaskSource::GetFrameMasks(int frame, std::vector<FrameMaskEntry>& out)
{
    out.clear();
    if (!model_)
        return;
    for (VOP* mask : model_->FrameMasks(frame)) {
        if (!mask)
            continue;
        VertexList* polygon = mask->polygon;
        if (mask->interpolated && mask->span) {
            mask->span->Evaluate(frame);
            polygon = mask->span->work;
        }
        if (!polygon)
            continue;
        FrameMaskEntry entry;
        entry.polygon = polygon;
        // A mask with no layer keeps the entry's default black colour.
        if (mask->vo) {
            entry.red = mask->vo->red;
            entry.green = mask->vo->green;
            entry.blue = mask->vo->blue;
        }
        out.push_back(entry);
    }
}

bool ModelMaskSource::IsLayerLocked(int id) const
{
    const VO* layer = model_ ? model_->FindLayer(id) : nullptr;
    return layer ? layer->locked : true;
}

bool ModelMaskSource::IsLayerHidden(int id) const
{
    const VO* layer = model_ ? model_->FindLayer(id) : nullptr;
    return layer ? layer->hidden : true;
}

}
