#include "platform/MessageBox.h"

#include <algorithm>
#include <vector>

#include <wx/dcscreen.h>
#include <wx/display.h>

namespace ombrelix {

namespace {

// One line of text (no line break in it) broken into lines no wider than `limit`.
void WrapLine(const wxString& line, int limit, const TextWidth& width, std::vector<wxString>& lines)
{
    const size_t n = line.length();
    size_t start = 0;
    do {
        if (width(line.substr(start)) <= limit) {
            lines.push_back(line.substr(start));
            return;
        }
        // As many whole words as fit, with the spaces before the first one (an indent).
        size_t end = start;
        for (size_t word = line.find_first_not_of(' ', start); word != wxString::npos;
             word = line.find_first_not_of(' ', end)) {
            const size_t wordEnd = std::min(line.find(' ', word), n);
            if (width(line.substr(start, wordEnd - start)) > limit) {
                if (end == start) {
                    // The word alone is too wide: as much of it as fits, one letter at least.
                    size_t fits = 1, over = wordEnd - start;
                    while (over - fits > 1) {
                        const size_t mid = fits + (over - fits) / 2;
                        (width(line.substr(start, mid)) <= limit ? fits : over) = mid;
                    }
                    end = start + fits;
                }
                break;
            }
            end = wordEnd;
        }
        lines.push_back(line.substr(start, end - start));
        // The spaces at the break go; a word cut in two goes on on the next line.
        start = line.find_first_not_of(' ', end);
    } while (start != wxString::npos && start < n);
}

}

wxString WrapText(const wxString& text, int limit, const TextWidth& width)
{
    if (limit <= 0)
        return text;
    std::vector<wxString> lines;
    size_t from = 0;
    for (;;) {
        const size_t brk = text.find('\n', from);
        const wxString line = text.substr(from, brk == wxString::npos ? wxString::npos : brk - from);
        if (line.empty())
            lines.push_back(line);
        else
            WrapLine(line, limit, width, lines);
        if (brk == wxString::npos)
            break;
        from = brk + 1;
    }
    wxString wrapped;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i)
            wrapped += '\n';
        wrapped += lines[i];
    }
    return wrapped;
}

int MessageLineLimit(const wxWindow* window)
{
    const int at = window ? wxDisplay::GetFromWindow(window) : wxNOT_FOUND;
    const wxRect area = wxDisplay(at == wxNOT_FOUND ? 0U : static_cast<unsigned>(at)).GetClientArea();
    // Half the width leaves room for the box's icon and margins, and keeps lines short
    // enough to read.
    return std::max(1, area.width / 2);
}

int MessageBox::ShowModal()
{
    // The box is built when it is shown: its text is measured with the font it will be
    // drawn in, on the display of the window it belongs to.
    wxScreenDC dc;
    dc.SetFont(GetFont());
    SetMessage(WrapText(GetMessage(), MessageLineLimit(GetParent()),
                        [&dc](const wxString& s) { return dc.GetTextExtent(s).GetWidth(); }));
    return wxGenericMessageDialog::ShowModal();
}

}
