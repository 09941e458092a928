// The canvas window's side of the editing tools: its mouse handlers apply the guards (no
// media, a running worker), capture the mouse, pan with Ctrl and hand the rest to the
// tools; the menu and tool-button commands; the cursors, repaints and key state the
// tools ask for.
#include <wx/app.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include "geometry/VertexList.h"
#include "player/MenuShortcutKeys.h"
#include "player/Player.h"
#include "resources/MenuIds.h"

using namespace ombrelix;

// True with no media open or while the worker runs; each button handler below returns at once on
// it, so the tools never see a press or a release then.
bool Player::ToolsInert() const
{
    return !IsMediaOpen() || WorkerRunning();
}

// Window coordinates are kept as the event gives them and mapped through the geometry to frame
// coordinates; leftDown is true on the press itself and also during a motion with the button still
// held.
ToolEvent Player::ToolEventOf(const wxMouseEvent& event) const
{
    ToolEvent e;
    e.windowX = event.GetX();
    e.windowY = event.GetY();
    e.x = static_cast<float>(geometry.WindowToFrameX(e.windowX));
    e.y = static_cast<float>(geometry.WindowToFrameY(e.windowY));
    e.leftDown = event.LeftDown() || event.LeftIsDown();
    e.doubleClick = event.ButtonDClick();
    return e;
}

void Player::OnLeftDown(wxMouseEvent& event)
{
    // Skipped first so the default handling still runs, whatever the canvas does with the click.
    event.Skip();
    if (ToolsInert())
        return;
    // Captured only when not held already, so the single ReleaseMouse in OnLeftUp frees it and
    // drags outside the window keep reaching the canvas.
    if (!HasCapture())
        CaptureMouse();
    if (wxGetKeyState(WXK_CONTROL)) {
        // Ctrl + drag pans the view, whatever the tool, and never edits.
        ShowToolCursor(ToolCursor::Hand);
        tools.panning = true;
        // The pan start is recorded only when the frame overflows the view, after a flushed
        // repaint; the hand cursor and the panning flag are set either way.
        if (geometry.Overflows()) {
            Refresh(false);
            Update();
            geometry.StartPan(event.GetX(), event.GetY());
        }
        return;
    }
    // Without Ctrl, the press goes to the tools.
    mouse.LeftPress(ToolEventOf(event));
}

void Player::OnRightDown(wxMouseEvent& event)
{
    event.Skip();
    if (ToolsInert())
        return;
    mouse.RightPress(ToolEventOf(event));
}

void Player::OnLeftUp(wxMouseEvent& event)
{
    event.Skip();
    if (ToolsInert())
        return;
    if (HasCapture())
        ReleaseMouse();
    // Cleared on every left release, before the panning branch, so no vertex painting stays on
    // whichever branch follows.
    VertexList::painting = false;
    // A pan ends with a last Pan to the release point and the tool's cursor back; the tools never
    // get this release.
    if (tools.panning) {
        tools.panning = false;
        Pan(event);
        UpdateCursor();
        return;
    }
    mouse.LeftRelease(ToolEventOf(event));
}

void Player::OnRightUp(wxMouseEvent& event)
{
    event.Skip();
    if (ToolsInert())
        return;
    // The capture is released here only with a selected mask on an unlocked layer; the tools get
    // the release in every case.
    if (selectedMask && !IsLayerLocked(GetSelectedLayer()) && HasCapture())
        ReleaseMouse();
    mouse.RightRelease(ToolEventOf(event));
}

void Player::OnMotion(wxMouseEvent& event)
{
    event.Skip();
    // Runs before every guard: the shown top-level window takes the focus whenever the focused
    // window is not that top-level window itself, a focused child control included.
    if (wxWindow* top = wxGetTopLevelParent(this))
        if (top->IsShown() && wxWindow::FindFocus() != top)
            top->SetFocus();
    if (!IsMediaOpen()) {
        ShowToolCursor(ToolCursor::Arrow);
        return;
    }
    // The pointer and the zoom anchor follow the mouse.
    geometry.SetAnchor(event.GetX(), event.GetY());
    // The frame position comes from the pointer pixel SetAnchor just computed; the view position
    // is window minus margin plus scroll, e.g. x 150, marginLeft 20, scrollX 100 gives 230.
    pointerFrameX = static_cast<float>(geometry.pointerPixel.x);
    pointerFrameY = static_cast<float>(geometry.pointerPixel.y);
    pointerViewX = event.GetX() - geometry.marginLeft + geometry.scrollX;
    pointerViewY = event.GetY() - geometry.marginTop + geometry.scrollY;
    // A pan in progress is served before the worker check, so it keeps following the mouse.
    if (tools.panning) {
        ShowToolCursor(ToolCursor::Hand);
        Pan(event);
        return;
    }
    if (WorkerRunning()) {
        ShowToolCursor(ToolCursor::Arrow);
        return;
    }
    // The canvas repaints only when the tool reports a change.
    if (mouse.Motion(ToolEventOf(event))) {
        Refresh(false);
        Update();
    }
}

