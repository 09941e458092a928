#include "player/tools/MagicWandTool.h"

#include "geometry/VertexList.h"
#include "player/CanvasEditor.h"
#include "player/tools/ToolGeometry.h"
#include "geometry/LayerBuffer.h"

namespace ombrelix {

void MagicWandTool::Press(const ToolEvent& event)
{
    canvas.wandSeedX = static_cast<int>(canvas.dragStartX);
    canvas.wandSeedY = static_cast<int>(canvas.dragStartY);
    canvas.tools.wandFilling = true;
    if (!canvas.selectedMask && !canvas.NewEmptyMask()) {
        canvas.tools.wandFilling = false;
        return;
    }
    VertexList::painting = true;
    // The second press of a double click fills nothing the first one did not; a drag
    // from it fills as it goes.
    if (!event.doubleClick)
        Fill(true, false);
    canvas.RepaintCanvas(false, false);
}

void MagicWandTool::RightPress(const ToolEvent& event)
{
    VertexList* mask = canvas.selectedMask;
    if (!mask || mask->locked || !canvas.IsInFrame(canvas.dragStartX, canvas.dragStartY))
        return;
    canvas.wandSeedX = static_cast<int>(canvas.dragStartX);
    canvas.wandSeedY = static_cast<int>(canvas.dragStartY);
    canvas.tools.wandFilling = true;
    VertexList::painting = true;
    canvas.RememberSelected();
    if (!event.doubleClick)
        Fill(false, true);
    canvas.RepaintCanvas(false, false);
}

void MagicWandTool::DragTo(const ToolEvent& event)
{
    canvas.wandSeedX = static_cast<int>(event.x);
    canvas.wandSeedY = static_cast<int>(event.y);
    Fill(event.leftDown, false);
}

void MagicWandTool::Fill(bool add, bool smooth)
{
    VertexList* mask = canvas.selectedMask;
    if (!mask || !mask->buffer || canvas.workingFrame.empty())
        return;
    const int w = canvas.frameWidth, h = canvas.frameHeight;
    cv::Rect box;
    const cv::Mat filled = WandFill(canvas.workingFrame.data(), w, h, canvas.wandSeedX, canvas.wandSeedY,
                                    canvas.settings.wandSensitivity, smooth, scratch, &box);
    cv::Mat& current = mask->buffer->maskImage;
    if (box.empty() || current.rows != h || current.cols != w)
        return;
    // Outside the filled box the mask stays as it is: only that part is combined, in the
    // mask image (which is the mask's bytes seen as an image).
    cv::Mat part = current(box);
    if (add) {
        cv::max(part, filled(box), part);
        mask->buffer->maskExtent |= box;
    } else {
        cv::subtract(part, filled(box), part);
    }
}

}
