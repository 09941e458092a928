/*
 * Owns the project's layers with their per-frame masks and interpolation spans, and keeps changes
 * in step with the project's undo journal. Setters change the model and, when record is set and a
 * project is attached, open an undo step and record old and new values. Multi-record edits open a
 * JournalBatch so their records reach the file together. Layer depths run 0..n-1 and change by
 * swapping pairs the journal can replay. Mask edits depend on RememberPolygon being called with
 * the polygon before the edit, so CommitMaskEdit and DeleteMaskOf can journal the old vertex text;
 * spans that touch a changed key are dropped and rebuilt around it.
 */
#include "model/VOManager.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "model/Translatable.h"
#include "geometry/LayerBuffer.h"

namespace ombrelix {
namespace {

// Fixed palette handed out in order to new layers; an entry already worn by a layer is passed
// over.
const LayerColour kLayerColours[20] = {
    {225, 89, 89},   {225, 151, 89}, {53, 135, 135}, {71, 180, 71},   {255, 175, 175},
    {255, 211, 175}, {137, 200, 200}, {156, 227, 156}, {255, 136, 136}, {255, 190, 136},
    {85, 159, 159},  {110, 207, 110}, {196, 53, 53},  {196, 118, 53},  {32, 117, 117},
    {43, 157, 43},   {155, 25, 25},  {155, 84, 25},  {15, 93, 93},    {20, 124, 20},
};

// Packs the colour as red<<16 | green<<8 | blue into one int for the journal.
int ToRgb(const VO& layer)
{
    return (layer.red << 16) | (layer.green << 8) | layer.blue;
}

// A translated template may lack "%d"; then the id is appended after a space, so the number is
// never lost. Example: id 4 with the English template gives "Layer 4".
std::string LayerName(int id)
{
    std::string name = TranslateText(OMBRELIX_TR("Layer %d"));
    const auto at = name.find("%d");
    if (at == std::string::npos)
        return name + " " + std::to_string(id);
    return name.replace(at, 2, std::to_string(id));
}

// Both VertexText overloads write coordinates through TruncateCoordinate, so comparing two texts
// compares the stored form of two polygons.
void AppendCoordinate(std::string& out, float v)
{
    out += std::to_string(TruncateCoordinate(v));
}

}

std::string VertexText(const VertexList& polygon)
{
    std::string out;
    // Reserves about ten characters per vertex; only a size hint.
    out.reserve(static_cast<std::size_t>(polygon.GetCount()) * 10);
    for (const Vertex& v : polygon) {
        // Commas separate vertices as well as x from y, giving "x0,y0,x1,y1".
        if (!out.empty())
            out += ',';
        AppendCoordinate(out, v.x);
        out += ',';
        AppendCoordinate(out, v.y);
    }
    return out;
}

std::string VertexText(const std::vector<float>& xy)
{
    std::string out;
    // Reads the flat array as x,y pairs; a trailing odd value is ignored. Example: {1,2,3} writes
    // only the pair 1,2.
    for (std::size_t i = 0; i + 1 < xy.size(); i += 2) {
        if (!out.empty())
            out += ',';
        AppendCoordinate(out, xy[i]);
        out += ',';
        AppendCoordinate(out, xy[i + 1]);
    }
    return out;
}

// The engine behind fallback colours is seeded from the steady clock, so those colours differ
// between runs. A negative frame count becomes 0.
VOManager::VOManager(float fps_, int frameCount_, int width_, int height_, LayerBufferSet* buffers_)
    : buffers(buffers_), frameCount(std::max(0, frameCount_)), fps(fps_), width(width_), height(height_),
      colourRandom(static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()))
{
}

VOManager::~VOManager() = default;

// --- Layers ----------------------------------------------------------------------------

VO* VOManager::FindLayer(int id) const
{
    // -1 means no layer; AddLayer never creates one with it.
    if (id == -1)
        return nullptr;
    for (const auto& layer : layers)
        if (layer->id == id)
            return layer.get();
    return nullptr;
}

// Linear scan; -1 when no layer sits at that depth, which FindLayer then turns into null.
int VOManager::GetLayerAtDepth(int depth) const
{
    for (const auto& layer : layers)
        if (layer->depth == depth)
            return layer->id;
    return -1;
}

LayerBuffer* VOManager::BufferOf(int id) const
{
    return buffers ? buffers->Find(id) : nullptr;
}

void VOManager::NewUndoStep()
{
    if (project)
        project->NewUndoStep();
}

