#pragma once
#include <array>
#include <memory>

#include "player/tools/BrushTool.h"
#include "player/tools/EllipseTool.h"
#include "player/tools/MagicWandTool.h"
#include "player/tools/MoveResizeTool.h"
#include "player/tools/RectangleTool.h"
#include "player/tools/RotationTool.h"
#include "player/tools/ScissorsTool.h"
#include "player/tools/VertexTool.h"

namespace ombrelix {

// The canvas's eight tools, found by tool mode (ToolMode values 0 to 7).
class ToolBox {
public:
    explicit ToolBox(CanvasEditor& canvas);
    // The tool of that mode; the brush for a value out of range.
    Tool& Get(int mode);

    MoveResizeTool moveResize;
    VertexTool vertex;
    BrushTool brush;
    RotationTool rotation;
    MagicWandTool wand;
    RectangleTool rectangle;
    EllipseTool ellipse;
    ScissorsTool scissors;

private:
    std::array<Tool*, 8> byMode;
};

}
