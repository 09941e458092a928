// The main window's menu items, the editing panel's controls and the status bar's media
// and mask fields, brought in step with the program's state once per pass of update
// events (the panel asks once for each of its controls).
#include <wx/menu.h>
#include <wx/statusbr.h>

#include "layers/LayerManager.h"
#include "main/DisplayThread.h"
#include "main/MenuState.h"
#include "main/MyFrame.h"
#include "model/VO.h"
#include "model/VOManager.h"
#include "geometry/VertexList.h"
#include "player/Player.h"
#include "player/PlayerContainer.h"
#include "project/Project.h"

using namespace ombrelix;

void MyFrame::UpdateWindowUI(long flags)
{
    // A new pass of update events: the state is read again at its first question.
    menuStates.Invalidate();
    wxFrame::UpdateWindowUI(flags);
}

MenuInputs MyFrame::GatherMenuInputs() const
{
    MenuInputs in;
    VOManager* model = session ? session->GetModel() : nullptr;
    in.panelExists = playerContainer && model;
    if (!in.panelExists)
        return in;
    const EditorSession& s = *session;
    in.imageOpen = imageOpen;
    in.videoOpen = videoOpen;
    in.workerRunning = s.IsWorkerRunning();
    in.workerPlaying = s.WorkerMode() == WORKER_MODE_PLAY;
    in.currentFrame = currentFrame;
    in.frameCount = frameCount;
    in.mediaKind = mediaKind;
    in.width = mediaWidth;
    in.height = mediaHeight;
    in.frameRate = mediaFrameRate;
    if (const Project* p = s.GetProject()) {
        in.projectExists = true;
        in.projectSaved = !s.ProjectUnsaved();
        in.historyCursor = p->historyCursor();
        in.historyTop = p->historyTop();
    }
    if (player) {
        if (const VertexList* mask = player->selectedMask) {
            const BoundingBox box = mask->GetBoundingBox();
            in.maskSelected = true;
            in.maskX = box.xMin;
            in.maskY = box.yMin;
            in.maskWidth = box.xMax - box.xMin + 1;
            in.maskHeight = box.yMax - box.yMin + 1;
            in.maskVertices = mask->GetCount();
        }
        in.clipboardHasMask = player->maskClipboard != nullptr;
        in.masksOnFrame = player->frameMasks.Count();
        in.zoom = static_cast<float>(player->Geometry().zoom);
        in.masksInSelection = player->HasMasksInSelection();
        in.interpolatedInSelection = player->HasInterpolatedInSelection();
        in.canTrack = player->CanTrack(currentFrame);
    }
    in.selectedLayerLocked = model->IsLayerLocked(layerManager ? layerManager->GetSelectedObjectId() : -1);
    for (const auto& layer : model->layers)
        in.totalMasks += static_cast<int>(layer->masks.Count());
    return in;
}

void MyFrame::UpdateMenusAndStatus()
{
    const bool computed = menuStates.Refresh([this] {
        return ComputeMenuState(GatherMenuInputs(), [](const char* text) {
            return std::string(wxGetTranslation(text).utf8_str());
        });
    });
    if (!computed)
        return;
    const MenuState& state = menuStates.State();
    if (wxMenuBar* bar = GetMenuBar())
        for (const auto& [id, on] : state.items)
            if (bar->FindItem(id))
                bar->Enable(id, on);
    if (playerContainer)
        for (const auto& [id, on] : state.controls)
            if (wxWindow* control = playerContainer->FindWindow(id))
                control->Enable(on);
    if (wxStatusBar* bar = GetStatusBar(); state.statusKnown && bar) {
        const wxString media = wxString::FromUTF8(state.mediaStatus);
        const wxString mask = wxString::FromUTF8(state.maskStatus);
        SetStatusText(media, 1);
        SetStatusText(mask, 2);
        FitStatusFields();
    }
}

void MyFrame::FitStatusFields()
{
    wxStatusBar* bar = GetStatusBar();
    if (!bar || bar->GetFieldsCount() != 3)
        return;
    // The media and mask fields take the width of their text (the last one also leaves
    // room for the size grip drawn over its end), nothing when they are empty; the first
    // field, with the program's messages, takes the rest.
    const int pad = 2 * bar->GetCharWidth();
    const int grip = bar->HasFlag(wxSTB_SIZEGRIP) ? bar->GetClientSize().y : 0;
    auto width = [&](int field) {
        const wxString text = bar->GetStatusText(field);
        return text.empty() ? 0 : bar->GetTextExtent(text).x + pad;
    };
    const int widths[3] = {-1, width(1), width(2) + grip};
    if (widths[1] != statusWidths[1] || widths[2] != statusWidths[2]) {
        bar->SetStatusWidths(3, widths);
        statusWidths[1] = widths[1];
        statusWidths[2] = widths[2];
    }
}