// Falls back to a random colour once every palette entry is taken. Each channel is 56 + r % 200,
// so 56..255, and random colours are never very dark.
LayerColour VOManager::PickLayerColour()
{
    for (const LayerColour& c : kLayerColours) {
        const bool taken = std::any_of(layers.begin(), layers.end(), [&](const auto& l) {
            return l->red == c.red && l->green == c.green && l->blue == c.blue;
        });
        if (!taken)
            return c;
    }
    LayerColour c;
    c.red = static_cast<std::uint8_t>(56 + colourRandom() % 200);
    c.green = static_cast<std::uint8_t>(56 + colourRandom() % 200);
    c.blue = static_cast<std::uint8_t>(56 + colourRandom() % 200);
    return c;
}

VO* VOManager::AddLayer(int id, int depth, bool record)
{
    // Ids must be unique and not -1; a duplicate returns null without any change.
    if (id == -1 || FindLayer(id))
        return nullptr;
    const int n = static_cast<int>(layers.size());
    // The depth is clamped to 0..n, n being the layer count before adding. Example: with 3 layers,
    // depth 7 becomes 3, the bottom, and no swap runs.
    depth = std::clamp(depth, 0, n);
    auto layer = std::make_unique<VO>(frameCount);
    layer->id = id;
    layer->name = LayerName(id);
    const LayerColour colour = PickLayerColour();
    layer->red = colour.red;
    layer->green = colour.green;
    layer->blue = colour.blue;
    layer->depth = n;   // it starts at the bottom and is swapped up to its depth
    VO* added = layer.get();
    layers.push_back(std::move(layer));
    // The creation and the swaps that put the layer at its depth reach the file together.
    JournalBatch batch(record ? project : nullptr);
    if (record && project) {
        project->NewUndoStep();
        // Journaled at the bottom depth where it starts, so that replaying the creation
        // and then the swaps below puts it where it is now.
        project->RecordLayerCreated(id, added->name, ToRgb(*added), n);
    }
    // Each pass swaps the new layer one place up. Example: n=3, depth 1: c=3 swaps it with the
    // layer at 2, c=2 with the layer at 1, leaving it at 1 and those two at 2 and 3.
    for (int c = n; c > depth; --c) {
        VO* other = FindLayer(GetLayerAtDepth(c - 1));
        // A gap in the depths skips that step and journals nothing for it.
        if (!other)
            continue;
        other->depth = c;
        added->depth = c - 1;
        if (record && project)
            project->RecordDepthSwap(id, c, other->id, c - 1);
    }
    return added;
}

// Sets each layer to the other's passed depth rather than reading their current depths. Missing
// ids or the same layer twice change nothing. newStep lets a series of swaps share one undo step.
void VOManager::SwapDepths(int id, int depth, int otherId, int otherDepth, bool record, bool newStep)
{
    VO* a = FindLayer(id);
    VO* b = FindLayer(otherId);
    if (!a || !b || a == b)
        return;
    a->depth = otherDepth;
    b->depth = depth;
    if (record && project) {
        if (newStep)
            project->NewUndoStep();
        project->RecordDepthSwap(id, depth, otherId, otherDepth);
    }
}

void VOManager::DeleteLayer(int id, bool record)
{
    VO* layer = FindLayer(id);
    if (!layer)
        return;
    const bool journal = record && project;
    // The swaps to the bottom, every mask, the attributes and the deletion itself reach
    // the file in one write: a layer is never found half deleted.
    JournalBatch batch(journal ? project : nullptr);
    const int n = static_cast<int>(layers.size());
    const int d = layer->depth;
    // Moves the layer to the bottom by swapping the bottom layer with each layer up to d; only the
    // first swap opens an undo step. Example: n=4, d=1: k=1 swaps depths 3 and 2, k=2 swaps 3 and
    // 1, so the deleted layer ends at 3 and the others keep their order one place up.
    for (int k = 1; k <= n - 1 - d; ++k)
        SwapDepths(GetLayerAtDepth(n - 1), n - 1, GetLayerAtDepth(n - 1 - k), n - 1 - k, record, k == 1);
    // A layer already at the bottom made no swap, so the deletion's undo step is opened here.
    if (journal && n - 1 - d <= 0)
        project->NewUndoStep();

    // Every mask goes through the journal, a locked layer's too, so that undo brings
    // them all back.
    for (int f = layer->masks.Next(-1); f >= 0; f = layer->masks.Next(f)) {
        VOP* mask = layer->masks.Get(f);
        RememberPolygon(mask->polygon);
        DeleteMaskOf(*layer, f, record, false, false);
    }
    if (journal) {
        // The attributes, each as both the old and the new value: undo re-creates the
        // layer and then restores them.
        project->RecordName(id, layer->name, layer->name);
        project->RecordDescription(id, layer->description, layer->description);
        project->RecordUrl(id, layer->url, layer->url);
        project->RecordColour(id, ToRgb(*layer), ToRgb(*layer));
        project->RecordFlags(id, layer->hidden, layer->locked, layer->hidden, layer->locked);
        project->RecordEffects(id, layer->effectSettings, layer->effectSettings);
        if (layer->thumbnail)
            project->RecordThumbnail(id, layer->thumbnail.get(), layer->thumbnail.get());
        // Recorded at depth n-1, where the swaps above have put it.
        project->RecordLayerDeleted(id, n - 1);
    }
    // Destroys any mask still stored, which also clears remembered and created-polygon pointers
    // into them, before the layer goes.
    for (int f = layer->masks.Next(-1); f >= 0; f = layer->masks.Next(f))
        DestroyMask(*layer, f);
    layer->spans.clear();
    // Erasing destroys the layer; pointers to it or its masks are invalid afterwards.
    layers.erase(std::find_if(layers.begin(), layers.end(), [&](const auto& l) { return l.get() == layer; }));
}

