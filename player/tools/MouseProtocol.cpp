// The mouse protocol every editing tool shares: what a press, a release and a pointer
// move do before and after the chosen tool's own steps.
#include <memory>

#include "model/VOManager.h"
#include "geometry/VertexList.h"
#include "player/CanvasEditor.h"
#include "player/PlayerHost.h"
#include "player/tools/ToolBox.h"
#include "player/tools/UndoStep.h"

namespace ombrelix {

void CanvasEditor::ConvertInterpolatedMask()
{
    const int layer = GetSelectedLayer();
    const VOP* mask = voManager ? voManager->GetMask(layer, currentFrame) : nullptr;
    if (!mask || !mask->interpolated)
        return;
    ShowBusy(true);
    selectedMask = voManager->MakeKeyMask(layer, currentFrame);
    LoadFrameMasks(currentFrame);
    if (layerManager)
        layerManager->RepaintRows();
    ShowBusy(false);
    UpdateCursor();
    tools.keyMaskConverted = true;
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
    selectedMask->KeepLargestRegion();
    RememberSelected();
    const std::vector<Vertex> before = selectedMask->Vertices();
    if (!PolygonFromPaintedMask())
        DeleteFailedMask(*selectedMask, before, currentFrame);
    LoadFrameMasks(currentFrame);
    SendMaskChanged(layer, currentFrame, grouped, grouped);
}

void CanvasEditor::LeftPress(const ToolEvent& event)
{
    const int layer = GetSelectedLayer();
    if (IsLayerLocked(layer))
        return;
    UndoStep step(voManager);
    if (ModelJournal* journal = voManager ? voManager->GetJournal() : nullptr)
        journal->MarkPosition();
    tools.keyMaskConverted = false;
    ConvertInterpolatedMask();
    pressConverted = tools.keyMaskConverted;
    if (!tools.rotating && !tools.vertexDragging) {
        RememberSelected();
        pressOrigin.Take(selectedMask, layer, currentFrame);
    }
    dragStartX = event.x;
    dragStartY = event.y;
    if (layerManager)
        layerManager->SelectFrames(currentFrame, currentFrame);

    ToolBox& box = *toolBox;
    const int tool = settings.currentTool;
    if (tool == TOOL_MOVE_RESIZE && box.moveResize.PressHandle())
        return;
    if (tools.rotating) {
        box.rotation.End();
        return;
    }
    if (tool == TOOL_ROTATION)
        box.rotation.Begin();
    if (tool == TOOL_MAGIC_WAND && IsInFrame(dragStartX, dragStartY)) {
        box.wand.Press(event);
        return;
    }
    if (tools.vertexDragging && selectedMask) {
        tools.vertexDragging = false;
        selectedMask->DeselectAllVertices();
        SendMaskChanged(layer, currentFrame, false, false);
        RepaintCanvas(false, false);
        return;
    }
    tools.moveDragging = false;
    tools.vertexDragging = false;
    UpdateCursor();
    DeselectAllVertices();
    pressHit = HitTestMask(dragStartX, dragStartY);
    if (tool != TOOL_ROTATION && tool != TOOL_MAGIC_WAND)
        box.Get(tool).Press(event);
}

void CanvasEditor::RightPress(const ToolEvent& event)
{
    const int layer = GetSelectedLayer();
    if (IsLayerLocked(layer))
        return;
    if (tools.rotating)
        AbandonRotation();
    // The right release ends a move or vertex drag of the left button: the right press
    // gives it up, as it gives up a rotation.
    if (tools.moveDragging || tools.vertexDragging)
        AbandonDrag();
    dragStartX = event.x;
    dragStartY = event.y;
    UndoStep step(voManager);
    if (ModelJournal* journal = voManager ? voManager->GetJournal() : nullptr)
        journal->MarkPosition();
    tools.keyMaskConverted = false;
    ConvertInterpolatedMask();
    pressConverted = tools.keyMaskConverted;
    if (!DragUnderWay())
        pressOrigin.Take(selectedMask, layer, currentFrame);
    const int tool = settings.currentTool;
    if (tool == TOOL_SCISSORS)
        toolBox->vertex.RightPress(event);   // the scissors step back as the vertex tool does
    else if (tool != TOOL_MOVE_RESIZE && tool != TOOL_ROTATION)
        toolBox->Get(tool).RightPress(event);
}

void CanvasEditor::LeftRelease(const ToolEvent& event)
{
    CatchUpFrame();
    VertexList::painting = false;
    const int layer = GetSelectedLayer();
    // Whatever ends the release early, the drags of this press are over, and what they
    // recorded stays only if they changed something.
    struct EndDrags {
        CanvasEditor& c;
        ~EndDrags()
        {
            c.tools.moveDragging = c.tools.vertexDragging = c.tools.brushPainting = false;
            c.tools.rectangleDrawing = c.tools.ellipseDrawing = c.tools.resizing = c.tools.wandFilling = false;
            c.handleKind = 4;
            c.TakeBackIfUnchanged();
        }
    } endDrags{*this};

    if (IsLayerLocked(layer))
        return;
    const bool shape = tools.rectangleDrawing || tools.ellipseDrawing || tools.rectangleErasing || tools.ellipseErasing;
    if (!shape && (!selectedMask || selectedMask->locked || selectedMask->hidden))
        return;
    const int tool = settings.currentTool;
    if (tool == TOOL_MOVE_RESIZE && !tools.moveDragging && !tools.resizing)
        return;
    if (tool == TOOL_ROTATION)
        return;
    if ((tools.moveDragging || tools.vertexDragging) && selectedMask)
        selectedMask->DeselectAllVertices();

    if ((tools.brushPainting || tools.wandFilling) && selectedMask) {
        const bool converted = tools.keyMaskConverted;
        tools.keyMaskConverted = false;
        CommitBitmap(layer, converted);
    } else if ((tools.rectangleDrawing || tools.ellipseDrawing) && selectedMask) {
        (tools.rectangleDrawing ? static_cast<ShapeTool&>(toolBox->rectangle) : toolBox->ellipse).PaintShape(false);
        CommitBitmap(layer, false);
    }
    if (tools.vertexDragging || tools.moveDragging || tools.resizing)
        SendMaskChanged(layer, currentFrame, false, false);
    RepaintCanvas(false, false);
}

void CanvasEditor::RightRelease(const ToolEvent& event)
{
    struct EndErasing {
        CanvasEditor& c;
        ~EndErasing()
        {
            c.tools.brushErasing = c.tools.rectangleErasing = c.tools.ellipseErasing = c.tools.wandFilling = false;
            c.TakeBackIfUnchanged();
        }
    } endErasing{*this};

    CatchUpFrame();
    const int layer = GetSelectedLayer();
    if (!selectedMask || IsLayerLocked(layer))
        return;
    tools.moveDragging = false;
    tools.vertexDragging = false;
    VertexList::painting = false;
    if (settings.currentTool == TOOL_VERTEX)
        return;
    if (!tools.brushErasing && !tools.wandFilling && !tools.rectangleErasing && !tools.ellipseErasing)
        return;
    // The polygon as it was, to be recorded with the deletion if too little is left.
    const std::vector<Vertex> before = selectedMask->Vertices();
    if (tools.rectangleErasing)
        toolBox->rectangle.PaintShape(true);
    else if (tools.ellipseErasing)
        toolBox->ellipse.PaintShape(true);
    selectedMask->KeepLargestRegion();
    RememberSelected();
    if (!PolygonFromPaintedMask())
        DeleteFailedMask(*selectedMask, before, currentFrame);
    LoadFrameMasks(currentFrame);
    SendMaskChanged(layer, currentFrame, false, false);
    tools.brushErasing = tools.rectangleErasing = tools.ellipseErasing = tools.wandFilling = false;
    RepaintCanvas(false, false);
}

bool CanvasEditor::Motion(const ToolEvent& event)
{
    CatchUpFrame();
    ToolBox& box = *toolBox;
    const int tool = settings.currentTool;
    const ToolCursor cursor = box.Get(tool).MotionCursor();
    if (cursor != ToolCursor::Unchanged)
        ShowToolCursor(cursor);
    const bool unlocked = !IsLayerLocked(GetSelectedLayer());

    if (tools.wandFilling && unlocked && IsInFrame(event.x, event.y)) {
        box.wand.DragTo(event);
        return true;
    }
    if (tool == TOOL_MOVE_RESIZE && unlocked && !tools.moveDragging && !tools.resizing)
        return false;
    if (unlocked) {
        if (tools.resizing) {
            box.moveResize.ResizeTo(event);
        } else if (tools.brushErasing && selectedMask) {
            box.brush.EraseTo(event);
        } else if (tools.rotating) {
            if (!box.rotation.TurnTo(event))
                return false;
        } else if (event.leftDown) {
            if (tools.moveDragging)
                box.moveResize.DragTo(event);
            else if (tools.vertexDragging)
                box.vertex.DragTo(event);
            else if (tools.brushPainting && selectedMask)
                box.brush.PaintTo(event);
        } else {
            if (tool == TOOL_VERTEX && selectedMask && box.vertex.Hover(event))
                return true;
            if (tools.scissorsTracing && !RightButtonHeld())
                box.scissors.LiveWire(event);
        }
    }
    return true;
}

void CanvasEditor::UpdateCursor()
{
    ToolCursor cursor = ToolCursor::Unchanged;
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
        default:
            if (tools.vertexDragging)
                cursor = ToolCursor::MoveVertex;
        }
    }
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
    toolBox->rotation.Abandon();
}

