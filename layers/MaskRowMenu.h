#pragma once
// The context menu of the mask rows without windows: which entries it holds and which
// are enabled for the row and frame under the mouse. The window turns the entries into
// a popup menu; the entries whose ids the rows do not handle themselves (copy, paste,
// interpolate, remove interpolation, delete mask) travel up to the main window, which
// treats them as its own mask commands.

#include <vector>

namespace ombrelix {

// Entries the mask rows handle themselves; 4 is shown but never enabled.
enum MaskRowMenuId : int {
    MASKROW_MENU_COPY_SELECTED = 4,
    MASKROW_MENU_DELETE_SELECTED = 6,
    MASKROW_MENU_TOGGLE_LOCK = 10,
};

// What the menu depends on, for the row and frame under the mouse.
struct MaskCellState {
    bool locked = false;           // the row's layer is locked
    bool insideSelection = false;  // the point lies in the selected row's frame range
    bool hasMask = false;          // the frame holds a mask
    bool inSpan = false;           // that mask is interpolated or a key of a span
    bool interpolated = false;     // that mask is an interpolated one
};

struct MaskRowMenuEntry {
    int id = -1;                   // -1: a separator
    const char* label = "";        // English; translated by the window
    bool enabled = false;
};

std::vector<MaskRowMenuEntry> BuildMaskRowMenu(const MaskCellState& cell);

// Whether a point over `row` at `frame` lies inside the frame selection: only on the
// selected row, and only when the selection is a range (a single frame never counts).
bool InsideFrameSelection(int row, int selectedRow, int frame, int selectionFirst, int selectionLast);

}
