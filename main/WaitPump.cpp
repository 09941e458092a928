#include "main/WaitPump.h"

#include <algorithm>
#include <memory>

#include <wx/accel.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/stockitem.h>

#include "resources/MenuIds.h"

namespace {

bool Kept(int id)
{
    return id == ombrelix::menu::Save || id == ombrelix::menu::SaveAs || id == ombrelix::menu::Exit;
}

// The shortcut of a menu item: the one its label names, or the toolkit's own for a stock
// item. GTK gives its quit item Ctrl+Q, which the toolkit's list of stock shortcuts lacks.
std::unique_ptr<wxAcceleratorEntry> ShortcutOf(const wxMenuItem* item)
{
    std::unique_ptr<wxAcceleratorEntry> accel(item->GetAccel());
    if (accel)
        return accel;
    if (item->GetId() == wxID_EXIT)
        return std::make_unique<wxAcceleratorEntry>(wxACCEL_CTRL, 'Q', wxID_EXIT);
    if (wxIsStockID(item->GetId())) {
        const wxAcceleratorEntry stock = wxGetStockAccelerator(item->GetId());
        if (stock.IsOk())
            accel = std::make_unique<wxAcceleratorEntry>(stock);
    }
    return accel;
}

// The kept item of the menu (or its submenus) whose shortcut is that key, or 0.
int KeptItemOfKey(const wxMenu* menu, int flags, int code)
{
    for (const wxMenuItem* item : menu->GetMenuItems()) {
        if (const wxMenu* sub = item->GetSubMenu()) {
            if (const int id = KeptItemOfKey(sub, flags, code))
                return id;
            continue;
        }
        if (!Kept(item->GetId()))
            continue;
        const std::unique_ptr<wxAcceleratorEntry> accel = ShortcutOf(item);
        if (accel && accel->GetKeyCode() == code && accel->GetFlags() == flags)
            return item->GetId();
    }
    return 0;
}

// The window an event comes from, null when it comes from something else (a menu).
wxWindow* WindowOf(const wxEvent& event)
{
    wxObject* object = event.GetEventObject();
    return object && object->IsKindOf(wxCLASSINFO(wxWindow)) ? static_cast<wxWindow*>(object) : nullptr;
}

}  // namespace

bool WaitPump::AimedAtNotice(const wxEvent& event) const
{
    if (!notice_)
        return false;
    for (wxWindow* w = WindowOf(event); w; w = w->GetParent()) {
        if (w == notice_)
            return true;
        if (w->IsTopLevel())
            break;
    }
    return false;
}

bool WaitPump::QuitAsked() const
{
    return std::find(commandsAsked_.begin(), commandsAsked_.end(), int(ombrelix::menu::Exit)) !=
           commandsAsked_.end();
}

int WaitPump::KeptCommand(wxEvent& event) const
{
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_MENU)
        return Kept(event.GetId()) ? event.GetId() : 0;
    if (type != wxEVT_CHAR_HOOK && type != wxEVT_KEY_DOWN)
        return 0;
    // The keys are the main window's, wherever the focus is (on the notice, say).
    wxWindow* top = menuWindow_.get() ? wxGetTopLevelParent(menuWindow_.get()) : nullptr;
    const auto* frame = top && top->IsKindOf(wxCLASSINFO(wxFrame)) ? static_cast<const wxFrame*>(top) : nullptr;
    const wxMenuBar* bar = frame ? frame->GetMenuBar() : nullptr;
    if (!bar)
        return 0;
    const auto& key = static_cast<const wxKeyEvent&>(event);
    int flags = wxACCEL_NORMAL;
    if (key.ControlDown())
        flags |= wxACCEL_CTRL;
    if (key.AltDown())
        flags |= wxACCEL_ALT;
    if (key.ShiftDown())
        flags |= wxACCEL_SHIFT;
    int code = key.GetKeyCode();
    if (code >= 'a' && code <= 'z')
        code = code - 'a' + 'A';
    for (size_t i = 0; i < bar->GetMenuCount(); ++i)
        if (const int id = KeptItemOfKey(bar->GetMenu(i), flags, code))
            return id;
    return 0;
}

int WaitPump::FilterEvent(wxEvent& event)
{
    if (event.GetEventType() == wxEVT_CLOSE_WINDOW) {
        wxWindow* window = WindowOf(event);
        if (window && window != notice_ && !closeAsked_)
            closeAsked_ = window;
        // The notice takes no close; another window closes once the wait is over.
        return Event_Processed;
    }
    // A save or a quit waits for the end of the wait, and is carried out then.
    if (const int id = KeptCommand(event)) {
        if (std::find(commandsAsked_.begin(), commandsAsked_.end(), id) == commandsAsked_.end())
            commandsAsked_.push_back(id);
        return Event_Processed;
    }
    if (AimedAtNotice(event))
        return Event_Skip;
    return LoadingPump::FilterEvent(event);
}
