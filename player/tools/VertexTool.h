#pragma once
#include "player/tools/Tool.h"

namespace ombrelix {

// Picks, drags, inserts (Shift) and deletes (right button) the selected mask's vertices;
// on a frame where the layer has no mask, draws a new polygon point by point, closed by a
// click near its first point.
class VertexTool : public Tool {
public:
    using Tool::Tool;
    // A vertex picked or inserted starts a drag; an inserted one is then moved to the
    // pointer at once by the mouse protocol.
    void Press(const ToolEvent& event) override;
    // Whether the last press inserted a vertex (rather than picking one).
    bool InsertedAtPress() const { return insertedAtPress_; }
    // Also the scissors' right press: removes the last point of the polygon or path under
    // construction, or deletes the vertex under the pointer.
    void RightPress(const ToolEvent& event) override;
    ToolCursor MotionCursor() const override { return ToolCursor::MoveVertex; }
    // A move with the left button while a vertex is dragged.
    void DragTo(const ToolEvent& event);
    // A move with the button up: the vertex under the pointer is highlighted; true when
    // there is one.
    bool Hover(const ToolEvent& event);

private:
    bool insertedAtPress_ = false;
};

}
