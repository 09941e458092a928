#pragma once
// The layer model of an open project: its layers, each layer's masks per frame and the
// interpolation spans between key masks. Every change a user makes goes through it, and
// with journaling on it writes the records that let undo and redo restore the model
// exactly. Not thread-safe: one thread changes or reads it at a time.

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "model/ModelJournal.h"
#include "model/VO.h"

class LayerBufferSet;

namespace ombrelix {

struct LayerColour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

// Vertex text of a polygon: "x,y,x,y,..." with every coordinate truncated toward zero.
std::string VertexText(const VertexList& polygon);
std::string VertexText(const std::vector<float>& xy);

class VOManager {
public:
    VOManager(float fps, int frameCount, int width, int height, LayerBufferSet* buffers);
    ~VOManager();
    VOManager(const VOManager&) = delete;
    VOManager& operator=(const VOManager&) = delete;

    // The journal that records changes (not owned; null records nothing).
    void SetJournal(ModelJournal* journal) { project = journal; }
    ModelJournal* GetJournal() const { return project; }

    // Layer colours past the fixed table are drawn from this generator.
    void SeedColourGenerator(std::uint32_t seed) { colourRandom.seed(seed); }

    // --- Layers ----------------------------------------------------------------------
    // The layer with that id; null for -1 or an id that names no layer.
    VO* FindLayer(int id) const;
    // Id of the layer at that depth, -1 when none.
    int GetLayerAtDepth(int depth) const;
    int GetLayerCount() const { return static_cast<int>(layers.size()); }
    // Adds layer id at depth (clamped to 0 .. count), moving deeper layers down by
    // swaps. Null, changing nothing, for -1 or an id already in use.
    VO* AddLayer(int id, int depth, bool record);
    // Deletes the layer: moves it to the bottom by swaps, deletes its masks, journals its
    // attributes so that undo brings it back whole, then removes it.
    void DeleteLayer(int id, bool record);
    // Layer id takes otherDepth and otherId takes depth.
    void SwapDepths(int id, int depth, int otherId, int otherDepth, bool record, bool newStep);
    // A newly allocated array (free with delete[]) of every layer in list order; returns
    // the count. With no layer, *out is null.
    int GetLayers(VO*** out) const;
    std::vector<VO*> GetLayers() const;
    // The layer takes that depth and the layer that held it takes its old one; returns
    // that other layer or null. Not journaled.
    VO* MoveLayerToDepth(int id, int depth);
    // The first colour of the table no layer has, else a random one.
    LayerColour PickLayerColour();

    // --- Layer setters (with record: a new undo step, then the journal record) ----------
    void SetLayerName(int id, bool record, const std::string& text);
    void SetLayerDescription(int id, bool record, const std::string& text);
    void SetLayerUrl(int id, bool record, const std::string& text);
    // Stores the settings text only; the slots are set with VO::ParseEffectSettingsText.
    void SetLayerEffectSettings(int id, bool record, const std::string& text);
    // colour is 0x00BBGGRR (red in the low byte).
    void SetLayerColour(int id, int colour, bool record);
    void SetLayerFlags(int id, bool hidden, bool locked, bool record);
    // Always journaled.
    void SetLayerLocked(int id, bool locked);
    // Takes the kThumbnailBytes RGB buffer (allocated with new[]), or null to remove the
    // thumbnail; the journal gets the old and the new thumbnail.
    void SetLayerThumbnail(int id, std::uint8_t* rgb, bool record);
    void SetLayerThumbnail(int id, std::unique_ptr<std::uint8_t[]> rgb, bool record);

    // --- Layer getters (empty, null or zero for an unknown id) ---------------------------
    std::string GetLayerName(int id) const;
    std::string GetLayerDescription(int id) const;
    std::string GetLayerUrl(int id) const;
    std::string GetLayerEffectSettings(int id) const;
    const std::uint8_t* GetLayerThumbnail(int id) const;
    LayerColour GetLayerColour(int id) const;
    // Id -1 (and any unknown id) counts as locked.
    bool IsLayerLocked(int id) const;

    // --- Per-frame queries -------------------------------------------------------------
    VOP* GetMask(int id, int f) const;
    VertexList* GetMaskPolygon(int id, int f) const;
    bool HasMask(int id, int f) const;
    bool IsInterpolated(int id, int f) const;
    bool IsSpanStart(int id, int f) const;
    bool IsInSpan(int id, int f) const;
    // Largest frame below f, smallest above f, holding a mask; -1 when none.
    int PreviousMaskFrame(int id, int f) const;
    int NextMaskFrame(int id, int f) const;
    // First and last frame of first .. last holding a mask, each -1 when none.
    void GetMaskRange(int id, int first, int last, int& firstMask, int& lastMask) const;
    // Number of layers whose mask on f has a polygon; 0 outside the frame range.
    int CountFrameMasks(int f) const;
    // The masks with a polygon on f, their depth refreshed from their layers, bottom
    // layer first. GetFrameMasks allocates the array (free with delete[]); with none,
    // *out is null. FillFrameMasks writes into an array with room for every layer.
    int GetFrameMasks(VOP*** out, int f) const;
    int FillFrameMasks(VOP** out, int f) const;
    std::vector<VOP*> FrameMasks(int f) const;
    // Moves one mask within the stacking order of frame f.
    void SetMaskDepth(int id, int f, int depth);
    // Keeps a copy of a polygon taken before an edit; the next edit or deletion of that
    // polygon's mask journals it as the old polygon. Null forgets it.
    void RememberPolygon(const VertexList* polygon);
    // Whether an edit of this key polygon has changed nothing that a project file holds:
    // the remembered copy was taken from it and has its vertex text, and the polygon is
    // not that of a mask whose creation was journaled without its polygon yet.
    bool EditChangesNothing(const VertexList* polygon) const;

