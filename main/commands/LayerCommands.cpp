// Commands on the layers: adding, deleting and selecting one, its depth, its name,
// description, link, effects, thumbnail and colour, locking and hiding it.
#include <cstdint>
#include <memory>

#include "main/EditorSession.h"
#include "main/commands/CommandCall.h"
#include "model/VOManager.h"

namespace ombrelix::commands {

// Adds a layer through the session, then repaints the view so the new layer shows.
void AddLayer(CommandCall& call)
{
    call.session.AddLayer();
    call.session.View().Repaint();
}

void DeleteLayer(CommandCall& call)
{
    call.session.DeleteCurrentLayer();
}

void SelectLayer(CommandCall& call)
{
    // A selection made on the canvas skips this repaint; from any other sender the view is
    // repainted before the session switches layer.
    if (call.sender != CommandSender::Canvas)
        call.session.View().Repaint();
    call.session.SelectLayer(call.id);
}

// A move up or down in the layer list (recorded), or the same swap replayed by undo or
// redo (not recorded again).
void SwapLayers(CommandCall& call)
{
    EditorSession& s = call.session;
    VOManager* model = s.GetModel();
    const FrameCommandData& data = call.data;
    // An otherLayerId of -1 leaves the command with nothing to swap.
    if (data.otherLayerId == -1)
        return;
    VO* a = model->FindLayer(call.id);
    VO* b = model->FindLayer(data.otherLayerId);
    // If either id is unknown to the model, the command ends without a change.
    if (!a || !b)
        return;
    // Both depths are read before SwapDepths, so the view's RowsSwapped gets the same pair the
    // model was given.
    const int d1 = a->depth, d2 = b->depth;
    // record is true only for the two move codes; any other code routed here swaps without
    // recording.
    const bool record = call.code == FRAMECMD_LAYER_UP || call.code == FRAMECMD_LAYER_DOWN;
    model->SwapDepths(call.id, d1, data.otherLayerId, d2, record, true);
    s.View().RowsSwapped(d1, d2);
    s.View().Repaint();
}

void LayerColourChanged(CommandCall& call)
{
    call.session.View().Repaint();
}

void SetName(CommandCall& call)
{
    EditorSession& s = call.session;
    // The name, description, link and effects setters all act on the selected layer, not call.id;
    // only the name change refreshes the layer's row.
    s.GetModel()->SetLayerName(s.SelectedLayer(), true, call.data.name);
    s.View().LayerChanged(s.SelectedLayer());
}

void SetDescription(CommandCall& call)
{
    EditorSession& s = call.session;
    s.GetModel()->SetLayerDescription(s.SelectedLayer(), true, call.data.description);
}

void SetUrl(CommandCall& call)
{
    EditorSession& s = call.session;
    s.GetModel()->SetLayerUrl(s.SelectedLayer(), true, call.data.url);
}

void SetEffects(CommandCall& call)
{
    EditorSession& s = call.session;
    s.GetModel()->SetLayerEffectSettings(s.SelectedLayer(), true, call.data.effects);
}

void SetThumbnail(CommandCall& call)
{
    EditorSession& s = call.session;
    VOManager* model = s.GetModel();
    // With no selected layer in the model, or no thumbnail made by the view, the command ends
    // unchanged.
    if (!model->FindLayer(s.SelectedLayer()))
        return;
    std::unique_ptr<std::uint8_t[]> thumbnail = s.View().MakeThumbnail();
    if (!thumbnail)
        return;
    // Ownership of the buffer moves to the model.
    model->SetLayerThumbnail(s.SelectedLayer(), std::move(thumbnail), true);
    s.View().LayerChanged(s.SelectedLayer());
}

void LockLayer(CommandCall& call)
{
    EditorSession& s = call.session;
    // The lock code locks; every other code routed here unlocks.
    s.GetModel()->SetLayerLocked(call.id, call.code == FRAMECMD_LOCK_LAYER);
    s.View().LayerChanged(call.id);
    s.View().Repaint();
}

void HideLayer(CommandCall& call)
{
    EditorSession& s = call.session;
    const FrameCommandData& data = call.data;
    // Any character but '0' counts as set, so '1' hides or locks.
    s.GetModel()->SetLayerFlags(call.id, data.hiddenChar != '0', data.lockedChar != '0', true);
    s.View().LayerChanged(call.id);
    s.GoToFrame(s.currentFrame);
    s.View().Repaint();
}

}
