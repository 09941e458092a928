#pragma once
#include <wx/dialog.h>
#include <wx/html/htmlwin.h>

#include <memory>

// The modal dialog that shows the embedded pages (about, citation, versions, feedback,
// help). Its HTML view hands web and mail links to the desktop.

// HTML view whose web and mail links open on the desktop; other links load in the view.
class HtmlWindow : public wxHtmlWindow {
public:
    HtmlWindow(wxWindow* parent, const wxSize& size);
    void OnLinkClicked(const wxHtmlLinkInfo& link) override;
};

// A dialog holding an HtmlWindow of the given size (kept in shape while the dialog's
// size changes) and a centred default "OK" button.
class HTMLDialog : public wxDialog {
public:
    HTMLDialog(wxWindow* parent, const wxString& title, const wxSize& size);
    HtmlWindow* GetHtmlWindow() const { return html_; }

private:
    HtmlWindow* html_ = nullptr;
};

namespace ombrelix {

// The pages of the "?" menu.
struct PageEntry {
    int menuId;
    const char* resource;  // text resource name
    const char* title;     // English title, translated when shown
    wxSize builtSize;      // size the dialog is built with
    wxSize shownSize;      // size it is shown with
};

// The page of a "&?" menu id (about, cite, versions, feedback, help), or null for any other
// id.
const PageEntry* FindPage(int menuId);

// Text of an embedded page (UTF-8, or Windows-1252 when not valid UTF-8); empty when the
// resource is missing.
wxString LoadPageText(const char* resource);

// Builds the page's dialog as shown: built at the first size, resized to the second,
// centred, page loaded. Null for an unknown id.
std::unique_ptr<HTMLDialog> BuildPageDialog(wxWindow* parent, int menuId);

// Shows the page of a menu id modally; the dialog is released when it closes.
void ShowPage(wxWindow* parent, int menuId);

}
