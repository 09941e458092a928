// Commands on the masks of a layer: a mask drawn on the canvas, masks deleted, a mask
// edited in place.
#include "geometry/VertexList.h"
#include "main/EditorSession.h"
#include "main/commands/CommandCall.h"
#include "model/VOManager.h"
#include "project/Project.h"

namespace ombrelix::commands {

void MaskDrawn(CommandCall& call)
{
    EditorSession& s = call.session;
    VOManager* model = s.GetModel();
    if (call.sender != CommandSender::Canvas || !model)
        return;
    const int id = call.id;
    if (model->GetMask(id, call.data.frame))
        model->DeleteMask(id, call.data.frame, true, false, false);
    VertexList* polygon = call.unusedMask.release();
    if (polygon)
        polygon->SetObjectId(id);
    model->AddKeyMask(id, call.data.frame, polygon, true);
    s.View().MasksChanged(id);
}

void DeleteMasks(CommandCall& call)
{
    EditorSession& s = call.session;
    VOManager* model = s.GetModel();
    FrameCommandData& data = call.data;
    // The canvas may name the frames itself (an edit that left too little of one
    // mask); those go inside the sender's undo step, without a question.
    const bool given = data.rangeGiven && call.sender == CommandSender::Canvas;
    const int layer = given ? call.id : s.SelectedLayer();
    int first = s.SelectionFirst(), last = s.SelectionLast();
    if (given) {
        first = data.spanFirst;
        last = data.spanLast;
    }
    int firstMask = -1, lastMask = -1;
    model->GetMaskRange(layer, first, last, firstMask, lastMask);
    if (firstMask == -1)
        return;
    if (!given && firstMask != lastMask &&
        s.GetPrompter().Question("Do you really want to delete the selected masks?", "Confirmation", false) !=
            Prompter::Answer::Yes)
        return;
    if (!given)
        s.GetProject()->NewUndoStep();
    s.View().DropSelectedMask();
    model->DeleteMasks(layer, first, last);
    s.View().MasksChanged(layer);
    s.View().Repaint();
}

void MaskEdited(CommandCall& call)
{
    const FrameCommandData& data = call.data;
    call.session.GetModel()->CommitMaskEdit(call.id, data.frame, data.groupedBefore, data.groupedAfter);
    call.session.View().MasksChanged(call.id);
}

}
