// The editing panel's buttons and tool toggles, and the View items the main window hands
// it: exclusive tool toggles with their option panes, playing, tracking, frame
// navigation, the mask filters and the thumbnail.
#include <wx/utils.h>

#include "player/Player.h"
#include "player/PlayerContainer.h"
#include "player/PlayerHost.h"
#include "player/Strip.h"

using namespace ombrelix;

namespace {

// The option pane each tool shows (none for the tools without options).
const char* ToolPaneName(int toolButtonId)
{
    // Maps a tool button id to its pane in toolsManager. The move, rotation, rectangle and ellipse
    // buttons have none.
    switch (toolButtonId) {
    case ID_TOOL_BRUSH: return "brushTB";
    case ID_TOOL_VERTEX: return "vertexTB";
    case ID_TOOL_SCISSORS: return "scissorsTB";
    case ID_TOOL_MAGIC_WAND: return "wandTB";
    default: return nullptr;
    }
}

// The option pane of a tool mode.
const char* ModePaneName(int tool)
{
    // The same pane names, keyed by the mode held in settings.currentTool instead of by a button
    // id.
    switch (tool) {
    case TOOL_VERTEX: return "vertexTB";
    case TOOL_BRUSH: return "brushTB";
    case TOOL_MAGIC_WAND: return "wandTB";
    case TOOL_SCISSORS: return "scissorsTB";
    default: return nullptr;
    }
}

bool IsToolButton(int id)
{
    // The ids that ChooseToolButton switches among, one of which stays down at a time.
    switch (id) {
    case ID_TOOL_BRUSH: case ID_TOOL_MOVE_RESIZE: case ID_TOOL_VERTEX: case ID_TOOL_SCISSORS:
    case ID_TOOL_MAGIC_WAND: case ID_TOOL_ROTATION: case ID_TOOL_RECTANGLE: case ID_TOOL_ELLIPSE:
        return true;
    default:
        return false;
    }
}

}

int PlayerContainer::TrackRunCode(int method)
{
    static const int codes[4] = {FRAMECMD_TRACK_RUN_TARGET, FRAMECMD_TRACK_RUN_DEFORMABLE, FRAMECMD_TRACK_RUN_RIGID,
                                 FRAMECMD_TRACK_RUN_AFFINE};
    // The tracking method indexes the four run commands, and any index outside 0..3 falls back to
    // the first entry.
    return codes[method >= 0 && method < 4 ? method : 0];
}

int PlayerContainer::TrackOneCode(int method)
{
    static const int codes[4] = {FRAMECMD_TRACK_ONE_TARGET, FRAMECMD_TRACK_ONE_DEFORMABLE, FRAMECMD_TRACK_ONE_RIGID,
                                 FRAMECMD_TRACK_ONE_AFFINE};
    // The same fallback for the single-step tracking commands.
    return codes[method >= 0 && method < 4 ? method : 0];
}

void PlayerContainer::OnCommand(wxCommandEvent& event)
{
    const int id = event.GetId();
    // View items are handled before the construction and enabled checks below, so they still work
    // while an outline is being drawn.
    if (RunViewItem(id, event.IsChecked()))
        return;
    if (id == ID_BUTTON_THUMBNAIL) {
        if (mainFrame)
            SendThumbnail();
        return;
    }
    // Nothing else while a polygon or a scissors outline is being drawn, nor for a
    // control the main window has disabled (the keyboard reaches them all the same).
    if (!player || !player->tools.constructionIdle)
        return;
    wxWindow* control = FindWindow(id);
    // Track-one goes through even when its control is disabled.
    if (id != ID_BUTTON_TRACK_ONE && control && !control->IsEnabled())
        return;
    if (IsToolButton(id)) {
        ChooseToolButton(id);
        event.Skip();   // on to the main window, which hands it to the canvas
        return;
    }
    switch (id) {
    case ID_BUTTON_PLAY: {
        const bool on = playButton->Toggle();
        // All panes are hidden first; the current tool's pane comes back only when playing has
        // just been switched off.
        HideToolPanes(false);
        if (const char* pane = ModePaneName(player->settings.currentTool))
            toolsManager.GetPane(pane).Show(!on);
        toolsManager.Update();
        SendPlay();
        return;
    }
    case ID_BUTTON_TRACK: {
        const bool on = trackButton->Toggle();
        trackButton->SetToolTip(on ? _("Stop tracking") : _("Track"));
        HideToolPanes(false);
        // The brush pane stays hidden while tracking runs, and the tooltip offers to stop.
        toolsManager.GetPane("brushTB").Show(!on);
        // The method choice picks the run command through TrackRunCode.
        SendCommand(TrackRunCode(trackingChoice->GetValue()));
        return;
    }
    case ID_BUTTON_TRACK_ONE:
        SendCommand(TrackOneCode(trackingChoice->GetValue()));
        return;
    case ID_BUTTON_FIRST:
    case ID_BUTTON_PREVIOUS:
    case ID_BUTTON_NEXT:
    case ID_BUTTON_LAST:
        GoToFrameButton(id);
        return;
    case ID_BUTTON_SIMPLIFY:
        // Selection 0, 1 or 2 gives 3, 6 or 9 as the second argument.
        player->SimplifySelection(1.0f, 3 * (simplifyChoice->GetSelection() + 1));
        return;
    case ID_BUTTON_DILATE:
        player->DilateSelection();
        return;
    case ID_BUTTON_ERODE:
        player->ErodeSelection();
        return;
    default:
        return;
    }
}

