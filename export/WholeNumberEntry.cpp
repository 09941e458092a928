#include "export/WholeNumberEntry.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/event.h>
#include <wx/window.h>

namespace ombrelix {

namespace {

// The clipboard's text, surrounding blanks left out; empty when it holds none.
wxString ClipboardText()
{
    wxString text;
    if (wxTheClipboard && wxTheClipboard->Open()) {
        wxTextDataObject data;
        if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT) && wxTheClipboard->GetData(data))
            text = data.GetText();
        wxTheClipboard->Close();
    }
    return text.Trim(true).Trim(false);
}

}  // namespace

bool OnlyDigits(const wxString& text)
{
    for (const wxUniChar c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

void KeepToWholeNumbers(wxWindow* field, std::function<void(wxWindow* field, const wxString& refused)> refused)
{
    field->Bind(wxEVT_CHAR, [field, refused](wxKeyEvent& event) {
        const wxChar c = event.GetUnicodeKey();
        // Keys that type nothing (arrows, Backspace, Delete, shortcuts) act as usual.
        const bool types = c != WXK_NONE && c >= 32 && c != WXK_DELETE && !event.ControlDown() && !event.AltDown();
        if (!types || OnlyDigits(wxString(c))) {
            event.Skip();
            return;
        }
        refused(field, wxString(c));
    });
    // A paste is checked before the field takes it (or drops it whole without a sign).
    field->Bind(wxEVT_KEY_DOWN, [field, refused](wxKeyEvent& event) {
        const bool paste = (event.GetKeyCode() == 'V' && event.GetModifiers() == wxMOD_CONTROL) ||
                           (event.GetKeyCode() == WXK_INSERT && event.GetModifiers() == wxMOD_SHIFT);
        const wxString text = paste ? ClipboardText() : wxString();
        if (text.empty() || OnlyDigits(text)) {
            event.Skip();
            return;
        }
        refused(field, text);
    });
}

wxString WholeNumbersOnlyText(const wxString& refused)
{
    return wxString::Format(_("This field takes whole numbers only: \"%s\" was left out."), refused);
}

}
