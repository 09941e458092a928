/*
 * Runs the update check for the main window: an AsyncFetch whose poster queues each job on this
 * handler with CallAfter, so the fetched outcome is concluded on the GUI thread. Conclude reads
 * the last offered version through the hooks, saves the new one before asking, asks through
 * askYesNo or a message box, opens the download page on yes and passes the result to finished.
 */
#include "main/UpdateRunner.h"

#include "platform/DesktopLauncher.h"
#include "platform/MessageBox.h"
#include "model/Version.h"

#include <wx/intl.h>
#include <wx/window.h>

namespace ombrelix {

// The poster captures this, so jobs run on this handler's event queue.
UpdateRunner::UpdateRunner(wxWindow* parent)
    : parent_(parent), fetch_([this](std::function<void()> job) { CallAfter(std::move(job)); })
{
}

UpdateRunner::~UpdateRunner()
{
    // The thread must be gone before the queue of this handler is dropped.
    fetch_.Cancel();
}

bool UpdateRunner::Start(const std::string& address, UpdateHooks hooks, const update::FetchOptions& options)
{
    if (address.empty()) {
        // An empty address still refuses while a fetch is under way, as a real check would.
        if (fetch_.Busy())
            return false;
        // Nothing to ask: said as such, not as a connection failure.
        CallAfter([hooks] {
            if (hooks.finished)
                hooks.finished(update::kNoAddress);
        });
        return true;
    }
    // The done callback reaches Conclude only through the poster, that is, on the GUI thread.
    return fetch_.Start(address, options,
                        [this, hooks](const update::FetchOutcome& outcome) { Conclude(outcome, hooks); });
}

void UpdateRunner::Conclude(const update::FetchOutcome& outcome, const UpdateHooks& hooks)
{
    // Without a getter no version counts as offered before.
    std::string last = hooks.getLastVersionProposed ? hooks.getLastVersionProposed() : std::string();
    const int result = update::Conclude(
        outcome, kProgramVersion, last,
        [&](const std::string& version) {
            // The offer is remembered before the question is asked.
            if (hooks.setLastVersionProposed)
                hooks.setLastVersionProposed(version);
            const wxString question = UpdateQuestion(version);
            if (hooks.askYesNo)
                return hooks.askYesNo(question);
            MessageBox dialog(parent_, question, wxEmptyString, wxYES_NO | wxICON_WARNING | wxCENTRE);
            return dialog.ShowModal() == wxID_YES;
        },
        [] { OpenWebAddress(update::kDownloadPage); });
    if (hooks.finished)
        hooks.finished(result);
}

wxString UpdateQuestion(const std::string& version)
{
    return wxString::Format(_("\nA more recent version (%s) is available. Do you want to download it?\n"),
                            wxString::FromUTF8(version));
}

// Translated counterpart of update::ResultMessage with the same texts, each marked for the
// catalog.
wxString UpdateResultMessage(int result)
{
    switch (result) {
    case update::kNotNewer: return _("You are using the last version of Ombrelix");
    case update::kNoAnswer: return _("Cannot connect to download server. Please check your internet connection");
    case update::kBadVersion: return _("Problem with the version number");
    case update::kNoAddress:
        return _("No update address is configured. Set it in the OMBRELIX_UPDATE_URL environment variable or on "
                 "the updateAddress line of the configuration file (.ombrelix.cfg).");
    default: return wxString();
    }
}

}