void PlayerContainer::ChooseToolButton(int id)
{
    // Null buttons are skipped. Each other button is set down only if its id is the chosen one, so
    // the previous tool is released.
    for (MyBitmapToggleButton* button : {brushButton, vertexButton, scissorsButton, moveResizeButton, wandButton,
                                         rotationButton, rectangleButton, ellipseButton})
        if (button)
            button->SetValue(button->GetId() == id);
    ShowChosenToolPane();
}

void PlayerContainer::ShowChosenToolPane()
{
    HideToolPanes(false);
    // Only the four tools with panes are checked. A shown pane goes to position 200, and the
    // manager is updated once at the end.
    for (MyBitmapToggleButton* button : {brushButton, vertexButton, scissorsButton, wandButton})
        if (button && button->GetValue())
            if (const char* name = ToolPaneName(button->GetId()))
                toolsManager.GetPane(name).Show().Position(200);
    toolsManager.Update();
}

void PlayerContainer::GoToFrameButton(int id)
{
    const bool running = player->WorkerRunning();
    // For ID_BUTTON_FIRST, and any id not listed, n stays 0.
    int n = 0;
    switch (id) {
    // On the first frame this gives -1. The time cursor is then left where it is, because of the n
    // >= 0 test below.
    case ID_BUTTON_PREVIOUS: n = strip->GetCurrent() - 1; break;
    case ID_BUTTON_NEXT: n = strip->GetCurrent() + 1; break;
    case ID_BUTTON_LAST: n = frameCount - 1; break;
    default: break;
    }
    // Jumping to the first or last frame while the worker runs toggles playing before the jump.
    const bool pauses = running && (id == ID_BUTTON_FIRST || id == ID_BUTTON_LAST);
    if (pauses)
        SendPlay();
    if (layerPanel) {
        // With Shift held, the layer panel's frame selection is extended to n instead of being
        // replaced by it.
        if (wxGetKeyState(WXK_SHIFT))
            layerPanel->ExtendSelectionTo(n);
        else
            layerPanel->SelectFrames(n, n);
    }
    SendGoToFrame(n);
    if (layerPanel && (id == ID_BUTTON_FIRST || n >= 0))
        layerPanel->MoveTimeCursor(n);
    // A second toggle, so playing goes on from frame 0.
    if (pauses && id == ID_BUTTON_FIRST)
        SendPlay();   // the first frame plays on; the last stays paused
}

bool PlayerContainer::RunViewItem(int id, bool checked)
{
    // The check-box handlers are called with a blank event, as if their box had been clicked.
    wxCommandEvent empty;
    switch (id) {
    case ID_CHECK_SURFACE:
    case ID_CHECK_CONTOUR:
    case ID_CHECK_VERTEX: {
        wxCheckBox* box = id == ID_CHECK_SURFACE ? surfaceCheck : id == ID_CHECK_CONTOUR ? contourCheck : vertexCheck;
        // A menu item flips the panel's own box first, so the box and the handler's result agree.
        box->SetValue(!box->GetValue());
        OnDisplayCheckBox(empty);
        return true;
    }
    case ID_CHECK_ZOOM:
        zoomCheck->SetValue(!zoomCheck->GetValue());
        OnZoomCheckBox(empty);
        return true;
    case ID_VIEW_FULL_SCREEN:
        SendFullScreen(checked);
        return true;
    case ID_VIEW_MASK_OVERLAY:
    case ID_VIEW_FOCUS:
    case ID_VIEW_EFFECTS:
        if (player) {
            // The display mode is the id's offset from ID_VIEW_MASK_OVERLAY.
            player->SetDisplayMode(id - ID_VIEW_MASK_OVERLAY);
            player->Refresh(false);
        }
        return true;
    default:
        return false;
    }
}

void PlayerContainer::SendGoToFrame(int frame)
{
    // The lambda writes the frame number into the command's data before it is sent.
    SendCommand(FRAMECMD_GOTO_FRAME, [frame](FrameCommandData& d) { d.frame = frame; });
}

void PlayerContainer::SendPlay()
{
    SendCommand(FRAMECMD_PLAY_PAUSE);
}

void PlayerContainer::SendCommand(int code)
{
    // An empty filler, so the command carries only its code.
    SendCommand(code, {});
}

void PlayerContainer::SendThumbnail()
{
    SendCommand(FRAMECMD_SET_THUMBNAIL);
}

void PlayerContainer::SendFullScreen(bool on)
{
    SendCommand(FRAMECMD_FULL_SCREEN, [on](FrameCommandData& d) { d.fullScreen = on; });
}
