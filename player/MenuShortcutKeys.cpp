#include "player/MenuShortcutKeys.h"

#include <memory>

#include <wx/accel.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/window.h>

namespace {

// Whether an item of the menu (or of its submenus) has the key with exactly these
// modifiers as its shortcut.
bool MenuNamesKey(const wxMenu* menu, int flags, int code)
{
    for (const wxMenuItem* item : menu->GetMenuItems()) {
        if (const wxMenu* sub = item->GetSubMenu()) {
            if (MenuNamesKey(sub, flags, code))
                return true;
            continue;
        }
        const std::unique_ptr<wxAcceleratorEntry> accel(item->GetAccel());
        if (accel && accel->GetKeyCode() == code && accel->GetFlags() == flags)
            return true;
    }
    return false;
}

}  // namespace

bool IsMenuShortcutKey(const wxWindow* window, const wxKeyEvent& event)
{
    if (event.ControlDown() || event.AltDown() || event.GetKeyCode() == WXK_DELETE)
        return true;
    const auto* frame = window ? wxDynamicCast(wxGetTopLevelParent(const_cast<wxWindow*>(window)), wxFrame) : nullptr;
    const wxMenuBar* bar = frame ? frame->GetMenuBar() : nullptr;
    if (!bar)
        return false;
    // Ctrl and Alt are let through above: what is left to match is Shift.
    const int flags = event.ShiftDown() ? wxACCEL_SHIFT : wxACCEL_NORMAL;
    int code = event.GetKeyCode();
    if (code >= 'a' && code <= 'z')
        code = code - 'a' + 'A';
    for (size_t i = 0; i < bar->GetMenuCount(); ++i)
        if (MenuNamesKey(bar->GetMenu(i), flags, code))
            return true;
    return false;
}
