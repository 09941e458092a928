#pragma once
#include "player/tools/Tool.h"

namespace ombrelix {

// Turns the selected mask about the point of a first press, following the pointer in
// steps of 0.05 degrees, until a second press keeps it (vertices rounded to pixels).
// Given up (right button, another frame: CanvasEditor::AbandonRotation), the mask gets
// back its polygon of the start, which the editor keeps.
class RotationTool : public Tool {
public:
    using Tool::Tool;
    ToolCursor MotionCursor() const override { return ToolCursor::Unchanged; }
    void Begin();
    // One pointer move; false when nothing turned.
    bool TurnTo(const ToolEvent& event);
    void End();
};

}
