#pragma once
// The notice shown over the main window during a long step: the step's text and, once
// the step tells how far it has come, a bar. The user cannot close it: whoever showed it
// takes it down. A wait the user may stop has a button instead of the bar, which notes
// that it was pressed. It is drawn while the program handles few events (see
// LoadingPump), so it never changes its size: the bar's room is there from the start.
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/stattext.h>

class BusyNotice : public wxFrame {
public:
    // The notice stays centred on `parent` (when given) as it moves or changes its size.
    // With a `stopLabel`, it has a button of that label and no bar.
    BusyNotice(wxWindow* parent, const wxString& text, const wxString& stopLabel = wxString());
    ~BusyNotice() override;

    // Shows the bar at `percent` (0 to 100); nothing on a notice with a button.
    void SetProgress(int percent);
    // The bar's value, -1 while it is not shown.
    int Progress() const;
    // Whether the notice has been drawn since it was shown.
    bool Drawn() const { return drawn_; }
    // The button, null when the notice has none; whether it was pressed.
    wxButton* StopButton() const { return stop_; }
    bool StopPressed() const { return stopPressed_; }

private:
    void OnParentMovedOrSized(wxEvent& event);

    wxWindow* followed_;
    wxStaticText* text_;
    wxGauge* gauge_ = nullptr;
    wxButton* stop_ = nullptr;
    bool drawn_ = false;
    bool stopPressed_ = false;
};
