#pragma once
#include "player/tools/Tool.h"

namespace ombrelix {

// Paints (left button) or erases (right button) a stroke of the brush radius into the
// selected mask's bitmap; the release turns the bitmap back into the polygon.
class BrushTool : public Tool {
public:
    using Tool::Tool;
    void Press(const ToolEvent& event) override;
    void RightPress(const ToolEvent& event) override;
    ToolCursor MotionCursor() const override { return ToolCursor::PaintBrush; }
    // Moves with the left button (painting) or while erasing.
    void PaintTo(const ToolEvent& event);
    void EraseTo(const ToolEvent& event);
};

}
