// The message after an export that did not end well: what failed, why, which file, and
// what the export leaves behind.
#include <gtest/gtest.h>

#include "export/ExportMessages.h"
#include "project/Prompter.h"

using namespace ombrelix;

namespace {

// A prompter that never shows anything: every question answers No and every file or text request
// reports a cancel, so ExportFailureMessage can build its text with no user present.
class NoDialogs : public Prompter {
public:
    void Message(const std::string&, const std::string&) override {}
    Answer Question(const std::string&, const std::string&, bool, const std::string&, const std::string&) override
    {
        return Answer::No;
    }
    bool ChooseFile(const std::string&, const std::string&, bool, std::string&) override { return false; }
    bool EnterText(const std::string&, const std::string&, std::string&) override { return false; }
};

// Fills the three fields of an ExportError; detail defaults to empty, and the expected texts show
// that an empty detail adds no parenthesised line.
ExportError Error(ExportError::Kind kind, const std::string& file, const std::string& detail = std::string())
{
    ExportError e;
    e.kind = kind;
    e.file = file;
    e.detail = detail;
    return e;
}

}  // namespace

TEST(ExportMessages, SayWhatFailedAndWhatIsLeft)
{
    NoDialogs prompter;
    // Between them the cases cover the list of files left: none adds nothing, one takes the
    // singular wording, two are listed in full, and three show only the first and last with "..."
    // between them.
    struct Case {
        ExportError error;
        std::vector<std::string> left;
        std::string text;
    } cases[] = {
        {Error(ExportError::CannotRead, "/m/shot_0004.png"), {},
         "Headline\n\nA picture of the media cannot be read:\n/m/shot_0004.png"},
        {Error(ExportError::CannotRead, "/m/shot_0004.png"), {"/o/x_000001.png"},
         "Headline\n\nA picture of the media cannot be read:\n/m/shot_0004.png\n\n"
         "This file of the export is left:\n/o/x_000001.png"},
        {Error(ExportError::CannotWrite, "/o/x_000004.png"), {"/o/x_000001.png", "/o/x_000002.png"},
         "Headline\n\nThe file cannot be written:\n/o/x_000004.png\n\n"
         "These 2 files of the export are left:\n/o/x_000001.png\n/o/x_000002.png"},
        {Error(ExportError::EncoderFailed, "/o/v.avi", "disk full"),
         {"/o/x_000001.png", "/o/x_000002.png", "/o/x_000003.png"},
         "Headline\n\nThe video could not be encoded:\n/o/v.avi\n(disk full)\n\n"
         "These 3 files of the export are left:\n/o/x_000001.png\n...\n/o/x_000003.png"},
    };
    // The whole text is compared, so any change of wording, blank lines or order fails the case.
    for (const Case& c : cases)
        EXPECT_EQ(ExportFailureMessage(c.error, "Headline", prompter, c.left), c.text);
}
