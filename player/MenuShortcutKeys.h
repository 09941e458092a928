#pragma once
// Keys that belong to the menus: their Ctrl and Alt shortcuts and the Delete key of
// "Mask > Delete". GTK offers a key to the menu bar only after the focused window's
// handlers passed it on, so every window that swallows keys lets these through.
#include <wx/event.h>

inline bool IsMenuShortcutKey(const wxKeyEvent& event)
{
    return event.ControlDown() || event.AltDown() || event.GetKeyCode() == WXK_DELETE;
}
