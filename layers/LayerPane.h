#pragma once
// The layer panel as its child windows see it. The headers, the time ruler and the mask
// rows reach the layer list and one another only through this interface, which the panel
// (LayerManager) implements, so none of them depends on the panel or on a sibling.

#include <optional>

#include <wx/window.h>

#include "layers/LayerListModel.h"

class LayerPane {
public:
    // The list behind the panel: rows, selection, cursor and the commands it sends.
    virtual ombrelix::LayerListModel& List() = 0;
    // The panel's own window (the mask rows repaint it and focus its parent).
    virtual wxWindow& PaneWindow() = 0;

    // --- For the headers ---------------------------------------------------------------------
    // True while the panel asks its questions with its own dialogs (no prompter was given).
    virtual bool UsesOwnDialogs() const = 0;

    // --- For the time ruler: the mask rows' horizontal view ----------------------------------
    // First frame in view in the mask rows; 0 while they do not exist yet.
    virtual int RowsFirstVisibleFrame() const = 0;
    // Client width of the mask rows; none while they do not exist yet.
    virtual std::optional<int> RowsClientWidth() const = 0;

    // --- For the mask rows ---------------------------------------------------------------------
    // Places the headers for the mask rows' vertical scroll position.
    virtual void LayoutHeaders() = 0;
    // The ruler (while it exists) repaints, takes the rows' zoom, or moves its cursor
    // indicator and repaints at once.
    virtual void RefreshRuler() = 0;
    virtual void SetRulerZoom(int zoom) = 0;
    virtual void ShowRulerCursor(int frame) = 0;

    // --- For all of them -------------------------------------------------------------------------
    // While the panel holds its drawing, what its windows refresh is drawn with the next
    // paint of the window, never at once (see LayerManager::HoldDrawing).
    virtual bool DrawingHeld() const { return false; }

protected:
    ~LayerPane() = default;
};

// Draws what waits in one of the panel's windows now, unless the panel holds its drawing.
inline void DrawNow(const LayerPane* pane, wxWindow& window)
{
    if (!pane || !pane->DrawingHeld())
        window.Update();
}
