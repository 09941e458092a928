#pragma once
#include "player/tools/Tool.h"

namespace ombrelix {

// Adds (left button) or removes (right button) a filled shape dragged from the press to
// the release; with Shift held the shape is square (or round). The rectangle and the
// ellipse differ only in the shape drawn.
class ShapeTool : public Tool {
public:
    ShapeTool(CanvasEditor& canvas, bool ellipse) : Tool(canvas), ellipse(ellipse) {}
    void Press(const ToolEvent& event) override;
    void RightPress(const ToolEvent& event) override;
    // Draws the shape from the press to the pointer into the selected mask's bitmap,
    // erasing it for the right button.
    void PaintShape(bool erase);
    bool IsEllipse() const { return ellipse; }

private:
    bool ellipse;
};

}
