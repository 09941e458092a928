#include "player/StillPointer.h"

#include <algorithm>
#include <cstdlib>

#include <wx/event.h>
#include <wx/eventfilter.h>
#include <wx/settings.h>
#include <wx/window.h>

namespace ombrelix {

namespace {

// Where the pointer was when last noted; none before.
bool noted = false;
wxPoint notedAt;

// Sees every event of the program before it is handled; lets each go on.
class MenuCloseWatch : public wxEventFilter {
public:
    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() == wxEVT_MENU_CLOSE)
            NoteStillPointer(wxGetMousePosition());
        return Event_Skip;
    }
};

}  // namespace

void NoteStillPointer(const wxPoint& pointer)
{
    noted = true;
    notedAt = pointer;
}

bool PointerStillWhereNoted(const wxPoint& pointer)
{
    if (!noted)
        return false;
    const int slackX = std::max(1, wxSystemSettings::GetMetric(wxSYS_DRAG_X));
    const int slackY = std::max(1, wxSystemSettings::GetMetric(wxSYS_DRAG_Y));
    return std::abs(pointer.x - notedAt.x) <= slackX && std::abs(pointer.y - notedAt.y) <= slackY;
}

void WatchMenusClosing()
{
    // Kept for the whole run: the toolkit holds it in its list of filters to the end.
    static MenuCloseWatch* const watch = [] {
        auto* w = new MenuCloseWatch;
        wxEvtHandler::AddFilter(w);
        return w;
    }();
    (void)watch;
}

}