    // --- Masks and spans ---------------------------------------------------------------
    // New key mask on a free frame, owning polygon (taken in every case: when the layer
    // or frame is invalid or already holds a mask, the polygon is destroyed and null
    // returned).
    VOP* AddKeyMask(int id, int f, VertexList* polygon, bool record);
    // A key mask read from the project file, on a free frame of layer (never journaled).
    // Its depth is left to the per-frame queries, which set it from the layers' depths.
    // Null, with the polygon destroyed, when the frame is outside the media or taken.
    VOP* AddStoredKeyMask(VO& layer, int f, std::unique_ptr<VertexList> polygon);
    // New interpolated mask of span on a free frame.
    VOP* AddInterpolatedMask(int id, int f, KeyframeInterpolation* span);
    // Journals an edit of the key mask on f and rebuilds the spans it bounds. The polygon
    // is first brought within what a project file keeps (the stored band, at most
    // VertexList::kMaxVertices vertices). Nothing is journaled when the polygon was
    // remembered before the edit and its vertex text has not changed.
    void CommitMaskEdit(int id, int f, bool groupedBefore, bool groupedAfter);
    // Deletes the key mask on f, cutting or merging the spans it bounds. Nothing for a
    // locked layer, an empty frame or an interpolated mask (those go with their span).
    void DeleteMask(int id, int f, bool record, bool groupedBefore, bool groupedAfter);
    // Deletes every mask of first .. last as one journaled group: first the spans that
    // reach into the range, then the key masks.
    void DeleteMasks(int id, int first, int last);
    // Turns the interpolated mask on f into a key mask, splitting its span; returns its
    // polygon (null when f holds no interpolated mask).
    VertexList* MakeKeyMask(int id, int f);
    // Creates the span first .. last between two key masks with no mask between them;
    // null, changing nothing, when that does not hold.
    KeyframeInterpolation* Interpolate(int id, int f, int first, int last, bool record = false);
    // Removes the span holding the interpolated mask on f; the two keys stay.
    void RemoveInterpolation(int id, int f, bool record);

    // --- Media -------------------------------------------------------------------------
    int GetFrameCount() const { return frameCount; }
    float GetFps() const { return fps; }
    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    LayerBufferSet* GetBuffers() const { return buffers; }

    VO_List layers;                 // in creation order
    LayerBufferSet* buffers;        // not owned
    int frameCount;
    std::string videoName;
    std::string videoDir;
    float fps;
    int width;
    int height;
    ModelJournal* project = nullptr;

private:
    bool ValidFrame(int f) const { return f >= 0 && f < frameCount; }
    LayerBuffer* BufferOf(int id) const;
    void NewUndoStep();
    // Old side of a mask record for the polygon of (id, f): the remembered copy when it
    // was taken from that polygon, else the polygon itself. Consumes the remembered copy.
    void TakeOldPolygon(const VertexList* current, int& count, std::string& text);
    // Destroys the mask on f (its polygon too unless it is interpolated).
    void DestroyMask(VO& layer, int f);
    // Builds the span from L to R of a layer whose frames L+1 .. R-1 are free and fills
    // them with its interpolated masks; sets the key flags.
    KeyframeInterpolation* BuildSpan(VO& layer, int first, int last);
    // Destroys a span with its interpolated masks and clears its keys' flags.
    void DropSpan(VO& layer, KeyframeInterpolation* span);
    // The span that ends at f (on f - 1) or starts at f (on f + 1), or null.
    KeyframeInterpolation* SpanEndingAt(const VO& layer, int f) const;
    KeyframeInterpolation* SpanStartingAt(const VO& layer, int f) const;
    void DeleteMaskOf(VO& layer, int f, bool record, bool groupedBefore, bool groupedAfter);

    // The polygon of the mask created last with a journal record, until its first edit
    // journals the polygon (the creation record holds none).
    const VertexList* createdUnrecorded = nullptr;
    std::vector<float> rememberedPoints;  // the remembered polygon's (x, y) pairs
    const VertexList* rememberedFrom = nullptr;
    bool hasRemembered = false;
    std::mt19937 colourRandom;
};

}
