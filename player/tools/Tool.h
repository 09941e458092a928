#pragma once
// What the canvas's editing tools share: the pointer event they receive, the cursors they
// choose among, and the interface of one tool.

namespace ombrelix {

class CanvasEditor;

// A mouse event over the canvas, in frame coordinates of whole pixels (the frame pixel
// under the pointer, possibly outside the frame) and in window coordinates.
struct ToolEvent {
    float x = 0.0f;
    float y = 0.0f;
    int windowX = 0;
    int windowY = 0;
    bool leftDown = false;    // the left button is held (as the event reports it)
    // The press is the second of a double click: the brush's dab or the wand's fill the
    // first press made there, this one does not make again.
    bool doubleClick = false;
};

enum class ToolCursor {
    Unchanged,
    Arrow,
    PaintBrush,
    Eraser,
    MagicWand,
    Rectangle,
    Ellipse,
    MoveVertex,          // the vertex tool's
    ScissorsMoveVertex,  // the same picture, the scissors' own cursor
    MoveMask,
    Rotate,
    Cross,
    Hand,
    SizeNWSE,
    SizeNESW,
    SizeWE,
    SizeNS,
};

// One editing tool: the steps of its own after the press preambles the tools share, and
// its cursor while the pointer moves.
class Tool {
public:
    explicit Tool(CanvasEditor& canvas) : canvas(canvas) {}
    virtual ~Tool() = default;
    Tool(const Tool&) = delete;
    Tool& operator=(const Tool&) = delete;

    virtual void Press(const ToolEvent& event) {}
    virtual void RightPress(const ToolEvent& event) {}
    // The cursor shown while the pointer moves with this tool chosen.
    virtual ToolCursor MotionCursor() const = 0;

protected:
    CanvasEditor& canvas;
};

}
