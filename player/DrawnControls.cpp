/*
 * Draws the player's own wxWidgets sliders and bitmap buttons. DrawnSliderBase keeps the value,
 * range, hover and drag state and turns mouse, wheel and key input into scroll events, plus
 * wxEVT_SLIDER when the value changes. MySlider and MyChoiceSlider paint that state from panel
 * bitmaps and text. Their thumb and stop positions come from ControlGeometry, so ThumbX and
 * ValueAt share its 13-pixel margin. While the pointer hovers a slider's track, the slider holds
 * the keyboard focus; it remembers the window that had focus before, and that text field's
 * selection, and hands both back when hover ends.
 */
#include "player/DrawnControls.h"

#include <wx/dcbuffer.h>
#include <wx/image.h>
#include <wx/textentry.h>

#include <algorithm>

#include "player/ControlGeometry.h"
#include "player/PageWheel.h"
#include "player/StillPointer.h"
#include "player/PlayerArt.h"
#include "resources/PanelIds.h"

using ombrelix::InSliderBand;
using ombrelix::LoadPanelBitmap;

namespace {

// The bitmap stretched to `width` columns, its height kept.
wxBitmap Stretched(const wxBitmap& bitmap, int width)
{
    // An invalid bitmap or a non-positive width returns the bitmap unchanged.
    if (!bitmap.IsOk() || width <= 0)
        return bitmap;
    wxImage image = bitmap.ConvertToImage();
    image.Rescale(width, image.GetHeight());
    return wxBitmap(image);
}

// Draws only the first `columns` columns of the bitmap at (x, y).
void DrawCut(wxDC& dc, const wxBitmap& bitmap, int x, int y, int columns)
{
    if (!bitmap.IsOk() || columns <= 0)
        return;
    // The clipping region is removed right after drawing so that later drawing on the same DC is
    // not cut off.
    dc.SetClippingRegion(x, y, columns, bitmap.GetHeight());
    dc.DrawBitmap(bitmap, x, y, true);
    dc.DestroyClippingRegion();
}

wxFont SliderFont()
{
    return wxFont(8, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_LIGHT);
}

}

// --- Shared slider behaviour ---------------------------------------------------------------

wxBEGIN_EVENT_TABLE(DrawnSliderBase, wxControl)
    EVT_SCROLL(DrawnSliderBase::OnScroll)
    EVT_MOUSEWHEEL(DrawnSliderBase::OnWheel)
    EVT_ERASE_BACKGROUND(DrawnSliderBase::OnEraseBackground)
    EVT_ENTER_WINDOW(DrawnSliderBase::OnEnterWindow)
    EVT_LEAVE_WINDOW(DrawnSliderBase::OnLeaveWindow)
    EVT_LEFT_DOWN(DrawnSliderBase::OnLeftDown)
    EVT_LEFT_UP(DrawnSliderBase::OnLeftUp)
    EVT_MOTION(DrawnSliderBase::OnMotion)
    EVT_KEY_DOWN(DrawnSliderBase::OnKeyDown)
    EVT_MOUSE_CAPTURE_LOST(DrawnSliderBase::OnCaptureLost)
    EVT_SET_FOCUS(DrawnSliderBase::OnFocus)
    EVT_KILL_FOCUS(DrawnSliderBase::OnFocus)
wxEND_EVENT_TABLE()

bool DrawnSliderBase::CreateSlider(wxWindow* parent, wxWindowID id, int value, int minV, int maxV,
                                   const wxPoint& pos, const wxSize& size, long style, const wxString& name)
{
    // The paint handlers clear and draw the whole area themselves, so the background style is set
    // to paint before Create.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (!wxControl::Create(parent, id, pos, size, wxBORDER_NONE | wxWANTS_CHARS, wxDefaultValidator, name))
        return false;
    // Swapped bounds are accepted: a range given as (10, 0) becomes 0..10.
    minValue = std::min(minV, maxV);
    maxValue = std::max(minV, maxV);
    value_ = std::clamp(value, minValue, maxValue);
    // Marking the first value as painted keeps RepaintIfChanged from refreshing until something
    // actually changes.
    paintedValue = value_;
    const wxSize actual = GetSize();
    width = actual.GetWidth();
    height = actual.GetHeight();
    SetInitialSize(actual);
    SetBackgroundColour(wxNullColour);
    // Until the pointer first enters, focus is handed back to whichever window had it when the
    // slider was created.
    previousFocus = wxWindow::FindFocus();
    ombrelix::WatchStillPointer();
    return true;
}

