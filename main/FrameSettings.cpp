// The editor settings a project keeps (sliders, tool, view checks, zoom anchor, frame,
// panel layout), put into the panels when a project opens and read back from them
// when it is saved.
#include <wx/checkbox.h>

#include "layers/LayerManager.h"
#include "main/MyFrame.h"
#include "main/Utf8Text.h"
#include "player/Player.h"
#include "player/PlayerContainer.h"
#include "resources/MenuIds.h"
#include "resources/PanelIds.h"

using namespace ombrelix;

void MyFrame::ResetDefaultSettings()
{
    // A fresh ProjectSettings replaces the defaults.
    defaultSettings = ProjectSettings();
    // The perspective is emptied so that ApplyLayout, which returns on an empty perspective,
    // leaves the panes as they are on screen.
    defaultSettings.perspective.clear();
    // The session keeps its own copy and gets the reset values too; without a session only the
    // frame's copy changes.
    if (session)
        session->defaultSettings = defaultSettings;
}

void MyFrame::ApplySettings()
{
    PlayerContainer* panel = playerContainer;
    // Nothing is applied without both the container and the player, and currentSettings stay
    // untouched.
    if (!panel || !player)
        return;
    const ProjectSettings& s = currentSettings;
    wxCommandEvent none;
    // Sets a slider and then calls its container handler by pointer-to-member with the blank
    // event, so the player takes the value the same way as from the panel; a missing slider is
    // skipped.
    auto slide = [&](MySlider* slider, int value, void (PlayerContainer::*handler)(wxCommandEvent&)) {
        if (!slider)
            return;
        slider->SetValue(value);
        (panel->*handler)(none);
    };
    // The zoom anchor first, so the zoom and the layout below show the saved part of the frame.
    player->SetZoomAnchor(ombrelix::IntPoint{s.mouseX1, s.mouseY1}, ombrelix::IntPoint{s.mouseX2, s.mouseY2});
    slide(panel->zoomSlider, s.zoomFactor, &PlayerContainer::OnZoomSlider);
    slide(panel->surfaceSlider, s.alpha, &PlayerContainer::OnSurfaceSlider);
    slide(panel->contourSlider, s.contourWidth, &PlayerContainer::OnContourSlider);
    slide(panel->vertexSlider, s.vertexRadius, &PlayerContainer::OnVertexSlider);
    slide(panel->brushSlider, s.brushRadius, &PlayerContainer::OnBrushSlider);
    slide(panel->vertexRangeSlider, s.vertexHotRadius, &PlayerContainer::OnVertexRangeSlider);
    slide(panel->scissorsSlider, s.scissorsRadius, &PlayerContainer::OnScissorsRangeSlider);
    slide(panel->sensitivitySlider, s.wandSensitivity, &PlayerContainer::OnSensitivitySlider);
    // The player's mode is read back from the choice control rather than from s, so the player and
    // the control agree on the value the control accepted; the next tracking step is then marked
    // as a first step.
    if (panel->trackingChoice) {
        panel->trackingChoice->SetValue(s.trackingMode);
        player->settings.trackingMode = panel->trackingChoice->GetValue();
        player->trackingFirstStep = true;
        player->Refresh(false);
    }
    // The saved frame is shown before the timeline zoom and the layout are applied.
    GoToFrame(s.currentFrame);
    // The saved layer was selected by the session when the project opened.
    if (layerManager) {
        layerManager->zoomSlider->SetValue(s.timelineZoom);
        layerManager->OnZoomSlider(none);
    }
    // The saved dock layout is applied after the sliders and the frame.
    ApplyLayout(s);
    // Indexed by currentTool, so this order must match the player's tool numbers.
    static const int toggles[] = {ID_TOOL_MOVE_RESIZE, ID_TOOL_VERTEX,    ID_TOOL_BRUSH,   ID_TOOL_ROTATION,
                                  ID_TOOL_MAGIC_WAND,  ID_TOOL_RECTANGLE, ID_TOOL_ELLIPSE, ID_TOOL_SCISSORS};
    // Any value outside 0 to 7, such as -1 or 9, falls back to 2, the brush toggle; for example 5
    // selects ID_TOOL_RECTANGLE.
    const int tool = s.currentTool >= 0 && s.currentTool <= 7 ? s.currentTool : 2;
    player->settings.currentTool = tool;
    SendPanelToggle(toggles[tool]);
    // The check box, the player and the View menu item are set from one value so the three agree.
    if (panel->zoomCheck) {
        panel->zoomCheck->SetValue(s.zoomCheckBox != 0);
        player->SetZoomOn(s.zoomCheckBox != 0);
        CheckViewItem(menu::ViewZoom, s.zoomCheckBox != 0);
    }
    // The display checks are applied only when all three boxes exist, because a single
    // OnDisplayCheckBox call reads them together.
    if (panel->surfaceCheck && panel->contourCheck && panel->vertexCheck) {
        panel->surfaceCheck->SetValue(s.surfaceCheckBox != 0);
        panel->contourCheck->SetValue(s.contourCheckBox != 0);
        panel->vertexCheck->SetValue(s.vertexCheckBox != 0);
        panel->OnDisplayCheckBox(none);
    }
}

