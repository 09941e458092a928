#pragma once
// Lets the toolkit deliver what is queued (events, idle handlers, paints) a few times over.
#include <wx/app.h>

namespace layertest {

inline void Pump()
{
    for (int i = 0; i < 5; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        wxYield();
    }
}

}