wxSize DrawnSliderBase::SliderTextExtent(const wxString& text) const
{
    const wxFont font = SliderFont();
    int w = 0, h = 0;
    // Empty text is measured as "Xg" so that the result still carries a line height, which the
    // constructors use to compute trackTop. The width is reported as 0.
    GetTextExtent(text.empty() ? wxString("Xg") : text, &w, &h, nullptr, nullptr, &font);
    return wxSize(text.empty() ? 0 : w, h);
}

void DrawnSliderBase::GrowTo(int neededWidth, int neededHeight)
{
    // The control only grows: a smaller request keeps the current size.
    width = std::max(width, neededWidth);
    height = std::max(height, neededHeight);
    SetMinSize(wxSize(width, height));
    SetSize(wxSize(width, height));
}

void DrawnSliderBase::SetValue(int value)
{
    // Unlike UserMove, this sends no event. It repaints without erasing.
    value_ = std::clamp(value, minValue, maxValue);
    RepaintIfChanged(false);
}

void DrawnSliderBase::SetRange(int minV, int maxV)
{
    minValue = std::min(minV, maxV);
    maxValue = std::max(minV, maxV);
    // The value is clamped, and a repaint asked for, only when the value falls outside the new
    // range.
    if (value_ > maxValue || value_ < minValue) {
        value_ = std::clamp(value_, minValue, maxValue);
        RepaintIfChanged(true);
    }
}

bool DrawnSliderBase::Enable(bool enable)
{
    const bool changed = wxControl::Enable(enable);
    if (changed)
        Refresh();
    return changed;
}

int DrawnSliderBase::ThumbX() const
{
    return ombrelix::SliderThumbX(width, value_, minValue, maxValue);
}

int DrawnSliderBase::ValueAt(int x) const
{
    // A width of 26 or less leaves no track between the margins, so every x maps to minValue.
    if (width <= 26 || maxValue == minValue)
        return minValue;
    // This is the inverse of SliderThumbX. For example, width 126 and x 63 on 0..100 give 50 / 100
    // = 0.5, so the value is 50.
    const double ratio = std::clamp((x - 13.0) / (width - 26.0), 0.0, 1.0);
    return minValue + static_cast<int>(ratio * (maxValue - minValue) + 0.5);
}

void DrawnSliderBase::RepaintIfChanged(bool erase)
{
    // A refresh happens only when the value or hover state differs from what was last painted.
    // Focus changes repaint through OnFocus instead.
    if (value_ != paintedValue || hover != paintedHover) {
        paintedValue = value_;
        paintedHover = hover;
        Refresh(erase);
    }
}

// The scroll event is sent on every call, even when the value is unchanged; OnLeftUp relies on
// this for its release events. wxEVT_SLIDER is sent only on a real change. The scroll event passes
// through this control's own OnScroll, which repaints.
void DrawnSliderBase::UserMove(int value, wxEventType scrollType)
{
    const int old = value_;
    value_ = std::clamp(value, minValue, maxValue);
    wxScrollEvent scroll(scrollType, GetId(), value_, wxHORIZONTAL);
    scroll.SetEventObject(this);
    ProcessWindowEvent(scroll);
    if (value_ != old) {
        wxCommandEvent changed(wxEVT_SLIDER, GetId());
        changed.SetInt(value_);
        changed.SetEventObject(this);
        ProcessWindowEvent(changed);
    }
}

void DrawnSliderBase::OnScroll(wxScrollEvent& event)
{
    RepaintIfChanged(false);
    event.Skip();
}

