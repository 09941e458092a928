#pragma once
#include <chrono>
#include <string>
#include <vector>

#include <wx/window.h>
#include <wx/weakref.h>

#include "main/BusyNotice.h"
#include "main/WaitPump.h"

#include "project/Prompter.h"

// The prompter with the toolkit's dialogs: message boxes, questions, file selectors,
// text entry, the busy notice and the notice of a wait for another program's lock, which
// the user may stop. Texts are UTF-8. Message boxes and questions are
// centred on the parent and carry a title (GTK's native ones show none). A dialog takes
// the busy notice down first: the notice would hide it.
class WxPrompter : public ombrelix::Prompter {
public:
    // parent: window the dialogs belong to (null: no parent, centred on the screen).
    explicit WxPrompter(wxWindow* parent = nullptr) : parent_(parent) {}
    ~WxPrompter() override;
    WxPrompter(const WxPrompter&) = delete;
    WxPrompter& operator=(const WxPrompter&) = delete;

    void SetParent(wxWindow* parent) { parent_ = parent; }

    void Message(const std::string& text, const std::string& caption = "Message") override;
    Answer Question(const std::string& text, const std::string& caption, bool allowCancel,
                    const std::string& yesLabel = std::string(), const std::string& noLabel = std::string()) override;
    bool ChooseFile(const std::string& title, const std::string& wildcard, bool save, std::string& path) override;
    bool EnterText(const std::string& title, const std::string& prompt, std::string& text) override;
    void Busy(const std::string& text) override;
    void Progress(int percent) override;
    // The wait's notice comes up only once the wait has lasted `WaitNoticeDelay`: a lock
    // held for a moment shows nothing. Until the wait ends, the window is drawn and the
    // notice's button works, nothing else the user does reaches the program; a request to
    // close a window, or to quit, stops the wait too, and is carried out once the wait is
    // over (and no dialog is up), as is a save asked for meanwhile (see WaitPump).
    void Waiting(const std::string& text) override;
    bool KeepWaiting() override;
    bool WaitsCanBeStopped() const override { return true; }
    std::string Translate(const std::string& text) override;

    // The window title of a message box or question with that caption.
    static wxString Title(const std::string& caption);

    // Whether a modal dialog is up, the prompter's or another.
    static bool ModalDialogUp();

    // The busy notice up, null when none.
    BusyNotice* Notice() const { return busy_; }
    // The notice of the wait under way, null while there is none on the screen.
    BusyNotice* WaitNotice() const { return waitNotice_; }
    // What the wait under way let through and kept for its end.
    const WaitPump& WaitingPump() const { return waitPump_; }
    static constexpr std::chrono::milliseconds WaitNoticeDelay{300};

private:
    void HideBusy();
    void HideWaitNotice();
    // What was asked for during a wait is carried out at the first idle times when no
    // dialog is up, one at a time: the menu commands in the order asked (to the main
    // window), then a window's close.
    void OnIdleAfterWait(wxIdleEvent& event);
    bool afterWaitBound_ = false;
    std::vector<int> commandsAfterWait_;
    wxWeakRef<wxWindow> commandWindow_;
    wxWeakRef<wxWindow> closeAfterWait_;
    wxWindow* parent_;
    BusyNotice* busy_ = nullptr;
    // The wait under way: its text (empty when none), when it began, whether the user
    // stopped it, and its notice once that is up.
    std::string waitText_;
    std::chrono::steady_clock::time_point waitStart_;
    bool waitStopped_ = false;
    BusyNotice* waitNotice_ = nullptr;
    WaitPump waitPump_;
};
