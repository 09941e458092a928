/*
 * Builds one layer row's header window and turns what the user does on it into calls on the layer
 * list model, reached through the panel. The constructor reads the layer's name, colour and lock
 * flag from the list's VOManager when there is one, copies them onto the row, and lays out picker,
 * label and toolbar in a horizontal sizer. Every handler first checks the row pointer, which
 * DetachRow clears, and handlers that call into the list check it again afterwards. Painting reads
 * the row's hidden, locked, selected and dirty flags to pick a fill colour and resync the tools,
 * then clears dirty.
 */
#include "layers/Header.h"

#include <wx/dcclient.h>
#include <wx/intl.h>
#include <wx/textdlg.h>

#include "layers/LayerPane.h"
#include "resources/Resources.h"
#include "model/VOManager.h"
#include "project/Prompter.h"

using ombrelix::LayerItem;

// The erase-background handler is empty, so all background drawing is left to OnPaint.
wxBEGIN_EVENT_TABLE(Header, wxWindow)
    EVT_MENU(ombrelix::HEADER_MENU_RENAME, Header::OnRename)
    EVT_MENU(ombrelix::HEADER_MENU_REMOVE, Header::OnRemove)
    EVT_MENU(ombrelix::HEADER_MENU_COPY_EFFECTS, Header::OnCopyEffects)
    EVT_MENU(ombrelix::HEADER_MENU_PASTE_EFFECTS, Header::OnPasteEffects)
    EVT_TOOL(ombrelix::HEADER_TOOL_LOCKED, Header::OnLockTool)
    EVT_TOOL(ombrelix::HEADER_TOOL_VISIBLE, Header::OnVisibleTool)
    EVT_COLOURPICKER_CHANGED(ombrelix::HEADER_COLOUR_PICKER, Header::OnColourChanged)
    EVT_PAINT(Header::OnPaint)
    EVT_ERASE_BACKGROUND(Header::OnEraseBackground)
    EVT_CONTEXT_MENU(Header::OnContextMenu)
wxEND_EVENT_TABLE()

namespace {

// A bundle image, or a blank one of the tool size when the bundle is not loaded.
wxBitmap BundleBitmapOrBlank(const char* name)
{
    // Without the bundle each tool still gets a 16x16 white image, so the toolbar can be built
    // either way.
    wxBitmap bitmap = ombrelix::LoadBundleBitmap(name);
    if (bitmap.IsOk())
        return bitmap;
    wxImage blank(16, 16);
    blank.SetRGB(wxRect(0, 0, 16, 16), 255, 255, 255);
    return wxBitmap(blank);
}

// Fill used by OnPaint for a hidden or locked row instead of the layer colour.
const wxColour kGreyedColour(180, 180, 180);

// The layer's name. Under GTK 3 the toolkit answers a font set on any window with a size
// event of the whole top-level window at its next frame, in case the window's best size
// changed: every pane of the main window is laid out and drawn again, several times over,
// for one new row. The header gives its label its size and lays it out itself, so the
// label takes its font as the toolkit applies it, without that.
class NameLabel : public wxStaticText {
public:
    using wxStaticText::wxStaticText;
    // Under GTK 3 only the base class stores the font; the style is then pushed to the native
    // widget and the cached best size dropped, so the header's own layout sees the new text
    // extent. A false from the base call is passed on without touching the widget.
    bool SetFont(const wxFont& font) override
    {
#ifdef __WXGTK3__
        if (!wxWindowBase::SetFont(font))
            return false;
        GTKApplyWidgetStyle(true);
        InvalidateBestSize();
        return true;
#else
        return wxStaticText::SetFont(font);
#endif
    }
};

}