void DrawnSliderBase::OnWheel(wxMouseEvent& event)
{
    // The wheel moves only a hovered slider (not one that a scrolling page brought under
    // the pointer, see OnEnterWindow), and never one that leaves the wheel to its page:
    // over those it goes on scrolling the page around the slider (when that page
    // scrolls), so that scrolling never changes a value by accident.
    if (wheelScrollsPage || !hover || !IsEnabled()) {
        ombrelix::ScrollPageByWheel(ombrelix::PageAround(this), wxGetMousePosition(), event.GetWheelRotation(),
                                    event.GetWheelDelta());
        return;
    }
    // For example, a rotation of 240 with a delta of 120 gives 2 steps. Less than one full delta
    // gives 0 and moves nothing. Turning the wheel forward raises the value.
    const int steps = event.GetWheelRotation() / std::max(event.GetWheelDelta(), 1);
    if (steps != 0)
        UserMove(value_ + steps * lineSize_, steps > 0 ? wxEVT_SCROLL_LINEDOWN : wxEVT_SCROLL_LINEUP);
}

void DrawnSliderBase::TakeFocus()
{
    if (!IsEnabled() || wxWindow::FindFocus() == this)
        return;
    // A value of -1 means no selection was saved; only text entries save one.
    previousFrom = previousTo = -1;
    if (auto* field = dynamic_cast<wxTextEntry*>(previousFocus.get()))
        field->GetSelection(&previousFrom, &previousTo);
    SetFocus();
}

void DrawnSliderBase::GiveFocusBack()
{
    // Focus goes back only while this slider still holds it, so focus that the user moved
    // elsewhere in the meantime is left there.
    if (!previousFocus || previousFocus == this || wxWindow::FindFocus() != this)
        return;
    previousFocus->SetFocus();
    if (auto* field = dynamic_cast<wxTextEntry*>(previousFocus.get()); field && previousFrom >= 0)
        field->SetSelection(previousFrom, previousTo);
}

void DrawnSliderBase::ResumeKeyboard(wxWindow* giveBack, bool hovered)
{
    // Giving back to itself would mean nothing, so that case is stored as null.
    previousFocus = giveBack == this ? nullptr : giveBack;
    hover = hovered;
    TakeFocus();
    RepaintIfChanged(true);
}

void DrawnSliderBase::OnEnterWindow(wxMouseEvent& event)
{
    wxWindow* focus = wxWindow::FindFocus();
    // On every entry, whatever holds focus at that moment becomes the window to give focus back
    // to.
    if (focus != this)
        previousFocus = focus;
    // Hover starts only inside the track band, and only after the pointer has moved since its
    // position was noted.
    if (InSliderBand(event.GetY(), trackTop) && !ombrelix::PointerStillWhereNoted(wxGetMousePosition())) {
        TakeFocus();
        hover = true;
        RepaintIfChanged(true);
    }
    event.Skip();
}

void DrawnSliderBase::OnLeaveWindow(wxMouseEvent& event)
{
    // While a drag runs or the button is held, leaving keeps hover and focus. OnLeftUp drops them
    // if the button is released outside.
    if (!event.LeftIsDown() && !dragging) {
        hover = false;
        GiveFocusBack();
        RepaintIfChanged(true);
    }
    event.Skip();
}

void DrawnSliderBase::OnLeftDown(wxMouseEvent& event)
{
    if (IsEnabled()) {
        if (InSliderBand(event.GetY(), trackTop))
            hover = true;
        // A drag starts on any press, even outside the band. Capturing the mouse keeps motion
        // events coming once the pointer leaves the control.
        dragging = true;
        if (!HasCapture())
            CaptureMouse();
        TakeFocus();
        UserMove(ValueAt(event.GetX()), wxEVT_SCROLL_THUMBTRACK);
        RepaintIfChanged(true);
    }
    event.Skip();
}

