#pragma once
#include "player/tools/Tool.h"

namespace ombrelix {

// Drags a whole mask (selecting its layer), or scales the selected mask by one of the
// eight handles of its box about the opposite handle (Shift keeps the proportions).
class MoveResizeTool : public Tool {
public:
    using Tool::Tool;
    // The handle test that comes before the rest of a press; true when a resize starts.
    bool PressHandle();
    void Press(const ToolEvent& event) override;
    ToolCursor MotionCursor() const override;
    void DragTo(const ToolEvent& event);
    void ResizeTo(const ToolEvent& event);
};

}
