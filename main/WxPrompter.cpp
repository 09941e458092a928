#include "main/WxPrompter.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>
#include <wx/translation.h>

#include "platform/AsciiCase.h"
#include "platform/MessageBox.h"

namespace {
wxString W(const std::string& s) { return wxString::FromUTF8(s); }
std::string U(const wxString& s) { return s.utf8_string(); }
}

bool WxPrompter::ModalDialogUp()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(w); dialog && dialog->IsModal())
            return true;
    return false;
}

WxPrompter::~WxPrompter()
{
    HideWaitNotice();
    HideBusy();
    if (afterWaitBound_ && wxTheApp)
        wxTheApp->Unbind(wxEVT_IDLE, &WxPrompter::OnIdleAfterWait, this);
}

wxString WxPrompter::Title(const std::string& caption)
{
    // GTK's own message boxes show no title at all; ours carry the program's name where
    // the caption says nothing more than that it is a message.
    if (caption.empty() || caption == "Message")
        return "Ombrelix";
    return W(caption);
}

void WxPrompter::Message(const std::string& text, const std::string& caption)
{
    HideBusy();
    ombrelix::MessageBox dialog(parent_, W(text), Title(caption), wxOK | wxCENTRE);
    dialog.ShowModal();
}

ombrelix::Prompter::Answer WxPrompter::Question(const std::string& text, const std::string& caption, bool allowCancel,
                                                const std::string& yesLabel, const std::string& noLabel)
{
    HideBusy();
    long style = wxYES_NO | wxCENTRE | wxICON_WARNING;
    if (allowCancel)
        style |= wxCANCEL;
    ombrelix::MessageBox dialog(parent_, W(text), Title(caption), style);
    // Escape and the window's close button answer the safe way, never Yes (left to
    // itself the dialog takes its affirmative button when there is no Cancel).
    dialog.SetEscapeId(allowCancel ? wxID_CANCEL : wxID_NO);
    if (!yesLabel.empty() || !noLabel.empty())
        dialog.SetYesNoLabels(yesLabel.empty() ? wxMessageDialog::ButtonLabel(wxID_YES) : W(yesLabel),
                              noLabel.empty() ? wxMessageDialog::ButtonLabel(wxID_NO) : W(noLabel));
    switch (dialog.ShowModal()) {
    case wxID_YES: return Answer::Yes;
    case wxID_NO: return Answer::No;
    default: return allowCancel ? Answer::Cancel : Answer::No;
    }
}