void DrawnSliderBase::OnLeftUp(wxMouseEvent& event)
{
    if (dragging) {
        dragging = false;
        if (HasCapture())
            ReleaseMouse();
        // Both events carry the final value. No wxEVT_SLIDER follows, because the value does not
        // change here.
        UserMove(value_, wxEVT_SCROLL_THUMBRELEASE);
        UserMove(value_, wxEVT_SCROLL_CHANGED);
    }
    const int x = event.GetX();
    const int y = event.GetY();
    // A release outside the client area ends hover and returns focus, because OnLeaveWindow
    // ignored the exit during the drag.
    if (!(x >= 0 && x <= width && y >= 0 && y <= height)) {
        hover = false;
        GiveFocusBack();
        RepaintIfChanged(true);
    }
    event.Skip();
}

void DrawnSliderBase::OnMotion(wxMouseEvent& event)
{
    if (dragging && event.LeftIsDown())
        UserMove(ValueAt(event.GetX()), wxEVT_SCROLL_THUMBTRACK);
    // A slider that came under a still pointer (the page moved it there, a menu over it
    // closed) is not hovered until the pointer moves.
    if (InSliderBand(event.GetY(), trackTop) && !ombrelix::PointerStillWhereNoted(wxGetMousePosition())) {
        hover = true;
        TakeFocus();
    } else if (!event.LeftIsDown()) {
        hover = false;
        GiveFocusBack();
    }
    RepaintIfChanged(true);
    event.Skip();
}

void DrawnSliderBase::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // When capture is lost, the drag ends without the release events that OnLeftUp would send.
    dragging = false;
}

void DrawnSliderBase::OnFocus(wxFocusEvent& event)
{
    Refresh(false);
    event.Skip();
}

void DrawnSliderBase::OnKeyDown(wxKeyEvent& event)
{
    if (!IsEnabled()) {
        event.Skip();
        return;
    }
    // With no page size set, a page is a tenth of the range and at least 1. For example, the range
    // 0..3 gives a page of 1.
    const int page = pageSize_ > 0 ? pageSize_ : std::max(1, (maxValue - minValue) / 10);
    switch (event.GetKeyCode()) {
    case WXK_LEFT:
    case WXK_DOWN:
    case WXK_NUMPAD_LEFT:
    case WXK_NUMPAD_DOWN:
        // Decreasing moves are sent as LINEUP, matching the wheel in OnWheel.
        UserMove(value_ - lineSize_, wxEVT_SCROLL_LINEUP);
        break;
    case WXK_RIGHT:
    case WXK_UP:
    case WXK_NUMPAD_RIGHT:
    case WXK_NUMPAD_UP:
        UserMove(value_ + lineSize_, wxEVT_SCROLL_LINEDOWN);
        break;
    case WXK_PAGEUP:
    case WXK_NUMPAD_PAGEUP:
        UserMove(value_ - page, wxEVT_SCROLL_PAGEUP);
        break;
    case WXK_PAGEDOWN:
    case WXK_NUMPAD_PAGEDOWN:
        UserMove(value_ + page, wxEVT_SCROLL_PAGEDOWN);
        break;
    case WXK_HOME:
    case WXK_NUMPAD_HOME:
        UserMove(minValue, wxEVT_SCROLL_TOP);
        break;
    case WXK_END:
    case WXK_NUMPAD_END:
        UserMove(maxValue, wxEVT_SCROLL_BOTTOM);
        break;
    default:
        // Any other key is skipped so it reaches the windows around the slider.
        event.Skip();
    }
}

// --- MySlider -----------------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(MySlider, DrawnSliderBase)
    EVT_PAINT(MySlider::OnPaint)
wxEND_EVENT_TABLE()

