/*
 * Builds a whole-number field from a text control and a horizontal spin button inside a panel, and
 * keeps the two in step. Each edit of the text is read with ReadWholeNumber against min_..max_;
 * the arrows then move to the number read, or back to held_, and the text turns red when it is
 * refused. Arrow clicks, the arrow and page keys and wheel notches all go through Choose, which
 * clamps, shows and holds the value, then sends wxEVT_TEXT and wxEVT_SPINCTRL from the panel
 * itself. Leaving the text settles a taken number into held_, while refused_ keeps what Note
 * reports.
 */
#include "export/WholeNumberField.h"

#include <algorithm>

#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

namespace ombrelix {

namespace {

// The arrows beside the text. Clicking them leaves the keyboard in the text, and Tab goes
// from the text to the next field, as in a spin control.
class Arrows : public wxSpinButton {
public:
    Arrows(wxWindow* parent, int min, int max, int value)
        : wxSpinButton(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_HORIZONTAL)
    {
        SetRange(min, max);
        SetValue(value);
        SetCanFocus(false);
    }
    bool AcceptsFocus() const override { return false; }
};

}  // namespace

// An inverted range collapses to min..min and the start value is clamped into it: min 1, max 0,
// value 5 gives max_ 1 and held_ 1.
WholeNumberField::WholeNumberField(wxWindow* parent, const wxString& label, int min, int max, int value)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE),
      label_(label),
      min_(min),
      max_(std::max(min, max)),
      held_(std::clamp(value, min_, max_))
{
    text_ = new wxTextCtrl(this, wxID_ANY, wxString::Format("%d", held_));
    arrows_ = new Arrows(this, min_, max_, held_);
    // Saved before any marking, so Mark(false) brings back the toolkit's own colour.
    textColour_ = text_->GetForegroundColour();
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(text_, 1, wxEXPAND);
    row->Add(arrows_, 0, wxEXPAND);
    SetSizer(row);

    text_->Bind(wxEVT_TEXT, &WholeNumberField::OnText, this);
    text_->Bind(wxEVT_KEY_DOWN, &WholeNumberField::OnKey, this);
    // GTK hands the wheel over the text to the window around it: the field.
    text_->Bind(wxEVT_MOUSEWHEEL, &WholeNumberField::OnWheel, this);
    Bind(wxEVT_MOUSEWHEEL, &WholeNumberField::OnWheel, this);
    text_->Bind(wxEVT_KILL_FOCUS, &WholeNumberField::OnLeave, this);
    arrows_->Bind(wxEVT_SPIN, &WholeNumberField::OnArrows, this);
}

WholeNumberField::~WholeNumberField()
{
    // The text outlives this part of the field while the toolkit takes the window down.
    text_->Unbind(wxEVT_TEXT, &WholeNumberField::OnText, this);
    text_->Unbind(wxEVT_KEY_DOWN, &WholeNumberField::OnKey, this);
    text_->Unbind(wxEVT_MOUSEWHEEL, &WholeNumberField::OnWheel, this);
    text_->Unbind(wxEVT_KILL_FOCUS, &WholeNumberField::OnLeave, this);
    arrows_->Unbind(wxEVT_SPIN, &WholeNumberField::OnArrows, this);
}

WholeNumberReading WholeNumberField::Read() const
{
    // ReadWholeNumber takes only ASCII digits, one leading sign and spaces or tabs around them, so
    // any other character typed makes the reading NotWhole.
    return ReadWholeNumber(text_->GetValue().utf8_string(), min_, max_);
}

int WholeNumberField::GetValue() const
{
    const WholeNumberReading r = Read();
    // A refused text does not change the value: with "abc" typed and held_ 7, this returns 7.
    return r.verdict == WholeNumberVerdict::Taken ? r.value : held_;
}

bool WholeNumberField::IsWrong() const
{
    return Read().verdict != WholeNumberVerdict::Taken;
}

void WholeNumberField::SetValue(int value)
{
    // Clearing refused_ makes Note empty again; ShowNumber uses ChangeValue, so OnText does not
    // run and no event goes out.
    held_ = std::clamp(value, min_, max_);
    refused_.reset();
    ShowNumber(held_);
}

void WholeNumberField::PutBack()
{
    // refused_ is left as it is, so Note still says why the text was refused after the held value
    // is shown again.
    if (!IsWrong())
        return;
    ShowNumber(held_);
}

wxString WholeNumberField::Note() const
{
    if (!refused_)
        return wxString();
    return WholeNumberNote(label_, refused_->text, refused_->reading, min_, max_, held_);
}

void WholeNumberField::SetFocus()
{
    text_->SetFocus();
}

void WholeNumberField::ShowNumber(int value)
{
    // ChangeValue does not raise wxEVT_TEXT, so a number put in by code does not run OnText again.
    text_->ChangeValue(wxString::Format("%d", value));
    arrows_->SetValue(value);
    Mark(false);
}

