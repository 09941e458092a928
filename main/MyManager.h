#pragma once
#include <algorithm>

#include <wx/aui/framemanager.h>

// Docking manager of the main window's panes "layerManager" and "Player".
class MyManager : public wxAuiManager {
public:
    explicit MyManager(wxWindow* managedWindow = nullptr, unsigned int flags = wxAUI_MGR_DEFAULT)
        : wxAuiManager(managedWindow, flags)
    {
    }

    // Makes the dock holding `window` `delta` pixels deeper, to at most `limit` pixels
    // (never shallower); true when it changed. The caller updates the layout.
    bool DeepenDockOf(wxWindow* window, int delta, int limit)
    {
        for (size_t d = 0; d < m_docks.GetCount(); ++d) {
            wxAuiDockInfo& dock = m_docks.Item(d);
            for (size_t p = 0; p < dock.panes.GetCount(); ++p)
                if (dock.panes.Item(p)->window == window) {
                    const int size = std::min(limit, dock.size + delta);
                    if (size <= dock.size)
                        return false;
                    dock.size = size;
                    return true;
                }
        }
        return false;
    }
};