Header::Header(LayerItem* row_, LayerPane* panel_, wxWindow* parent)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE | wxCLIP_CHILDREN, "panel"),
      parentWindow(parent), panel(panel_), list(&panel_->List()), row(row_)
{
    // With no VOManager the name is empty, the row counts as locked and the picker starts from the
    // colour the row already holds.
    ombrelix::VOManager* model = list->layerModel;
    const int objectId = row->objectId;

    // wxST_NO_AUTORESIZE keeps the label from resizing itself on a new name; its width comes from
    // the sizer.
    nameLabel = new NameLabel(this, 0, wxString(), wxDefaultPosition, wxDefaultSize,
                              wxBORDER_NONE | wxST_NO_AUTORESIZE, "staticText");
    SetLayerName(wxString::FromUTF8(model ? model->GetLayerName(objectId) : std::string()));
    nameLabel->SetFont(wxFont(8, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false));

    sizer = new wxBoxSizer(wxHORIZONTAL);
    toolBar = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxSize(-1, 26), wxTB_NODIVIDER | wxCLIP_CHILDREN,
                            "toolbar");

    lockBitmap = BundleBitmapOrBlank("bitmapLock");
    unlockBitmap = BundleBitmapOrBlank("bitmapUnlock");
    hiddenBitmap = BundleBitmapOrBlank("bitmapHidden");
    visibleBitmap = BundleBitmapOrBlank("bitmapVisible");
    // The tool slots are sized from the hidden image.
    toolBar->SetToolBitmapSize(hiddenBitmap.GetSize());

    // The row's colour fields are refreshed from the model before the picker is created from them.
    if (model) {
        const ombrelix::LayerColour c = model->GetLayerColour(objectId);
        row->red = c.red;
        row->green = c.green;
        row->blue = c.blue;
    }
    colourPicker = new wxColourPickerCtrl(this, ombrelix::HEADER_COLOUR_PICKER, wxColour(row->red, row->green, row->blue),
                                          wxDefaultPosition, wxSize(24, 12), 0, wxDefaultValidator, "colourpicker");
    colourPicker->SetToolTip(_("Change color"));

    toolBar->AddSeparator();
    toolBar->AddCheckTool(ombrelix::HEADER_TOOL_VISIBLE, _("visible"), row->hidden ? hiddenBitmap : visibleBitmap);
    // Set before the lock tool is added so its first bitmap matches the flag.
    row->locked = !model || model->IsLayerLocked(objectId);
    toolBar->AddCheckTool(ombrelix::HEADER_TOOL_LOCKED, _("locked"), row->locked ? lockBitmap : unlockBitmap);
    toolBar->SetBackgroundColour(wxColour(192, 192, 192));
    // Realize has to follow the last AddCheckTool; SyncTools then sets both check states from the
    // row's flags.
    toolBar->Realize();
    SyncTools();

    // With 6 px around the 24 px picker and 5 px around the label, the label starts 41 px from the
    // left (6 + 24 + 6 + 5), which OnPaint's strips rely on.
    sizer->Add(colourPicker, 0, wxALL, 6);
    // The name takes the width left, which keeps the tools at the right edge.
    sizer->Add(nameLabel, 1, wxEXPAND | wxALL, 5);
    sizer->Add(toolBar, 0, 0, 0);
    SetSizer(sizer);
    Layout();

    // Mouse events do not travel to parents by default; PassUp lets the label's clicks reach these
    // two handlers and the enter and leave events reach the windows above.
    Bind(wxEVT_LEFT_DOWN, &Header::OnLeftDown, this);
    Bind(wxEVT_LEFT_DCLICK, &Header::OnLeftDClick, this);
    nameLabel->Bind(wxEVT_LEFT_DOWN, &Header::PassUp, this);
    nameLabel->Bind(wxEVT_LEFT_DCLICK, &Header::PassUp, this);
    nameLabel->Bind(wxEVT_ENTER_WINDOW, &Header::PassUp, this);
    nameLabel->Bind(wxEVT_LEAVE_WINDOW, &Header::PassUp, this);
    Bind(wxEVT_ENTER_WINDOW, &Header::PassUp, this);
    Bind(wxEVT_LEAVE_WINDOW, &Header::PassUp, this);
}

Header::~Header() = default;

wxString Header::GetLayerName() const
{
    return nameLabel->GetLabelText();
}

void Header::SetLayerName(const wxString& name)
{
    // Shown as typed: an "&" in a name is no mnemonic.
    nameLabel->SetLabelText(name);
}

void Header::PassUp(wxMouseEvent& event)
{
    // Resuming propagation with no limit and skipping hands the event on to each parent's
    // handlers.
    event.ResumePropagation(wxEVENT_PROPAGATE_MAX);
    event.Skip();
}

// --- Selection ---------------------------------------------------------------------------

