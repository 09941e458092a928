#include "player/PageWheel.h"

#include <algorithm>
#include <cstdlib>

#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/window.h>

namespace ombrelix {

namespace {

// Where the pointer was when the wheel last scrolled a page; none before.
bool scrolledOnce = false;
wxPoint scrolledAt;

}  // namespace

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
    const int lines = -rotation * 3 / delta;
    scrolled->Scroll(-1, std::max(0, scrolled->GetViewStart().y + lines));
    scrolledOnce = true;
    scrolledAt = pointer;
    return true;
}

bool WheelHeldByPage(const wxPoint& pointer)
{
    if (!scrolledOnce)
        return false;
    const int slackX = std::max(1, wxSystemSettings::GetMetric(wxSYS_DRAG_X));
    const int slackY = std::max(1, wxSystemSettings::GetMetric(wxSYS_DRAG_Y));
    return std::abs(pointer.x - scrolledAt.x) <= slackX && std::abs(pointer.y - scrolledAt.y) <= slackY;
}

}