// With null out only the count is returned. Otherwise the array is allocated with new[] and
// belongs to the caller, who frees it with delete[]; the order is creation order, not depth.
int VOManager::GetLayers(VO*** out) const
{
    const int n = static_cast<int>(layers.size());
    if (!out)
        return n;
    if (n == 0) {
        *out = nullptr;
        return 0;
    }
    *out = new VO*[static_cast<std::size_t>(n)];
    for (int i = 0; i < n; ++i)
        (*out)[i] = layers[static_cast<std::size_t>(i)].get();
    return n;
}

std::vector<VO*> VOManager::GetLayers() const
{
    std::vector<VO*> out;
    out.reserve(layers.size());
    for (const auto& l : layers)
        out.push_back(l.get());
    return out;
}

// Only the two depths change and nothing is journaled. Returns the displaced layer; null when no
// layer sat there, though the move still happens, or when it was the layer itself, which changes
// nothing.
VO* VOManager::MoveLayerToDepth(int id, int depth)
{
    VO* layer = FindLayer(id);
    if (!layer)
        return nullptr;
    VO* other = FindLayer(GetLayerAtDepth(depth));
    if (other == layer)
        return nullptr;
    if (other)
        other->depth = layer->depth;
    layer->depth = depth;
    return other;
}

// --- Layer setters ---------------------------------------------------------------------

void VOManager::SetLayerName(int id, bool record, const std::string& text)
{
    VO* layer = FindLayer(id);
    if (!layer)
        return;
    // The old value is copied before the assignment so the journal gets both; the setters below
    // follow the same pattern.
    const std::string old = layer->name;
    layer->name = text;
    if (record && project) {
        project->NewUndoStep();
        project->RecordName(id, old, text);
    }
}

void VOManager::SetLayerDescription(int id, bool record, const std::string& text)
{
    VO* layer = FindLayer(id);
    if (!layer)
        return;
    const std::string old = layer->description;
    layer->description = text;
    if (record && project) {
        project->NewUndoStep();
        project->RecordDescription(id, old, text);
    }
}

void VOManager::SetLayerUrl(int id, bool record, const std::string& text)
{
    VO* layer = FindLayer(id);
    if (!layer)
        return;
    const std::string old = layer->url;
    layer->url = text;
    if (record && project) {
        project->NewUndoStep();
        project->RecordUrl(id, old, text);
    }
}

void VOManager::SetLayerEffectSettings(int id, bool record, const std::string& text)
{
    VO* layer = FindLayer(id);
    if (!layer)
        return;
    const std::string old = layer->effectSettings;
    layer->effectSettings = text;
    if (record && project) {
        project->NewUndoStep();
        project->RecordEffects(id, old, text);
    }
}

// The int is read with red in the low byte, green in bits 8..15 and blue in bits 16..23.
void VOManager::SetLayerColour(int id, int colour, bool record)
{
    VO* layer = FindLayer(id);
    if (!layer)
        return;
    const int old = ToRgb(*layer);
    layer->red = static_cast<std::uint8_t>(colour & 0xFF);
    layer->green = static_cast<std::uint8_t>((colour >> 8) & 0xFF);
    layer->blue = static_cast<std::uint8_t>((colour >> 16) & 0xFF);
    if (record && project) {
        project->NewUndoStep();
        project->RecordColour(id, old, ToRgb(*layer));
    }
}

void VOManager::SetLayerFlags(int id, bool hidden, bool locked, bool record)
{
    VO* layer = FindLayer(id);
    if (!layer)
        return;
    const bool oldHidden = layer->hidden, oldLocked = layer->locked;
    layer->hidden = hidden;
    layer->locked = locked;
    if (record && project) {
        project->NewUndoStep();
        project->RecordFlags(id, oldHidden, oldLocked, hidden, locked);
    }
}

// Always journals, keeping the hidden flag as it is.
void VOManager::SetLayerLocked(int id, bool locked)
{
    VO* layer = FindLayer(id);
    if (!layer)
        return;
    SetLayerFlags(id, layer->hidden, locked, true);
}

