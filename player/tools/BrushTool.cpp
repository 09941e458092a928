#include "player/tools/BrushTool.h"

#include "geometry/VertexList.h"
#include "player/CanvasEditor.h"
#include "geometry/LayerBuffer.h"

namespace ombrelix {

void BrushTool::Press(const ToolEvent& event)
{
    VertexList* mask = canvas.selectedMask;
    if (mask && (mask->locked || mask->hidden))
        return;
    if (!mask) {
        mask = canvas.NewEmptyMask();
        if (!mask)
            return;
    }
    canvas.tools.brushPainting = true;
    VertexList::painting = true;
    if (mask->buffer)
        mask->buffer->CopyMaskToPaintCanvas();   // the stroke starts from the mask as it is
    mask->penX = canvas.dragStartX;
    mask->penY = canvas.dragStartY;
    // The second press of a double click paints no dab where the first one just did; a
    // drag from it paints as any stroke does.
    if (!event.doubleClick)
        mask->PaintStroke(2 * canvas.settings.brushRadius, canvas.dragStartX, canvas.dragStartY);
    canvas.RepaintCanvas(false, false);
}

void BrushTool::RightPress(const ToolEvent& event)
{
    VertexList* mask = canvas.selectedMask;
    if (!mask || mask->locked || mask->hidden)
        return;
    canvas.tools.brushErasing = true;
    mask->penX = canvas.dragStartX;
    mask->penY = canvas.dragStartY;
    VertexList::painting = true;
    if (mask->buffer)
        mask->buffer->CopyMaskToPaintCanvas();   // the stroke starts from the mask as it is
    if (!event.doubleClick)
        mask->EraseStroke(2 * canvas.settings.brushRadius, canvas.dragStartX, canvas.dragStartY);
    canvas.RememberSelected();
    canvas.RepaintCanvas(false, false);
}

void BrushTool::PaintTo(const ToolEvent& event)
{
    if (canvas.selectedMask)
        canvas.selectedMask->PaintStroke(2 * canvas.settings.brushRadius, event.x, event.y);
}

void BrushTool::EraseTo(const ToolEvent& event)
{
    if (canvas.selectedMask)
        canvas.selectedMask->EraseStroke(2 * canvas.settings.brushRadius, event.x, event.y);
}

}
