// The session's undo and redo: the project walks its journal and sends back one command
// per record, which changes the layer model at once; what the panels show of it (the
// frame a record names, the mask rows it changed) waits until the walk has ended, and
// the panels are held meanwhile, so a bulk change comes back in one go and is drawn once.
#include <algorithm>

#include "main/EditorSession.h"
#include "model/VOManager.h"
#include "project/Project.h"

namespace ombrelix {

bool EditorSession::Undo()
{
    return WalkJournal(false);
}

bool EditorSession::Redo()
{
    return WalkJournal(true);
}

bool EditorSession::WalkJournal(bool redo)
{
    if (!project || IsWorkerRunning())
        return false;
    // A gesture under way is given up before the journal moves, so that its release
    // cannot record a step the walk does not know about.
    view->GiveUpGesture();
    replayShown = ReplayShown{};
    replayShown.walking = true;
    view->HoldPaints(true);
    const bool done = redo ? project->Redo() : project->Undo();
    EndWalk();
    view->Repaint();
    return done;
}

void EditorSession::EndWalk()
{
    const ReplayShown shown = std::move(replayShown);
    replayShown = ReplayShown{};
    // In the order the records asked for them: the selection of the last mask record,
    // then the frame of the last record (the cursor takes a one-frame selection along).
    if (shown.selected >= 0)
        SetTimeSelection(shown.selected, shown.selected);
    if (shown.frame >= 0)
        GoToFrame(shown.frame);
    for (int id : shown.layers)
        if (model && model->FindLayer(id))
            view->MasksChanged(id);
    view->HoldPaints(false);
}

void EditorSession::ShowReplayedFrame(int frame, bool select)
{
    if (replayShown.walking) {
        replayShown.frame = frame;
        if (select)
            replayShown.selected = frame;
        return;
    }
    GoToFrame(frame);
    if (select)
        SetTimeSelection(frame, frame);
}

void EditorSession::ShowReplayedMasks(int id)
{
    if (replayShown.walking) {
        std::vector<int>& layers = replayShown.layers;
        if (std::find(layers.begin(), layers.end(), id) == layers.end())
            layers.push_back(id);
        return;
    }
    view->MasksChanged(id);
    view->Repaint();
}

}
