#pragma once
#include <wx/msgdlg.h>  // brings the generic message box too
#include <wx/string.h>

#include <functional>

// Message boxes whose text fits the screen, whatever the language: every message box and
// question of the program is one of these.
namespace ombrelix {

// How wide a piece of text is drawn, in pixels.
using TextWidth = std::function<int(const wxString& text)>;

// `text` with its lines broken so that none is wider than `limit`: at spaces where it can
// (the spaces at a break go), inside a word only when the word alone is wider than the
// limit. The text's own line breaks and every other character are kept.
wxString WrapText(const wxString& text, int limit, const TextWidth& width);

// The widest a message box's line may be on the display that shows `window` (the first
// display when it is null or shown on none): a part of that display's work area.
int MessageLineLimit(const wxWindow* window);

// A message box (the toolkit's generic one, with a title on every desktop) that wraps its
// text within the screen, measured with its own font, when it is shown.
class MessageBox : public wxGenericMessageDialog {
public:
    using wxGenericMessageDialog::wxGenericMessageDialog;
    int ShowModal() override;
};

}
