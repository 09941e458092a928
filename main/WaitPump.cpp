#include "main/WaitPump.h"

bool WaitPump::AimedAtNotice(const wxEvent& event) const
{
    if (!notice_)
        return false;
    for (auto* w = wxDynamicCast(event.GetEventObject(), wxWindow); w; w = w->GetParent()) {
        if (w == notice_)
            return true;
        if (w->IsTopLevel())
            break;
    }
    return false;
}

int WaitPump::FilterEvent(wxEvent& event)
{
    if (event.GetEventType() == wxEVT_CLOSE_WINDOW) {
        auto* window = wxDynamicCast(event.GetEventObject(), wxWindow);
        if (window && window != notice_ && !closeAsked_)
            closeAsked_ = window;
        // The notice takes no close; another window closes once the wait is over.
        return Event_Processed;
    }
    if (AimedAtNotice(event))
        return Event_Skip;
    return LoadingPump::FilterEvent(event);
}
