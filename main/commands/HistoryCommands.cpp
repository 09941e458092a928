// Commands the project's undo and redo send back while they replay its journal: layers
// made again or removed again, layer properties and masks put back as they were. (A
// replayed depth swap goes where the user's own swap goes, in LayerCommands.cpp.)
#include "main/EditorSession.h"
#include "main/commands/CommandCall.h"
#include "model/VOManager.h"
#include "project/ModelReplay.h"

namespace ombrelix::commands {

// A layer made again by redo, or brought back by undoing its deletion.
void RecreateLayer(CommandCall& call)
{
    EditorSession& s = call.session;
    const FrameCommandData& data = call.data;
    const int id = call.id;
    VO* layer = s.AddLayerWithId(id, data.depth);
    // A re-created layer takes back the name and colour it was created with.
    if (layer && call.code == FRAMECMD_REDO_LAYER_CREATED && !data.name.empty()) {
        s.GetModel()->SetLayerName(id, false, data.name);
        s.GetModel()->SetLayerColour(id, (data.blue << 16) | (data.green << 8) | data.red, false);
        s.View().LayerChanged(id);
    }
    s.View().Repaint();
}

// A layer removed again by redo, or its creation undone.
void RemoveLayerAgain(CommandCall& call)
{
    call.session.DeleteLayer(call.id);
}

void ReplayLayerProperty(CommandCall& call)
{
    EditorSession& s = call.session;
    if (ModelCommandApplier* applier = s.CommandApplier())
        applier->DispatchCommand(call.code, call.data);
    if (call.code != FRAMECMD_REPLAY_FLAGS && call.code != FRAMECMD_REPLAY_COLOUR)
        s.SelectLayer(call.id);
    s.View().LayerChanged(call.id);
    s.View().Repaint();
}

void ReplayThumbnail(CommandCall& call)
{
    call.session.View().LayerChanged(call.id);
}

// The replay changed the mask itself; the frame and the row show it.
void ReplayMask(CommandCall& call)
{
    EditorSession& s = call.session;
    s.ShowReplayedFrame(call.data.frame, true);
    s.ShowReplayedMasks(call.id);
}

void ReplayInterpolation(CommandCall& call)
{
    EditorSession& s = call.session;
    s.ShowReplayedFrame(call.data.frame, false);
    if (call.data.interpolationFlag != '1')
        s.View().DropSelectedMask();
    if (ModelCommandApplier* applier = s.CommandApplier())
        applier->DispatchCommand(call.code, call.data);
    s.ShowReplayedMasks(call.id);
}

}
