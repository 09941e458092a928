#pragma once
// The notice shown over the main window during a long step: the step's text and, once
// the step tells how far it has come, a bar. It has no buttons and the user cannot close
// it: whoever showed it takes it down. It is drawn while the program handles few events
// (see LoadingPump), so it never changes its size: the bar's room is there from the start.
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/stattext.h>

class BusyNotice : public wxFrame {
public:
    // The notice stays centred on `parent` (when given) as it moves or changes its size.
    BusyNotice(wxWindow* parent, const wxString& text);
    ~BusyNotice() override;

    // Shows the bar at `percent` (0 to 100).
    void SetProgress(int percent);
    // The bar's value, -1 while it is not shown.
    int Progress() const;
    // Whether the notice has been drawn since it was shown.
    bool Drawn() const { return drawn_; }

private:
    void OnParentMovedOrSized(wxEvent& event);

    wxWindow* followed_;
    wxStaticText* text_;
    wxGauge* gauge_;
    bool drawn_ = false;
};
