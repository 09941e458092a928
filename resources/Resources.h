#pragma once
#include <wx/bitmap.h>
#include <wx/cursor.h>
#include <wx/iconbndl.h>
#include <wx/string.h>

#include <string>

class wxSound;

// Registers the embedded bundle of images in the toolkit's memory file system with its
// XML resource document and loads the document, so that every image is found by name
// through wxXmlResource::LoadBitmap. Call once at start-up, after the XML resource
// handlers are registered; later calls change nothing. False when the document did not
// load.
bool InitXmlResource();

namespace ombrelix {

// An image of the bundle by its name ("bitmapButtonPlay"); invalid when unknown.
wxBitmap LoadBundleBitmap(const wxString& name);

// A tool cursor ("WXCURSOR_CROSS", ...) with its hot spot; the standard arrow when the
// name is unknown.
wxCursor LoadToolCursor(const std::string& name);

// A piece of the seek strip's marker ("WXBITMAP_STRIP_CURSOR1" to 4); invalid when unknown.
wxBitmap LoadStripBitmap(const std::string& name);

// The main window's icons, 64, 48, 32, 24 and 16 pixels.
wxIconBundle LoadApplicationIcons();

// A text resource ("IDR_HELP", "IDR_SQL_STRUCTURE", ...): UTF-8, read as Windows-1252
// when it is not valid UTF-8; empty when unknown.
wxString LoadTextResource(const std::string& name);

// Builds the completion sound from its embedded WAVE data. False when the toolkit cannot
// take it (for example without a sound backend); the program then stays silent.
bool CreateCompletionSound(wxSound& sound);

}