void WholeNumberField::Mark(bool wrong)
{
    const wxColour colour = wrong ? wxColour(200, 0, 0) : textColour_;
    // Skips the repaint when the colour is already right, which is the case for most keystrokes.
    if (text_->GetForegroundColour() == colour)
        return;
    text_->SetForegroundColour(colour);
    text_->Refresh();
}

void WholeNumberField::OnText(wxCommandEvent&)
{
    // Not skipped: the field sends its own event, as the field.
    const WholeNumberReading r = Read();
    if (r.verdict == WholeNumberVerdict::Taken) {
        refused_.reset();
        // The arrows follow a taken number at once, so the next click steps from what is typed,
        // not from held_.
        arrows_->SetValue(r.value);
    } else {
        refused_ = Refusal{r, text_->GetValue()};
        arrows_->SetValue(held_);
    }
    Mark(r.verdict != WholeNumberVerdict::Taken);
    Send(wxEVT_TEXT);
}

void WholeNumberField::OnKey(wxKeyEvent& event)
{
    int step = 0;
    switch (event.GetKeyCode()) {
    case WXK_UP: case WXK_NUMPAD_UP: step = 1; break;
    case WXK_DOWN: case WXK_NUMPAD_DOWN: step = -1; break;
    case WXK_PAGEUP: case WXK_NUMPAD_PAGEUP: step = 10; break;
    case WXK_PAGEDOWN: case WXK_NUMPAD_PAGEDOWN: step = -10; break;
    default: break;
    }
    // Keys with modifiers, and every other key, go on to the text control's own handling.
    if (step == 0 || event.HasAnyModifiers()) {
        event.Skip();
        return;
    }
    // The sum is clamped as long long, so a step past INT_MAX cannot wrap; GetValue starts from
    // the typed number, so "40" typed and Up gives 41 before the field is left.
    Choose(static_cast<int>(std::clamp<long long>(static_cast<long long>(GetValue()) + step, min_, max_)));
}

void WholeNumberField::OnWheel(wxMouseEvent& event)
{
    // As over the arrows: a notch up is one more.
    const int notches = event.GetWheelRotation() / std::max(1, event.GetWheelDelta());
    if (event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL || notches == 0) {
        event.Skip();
        return;
    }
    Choose(static_cast<int>(std::clamp<long long>(static_cast<long long>(GetValue()) + notches, min_, max_)));
}

void WholeNumberField::OnArrows(wxSpinEvent& event)
{
    Choose(event.GetPosition());
}

void WholeNumberField::OnLeave(wxFocusEvent& event)
{
    // Skipped first, so the text control's own focus handling runs even when the method returns
    // early.
    event.Skip();
    const WholeNumberReading r = Read();
    if (r.verdict != WholeNumberVerdict::Taken)
        return;  // the text stays as typed, in red, and the field keeps its value
    // OnText has already cleared refused_ for a taken text; the event is sent even when the number
    // equals the old held_.
    held_ = r.value;
    Send(wxEVT_SPINCTRL);
}

void WholeNumberField::Choose(int value)
{
    // SetValue clears any refusal; wxEVT_TEXT always goes before wxEVT_SPINCTRL.
    SetValue(value);
    Send(wxEVT_TEXT);
    Send(wxEVT_SPINCTRL);
}

void WholeNumberField::Send(wxEventType type)
{
    // The spin event carries the value as its position, while the text event carries both the text
    // and the value; both are handled as though raised by the panel.
    if (type == wxEVT_SPINCTRL) {
        wxSpinEvent event(type, GetId());
        event.SetEventObject(this);
        event.SetPosition(GetValue());
        ProcessWindowEvent(event);
        return;
    }
    wxCommandEvent event(type, GetId());
    event.SetEventObject(this);
    event.SetString(text_->GetValue());
    event.SetInt(GetValue());
    ProcessWindowEvent(event);
}

wxString WholeNumberNote(const wxString& label, const wxString& text, const WholeNumberReading& reading, int min,
                         int max, int kept)
{
    wxString why;
    switch (reading.verdict) {
    case WholeNumberVerdict::Taken:
        return wxString();
    case WholeNumberVerdict::Empty:
        why = wxString::Format(_("%s: a whole number is needed"), label);
        break;
    case WholeNumberVerdict::NotWhole:
        why = wxString::Format(_("%s: \"%s\" is not a whole number"), label, text);
        break;
    case WholeNumberVerdict::TooSmall:
        why = wxString::Format(_("%s: \"%s\" is less than %d"), label, text, min);
        break;
    case WholeNumberVerdict::TooLarge:
        why = wxString::Format(_("%s: \"%s\" is more than %d"), label, text, max);
        break;
    }
    // "Width", "12.5" and kept 5 give "Width: "12.5" is not a whole number; it stays 5."; with
    // kept below min, only the reason and a full stop are written.
    return kept < min ? why + "." : wxString::Format(_("%s; it stays %d."), why, kept);
}

}
