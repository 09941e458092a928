#pragma once
#include "player/tools/ShapeTool.h"

namespace ombrelix {

// Adds or removes an ellipse centred on the press, through the box corner of the release.
class EllipseTool : public ShapeTool {
public:
    explicit EllipseTool(CanvasEditor& canvas) : ShapeTool(canvas, true) {}
    ToolCursor MotionCursor() const override { return ToolCursor::Ellipse; }
};

}
