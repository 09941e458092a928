#pragma once
// A prompter that passes every dialog on to another, except the messages given while it
// holds them: those are kept for the caller, who tells them in one message of its own
// (a refused project is told once, with the file's name).
#include <string>
#include <utility>
#include <vector>

#include "project/Prompter.h"

namespace ombrelix {

class HeldMessages final : public Prompter {
public:
    explicit HeldMessages(Prompter& to) : to_(to) {}

    // From now on messages are kept rather than shown.
    void Hold()
    {
        holding_ = true;
        held_.clear();
    }
    // Shows messages again; returns those kept since Hold.
    std::vector<std::string> Release()
    {
        holding_ = false;
        return std::exchange(held_, {});
    }

    void Message(const std::string& text, const std::string& caption) override
    {
        if (holding_)
            held_.push_back(text);
        else
            to_.Message(text, caption);
    }
    Answer Question(const std::string& text, const std::string& caption, bool allowCancel,
                    const std::string& yesLabel, const std::string& noLabel) override
    {
        return to_.Question(text, caption, allowCancel, yesLabel, noLabel);
    }
    bool ChooseFile(const std::string& title, const std::string& wildcard, bool save, std::string& path) override
    {
        return to_.ChooseFile(title, wildcard, save, path);
    }
    bool EnterText(const std::string& title, const std::string& prompt, std::string& text) override
    {
        return to_.EnterText(title, prompt, text);
    }
    void Busy(const std::string& text) override { to_.Busy(text); }
    void Progress(int percent) override { to_.Progress(percent); }
    void Waiting(const std::string& text) override { to_.Waiting(text); }
    bool KeepWaiting() override { return to_.KeepWaiting(); }
    bool WaitsCanBeStopped() const override { return to_.WaitsCanBeStopped(); }
    std::string Translate(const std::string& text) override { return to_.Translate(text); }

private:
    Prompter& to_;
    bool holding_ = false;
    std::vector<std::string> held_;
};

}
