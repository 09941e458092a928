#pragma once
// The program's drawn controls: two sliders painted with the program's bitmaps and three
// bitmap buttons. The sliders are drawn entirely by the program (a native slider cannot
// be painted over on every platform); they keep a slider's value, range, keyboard steps,
// wheel (only while hovered, and never where their page keeps it) and focus behaviour,
// and send the toolkit's scroll events and slider event like a native slider.

#include <wx/bmpbuttn.h>
#include <wx/control.h>
#include <wx/slider.h>
#include <wx/tglbtn.h>
#include <wx/weakref.h>

#include <array>

// Shared behaviour of the two sliders: value and range, mouse, keyboard, wheel, hover
// and focus. The derived classes paint.
class DrawnSliderBase : public wxControl {
public:
    int GetValue() const { return value_; }
    void SetValue(int value);
    int GetMin() const { return minValue; }
    int GetMax() const { return maxValue; }
    virtual void SetRange(int minV, int maxV);
    void SetLineSize(int size) { lineSize_ = size > 0 ? size : 1; }
    int GetLineSize() const { return lineSize_; }
    void SetPageSize(int size) { pageSize_ = size > 0 ? size : 1; }
    int GetPageSize() const { return pageSize_; }
    // Kept for callers of a native slider; the drawn thumb has a fixed size.
    void SetThumbLength(int) {}
    // On a page of many rows the wheel belongs to the page: over such a slider, hovered
    // or not, it scrolls the page and leaves the value alone.
    void SetWheelScrollsPage(bool scrolls) { wheelScrollsPage = scrolls; }

    // Repaints when the value or the hover state changed since the last request.
    void RepaintIfChanged(bool erase);
    bool IsHovered() const { return hover; }
    // The window the keyboard goes back to when the pointer leaves (null for none).
    wxWindow* KeyboardToGiveBack() const { return previousFocus; }
    // Takes the keyboard as the slider that stood here had it before its page was built
    // again, hovered or not as that one was: it goes back to `giveBack` when the pointer
    // leaves.
    void ResumeKeyboard(wxWindow* giveBack, bool hovered);
    // x of the thumb centre for the current value.
    int ThumbX() const;

    bool AcceptsFocus() const override { return IsEnabled(); }
    bool Enable(bool enable = true) override;

protected:
    DrawnSliderBase() = default;
    bool CreateSlider(wxWindow* parent, wxWindowID id, int value, int minV, int maxV, const wxPoint& pos,
                      const wxSize& size, long style, const wxString& name);
    wxSize DoGetBestSize() const override { return wxSize(width, height); }
    // Extent of a text in the sliders' font (of "Xg", width 0, for the empty text: the
    // height of a line).
    wxSize SliderTextExtent(const wxString& text) const;
    // Makes the control at least this large (its drawings keep their sizes).
    void GrowTo(int neededWidth, int neededHeight);

    // Moves the value as the user did and sends the scroll event of that kind, then the
    // slider event when the value changed.
    void UserMove(int value, wxEventType scrollType);

    void OnScroll(wxScrollEvent& event);
    void OnWheel(wxMouseEvent& event);
    void OnEraseBackground(wxEraseEvent&) {}
    void OnEnterWindow(wxMouseEvent& event);
    void OnLeaveWindow(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnFocus(wxFocusEvent& event);

    void TakeFocus();
    void GiveFocusBack();
    int ValueAt(int x) const;

    int minValue = 0;
    int maxValue = 100;
    int trackTop = 9;
    int width = 150;
    int height = 25;
    bool hover = false;
    int paintedValue = -1;
    bool paintedHover = false;
    // Null once that window is gone (an undo builds the Effects page's fields again).
    wxWeakRef<wxWindow> previousFocus;
    // The caret (or selection) of that window when it is a text field, put back with the
    // keyboard: the toolkit would select the whole text, and the next key would replace it.
    long previousFrom = -1;
    long previousTo = -1;
    bool dragging = false;

private:
    int value_ = 0;
    int lineSize_ = 1;
    int pageSize_ = 0;
    bool wheelScrollsPage = false;

    wxDECLARE_EVENT_TABLE();
};

class MySlider : public DrawnSliderBase {
public:
    MySlider(wxWindow* parent, wxWindowID id, int value, int minValue, int maxValue,
             const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
             bool compactLayout = false, long style = wxSL_HORIZONTAL, const wxValidator& validator = wxDefaultValidator,
             const wxString& name = wxSliderNameStr);
    ~MySlider() override;

