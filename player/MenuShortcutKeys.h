#pragma once
// Keys that belong to the menus: their Ctrl and Alt shortcuts, and every other key that
// an item of the menu bar names as its shortcut (Delete of "Mask > Delete", the View
// menu's function keys). GTK offers a key to the menu bar only after the focused window's
// handlers passed it on, so every window that swallows keys lets these through.
#include <wx/event.h>

class wxWindow;

// `window` is the window the key was pressed in: the menu bar is its frame's.
bool IsMenuShortcutKey(const wxWindow* window, const wxKeyEvent& event);
