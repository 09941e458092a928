#pragma once
// The wheel over a page of the editing panel that is too low for its content scrolls the
// page. Once it has, it goes on scrolling that page while the pointer stays where it was,
// also over a control that takes the wheel itself (a drawn slider) which the moving page
// brings under the pointer: only a pointer moved onto such a control gives it the wheel
// (player/StillPointer.h).

#include <wx/gdicmn.h>

class wxWindow;

namespace ombrelix {

// The page around `window`: the nearest window that scrolls its content, `window`
// itself included; null when there is none.
wxWindow* PageAround(wxWindow* window);

// Scrolls `page` by a turn of the wheel (`rotation` in steps of `delta`) when it is too low
// for its content, and notes the pointer (on screen) as still; false when it does not
// scroll.
bool ScrollPageByWheel(wxWindow* page, const wxPoint& pointer, int rotation, int delta);

}
