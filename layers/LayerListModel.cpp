/*
 * Keeps the layer rows of the time line and turns user actions on them into frame commands for the
 * host. Rows sit in a vector of owned LayerItems whose index equals their depth, 0 being the top;
 * insert, remove and swap renumber depths to keep that. Selection paths deselect every row before
 * selecting one, mirror the flag onto the VOManager's layer and refresh selectedIdCache for
 * readers on other threads. The model also holds the playback cursor and the selected frame range;
 * the optional view is told what to redraw, and every command goes through Dispatch, which drops
 * it when there is no host.
 */
#include "layers/LayerListModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "model/Translatable.h"
#include "model/VOManager.h"
#include "project/Prompter.h"

namespace ombrelix {

// --- LayerItem ---------------------------------------------------------------------------

LayerItem::LayerItem(LayerListModel* manager_, VO* layer, int depth_, int objectId_)
    : manager(manager_), object(layer), depth(depth_), objectId(objectId_)
{
    // The layer is looked up by id in the VOManager first; the passed layer is used only when that
    // finds nothing and the id is not -1.
    VOManager* model = manager ? manager->layerModel : nullptr;
    const VO* source = model ? model->FindLayer(objectId) : nullptr;
    if (!source && objectId != -1)
        source = layer;
    // The colour fields keep the item's defaults in this case.
    if (objectId == -1 || !source) {
        // No layer behind the row: it can neither show nor be changed.
        hidden = true;
        locked = true;
    } else {
        hidden = source->hidden;
        locked = source->locked;
        red = source->red;
        green = source->green;
        blue = source->blue;
    }
    // Starts dirty so the first paint syncs the header's tools.
    dirty = true;
}

LayerItem::~LayerItem() = default;

void LayerItem::SetHeader(std::unique_ptr<LayerRowView> v)
{
    header = std::move(v);
}

void LayerItem::SetSelected(bool b)
{
    // Re-selecting an already selected row does nothing, not even a refresh.
    if (b == selected)
        return;
    dirty = true;
    selected = b;
    if (header)
        header->RefreshView();
    if (manager) {
        // The flag is mirrored onto the model's layer, the view highlights the row's depth on
        // selection, and the cache is recomputed after the flag changed.
        if (VO* layer = manager->layerModel ? manager->layerModel->FindLayer(objectId) : nullptr)
            layer->selected = b;
        if (b && manager->view)
            manager->view->SetHighlightRow(depth);
        manager->selectedIdCache = manager->GetSelectedObjectId();
    }
}

void LayerItem::SetName(const std::string& name)
{
    // Names are not stored on the item; without a header this does nothing.
    if (header)
        header->SetName(name);
}

std::string LayerItem::GetName() const
{
    if (header)
        return header->GetName();
    if (manager && manager->layerModel)
        return manager->layerModel->GetLayerName(objectId);
    return std::string();
}

void LayerItem::RefreshHeader()
{
    if (header)
        header->RefreshView();
}

// --- LayerListModel ----------------------------------------------------------------------

LayerListModel::LayerListModel() : guiThread(std::this_thread::get_id()) {}

LayerListModel::~LayerListModel()
{
    DeleteRows();
}

void LayerListModel::DeleteRows()
{
    // Rows own their headers, so clearing the list also frees every header view.
    selectedItem = nullptr;
    layerList.clear();
    rowCount = 0;
    selectedIdCache = -1;
}

void LayerListModel::Dispatch(int code, FrameCommandData& data)
{
    if (host)
        host->DispatchCommand(code, data);
}

// --- Rows --------------------------------------------------------------------------------

void LayerListModel::InsertLayer(VO* layer, int objectId)
{
    // The new row goes at the end, or just below the first selected row. Example: depths 0, 1, 2
    // with 1 selected give p = 2; the old depth-2 row moves to 3 and the new row takes index 2.
    int p = rowCount;
    for (const auto& row : layerList) {
        if (row->selected) {
            if (row->depth != -1)
                p = row->depth + 1;
            break;
        }
    }
    // Clamping keeps the insert inside the vector even if rowCount and the vector size disagree.
    p = std::clamp(p, 0, static_cast<int>(layerList.size()));
    for (auto& row : layerList) {
        if (row->depth >= p)
            row->SetDepth(row->depth + 1);
    }
    auto item = std::make_unique<LayerItem>(this, layer, p, objectId);
    // New rows take the list's tick spacing.
    item->tickSpacing = tickSpacing;
    LayerItem* added = item.get();
    layerList.insert(layerList.begin() + p, std::move(item));
    ++rowCount;
    if (view)
        added->SetHeader(view->CreateRowView(*added));
    if (view)
        view->RowsChanged();

    // The new layer becomes the only selection; FindLayer returns the first row with that id.
    DeselectAll();
    selectedItem = FindLayer(objectId);
    if (selectedItem)
        selectedItem->SetSelected(true);
    UpdateLayerTools();

    // The frame range collapses to the cursor; the selected row is redrawn only if it had been a
    // range.
    const bool wasRange = selectionStart != selectionEnd;
    selectionStart = currentFrame.load();
    selectionEnd = currentFrame.load();
    if (wasRange && view)
        view->RefreshSelectedRow();

    if (added->GetHeader())
        added->GetHeader()->ShowView();
    if (view) {
        view->RowsChanged();
        view->RepaintPanel();
    }
    UpdateLayerTools();
}

void LayerListModel::RemoveLayer(int objectId)
{
    // Only the first row with the id is removed; an unknown id changes nothing.
    auto it = std::find_if(layerList.begin(), layerList.end(),
                           [&](const auto& row) { return row->objectId == objectId; });
    if (it == layerList.end())
        return;
    const int d = (*it)->depth;
    // Taken before the erase invalidates the iterator.
    const bool wasLast = std::next(it) == layerList.end();
    if (selectedItem == it->get())
        selectedItem = nullptr;
    // Erasing destroys the row and its header.
    layerList.erase(it);
    rowCount = static_cast<int>(layerList.size());
    selectedItem = nullptr;
    for (auto& row : layerList) {
        if (row->depth > d)
            row->SetDepth(row->depth - 1);
    }
    // Positions and depths agree again (the list order is the depth order).
    for (int i = 0; i < rowCount; ++i)
        layerList[i]->SetDepth(i);
    if (view)
        view->RowsChanged();
    // Selection moves to the row that took its place, or the one above when the last row went.
    // Example: removing depth 2 of three selects depth 1; removing depth 0 selects the former
    // depth 1, now 0. An emptied list gives -1: nothing is highlighted and SelectRow passes on id
    // -1.
    const int r = wasLast ? d - 1 : d;
    if (view && r >= 0)
        view->SetHighlightRow(r);
    SelectRow(r);
    if (view)
        view->RepaintPanel();
    UpdateLayerTools();
}

void LayerListModel::SwapRows(int a, int b)
{
    // Out-of-range or equal indices are ignored; the bounds use rowCount.
    if (a < 0 || b < 0 || a >= rowCount || b >= rowCount || a == b)
        return;
    std::swap(layerList[a], layerList[b]);
    // Both rows get depths equal to their new indices and are marked dirty so their headers
    // resync.
    layerList[a]->SetDepth(a);
    layerList[b]->SetDepth(b);
    layerList[a]->dirty = true;
    layerList[b]->dirty = true;
    selectedIdCache = GetSelectedObjectId();
    if (view) {
        view->RowsChanged();
        view->RepaintPanel();
    }
}

void LayerListModel::MoveSelectedLayerUp()
{
    // Up means one index lower; at the top or with no selection there is no swap, but the redraw
    // is still sent.
    const int a = GetSelectedDepth();
    if (a > 0)
        SwapRows(a, a - 1);
    SendRedraw();
    UpdateLayerTools();
}

void LayerListModel::MoveSelectedLayerDown()
{
    const int a = GetSelectedDepth();
    if (a >= 0 && a < rowCount - 1)
        SwapRows(a, a + 1);
    SendRedraw();
    UpdateLayerTools();
}

void LayerListModel::SetLayerName(int objectId, const std::string& name)
{
    if (LayerItem* row = FindLayer(objectId))
        row->SetName(name);
}

void LayerListModel::SetLayerLocked(int objectId, bool locked)
{
    LayerItem* row = FindLayer(objectId);
    if (!row)
        return;
    // Keeps the row's current hidden flag.
    SetLayerHiddenLocked(objectId, row->hidden, locked);
}

void LayerListModel::SetLayerHiddenLocked(int objectId, bool hidden, bool locked)
{
    LayerItem* row = FindLayer(objectId);
    if (!row)
        return;
    // The flags are written straight onto the row, and the frame range collapses to the cursor
    // without redrawing the old range.
    row->hidden = hidden;
    row->locked = locked;
    row->dirty = true;
    selectionStart = currentFrame.load();
    selectionEnd = currentFrame.load();
    if (view) {
        view->RefreshRowStrip(row->depth);
        row->RefreshHeader();
    }
    // The tools depend on the selected row's lock flag, so only that row updates them.
    if (row->selected)
        UpdateLayerTools();
}

void LayerListModel::RefreshLayerRow(int objectId)
{
    if (LayerItem* row = FindLayer(objectId)) {
        if (view)
            view->RefreshRowStrip(row->depth);
    }
}

void LayerListModel::DeselectAll()
{
    // Fields are set directly rather than through SetSelected, so no highlight or cache work
    // happens per row; the cache is cleared once, and selectedItem is left for the caller to set.
    for (auto& row : layerList) {
        if (!row->selected)
            continue;
        row->dirty = true;
        row->selected = false;
        row->RefreshHeader();
        if (VO* layer = layerModel ? layerModel->FindLayer(row->objectId) : nullptr)
            layer->selected = false;
    }
    selectedIdCache = -1;
}

void LayerListModel::SelectLayer(int objectId)
{
    DeselectAll();
    // An unknown id leaves selectedItem null and no row selected.
    selectedItem = FindLayer(objectId);
    if (selectedItem)
        selectedItem->SetSelected(true);
    UpdateLayerTools();
}

void LayerListModel::SelectRow(int row)
{
    DeselectAll();
    const int id = GetObjectIdAtRow(row);
    SelectLayer(id);
    // The select command is sent even when the row index held no layer, with id -1.
    SendSelect(id);
}

void LayerListModel::Reset()
{
    // Tools are disabled and the time line zeroed before the rows are dropped.
    if (view)
        view->ApplyLayerTools(false, false, false, false);
    currentFrame = 0;
    previousFrame = 0;
    selectionStart = 0;
    selectionEnd = 0;
    frameCount = 0;
    rulerDrag = false;
    if (view)
        view->ApplyZoomTools(false);
    DeleteRows();
    if (view) {
        view->RowsChanged();
        view->RepaintPanel();
    }
}

void LayerListModel::SetTickSpacing(int frames)
{
    // Stored on the list as well, for rows inserted later.
    tickSpacing = frames;
    for (auto& row : layerList)
        row->tickSpacing = frames;
}

// --- Tools -------------------------------------------------------------------------------

LayerToolState LayerListModel::ComputeLayerTools() const
{
    LayerToolState s;
    // While a worker runs or without a model, every tool keeps LayerToolState's defaults.
    if (IsWorkerRunning() || !layerModel)
        return s;
    s.add = true;
    const LayerItem* sel = GetSelectedLayer();
    // Remove, up and down need a selection and at least two rows.
    if (!sel || rowCount <= 1)
        return s;
    const int d = sel->depth;
    s.remove = !sel->locked;
    // Example with three rows: depth 0 gives up false and down true; depth 1 both true; depth 2 up
    // true and down false.
    if (d >= rowCount - 1) {
        s.down = false;
        s.up = true;
    } else {
        s.up = d > 0;
        s.down = true;
    }
    return s;
}

void LayerListModel::UpdateLayerTools()
{
    const LayerToolState s = ComputeLayerTools();
    if (view)
        view->ApplyLayerTools(s.add, s.remove, s.up, s.down);
}

void LayerListModel::DisableLayerTools()
{
    if (view)
        view->ApplyLayerTools(false, false, false, false);
}

void LayerListModel::EnableTools()
{
    if (view)
        view->ApplyZoomTools(true);
    UpdateLayerTools();
}

void LayerListModel::AddLayerTool()
{
    if (IsWorkerRunning())
        return;
    SendAddLayer();
}

void LayerListModel::DeleteLayerTool()
{
    const LayerItem* sel = GetSelectedLayer();
    // Removal rechecks the tool state, so a locked layer is refused; the question and the command
    // come from RemoveRowAsked.
    if (!sel || IsWorkerRunning() || !ComputeLayerTools().remove)
        return;
    RemoveRowAsked();
}

void LayerListModel::LayerUpTool()
{
    const int id = GetSelectedObjectId();
    if (id == -1 || IsWorkerRunning())
        return;
    // The command carries the upper neighbour's id, -1 for the top row.
    SendLayerUp(id);
}

void LayerListModel::LayerDownTool()
{
    const int id = GetSelectedObjectId();
    if (id == -1 || IsWorkerRunning())
        return;
    SendLayerDown(id);
}

// --- Time line ---------------------------------------------------------------------------

void LayerListModel::SetCurrentFrame(int f)
{
    // While playing, the range follows the cursor, collapsing onto each new frame except -1.
    if (playing) {
        const bool wasRange = selectionStart != selectionEnd;
        if (f != -1) {
            selectionStart = f;
            selectionEnd = f;
        }
        if (wasRange && view)
            view->RefreshSelectedRow();
    }
    // The previous frame is passed so the view can redraw both the old and the new cursor.
    previousFrame = currentFrame;
    currentFrame = f;
    if (view)
        view->CursorMoved(previousFrame, f);
}

void LayerListModel::SetSelection(int a, int b)
{
    // Redraw is requested before the change when either the old or the new selection is a range;
    // an end given as -1 stays as it was.
    if ((selectionStart != selectionEnd || a != b) && view)
        view->RefreshSelectedRow();
    if (a != -1)
        selectionStart = a;
    if (b != -1)
        selectionEnd = b;
}

void LayerListModel::SetSelectionEnd(int f)
{
    selectionEnd = f;
    if (view)
        view->RefreshSelectedRow();
}

void LayerListModel::CollapseSelection()
{
    const bool wasRange = selectionStart != selectionEnd;
    selectionStart = currentFrame.load();
    selectionEnd = currentFrame.load();
    if (wasRange && view)
        view->RefreshSelectedRow();
}

int LayerListModel::FrameAtPosition(double x, int firstVisibleFrame, double pixelsPerFrame) const
{
    // Example: first visible 10, x 25 and 4 px per frame give 10 + 6.25, truncated to 16, then
    // capped at 11 when there are 12 frames; x -50 gives -2, which becomes 0.
    if (frameCount <= 0 || !(pixelsPerFrame > 0.0) || !std::isfinite(x))
        return -1;
    const double f = std::trunc(static_cast<double>(std::max(0, firstVisibleFrame)) + x / pixelsPerFrame);
    // Also catches NaN, which fails every comparison.
    if (!(f > 0.0))
        return 0;
    // Capped while still a double, so a huge position never overflows int.
    return f >= frameCount - 1 ? frameCount - 1 : static_cast<int>(f);
}

void LayerListModel::DragTo(double x, int firstVisibleFrame, double pixelsPerFrame)
{
    const int f = FrameAtPosition(x, firstVisibleFrame, pixelsPerFrame);
    if (f < 0)
        return;
    // With a selected layer a drag extends the range from its start; a ruler drag or no selection
    // collapses it onto the frame.
    if (GetSelectedLayer() && !rulerDrag)
        SetSelection(selectionStart, f);
    else
        SetSelection(f, f);
    if (f != currentFrame)
        SendGoToFrame(f);
}

// --- Readers -----------------------------------------------------------------------------

bool LayerListModel::Holds(const LayerItem* row) const
{
    // Compares pointers, so callers can tell whether a row survived a dispatched command.
    return std::any_of(layerList.begin(), layerList.end(), [&](const auto& r) { return r.get() == row; });
}

int LayerListModel::GetSelectedObjectId() const
{
    // Off the GUI thread captured at construction, the cached id is returned instead of walking
    // the rows.
    if (std::this_thread::get_id() != guiThread)
        return selectedIdCache;
    for (const auto& row : layerList) {
        if (row->selected)
            return row->objectId;
    }
    return -1;
}

LayerItem* LayerListModel::GetSelectedLayer() const
{
    for (const auto& row : layerList) {
        if (row->selected)
            return row.get();
    }
    return nullptr;
}

LayerItem* LayerListModel::FindLayer(int objectId) const
{
    for (const auto& row : layerList) {
        if (row->objectId == objectId)
            return row.get();
    }
    return nullptr;
}

LayerItem* LayerListModel::GetItemAtRow(int row) const
{
    if (row < 0 || row >= static_cast<int>(layerList.size()))
        return nullptr;
    return layerList[row].get();
}

int LayerListModel::GetObjectIdAtRow(int row) const
{
    const LayerItem* item = GetItemAtRow(row);
    return item ? item->objectId : -1;
}

int LayerListModel::GetBottomLayerId() const
{
    const LayerItem* bottom = nullptr;
    for (const auto& row : layerList) {
        // Largest depth wins, the first one among ties; -1 for an empty list.
        if (!bottom || row->depth > bottom->depth)
            bottom = row.get();
    }
    return bottom ? bottom->objectId : -1;
}

void LayerListModel::GetSelectionRange(int& first, int& last) const
{
    int a = selectionStart;
    int b = selectionEnd;
    // An end may have been set to any value (-1 included); readers act on frames, so
    // they get the range within the media.
    const int count = frameCount;
    // Example: start 7, end -1 and 5 frames give 4 and 0, so first 0 and last 4; with no frames
    // the ends stay unclamped.
    if (count > 0) {
        a = std::clamp(a, 0, count - 1);
        b = std::clamp(b, 0, count - 1);
    }
    first = std::min(a, b);
    last = std::max(a, b);
}

int LayerListModel::GetUpperNeighbourId(int objectId) const
{
    const LayerItem* row = FindLayer(objectId);
    if (!row)
        return -1;
    // Neighbours rely on index equalling depth; past either edge the id is -1.
    return GetObjectIdAtRow(row->depth - 1);
}

int LayerListModel::GetLowerNeighbourId(int objectId) const
{
    const LayerItem* row = FindLayer(objectId);
    if (!row)
        return -1;
    return GetObjectIdAtRow(row->depth + 1);
}

int LayerListModel::GetSelectedDepth() const
{
    const LayerItem* row = GetSelectedLayer();
    return row ? row->depth : -1;
}

// --- Effect clipboard --------------------------------------------------------------------

void LayerListModel::CopyEffects()
{
    const int id = GetSelectedObjectId();
    // The clipboard is filled only from a layer that exists.
    if (id == -1 || !layerModel || !layerModel->FindLayer(id))
        return;
    effectClipboard = layerModel->GetLayerEffectSettings(id);
    effectClipboardFilled = true;
}

void LayerListModel::PasteEffects()
{
    // Pasting an empty clipboard would silently wipe the layer's effects.
    if (!effectClipboardFilled || !layerModel)
        return;
    const int id = GetSelectedObjectId();
    VO* layer = layerModel->FindLayer(id);
    // A locked layer is not pasted onto; afterwards the layer's selection is sent again.
    if (!layer || layer->locked)
        return;
    layer->ParseEffectSettingsText(nullptr, effectClipboard);
    layerModel->SetLayerEffectSettings(id, true, effectClipboard);
    SendSelect(id);
}

// --- Header actions ----------------------------------------------------------------------

void LayerListModel::HeaderClicked(LayerItem& row)
{
    // A click on the selected row does nothing; otherwise select, collapse the range, then
    // announce.
    if (row.selected)
        return;
    SelectLayer(row.objectId);
    CollapseSelection();
    SendSelect(row.objectId);
}

bool LayerListModel::HeaderMenuRequested(LayerItem& row)
{
    // A false answer keeps the menu closed while a worker runs.
    if (IsWorkerRunning())
        return false;
    if (!row.selected) {
        CollapseSelection();
        SelectLayer(row.objectId);
        SendSelect(row.objectId);
    }
    return true;
}

HeaderMenuState LayerListModel::GetHeaderMenuState(const LayerItem& row) const
{
    HeaderMenuState s;
    // No model counts as locked; copy is always enabled even though CopyEffects may do nothing.
    const bool locked = !layerModel || layerModel->IsLayerLocked(row.objectId);
    s.rename = !locked;
    s.remove = row.objectId != -1 && !locked && rowCount > 1;
    s.copyEffects = true;
    s.pasteEffects = !locked && effectClipboardFilled;
    return s;
}

void LayerListModel::RenameRow(LayerItem& row, const std::string& name)
{
    // The shown name changes first, then the command goes out; the row is refreshed only while the
    // list still holds it.
    row.SetName(name);
    SendRename(row.objectId, name);
    if (Holds(&row))
        row.RefreshHeader();
}

bool LayerListModel::AskRename(LayerItem& row)
{
    if (!prompter)
        return false;
    // The prompt starts from the model's name, or the row's shown name without a model; on
    // confirmation the text after the prompt becomes the name.
    std::string text = layerModel ? layerModel->GetLayerName(row.objectId) : row.GetName();
    if (!prompter->EnterText(TranslateText(OMBRELIX_TR("Rename layer")), std::string(), text))
        return false;
    RenameRow(row, text);
    return true;
}

void LayerListModel::RemoveRowAsked()
{
    const LayerItem* sel = GetSelectedLayer();
    if (!sel || !prompter)
        return;
    const std::string format = TranslateText(OMBRELIX_TR("Do you really want to delete the layer: %s?"));
    std::string text;
    const std::string name = sel->GetName();
    // Only the first %s is replaced: "Delete %s?" with "Sky" gives "Delete Sky?"; a translation
    // without %s gets the name after a space.
    const std::size_t at = format.find("%s");
    if (at == std::string::npos)
        text = format + " " + name;
    else
        text = format.substr(0, at) + name + format.substr(at + 2);
    // Only Yes sends the delete command, which carries no layer id.
    if (prompter->Question(text, TranslateText(OMBRELIX_TR("Confirmation")), false) == Prompter::Answer::Yes)
        SendDeleteLayer();
}

int LayerListModel::VisibleToolCommand(bool hidden)
{
    return hidden ? FRAMECMD_SHOW_LAYER : FRAMECMD_HIDE_LAYER;
}

// Visible and locked gives unlock, visible and unlocked gives lock, hidden and locked gives show,
// hidden and unlocked gives -1 and no command.
int LayerListModel::LockToolCommand(bool hidden, bool locked)
{
    if (!hidden)
        return locked ? FRAMECMD_UNLOCK_LAYER : FRAMECMD_LOCK_LAYER;
    return locked ? FRAMECMD_SHOW_LAYER : -1;
}

void LayerListModel::VisibleToolClicked(LayerItem& row)
{
    // The row may be gone after the command; if not, dirty makes the next paint resync its tools.
    SendLayerFlags(row.objectId, VisibleToolCommand(row.hidden));
    if (!Holds(&row))
        return;
    row.dirty = true;
    row.RefreshHeader();
}

void LayerListModel::LockToolClicked(LayerItem& row)
{
    const int code = LockToolCommand(row.hidden, row.locked);
    if (code != -1)
        SendLayerFlags(row.objectId, code);
    if (!Holds(&row))
        return;
    row.dirty = true;
    row.RefreshHeader();
}

void LayerListModel::ColourPicked(LayerItem& row, unsigned char r, unsigned char g, unsigned char b)
{
    // The row is selected directly, not through SelectLayer, before its colour is stored.
    DeselectAll();
    selectedItem = &row;
    row.SetSelected(true);
    UpdateLayerTools();
    CollapseSelection();
    row.red = r;
    row.green = g;
    row.blue = b;
    if (view)
        view->RefreshRowStrip(row.depth);
    // Packed with red lowest: red 0x12, green 0x34, blue 0x56 give 0x563412.
    if (layerModel)
        layerModel->SetLayerColour(row.objectId, r | (g << 8) | (b << 16), true);
    SendColourChanged();
    if (Holds(&row))
        row.RefreshHeader();
}

// --- Command senders ---------------------------------------------------------------------

void LayerListModel::SendGoToFrame(int frame)
{
    FrameCommandData data;
    data.frame = frame;
    Dispatch(FRAMECMD_GOTO_FRAME, data);
}

void LayerListModel::SendAddLayer()
{
    FrameCommandData data;
    Dispatch(FRAMECMD_ADD_LAYER, data);
}

void LayerListModel::SendDeleteMasks()
{
    FrameCommandData data;
    Dispatch(FRAMECMD_DELETE_MASKS, data);
}

void LayerListModel::SendDeleteLayer()
{
    FrameCommandData data;
    Dispatch(FRAMECMD_DELETE_LAYER, data);
}

void LayerListModel::SendSelect(int layerId)
{
    FrameCommandData data;
    data.layerId = layerId;
    Dispatch(FRAMECMD_SELECT_LAYER, data);
}

void LayerListModel::SendLayerUp(int objectId)
{
    FrameCommandData data;
    data.layerId = objectId;
    data.otherLayerId = GetUpperNeighbourId(objectId);
    Dispatch(FRAMECMD_LAYER_UP, data);
}

void LayerListModel::SendLayerDown(int objectId)
{
    FrameCommandData data;
    data.layerId = objectId;
    data.otherLayerId = GetLowerNeighbourId(objectId);
    Dispatch(FRAMECMD_LAYER_DOWN, data);
}

void LayerListModel::SendRedraw()
{
    FrameCommandData data;
    Dispatch(FRAMECMD_REFRESH_VIEW, data);
}

void LayerListModel::SendRename(int objectId, const std::string& name)
{
    FrameCommandData data;
    data.layerId = objectId;
    data.name = name;
    Dispatch(FRAMECMD_SET_NAME, data);
}

void LayerListModel::SendColourChanged()
{
    FrameCommandData data;
    Dispatch(FRAMECMD_LAYER_COLOUR_CHANGED, data);
}

void LayerListModel::SendZoomChanged()
{
    FrameCommandData data;
    Dispatch(FRAMECMD_VISIBLE_RANGE_ZOOMED, data);
}

void LayerListModel::SendScrollChanged()
{
    FrameCommandData data;
    Dispatch(FRAMECMD_VISIBLE_RANGE_SCROLLED, data);
}

void LayerListModel::SendLayerFlags(int objectId, int code)
{
    FrameCommandData data;
    data.layerId = objectId;
    switch (code) {
    case FRAMECMD_LOCK_LAYER:
        // Hiding also locks, and show and unlock both clear both flags, so the lock tool on a
        // hidden, locked row shows and unlocks it.
        data.hiddenChar = '0';
        data.lockedChar = '1';
        break;
    case FRAMECMD_HIDE_LAYER:
        data.hiddenChar = '1';
        data.lockedChar = '1';
        break;
    case FRAMECMD_UNLOCK_LAYER:
    case FRAMECMD_SHOW_LAYER:
        data.hiddenChar = '0';
        data.lockedChar = '0';
        break;
    default:
        return;  // not a flag command
    }
    // Only the four flag codes above reach the host.
    Dispatch(code, data);
}

void LayerListModel::SendEffectsText(int objectId, const std::string& effects)
{
    FrameCommandData data;
    data.layerId = objectId;
    data.effects = effects;
    Dispatch(FRAMECMD_SET_EFFECTS, data);
}

void LayerListModel::SendMaskChanged(int objectId, int frame)
{
    FrameCommandData data;
    data.layerId = objectId;
    data.frame = frame;
    Dispatch(FRAMECMD_MASK_EDITED, data);
}

}