MySlider::MySlider(wxWindow* parent, wxWindowID id, int value, int minV, int maxV, const wxPoint& pos,
                   const wxSize& size, bool compactLayout, long style, const wxValidator&, const wxString& name)
{
    CreateSlider(parent, id, value, minV, maxV, pos, size, style, name);
    // The value text sits above the track, which starts below the text's height.
    trackTop = compactLayout ? 5 : std::max(9, SliderTextExtent(wxString()).GetHeight());
    bitmapSliderThumb = LoadPanelBitmap("bitmapSliderThumb");
    bitmapSliderThumbFocus = LoadPanelBitmap("bitmapSliderThumbFocus");
    bitmapSliderThumbDisabled = LoadPanelBitmap("bitmapSliderThumbDisabled");
    bitmapSliderBegin = LoadPanelBitmap("bitmapSliderBegin");
    bitmapSliderBeginFocus = LoadPanelBitmap("bitmapSliderBeginFocus");
    bitmapSliderBeginDisabled = LoadPanelBitmap("bitmapSliderBeginDisabled");
    bitmapSliderEnd = LoadPanelBitmap("bitmapSliderEnd");
    bitmapSliderEndDisabled = LoadPanelBitmap("bitmapSliderEndDisabled");
    // The track bitmaps are stretched once to the full width. DrawCut later shows only the part it
    // needs.
    bitmapSliderLeft = Stretched(LoadPanelBitmap("bitmapSliderLeft"), width);
    bitmapSliderLeftFocus = Stretched(LoadPanelBitmap("bitmapSliderLeftFocus"), width);
    bitmapSliderLeftDisabled = Stretched(LoadPanelBitmap("bitmapSliderLeftDisabled"), width);
    bitmapSliderRight = Stretched(LoadPanelBitmap("bitmapSliderRight"), width);
    bitmapSliderRightFocus = Stretched(LoadPanelBitmap("bitmapSliderRightFocus"), width);
    bitmapSliderRightDisabled = Stretched(LoadPanelBitmap("bitmapSliderRightDisabled"), width);
    // The height leaves one pixel above and one below the thumb.
    if (!compactLayout)
        GrowTo(width, trackTop + 1 + bitmapSliderThumb.GetHeight() + 1);
}

MySlider::~MySlider() = default;

wxRect MySlider::ValueTextRect() const
{
    const wxSize extent = SliderTextExtent(valueText);
    // The text is centred on the thumb, rounded to the nearest pixel, at the top of the control.
    return wxRect(static_cast<int>(ThumbX() - (extent.GetWidth() * 0.5 + 0.5)), 0, extent.GetWidth(),
                  extent.GetHeight());
}

void MySlider::SetRange(int minV, int maxV)
{
    DrawnSliderBase::SetRange(minV, maxV);
}

void MySlider::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    // The background is filled with the parent's colour so that the slider blends into its panel.
    dc.SetBackground(wxBrush(GetParent() ? GetParent()->GetBackgroundColour() : GetBackgroundColour()));
    dc.Clear();
    const int t = trackTop;
    const int thumbX = ThumbX();
    if (IsEnabled()) {
        dc.SetTextForeground(*wxBLACK);
        // The right track is drawn across the whole width first. The left track is then drawn over
        // it from x 8, for thumbX - 7 columns, so it ends at thumbX + 1. The thumb bitmap is drawn
        // 5 pixels left of the thumb centre.
        DrawCut(dc, bitmapSliderRight, 8, t + 3, width - 16);
        dc.DrawBitmap(bitmapSliderEnd, width - 10, t + 3, true);
        if (hover) {
            DrawCut(dc, bitmapSliderLeftFocus, 8, t + 2, thumbX - 7);
            dc.DrawBitmap(bitmapSliderBeginFocus, 8, t + 2, true);
            dc.DrawBitmap(bitmapSliderThumbFocus, thumbX - 5, t + 1, true);
        } else {
            DrawCut(dc, bitmapSliderLeft, 8, t + 2, thumbX - 7);
            dc.DrawBitmap(bitmapSliderBegin, 8, t + 2, true);
            dc.DrawBitmap(bitmapSliderThumb, thumbX - 5, t + 1, true);
        }
    } else {
        dc.SetTextForeground(*wxLIGHT_GREY);
        DrawCut(dc, bitmapSliderRightDisabled, 8, t + 3, width - 16);
        DrawCut(dc, bitmapSliderLeftDisabled, 8, t + 2, thumbX - 7);
        dc.DrawBitmap(bitmapSliderBeginDisabled, 8, t + 2, true);
        dc.DrawBitmap(bitmapSliderEndDisabled, width - 10, t + 3, true);
        dc.DrawBitmap(bitmapSliderThumbDisabled, thumbX - 5, t + 1, true);
    }
    dc.SetFont(SliderFont());
    if (!valueText.empty()) {
        const wxRect at = ValueTextRect();
        dc.DrawText(valueText, at.GetX(), at.GetY());
    }
}

