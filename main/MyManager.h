#pragma once
#include <wx/aui/framemanager.h>

// Docking manager of the main window's panes "layerManager" and "Player".
class MyManager : public wxAuiManager {
public:
    explicit MyManager(wxWindow* managedWindow = nullptr, unsigned int flags = wxAUI_MGR_DEFAULT)
        : wxAuiManager(managedWindow, flags)
    {
    }
};
