// The Mask and Interpolation menu commands and the tool buttons, as the canvas carries
// them out on the selected layer's mask of the current frame.
#include <algorithm>
#include <memory>

#include "model/VOManager.h"
#include "geometry/VertexList.h"
#include "player/CanvasEditor.h"
#include "player/PlayerHost.h"
#include "player/tools/UndoStep.h"
#include "project/Prompter.h"
#include "resources/MenuIds.h"
#include "resources/PanelIds.h"
#include "geometry/LayerBuffer.h"

namespace ombrelix {

namespace {

// The tool each tool button chooses.
int ToolOfButton(int id)
{
    switch (id) {
    case ID_TOOL_BRUSH: return TOOL_BRUSH;
    case ID_TOOL_MOVE_RESIZE: return TOOL_MOVE_RESIZE;
    case ID_TOOL_VERTEX: return TOOL_VERTEX;
    case ID_TOOL_SCISSORS: return TOOL_SCISSORS;
    case ID_TOOL_MAGIC_WAND: return TOOL_MAGIC_WAND;
    case ID_TOOL_ROTATION: return TOOL_ROTATION;
    case ID_TOOL_RECTANGLE: return TOOL_RECTANGLE;
    case ID_TOOL_ELLIPSE: return TOOL_ELLIPSE;
    default: return -1;
    }
}

}

void CanvasEditor::RunCommand(int id)
{
    switch (id) {
    case menu::MaskCut:
    case menu::MaskDelete:
    case menu::MaskPaste:
    case menu::Interpolate:
    case menu::RemoveInterpolation:
        GiveUpGesture();
        break;
    default:
        break;
    }
    switch (id) {
    case menu::MaskCut:
        CutMask();
        break;
    case menu::MaskSelectAll:
        SelectAllFrames();
        break;
    case menu::MaskDelete:
        DeleteMaskCommand();
        break;
    case menu::MaskCopy:
        if (selectedMask)
            CopyMask(*selectedMask);
        break;
    case menu::MaskPaste:
        if (!IsLayerLocked(GetSelectedLayer())) {
            PasteMask(maskClipboard.get());
            RepaintCanvas(false, false);
        }
        break;
    case menu::Interpolate:
        InterpolateCommand();
        break;
    case menu::RemoveInterpolation:
        RemoveInterpolationCommand();
        break;
    default: {
        const int tool = ToolOfButton(id);
        if (tool >= 0) {
            // Another tool chosen in the middle of a gesture (by its key, with a button
            // held or a rotation waiting for its second press) gives the gesture up first,
            // as the other commands do: the release that follows, taken by the new tool,
            // would leave on screen what the journal and the file never get.
            if (tool != settings.currentTool)
                GiveUpGesture();
            settings.currentTool = tool;
            RepaintCanvas(false, false);
        }
    }
    }
    UpdateCursor();
}

void CanvasEditor::CopyMask(const VertexList& mask)
{
    maskClipboard = std::make_unique<VertexList>(nullptr, mask);
}

void CanvasEditor::CutMask()
{
    const int layer = GetSelectedLayer();
    if (!selectedMask || selectedMask->locked || IsLayerLocked(layer) || !voManager ||
        voManager->IsInSpan(layer, currentFrame))
        return;
    CopyMask(*selectedMask);
    RememberSelected();
    DeleteMasksAndReload(currentFrame);
    RepaintCanvas(false, false);
}

void CanvasEditor::SelectAllFrames()
{
    if (!layerManager)
        return;
    int first = 0, last = 0;
    layerManager->GetSelectionRange(first, last);
    const bool single = first == last;
    // The clipboard is left alone: selecting frames is not copying.
    layerManager->SelectFrames(0, frameCount > 0 ? frameCount - 1 : -1);
    if (!(single && frameCount == 1))
        layerManager->RepaintRows();
}

void CanvasEditor::DeleteMaskCommand()
{
    if (HasInterpolatedInSelection() || IsSelectedMaskSpanStart())
        return;
    DeleteSelectedMasks();
}

void CanvasEditor::PasteMask(const VertexList* clipboard)
{
    if (!clipboard || !voManager || !layerManager)
        return;
    const int id = GetSelectedLayer();
    if (IsLayerLocked(id))
        return;
    int lo = 0, hi = 0;
    layerManager->GetSelectionRange(lo, hi);
    if (lo > hi)
        std::swap(lo, hi);
    // One question for the whole paste when it replaces masks; No changes nothing.
    int firstMask = -1, lastMask = -1;
    voManager->GetMaskRange(id, lo, hi, firstMask, lastMask);
    if (firstMask != -1 && lo != hi && prompter &&
        prompter->Question("Do you really want to delete the selected masks?", "Confirmation", false) !=
            Prompter::Answer::Yes)
        return;

    UndoStep step(voManager, true);
    ShowBusy(true);
    if (firstMask != -1)
        DeleteMaskRangeAndReload(lo, hi);
    LayerBuffer* buffer = BufferForSelectedLayer();
    VertexList oriented(nullptr, *clipboard);
    oriented.NormalizeOrientation();
    for (int i = lo; i <= hi; ++i) {
        auto* copy = new VertexList(buffer, oriented);
        copy->SetObjectId(id);
        SendNewMask(id, i, copy, i != lo, true);
        selectedMask = voManager->GetMaskPolygon(id, i) == copy ? copy : nullptr;
        SendMaskChanged(id, i, true, i != hi);
    }
    selectedMask = nullptr;
    ShowBusy(false);
    UpdateCursor();
    LoadFrameMasks(currentFrame);
    RepaintCanvas(false, false);
}

void CanvasEditor::InterpolateCommand()
{
    const int id = GetSelectedLayer();
    if (!voManager)
        return;
    const int prev = voManager->PreviousMaskFrame(id, currentFrame);
    const int next = voManager->NextMaskFrame(id, currentFrame);
    if (prev == -1 || next == -1)
        return;
    ShowBusy(true);
    UndoStep step(voManager);
    voManager->Interpolate(id, currentFrame, prev, next, true);
    if (layerManager)
        layerManager->RepaintRows();
    ShowBusy(false);
    // The frame's new mask is the canvas's at once, not only from the next paint on.
    LoadFrameMasks(currentFrame);
    UpdateCursor();
    RepaintCanvas(false, false);
}

void CanvasEditor::RemoveInterpolationCommand()
{
    const int id = GetSelectedLayer();
    if (!voManager || !voManager->IsInterpolated(id, currentFrame))
        return;
    UndoStep step(voManager);
    voManager->RemoveInterpolation(id, currentFrame, true);
    // The removed mask's polygon is gone: the canvas lets go of it and shows the frame
    // without it at once.
    LoadFrameMasks(currentFrame);
    if (layerManager)
        layerManager->RepaintRows();
    RepaintCanvas(false, false);
}

}
