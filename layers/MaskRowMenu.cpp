/*
 * Builds the context-menu entries for one mask-row cell from that cell's state, and tests whether
 * a frame lies in the selected row's frame selection. Each entry carries a command id, a label and
 * whether it is enabled.
 */
#include "layers/MaskRowMenu.h"

#include <algorithm>

#include "resources/MenuIds.h"
#include "model/Translatable.h"

namespace ombrelix {

std::vector<MaskRowMenuEntry> BuildMaskRowMenu(const MaskCellState& cell)
{
    // A locked cell offers only the unlock entry, so no mask command is reachable until it is
    // unlocked.
    if (cell.locked)
        return {{MASKROW_MENU_TOGGLE_LOCK, OMBRELIX_TR("Unlock layer"), true}};
    std::vector<MaskRowMenuEntry> entries = {
        {MASKROW_MENU_TOGGLE_LOCK, OMBRELIX_TR("Lock layer"), true},
        {-1, "", false},
    };
    // Inside the selection the commands act on the selected masks, so the single-mask entries are
    // left out.
    if (cell.insideSelection) {
        entries.push_back({MASKROW_MENU_COPY_SELECTED, OMBRELIX_TR("Copy selected masks \tCtrl-C"), false});
        entries.push_back({menu::MaskPaste, OMBRELIX_TR("Paste masks in selection \tCtrl-V"), true});
        entries.push_back({MASKROW_MENU_DELETE_SELECTED, OMBRELIX_TR("Delete selected masks"), true});
        return entries;
    }
    entries.push_back({menu::MaskCopy, OMBRELIX_TR("Copy mask \tCtrl-C"), cell.hasMask});
    entries.push_back({menu::MaskPaste, OMBRELIX_TR("Paste mask \tCtrl-V"), !cell.hasMask});
    entries.push_back({menu::Interpolate, OMBRELIX_TR("Interpolate masks \tCtrl-I"), !cell.hasMask});
    // The command removes the run holding an interpolated mask; on a key mask it has nothing to act on.
    entries.push_back({menu::RemoveInterpolation, OMBRELIX_TR("Remove interpolation"), cell.hasMask && cell.interpolated});
    // Delete is enabled only for a mask outside a span.
    entries.push_back({menu::MaskDelete, OMBRELIX_TR("Delete mask"), cell.hasMask && !cell.inSpan});
    return entries;
}

bool InsideFrameSelection(int row, int selectedRow, int frame, int selectionFirst, int selectionLast)
{
    if (row < 0 || row != selectedRow)
        return false;
    // The selection may run either way: first 8, last 3 gives lo 3, hi 8, so frames 3 to 8 count.
    const int lo = std::min(selectionFirst, selectionLast);
    const int hi = std::max(selectionFirst, selectionLast);
    // A one-frame selection (lo equal to hi) never counts as inside.
    return lo != hi && frame >= lo && frame <= hi;
}

}