// Takes ownership of rgb, which must come from new[] since unique_ptr<uint8_t[]> frees it with
// delete[].
void VOManager::SetLayerThumbnail(int id, std::uint8_t* rgb, bool record)
{
    SetLayerThumbnail(id, std::unique_ptr<std::uint8_t[]>(rgb), record);
}

void VOManager::SetLayerThumbnail(int id, std::unique_ptr<std::uint8_t[]> rgb, bool record)
{
    VO* layer = FindLayer(id);
    if (!layer)
        return;
    // Records before the move, while the old thumbnail is still held and rgb still owns the new
    // one.
    if (record && project) {
        project->NewUndoStep();
        project->RecordThumbnail(id, layer->thumbnail.get(), rgb.get());
    }
    layer->thumbnail = std::move(rgb);
}

// --- Layer getters ---------------------------------------------------------------------

std::string VOManager::GetLayerName(int id) const
{
    const VO* l = FindLayer(id);
    return l ? l->name : std::string();
}

std::string VOManager::GetLayerDescription(int id) const
{
    const VO* l = FindLayer(id);
    return l ? l->description : std::string();
}

std::string VOManager::GetLayerUrl(int id) const
{
    const VO* l = FindLayer(id);
    return l ? l->url : std::string();
}

std::string VOManager::GetLayerEffectSettings(int id) const
{
    const VO* l = FindLayer(id);
    return l ? l->effectSettings : std::string();
}

// The buffer stays owned by the layer and is gone after the next thumbnail change or the layer's
// deletion.
const std::uint8_t* VOManager::GetLayerThumbnail(int id) const
{
    const VO* l = FindLayer(id);
    return l ? l->thumbnail.get() : nullptr;
}

// An unknown id gives a default-constructed LayerColour.
LayerColour VOManager::GetLayerColour(int id) const
{
    const VO* l = FindLayer(id);
    LayerColour c;
    if (l) {
        c.red = l->red;
        c.green = l->green;
        c.blue = l->blue;
    }
    return c;
}

// A missing layer counts as locked, so callers that check the lock refuse to edit it.
bool VOManager::IsLayerLocked(int id) const
{
    const VO* l = FindLayer(id);
    return !l || l->locked;
}

// --- Per-frame queries -----------------------------------------------------------------

VOP* VOManager::GetMask(int id, int f) const
{
    // Frames that fail ValidFrame give null before any layer lookup.
    if (!ValidFrame(f))
        return nullptr;
    const VO* l = FindLayer(id);
    return l ? l->GetMask(f) : nullptr;
}

VertexList* VOManager::GetMaskPolygon(int id, int f) const
{
    const VOP* m = GetMask(id, f);
    return m ? m->polygon : nullptr;
}

bool VOManager::HasMask(int id, int f) const
{
    return GetMask(id, f) != nullptr;
}

bool VOManager::IsInterpolated(int id, int f) const
{
    const VOP* m = GetMask(id, f);
    return m && m->interpolated;
}

bool VOManager::IsSpanStart(int id, int f) const
{
    const VOP* m = GetMask(id, f);
    return m && m->spanStart;
}

// A key mask counts as in a span when it bounds one, through spanStart or spanEnd.
bool VOManager::IsInSpan(int id, int f) const
{
    const VOP* m = GetMask(id, f);
    return m && (m->interpolated || m->spanStart || m->spanEnd);
}

int VOManager::PreviousMaskFrame(int id, int f) const
{
    const VO* l = FindLayer(id);
    if (!l)
        return -1;
    // Frames past the end are capped at frameCount before the search.
    return l->masks.Previous(std::min(f, frameCount));
}

int VOManager::NextMaskFrame(int id, int f) const
{
    const VO* l = FindLayer(id);
    if (!l)
        return -1;
    const int next = l->masks.Next(std::max(f, -1));
    // A mask stored at or beyond frameCount is not reported.
    return next < frameCount ? next : -1;
}

// Both outputs are -1 when the layer is missing or no mask lies in the clamped range. Reversed
// bounds are swapped: first 10, last 3 searches 3..10.
void VOManager::GetMaskRange(int id, int first, int last, int& firstMask, int& lastMask) const
{
    firstMask = lastMask = -1;
    const VO* l = FindLayer(id);
    if (!l)
        return;
    if (first > last)
        std::swap(first, last);
    first = std::max(first, 0);
    last = std::min(last, frameCount - 1);
    if (first > last)
        return;
    const int from = l->masks.Next(first - 1);
    if (from < 0 || from > last)
        return;
    firstMask = from;
    lastMask = l->masks.Previous(last + 1);
}

int VOManager::CountFrameMasks(int f) const
{
    if (!ValidFrame(f))
        return 0;
    int n = 0;
    for (const auto& l : layers) {
        const VOP* m = l->GetMask(f);
        // Masks without a polygon are not counted, the same filter FrameMasks and SetMaskDepth
        // use.
        if (m && m->polygon)
            ++n;
    }
    return n;
}

