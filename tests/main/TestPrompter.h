#pragma once
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "project/Prompter.h"

// Answers every dialog at once and remembers what was shown.
class TestPrompter : public ombrelix::Prompter {
public:
    struct Shown {
        std::string kind, text, caption;
        std::string proposed;  // the file name a file chooser opened with
    };

    std::vector<Shown> shown;
    std::deque<Answer> answers;  // next answers to questions; No when empty
    std::deque<std::string> files;
    // Called with each step of a busy notice's bar (a load under way), when set.
    std::function<void(int percent)> onProgress;
    std::string busy;  // the busy notice up, empty when none
    // Called with each message as it is shown, when set.
    std::function<void(const std::string& text)> onMessage;
    // When set, a wait for another program's lock can be stopped: each look the wait
    // takes asks it whether to go on (false stops the wait, as the notice's button does).
    std::function<bool()> keepWaiting;

    void Message(const std::string& text, const std::string& caption) override
    {
        shown.push_back({"message", text, caption});
        if (onMessage)
            onMessage(text);
    }
    Answer Question(const std::string& text, const std::string& caption, bool, const std::string&,
                    const std::string&) override
    {
        shown.push_back({"question", text, caption});
        if (answers.empty())
            return Answer::No;
        const Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    bool ChooseFile(const std::string& title, const std::string&, bool, std::string& path) override
    {
        shown.push_back({"file", title, "", path});
        if (files.empty())
            return false;
        path = files.front();
        files.pop_front();
        return true;
    }
    void Busy(const std::string& text) override { busy = text; }
    bool KeepWaiting() override { return !keepWaiting || keepWaiting(); }
    bool WaitsCanBeStopped() const override { return static_cast<bool>(keepWaiting); }
    void Progress(int percent) override
    {
        if (onProgress)
            onProgress(percent);
    }
    bool EnterText(const std::string& title, const std::string&, std::string&) override
    {
        shown.push_back({"text", title, ""});
        return false;
    }

    std::vector<std::string> Messages() const
    {
        std::vector<std::string> out;
        for (const auto& s : shown)
            if (s.kind == "message")
                out.push_back(s.text);
        return out;
    }
};
