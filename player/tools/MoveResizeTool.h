#pragma once
#include "player/tools/Tool.h"
#include "player/tools/ToolGeometry.h"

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
    // The mask follows the pointer by the whole offset from the press, rounded once, and
    // never leaves the band a project file keeps.
    void DragTo(const ToolEvent& event);
    void ResizeTo(const ToolEvent& event);

private:
    int movedX = 0, movedY = 0;   // whole frame pixels moved since the press
    VertexSpan span;              // the moved vertices at the press
};

}
