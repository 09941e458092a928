/*
 * Records what a press found, and later either puts that back into the layer model or checks
 * whether the model still matches it. Take or TakeCreated runs at the press. PutBack runs when a
 * drag is given up, and Unchanged compares vertex text. Forget resets the record to layer and
 * frame -1 with no points.
 */
#include "player/tools/DragOrigin.h"

#include "model/VOManager.h"
#include "geometry/VertexList.h"

namespace ombrelix {

void DragOrigin::Take(const VertexList* mask, int layer_, int frame_)
{
    layer = layer_;
    frame = frame_;
    hadMask = mask != nullptr;
    created = false;
    // A null mask leaves the points empty and hadMask false, so a later PutBack restores nothing.
    points = mask ? mask->ToPointArray() : std::vector<float>();
}

void DragOrigin::TakeCreated(int layer_, int frame_)
{
    Forget();
    layer = layer_;
    frame = frame_;
    hadMask = true;
    created = true;
}

void DragOrigin::Forget()
{
    layer = frame = -1;
    hadMask = created = false;
    points.clear();
}

DragOrigin::PutBackResult DragOrigin::PutBack(VOManager* model)
{
    PutBackResult result = PutBackResult::Nothing;
    // Only a key mask is touched: a missing or interpolated mask of that layer and frame gives
    // Nothing.
    const bool key = model && model->HasMask(layer, frame) && !model->IsInterpolated(layer, frame);
    VertexList* mask = key ? model->GetMaskPolygon(layer, frame) : nullptr;
    if (mask && created) {
        result = PutBackResult::MaskToDelete;
    } else if (mask && hadMask) {
        mask->Clear();
        // Points are read as (x, y) pairs; the i + 1 bound skips an odd trailing value.
        for (std::size_t i = 0; i + 1 < points.size(); i += 2)
            mask->Append(points[i], points[i + 1]);
        mask->FillMask();
        result = PutBackResult::Restored;
    }
    return result;
}

}

namespace ombrelix {

bool DragOrigin::Unchanged(const VOManager* model) const
{
    const VOP* now = model ? model->GetMask(layer, frame) : nullptr;
    if (!hadMask || created)
        return now == nullptr;
    // The comparison is by vertex text, so a polygon that was edited and brought back to the same
    // vertices counts as unchanged.
    return now && !now->interpolated && now->polygon && VertexText(*now->polygon) == VertexText(points);
}

}