void Header::OnLeftDown(wxMouseEvent& event)
{
    // Skipped first so default processing of the click still happens; the list ignores a click on
    // an already selected row.
    event.Skip();
    if (row)
        list->HeaderClicked(*row);
}

void Header::OnLeftDClick(wxMouseEvent& event)
{
    if (!row)
        return;
    list->HeaderClicked(*row);
    // Renaming reuses the menu handler with a synthesized menu event.
    wxCommandEvent rename(wxEVT_MENU, ombrelix::HEADER_MENU_RENAME);
    OnRename(rename);
}

std::unique_ptr<wxMenu> Header::BuildContextMenu() const
{
    auto menu = std::make_unique<wxMenu>();
    if (!row)
        return menu;
    const ombrelix::HeaderMenuState s = list->GetHeaderMenuState(*row);
    menu->Append(ombrelix::HEADER_MENU_RENAME, _("&Rename"));
    menu->Append(ombrelix::HEADER_MENU_REMOVE, _("&Remove"));
    menu->AppendSeparator();
    menu->Append(ombrelix::HEADER_MENU_COPY_EFFECTS, _("&Copy effects"));
    menu->Append(ombrelix::HEADER_MENU_PASTE_EFFECTS, _("&Paste effects"));
    // Entries follow the list's state for this row: a locked layer allows neither rename nor
    // paste, and removal also needs more than one row.
    menu->Enable(ombrelix::HEADER_MENU_RENAME, s.rename);
    menu->Enable(ombrelix::HEADER_MENU_REMOVE, s.remove);
    menu->Enable(ombrelix::HEADER_MENU_COPY_EFFECTS, s.copyEffects);
    menu->Enable(ombrelix::HEADER_MENU_PASTE_EFFECTS, s.pasteEffects);
    return menu;
}

void Header::OnContextMenu(wxContextMenuEvent& event)
{
    // The list refuses the menu while a worker runs, and otherwise selects the row first if
    // needed.
    if (!row || !list->HeaderMenuRequested(*row))
        return;
    wxPoint pos = event.GetPosition();
    // A default position comes from a keyboard request; the menu then opens at the header's
    // centre, e.g. (50, 15) for a 100x30 header.
    if (pos == wxDefaultPosition) {
        const wxSize size = GetSize();
        pos = wxPoint(size.x / 2, size.y / 2);
    } else {
        pos = ScreenToClient(pos);
    }
    std::unique_ptr<wxMenu> menu = BuildContextMenu();
    PopupMenu(menu.get(), pos);
}

// --- Menu entries ------------------------------------------------------------------------

void Header::OnRename(wxCommandEvent&)
{
    if (!row)
        return;
    ombrelix::VOManager* model = list->layerModel;
    // Without its own dialogs the panel lets the list ask through its prompter.
    if (!panel->UsesOwnDialogs()) {
        list->AskRename(*row);
    } else {
        // Over the header, a little to the left and below its top.
        wxTextEntryDialog dialog(parentWindow, wxEmptyString, _("Rename layer"),
                                 wxString::FromUTF8(model ? model->GetLayerName(row->objectId) : std::string()),
                                 wxOK | wxCANCEL);
        // Example: a header at screen (300, 200), 220 px wide, gets a 220x150 dialog at (235,
        // 212).
        const wxPoint at = GetScreenPosition();
        dialog.SetSize(at.x - 65, at.y + 12, GetSize().x, 150);
        // Checked again because events handled while the dialog is modal may have detached the
        // row.
        if (dialog.ShowModal() == wxID_OK && row)
            list->RenameRow(*row, dialog.GetValue().ToStdString(wxConvUTF8));
    }
    if (wxWindow* pane = parentWindow->GetParent())
        pane->SetFocus();
}

void Header::OnRemove(wxCommandEvent&)
{
    // Removal acts on the list's selected layer, which a menu request has already made this row.
    if (row)
        list->RemoveRowAsked();
}

void Header::OnCopyEffects(wxCommandEvent&)
{
    // Copy and paste use the list's selected layer, not this row directly.
    list->CopyEffects();
}

void Header::OnPasteEffects(wxCommandEvent&)
{
    list->PasteEffects();
}

// --- Tools -------------------------------------------------------------------------------