// --- MyChoiceSlider -----------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(MyChoiceSlider, DrawnSliderBase)
    EVT_PAINT(MyChoiceSlider::OnPaint)
wxEND_EVENT_TABLE()

MyChoiceSlider::MyChoiceSlider(wxWindow* parent, const wxString* labelTexts, const wxPoint& pos, const wxSize& size,
                               bool compactLayout, const wxString& name)
{
    wxSize wanted = size;
    if (wanted.GetHeight() <= 0)
        wanted.SetHeight(36);
    if (wanted.GetWidth() <= 0)
        wanted.SetWidth(220);
    // The range 0..3 gives four stops, and the slider starts at stop 0.
    CreateSlider(parent, ID_CHOICE_TRACKING, 0, 0, 3, pos, wanted, wxSL_HORIZONTAL | wxSL_AUTOTICKS | wxSL_TOP, name);
    // The labels sit above the track, each over its stop without touching its neighbours.
    trackTop = compactLayout ? 5 : std::max(13, SliderTextExtent(wxString()).GetHeight() + 1);
    int labelWidths[kLabelCount];
    for (int i = 0; i < kLabelCount; ++i) {
        // A null labelTexts leaves every label empty and 0 pixels wide.
        labels[static_cast<std::size_t>(i)] = labelTexts ? labelTexts[i] : wxString();
        labelWidths[i] = SliderTextExtent(labels[static_cast<std::size_t>(i)]).GetWidth();
    }
    // The thumb is loaded before GrowTo because the new height depends on the thumb's height.
    bitmapChoiceSliderThumb = LoadPanelBitmap("bitmapChoiceSliderThumb");
    // Neighbouring labels stay a letter apart, so that two words never read as one.
    GrowTo(ombrelix::ChoiceWidthForLabels(labelWidths, kLabelCount, width, SliderTextExtent("M").GetWidth()),
           trackTop + bitmapChoiceSliderThumb.GetHeight() + 2);
    bitmapChoiceSliderThumbFocus = LoadPanelBitmap("bitmapChoiceSliderThumbFocus");
    bitmapChoiceSliderThumbDisabled = LoadPanelBitmap("bitmapChoiceSliderThumbDisabled");
    bitmapChoiceSliderRight = Stretched(LoadPanelBitmap("bitmapChoiceSliderRight"), width);
    bitmapChoiceSliderRightFocus = Stretched(LoadPanelBitmap("bitmapChoiceSliderRightFocus"), width);
    bitmapChoiceSliderRightDisabled = Stretched(LoadPanelBitmap("bitmapChoiceSliderRightDisabled"), width);
}

MyChoiceSlider::~MyChoiceSlider() = default;

wxFont MyChoiceSlider::GetLabelFont() const
{
    return SliderFont();
}

wxRect MyChoiceSlider::LabelRect(int i) const
{
    const wxSize extent = SliderTextExtent(labels[static_cast<std::size_t>(i)]);
    const int stopX = ombrelix::ChoiceStopX(i, kLabelCount, width);
    // The stop uses the slider's width, while the label is kept inside the client width.
    return wxRect(ombrelix::ChoiceLabelLeft(stopX, extent.GetWidth(), GetClientSize().GetWidth()), 0,
                  extent.GetWidth(), extent.GetHeight());
}