bool WxPrompter::ChooseFile(const std::string& title, const std::string& wildcard, bool save, std::string& path)
{
    HideBusy();
    const long style = save ? (wxFD_SAVE | wxFD_OVERWRITE_PROMPT) : (wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    // A path given on the way in is the proposed file: its folder, its name, and the
    // filter of its extension.
    const wxFileName proposed(W(path));
    wxFileDialog dialog(nullptr, W(title), proposed.GetPath(), proposed.GetFullName(), W(wildcard), style);
    if (proposed.HasExt()) {
        const wxArrayString parts = wxSplit(W(wildcard), '|');
        for (size_t i = 1; i < parts.size(); i += 2)
            if (ombrelix::AsciiLower(U(parts[i])) == "*." + ombrelix::AsciiLower(U(proposed.GetExt()))) {
                dialog.SetFilterIndex(static_cast<int>(i / 2));
                break;
            }
    }
    if (dialog.ShowModal() != wxID_OK)
        return false;
    path = U(dialog.GetPath());
    return !path.empty();
}

bool WxPrompter::EnterText(const std::string& title, const std::string& prompt, std::string& text)
{
    HideBusy();
    wxTextEntryDialog dialog(parent_, W(prompt), Title(title), W(text));
    if (dialog.ShowModal() != wxID_OK)
        return false;
    text = U(dialog.GetValue());
    return true;
}

void WxPrompter::HideBusy()
{
    // The notice stays above every other window: a dialog under it could not be read.
    if (busy_) {
        busy_->Hide();
        busy_->Destroy();
        busy_ = nullptr;
    }
}

void WxPrompter::Busy(const std::string& text)
{
    HideBusy();
    if (text.empty())
        return;
    // Drawn as soon as the window manager has put it up and events are handled (a long
    // step that lets the window answer meanwhile draws it at its first look).
    busy_ = new BusyNotice(parent_, W(text));
    busy_->Show();
    busy_->Update();
}

void WxPrompter::Progress(int percent)
{
    if (busy_)
        busy_->SetProgress(percent);
}

std::string WxPrompter::Translate(const std::string& text)
{
    return U(wxGetTranslation(W(text)));
}

void WxPrompter::Waiting(const std::string& text)
{
    if (!text.empty()) {
        waitText_ = text;
        waitStart_ = std::chrono::steady_clock::now();
        waitStopped_ = false;
        return;
    }
    HideWaitNotice();
    waitText_.clear();
    // What was asked for during the wait is carried out now that it is over, once the
    // step that waited has said what it has to say.
    for (const int id : waitPump_.CommandsAsked())
        if (std::find(commandsAfterWait_.begin(), commandsAfterWait_.end(), id) == commandsAfterWait_.end())
            commandsAfterWait_.push_back(id);
    waitPump_.ForgetCommandsAsked();
    if (!commandsAfterWait_.empty() && parent_)
        commandWindow_ = wxGetTopLevelParent(parent_);
    if (wxWindow* window = waitPump_.CloseAsked()) {
        waitPump_.ForgetCloseAsked();
        if (!closeAfterWait_)
            closeAfterWait_ = window;
    }
    if ((!commandsAfterWait_.empty() || closeAfterWait_) && !afterWaitBound_ && wxTheApp) {
        afterWaitBound_ = true;
        wxTheApp->Bind(wxEVT_IDLE, &WxPrompter::OnIdleAfterWait, this);
    }
}

bool WxPrompter::KeepWaiting()
{
    if (!waitNotice_ && !waitText_.empty() && std::chrono::steady_clock::now() - waitStart_ >= WaitNoticeDelay) {
        // Over the busy notice of the step that waits, if there is one: it comes back
        // once the wait is over.
        if (busy_)
            busy_->Hide();
        waitNotice_ = new BusyNotice(parent_, W(waitText_), _("Stop waiting"));
        waitPump_.SetNotice(waitNotice_);
        waitNotice_->Show();
    }
    waitPump_.SetMenuWindow(parent_);
    waitPump_.Pump();
    if ((waitNotice_ && waitNotice_->StopPressed()) || waitPump_.CloseAsked() || waitPump_.QuitAsked())
        waitStopped_ = true;
    return !waitStopped_;
}

void WxPrompter::HideWaitNotice()
{
    if (!waitNotice_)
        return;
    waitPump_.SetNotice(nullptr);
    waitNotice_->Hide();
    waitNotice_->Destroy();
    waitNotice_ = nullptr;
    if (busy_)
        busy_->Show();
}

void WxPrompter::OnIdleAfterWait(wxIdleEvent& event)
{
    event.Skip();
    // Not during a wait (a command carried out may wait again), nor under a dialog.
    if (!waitText_.empty() || ModalDialogUp())
        return;
    if (!commandsAfterWait_.empty()) {
        const int id = commandsAfterWait_.front();
        commandsAfterWait_.erase(commandsAfterWait_.begin());
        if (wxWindow* window = commandWindow_.get()) {
            wxCommandEvent command(wxEVT_MENU, id);
            command.SetEventObject(window);
            window->GetEventHandler()->ProcessEvent(command);
        }
        event.RequestMore();
        return;
    }
    wxWindow* window = closeAfterWait_.get();
    closeAfterWait_ = nullptr;
    afterWaitBound_ = false;
    wxTheApp->Unbind(wxEVT_IDLE, &WxPrompter::OnIdleAfterWait, this);
    if (window)
        window->Close();
}
