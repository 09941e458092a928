/*
 * Draws the time ruler and turns presses and drags on it into seeks. Its geometry comes from the
 * timescale functions: SetFrameCount picks the label format and calls SetZoom, and SetZoom and
 * OnSize keep frameWidth in step with the mask rows' client width, while FirstFrame follows the
 * rows' scroll position when zoomed. The mouse handlers act on the panel's list model: a press
 * captures the mouse, sets rulerDrag and seeks; motion with the left button down narrows or
 * extends the selection and seeks; release clears rulerDrag. Draw paints the indicator first, then
 * the ticks and labels over it.
 */
#include "layers/TimeLine.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/intl.h>

#include "layers/LayerPane.h"

using namespace ombrelix;
namespace ts = ombrelix::timescale;

wxBEGIN_EVENT_TABLE(TimeLine, wxWindow)
    EVT_SIZE(TimeLine::OnSize)
    EVT_LEFT_DOWN(TimeLine::OnLeftDown)
    EVT_LEFT_UP(TimeLine::OnLeftUp)
    EVT_MOTION(TimeLine::OnMouseMotion)
    EVT_MOUSE_CAPTURE_LOST(TimeLine::OnCaptureLost)
    EVT_PAINT(TimeLine::OnPaint)
    EVT_ERASE_BACKGROUND(TimeLine::OnEraseBackground)
wxEND_EVENT_TABLE()

namespace {

constexpr int kLabelX = 4;
constexpr int kLabelY = 7;
constexpr int kShortTick = 3;
const wxColour kLightGrey(192, 192, 192);
// The indicator as a light blue over the light grey would leave it when laid over it
// with a logical AND: (180, 180, 255) gives (128, 128, 192), its blue outline (0, 0, 192).
const wxColour kIndicatorFill(128, 128, 192);
const wxColour kIndicatorEdge(0, 0, 192);

}

// `list` is read from `panel_` here, so `panel_` must not be null. The paint background style with
// an empty erase handler means Draw fills every update box itself.
TimeLine::TimeLine(LayerPane* panel_, wxWindow* parent, const wxPoint& pos, const wxSize& size)
    : wxWindow(parent, LAYER_RULER, pos, size, wxBORDER_NONE, "panel"), panel(panel_), list(&panel_->List())
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(kLightGrey);
    SetFont(wxFont(8, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_LIGHT, false));
    SetForegroundColour(*wxBLACK);
    SetMinSize(wxSize(-1, size.y));
    SetCursor(wxCursor(wxCURSOR_HAND));
}

int TimeLine::FirstFrame() const
{
    // In fit mode every frame is in view, so the ruler always starts at frame 0; zoomed, it starts
    // where the rows are scrolled.
    return zoom == 0 ? 0 : panel->RowsFirstVisibleFrame();
}

int TimeLine::RowsClientWidth() const
{
    const std::optional<int> rows = panel->RowsClientWidth();
    // Falls back to the ruler's own width when the panel gives none, so a fit width can still be
    // computed.
    return rows ? *rows : GetClientSize().x;
}

int TimeLine::FrameX(int frame) const
{
    return ts::FrameX(frame, FirstFrame(), frameWidth.exact);
}

int TimeLine::FrameAt(int x) const
{
    return ts::FrameUnderX(static_cast<float>(x), FirstFrame(), frameWidth.exact, frameCount);
}

void TimeLine::SetFrameCount(int count, int zoom_)
{
    // A negative count acts as no frames; the label mode is chosen before the zoom, from the
    // clamped count.
    frameCount = std::max(0, count);
    labelMode = ts::LabelModeFor(frameCount);
    SetZoom(zoom_);
}

void TimeLine::SetZoom(int zoom_)
{
    zoom = std::max(0, zoom_);
    // The ruler truncates the fractional width; `previous` keeps the old width when there are no
    // frames.
    frameWidth = ts::ZoomFrameWidth(zoom, RowsClientWidth(), frameCount, frameWidth, ts::Rounding::Down);
}

void TimeLine::SetCursorFrame(int frame, bool updateNow)
{
    previousFrame = currentFrame;
    currentFrame = frame;
    const int height = GetClientSize().y;
    // Each column is frameWidth.whole + 1 pixels wide, enough for the rectangle indicator with its
    // edge, or the two-pixel line when frames are narrower.
    RefreshRect(wxRect(FrameX(previousFrame), 0, frameWidth.whole + 1, height), false);
    RefreshRect(wxRect(FrameX(currentFrame), 0, frameWidth.whole + 1, height), false);
    if (updateNow)
        DrawNow(panel, *this);
}

void TimeLine::OnSize(wxSizeEvent& event)
{
    // Skipped so default size handling still runs. Only a fit width depends on the client width; a
    // zoomed width is 3 x zoom.
    event.Skip();
    if (zoom == 0 && frameCount > 0)
        frameWidth = ts::ZoomFrameWidth(0, RowsClientWidth(), frameCount, frameWidth, ts::Rounding::Down);
    Refresh(false);
}

