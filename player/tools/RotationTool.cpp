/*
 * Turns the selected mask about a centre set by the first press. Begin records the centre, zeroes
 * the angle and saves the start state. Each TurnTo applies one quantised step measured from the
 * last applied pointer position. End stops rotating and switches back to the brush. It keeps the
 * result only when the same layer's mask is still on the start frame.
 */
#include "player/tools/RotationTool.h"

#include "model/VOManager.h"
#include "geometry/VertexList.h"
#include "player/CanvasEditor.h"
#include "player/tools/ToolGeometry.h"

namespace ombrelix {

void RotationTool::Begin()
{
    canvas.tools.rotating = true;
    // Because the last point starts at the centre, the first move falls within 3 pixels of it.
    // That move only sets a new last point; nothing turns.
    canvas.rotationCentreX = canvas.lastPointX = canvas.dragStartX;
    canvas.rotationCentreY = canvas.lastPointY = canvas.dragStartY;
    canvas.rotationAngle = 0.0;
    canvas.rotationOrigin.Take(canvas.selectedMask, canvas.GetSelectedLayer(), canvas.currentFrame);
    canvas.RepaintCanvas(false, false);
}

bool RotationTool::TurnTo(const ToolEvent& event)
{
    const RotationStep step = ComputeRotationStep(canvas.rotationCentreX, canvas.rotationCentreY, canvas.lastPointX,
                                                  canvas.lastPointY, event.x, event.y);
    if (step.ignored)
        return false;
    // The last point moves even near the centre, so the next step is measured from here.
    canvas.lastPointX = event.x;
    canvas.lastPointY = event.y;
    if (step.nearCentre)
        return false;
    // The shown angle adds up even when there is no mask to turn.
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
    DragOrigin& start = canvas.rotationOrigin;
    const int layer = start.Layer();
    // A mask from another layer or frame, or a rotation begun without a mask, is left unrounded
    // and unsent.
    if (start.HadMask() && mask && mask->GetObjectId() == layer && start.Frame() == canvas.currentFrame) {
        mask->RoundVertices();
        canvas.SendMaskChanged(layer, canvas.currentFrame, false, false);
    }
    // The start state is dropped in every case.
    start.Forget();
}

}
