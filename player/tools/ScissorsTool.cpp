#include "player/tools/ScissorsTool.h"

#include <algorithm>

#include "player/CanvasEditor.h"
#include "player/tools/ToolGeometry.h"
#include "tracking/ScissorsTracer.h"

namespace ombrelix {

void ScissorsTool::Press(const ToolEvent&)
{
    ScissorsTracer* tracer = canvas.scissors.get();
    if (!tracer)
        return;
    ToolFlags& t = canvas.tools;
    if (!t.tracerBound) {
        tracer->Bind(canvas.workingFrame.empty() ? nullptr : canvas.workingFrame.data(), canvas.polygonPoints.data(),
                     CanvasEditor::kMaxPolygonPoints);
        t.tracerBound = true;
    }
    const int radius = canvas.settings.scissorsRadius;
    if (!canvas.selectedMask && !t.scissorsTracing) {
        t.constructionIdle = false;
        t.scissorsTracing = true;
        canvas.polygonCount = 1;
        canvas.scissorsLiveCount = 0;
        tracer->Start(radius, canvas.dragStartX, canvas.dragStartY);
        return;
    }
    if (!t.scissorsTracing)
        return;   // the scissors only make masks where the layer has none
    const bool shift = canvas.ShiftHeld();
    const int before = canvas.polygonCount;
    const auto anchor = tracer->AddAnchor(radius, !shift, canvas.dragStartX, canvas.dragStartY);
    if (!anchor)
        return;   // the outline has no room for another point
    canvas.polygonCount = tracer->AnchorIndex() + 1;
    canvas.scissorsLiveCount = 0;
    const float* last = canvas.polygonPoints.data() + 2 * std::max(before - 1, 0);
    if (before > 0 && canvas.polygonCount == before + 1 && anchor->x == last[0] && anchor->y == last[1]) {
        // A press on the outline's last point (a double click's second press) places it
        // again: the outline steps back to it and is as it was.
        tracer->RemoveAnchor(last[0], last[1]);
        canvas.polygonCount = before;
        return;
    }
    const float* first = canvas.polygonPoints.data();
    const float closing = ClosingRadius(canvas.settings.vertexHotRadius, canvas.geometry.zoom);
    if (PointDistance(anchor->x, anchor->y, first[0], first[1]) < closing)
        canvas.ClosePolygon();
    canvas.RepaintCanvas(false, false);
}

void ScissorsTool::LiveWire(const ToolEvent& event)
{
    ScissorsTracer* tracer = canvas.scissors.get();
    if (!tracer)
        return;
    if (canvas.ShiftHeld())
        tracer->ClearLivePath();
    else
        tracer->TraceTo(canvas.settings.scissorsRadius, event.x, event.y);
    canvas.scissorsLiveCount = tracer->PathCount();
}

}
