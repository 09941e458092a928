#pragma once
// The main window's status bar. A field can be narrower than its own borders (an empty
// field is given no width, and the first field gets nothing when the others' texts take
// the whole window); the toolkit's bar would then measure, repaint and clip it with a
// negative width, which the drawing library rejects. Such a field measures no width here.
#include <wx/statusbr.h>

class StatusLine : public wxStatusBar {
public:
    StatusLine(wxWindow* parent, wxWindowID id, long style, const wxString& name)
        : wxStatusBar(parent, id, style, name)
    {
    }

    bool GetFieldRect(int i, wxRect& rect) const override;
};