std::vector<VOP*> VOManager::FrameMasks(int f) const
{
    std::vector<VOP*> out;
    if (!ValidFrame(f))
        return out;
    for (const auto& l : layers) {
        VOP* m = l->GetMask(f);
        if (m && m->polygon) {
            // Each mask's depth is reset from its layer before sorting.
            m->depth = l->depth;
            out.push_back(m);
        }
    }
    // Highest depth first; stable_sort keeps creation order among equal depths.
    std::stable_sort(out.begin(), out.end(), [](const VOP* a, const VOP* b) { return a->depth > b->depth; });
    return out;
}

// The array is allocated with new[] and owned by the caller.
int VOManager::GetFrameMasks(VOP*** out, int f) const
{
    if (!ValidFrame(f) || !out)
        return 0;
    const std::vector<VOP*> masks = FrameMasks(f);
    if (masks.empty()) {
        *out = nullptr;
        return 0;
    }
    *out = new VOP*[masks.size()];
    std::copy(masks.begin(), masks.end(), *out);
    return static_cast<int>(masks.size());
}

// out must have room for one entry per layer, the most FrameMasks can return.
int VOManager::FillFrameMasks(VOP** out, int f) const
{
    if (!out)
        return 0;
    const std::vector<VOP*> masks = FrameMasks(f);
    std::copy(masks.begin(), masks.end(), out);
    return static_cast<int>(masks.size());
}

// Closes the mask's old place by lowering every deeper mask, then opens the new one by raising
// masks at or beyond depth. Example: A0 B1 C2, moving A to 2: B and C become 0 and 1, nothing is
// at 2 or beyond, so the order is B0 C1 A2.
void VOManager::SetMaskDepth(int id, int f, int depth)
{
    VOP* moved = GetMask(id, f);
    if (!moved || !moved->polygon || depth < 0 || depth >= CountFrameMasks(f))
        return;
    for (const auto& l : layers) {
        VOP* m = l->GetMask(f);
        if (m && m != moved && m->polygon && m->depth > moved->depth)
            --m->depth;
    }
    for (const auto& l : layers) {
        VOP* m = l->GetMask(f);
        if (m && m != moved && m->polygon && m->depth >= depth)
            ++m->depth;
    }
    moved->depth = depth;
}

// Keeps a copy of the points and the polygon's address so a later commit or delete can journal the
// state before the edit; null forgets it.
void VOManager::RememberPolygon(const VertexList* polygon)
{
    rememberedPoints.clear();
    rememberedFrom = polygon;
    hasRemembered = polygon != nullptr;
    if (polygon)
        rememberedPoints = polygon->ToPointArray();
}

// True only for the remembered polygon whose text is unchanged. A polygon whose creation was just
// journaled never counts as unchanged, so its first commit is always recorded.
bool VOManager::EditChangesNothing(const VertexList* polygon) const
{
    return polygon && polygon != createdUnrecorded && hasRemembered && rememberedFrom == polygon &&
           rememberedPoints.size() == 2 * static_cast<std::size_t>(polygon->GetCount()) &&
           VertexText(rememberedPoints) == VertexText(*polygon);
}

void VOManager::TakeOldPolygon(const VertexList* current, int& count, std::string& text)
{
    // The remembered copy is used once and then forgotten, so a second commit without a new
    // RememberPolygon journals the current polygon as the old one.
    if (hasRemembered && rememberedFrom == current) {
        count = static_cast<int>(rememberedPoints.size() / 2);
        text = VertexText(rememberedPoints);
        RememberPolygon(nullptr);
        return;
    }
    count = current ? current->GetCount() : 0;
    text = current ? VertexText(*current) : std::string();
}

// --- Masks and spans -------------------------------------------------------------------

void VOManager::DestroyMask(VO& layer, int f)
{
    VOP* m = layer.GetMask(f);
    if (!m)
        return;
    // Forgets pointers to the polygon about to be freed, so another polygon later placed at the
    // same address is not mistaken for it. In-between masks point at their span's working polygon,
    // so only key masks clear these.
    if (hasRemembered && !m->interpolated && rememberedFrom == m->polygon)
        RememberPolygon(nullptr);
    if (!m->interpolated && createdUnrecorded == m->polygon)
        createdUnrecorded = nullptr;
    layer.masks.Reset(f);
}

