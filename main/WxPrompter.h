#pragma once
#include <wx/window.h>

#include "main/BusyNotice.h"

#include "project/Prompter.h"

// The prompter with the toolkit's dialogs: message boxes, questions, file selectors,
// text entry and the busy notice. Texts are UTF-8. Message boxes and questions are
// centred on the parent and carry a title (GTK's native ones show none). A dialog takes
// the busy notice down first: the notice would hide it.
class WxPrompter : public ombrelix::Prompter {
public:
    // parent: window the dialogs belong to (null: no parent, centred on the screen).
    explicit WxPrompter(wxWindow* parent = nullptr) : parent_(parent) {}
    ~WxPrompter() override { HideBusy(); }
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
    std::string Translate(const std::string& text) override;

    // The window title of a message box or question with that caption.
    static wxString Title(const std::string& caption);

    // The busy notice up, null when none.
    BusyNotice* Notice() const { return busy_; }

private:
    void HideBusy();
    wxWindow* parent_;
    BusyNotice* busy_ = nullptr;
};
