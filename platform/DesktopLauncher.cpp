/*
 * Keeps two replaceable launchers, one for web and mail addresses and one for files. Each is held
 * in a function-local static that starts as the desktop's handler, and OpenWebAddress and
 * OpenDocument call whichever one is current. The setters swap in a new launcher and return the
 * old one so a caller can restore it. Menu ids map to fixed addresses, and OpenMenuLink opens one
 * only when the id has an address.
 */
#include "platform/DesktopLauncher.h"

#include <wx/utils.h>

#include "resources/MenuIds.h"

namespace ombrelix {

namespace {

bool DesktopBrowser(const wxString& address) { return wxLaunchDefaultBrowser(address, 0); }

WebLauncher& Current()
{
    // A function-local static is built on first use, so the launcher exists before any caller,
    // whatever the order of static initialisation.
    static WebLauncher launcher = DesktopBrowser;
    return launcher;
}

bool DesktopApplication(const wxString& path) { return wxLaunchDefaultApplication(path); }

DocumentLauncher& CurrentDocumentLauncher()
{
    static DocumentLauncher launcher = DesktopApplication;
    return launcher;
}

}

bool OpenWebAddress(const wxString& address) { return Current()(address); }

bool OpenDocument(const wxString& path) { return CurrentDocumentLauncher()(path); }

DocumentLauncher SetDocumentLauncher(DocumentLauncher launcher)
{
    DocumentLauncher previous = CurrentDocumentLauncher();
    // Calling an empty std::function throws std::bad_function_call, so an empty launcher is
    // swapped for the desktop default and the current one is never empty.
    CurrentDocumentLauncher() = launcher ? std::move(launcher) : DocumentLauncher(DesktopApplication);
    return previous;
}

WebLauncher SetWebLauncher(WebLauncher launcher)
{
    WebLauncher previous = Current();
    Current() = launcher ? std::move(launcher) : WebLauncher(DesktopBrowser);
    return previous;
}

bool IsDesktopLink(const wxString& target)
{
    return target.StartsWith("http://") || target.StartsWith("https://") || target.StartsWith("mailto:");
}

wxString MenuLinkAddress(int menuId)
{
    switch (menuId) {
    case menu::DemoGeneral: return "https://ombrelix.org/demos/general";
    case menu::DemoScissors: return "https://ombrelix.org/demos/smart-scissors";
    case menu::DemoRigidTracking: return "https://ombrelix.org/demos/rigid-tracking";
    case menu::DemoEffectWholeVideo: return "https://ombrelix.org/demos/effect-on-whole-video";
    case menu::DemoInterpolation: return "https://ombrelix.org/demos/mask-interpolation";
    case menu::Facebook: return "https://ombrelix.org/community";
    default: return wxString();
    }
}

bool OpenMenuLink(int menuId)
{
    const wxString address = MenuLinkAddress(menuId);
    if (address.empty())
        return false;
    // The launcher's own result is dropped: true means only that the id had an address.
    OpenWebAddress(address);
    return true;
}

}
