#pragma once
// While a project loads on the GUI thread, the window still answers the desktop: now and
// then the toolkit's waiting events are handled, but only those that show the windows
// (painting, sizes, the desktop's checks that the program is alive) and a request to
// close the window, which the window takes note of. Clicks, keys, menu commands, focus
// changes and the like that come meanwhile are dropped, so that nothing the user does
// during the load reaches a command or a handler that writes to the project. Escape,
// dropped as well, is taken note of: the user stops the step under way with it.
#include <chrono>

#include <wx/event.h>
#include <wx/eventfilter.h>

class LoadingPump : public wxEventFilter {
public:
    // Handles the events waiting, at most once per `interval` (the first call always).
    void Pump();
    // Whether the pump lets an event of that type through (others are dropped).
    static bool LetsThrough(wxEventType type);

    int FilterEvent(wxEvent& event) override;

    // Whether Escape was pressed since the last ForgetEscape.
    bool EscapePressed() const { return escapePressed_; }
    void ForgetEscape() { escapePressed_ = false; }

    static constexpr std::chrono::milliseconds interval{50};

private:
    bool pumped_ = false;
    bool escapePressed_ = false;
    std::chrono::steady_clock::time_point last_;
};
