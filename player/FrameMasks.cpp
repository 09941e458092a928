/*
 * Builds the canvas's list of mask polygons for one frame from a FrameMaskSource. Load replaces
 * the list, stamps each polygon with its layer's flags and colour, and remembers the selected
 * layer's polygon; FindLayer and Reset then work on that list.
 */
#include "player/FrameMasks.h"

#include "geometry/VertexList.h"

namespace ombrelix {

bool FrameMaskSet::Load(FrameMaskSource& source, int frame, int selectedLayer)
{
    masks_.clear();
    selected_ = nullptr;
    scratch_.clear();
    source.GetFrameMasks(frame, scratch_);
    masks_.reserve(scratch_.size());
    for (const FrameMaskEntry& entry : scratch_) {
        VertexList* polygon = entry.polygon;
        if (!polygon)
            continue;
        const int id = polygon->GetObjectId();
        // The flags are set before the fill, because a hidden layer's bitmap is left unfilled.
        polygon->locked = source.IsLayerLocked(id);
        polygon->hidden = source.IsLayerHidden(id);
        if (!polygon->hidden)
            polygon->FillMask();
        polygon->SetColour(entry.red, entry.green, entry.blue);
        if (id == selectedLayer)
            selected_ = polygon;
        if (polygon->locked || polygon->hidden)
            polygon->DeselectAllVertices();
        masks_.push_back(polygon);
    }
    // lastFrame_ starts at 0, so a first Load of frame 0 reports no change.
    const bool changed = frame != lastFrame_;
    lastFrame_ = frame;
    return changed;
}

void FrameMaskSet::Reset()
{
    masks_.clear();
    selected_ = nullptr;
}

VertexList* FrameMaskSet::FindLayer(int id) const
{
    VertexList* found = nullptr;
    for (VertexList* mask : masks_)
        if (mask->GetObjectId() == id)
            found = mask;
    return found;
}

}
