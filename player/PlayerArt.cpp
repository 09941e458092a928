/*
 * Loads panel bitmaps, tool cursors and seek-strip marker pieces from the resources; when a bitmap
 * fails to load, a freshly painted single-colour bitmap is returned in its place, so callers still
 * get one that is usable.
 */
#include "player/PlayerArt.h"

#include <wx/dcmemory.h>

#include "resources/Resources.h"

namespace ombrelix {

wxBitmap LoadPanelBitmap(const wxString& name)
{
    wxBitmap bitmap = LoadBundleBitmap(name);
    if (bitmap.IsOk())
        return bitmap;
    wxBitmap standIn(16, 16);
    wxMemoryDC dc(standIn);
    dc.SetBackground(*wxLIGHT_GREY_BRUSH);
    dc.Clear();
    // Deselecting the bitmap from the memory DC before returning lets it be drawn elsewhere, since
    // a bitmap still selected into a DC cannot be used by another.
    dc.SelectObject(wxNullBitmap);
    return standIn;
}

wxCursor LoadPanelCursor(const char* name)
{
    return LoadToolCursor(name);
}

wxBitmap LoadStripPiece(const char* name, int width, int height)
{
    wxBitmap bitmap = LoadStripBitmap(name);
    if (bitmap.IsOk())
        return bitmap;
    // The caller's size is used only on this failure path, so the painted piece fills its slot in
    // the strip.
    wxBitmap standIn(width, height);
    wxMemoryDC dc(standIn);
    dc.SetBackground(*wxBLUE_BRUSH);
    dc.Clear();
    dc.SelectObject(wxNullBitmap);
    return standIn;
}

}