VOP* VOManager::AddKeyMask(int id, int f, VertexList* polygon, bool record)
{
    // Ownership is taken at once, so the polygon is freed on every early return.
    std::unique_ptr<VertexList> owned(polygon);
    VO* layer = FindLayer(id);
    if (!layer || !owned || !ValidFrame(f) || layer->GetMask(f))
        return nullptr;
    // A copy remembered from a polygon that has since gone is not the old state of a
    // new polygon that happens to take its place in memory.
    if (hasRemembered && rememberedFrom == owned.get())
        RememberPolygon(nullptr);
    // The new mask takes the next free per-frame depth, one past the masks already on the frame.
    const int depth = CountFrameMasks(f);
    auto mask = std::make_unique<VOP>(layer, f, id, owned.release());
    mask->depth = depth;
    VOP* added = mask.get();
    layer->masks.Set(f, std::move(mask));
    if (record && project) {
        project->RecordMaskCreated(id, f);
        // Marks the polygon as created in the journal but not yet committed, so its first
        // CommitMaskEdit is never skipped as unchanged.
        createdUnrecorded = added->polygon;
    }
    return added;
}

// Adds a key mask with no journaling, no depth and no layer lookup, for polygons read from
// storage.
VOP* VOManager::AddStoredKeyMask(VO& layer, int f, std::unique_ptr<VertexList> polygon)
{
    if (!polygon || !ValidFrame(f) || layer.masks.Get(f))
        return nullptr;
    auto mask = std::make_unique<VOP>(&layer, f, layer.id, polygon.release());
    VOP* added = mask.get();
    layer.masks.Set(f, std::move(mask));
    return added;
}

VOP* VOManager::AddInterpolatedMask(int id, int f, KeyframeInterpolation* span)
{
    VO* layer = FindLayer(id);
    if (!layer || !span || !ValidFrame(f) || layer->GetMask(f))
        return nullptr;
    const int depth = CountFrameMasks(f);
    // In-between masks share their span's working polygon instead of owning one.
    auto mask = std::make_unique<VOP>(layer, f, id, span->work);
    mask->span = span;
    mask->interpolated = true;
    mask->depth = depth;
    VOP* added = mask.get();
    layer->masks.Set(f, std::move(mask));
    return added;
}

KeyframeInterpolation* VOManager::SpanEndingAt(const VO& layer, int f) const
{
    // A span ending at f has its last in-between mask on f-1, and that span's secondFrame is f.
    const VOP* before = layer.GetMask(f - 1);
    if (before && before->interpolated && before->span && before->span->secondFrame == f)
        return before->span;
    return nullptr;
}

KeyframeInterpolation* VOManager::SpanStartingAt(const VO& layer, int f) const
{
    // Spans are keyed by their left key frame.
    const auto it = layer.spans.find(f);
    return it == layer.spans.end() ? nullptr : it->second.get();
}

KeyframeInterpolation* VOManager::BuildSpan(VO& layer, int first, int last)
{
    VOP* left = layer.GetMask(first);
    VOP* right = layer.GetMask(last);
    // Both ends must be key masks with at least one frame between them, and the left key must not
    // already start a span. Example: keys 4 and 6 give one in-between mask on 5; keys 4 and 5 give
    // no span.
    if (!left || !right || left->interpolated || right->interpolated || last < first + 2 ||
        layer.spans.count(first))
        return nullptr;
    auto span = std::make_unique<KeyframeInterpolation>(layer.id, left->polygon, right->polygon, first, last, buffers);
    KeyframeInterpolation* raw = span.get();
    layer.spans[first] = std::move(span);
    // A frame that already holds a mask is left as it is by AddInterpolatedMask.
    for (int i = first + 1; i < last; ++i)
        AddInterpolatedMask(layer.id, i, raw);
    left->spanStart = true;
    right->spanEnd = true;
    return raw;
}

void VOManager::DropSpan(VO& layer, KeyframeInterpolation* span)
{
    if (!span)
        return;
    const int first = span->firstFrame, last = span->secondFrame;
    // Only masks of this span are removed, so a key or another span's mask in the range stays.
    for (int i = first + 1; i < last; ++i) {
        const VOP* m = layer.GetMask(i);
        if (m && m->interpolated && m->span == span)
            DestroyMask(layer, i);
    }
    if (VOP* left = layer.GetMask(first))
        left->spanStart = false;
    if (VOP* right = layer.GetMask(last))
        right->spanEnd = false;
    // Erasing destroys the span; the pointer must not be used afterwards.
    layer.spans.erase(first);
}

