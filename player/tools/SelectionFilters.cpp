// Simplify, dilate and erode: one mask filter over every frame of the time-line
// selection where the selected layer has a key mask, as one history entry.
#include <algorithm>

#include "model/VOManager.h"
#include "geometry/VertexList.h"
#include "player/CanvasEditor.h"
#include "player/PlayerHost.h"
#include "player/tools/UndoStep.h"

namespace ombrelix {

namespace {

enum FilterKind { FILTER_SIMPLIFY, FILTER_DILATE, FILTER_ERODE };

}

void CanvasEditor::SimplifySelection(float epsilon, int sigma) { RunSelectionFilter(FILTER_SIMPLIFY, epsilon, sigma); }
void CanvasEditor::DilateSelection() { RunSelectionFilter(FILTER_DILATE, 0.0f, 0); }
void CanvasEditor::ErodeSelection() { RunSelectionFilter(FILTER_ERODE, 0.0f, 0); }

void CanvasEditor::RunSelectionFilter(int kind, float epsilon, int sigma)
{
    if (!voManager || !layerManager)
        return;
    GiveUpGesture();
    const int layer = GetSelectedLayer();
    if (IsLayerLocked(layer))
        return;
    int lo = 0, hi = 0;
    layerManager->GetSelectionRange(lo, hi);
    int first = -1, last = -1;
    voManager->GetMaskRange(layer, std::min(lo, hi), std::max(lo, hi), first, last);
    if (first == -1)
        return;
    const int startFrame = currentFrame;
    UndoStep step(voManager, true);
    ShowBusy(true);
    for (int f = first; f <= last; ++f) {
        // Interpolated masks follow their key masks; only key masks are filtered.
        if (!voManager->HasMask(layer, f) || voManager->IsInterpolated(layer, f))
            continue;
        LoadFrameMasks(f);
        if (!selectedMask)
            continue;
        RememberSelected();
        const std::vector<Vertex> before = selectedMask->Vertices();
        bool kept = false;
        switch (kind) {
        case FILTER_SIMPLIFY: kept = selectedMask->SmoothMask(epsilon, sigma); break;
        case FILTER_DILATE: kept = selectedMask->Dilate(); break;
        default: kept = selectedMask->Erode(); break;
        }
        if (!kept) {
            // Only this frame's mask goes, without a question in the middle of the run.
            DeleteFailedMask(*selectedMask, before, f);
            LoadFrameMasks(f);
        }
        SendMaskChanged(layer, f, f != first, f != last);
    }
    ShowBusy(false);
    UpdateCursor();
    LoadFrameMasks(startFrame);
    if (selectedMask)
        RepaintCanvas(false, false);
}

}
