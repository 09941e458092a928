#include "player/tools/MoveResizeTool.h"

#include <cstdlib>

#include "model/VertexList.h"
#include "player/CanvasEditor.h"
#include "player/tools/ToolGeometry.h"

namespace ombrelix {

bool MoveResizeTool::PressHandle()
{
    const VertexList* mask = canvas.selectedMask;
    if (!mask || mask->locked || mask->IsEmpty())
        return false;
    canvas.lastPointX = canvas.dragStartX;
    canvas.lastPointY = canvas.dragStartY;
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
    canvas.pressOrigin.Take(hit, hit->GetObjectId(), canvas.currentFrame);
    hit->SelectAllVertices();
    if (hit->GetObjectId() != canvas.GetSelectedLayer())
        canvas.SendSelectLayer(hit);
    canvas.tools.moveDragging = true;
    canvas.dragWindowX = event.windowX;
    canvas.dragWindowY = event.windowY;
    canvas.RepaintCanvas(false, false);
}

ToolCursor MoveResizeTool::MotionCursor() const
{
    const VertexList* mask = canvas.selectedMask;
    if (!mask || mask->IsEmpty())
        return ToolCursor::MoveMask;
    const unsigned under =
        HandlesUnder(mask->GetBoundingBox(), canvas.pointerFrameX, canvas.pointerFrameY, canvas.geometry.zoom);
    auto handle = [under](int order) { return (under & (1u << (order - 1))) != 0; };
    const int kind = canvas.handleKind;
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
    const int dx = DragPixels(event.windowX - canvas.dragWindowX, zoom);
    const int dy = DragPixels(event.windowY - canvas.dragWindowY, zoom);
    if (std::abs(dx) >= 1)
        canvas.dragWindowX = event.windowX;
    if (std::abs(dy) >= 1)
        canvas.dragWindowY = event.windowY;
    canvas.MoveSelectedVertices(static_cast<float>(dx), static_cast<float>(dy));
}

void MoveResizeTool::ResizeTo(const ToolEvent& event)
{
    float sx = 1.0f, sy = 1.0f;
    const FloatPoint anchor{canvas.resizeAnchorX, canvas.resizeAnchorY};
    const FloatPoint last{canvas.lastPointX, canvas.lastPointY};
    if (canvas.selectedMask &&
        ResizeFactors(canvas.handleKind, canvas.ShiftHeld(), anchor, last, event.x, event.y, sx, sy))
        canvas.selectedMask->ScaleAbout(sx, sy, anchor.x, anchor.y);
    canvas.RepaintCanvas(true, true);
    canvas.lastPointX = event.x;
    canvas.lastPointY = event.y;
}

}
