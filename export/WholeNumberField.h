#pragma once
// The number fields of the export dialogs: a text the user types in, with arrows beside it
// as a spin control has, holding a whole number from min to max.
//
// What is typed stays as typed: no character is dropped and nothing is read as another
// number (GTK's own number field keeps only the digits, so that "12.5" became 125, and
// cuts a number too large to its limit). While the text is not a number the field takes,
// the field keeps the value it held, shows the text in red and says why (Note); PutBack
// shows the value held again and keeps saying why the text was refused, until the field
// takes another value.
//
// Events, from the field itself: wxEVT_TEXT at every change of the text by the user and
// at every step of the arrows (the buttons, the Up and Down keys, the wheel over the
// text); wxEVT_SPINCTRL once a value is settled: by a step, or when the user leaves the
// field holding a number it takes.

#include <optional>

#include <wx/panel.h>

#include "export/WholeNumber.h"

class wxSpinButton;
class wxSpinEvent;
class wxTextCtrl;

namespace ombrelix {

class WholeNumberField : public wxPanel {
public:
    // `label` names the field in its notes.
    WholeNumberField(wxWindow* parent, const wxString& label, int min, int max, int value);
    ~WholeNumberField() override;

    // The number the text holds when the field takes it, else the value the field held
    // before the text was typed.
    int GetValue() const;
    // Shows value, brought into the range; sends no event.
    void SetValue(int value);
    int GetMin() const { return min_; }
    int GetMax() const { return max_; }

    // Whether the text is not a number the field takes.
    bool IsWrong() const;
    // The text shows the value held again; why the text was refused stays told.
    void PutBack();
    // Why the field holds another value than the one its text asks (or asked before it was
    // put back); empty when it holds what its text says.
    wxString Note() const;

    wxTextCtrl* Text() const { return text_; }
    void SetFocus() override;

private:
    void OnText(wxCommandEvent& event);
    void OnKey(wxKeyEvent& event);
    void OnWheel(wxMouseEvent& event);
    void OnArrows(wxSpinEvent& event);
    void OnLeave(wxFocusEvent& event);
    // A value chosen by the arrows, the arrow keys or the wheel: shown, held and sent.
    void Choose(int value);
    void ShowNumber(int value);
    void Mark(bool wrong);
    void Send(wxEventType type);
    WholeNumberReading Read() const;

    wxTextCtrl* text_ = nullptr;
    wxSpinButton* arrows_ = nullptr;
    wxString label_;
    int min_;
    int max_;
    int held_;  // the value before the text now shown was typed
    wxColour textColour_;
    struct Refusal {
        WholeNumberReading reading;
        wxString text;
    };
    std::optional<Refusal> refused_;  // what the text asks that the field does not take
};

// Why a field named `label` of min .. max does not take `text`, read as `reading`, and
// that it keeps `kept`; without the value kept when `kept` is below min (a field that
// shows it anyway).
wxString WholeNumberNote(const wxString& label, const wxString& text, const WholeNumberReading& reading, int min,
                         int max, int kept);

}
