#pragma once
#include "player/tools/Tool.h"

namespace ombrelix {

// Outlines an object with anchors joined by live paths that follow the frame's edges
// (the scissors engine); the outline becomes the layer's mask when it is closed near its
// first point. Only on frames where the layer has no mask yet.
class ScissorsTool : public Tool {
public:
    using Tool::Tool;
    void Press(const ToolEvent& event) override;
    ToolCursor MotionCursor() const override { return ToolCursor::ScissorsMoveVertex; }
    // A move while an outline is under way: the live path to the pointer (none with Shift).
    void LiveWire(const ToolEvent& event);
};

}
