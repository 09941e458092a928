/*
 * Builds and shows the modal pages of the help menu. FindPage looks a menu id up in a fixed table,
 * BuildPageDialog loads that entry's text resource into an HTMLDialog, and ShowPage runs it
 * modally. The HTML view hands desktop links to the desktop and keeps its current page, while
 * other links load in the view.
 */
#include "main/HtmlDialog.h"

#include "platform/DesktopLauncher.h"
#include "resources/MenuIds.h"
#include "resources/Resources.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>

HtmlWindow::HtmlWindow(wxWindow* parent, const wxSize& size)
    : wxHtmlWindow(parent, wxID_ANY, wxDefaultPosition, size, wxHW_DEFAULT_STYLE, "htmlWindow")
{
}

void HtmlWindow::OnLinkClicked(const wxHtmlLinkInfo& link)
{
    // Desktop links go to OpenWebAddress and return early, so the base handler never loads them;
    // any other link falls through to the base class.
    const wxString target = link.GetHref();
    if (ombrelix::IsDesktopLink(target)) {
        ombrelix::OpenWebAddress(target);  // the view keeps its page
        return;
    }
    wxHtmlWindow::OnLinkClicked(link);
}

HTMLDialog::HTMLDialog(wxWindow* parent, const wxString& title, const wxSize& size)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, size, wxDEFAULT_DIALOG_STYLE, "dialog")
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    html_ = new HtmlWindow(this, size);
    // Proportion 1 with wxSHAPED lets the view grow with the dialog but keeps the width-to-height
    // ratio of the size it was built with.
    sizer->Add(html_, 1, wxALL | wxSHAPED, 5);
    auto* ok = new wxButton(this, wxID_OK, _("OK"), wxDefaultPosition, wxDefaultSize, 0,
                            wxDefaultValidator, "button");
    // As the default button, OK answers Enter, which ends the modal loop.
    ok->SetDefault();
    sizer->Add(ok, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    SetSizer(sizer);
    Layout();
}

namespace ombrelix {

namespace {

// Titles are marked for the catalogs here and translated when the dialog is built.
const PageEntry kPages[] = {
    {menu::About, "IDR_ABOUT", wxTRANSLATE("About Ombrelix"), wxSize(300, 350), wxSize(240, 350)},
    {menu::Cite, "IDR_CITE", wxTRANSLATE("Cite Ombrelix"), wxSize(600, 540), wxSize(490, 500)},
    {menu::Versions, "IDR_VERSIONS", wxTRANSLATE("Ombrelix versions"), wxSize(600, 540), wxSize(490, 500)},
    {menu::Feedback, "IDR_FEEDBACK", wxTRANSLATE("Your feedback"), wxSize(300, 280), wxSize(240, 280)},
    {menu::Help, "IDR_HELP", wxTRANSLATE("Help"), wxSize(600, 540), wxSize(490, 500)},
};

}

const PageEntry* FindPage(int menuId)
{
    // A linear search over five entries; the first entry with the id wins.
    for (const PageEntry& p : kPages)
        if (p.menuId == menuId)
            return &p;
    return nullptr;
}

wxString LoadPageText(const char* resource) { return LoadTextResource(resource); }

std::unique_ptr<HTMLDialog> BuildPageDialog(wxWindow* parent, int menuId)
{
    const PageEntry* page = FindPage(menuId);
    if (!page)
        return nullptr;
    const wxString text = LoadPageText(page->resource);
    // The table holds only marked English titles, so the title is translated here at build time.
    // The dialog and its view are built at builtSize and then resized, for example About at
    // 300x350 and then shown at 240x350.
    auto dialog = std::make_unique<HTMLDialog>(parent, wxGetTranslation(page->title), page->builtSize);
    dialog->SetSize(page->shownSize);
    dialog->Centre(wxBOTH);
    dialog->GetHtmlWindow()->SetPage(text);
    return dialog;
}

void ShowPage(wxWindow* parent, int menuId)
{
    // The unique_ptr destroys the dialog once ShowModal returns. An unknown id yields null and
    // nothing is shown.
    std::unique_ptr<HTMLDialog> dialog = BuildPageDialog(parent, menuId);
    if (dialog)
        dialog->ShowModal();
}

}
