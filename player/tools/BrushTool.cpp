#include "player/tools/BrushTool.h"

#include <cstring>

#include "model/VertexList.h"
#include "player/CanvasEditor.h"
#include "tracking/LayerBuffer.h"

namespace ombrelix {

namespace {

// A stroke starts from the mask as it is now.
void StartFromMask(VertexList& mask)
{
    LayerBuffer* b = mask.buffer;
    if (b && b->paintCanvas.isContinuous() && b->paintCanvas.total() == b->maskBytes.size())
        std::memcpy(b->paintCanvas.data, b->maskBytes.data(), b->maskBytes.size());
}

}

void BrushTool::Press(const ToolEvent&)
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
    StartFromMask(*mask);
    mask->penX = canvas.dragStartX;
    mask->penY = canvas.dragStartY;
    mask->PaintStroke(2 * canvas.settings.brushRadius, canvas.dragStartX, canvas.dragStartY);
    canvas.RepaintCanvas(false, false);
}

void BrushTool::RightPress(const ToolEvent&)
{
    VertexList* mask = canvas.selectedMask;
    if (!mask || mask->locked || mask->hidden)
        return;
    canvas.tools.brushErasing = true;
    mask->penX = canvas.dragStartX;
    mask->penY = canvas.dragStartY;
    VertexList::painting = true;
    StartFromMask(*mask);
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
