/*
 * Keeps the current frame's masks loaded from the layer model, tracks the selected one, and turns
 * tool edits into numbered commands sent to the host window. The links to the model, buffers,
 * layer panel and host are not owned and may be null, so each method checks the ones it uses. A
 * new mask passes to the host with its command, and selectedMask keeps it only when the model then
 * holds that very pointer. A press opens a journal gesture. Giving it up puts back what
 * pressOrigin recorded and takes back the records when nothing changed. Loading another frame
 * gives up the gestures of the old frame first.
 */
#include "player/CanvasEditor.h"

#include <algorithm>

#include "model/VOManager.h"
#include "geometry/VertexList.h"
#include "player/PlayerHost.h"
#include "player/tools/ToolGeometry.h"
#include "player/tools/UndoStep.h"
#include "project/FrameCommand.h"
#include "geometry/LayerBuffer.h"
#include "tracking/ScissorsTracer.h"

namespace ombrelix {

// 2 × 32000 = 64000 zeroed floats are allocated once, so drawing a polygon never grows the vector.
CanvasEditor::CanvasEditor()
    : polygonPoints(2 * static_cast<std::size_t>(kMaxPolygonPoints), 0.0f)
{
}

CanvasEditor::~CanvasEditor() = default;

// --- Links ------------------------------------------------------------------------------

void CanvasEditor::SetModel(VOManager* model)
{
    voManager = model;
    modelSource.SetModel(model);
}

int CanvasEditor::GetSelectedLayer() const
{
    // With no layer panel there is no selection. The -1 makes BufferForSelectedLayer return null
    // and IsLayerLocked report locked.
    return layerManager ? layerManager->GetSelectedObjectId() : -1;
}

bool CanvasEditor::WorkerRunning() const
{
    return mainFrame && mainFrame->IsWorkerRunning();
}

bool CanvasEditor::IsLayerLocked(int id) const
{
    // With no model every layer counts as locked, so the edits guarded by this do nothing.
    return !voManager || voManager->IsLayerLocked(id);
}

LayerBuffer* CanvasEditor::BufferForSelectedLayer()
{
    const int id = GetSelectedLayer();
    if (!layerBuffers || id < 0)
        return nullptr;
    LayerBuffer* buffer = layerBuffers->Find(id);
    // A layer without a buffer gets one here, so the first mask of a layer has a bitmap. The
    // result is null only with no buffer set or no selected layer.
    return buffer ? buffer : layerBuffers->Add(id);
}

void CanvasEditor::RememberSelected()
{
    if (voManager)
        voManager->RememberPolygon(selectedMask);
}

VertexList* CanvasEditor::StoreNewMask(VertexList* mask)
{
    const int layer = GetSelectedLayer();
    mask->SetObjectId(layer);
    // The mask goes with the command. With no host, SendNewMask deletes it, and the pointer test
    // below then yields null because the model cannot hold that pointer.
    SendNewMask(layer, currentFrame, mask, false, true);
    // The layer model owns the polygon now, if it took it.
    selectedMask = voManager && voManager->GetMaskPolygon(layer, currentFrame) == mask ? mask : nullptr;
    return selectedMask;
}

VertexList* CanvasEditor::NewEmptyMask()
{
    LayerBuffer* buffer = BufferForSelectedLayer();
    if (!buffer)
        return nullptr;
    VertexList* stored = StoreNewMask(new VertexList(buffer));   // starts a paint action
    // pressOrigin notes that this press created the mask, so AbandonDrag can delete it again. When
    // the model refused it, VertexList::painting is cleared so no stroke goes on without a mask.
    if (stored)
        pressOrigin.TakeCreated(GetSelectedLayer(), currentFrame);
    else
        VertexList::painting = false;
    return stored;
}

VertexList* CanvasEditor::NewShapeMask(bool ellipse, float x2, float y2)
{
    LayerBuffer* buffer = BufferForSelectedLayer();
    if (!buffer)
        return nullptr;
    VertexList* stored = StoreNewMask(new VertexList(buffer, ellipse, dragStartX, dragStartY, x2, y2));
    if (stored) {
        pressOrigin.TakeCreated(GetSelectedLayer(), currentFrame);
        // The shape's outline is traced from its filled bitmap with epsilon 1.0.
        RebuildPolygon(1.0f, stored);
    }
    return stored;
}

void CanvasEditor::DeleteFailedMask(VertexList& mask, const std::vector<Vertex>& before, int frame)
{
    mask.Clear();
    for (const Vertex& v : before)
        mask.Append(v.x, v.y);
    // The bitmap is refilled from the restored outline, so bitmap and polygon agree again before
    // the delete command.
    mask.FillMask();
    // Equal first and last delete only this frame of the selected layer. SendDeleteMaskRange also
    // clears selectedMask.
    SendDeleteMaskRange(frame, frame);
}

void CanvasEditor::ConvertInterpolatedMask()
{
    const int layer = GetSelectedLayer();
    const VOP* mask = voManager ? voManager->GetMask(layer, currentFrame) : nullptr;
    // Only an interpolated mask of the selected layer on this frame is converted; a key mask or no
    // mask leaves everything as it is.
    if (!mask || !mask->interpolated)
        return;
    ShowBusy(true);
    selectedMask = voManager->MakeKeyMask(layer, currentFrame);
    // The reload refreshes frameMasks with the new key mask and picks selectedMask again from it.
    LoadFrameMasks(currentFrame);
    if (layerManager)
        layerManager->RepaintRows();
    ShowBusy(false);
    UpdateCursor();
    // Marks that a conversion happened during this gesture. AbandonDrag and ResetTools clear the
    // flag.
    tools.keyMaskConverted = true;
}

bool CanvasEditor::KeepPaintedRegion()
{
    // Cutting a polygon's own filling to its largest region and tracing it again does not
    // always give that polygon back (an outline that crosses itself leaves holes in its
    // filling, which the cut fills): an edit that changed no pixel keeps it as it is.
    if (selectedMask->GetCount() >= 3 && selectedMask->MaskIsPolygonFill())
        return false;
    // This is the only step that alters the bitmap. A true result tells CommitBitmap that the
    // polygon must be rebuilt from it.
    selectedMask->KeepLargestRegion();
    return true;
}

bool CanvasEditor::PolygonFromPaintedMask()
{
    // A stroke, fill or shape that the largest region left out keeps the polygon as it was.
    if (selectedMask->GetCount() >= 3 && selectedMask->MaskIsPolygonFill())
        return true;
    return RebuildPolygon(1.0f);
}

void CanvasEditor::CommitBitmap(int layer, bool grouped)
{
    // The order matters. The region is cut first, the model then remembers the polygon as it still
    // stands, and `before` keeps those same vertices for DeleteFailedMask.
    const bool painted = KeepPaintedRegion();
    RememberSelected();
    const std::vector<Vertex> before = selectedMask->Vertices();
    // An edit that painted nothing skips the rebuild and keeps the polygon. A rebuild that leaves
    // too little deletes the mask on this frame only.
    if (painted && !PolygonFromPaintedMask())
        DeleteFailedMask(*selectedMask, before, currentFrame);
    // The reload picks selectedMask again, possibly null after a deletion, and SendMaskChanged
    // then sends that mask with `grouped` as both flags.
    LoadFrameMasks(currentFrame);
    SendMaskChanged(layer, currentFrame, grouped, grouped);
}

// --- The tools' work under way ----------------------------------------------------------------

void CanvasEditor::UpdateCursor()
{
    ToolCursor cursor = ToolCursor::Unchanged;
    // Without media, or while a worker runs, the arrow shows whatever the tool is. An erasing
    // brush outranks the tool's own cursor.
    if (!IsMediaOpen() || WorkerRunning())
        cursor = ToolCursor::Arrow;
    else if (tools.brushErasing)
        cursor = ToolCursor::Eraser;
    else {
        switch (settings.currentTool) {
        case TOOL_BRUSH: cursor = ToolCursor::PaintBrush; break;
        case TOOL_MAGIC_WAND: cursor = ToolCursor::MagicWand; break;
        case TOOL_RECTANGLE: cursor = ToolCursor::Rectangle; break;
        case TOOL_ELLIPSE: cursor = ToolCursor::Ellipse; break;
        case TOOL_VERTEX: cursor = ToolCursor::MoveVertex; break;
        case TOOL_ROTATION: cursor = tools.rotating ? ToolCursor::Rotate : ToolCursor::Cross; break;
        // Other tools keep the cursor they have, except during a vertex drag.
        default:
            if (tools.vertexDragging)
                cursor = ToolCursor::MoveVertex;
        }
    }
    // Unchanged means ShowToolCursor is not called at all.
    if (cursor != ToolCursor::Unchanged)
        ShowToolCursor(cursor);
}

void CanvasEditor::CtrlPressed()
{
    // Kept apart from the resize anchor: Ctrl during a resize must not move its fixed point.
    if (selectedMask && ctrlBoxArmed) {
        const BoundingBox box = selectedMask->GetBoundingBox();
        ctrlBoxHalfX = static_cast<float>((box.xMax - box.xMin) * 0.5);
        ctrlBoxHalfY = static_cast<float>((box.yMax - box.yMin) * 0.5);
        ctrlBoxArmed = false;
    }
}

void CanvasEditor::AbandonRotation()
{
    tools.rotating = false;
    rotationAngle = 0.0;
    // The model gets back the polygon from the start of the rotation. The origin is forgotten
    // afterwards.
    rotationOrigin.PutBack(voManager);
    rotationOrigin.Forget();
    RepaintCanvas(false, false);
}

void CanvasEditor::AbandonDrag()
{
    // With nothing under way it returns at once, leaving the journal and the canvas untouched.
    if (!DragUnderWay())
        return;
    VertexList::painting = false;
    tools.moveDragging = tools.vertexDragging = tools.resizing = false;
    tools.brushPainting = tools.brushErasing = tools.wandFilling = false;
    tools.rectangleDrawing = tools.ellipseDrawing = tools.rectangleErasing = tools.ellipseErasing = false;
    tools.keyMaskConverted = false;
    // handleKind returns to 4, its initial value, as ResetTools also does.
    handleKind = 4;
    // PutBack says the press created the mask. The mask is deleted only when it belongs to the
    // selected layer, because SendDeleteMaskRange always acts on the selected layer.
    if (pressOrigin.PutBack(voManager) == DragOrigin::PutBackResult::MaskToDelete &&
        pressOrigin.Layer() == GetSelectedLayer())
        SendDeleteMaskRange(pressOrigin.Frame(), pressOrigin.Frame());
    // This must come before Forget, since the test compares the model with pressOrigin.
    TakeBackIfUnchanged();
    pressOrigin.Forget();
    RepaintCanvas(false, false);
}

void CanvasEditor::TakeBackIfUnchanged()
{
    ModelJournal* journal = voManager ? voManager->GetJournal() : nullptr;
    // A press that converted an interpolated mask keeps its records even when the polygon came out
    // the same.
    if (journal && !pressConverted && pressOrigin.Unchanged(voManager))
        journal->TakeBackToMark();
}

void CanvasEditor::BeginGesture()
{
    if (ModelJournal* journal = voManager ? voManager->GetJournal() : nullptr)
        journal->BeginGesture();
}

void CanvasEditor::EndGesture()
{
    if (ModelJournal* journal = voManager ? voManager->GetJournal() : nullptr)
        journal->EndGesture();
}

void CanvasEditor::CatchUpFrame()
{
    // Loading only when the frame differs also drops the pending tools, through LoadFrameMasks.
    if (currentFrame != frameMasks.LastFrame())
        LoadFrameMasks(currentFrame);
}

bool CanvasEditor::GiveUpGesture()
{
    // With no gesture it returns false without repainting.
    if (!GestureUnderWay())
        return false;
    DropPendingTools();
    UpdateCursor();
    RepaintCanvas(false, false);
    return true;
}

void CanvasEditor::ResetTools()
{
    // auxFlag survives the reset; every other flag goes back to ToolFlags' defaults.
    const bool aux = tools.auxFlag;
    tools = ToolFlags{};
    tools.auxFlag = aux;
    VertexList::painting = false;
    polygonCount = 0;
    scissorsLiveCount = 0;
    handleKind = 4;
    rotationAngle = 0.0;
    pressHit = nullptr;
    pressOrigin.Forget();
    rotationOrigin.Forget();
}

// --- Masks --------------------------------------------------------------------------------

void CanvasEditor::DropPendingTools()
{
    // Rotation goes first because it restores its own origin. AbandonDrag returns early when no
    // drag is under way.
    if (tools.rotating)
        AbandonRotation();
    AbandonDrag();
    tools.polygonDrawing = false;
    tools.scissorsTracing = false;
    polygonCount = 0;
    scissorsLiveCount = 0;
    tools.constructionIdle = true;
}

int CanvasEditor::LoadFrameMasks(int frame)
{
    // The work of the frame before is dropped while its masks are still the loaded ones,
    // so that what it puts back does not land in the bitmaps of the new frame; outside
    // the lock, since giving up a drag may send commands that come back to the canvas.
    if (frame != frameMasks.LastFrame())
        DropPendingTools();
    {
        // The lock covers replacing the mask array and picking selectedMask from it.
        std::lock_guard<std::mutex> lock(semaphore);
        frameMasks.Load(modelSource, frame, GetSelectedLayer());
        selectedMask = frameMasks.Selected();
    }
    // The rotation tool needs a selected mask. With none on this frame, the tool falls back to the
    // brush and the parent's button is pressed to match.
    if (!selectedMask && settings.currentTool == TOOL_ROTATION) {
        if (tools.rotating)
            AbandonRotation();
        settings.currentTool = TOOL_BRUSH;
        SelectBrushTool();
    }
    return frame;
}

bool CanvasEditor::RebuildPolygon(float epsilon, VertexList* mask)
{
    if (!mask)
        mask = selectedMask;
    // No mask counts as success, so callers such as CommitBitmap delete nothing.
    if (!mask)
        return true;
    return mask->PolygonFromMask(epsilon);
}

// --- Commands -----------------------------------------------------------------------------

void CanvasEditor::SendGoToFrame(int frame)
{
    FrameCommandData data;
    data.frame = frame;
    if (mainFrame)
        mainFrame->DispatchCommand(FRAMECMD_GOTO_FRAME, data);
}

void CanvasEditor::SendNewMask(int layerId, int frame, VertexList* mask, bool groupedBefore, bool groupedAfter)
{
    if (!mainFrame) {
        delete mask;   // nobody takes it over
        return;
    }
    FrameCommandData data;
    data.layerId = layerId;
    data.frame = frame;
    data.mask = mask;
    data.groupedBefore = groupedBefore;
    data.groupedAfter = groupedAfter;
    mainFrame->DispatchCommand(FRAMECMD_MASK_DRAWN, data);
}

void CanvasEditor::SendDeleteMasks()
{
    FrameCommandData data;
    if (mainFrame)
        mainFrame->DispatchCommand(FRAMECMD_DELETE_MASKS, data);
}

void CanvasEditor::SendMaskChanged(int layerId, int frame, bool groupedBefore, bool groupedAfter)
{
    // A polygon the edit left as it was keeps its order too (nothing is recorded then).
    if (selectedMask && !(voManager && voManager->EditChangesNothing(selectedMask)))
        selectedMask->NormalizeOrientation();
    SendMaskEdited(layerId, frame, selectedMask, groupedBefore, groupedAfter);
}

void CanvasEditor::SendMaskEdited(int layerId, int frame, VertexList* mask, bool groupedBefore, bool groupedAfter)
{
    FrameCommandData data;
    data.layerId = layerId;
    data.frame = frame;
    data.mask = mask;
    data.groupedBefore = groupedBefore;
    data.groupedAfter = groupedAfter;
    if (mainFrame)
        mainFrame->DispatchCommand(FRAMECMD_MASK_EDITED, data);
}

void CanvasEditor::SendSelectLayer(VertexList* mask)
{
    FrameCommandData data;
    // A null mask sends -1 as the layer.
    data.layerId = mask ? mask->GetObjectId() : -1;
    if (mainFrame)
        mainFrame->DispatchCommand(FRAMECMD_SELECT_LAYER, data);
}

void CanvasEditor::DeleteMasksAndReload(int frame)
{
    SendDeleteMasks();
    LoadFrameMasks(frame);
}

void CanvasEditor::DeleteSelectedMasks()
{
    DeleteMasksAndReload(currentFrame);
}

void CanvasEditor::DeleteMaskRangeAndReload(int first, int last)
{
    SendDeleteMaskRange(first, last);
    LoadFrameMasks(currentFrame);
}

void CanvasEditor::SendDeleteMaskRange(int first, int last)
{
    FrameCommandData data;
    data.layerId = GetSelectedLayer();
    // The range is put in order, so (7, 3) sends frames 3 to 7.
    data.spanFirst = std::min(first, last);
    data.spanLast = std::max(first, last);
    data.rangeGiven = true;
    if (mainFrame)
        mainFrame->DispatchCommand(FRAMECMD_DELETE_MASKS, data);
    // The deleted mask may be the selected one, so the pointer is cleared. Callers reload to pick
    // a new one.
    selectedMask = nullptr;
}

// --- Selection and vertex operations ----------------------------------------------------------

VertexList* CanvasEditor::HitTestMask(float x, float y) const
{
    const bool inside = IsInFrame(x, y);
    // The last mask in frameMasks is tried first, and locked masks are skipped.
    for (int i = frameMasks.Count() - 1; i >= 0; --i) {
        VertexList* mask = frameMasks[i];
        if (mask->locked)
            continue;
        if (inside) {
            const LayerBuffer* buffer = mask->buffer;
            // Inside the frame, the pixel's byte in the bitmap decides, at index y × frameWidth +
            // x. For example, (3, 2) in a 640-wide frame is byte 1283, and it is a hit only when
            // that byte is 255.
            const std::size_t at = static_cast<std::size_t>(frameWidth) * static_cast<std::size_t>(y) +
                                   static_cast<std::size_t>(x);
            if (buffer && at < buffer->maskBytes.size() && buffer->maskBytes[at] == 255)
                return mask;
        } else if (!mask->IsEmpty()) {
            const BoundingBox b = mask->GetBoundingBox();
            if (x >= b.xMin && x <= b.xMax && y >= b.yMin && y <= b.yMax)
                return mask;
        }
    }
    return nullptr;
}

Vertex* CanvasEditor::PickVertex(VertexList* mask, float x, float y)
{
    if (!mask || mask->locked)
        return nullptr;
    const int radius = PickRadius(settings.vertexHotRadius, geometry.zoom);
    // A vertex must lie within the pick radius, scaled by the zoom, before the nearest one is
    // selected.
    if (!mask->FindNearestVertex(true, radius, x, y))
        return nullptr;
    return mask->SelectNearestVertex(x, y);
}

Vertex* CanvasEditor::HighlightHotVertex(float x, float y)
{
    const int radius = PickRadius(settings.vertexHotRadius, geometry.zoom);
    Vertex* best = nullptr;
    VertexList* bestMask = nullptr;
    // Starting at frameWidth, only a vertex nearer than one frame width can win. On equal
    // distances the earlier mask keeps the win.
    float bestDistance = static_cast<float>(frameWidth);
    for (int i = 0; i < frameMasks.Count(); ++i) {
        VertexList* mask = frameMasks[i];
        if (mask->locked)
            continue;
        Vertex* v = mask->FindNearestVertex(true, radius, x, y);
        if (!v)
            continue;
        const float d = PointDistance(v->x, v->y, x, y);
        if (d < bestDistance) {
            bestDistance = d;
            best = v;
            bestMask = mask;
        }
    }
    // Only the winner is marked hot; ClearHotVertices clears the marks.
    if (best)
        bestMask->SetHot(bestMask->IndexOf(best), true);
    return best;
}

void CanvasEditor::ClearHotVertices()
{
    for (int i = 0; i < frameMasks.Count(); ++i)
        frameMasks[i]->ClearHot();
}

void CanvasEditor::DeselectAllVertices()
{
    for (int i = 0; i < frameMasks.Count(); ++i)
        frameMasks[i]->DeselectAllVertices();
}

void CanvasEditor::SelectAllVertices()
{
    for (int i = 0; i < frameMasks.Count(); ++i)
        if (!frameMasks[i]->locked)
            frameMasks[i]->SelectAllVertices();
}

void CanvasEditor::SelectVerticesInRect(VertexList* mask, float x1, float y1, float x2, float y2)
{
    if (mask && !mask->locked)
        mask->SelectInRect(x1, y1, x2, y2);
}

void CanvasEditor::MoveSelectedVertices(float dx, float dy)
{
    // Selected vertices of every loaded mask move by (dx, dy), with no clamping to the frame.
    for (int i = 0; i < frameMasks.Count(); ++i) {
        VertexList& mask = *frameMasks[i];
        for (int k = 0; k < mask.GetCount(); ++k)
            if (mask.IsSelected(k)) {
                mask[k].x += dx;
                mask[k].y += dy;
            }
    }
}

VertexSpan CanvasEditor::SelectedVertexSpan() const
{
    VertexSpan span;
    for (int i = 0; i < frameMasks.Count(); ++i) {
        const VertexList& mask = *frameMasks[i];
        for (int k = 0; k < mask.GetCount(); ++k)
            if (mask.IsSelected(k))
                span.Add(mask[k]);
    }
    return span;
}

void CanvasEditor::NudgeMask(float dx, float dy)
{
    const int layer = GetSelectedLayer();
    // Any gesture under way is given up first, so the nudge is not mixed into a drag.
    GiveUpGesture();
    if (!selectedMask || IsLayerLocked(layer) || selectedMask->locked)
        return;
    // The step lives until the function returns, so SendMaskChanged falls inside it.
    UndoStep step(voManager);
    if (voManager)
        voManager->RememberPolygon(selectedMask);
    // The mask stops at the edge of what a project file keeps.
    VertexSpan span;
    for (const Vertex& v : *selectedMask)
        span.Add(v);
    const StoredBand band = Band();
    // The shift is truncated to whole pixels (2.7 moves 2) and then limited so the mask's span
    // stays inside the stored band.
    dx = static_cast<float>(BandLimitedShift(static_cast<int>(dx), span.minX, span.maxX, band.minX, band.maxX));
    dy = static_cast<float>(BandLimitedShift(static_cast<int>(dy), span.minY, span.maxY, band.minY, band.maxY));
    selectedMask->Translate(dx, dy);
    SendMaskChanged(layer, currentFrame, false, false);
}

void CanvasEditor::DeleteSelectedVertices(VertexList* mask)
{
    if (!mask)
        return;
    const int layer = GetSelectedLayer();
    const std::vector<Vertex> before = mask->Vertices();
    // A result of 0 is treated as too little left, and the mask goes on this frame.
    if (mask->DeleteSelectedVertices() == 0) {
        DeleteFailedMask(*mask, before, currentFrame);
        LoadFrameMasks(currentFrame);
    }
    tools.moveDragging = false;
    tools.vertexDragging = false;
    // The change is sent even after a deletion, with the selectedMask that the reload picked.
    SendMaskChanged(layer, currentFrame, false, false);
}

void CanvasEditor::NewMaskFromPolygon()
{
    const int layer = GetSelectedLayer();
    LayerBuffer* buffer = BufferForSelectedLayer();
    // The clamp keeps the count within the polygonPoints buffer, 0 to 32000.
    const int count = std::clamp(polygonCount, 0, kMaxPolygonPoints);
    // The layer model records the polygon only as a project file can keep it (at most
    // VertexList::kMaxVertices of the kMaxPolygonPoints points drawn).
    if (StoreNewMask(new VertexList(buffer, polygonPoints.data(), count)))
        SendMaskChanged(layer, currentFrame, true, false);
    RepaintCanvas(false, false);
}

void CanvasEditor::ClosePolygon()
{
    if (!IsMediaOpen() || WorkerRunning())
        return;
    if (tools.polygonDrawing) {
        if (polygonCount >= 3) {
            // The model remembers the mask selected before the new one replaces it.
            if (voManager)
                voManager->RememberPolygon(selectedMask);
            NewMaskFromPolygon();
        }
        tools.polygonDrawing = false;
    } else if (tools.scissorsTracing) {
        if (polygonCount > 2) {
            if (voManager)
                voManager->RememberPolygon(selectedMask);
            NewMaskFromPolygon();
        }
        tools.scissorsTracing = false;
        scissorsLiveCount = 0;
    } else {
        // Nothing is under construction, so it returns without a repaint.
        return;
    }
    tools.constructionIdle = true;
    RepaintCanvas(false, false);
}

// --- Tests -------------------------------------------------------------------------------------

bool CanvasEditor::HasMasksInSelection() const
{
    if (!layerManager || !voManager)
        return false;
    int first = 0, last = 0;
    layerManager->GetSelectionRange(first, last);
    int firstMask = -1, lastMask = -1;
    voManager->GetMaskRange(GetSelectedLayer(), first, last, firstMask, lastMask);
    // firstMask stays -1 when the range holds no mask.
    return firstMask != -1;
}

bool CanvasEditor::HasInterpolatedInSelection() const
{
    if (!layerManager || !voManager)
        return false;
    int first = 0, last = 0;
    layerManager->GetSelectionRange(first, last);
    const int id = GetSelectedLayer();
    // Taking min and max makes a reversed selection scan the same frames.
    for (int f = std::min(first, last); f <= std::max(first, last); ++f)
        if (voManager->IsInterpolated(id, f))
            return true;
    return false;
}

bool CanvasEditor::IsSelectedMaskSpanStart() const
{
    return selectedMask && voManager && voManager->IsSpanStart(GetSelectedLayer(), currentFrame);
}

bool CanvasEditor::CanTrack(int frame) const
{
    if (!layerManager || !voManager || !selectedMask)
        return false;
    const int id = GetSelectedLayer();
    // The last frame has no next frame to track into: with frameCount 100, frame 99 is refused.
    if (voManager->IsLayerLocked(id) || frame >= frameCount - 1)
        return false;
    if (voManager->IsInterpolated(id, frame) || voManager->IsSpanStart(id, frame))
        return false;
    // After the checks above, frame + 1 < frameCount always holds here.
    return !(frame + 1 < frameCount && voManager->IsSpanStart(id, frame + 1));
}

}
