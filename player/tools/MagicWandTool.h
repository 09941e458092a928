#pragma once
#include "player/tools/Tool.h"
#include "player/tools/ToolGeometry.h"

namespace ombrelix {

// Adds (left button) or removes (right button) the region of similar colour around the
// pointer to or from the selected mask's bitmap; every move with a button held fills
// again from the pointer.
class MagicWandTool : public Tool {
public:
    using Tool::Tool;
    void Press(const ToolEvent& event) override;
    void RightPress(const ToolEvent& event) override;
    ToolCursor MotionCursor() const override { return ToolCursor::MagicWand; }
    // A move while a fill is held: adds with the left button, else removes.
    void DragTo(const ToolEvent& event);

private:
    void Fill(bool add, bool smooth);
    WandScratch scratch;
};

}