void MyFrame::ApplyLayout(const ProjectSettings& s)
{
    // An empty perspective, as after ResetDefaultSettings, keeps the current layout.
    if (s.perspective.empty())
        return;
    // Loaded without an update, so the captions are reset first and the panes are redrawn once, by
    // Update.
    dockManager.LoadPerspective(W(s.perspective), false);
    // A layout saved under another language brings that language's captions along.
    dockManager.GetPane("layerManager").Caption(_("Timeline / Layers"));
    dockManager.GetPane("Player").Caption(_("Player"));
    dockManager.Update();
}

void MyFrame::CollectSettings()
{
    // Without a player nothing is read and currentSettings keep their previous values.
    if (!player)
        return;
    ProjectSettings& s = currentSettings;
    s.zoomFactor = player->GetZoomIndex();
    s.alpha = player->GetAlphaPercent();
    s.contourWidth = player->GetContourWidth();
    s.vertexRadius = player->GetVertexRadius();
    s.brushRadius = player->GetBrushRadius();
    s.vertexHotRadius = player->settings.vertexHotRadius;
    s.scissorsRadius = player->settings.scissorsRadius;
    s.wandSensitivity = player->settings.wandSensitivity;
    s.trackingMode = player->settings.trackingMode;
    // The zoom anchor: the frame pixel under the window point.
    s.mouseX1 = player->GetPointerPixel().x;
    s.mouseY1 = player->GetPointerPixel().y;
    s.mouseX2 = player->GetPointerWindow().x;
    s.mouseY2 = player->GetPointerWindow().y;
    s.currentFrame = player->GetCurrentFrame();
    // The layer panel's selection is used first, then the session's, and -1 when neither exists.
    s.currentLayer = layerManager ? layerManager->GetSelectedObjectId() : (session ? session->SelectedLayer() : -1);
    // Without a timeline zoom slider the saved timeline zoom stays as it was.
    if (layerManager && layerManager->zoomSlider)
        s.timelineZoom = layerManager->zoomSlider->GetValue();
    s.perspective = U(dockManager.SavePerspective());
    s.currentTool = player->settings.currentTool;
    // The check states are stored as 1 or 0, and ApplySettings reads any nonzero value as checked.
    s.zoomCheckBox = player->GetZoomOn() ? 1 : 0;
    s.surfaceCheckBox = player->GetSurfaceOn() ? 1 : 0;
    s.contourCheckBox = player->GetContourOn() ? 1 : 0;
    s.vertexCheckBox = player->GetVertexOn() ? 1 : 0;
}
