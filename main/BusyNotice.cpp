#include "main/BusyNotice.h"

#include <algorithm>

#include <wx/panel.h>
#include <wx/sizer.h>

BusyNotice::BusyNotice(wxWindow* parent, const wxString& text)
    : wxFrame(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
              wxSIMPLE_BORDER | wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR | wxSTAY_ON_TOP |
                  (parent ? wxFRAME_FLOAT_ON_PARENT : 0))
{
    auto* panel = new wxPanel(this);
    text_ = new wxStaticText(panel, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL);
    gauge_ = new wxGauge(panel, wxID_ANY, 100);
    // The bar is as wide as the text, and never narrower than a line of some thirty
    // characters of the notice's font.
    gauge_->SetMinSize(wxSize(std::max(text_->GetBestSize().x, 30 * panel->GetCharWidth()), -1));
    gauge_->Hide();
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(text_, wxSizerFlags().Centre().DoubleBorder(wxLEFT | wxRIGHT | wxTOP | wxBOTTOM));
    column->Add(gauge_, wxSizerFlags().Expand().DoubleBorder(wxLEFT | wxRIGHT | wxBOTTOM));
    panel->SetSizer(column);
    auto* whole = new wxBoxSizer(wxVERTICAL);
    whole->Add(panel, wxSizerFlags(1).Expand());
    SetSizerAndFit(whole);
    Centre(wxBOTH);
    // Only the one who showed it takes it down.
    Bind(wxEVT_CLOSE_WINDOW, [](wxCloseEvent& event) {
        if (event.CanVeto())
            event.Veto();
    });
    panel->Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
        drawn_ = true;
        event.Skip();
    });
}

void BusyNotice::SetProgress(int percent)
{
    gauge_->SetValue(std::clamp(percent, 0, 100));
    if (!gauge_->IsShown()) {
        gauge_->Show();
        GetSizer()->SetSizeHints(this);
        Fit();
        Centre(wxBOTH);
    }
}

int BusyNotice::Progress() const
{
    return gauge_->IsShown() ? gauge_->GetValue() : -1;
}
