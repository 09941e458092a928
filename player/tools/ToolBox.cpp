/*
 * Builds the eight tools on one canvas and maps a mode index to its tool through a fixed table.
 */
#include "player/tools/ToolBox.h"

namespace ombrelix {

ToolBox::ToolBox(CanvasEditor& canvas)
    : moveResize(canvas), vertex(canvas), brush(canvas), rotation(canvas), wand(canvas), rectangle(canvas),
      ellipse(canvas), scissors(canvas),
      byMode{&moveResize, &vertex, &brush, &rotation, &wand, &rectangle, &ellipse, &scissors}
{
}

Tool& ToolBox::Get(int mode)
{
    // Values such as -1 or 8 fall back to the brush.
    if (mode < 0 || mode >= static_cast<int>(byMode.size()))
        return brush;
    return *byMode[static_cast<std::size_t>(mode)];
}

}
