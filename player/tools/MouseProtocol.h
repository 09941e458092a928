#pragma once
#include "player/tools/Tool.h"
#include "player/tools/ToolBox.h"

namespace ombrelix {

class CanvasEditor;

// The mouse protocol the canvas's tools share: what a press, a release and a pointer move
// do before and after the chosen tool's own steps. It owns the eight tools and hands each
// event to the one chosen; the tools and this protocol all act on one canvas editor. The
// canvas window sends its mouse events here after its own guards (media, worker, Ctrl
// pan); coordinates are frame pixels as in ToolEvent.
class MouseProtocol {
public:
    explicit MouseProtocol(CanvasEditor& canvas);
    MouseProtocol(const MouseProtocol&) = delete;
    MouseProtocol& operator=(const MouseProtocol&) = delete;

    void LeftPress(const ToolEvent& event);
    void RightPress(const ToolEvent& event);
    void LeftRelease(const ToolEvent& event);
    void RightRelease(const ToolEvent& event);
    // The tools' part of a pointer move; false when nothing needs repainting.
    bool Motion(const ToolEvent& event);

    ToolBox& Tools() { return box; }

private:
    CanvasEditor& canvas;
    ToolBox box;
};

}
