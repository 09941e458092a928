#pragma once
#include <wx/bitmap.h>
#include <wx/cursor.h>
#include <wx/string.h>

namespace ombrelix {

// A picture of the resource bundle by name ("bitmapButtonPlay"). When the bundle does
// not hold it, a small plain stand-in is returned, so a control never gets an invalid
// bitmap.
wxBitmap LoadPanelBitmap(const wxString& name);

// A tool cursor of the resources ("WXCURSOR_CROSS") with its hot spot.
wxCursor LoadPanelCursor(const char* name);

// A piece of the seek strip's marker ("WXBITMAP_STRIP_CURSOR1" .. 4).
wxBitmap LoadStripPiece(const char* name, int width, int height);

}