    void SetRange(int minV, int maxV) override;
    void SetValueText(const wxString& text) { valueText = text; }
    const wxString& GetValueText() const { return valueText; }
    // Where the value text is drawn (above the thumb).
    wxRect ValueTextRect() const;

private:
    void OnPaint(wxPaintEvent& event);

    wxString valueText;
    wxBitmap bitmapSliderLeft, bitmapSliderLeftFocus, bitmapSliderLeftDisabled;
    wxBitmap bitmapSliderRight, bitmapSliderRightFocus, bitmapSliderRightDisabled;
    wxBitmap bitmapSliderThumb, bitmapSliderThumbFocus, bitmapSliderThumbDisabled;
    wxBitmap bitmapSliderBegin, bitmapSliderBeginFocus, bitmapSliderBeginDisabled;
    wxBitmap bitmapSliderEnd, bitmapSliderEndDisabled;

    wxDECLARE_EVENT_TABLE();
};

// A four-stop slider with a label over each stop (the tracking method).
class MyChoiceSlider : public DrawnSliderBase {
public:
    static constexpr int kLabelCount = 4;

    MyChoiceSlider(wxWindow* parent, const wxString* labels, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, bool compactLayout = false,
                   const wxString& name = wxSliderNameStr);
    ~MyChoiceSlider() override;

    const wxString& GetLabelAt(int i) const { return labels[static_cast<std::size_t>(i)]; }
    // Where label i is drawn (over its stop, kept inside the control).
    wxRect LabelRect(int i) const;
    // The font the labels are drawn in.
    wxFont GetLabelFont() const;

private:
    void OnPaint(wxPaintEvent& event);

    std::array<wxString, kLabelCount> labels;
    wxBitmap bitmapChoiceSliderRight, bitmapChoiceSliderRightFocus, bitmapChoiceSliderRightDisabled;
    wxBitmap bitmapChoiceSliderThumb, bitmapChoiceSliderThumbFocus, bitmapChoiceSliderThumbDisabled;

    wxDECLARE_EVENT_TABLE();
};

// A bitmap button that Tab navigation skips.
class MyBitmapButton : public wxBitmapButton {
public:
    MyBitmapButton(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, const wxString& name = wxButtonNameStr);
    bool AcceptsFocusFromKeyboard() const override { return false; }

private:
    void OnEraseBackground(wxEraseEvent&) {}
    wxDECLARE_EVENT_TABLE();
};

// A bitmap button that shows one of two bitmaps (play/pause, track/stop).
class MyBitmapFastToggleButton : public wxBitmapButton {
public:
    MyBitmapFastToggleButton(wxWindow* parent, wxWindowID id, const wxBitmap& offBitmap, const wxBitmap& onBitmap,
                             const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                             const wxString& name = wxButtonNameStr);
    // Flips the state and shows its bitmap; returns the new state.
    bool Toggle();
    // Back to off.
    void Reset();
    bool IsToggled() const { return toggled; }

private:
    void OnEraseBackground(wxEraseEvent&) {}
    wxBitmap offBitmap;
    wxBitmap onBitmap;
    bool toggled = false;
    wxDECLARE_EVENT_TABLE();
};

class MyBitmapToggleButton : public wxBitmapToggleButton {
public:
    MyBitmapToggleButton(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap,
                         const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                         const wxString& name = wxCheckBoxNameStr);

private:
    void OnEraseBackground(wxEraseEvent&) {}
    wxDECLARE_EVENT_TABLE();
};
