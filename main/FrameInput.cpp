// The main window's keyboard shortcuts and mouse wheel: the state is read here, the
// decision comes from KeyShortcuts, and the answer is carried out on the panels.
#include <wx/utils.h>

#include "layers/LayerManager.h"
#include "main/DisplayThread.h"
#include "main/EditorSession.h"
#include "main/KeyShortcuts.h"
#include "main/MyFrame.h"
#include "player/Player.h"
#include "player/PlayerContainer.h"

using namespace ombrelix;

namespace {

// Reads the mouse state at the time of the call, not from the event, and counts only the left and
// right buttons.
bool MouseButtonHeld()
{
    const wxMouseState mouse = wxGetMouseState();
    return mouse.LeftIsDown() || mouse.RightIsDown();
}

}  // namespace

void MyFrame::OnKeyDown(wxKeyEvent& event)
{
    // Built once: ShortcutKeyOf maps the event's key code using this table.
    static const KeyCodes codes{WXK_ESCAPE, WXK_SPACE, WXK_HOME, WXK_END,   WXK_LEFT,
                                WXK_RIGHT,  WXK_UP,    WXK_DOWN, WXK_SHIFT, WXK_CONTROL};
    KeyContext context;
    context.mediaOpen = imageOpen || videoOpen;
    context.videoOpen = videoOpen;
    context.shift = event.ShiftDown();
    context.buttonHeld = MouseButtonHeld();
    context.canTrack = player && player->CanTrack(currentFrame);
    // Playback does not count as tracking, only a worker running in another mode.
    context.tracking = IsWorkerRunning() && Session().WorkerMode() != WORKER_MODE_PLAY;
    // Without a layer manager there is no selected depth (-1) and there are no rows.
    context.selectedDepth = layerManager ? layerManager->GetSelectedDepth() : -1;
    context.rowCount = layerManager ? layerManager->GetRowCount() : 0;
    const KeyDecision d = DecideKeyDown(ShortcutKeyOf(event.GetKeyCode(), codes), context);
    switch (d.action) {
    // Returning without Skip consumes the key; Skip lets other handlers see it.
    case KeyAction::None:
        return;
    case KeyAction::Skip:
        event.Skip();
        return;
    // The original stays shown until Escape is released (see OnKeyUp).
    case KeyAction::ShowOriginal:
        if (player)
            player->SetShowOriginal(true);
        return;
    case KeyAction::PanelButton:
        SendPanelButton(d.id);
        return;
    case KeyAction::PanelToggle:
        SendPanelToggle(d.id);
        return;
    case KeyAction::Nudge:
        if (player) {
            player->NudgeMask(static_cast<float>(d.dx), static_cast<float>(d.dy));
            player->Refresh(true);
        }
        return;
    case KeyAction::SelectRow:
        if (layerManager)
            layerManager->SelectRow(d.row);
        if (player)
            player->Refresh(true);
        return;
    // The key event itself is passed on to the player.
    case KeyAction::CanvasShift:
        if (player)
            player->OnKeyDown(event);
        return;
    }
}

void MyFrame::OnKeyUp(wxKeyEvent& event)
{
    // Only while media is open: releasing Escape ends the original view and releasing Shift goes
    // to the player. Every key-up is skipped on.
    if (player && (imageOpen || videoOpen)) {
        if (event.GetKeyCode() == WXK_ESCAPE)
            player->SetShowOriginal(false);
        else if (event.GetKeyCode() == WXK_SHIFT)
            player->OnKeyUp(event);
    }
    event.Skip();
}

void MyFrame::OnMouseWheel(wxMouseEvent& event)
{
    // Over a page of the editing panel too low for its content the wheel scrolls the
    // page instead.
    if (playerContainer &&
        playerContainer->ScrollPage(wxGetMousePosition(), event.GetWheelRotation(), event.GetWheelDelta()))
        return;
    WheelContext context;
    context.mediaOpen = imageOpen || videoOpen;
    context.control = event.ControlDown();
    context.shift = event.ShiftDown();
    context.workerRunning = IsWorkerRunning();
    context.buttonHeld = MouseButtonHeld();
    context.constructing = player && !player->tools.constructionIdle;
    // The layer manager's atomic frame is read when it exists, otherwise the window's own.
    context.currentFrame = layerManager ? layerManager->currentFrame.load() : currentFrame;
    context.frameCount = frameCount;
    context.selectedDepth = layerManager ? layerManager->GetSelectedDepth() : -1;
    context.rowCount = layerManager ? layerManager->GetRowCount() : 0;
    // Over the column of layer names the wheel steps the layer.
    if (layerManager && layerManager->layerDisplay && layerManager->layerDisplay->IsShownOnScreen())
        context.overLayerNames = layerManager->layerDisplay->GetScreenRect().Contains(wxGetMousePosition());
    const WheelDecision d = DecideWheel(event.GetWheelRotation(), context);
    switch (d.action) {
    case WheelAction::None:
        return;
    case WheelAction::Zoom:
        if (playerContainer)
            playerContainer->StepZoom(d.zoomStep);
        return;
    case WheelAction::SelectRow:
        ClearStatusNote();
        // A negative row leaves the selection as it is, and the frame still changes.
        if (layerManager && d.row >= 0)
            layerManager->SelectRow(d.row);
        GoToFrame(d.frame);
        return;
    case WheelAction::ShowFrame:
        ClearStatusNote();
        // Only a move changes the selection. Extending moves its end to the new frame; otherwise
        // it collapses to that single frame.
        if (layerManager && d.moved) {
            if (d.extendSelection)
                layerManager->SetSelectionEnd(d.frame);
            else
                layerManager->SetSelection(d.frame, d.frame);
        }
        GoToFrame(d.frame);
        return;
    }
}
