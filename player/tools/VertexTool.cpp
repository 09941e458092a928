/*
 * Runs the vertex tool. On a frame without a mask, presses build a polygon in the canvas's point
 * array, and it closes near its first point. On an editable mask, a press picks or inserts a
 * vertex and starts dragging the selected vertices. A right press takes back the last polygon
 * point or scissors anchor, or deletes a picked vertex. Hover highlights the vertex under the
 * pointer.
 */
#include "player/tools/VertexTool.h"

#include <algorithm>

#include "geometry/VertexList.h"
#include "player/CanvasEditor.h"
#include "player/tools/ToolGeometry.h"
#include "tracking/ScissorsTracer.h"

namespace ombrelix {

void VertexTool::Press(const ToolEvent& event)
{
    ToolFlags& t = canvas.tools;
    // This is reset on every press so that it reports only this press's insertion.
    insertedAtPress_ = false;
    float* points = canvas.polygonPoints.data();
    // Points go where a project file can keep them.
    const StoredBand band = canvas.Band();
    const float x = band.ClampX(canvas.dragStartX), y = band.ClampY(canvas.dragStartY);
    if (!t.polygonDrawing && !canvas.selectedMask) {
        t.constructionIdle = false;
        t.polygonDrawing = true;
        points[0] = x;
        points[1] = y;
        canvas.polygonCount = 1;
        canvas.RepaintCanvas(false, false);
        return;
    }
    if (t.polygonDrawing) {
        // Only a polygon can close: before the third point a click near the first one
        // is one more point.
        const float closing = ClosingRadius(canvas.settings.vertexHotRadius, canvas.geometry.zoom);
        // The max keeps the index at 0 when no point has been placed yet.
        const float* last = points + 2 * std::max(canvas.polygonCount - 1, 0);
        // With a hot radius of 6 at zoom 2, the closing radius is 4.5, so a truncated distance of
        // 4 from the first point closes the polygon.
        if (canvas.polygonCount >= 3 &&
            PointDistance(points[0], points[1], x, y) < closing) {
            canvas.ClosePolygon();
        } else if (canvas.polygonCount > 0 && last[0] == x && last[1] == y) {
            // A press on the last point (a double click's second press) adds no point: a
            // polygon never holds one point twice in a row.
        } else if (canvas.polygonCount < CanvasEditor::kMaxPolygonPoints) {
            points[2 * canvas.polygonCount] = x;
            points[2 * canvas.polygonCount + 1] = y;
            ++canvas.polygonCount;
        }
        canvas.RepaintCanvas(false, false);
        return;
    }
    VertexList* mask = canvas.selectedMask;
    if (!mask || mask->locked || mask->hidden)
        return;
    const Vertex* picked = canvas.PickVertex(mask, canvas.dragStartX, canvas.dragStartY);
    // With no vertex under the press, or with Shift held, a vertex is inserted at the press point.
    // The drag then starts in either case.
    if (!picked || canvas.ShiftHeld()) {
        canvas.RememberSelected();
        mask->InsertVertex(canvas.dragStartX, canvas.dragStartY);
        insertedAtPress_ = true;
        mask->SelectNearestVertex(canvas.dragStartX, canvas.dragStartY);
        canvas.RepaintCanvas(false, false);
    }
    t.vertexDragging = true;
    canvas.dragWindowX = event.windowX;
    canvas.dragWindowY = event.windowY;
}

void VertexTool::RightPress(const ToolEvent&)
{
    ToolFlags& t = canvas.tools;
    if (t.polygonDrawing) {
        // One point left means the right press cancels the polygon entirely.
        if (canvas.polygonCount > 1) {
            --canvas.polygonCount;
        } else {
            t.polygonDrawing = false;
            t.constructionIdle = true;
        }
        canvas.RepaintCanvas(false, false);
        return;
    }
    if (t.scissorsTracing) {
        if (canvas.polygonCount > 1) {
            --canvas.polygonCount;
            // After the count drops, this points at the anchor the outline now ends at, and the
            // tracer steps back to it.
            const float* last = canvas.polygonPoints.data() + 2 * (canvas.polygonCount - 1);
            if (canvas.scissors)
                canvas.scissors->RemoveAnchor(last[0], last[1]);
        } else {
            t.scissorsTracing = false;
            t.constructionIdle = true;
        }
        canvas.scissorsLiveCount = 0;
        canvas.RepaintCanvas(false, false);
        return;
    }
    VertexList* mask = canvas.selectedMask;
    // A right press away from every vertex does nothing.
    if (!canvas.PickVertex(mask, canvas.dragStartX, canvas.dragStartY))
        return;
    canvas.RememberSelected();
    canvas.DeleteSelectedVertices(mask);
    canvas.RepaintCanvas(true, false);
}

void VertexTool::DragTo(const ToolEvent& event)
{
    canvas.ShowToolCursor(ToolCursor::MoveVertex);
    if (!canvas.selectedMask)
        return;
    const StoredBand band = canvas.Band();
    VertexList& mask = *canvas.selectedMask;
    for (int i = 0; i < mask.GetCount(); ++i)
        if (mask.IsSelected(i)) {
            // Every selected vertex is set to the same clamped pointer position.
            mask[i].x = band.ClampX(event.x);
            mask[i].y = band.ClampY(event.y);
        }
}

bool VertexTool::Hover(const ToolEvent& event)
{
    // Clearing first leaves at most the current hot vertex highlighted.
    canvas.ClearHotVertices();
    if (!canvas.HighlightHotVertex(event.x, event.y))
        return false;
    canvas.ShowToolCursor(ToolCursor::MoveVertex);
    return true;
}

}
