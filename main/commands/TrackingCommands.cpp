// Commands of the tracking runs: continuous runs, one-frame steps, the next step of a
// run and its end. The tracking run carries them out.
#include "main/EditorSession.h"
#include "main/TrackingRun.h"
#include "main/commands/CommandCall.h"

namespace ombrelix::commands {

void NextTrackingStep(CommandCall& call)
{
    call.session.Tracking().Continue();
}

void RunTracking(CommandCall& call)
{
    call.session.Tracking().RunCommand(call.code);
}

void TrackOneFrame(CommandCall& call)
{
    call.session.Tracking().OneFrameCommand(call.code);
}

void TrackingFinished(CommandCall& call)
{
    call.session.Tracking().Finished();
}

}