void Header::OnVisibleTool(wxCommandEvent&)
{
    if (!row)
        return;
    // The click becomes a show or hide command; the row may be detached while it runs, hence the
    // second check.
    list->VisibleToolClicked(*row);
    // The tool shows the flags the model reports back, not its own toggle.
    if (row) {
        SyncTools();
        Refresh(false);
    }
}

void Header::OnLockTool(wxCommandEvent&)
{
    if (!row)
        return;
    // Same path as the visible tool: the command may detach the row, and the tools are redrawn
    // from its flags.
    list->LockToolClicked(*row);
    if (row) {
        SyncTools();
        Refresh(false);
    }
}

void Header::SyncTools()
{
    if (!row)
        return;
    // ToggleTool with the row's flags overrides whatever check state the click itself left.
    nameLabel->Freeze();
    toolBar->SetToolNormalBitmap(ombrelix::HEADER_TOOL_VISIBLE, row->hidden ? hiddenBitmap : visibleBitmap);
    toolBar->ToggleTool(ombrelix::HEADER_TOOL_VISIBLE, row->hidden);
    toolBar->SetToolNormalBitmap(ombrelix::HEADER_TOOL_LOCKED, row->locked ? lockBitmap : unlockBitmap);
    toolBar->ToggleTool(ombrelix::HEADER_TOOL_LOCKED, row->locked);
    nameLabel->Thaw();
}

// --- Colour ------------------------------------------------------------------------------

void Header::OnColourChanged(wxColourPickerEvent& event)
{
    if (!row)
        return;
    const wxColour c = event.GetColour();
    // The list selects this row, stores the colour in the layer and announces the change.
    list->ColourPicked(*row, c.Red(), c.Green(), c.Blue());
    Refresh(false);
}

void Header::SetColour(unsigned char red, unsigned char green, unsigned char blue)
{
    const wxColour c(red, green, blue);
    colourPicker->SetColour(c);
    // The synthesized event goes through this window's handlers, so OnColourChanged runs exactly
    // as for a pick in the control.
    wxColourPickerEvent event(colourPicker, ombrelix::HEADER_COLOUR_PICKER, c);
    ProcessWindowEvent(event);
}

// --- Painting ----------------------------------------------------------------------------

void Header::OnPaint(wxPaintEvent&)
{
    // The paint DC is created before the early return, as wx expects in every paint handler.
    wxPaintDC dc(this);
    if (!row)
        return;
    wxColour colour = kGreyedColour;
    // Hidden or locked rows are grey; otherwise the model's colour wins over the row's copy.
    if (!row->hidden && !row->locked) {
        if (ombrelix::VOManager* model = list->layerModel) {
            const ombrelix::LayerColour c = model->GetLayerColour(row->objectId);
            colour = wxColour(c.red, c.green, c.blue);
        } else {
            colour = wxColour(row->red, row->green, row->blue);
        }
    }
    // Only a selected row shows its colour; other rows are white.
    const wxColour fill = row->selected ? colour : *wxWHITE;
    // Set only when different, so a paint does not restyle the children every time.
    if (nameLabel->GetBackgroundColour() != fill)
        nameLabel->SetBackgroundColour(fill);
    if (toolBar->GetBackgroundColour() != fill)
        toolBar->SetBackgroundColour(fill);
    dc.SetPen(wxPen(fill, 1, wxPENSTYLE_SOLID));
    dc.SetBrush(wxBrush(fill, wxBRUSHSTYLE_SOLID));

    // A dirty row, for example after a flag change, gets its tools resynced before drawing.
    if (row->dirty)
        SyncTools();

    const wxSize label = nameLabel->GetSize();
    const wxSize header = GetClientSize();
    // Four strips fill the margins: 5 px on top, the 41 px left of the label, 10 px right of it
    // and 5 px below it.
    dc.DrawRectangle(0, 0, header.x, 5);
    dc.DrawRectangle(0, 0, 41, header.y);
    dc.DrawRectangle(label.x + 41, 0, 10, header.y);
    dc.DrawRectangle(0, label.y + 5, header.x, 5);
    // The black outline spans (5, 5) to (31, 19), one pixel around the picker's requested 24x12 at
    // (6, 6).
    if (row->selected) {
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(5, 5, 26, 14);
    }
    // Cleared only after drawing, so each change resyncs the tools once.
    row->dirty = false;
}
