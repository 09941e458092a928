#pragma once
#include "player/tools/ShapeTool.h"

namespace ombrelix {

// Adds or removes a rectangle with the press and the release as opposite corners.
class RectangleTool : public ShapeTool {
public:
    explicit RectangleTool(CanvasEditor& canvas) : ShapeTool(canvas, false) {}
    ToolCursor MotionCursor() const override { return ToolCursor::Rectangle; }
};

}
