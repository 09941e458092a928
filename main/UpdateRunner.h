#pragma once
#include "main/UpdateCheck.h"

#include <wx/event.h>
#include <wx/string.h>

#include <functional>
#include <string>

class wxWindow;

// The update check as the main window runs it: the version file is fetched on a thread
// of its own, so the window keeps responding; the outcome comes back to the GUI thread,
// where the offer is made (once per version) and the result handed to `finished`.
namespace ombrelix {

struct UpdateHooks {
    // Read and replace the newest version already offered (kept in the configuration).
    std::function<std::string()> getLastVersionProposed;
    std::function<void(const std::string&)> setLastVersionProposed;
    // Asks the translated question (empty caption, Yes and No, warning icon); true for
    // Yes. Without it a message box parented to the window asks.
    std::function<bool(const wxString& question)> askYesNo;
    // Receives the result (0 to 4) on the GUI thread.
    std::function<void(int result)> finished;
};

class UpdateRunner : public wxEvtHandler {
public:
    explicit UpdateRunner(wxWindow* parent);
    ~UpdateRunner() override;

    // Starts a check of `address` (see update::ResolveAddress). With an empty address no
    // request is made and the result 5 comes at once (still through the event queue).
    // False while a check is under way.
    bool Start(const std::string& address, UpdateHooks hooks,
               const update::FetchOptions& options = update::FetchOptions());
    bool Busy() const { return fetch_.Busy(); }

private:
    void Conclude(const update::FetchOutcome& outcome, const UpdateHooks& hooks);

    wxWindow* parent_;
    update::AsyncFetch fetch_;
};

// The translated question offering a newer version.
wxString UpdateQuestion(const std::string& version);

// The translated message the menu command shows for a result; empty for 0 and 4.
wxString UpdateResultMessage(int result);

}
