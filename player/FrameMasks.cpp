#include "player/FrameMasks.h"

#include "model/VertexList.h"

namespace ombrelix {

bool FrameMaskSet::Load(FrameMaskSource& source, int frame, int selectedLayer)
{
    count_ = 0;
    selected_ = nullptr;
    scratch_.clear();
    source.GetFrameMasks(frame, scratch_);
    // Keep the top layers when the frame holds more masks than the set can.
    std::size_t first = 0;
    if (scratch_.size() > static_cast<std::size_t>(kCapacity))
        first = scratch_.size() - kCapacity;
    for (std::size_t k = first; k < scratch_.size(); ++k) {
        const FrameMaskEntry& entry = scratch_[k];
        VertexList* polygon = entry.polygon;
        if (!polygon)
            continue;
        const int id = polygon->GetObjectId();
        polygon->locked = source.IsLayerLocked(id);
        polygon->hidden = source.IsLayerHidden(id);
        if (!polygon->hidden)
            polygon->FillMask();
        polygon->SetColour(entry.red, entry.green, entry.blue);
        if (id == selectedLayer)
            selected_ = polygon;
        if (polygon->locked || polygon->hidden)
            polygon->DeselectAllVertices();
        masks_[static_cast<std::size_t>(count_++)] = polygon;
    }
    const bool changed = frame != lastFrame_;
    lastFrame_ = frame;
    return changed;
}

void FrameMaskSet::Reset()
{
    masks_.fill(nullptr);
    count_ = 0;
    selected_ = nullptr;
}

VertexList* FrameMaskSet::FindLayer(int id) const
{
    VertexList* found = nullptr;
    for (int i = 0; i < count_; ++i)
        if (masks_[static_cast<std::size_t>(i)]->GetObjectId() == id)
            found = masks_[static_cast<std::size_t>(i)];
    return found;
}

}
