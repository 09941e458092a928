#include "player/tools/RotationTool.h"

#include "model/VOManager.h"
#include "model/VertexList.h"
#include "player/CanvasEditor.h"
#include "player/tools/ToolGeometry.h"

namespace ombrelix {

void RotationTool::Begin()
{
    canvas.tools.rotating = true;
    canvas.rotationCentreX = canvas.lastPointX = canvas.dragStartX;
    canvas.rotationCentreY = canvas.lastPointY = canvas.dragStartY;
    canvas.rotationAngle = 0.0;
    layer = canvas.GetSelectedLayer();
    frame = canvas.currentFrame;
    hadMask = canvas.selectedMask != nullptr;
    startPoints = canvas.selectedMask ? canvas.selectedMask->ToPointArray() : std::vector<float>();
    canvas.RepaintCanvas(false, false);
}

bool RotationTool::TurnTo(const ToolEvent& event)
{
    const RotationStep step = ComputeRotationStep(canvas.rotationCentreX, canvas.rotationCentreY, canvas.lastPointX,
                                                  canvas.lastPointY, event.x, event.y);
    if (step.ignored)
        return false;
    canvas.lastPointX = event.x;
    canvas.lastPointY = event.y;
    if (step.nearCentre)
        return false;
    canvas.rotationAngle += step.angle;
    // Without a mask on the frame only the shown angle turns.
    if (canvas.selectedMask)
        canvas.selectedMask->Rotate(static_cast<float>(step.angle), canvas.rotationCentreX, canvas.rotationCentreY);
    return true;
}

void RotationTool::End()
{
    canvas.tools.rotating = false;
    canvas.settings.currentTool = TOOL_BRUSH;
    canvas.SelectBrushTool();
    VertexList* mask = canvas.selectedMask;
    if (hadMask && mask && mask->GetObjectId() == layer && frame == canvas.currentFrame) {
        mask->RoundVertices();
        canvas.SendMaskChanged(layer, canvas.currentFrame, false, false);
    }
    startPoints.clear();
}

void RotationTool::Abandon()
{
    canvas.tools.rotating = false;
    canvas.rotationAngle = 0.0;
    VOManager* model = canvas.GetModel();
    VertexList* mask = model ? model->GetMaskPolygon(layer, frame) : nullptr;
    const bool key = model && model->HasMask(layer, frame) && !model->IsInterpolated(layer, frame);
    if (mask && key && static_cast<std::size_t>(mask->GetCount()) * 2 == startPoints.size()) {
        for (int i = 0; i < mask->GetCount(); ++i) {
            (*mask)[i].x = startPoints[2 * static_cast<std::size_t>(i)];
            (*mask)[i].y = startPoints[2 * static_cast<std::size_t>(i) + 1];
        }
        mask->FillMask();
    }
    startPoints.clear();
    canvas.RepaintCanvas(false, false);
}

void RotationTool::Forget()
{
    startPoints.clear();
    hadMask = false;
    layer = frame = -1;
}

}
