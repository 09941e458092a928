#pragma once
// The dialogs the project code needs, without any window toolkit: the window layer
// implements them with real dialogs, tests answer them.

#include <string>

namespace ombrelix {

class Prompter {
public:
    enum class Answer { Yes, No, Cancel };

    virtual ~Prompter() = default;

    // A message with one OK button (caption "Message" unless another is given).
    virtual void Message(const std::string& text, const std::string& caption = "Message") = 0;
    // A question. With allowCancel, Yes/No/Cancel; otherwise Yes/No. yesLabel and
    // noLabel, when not empty, replace the buttons' texts (for example "Reset"/"Abort").
    virtual Answer Question(const std::string& text, const std::string& caption, bool allowCancel,
                            const std::string& yesLabel = std::string(), const std::string& noLabel = std::string()) = 0;
    // A file chooser; false when cancelled. A path given in `path` is the one proposed.
    virtual bool ChooseFile(const std::string& title, const std::string& wildcard, bool save, std::string& path) = 0;
    // A text entry; false when cancelled.
    virtual bool EnterText(const std::string& title, const std::string& prompt, std::string& text) = 0;
    // A notice shown during a long step (empty text hides it); optional.
    virtual void Busy(const std::string& text) {}
    // How far the step under the notice has come, from 0 to 100; optional.
    virtual void Progress(int percent) {}
    // A wait for another program that the user may stop: `text` is shown in a notice with
    // a button that stops the wait; an empty text takes the notice down. Optional.
    virtual void Waiting(const std::string& text) {}
    // Called again and again while that wait goes on (every few hundredths of a second):
    // the window answers meanwhile (it is drawn, the button works, nothing else the user
    // does reaches the program), and false is returned once the user stopped the wait.
    virtual bool KeepWaiting() { return true; }
    // Whether a wait can be stopped that way; one that cannot ends after a limit of its own.
    virtual bool WaitsCanBeStopped() const { return false; }
    // Translation of a user-visible text; the window layer looks it up in its catalog.
    virtual std::string Translate(const std::string& text) { return text; }
};

}
