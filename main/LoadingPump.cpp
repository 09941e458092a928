#include "main/LoadingPump.h"

#include <memory>

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>

bool LoadingPump::LetsThrough(wxEventType type)
{
    return type == wxEVT_PAINT || type == wxEVT_ERASE_BACKGROUND || type == wxEVT_NC_PAINT || type == wxEVT_SIZE ||
           type == wxEVT_MOVE || type == wxEVT_SHOW || type == wxEVT_ICONIZE || type == wxEVT_MAXIMIZE ||
           type == wxEVT_CREATE || type == wxEVT_DESTROY || type == wxEVT_SYS_COLOUR_CHANGED ||
           type == wxEVT_DPI_CHANGED || type == wxEVT_CLOSE_WINDOW;
}

int LoadingPump::FilterEvent(wxEvent& event)
{
    const wxEventType type = event.GetEventType();
    if ((type == wxEVT_CHAR_HOOK || type == wxEVT_KEY_DOWN) &&
        static_cast<wxKeyEvent&>(event).GetKeyCode() == WXK_ESCAPE)
        escapePressed_ = true;
    // Dropped events count as handled: the toolkit does not act on them either (a key
    // typed into a text field is not inserted).
    return LetsThrough(event.GetEventType()) ? Event_Skip : Event_Processed;
}

void LoadingPump::Pump()
{
    const auto now = std::chrono::steady_clock::now();
    if (pumped_ && now - last_ < interval)
        return;
    pumped_ = true;
    last_ = now;
    // Only the toolkit's own events: the program's queued calls, timers and idle work
    // wait until the load is over.
    wxEvtHandler::AddFilter(this);
    std::unique_ptr<wxEventLoopBase> temporary;
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (!loop && wxTheApp && wxTheApp->GetTraits()) {
        temporary.reset(wxTheApp->GetTraits()->CreateEventLoop());
        loop = temporary.get();
    }
    if (loop)
        loop->YieldFor(wxEVT_CATEGORY_UI | wxEVT_CATEGORY_USER_INPUT);
    wxEvtHandler::RemoveFilter(this);
}
