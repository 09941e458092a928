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
class StillPointerWatch : public wxEventFilter {
public:
    int FilterEvent(wxEvent& event) override
    {
        const wxEventType type = event.GetEventType();
        if (type == wxEVT_MENU_CLOSE) {
            NoteStillPointer(wxGetMousePosition());
        } else if (type == wxEVT_MOTION && noted) {
            // Judged by where this motion happened, not by where the pointer is now: on a
            // busy machine the motions come late, and a pointer that went away and came
            // back by the time they are seen has moved all the same.
            auto* window = wxDynamicCast(event.GetEventObject(), wxWindow);
            const auto& motion = static_cast<const wxMouseEvent&>(event);
            const wxPoint at = window ? window->ClientToScreen(motion.GetPosition()) : wxGetMousePosition();
            if (!PointerStillWhereNoted(at))
                noted = false;
        }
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

void WatchStillPointer()
{
    // Kept for the whole run: the toolkit holds it in its list of filters to the end.
    static StillPointerWatch* const watch = [] {
        auto* w = new StillPointerWatch;
        wxEvtHandler::AddFilter(w);
        return w;
    }();
    (void)watch;
}

}