// --- Mouse -------------------------------------------------------------------------------

void TimeLine::OnLeftDown(wxMouseEvent& event)
{
    // Ignored while the worker runs or with no frames, where FrameAt would give -1.
    if (list->IsWorkerRunning() || frameCount == 0)
        return;
    // Drags past either end of the ruler keep coming here.
    if (!HasCapture())
        CaptureMouse();
    const int frame = FrameAt(event.GetX());
    list->rulerDrag = true;
    list->SendGoToFrame(frame);
}

void TimeLine::OnLeftUp(wxMouseEvent&)
{
    if (HasCapture())
        ReleaseMouse();
    list->rulerDrag = false;
}

void TimeLine::OnMouseMotion(wxMouseEvent& event)
{
    if (list->IsWorkerRunning() || !event.Dragging() || !event.LeftIsDown())
        return;
    const int frame = FrameAt(event.GetX());
    // -1 comes only with no frames; the same frame is skipped so a drag within one column sends no
    // repeated seeks.
    if (frame < 0 || frame == currentFrame)
        return;
    // During a ruler drag each new frame becomes a one-frame selection; any other left drag moves
    // only the selection's end.
    if (list->rulerDrag)
        list->SetSelection(frame, frame);
    else
        list->SetSelectionEnd(frame);
    list->SendGoToFrame(frame);
}

// --- Painting ----------------------------------------------------------------------------

void TimeLine::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    if (!dc.IsOk())
        return;
    Draw(dc, GetUpdateRegion().GetBox());
}

void TimeLine::Draw(wxDC& dc, const wxRect& box)
{
    const wxSize size = GetClientSize();
    dc.SetPen(wxPen(kLightGrey));
    dc.SetBrush(wxBrush(kLightGrey));
    dc.DrawRectangle(box);
    // The box is always filled grey first, so an empty or hidden ruler is left blank rather than
    // keeping old pixels.
    if (list->frameCount == 0 || list->timeControlsHidden || frameCount <= 0)
        return;

    // The indicator first: the ticks and labels over it stay black.
    const int cursorX = FrameX(currentFrame);
    // At one pixel per frame or less the indicator is a two-pixel line; wider, a filled rectangle
    // matching the columns SetCursorFrame refreshes.
    if (frameWidth.exact <= 1.0f) {
        dc.SetPen(wxPen(kIndicatorEdge));
        dc.DrawLine(cursorX, 0, cursorX, size.y - 1);
        dc.DrawLine(cursorX + 1, 0, cursorX + 1, size.y - 1);
    } else {
        dc.SetPen(wxPen(kIndicatorEdge));
        dc.SetBrush(wxBrush(kIndicatorFill));
        dc.DrawRectangle(cursorX, 0, frameWidth.whole + 1, size.y);
    }

    dc.SetFont(GetFont());
    dc.SetTextForeground(*wxBLACK);
    dc.SetPen(*wxBLACK_PEN);
    // In fit mode only two labels are drawn: the start time at the left and the total at
    // TotalLabelOffset from the right edge.
    if (list->fitMode || zoom == 0) {
        dc.DrawText(wxString::FromUTF8(ts::FormatRulerTime(0, fps, labelMode)), kLabelX, kLabelY);
        const wxString total = labelMode == ts::TimeLabelMode::FrameNumber
                                   ? _("frameCount")
                                   : wxString::FromUTF8(ts::FormatRulerTime(frameCount, fps, labelMode));
        dc.DrawText(total, size.x - ts::TotalLabelOffset(labelMode), kLabelY);
        return;
    }
    // Long ticks and labels on the first frame of each second: at a rate such as 23.976
    // they do not fall every whole-number-of-frames apart.
    const int first = FrameAt(box.x);
    const int last = FrameAt(box.x + box.width - 1);
    long long secondStart = ts::NextSecondStart(first, fps);
    for (int f = first; f <= last; ++f) {
        const int x = FrameX(f);
        if (f == secondStart) {
            dc.DrawLine(x, 0, x, size.y);
            secondStart = ts::NextSecondStart(f + 1, fps);
        }
        dc.DrawLine(x, size.y - kShortTick, x, size.y);
    }
    // Labels from a little before the area, so that one whose tick lies just left of it
    // still reaches in.
    const int from = std::max(0, first - ts::LabelLeadIn(labelMode, zoom * 3));
    for (long long f = ts::NextSecondStart(from, fps); f <= last; f = ts::NextSecondStart(f + 1, fps))
        dc.DrawText(wxString::FromUTF8(ts::FormatRulerTime(f, fps, labelMode)), FrameX(static_cast<int>(f)) + kLabelX,
                    kLabelY);
}