void CanvasEditor::AbandonDrag()
{
    if (!DragUnderWay())
        return;
    VertexList::painting = false;
    tools.moveDragging = tools.vertexDragging = tools.resizing = false;
    tools.brushPainting = tools.brushErasing = tools.wandFilling = false;
    tools.rectangleDrawing = tools.ellipseDrawing = tools.rectangleErasing = tools.ellipseErasing = false;
    tools.keyMaskConverted = false;
    handleKind = 4;
    if (pressOrigin.PutBack(voManager) == DragOrigin::PutBackResult::MaskToDelete &&
        pressOrigin.Layer() == GetSelectedLayer())
        SendDeleteMaskRange(pressOrigin.Frame(), pressOrigin.Frame());
    TakeBackIfUnchanged();
    pressOrigin.Forget();
    RepaintCanvas(false, false);
}

void CanvasEditor::TakeBackIfUnchanged()
{
    ModelJournal* journal = voManager ? voManager->GetJournal() : nullptr;
    if (journal && !pressConverted && pressOrigin.Unchanged(voManager))
        journal->TakeBackToMark();
}

void CanvasEditor::CatchUpFrame()
{
    if (currentFrame != frameMasks.LastFrame())
        LoadFrameMasks(currentFrame);
}

void CanvasEditor::ResetTools()
{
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
    toolBox->rotation.Forget();
}

}
