/*
 * Finds the scrolling page around a window and scrolls it by a wheel turn. PageAround climbs
 * parents only up to the top-level window, and a scroll marks the pointer as still.
 */
#include "player/PageWheel.h"

#include "player/StillPointer.h"

#include <algorithm>

#include <wx/scrolwin.h>
#include <wx/window.h>

namespace ombrelix {

wxWindow* PageAround(wxWindow* window)
{
    for (wxWindow* w = window; w; w = w->GetParent()) {
        if (dynamic_cast<wxScrolledWindow*>(w))
            return w;
        if (w->IsTopLevel())
            break;
    }
    return nullptr;
}

bool ScrollPageByWheel(wxWindow* page, const wxPoint& pointer, int rotation, int delta)
{
    auto* scrolled = dynamic_cast<wxScrolledWindow*>(page);
    if (!scrolled || delta <= 0 || scrolled->GetVirtualSize().y <= scrolled->GetClientSize().y)
        return false;
    // Three lines per full step, and turning up scrolls back. For example, rotation 120 with delta
    // 120 gives -3 lines, and rotation 60 gives -1 because integer division truncates.
    const int lines = -rotation * 3 / delta;
    scrolled->Scroll(-1, std::max(0, scrolled->GetViewStart().y + lines));
    NoteStillPointer(pointer);
    return true;
}

}