// Journals a finished edit of a key mask; the groupedBefore and groupedAfter flags are passed to
// every record made here.
void VOManager::CommitMaskEdit(int id, int f, bool groupedBefore, bool groupedAfter)
{
    VO* layer = FindLayer(id);
    VOP* mask = GetMask(id, f);
    if (!layer || !mask || mask->interpolated || !mask->polygon)
        return;
    // A polygon is recorded only as a project file can keep it, so that what is shown,
    // the journal and the file stay alike: whole pixels (a tracked or resized shape, and a
    // paste of one, has fractions the file's text would drop), within the band.
    for (Vertex& v : *mask->polygon) {
        // Rounds half up: 2.5 becomes 3, -2.5 becomes -2.
        v.x = std::floor(v.x + 0.5f);
        v.y = std::floor(v.y + 0.5f);
    }
    // Band clamping and the vertex limit apply only when the media size is known.
    if (width > 0 && height > 0) {
        mask->polygon->ClampToBand(StoredBand(width, height));
        mask->polygon->FitVertexLimit();
    }
    // An edit that leaves the polygon as it was before it records nothing.
    if (EditChangesNothing(mask->polygon)) {
        RememberPolygon(nullptr);
        return;
    }
    if (mask->polygon == createdUnrecorded)
        createdUnrecorded = nullptr;
    int oldCount = 0;
    std::string oldText;
    TakeOldPolygon(mask->polygon, oldCount, oldText);
    // An old side with one vertex or none is journaled as the single point 0,0, the form the
    // journal uses for no polygon.
    if (oldCount <= 1) {
        oldCount = 1;
        oldText = "0,0";
    }
    int newCount = mask->polygon->GetCount();
    std::string newText = VertexText(*mask->polygon);
    if (newCount == 0) {   // nothing to restore on that side
        newCount = 1;
        newText = "0,0";
    }

    // The spans the key bounds go first and come back after the change, so that undo
    // and redo rebuild them from the polygon of their own side of the edit.
    KeyframeInterpolation* left = mask->spanEnd ? SpanEndingAt(*layer, f) : nullptr;
    KeyframeInterpolation* right = mask->spanStart ? SpanStartingAt(*layer, f) : nullptr;
    // Opened whenever a project is attached: a mask commit has no record flag.
    JournalBatch batch(project);
    const int leftFirst = left ? left->firstFrame : -1;
    const int rightLast = right ? right->secondFrame : -1;
    // leftFirst and rightLast were read above because DropSpan destroys the spans.
    if (left) {
        if (project)
            project->RecordInterpolation(id, f, leftFirst, f, false, groupedBefore, groupedAfter);
        DropSpan(*layer, left);
    }
    if (right) {
        if (project)
            project->RecordInterpolation(id, f, f, rightLast, false, groupedBefore, groupedAfter);
        DropSpan(*layer, right);
    }
    if (project)
        project->RecordMaskChanged(id, f, oldCount, oldText, newCount, newText, groupedBefore, groupedAfter);
    // A rebuild is journaled only when BuildSpan succeeded.
    if (left && BuildSpan(*layer, leftFirst, f) && project)
        project->RecordInterpolation(id, f, leftFirst, f, true, groupedBefore, groupedAfter);
    if (right && BuildSpan(*layer, f, rightLast) && project)
        project->RecordInterpolation(id, f, f, rightLast, true, groupedBefore, groupedAfter);
}

void VOManager::DeleteMask(int id, int f, bool record, bool groupedBefore, bool groupedAfter)
{
    VO* layer = FindLayer(id);
    // Locked layers refuse deletion here; DeleteMaskOf itself does not check the lock.
    if (!layer || layer->locked || !ValidFrame(f))
        return;
    DeleteMaskOf(*layer, f, record, groupedBefore, groupedAfter);
}

void VOManager::DeleteMaskOf(VO& layer, int f, bool record, bool groupedBefore, bool groupedAfter)
{
    VOP* mask = layer.GetMask(f);
    // In-between masks cannot be deleted alone; they go with their span.
    if (!mask || mask->interpolated)
        return;
    const int id = layer.id;
    const bool journal = record && project;
    int count = 0;
    std::string text;
    TakeOldPolygon(mask->polygon, count, text);
    // A mask with no vertex yet (made by a paint press that left nothing) is recorded as
    // the one point the journal writes for none: its creation is in the journal, and a
    // redo must take it away again.
    if (count <= 1) {
        count = 1;
        text = "0,0";
    }
    KeyframeInterpolation* left = mask->spanEnd ? SpanEndingAt(layer, f) : nullptr;
    KeyframeInterpolation* right = mask->spanStart ? SpanStartingAt(layer, f) : nullptr;
    const int first = left ? left->firstFrame : -1;
    const int last = right ? right->secondFrame : -1;

    // Span removals are journaled before the key goes, so that undo brings the key back
    // before it rebuilds the spans on it.
    JournalBatch batch(journal ? project : nullptr);
    if (journal && left)
        project->RecordInterpolation(id, f, first, f, false, false, false);
    if (journal && right)
        project->RecordInterpolation(id, f, f, last, false, false, false);
    if (journal && count > 0)
        project->RecordMaskDeleted(id, f, count, text, groupedBefore, groupedAfter);
    // DropSpan accepts null, so a missing side does nothing.
    DropSpan(layer, left);
    DropSpan(layer, right);
    // The key goes after its spans, so no span is left bounded by a missing key.
    DestroyMask(layer, f);
    // A key between two spans: they merge into one.
    if (left && right && BuildSpan(layer, first, last) && journal)
        project->RecordInterpolation(id, f, first, last, true, false, false);
}

