#pragma once
// A prompter for benchmarks: questions are answered Yes, choosers and text entries are
// cancelled, messages go to stderr so a run that meets one shows it.
#include <cstdio>
#include <string>

#include "project/Prompter.h"

namespace ombrelix::bench {

class SilentPrompter : public Prompter {
public:
    void Message(const std::string& text, const std::string&) override { std::fprintf(stderr, "message: %s\n", text.c_str()); }
    Answer Question(const std::string&, const std::string&, bool, const std::string&, const std::string&) override
    {
        return Answer::Yes;
    }
    bool ChooseFile(const std::string&, const std::string&, bool, std::string&) override { return false; }
    bool EnterText(const std::string&, const std::string&, std::string&) override { return false; }
};

}
