#pragma once
#include <wx/string.h>

#include <functional>

// Hands web and mail addresses to the desktop (browser, mail program), and files to the
// application the desktop opens them with. Everything that opens an address goes through
// OpenWebAddress, every file through OpenDocument; tests replace both launchers.
namespace ombrelix {

using WebLauncher = std::function<bool(const wxString& address)>;

// Opens the address with the current launcher (by default the desktop's browser).
bool OpenWebAddress(const wxString& address);

// Replaces the launcher and returns the previous one; an empty launcher restores the
// desktop's.
WebLauncher SetWebLauncher(WebLauncher launcher);

using DocumentLauncher = std::function<bool(const wxString& path)>;

// Opens the file with the current launcher (by default the desktop's application for it).
bool OpenDocument(const wxString& path);

// Replaces the document launcher and returns the previous one; an empty launcher restores
// the desktop's.
DocumentLauncher SetDocumentLauncher(DocumentLauncher launcher);

// True for the targets the desktop handles: "http://", "https://" and "mailto:" exactly
// (case matters: "HTTP://..." is not one of them).
bool IsDesktopLink(const wxString& target);

// Addresses of the "?" menu: the demonstration videos and the maker's page on a social
// network; empty for any other id.
wxString MenuLinkAddress(int menuId);

// Opens the address of a "?" menu id; false (and nothing opened) for other ids.
bool OpenMenuLink(int menuId);

}