void Player::OnCommand(wxCommandEvent& event)
{
    // Only a menu event with this id imports a mask; the same id from any other event type goes to
    // RunCommand.
    if (event.GetId() == menu::MaskLoad && event.GetEventType() == wxEVT_MENU) {
        ImportMask();
        UpdateCursor();
        return;
    }
    RunCommand(event.GetId());
}

void Player::OnChar(wxKeyEvent& event)
{
    // Characters typed over the canvas end here, but for the menus' keys.
    if (IsMenuShortcutKey(this, event))
        event.Skip();
}

void Player::RepaintCanvas(bool erase, bool updateNow)
{
    // Calls from other threads are posted to the main thread with the same arguments, since
    // windows are refreshed only there.
    if (!wxThread::IsMain()) {
        CallAfter([this, erase, updateNow] { RepaintCanvas(erase, updateNow); });
        return;
    }
    Refresh(erase);
    if (updateNow)
        Update();
}

void Player::ShowToolCursor(ToolCursor cursor)
{
    switch (cursor) {
    // Unchanged keeps whatever cursor is set.
    case ToolCursor::Unchanged: return;
    case ToolCursor::Arrow: SetCursor(*wxSTANDARD_CURSOR); return;
    case ToolCursor::PaintBrush: SetCursor(CursorOf(CURSOR_PAINT_BRUSH)); return;
    case ToolCursor::Eraser: SetCursor(CursorOf(CURSOR_ERASER)); return;
    case ToolCursor::MagicWand: SetCursor(CursorOf(CURSOR_MAGIC_WAND)); return;
    case ToolCursor::Rectangle: SetCursor(CursorOf(CURSOR_RECTANGLE)); return;
    case ToolCursor::Ellipse: SetCursor(CursorOf(CURSOR_ELLIPSE)); return;
    case ToolCursor::MoveVertex: SetCursor(CursorOf(CURSOR_MOVE_VERTEX)); return;
    case ToolCursor::ScissorsMoveVertex: SetCursor(CursorOf(CURSOR_MOVE_VERTEX2)); return;
    case ToolCursor::MoveMask: SetCursor(CursorOf(CURSOR_MOVE_MASK)); return;
    case ToolCursor::Rotate: SetCursor(CursorOf(CURSOR_ROTATE)); return;
    case ToolCursor::Cross: SetCursor(CursorOf(CURSOR_CROSS)); return;
    case ToolCursor::Hand: SetCursor(CursorOf(CURSOR_HAND)); return;
    case ToolCursor::SizeNWSE: SetCursor(wxCursor(wxCURSOR_SIZENWSE)); return;
    case ToolCursor::SizeNESW: SetCursor(wxCursor(wxCURSOR_SIZENESW)); return;
    case ToolCursor::SizeWE: SetCursor(wxCursor(wxCURSOR_SIZEWE)); return;
    case ToolCursor::SizeNS: SetCursor(wxCursor(wxCURSOR_SIZENS)); return;
    }
}

void Player::ShowBusy(bool busy)
{
    // The busy cursor goes on the top-level window, not only the canvas.
    if (wxWindow* top = wxGetTopLevelParent(this))
        top->SetCursor(busy ? *wxHOURGLASS_CURSOR : *wxSTANDARD_CURSOR);
}

bool Player::ShiftHeld() const
{
    // The live keyboard state, not that of an event.
    return wxGetKeyState(WXK_SHIFT);
}

bool Player::RightButtonHeld() const
{
    // The live mouse state, read outside any event.
    return wxGetMouseState().RightIsDown();
}
