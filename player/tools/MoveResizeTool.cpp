/*
 * Runs the move-and-resize tool through state kept on the canvas. PressHandle tests a press
 * against the selected mask's box handles; on a hit it stores the handle kind and its anchor and
 * sets the resizing flag. Press otherwise selects the pressed mask, records where it started,
 * selects all its vertices and starts a body drag. DragTo and ResizeTo then follow the pointer.
 * MotionCursor picks a resize cursor from the handles under the pointer or from the handle kind in
 * use.
 */
#include "player/tools/MoveResizeTool.h"

#include "geometry/VertexList.h"
#include "player/CanvasEditor.h"
#include "player/tools/ToolGeometry.h"

namespace ombrelix {

bool MoveResizeTool::PressHandle()
{
    const VertexList* mask = canvas.selectedMask;
    if (!mask || mask->locked || mask->IsEmpty())
        return false;
    // The last point is set even when no handle is hit, because ResizeTo measures its first step
    // from it.
    canvas.lastPointX = canvas.dragStartX;
    canvas.lastPointY = canvas.dragStartY;
    // Handles are tried in order and the first within reach wins. For example, at zoom 2 a pointer
    // 1.5 frame pixels from a handle gives 1.5 * 2 + 0.5 = 3.5, which is under 4, so it hits.
    const HandleHit hit = HitHandle(mask->GetBoundingBox(), canvas.dragStartX, canvas.dragStartY, canvas.geometry.zoom);
    if (hit.kind == HANDLE_NONE)
        return false;
    canvas.tools.resizing = true;
    canvas.handleKind = hit.kind;
    canvas.resizeAnchorX = hit.anchor.x;
    canvas.resizeAnchorY = hit.anchor.y;
    return true;
}

void MoveResizeTool::Press(const ToolEvent& event)
{
    VertexList* hit = canvas.pressHit;
    if (!hit || hit->hidden || hit->locked)
        return;
    canvas.selectedMask = hit;
    canvas.RememberSelected();
    // Keeps the mask, its layer and the frame as they were at the press.
    canvas.pressOrigin.Take(hit, hit->GetObjectId(), canvas.currentFrame);
    hit->SelectAllVertices();
    if (hit->GetObjectId() != canvas.GetSelectedLayer())
        canvas.SendSelectLayer(hit);
    canvas.tools.moveDragging = true;
    canvas.dragWindowX = event.windowX;
    canvas.dragWindowY = event.windowY;
    // Both the offset and the span start from the press, because DragTo limits the whole offset
    // since the press, not each step.
    movedX = movedY = 0;
    span = canvas.SelectedVertexSpan();
    canvas.RepaintCanvas(false, false);
}

ToolCursor MoveResizeTool::MotionCursor() const
{
    const VertexList* mask = canvas.selectedMask;
    if (!mask || mask->IsEmpty())
        return ToolCursor::MoveMask;
    const unsigned under =
        HandlesUnder(mask->GetBoundingBox(), canvas.pointerFrameX, canvas.pointerFrameY, canvas.geometry.zoom);
    // Order n maps to bit n - 1 of the mask that HandlesUnder returns.
    auto handle = [under](int order) { return (under & (1u << (order - 1))) != 0; };
    const int kind = canvas.handleKind;
    // Orders 1 and 8 are the top-left and bottom-right corners; a handle kind already stored by
    // PressHandle keeps its cursor while the pointer is off the handle.
    if (handle(1) || handle(8) || kind == HANDLE_NW_SE)
        return ToolCursor::SizeNWSE;
    if (handle(3) || handle(6) || kind == HANDLE_NE_SW)
        return ToolCursor::SizeNESW;
    if (handle(4) || handle(5) || kind == HANDLE_W_E)
        return ToolCursor::SizeWE;
    if (handle(2) || handle(7) || kind == HANDLE_N_S)
        return ToolCursor::SizeNS;
    return ToolCursor::MoveMask;
}

void MoveResizeTool::DragTo(const ToolEvent& event)
{
    const double zoom = canvas.geometry.zoom;
    const StoredBand band = canvas.Band();
    // The whole window offset since the press is converted once. At zoom 2 an offset of 7 gives
    // 3.5, which rounds to 4. The result is then clamped so the press-time span stays in the band.
    const int toX = BandLimitedShift(DragPixels(event.windowX - canvas.dragWindowX, zoom), span.minX, span.maxX,
                                     band.minX, band.maxX);
    const int toY = BandLimitedShift(DragPixels(event.windowY - canvas.dragWindowY, zoom), span.minY, span.maxY,
                                     band.minY, band.maxY);
    // Only the difference from what has already moved is applied. Going from 3 to 4 moves by 1, so
    // rounding never adds up.
    canvas.MoveSelectedVertices(static_cast<float>(toX - movedX), static_cast<float>(toY - movedY));
    movedX = toX;
    movedY = toY;
}

void MoveResizeTool::ResizeTo(const ToolEvent& event)
{
    float sx = 1.0f, sy = 1.0f;
    const FloatPoint anchor{canvas.resizeAnchorX, canvas.resizeAnchorY};
    const FloatPoint last{canvas.lastPointX, canvas.lastPointY};
    if (canvas.selectedMask &&
        ResizeFactors(canvas.handleKind, canvas.ShiftHeld(), anchor, last, event.x, event.y, sx, sy))
    {
        // Each step scales relative to the previous pointer. With the anchor at x 0, a last x of
        // 10 and a new x of 15, the factor is 1.5.
        canvas.selectedMask->ScaleAbout(sx, sy, anchor.x, anchor.y);
        canvas.selectedMask->ClampToBand(canvas.Band());
    }
    canvas.RepaintCanvas(true, true);
    // The last point advances even when no factor was found.
    canvas.lastPointX = event.x;
    canvas.lastPointY = event.y;
}

}
