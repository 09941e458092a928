// Commands on the frame shown and the view: going to a frame, playing, the visible range
// of the time line, repainting and the full screen.
#include "main/DisplayThread.h"
#include "main/EditorSession.h"
#include "main/commands/CommandCall.h"

namespace ombrelix::commands {

void GoToFrame(CommandCall& call)
{
    EditorSession& s = call.session;
    // A tracking run moves the view itself: a seek meanwhile (the layer panel's frame
    // field takes typing at any time) only puts the panels back on the frame shown.
    if (s.IsWorkerRunning() && s.WorkerMode() != WORKER_MODE_PLAY) {
        s.View().FrameFetched(s.currentFrame);
        return;
    }
    s.GoToFrame(call.data.frame);
}

void PlayNext(CommandCall& call)
{
    call.session.PlayNext();
}

void PlayPause(CommandCall& call)
{
    EditorSession& s = call.session;
    if (!s.videoOpen)
        return;
    if (!s.IsWorkerRunning()) {
        if (s.currentFrame == s.frameCount - 1)
            s.GoToFrame(0);
        s.StartWorker(WORKER_MODE_PLAY);
        s.PlayNext();
    } else {
        s.StopWorker();
        s.View().Repaint();
    }
}

void VisibleRangeChanged(CommandCall& call)
{
    call.session.View().VisibleRangeChanged();
}

void RefreshView(CommandCall& call)
{
    if (call.sender == CommandSender::LayerPanel || call.sender == CommandSender::EditingPanel)
        call.session.View().Repaint();
}

void FullScreen(CommandCall& call)
{
    call.session.View().FullScreen(call.data.fullScreen);
}

}
