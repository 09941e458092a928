/*
 * Draws the seek strip panel and maps the mouse to frames. The setters may run on any thread: they
 * update the frame range, the current frame and the visible band under semaphore, then ask for a
 * repaint on the GUI thread. OnPaint draws from those fields through ComputeStripLayout. The mouse
 * handlers turn the pointer x into a frame with StripXToFrame, make it current and send the go-to
 * command to the host. Pressing captures the mouse so a drag keeps reporting outside the panel;
 * releasing lets it go. Clicks are ignored while scale is 0 or the host's worker runs.
 */
#include "player/Strip.h"

#include <wx/dcbuffer.h>
#include <wx/thread.h>

#include "player/ControlGeometry.h"
#include "player/PlayerArt.h"
#include "player/PlayerHost.h"
#include "resources/PanelIds.h"

using namespace ombrelix;

wxBEGIN_EVENT_TABLE(Strip, wxPanel)
    EVT_PAINT(Strip::OnPaint)
    EVT_LEFT_DOWN(Strip::OnLeftDown)
    EVT_LEFT_UP(Strip::OnLeftUp)
    EVT_MOTION(Strip::OnMotion)
    EVT_ERASE_BACKGROUND(Strip::OnEraseBackground)
    EVT_MOUSE_CAPTURE_LOST(Strip::OnCaptureLost)
wxEND_EVENT_TABLE()

Strip::Strip(wxWindow* parent, const wxPoint& pos, const wxSize& size)
{
    // With wxBG_STYLE_PAINT nothing is erased by the toolkit; OnPaint fills the whole client area
    // itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Create(parent, ID_STRIP, pos, size, wxTAB_TRAVERSAL, wxEmptyString);
    // OnPaint stacks the four pieces at x-4, x-3, x-2 and x-1, one below the other, so together
    // they form the marker above the blue line.
    cursor1 = LoadStripPiece("WXBITMAP_STRIP_CURSOR1", 9, 7);
    cursor2 = LoadStripPiece("WXBITMAP_STRIP_CURSOR2", 7, 1);
    cursor3 = LoadStripPiece("WXBITMAP_STRIP_CURSOR3", 5, 1);
    cursor4 = LoadStripPiece("WXBITMAP_STRIP_CURSOR4", 3, 1);
}

Strip::~Strip() = default;

void Strip::RepaintNow()
{
    // Refresh and Update must run on the GUI thread. From a worker the request is queued with
    // CallAfter, which captures this, so the strip must outlive the queued call.
    if (wxThread::IsMain()) {
        Refresh(false);
        Update();
    } else {
        CallAfter([this] {
            Refresh(false);
            Update();
        });
    }
}

void Strip::SetFrameCount(int count)
{
    {
        std::lock_guard<std::mutex> lock(semaphore);
        last = count;
        // scale is the frame count. While it is 0 or 1 OnPaint draws only grey, and while it is 0
        // the mouse is ignored.
        scale = count;
        first = 0;
    }
    RepaintNow();
}

void Strip::SetCurrentFrame(int frame)
{
    std::lock_guard<std::mutex> lock(semaphore);
    // This setter asks for no repaint; the caller has to request one.
    current = frame;
}

void Strip::SetVisibleRange(int firstFrame, int lastFrame)
{
    {
        std::lock_guard<std::mutex> lock(semaphore);
        bandFirst = firstFrame;
        bandLast = lastFrame;
    }
    // This only marks the strip for repaint, unlike RepaintNow, which also forces Update.
    if (wxThread::IsMain())
        Refresh(false);
    else
        CallAfter([this] { Refresh(false); });
}

bool Strip::WorkerRunning() const
{
    return mainFrame && mainFrame->IsWorkerRunning();
}

void Strip::SendGoToFrame(int frame)
{
    if (!mainFrame)
        return;
    FrameCommandData data;
    data.frame = frame;
    mainFrame->DispatchCommand(FRAMECMD_GOTO_FRAME, data);
}

void Strip::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    std::lock_guard<std::mutex> lock(semaphore);
    const wxSize client = GetClientSize();
    const int cw = client.GetWidth();
    const int ch = client.GetHeight();
    dc.SetPen(*wxGREY_PEN);
    dc.SetBrush(*wxGREY_BRUSH);
    dc.DrawRectangle(0, 0, cw, ch);
    if (scale <= 1)
        return;
    dc.SetBrush(wxBrush(wxColour(38, 38, 38)));
    // The dark track starts at y=12, leaving the top rows grey behind the marker pieces.
    dc.DrawRectangle(0, 12, cw, ch - 13);
    // A narrow band is drawn wider so it stays visible; the frame mapping is unchanged.
    const StripLayout layout = ComputeStripLayout(cw, scale, first, current, bandFirst, bandLast);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(layout.bandLeft, 12, layout.bandWidth, ch - 12);
    const int x = layout.cursorX;
    dc.SetPen(wxPen(wxColour(0, 0, 255), 1));
    dc.DrawLine(x, 6, x, ch);
    dc.DrawBitmap(cursor1, x - 4, 1, false);
    dc.DrawBitmap(cursor2, x - 3, 8, false);
    dc.DrawBitmap(cursor3, x - 2, 9, false);
    dc.DrawBitmap(cursor4, x - 1, 10, false);
}

void Strip::OnLeftDown(wxMouseEvent& event)
{
    if (scale == 0 || WorkerRunning())
        return;
    if (!HasCapture())
        CaptureMouse();
    int frame;
    {
        std::lock_guard<std::mutex> lock(semaphore);
        frame = StripXToFrame(event.GetX(), GetClientSize().GetWidth(), scale, first);
        // The pressed frame becomes current at once, so the next paint shows the marker there
        // before the host answers.
        current = frame;
    }
    SendGoToFrame(frame);
    Refresh(true);
}

void Strip::OnMotion(wxMouseEvent& event)
{
    if (scale == 0 || WorkerRunning() || !event.LeftIsDown())
        return;
    int frame;
    {
        std::lock_guard<std::mutex> lock(semaphore);
        frame = StripXToFrame(event.GetX(), GetClientSize().GetWidth(), scale, first);
        // A drag past either end is clamped. For example, with first 0 and last 100, a pointer
        // left of the strip gives frame 0.
        if (frame < first)
            frame = first;
        if (frame > last)
            frame = last;
        current = frame;
    }
    SendGoToFrame(frame);
    Refresh(false);
}

void Strip::OnLeftUp(wxMouseEvent&)
{
    // The mouse is released only while this panel holds the capture; a lost capture is absorbed by
    // the empty OnCaptureLost.
    if (scale != 0 && !WorkerRunning() && HasCapture())
        ReleaseMouse();
}