void MyChoiceSlider::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(GetParent() ? GetParent()->GetBackgroundColour() : GetBackgroundColour()));
    dc.Clear();
    const int t = trackTop;
    const int thumbX = ThumbX();
    const bool enabled = IsEnabled();
    const wxColour current(220, 0, 236);
    // Ticks are grey when enabled and near white when disabled, and darker or lighter while
    // hovered.
    const wxColour tick = enabled ? (hover ? wxColour(128, 128, 128) : wxColour(176, 176, 176))
                                  : (hover ? wxColour(255, 255, 255) : wxColour(230, 230, 230));
    const wxColour text = enabled ? *wxBLACK : *wxLIGHT_GREY;
    dc.SetFont(SliderFont());
    for (int i = 0; i < kLabelCount; ++i) {
        const int stopX = ombrelix::ChoiceStopX(i, kLabelCount, width);
        const wxRect at = LabelRect(i);
        // Only an enabled slider shows its selected label in the highlight colour.
        dc.SetTextForeground(enabled && i == GetValue() ? current : text);
        dc.DrawText(labels[static_cast<std::size_t>(i)], at.GetX(), at.GetY());
        // No tick is drawn at the selected stop, where the thumb sits.
        if (i != GetValue()) {
            dc.SetPen(wxPen(tick, 1, wxPENSTYLE_SOLID));
            dc.DrawLine(stopX, t + 2, stopX, t + 9);
        }
    }
    if (!enabled) {
        // The track and thumb are drawn after the labels and ticks, so they cover the ticks where
        // they overlap.
        DrawCut(dc, bitmapChoiceSliderRightDisabled, 8, t + 4, width - 16);
        dc.DrawBitmap(bitmapChoiceSliderThumbDisabled, thumbX - 5, t, true);
    } else if (hover) {
        DrawCut(dc, bitmapChoiceSliderRightFocus, 8, t + 4, width - 16);
        dc.DrawBitmap(bitmapChoiceSliderThumbFocus, thumbX - 5, t, true);
    } else {
        DrawCut(dc, bitmapChoiceSliderRight, 8, t + 4, width - 16);
        dc.DrawBitmap(bitmapChoiceSliderThumb, thumbX - 5, t, true);
    }
}

// --- Bitmap buttons -------------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(MyBitmapButton, wxBitmapButton)
    EVT_ERASE_BACKGROUND(MyBitmapButton::OnEraseBackground)
wxEND_EVENT_TABLE()

MyBitmapButton::MyBitmapButton(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap, const wxPoint& pos,
                               const wxSize& size, const wxString& name)
    : wxBitmapButton(parent, id, bitmap, pos, size, 0, wxDefaultValidator, name)
{
}

wxBEGIN_EVENT_TABLE(MyBitmapFastToggleButton, wxBitmapButton)
    EVT_ERASE_BACKGROUND(MyBitmapFastToggleButton::OnEraseBackground)
wxEND_EVENT_TABLE()

MyBitmapFastToggleButton::MyBitmapFastToggleButton(wxWindow* parent, wxWindowID id, const wxBitmap& off,
                                                   const wxBitmap& on, const wxPoint& pos, const wxSize& size,
                                                   const wxString& name)
    : wxBitmapButton(parent, id, off, pos, size, 0, wxDefaultValidator, name), offBitmap(off), onBitmap(on)
{
}

bool MyBitmapFastToggleButton::Toggle()
{
    toggled = !toggled;
    // Refresh followed by Update repaints the button at once instead of waiting for the next
    // paint.
    SetBitmapLabel(toggled ? onBitmap : offBitmap);
    SetBitmapPosition(wxLEFT);
    Refresh();
    Update();
    return toggled;
}

void MyBitmapFastToggleButton::Reset()
{
    // Reset always returns the button to off, whatever its state.
    toggled = false;
    SetBitmapLabel(offBitmap);
    Refresh();
    Update();
}

wxBEGIN_EVENT_TABLE(MyBitmapToggleButton, wxBitmapToggleButton)
    EVT_ERASE_BACKGROUND(MyBitmapToggleButton::OnEraseBackground)
wxEND_EVENT_TABLE()

MyBitmapToggleButton::MyBitmapToggleButton(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap,
                                           const wxPoint& pos, const wxSize& size, const wxString& name)
    : wxBitmapToggleButton(parent, id, bitmap, pos, size, 0, wxDefaultValidator, name)
{
}
