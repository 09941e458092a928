#pragma once
// The left-hand part of a layer row: colour picker, name and the visible and locked
// tools, with a context menu to rename, remove, copy and paste effects. It turns the
// user's actions into calls on the layer list, which sends the commands.

#include <memory>

#include <wx/bitmap.h>
#include <wx/clrpicker.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>
#include <wx/window.h>

#include "layers/LayerListModel.h"

class LayerPane;

class Header : public wxWindow {
public:
    Header(ombrelix::LayerItem* row, LayerPane* panel, wxWindow* parent);
    ~Header() override;

    // The layer name shown.
    wxString GetLayerName() const;
    void SetLayerName(const wxString& name);
    // As if the user had picked that colour (history included).
    void SetColour(unsigned char red, unsigned char green, unsigned char blue);
    // The context menu for the row's current state (the caller owns it).
    std::unique_ptr<wxMenu> BuildContextMenu() const;
    // The row is gone: the window only waits for its deletion.
    void DetachRow() { row = nullptr; }
    ombrelix::LayerItem* GetRow() const { return row; }

    wxToolBar* GetToolBar() const { return toolBar; }
    wxColourPickerCtrl* GetColourPicker() const { return colourPicker; }

private:
    void OnRename(wxCommandEvent& event);
    void OnRemove(wxCommandEvent& event);
    void OnCopyEffects(wxCommandEvent& event);
    void OnPasteEffects(wxCommandEvent& event);
    void OnLockTool(wxCommandEvent& event);
    void OnVisibleTool(wxCommandEvent& event);
    void OnColourChanged(wxColourPickerEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent&) {}
    void OnContextMenu(wxContextMenuEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftDClick(wxMouseEvent& event);
    void PassUp(wxMouseEvent& event);
    void SyncTools();

    wxStaticText* nameLabel = nullptr;
    wxWindow* parentWindow;
    LayerPane* panel;
    ombrelix::LayerListModel* list;  // the panel's list
    ombrelix::LayerItem* row;
    wxBoxSizer* sizer = nullptr;
    wxToolBar* toolBar = nullptr;
    wxBitmap hiddenBitmap, visibleBitmap, lockBitmap, unlockBitmap;
    wxColourPickerCtrl* colourPicker = nullptr;

    wxDECLARE_EVENT_TABLE();
};
