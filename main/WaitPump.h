#pragma once
// While the program waits for another program's lock in a notice that can stop the wait,
// the window answers as during a load (see LoadingPump), and the notice's own button
// works: what is aimed at the notice or its children goes through. A request to close
// another window stops the wait instead of closing it at once; the caller carries it out
// once the wait is over.
#include <wx/window.h>
#include <wx/weakref.h>

#include "main/LoadingPump.h"

class WaitPump : public LoadingPump {
public:
    // `notice`: the window whose events go through (null: none yet).
    void SetNotice(wxWindow* notice) { notice_ = notice; }
    // The window whose close was asked for during the wait, null when none was (or it
    // has gone since).
    wxWindow* CloseAsked() const { return closeAsked_.get(); }
    void ForgetCloseAsked() { closeAsked_ = nullptr; }

    int FilterEvent(wxEvent& event) override;

private:
    bool AimedAtNotice(const wxEvent& event) const;

    wxWindow* notice_ = nullptr;
    wxWeakRef<wxWindow> closeAsked_;
};
