#pragma once
#include <mutex>

#include "player/FrameMasks.h"
#include "project/FrameCommand.h"

namespace ombrelix {

// What the canvas, the seek strip and the editing panel need of the main window: the
// dispatcher of their numbered commands, whether the worker thread runs (playing or
// tracking), the lock held around each frame fetch, and the View menu's check items.
// The main window implements it; tests record the commands.
class PlayerHost : public FrameCommandSink {
public:
    virtual bool IsWorkerRunning() const { return false; }
    // Held around one frame fetch; taken before the canvas's own lock. Null: none.
    virtual std::mutex* MediaLock() { return nullptr; }
    // Sets the check state of a View menu item (one the display check boxes share).
    virtual void CheckViewItem(int id, bool checked) {}
    // Refreshes the menus and the status bar (the panel's update-UI events).
    virtual void UpdateMenusAndStatus() {}
};

}

namespace ombrelix {

// What the canvas and the editing panel read of the layer panel: the selected layer and
// the frames the time line shows.
class LayerPanelLink : public SelectedLayerSource {
public:
    virtual int GetFirstVisibleFrame() const = 0;
    virtual int GetLastVisibleFrame() const = 0;
    // The selection becomes first .. last (-1 keeps an end), or is extended to frame.
    virtual void SelectFrames(int first, int last) {}
    virtual void ExtendSelectionTo(int frame) {}
    // Moves the time line's cursor.
    virtual void MoveTimeCursor(int frame) {}
    // The rows show the layers' masks again (after a change of spans or masks).
    virtual void RepaintRows() {}
};

}
