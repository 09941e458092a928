#include "main/BusyNotice.h"

#include <algorithm>

#include <wx/panel.h>
#include <wx/sizer.h>

BusyNotice::BusyNotice(wxWindow* parent, const wxString& text, const wxString& stopLabel)
    : wxFrame(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
              wxSIMPLE_BORDER | wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR | wxSTAY_ON_TOP |
                  (parent ? wxFRAME_FLOAT_ON_PARENT : 0)),
      followed_(parent)
{
    auto* panel = new wxPanel(this);
    text_ = new wxStaticText(panel, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(text_, wxSizerFlags().Centre().DoubleBorder(wxLEFT | wxRIGHT | wxTOP | wxBOTTOM));
    if (!stopLabel.empty()) {
        stop_ = new wxButton(panel, wxID_ANY, stopLabel);
        stop_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { stopPressed_ = true; });
        column->Add(stop_, wxSizerFlags().Centre().DoubleBorder(wxLEFT | wxRIGHT | wxBOTTOM));
    } else {
        gauge_ = new wxGauge(panel, wxID_ANY, 100);
        // The bar is as wide as the text, and never narrower than a line of some thirty
        // characters of the notice's font.
        gauge_->SetMinSize(wxSize(std::max(text_->GetBestSize().x, 30 * panel->GetCharWidth()), -1));
        gauge_->Hide();
        // Hidden until the step tells how far it has come, its room kept: a notice that
        // grew then would show its text where it was and where it goes at once.
        column->Add(gauge_,
                    wxSizerFlags().Expand().DoubleBorder(wxLEFT | wxRIGHT | wxBOTTOM).ReserveSpaceEvenIfHidden());
    }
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
    if (followed_) {
        followed_->Bind(wxEVT_MOVE, &BusyNotice::OnParentMovedOrSized, this);
        followed_->Bind(wxEVT_SIZE, &BusyNotice::OnParentMovedOrSized, this);
    }
}

BusyNotice::~BusyNotice()
{
    if (followed_) {
        followed_->Unbind(wxEVT_MOVE, &BusyNotice::OnParentMovedOrSized, this);
        followed_->Unbind(wxEVT_SIZE, &BusyNotice::OnParentMovedOrSized, this);
    }
}

void BusyNotice::OnParentMovedOrSized(wxEvent& event)
{
    event.Skip();
    if (!IsBeingDeleted())
        CentreOnParent(wxBOTH);
}

void BusyNotice::SetProgress(int percent)
{
    if (!gauge_)
        return;
    gauge_->SetValue(std::clamp(percent, 0, 100));
    if (!gauge_->IsShown())
        gauge_->Show();
}

int BusyNotice::Progress() const
{
    return gauge_ && gauge_->IsShown() ? gauge_->GetValue() : -1;
}
