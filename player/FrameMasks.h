#pragma once
#include <cstdint>
#include <vector>

class VertexList;

namespace ombrelix {

// One mask of a frame as the layer model hands it to the canvas: the polygon to show
// (a key mask's own list, or an interpolated mask's span work list already evaluated for
// the frame) and its layer's colour.
struct FrameMaskEntry {
    VertexList* polygon = nullptr;
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

// Where the canvas reads a frame's masks and its layers' flags.
class FrameMaskSource {
public:
    virtual ~FrameMaskSource() = default;
    // The masks of frame, deepest layer first, top layer last.
    virtual void GetFrameMasks(int frame, std::vector<FrameMaskEntry>& out) = 0;
    // Flags of layer id; an unknown id (and -1) counts as locked and hidden.
    virtual bool IsLayerLocked(int id) const = 0;
    virtual bool IsLayerHidden(int id) const = 0;
};

// Which layer the layer panel has selected (-1 for none).
class SelectedLayerSource {
public:
    virtual ~SelectedLayerSource() = default;
    virtual int GetSelectedObjectId() const = 0;
    // The time line's frame selection, ordered (both ends equal for a single frame).
    virtual void GetSelectionRange(int& first, int& last) const { first = last = 0; }
};

// The masks of the frame the canvas shows, in drawing order (deepest first), and the
// selected layer's mask among them: every layer's mask, however many layers there are.
class FrameMaskSet {
public:
    // Loads the masks of frame: each polygon takes its layer's colour, locked and hidden
    // flags (copied first, so a layer that was just shown again is filled from its own
    // polygon), gets its mask bitmap filled unless hidden, and loses its vertex
    // selection when its layer is locked or hidden. Returns true when frame differs from
    // the frame loaded before (the tools then drop their pending work).
    bool Load(FrameMaskSource& source, int frame, int selectedLayer);

    int Count() const { return static_cast<int>(masks_.size()); }
    VertexList* operator[](int i) const { return masks_[static_cast<std::size_t>(i)]; }
    VertexList* Selected() const { return selected_; }
    void ClearSelected() { selected_ = nullptr; }
    // Forgets every mask (the lists are the model's; nothing is freed).
    void Reset();
    int LastFrame() const { return lastFrame_; }
    // The mask of layer id, the last one if several; null when none.
    VertexList* FindLayer(int id) const;

private:
    std::vector<VertexList*> masks_;
    VertexList* selected_ = nullptr;
    int lastFrame_ = 0;
    std::vector<FrameMaskEntry> scratch_;
};

}
