#pragma once
#include <wx/bitmap.h>
#include <wx/panel.h>

#include <mutex>

namespace ombrelix {
class PlayerHost;
}

// The seek strip of the video bar: the whole video as a dark track, the frames the time
// line shows as a white band, the current frame as a blue line with a marker. Pressing or
// dragging the left button asks the main window to go to the frame under the pointer.
class Strip : public wxPanel {
public:
    Strip(wxWindow* parent, const wxPoint& pos, const wxSize& size);
    ~Strip() override;

    void SetMainFrame(ombrelix::PlayerHost* host) { mainFrame = host; }
    // first := 0, last := scale := count; repaints at once.
    void SetFrameCount(int count);
    void SetCurrentFrame(int frame);
    void SetVisibleRange(int firstFrame, int lastFrame);
    // Sends the go-to-frame command to the main window.
    void SendGoToFrame(int frame);
    // Repaints and updates at once; from another thread the request goes to the GUI thread.
    void RepaintNow();

    int GetFirst() const { return first; }
    int GetLast() const { return last; }
    int GetCurrent() const { return current; }
    int GetScale() const { return scale; }
    int GetBandFirst() const { return bandFirst; }
    int GetBandLast() const { return bandLast; }

    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnEraseBackground(wxEraseEvent&) {}

private:
    bool WorkerRunning() const;
    void OnCaptureLost(wxMouseCaptureLostEvent&) {}

    int first = 0;
    int last = 1;
    int current = 0;
    int bandFirst = 0;
    int bandLast = 0;
    int scale = 1;
    std::mutex semaphore;
    ombrelix::PlayerHost* mainFrame = nullptr;
    wxBitmap cursor1, cursor2, cursor3, cursor4;

    wxDECLARE_EVENT_TABLE();
};
