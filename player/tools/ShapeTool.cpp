/*
 * Holds the shared code of the rectangle and ellipse tools. Press sets the drawing flag; on a
 * frame without a mask it creates a new shape mask ending at the pointer's corner. RightPress
 * starts erasing only on a visible, unlocked mask. PaintShape draws from the press point to the
 * pointer into the selected mask.
 */
#include "player/tools/ShapeTool.h"

#include "geometry/VertexList.h"
#include "player/CanvasEditor.h"
#include "player/tools/ToolGeometry.h"

namespace ombrelix {

namespace {

FloatPoint Corner(const CanvasEditor& canvas, bool shift)
{
    // For example, a start of (10, 10) and a pointer at (20, 15) give the square corner (20, 20).
    if (shift)
        return ApplySquareRule(canvas.dragStartX, canvas.dragStartY, canvas.pointerFrameX, canvas.pointerFrameY);
    return {canvas.pointerFrameX, canvas.pointerFrameY};
}

}

void ShapeTool::Press(const ToolEvent&)
{
    (ellipse ? canvas.tools.ellipseDrawing : canvas.tools.rectangleDrawing) = true;
    if (canvas.selectedMask)
        return;
    // Without a mask on the frame the shape itself becomes the layer's new mask.
    const FloatPoint corner = Corner(canvas, canvas.ShiftHeld());
    canvas.NewShapeMask(ellipse, corner.x, corner.y);
}

void ShapeTool::RightPress(const ToolEvent&)
{
    const VertexList* mask = canvas.selectedMask;
    if (!mask || mask->locked || mask->hidden)
        return;
    (ellipse ? canvas.tools.ellipseErasing : canvas.tools.rectangleErasing) = true;
}

void ShapeTool::PaintShape(bool erase)
{
    VertexList* mask = canvas.selectedMask;
    if (!mask)
        return;
    const FloatPoint corner = Corner(canvas, canvas.ShiftHeld());
    // The erase flag decides whether the shape is added or removed; the two corners are the same
    // in both cases.
    if (ellipse)
        mask->PaintEllipse(erase, canvas.dragStartX, canvas.dragStartY, corner.x, corner.y);
    else
        mask->PaintRectangle(erase, canvas.dragStartX, canvas.dragStartY, corner.x, corner.y);
}

}