void VOManager::DeleteMasks(int id, int first, int last)
{
    VO* layer = FindLayer(id);
    // Empty media or a locked layer change nothing.
    if (!layer || layer->locked || frameCount == 0)
        return;
    if (first > last)
        std::swap(first, last);
    first = std::max(first, 0);
    last = std::min(last, frameCount - 1);
    if (first > last)
        return;
    // Spans with in-between frames inside the range go first, whole; spans that only
    // touch it with a key are cut or merged by the deletion of that key.
    JournalBatch batch(project);
    // Collected first because DropSpan erases from spans, which would break a loop over it.
    std::vector<KeyframeInterpolation*> reaching;
    for (const auto& entry : layer->spans) {
        const KeyframeInterpolation* s = entry.second.get();
        // A span reaches the range when its in-between frames overlap it. Example: span 2..6,
        // range 6..9: frames 3..5 miss the range, so the span stays and is cut when key 6 is
        // deleted.
        if (s->firstFrame + 1 <= last && s->secondFrame - 1 >= first)
            reaching.push_back(entry.second.get());
    }
    for (KeyframeInterpolation* s : reaching) {
        if (project)
            project->RecordInterpolation(id, first, s->firstFrame, s->secondFrame, false, false, false);
        DropSpan(*layer, s);
    }
    for (int f = layer->masks.Next(first - 1); f >= 0 && f <= last; f = layer->masks.Next(f)) {
        VOP* mask = layer->masks.Get(f);
        RememberPolygon(mask->polygon);
        // Always journaled. Each deletion is grouped with the one before unless it sits on the
        // range's first frame, and with the one after unless on its last, so the run undoes as one
        // step.
        DeleteMaskOf(*layer, f, true, f != first, f != last);
    }
}

// Turns an in-between frame into a key: the span's shape at f is copied into a new polygon, the
// span is dropped, the key added and committed, and a span rebuilt on each side that still has a
// frame between keys.
VertexList* VOManager::MakeKeyMask(int id, int f)
{
    VO* layer = FindLayer(id);
    VOP* mask = GetMask(id, f);
    if (!layer || !mask || !mask->interpolated || !mask->span)
        return nullptr;
    KeyframeInterpolation* span = mask->span;
    const int first = span->firstFrame, last = span->secondFrame;
    // The span is evaluated at f before its working polygon is copied.
    span->Evaluate(f);
    auto* key = new VertexList(BufferOf(id), *span->work);
    key->SetObjectId(id);

    // The drop, the new key, its commit and the rebuilt spans reach the file together.
    JournalBatch batch(project);
    if (project)
        project->RecordInterpolation(id, f, first, last, false, false, true);
    DropSpan(*layer, span);
    VOP* added = AddKeyMask(id, f, key, true);
    if (!added)
        return nullptr;
    // Remembered so CommitMaskEdit journals the unrounded copy as the old side and the rounded
    // polygon as the new.
    RememberPolygon(added->polygon);
    CommitMaskEdit(id, f, true, true);
    // A side needs a frame between the keys: f = first+1 leaves no left span.
    if (f > first + 1 && BuildSpan(*layer, first, f) && project)
        project->RecordInterpolation(id, f, first, f, true, true, true);
    if (f < last - 1 && BuildSpan(*layer, f, last) && project)
        project->RecordInterpolation(id, f, f, last, true, true, false);
    return added->polygon;
}

KeyframeInterpolation* VOManager::Interpolate(int id, int f, int first, int last, bool record)
{
    VO* layer = FindLayer(id);
    if (!layer || !ValidFrame(first) || !ValidFrame(last) || last < first + 2)
        return nullptr;
    // Refuses when any mask already lies strictly between the two keys.
    if (const int inside = layer->masks.Next(first); inside >= 0 && inside < last)
        return nullptr;
    const VOP* left = layer->GetMask(first);
    const VOP* right = layer->GetMask(last);
    // A key may end one span and start another, but cannot start or end two.
    if (!left || !right || left->spanStart || right->spanEnd)
        return nullptr;
    KeyframeInterpolation* span = BuildSpan(*layer, first, last);
    if (span && record && project)
        project->RecordInterpolation(id, f, first, last, true, false, false);
    return span;
}

void VOManager::RemoveInterpolation(int id, int f, bool record)
{
    VO* layer = FindLayer(id);
    VOP* mask = GetMask(id, f);
    if (!layer || !mask || !mask->interpolated || !mask->span)
        return;
    KeyframeInterpolation* span = mask->span;
    const int first = span->firstFrame, last = span->secondFrame;
    // The span's frames were read before DropSpan destroys it.
    DropSpan(*layer, span);
    if (record && project)
        project->RecordInterpolation(id, f, first, last, false, false, false);
}

}
