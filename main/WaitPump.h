#pragma once
// While the program waits for another program's lock in a notice that can stop the wait,
// the window answers as during a load (see LoadingPump), and the notice's own button
// works: what is aimed at the notice or its children goes through. A request to close
// another window stops the wait instead of closing it at once; the caller carries it out
// once the wait is over. So with a save (to its file or to another) or a quit asked for
// meanwhile (from the menu or with its key): the quit stops the wait as a close does, the
// save lets it go on.
#include <vector>

#include <wx/window.h>
#include <wx/weakref.h>

#include "main/LoadingPump.h"

class WaitPump : public LoadingPump {
public:
    // `notice`: the window whose events go through (null: none yet).
    void SetNotice(wxWindow* notice) { notice_ = notice; }
    // The window whose menu bar names the keys of the save and the quit.
    void SetMenuWindow(wxWindow* window) { menuWindow_ = window; }
    // The window whose close was asked for during the wait, null when none was (or it
    // has gone since).
    wxWindow* CloseAsked() const { return closeAsked_.get(); }
    void ForgetCloseAsked() { closeAsked_ = nullptr; }
    // The menu commands (save, save as, quit) asked for during the wait, each once, in the
    // order asked; whether a quit is among them.
    const std::vector<int>& CommandsAsked() const { return commandsAsked_; }
    bool QuitAsked() const;
    void ForgetCommandsAsked() { commandsAsked_.clear(); }

    int FilterEvent(wxEvent& event) override;

private:
    bool AimedAtNotice(const wxEvent& event) const;
    // The menu command the event asks for when it is one kept for after the wait, else 0.
    int KeptCommand(wxEvent& event) const;

    wxWindow* notice_ = nullptr;
    wxWeakRef<wxWindow> menuWindow_;
    wxWeakRef<wxWindow> closeAsked_;
    std::vector<int> commandsAsked_;
};
