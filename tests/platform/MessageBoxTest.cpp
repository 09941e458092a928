// The wrapping of a message box's text: lines no wider than the limit, broken at spaces,
// words cut only when they alone are too wide, and the text's own line breaks kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/MessageBox.h"

using namespace ombrelix;

namespace {

// Every character one unit wide, so that the expected lines can be written down.
int Letters(const wxString& s) { return static_cast<int>(s.length()); }

// Widths that differ by letter, as a proportional font's do.
int Proportional(const wxString& s)
{
    int w = 0;
    for (wxUniChar c : s)
        w += c == 'W' || c == 'm' ? 9 : c == 'i' || c == 'l' || c == ' ' || c == '\'' ? 3 : 6;
    return w;
}

std::vector<wxString> Lines(const wxString& text)
{
    std::vector<wxString> lines;
    size_t from = 0;
    for (size_t brk; (brk = text.find('\n', from)) != wxString::npos; from = brk + 1)
        lines.push_back(text.substr(from, brk - from));
    lines.push_back(text.substr(from));
    return lines;
}

// The text without its spaces and line breaks: what wrapping may not change.
wxString Visible(const wxString& text)
{
    wxString kept;
    for (wxUniChar c : text)
        if (c != ' ' && c != '\n')
            kept += c;
    return kept;
}

}

TEST(WrapText, BreaksAtSpacesAndKeepsTheTextsOwnLines)
{
    struct Case {
        const char* label;
        const char* text;
        const char* wrapped;  // with lines of at most 10 letters
    } cases[] = {
        {"fits", "short text", "short text"},
        {"empty", "", ""},
        {"words", "one two three four", "one two\nthree four"},
        {"the spaces at a break go", "aaaa    bbbb cccc", "aaaa\nbbbb cccc"},
        {"spaces inside a line stay", "a  b", "a  b"},
        {"an indent stays", "  indented text here", "  indented\ntext here"},
        {"a word too long is cut", "abcdefghijklmnopqrstuvwxy", "abcdefghij\nklmnopqrst\nuvwxy"},
        {"a long word among short ones", "see /a/very/long/path/name here", "see\n/a/very/lo\nng/path/na\nme here"},
        {"own line breaks", "first line\n\nsecond paragraph here", "first line\n\nsecond\nparagraph\nhere"},
        {"leading and trailing breaks", "\nleading and trailing\n", "\nleading\nand\ntrailing\n"},
        {"a line of exactly the limit", "0123456789\n0123456789 x", "0123456789\n0123456789\nx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(WrapText(wxString::FromUTF8(c.text), 10, Letters).utf8_string(), c.wrapped);
    }
}

TEST(WrapText, NoLineIsWiderThanTheLimitAndNothingIsLost)
{
    // The notice of another program's write, in Italian, and a question naming a file
    // whose path has no space.
    const wxString texts[] = {
        wxString::FromUTF8("Un altro programma ha modificato il file di progetto mentre era aperto.\nNon vi viene più "
                           "scritto nulla, per non sovrascrivere ciò che l'altro programma ha fatto. Il tuo lavoro "
                           "resta nella finestra: salvalo per conservarlo, in un altro file."),
        wxString::FromUTF8("Salvare le modifiche nel progetto?\n/home/utente/Video/WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"
                           "/mmmmmmmmmmmmmmmmmmmmmmmm/progetto.qvo\n\nRispondi No per perderle."),
    };
    for (const wxString& text : texts) {
        for (int limit : {20, 57, 100, 300}) {
            SCOPED_TRACE(text.utf8_string() + " within " + std::to_string(limit));
            const wxString wrapped = WrapText(text, limit, Proportional);
            for (const wxString& line : Lines(wrapped))
                EXPECT_LE(Proportional(line), limit) << line.utf8_string();
            EXPECT_EQ(Visible(wrapped), Visible(text));
        }
    }
}

TEST(WrapText, ALimitBelowOneLetterStillGivesEveryLetter)
{
    // Each line then holds one letter: the text is never dropped or looped over.
    EXPECT_EQ(WrapText("ab cd", 1, Proportional).utf8_string(), "a\nb\nc\nd");
}
