/*
 * Builds the player panel and relays its controls. One wxAuiManager (panelManager) on this panel
 * docks a fixed top video bar holding the frame buttons and seek strip, a left notebook with
 * Tools, Effects and Layer info pages, and the Player as the centre pane. A second manager
 * (toolsManager) docks the tool option panes inside a scrolled area of the Tools page. Slider and
 * check box handlers write into the Player and mirror display state to the host through
 * CheckViewItem, while layer-info edits and effect settings go to the host as FrameCommandData
 * through SendCommand. With no host set (null), SendCommand and CheckViewItem do nothing, and the
 * pages start disabled until EnablePanels(true).
 */
#include "player/PlayerContainer.h"

#include <wx/intl.h>
#include <wx/textdlg.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/tooltip.h>

#include <algorithm>
#include <cstdio>

#include "player/PageWheel.h"
#include "player/PanelImage.h"
#include "player/Player.h"
#include "player/PlayerArt.h"
#include "player/PlayerHost.h"
#include "player/Strip.h"
#include "player/ZoomTable.h"
#include "project/Prompter.h"

using namespace ombrelix;

// All frame, tool and edit buttons go to the single OnCommand handler. The tracking choice is
// bound as a slider event. The update-UI range covers every ID numerically between ID_TOOL_BRUSH
// and ID_BUTTON_LAST.
wxBEGIN_EVENT_TABLE(PlayerContainer, wxPanel)
    EVT_PAINT(PlayerContainer::OnPaintDefault)
    EVT_SIZE(PlayerContainer::OnSizeNothing)
    EVT_SLIDER(ID_SLIDER_VERTEX_RANGE, PlayerContainer::OnVertexRangeSlider)
    EVT_SLIDER(ID_SLIDER_VERTEX, PlayerContainer::OnVertexSlider)
    EVT_SLIDER(ID_SLIDER_BRUSH, PlayerContainer::OnBrushSlider)
    EVT_SLIDER(ID_SLIDER_ZOOM, PlayerContainer::OnZoomSlider)
    EVT_SLIDER(ID_SLIDER_SURFACE, PlayerContainer::OnSurfaceSlider)
    EVT_SLIDER(ID_SLIDER_CONTOUR, PlayerContainer::OnContourSlider)
    EVT_SLIDER(ID_SLIDER_SENSITIVITY, PlayerContainer::OnSensitivitySlider)
    EVT_SLIDER(ID_SLIDER_SCISSORS, PlayerContainer::OnScissorsRangeSlider)
    EVT_SLIDER(ID_CHOICE_TRACKING, PlayerContainer::OnTrackingChoice)
    EVT_CHECKBOX(ID_CHECK_SURFACE, PlayerContainer::OnDisplayCheckBox)
    EVT_CHECKBOX(ID_CHECK_CONTOUR, PlayerContainer::OnDisplayCheckBox)
    EVT_CHECKBOX(ID_CHECK_VERTEX, PlayerContainer::OnDisplayCheckBox)
    EVT_CHECKBOX(ID_CHECK_ZOOM, PlayerContainer::OnZoomCheckBox)
    EVT_BUTTON(ID_BUTTON_PREVIOUS, PlayerContainer::OnCommand)
    EVT_BUTTON(ID_BUTTON_FIRST, PlayerContainer::OnCommand)
    EVT_BUTTON(ID_BUTTON_NEXT, PlayerContainer::OnCommand)
    EVT_BUTTON(ID_BUTTON_LAST, PlayerContainer::OnCommand)
    EVT_BUTTON(ID_BUTTON_PLAY, PlayerContainer::OnCommand)
    EVT_BUTTON(ID_BUTTON_TRACK, PlayerContainer::OnCommand)
    EVT_BUTTON(ID_BUTTON_TRACK_ONE, PlayerContainer::OnCommand)
    EVT_BUTTON(ID_BUTTON_SIMPLIFY, PlayerContainer::OnCommand)
    EVT_BUTTON(ID_BUTTON_DILATE, PlayerContainer::OnCommand)
    EVT_BUTTON(ID_BUTTON_ERODE, PlayerContainer::OnCommand)
    EVT_BUTTON(ID_BUTTON_THUMBNAIL, PlayerContainer::OnCommand)
    EVT_TOGGLEBUTTON(ID_TOOL_BRUSH, PlayerContainer::OnCommand)
    EVT_TOGGLEBUTTON(ID_TOOL_VERTEX, PlayerContainer::OnCommand)
    EVT_TOGGLEBUTTON(ID_TOOL_SCISSORS, PlayerContainer::OnCommand)
    EVT_TOGGLEBUTTON(ID_TOOL_MOVE_RESIZE, PlayerContainer::OnCommand)
    EVT_TOGGLEBUTTON(ID_TOOL_MAGIC_WAND, PlayerContainer::OnCommand)
    EVT_TOGGLEBUTTON(ID_TOOL_ROTATION, PlayerContainer::OnCommand)
    EVT_TOGGLEBUTTON(ID_TOOL_RECTANGLE, PlayerContainer::OnCommand)
    EVT_TOGGLEBUTTON(ID_TOOL_ELLIPSE, PlayerContainer::OnCommand)
    EVT_AUINOTEBOOK_PAGE_CHANGED(ID_NOTEBOOK, PlayerContainer::OnNotebookPageChanged)
    EVT_LEFT_DOWN(PlayerContainer::OnLeftDown)
    EVT_UPDATE_UI_RANGE(ID_TOOL_BRUSH, ID_BUTTON_LAST, PlayerContainer::OnUpdateUI)
wxEND_EVENT_TABLE()

namespace {

// Borderless child panel used for every docked pane. wxNullColour resets the background to the
// default, so it follows the parent's look.
wxPanel* OptionPanel(wxWindow* parent, const wxSize& size)
{
    auto* panel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, size, wxTAB_TRAVERSAL | wxBORDER_NONE);
    panel->SetBackgroundColour(wxNullColour);
    return panel;
}

// Decimal text shown as a slider's value label.
wxString Number(int value)
{
    return wxString::Format("%d", value);
}

// Settings shared by the seven tool panes: a toolbar pane that docks only on the left of the tools
// area, with no caption, border or close button.
wxAuiPaneInfo ToolPane(const wxString& name)
{
    return wxAuiPaneInfo()
        .Name(name)
        .ToolbarPane()
        .Left()
        .LeftDockable(true)
        .RightDockable(false)
        .TopDockable(false)
        .BottomDockable(false)
        .CaptionVisible(false)
        .PaneBorder(false)
        .CloseButton(false);
}

}

// Every control is created before any pane is added to the managers. The Player's display defaults
// are then set to match the controls' starting values, and the constructor ends with the pages
// disabled. makeEffectsPage may be empty or may return null; a blank panel is used in either case.
PlayerContainer::PlayerContainer(wxWindow* parent, std::function<wxWindow*(PlayerContainer*)> makeEffectsPage)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, "panel"),
      toolsManager(nullptr, wxAUI_MGR_DEFAULT),
      panelManager(nullptr, wxAUI_MGR_DEFAULT)
{
    // Only the panel manager is attached here. The tools manager is attached to toolsArea later,
    // after the notebook holds its pages.
    panelManager.SetManagedWindow(this);
    SetBackgroundColour(wxNullColour);

    // Pages of the notebook.
    const wxSize pageSize = ConvertPixelsToDialog(wxSize(400, 450));
    // The tools page scrolls when the window is too low for its panes (at 1024 x 700
    // they would be drawn over each other); its panes dock in an area inside it.
    auto* toolsScroller = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, pageSize,
                                               wxTAB_TRAVERSAL | wxBORDER_NONE | wxVSCROLL);
    toolsScroller->SetBackgroundColour(wxNullColour);
    // toolsPage is the scroller itself, so the notebook holds the scroller and the wheel scrolls
    // it.
    toolsPage = toolsScroller;
    // This is only a starting size; the minimum size is set later from the heights of the panes it
    // holds.
    toolsArea = new wxPanel(toolsPage, wxID_ANY, wxDefaultPosition, wxSize(240, 490), wxTAB_TRAVERSAL | wxBORDER_NONE);
    toolsArea->SetBackgroundColour(wxNullColour);
    layerInfoPage = new wxPanel(this, wxID_ANY, wxDefaultPosition, pageSize, wxTAB_TRAVERSAL | wxBORDER_NONE);
    layerInfoPage->SetBackgroundColour(wxNullColour);
    if (makeEffectsPage)
        effectsPage = makeEffectsPage(this);
    // This check covers both an empty factory and a factory that returned null.
    if (!effectsPage) {
        auto* page = new wxPanel(this, wxID_ANY, wxPoint(0, 0));
        page->SetBackgroundColour(wxNullColour);
        effectsPage = page;
    }
    toolsPage->SetToolTip(_("Draw, select, track, edit objects\nOne object per frame/layer"));
    layerInfoPage->SetToolTip(_("Special stuff for clickable videos"));
    effectsPage->SetToolTip(_("Choose the effects applied to the objects"));

    // The parent's width before it is shown may be anything, 0 included; sizes below come
    // out at least one pixel wide.
    const int W = std::max(parent ? parent->GetClientSize().GetWidth() : 800, 264);

    displayPanel = OptionPanel(toolsArea, wxSize(220, 156));
    // The video bar spans the parent width less a margin; because W is at least 264, it is at
    // least 256 wide.
    videoBarPanel = OptionPanel(this, wxSize(W - 8, 80));
    brushPanel = OptionPanel(toolsArea, wxSize(220, 48));
    vertexRangePanel = OptionPanel(toolsArea, wxSize(220, 48));
    wandPanel = OptionPanel(toolsArea, wxSize(220, 48));
    scissorsPanel = OptionPanel(toolsArea, wxSize(220, 48));
    editionPanel = OptionPanel(toolsArea, wxSize(245, 140));
    trackingPanel = OptionPanel(toolsArea, wxSize(245, 108));

    // T is the tools area's client width at this point. It sizes every static box and the tracking
    // choice.
    const int T = toolsArea->GetClientSize().GetWidth();

    // Tracking pane.
    trackBox = new wxStaticBox(trackingPanel, wxID_ANY, _("Track"), wxPoint(2, 0), wxSize(T, 106));
    // The array length must be kLabelCount. The value the choice reports is stored unchanged as
    // the Player's tracking mode.
    const wxString methods[MyChoiceSlider::kLabelCount] = {_("Target"), _("Deformable"), _("Rigid"), _("Affine")};
    trackingChoice = new MyChoiceSlider(trackingPanel, methods, wxPoint(12, 68), wxSize(T - 20, -1), false);
    // Tooltips now stay up for 20000 ms so the long tracking help can be read. This is a global
    // setting for all tooltips, not just this one.
    wxToolTip::SetAutoPop(20000);
    trackingChoice->SetToolTip(
        _("Tracking method used:\n- Target: The mask doesn't change.\n- Deformable: The mask adapts to the tracked "
          "shape.\n- Rigid: The mask can translate and rotate.\n- Affine: The mask can translate, rotate, zoom in "
          "or out."));
    // Two bitmaps, one per toggle state, for starting and stopping continuous tracking.
    trackButton = new MyBitmapFastToggleButton(trackingPanel, ID_BUTTON_TRACK, LoadPanelBitmap("bitmapButtonTrack"),
                                               LoadPanelBitmap("bitmapButtonTrackStop"), wxPoint(14, 20),
                                               wxSize(110, 36));
    trackButton->SetToolTip(_("Continuous tracking"));
    trackOneButton = new MyBitmapButton(trackingPanel, ID_BUTTON_TRACK_ONE,
                                        LoadPanelBitmap("bitmapButtonTrackOneFrame"), wxPoint(124, 20),
                                        wxSize(110, 36));
    trackOneButton->SetToolTip(_("One frame tracking (T)"));

    // Edition pane.
    editionBox = new wxStaticBox(editionPanel, wxID_ANY, _("Select"), wxPoint(2, 0), wxSize(T, 138));
    // Places the eight tool toggles in a 4 x 2 grid of 55 x 36 cells from (14, 20); for example,
    // col 2, row 1 lands at (124, 56).
    auto tool = [&](wxWindowID id, const char* bitmap, int col, int row, const wxString& tip) {
        auto* b = new MyBitmapToggleButton(editionPanel, id, LoadPanelBitmap(bitmap),
                                           wxPoint(14 + 55 * col, 20 + 36 * row), wxSize(55, 36));
        b->SetToolTip(tip);
        return b;
    };
    brushButton = tool(ID_TOOL_BRUSH, "bitmapButtonBrush", 0, 0, _("Brush (left click) / Eraser (right click) (B)"));
    // The brush starts pressed, matching the brush radius given to the Player below and the brush
    // pane shown at the end.
    brushButton->SetValue(true);
    vertexButton = tool(ID_TOOL_VERTEX, "bitmapButtonVertex", 1, 0,
                        _("Draw or edit a mask with its vertices (try Shift, Control, left click, right click) (V)"));
    scissorsButton = tool(ID_TOOL_SCISSORS, "bitmapButtonScissors", 2, 0, _("Smart scissors (try Shift and right click)"));
    wandButton = tool(ID_TOOL_MAGIC_WAND, "bitmapButtonMagicWand", 3, 0,
                      _("Capture (left click) / Release (right click) contrasted regions. Try dragging the mouse (W)"));
    rectangleButton = tool(ID_TOOL_RECTANGLE, "bitmapButtonNewSquare", 0, 1,
                           _("Draw rectangles (try Shift for squares). Right mouse button to erase (R)"));
    ellipseButton = tool(ID_TOOL_ELLIPSE, "bitmapButtonNewCircle", 1, 1,
                         _("Draw ellipses (try Shift for circles). Right mouse button to erase (C)"));
    rotationButton = tool(ID_TOOL_ROTATION, "bitmapButtonRotation", 2, 1, _("Rotate mask"));
    moveResizeButton = tool(ID_TOOL_MOVE_RESIZE, "bitmapButtonMoveResize", 3, 1, _("Move / Resize mask (M)"));
    // Plain button maker taking its parent as an argument. It is shared by the edition pane, the
    // video bar and the layer info page.
    auto button = [&](wxWindow* parentPanel, wxWindowID id, const char* bitmap, const wxPoint& pos,
                      const wxSize& size, const wxString& tip) {
        auto* b = new MyBitmapButton(parentPanel, id, LoadPanelBitmap(bitmap), pos, size);
        b->SetToolTip(tip);
        return b;
    };
    dilateButton = button(editionPanel, ID_BUTTON_DILATE, "bitmapButtonDilation", wxPoint(14, 92), wxSize(55, 36),
                          _("Dilate mask (D)"));
    erodeButton = button(editionPanel, ID_BUTTON_ERODE, "bitmapButtonErosion", wxPoint(69, 92), wxSize(55, 36),
                         _("Erode mask (E)"));
    simplifyButton = button(editionPanel, ID_BUTTON_SIMPLIFY, "bitmapButtonSimplify", wxPoint(124, 92),
                            wxSize(55, 36), _("Simplify mask (S)"));
    const wxString levels[] = {"1", "2", "3", "4", "5"};
    // Five simplification levels; selection 0 is level "1".
    simplifyChoice = new wxChoice(editionPanel, ID_CHOICE_SIMPLIFY, wxPoint(180, 101), wxDefaultSize, 5, levels);
    simplifyChoice->SetSelection(0);
    simplifyChoice->SetToolTip(_("Simplification level"));

    // Video bar.
    firstButton = button(videoBarPanel, ID_BUTTON_FIRST, "bitmapButtonFirstFrame", wxPoint(4, 4), wxSize(50, 36),
                         _("First frame (Home)"));
    previousButton = button(videoBarPanel, ID_BUTTON_PREVIOUS, "bitmapButtonPreviousFrame", wxPoint(54, 4),
                            wxSize(50, 36), _("Previous frame (left arrow)"));
    playButton = new MyBitmapFastToggleButton(videoBarPanel, ID_BUTTON_PLAY, LoadPanelBitmap("bitmapButtonPlay"),
                                              LoadPanelBitmap("bitmapButtonPause"), wxPoint(104, 4), wxSize(50, 36));
    playButton->SetToolTip(_("Play / Pause (space)"));
    nextButton = button(videoBarPanel, ID_BUTTON_NEXT, "bitmapButtonNextFrame", wxPoint(154, 4), wxSize(50, 36),
                        _("Next frame (right arrow)"));
    lastButton = button(videoBarPanel, ID_BUTTON_LAST, "bitmapButtonLastFrame", wxPoint(204, 4), wxSize(50, 36),
                        _("Last frame (End)"));

    // Display pane.
    displayBox = new wxStaticBox(displayPanel, wxID_ANY, _("Display"), wxPoint(2, 0), wxSize(T, 154));
    const wxString zoomTip = _("Try Ctrl + Drag mouse or Ctrl + mouse wheel");
    // The zoom slider's value is an index into the zoom table, from 0 to kZoomCount - 1. It starts
    // at kZoomIndexOne with the label x1.
    zoomSlider = AddSlider(displayPanel, ID_SLIDER_ZOOM, _(" Zoom "), zoomTip, 26, 21, kZoomIndexOne, 0,
                           kZoomCount - 1, "x1");
    // Each check box sits at x 220, just right of its slider (70 + 150), on the same row as the
    // slider. Rows are 32 pixels apart.
    zoomCheck = new wxCheckBox(displayPanel, ID_CHECK_ZOOM, wxEmptyString, wxPoint(220, 29));
    surfaceSlider = AddSlider(displayPanel, ID_SLIDER_SURFACE, _(" Surface "), _("Transparency of the mask surface"),
                              58, 53, 50, 0, 100, Number(50));
    surfaceCheck = new wxCheckBox(displayPanel, ID_CHECK_SURFACE, wxEmptyString, wxPoint(220, 61));
    // Surface and contour start checked while vertex and zoom start unchecked, matching the Player
    // flags set below.
    surfaceCheck->SetValue(true);
    contourSlider = AddSlider(displayPanel, ID_SLIDER_CONTOUR, _(" Contour "), _("Thickness of the mask contour"), 90,
                              85, 1, 1, 10, Number(1));
    contourCheck = new wxCheckBox(displayPanel, ID_CHECK_CONTOUR, wxEmptyString, wxPoint(220, 93));
    contourCheck->SetValue(true);
    vertexSlider = AddSlider(displayPanel, ID_SLIDER_VERTEX, _(" Vertex "), _("Radius of the mask vertices"), 122,
                             117, 3, 0, 9, Number(3));
    vertexCheck = new wxCheckBox(displayPanel, ID_CHECK_VERTEX, wxEmptyString, wxPoint(220, 125));

    // Tool parameter panes.
    brushSlider = AddSlider(brushPanel, ID_SLIDER_BRUSH, _(" Brush size "), _("Brush radius"), 16, 11, 7, 0, 30,
                            Number(7));
    // Each arrow-key step moves the brush radius by 2.
    brushSlider->SetLineSize(2);
    vertexRangeSlider = AddSlider(vertexRangePanel, ID_SLIDER_VERTEX_RANGE, _(" Range "),
                                  _("Radius of action of the tool in relation to existing vertices"), 16, 11, 20, 2,
                                  100, Number(20));
    sensitivitySlider = AddSlider(wandPanel, ID_SLIDER_SENSITIVITY, _(" Sensitivity "),
                                  _("The lower the sensitivity is, the more homogeneous the selection is"), 16, 11, 30,
                                  1, 255, Number(30));
    scissorsSlider = AddSlider(scissorsPanel, ID_SLIDER_SCISSORS, _(" Range "),
                               _("Radius of action of the scissors in relation to image contours"), 16, 11, 10, 1, 40,
                               Number(10));

    // Layer info page.
    const wxString labels[3] = {_(" Name "), _(" Descript. "), _(" URL ")};
    // Addresses of the member pointers, so the loop stores each new field into nameField,
    // descriptionField or urlField.
    wxTextCtrl** fields[3] = {&nameField, &descriptionField, &urlField};
    const wxWindowID fieldIds[3] = {ID_FIELD_NAME, ID_FIELD_DESCRIPTION, ID_FIELD_URL};
    for (int i = 0; i < 3; ++i) {
        // Rows are 32 pixels apart, with each label 2 pixels below its field. For i = 0, the label
        // y is int(19.2 - 17 + 3) = 5 and the field y is 3; for i = 1, they are 37 and 35.
        const int labelY = static_cast<int>((i + 0.6) * 32 - 17 + 3);
        const int fieldY = static_cast<int>((i + 0.6) * 32 - 17 + 1);
        infoLabels[i] = new wxStaticText(layerInfoPage, wxID_ANY, labels[i], wxPoint(0, labelY), wxDefaultSize,
                                         wxALIGN_RIGHT);
        auto* field = new wxTextCtrl(layerInfoPage, fieldIds[i], wxEmptyString, wxPoint(60, fieldY), wxDefaultSize,
                                     wxTE_READONLY | wxTE_WORDWRAP);
        field->SetFont(wxFont(8, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
        field->SetBackgroundColour(*wxWHITE);
        field->SetSize(180, 20);
        // A click on a field is pushed up the parent chain to this panel's EVT_LEFT_DOWN handler,
        // which opens the edit prompt.
        field->Bind(wxEVT_LEFT_DOWN, &PlayerContainer::PropagateFieldClick, this);
        *fields[i] = field;
    }
    thumbnailPanel = new PanelImage(layerInfoPage, wxPoint(10, 98), wxSize(230, 230));
    thumbnailButton = button(layerInfoPage, ID_BUTTON_THUMBNAIL, "bitmapButtonUpdateThumbnail", wxPoint(200, 330),
                             wxDefaultSize, _("Change layer thumbnail"));

    // Seek strip.
    strip = new Strip(videoBarPanel, wxPoint(260, 4), wxSize(W - 16, 35));
    // The returned width is taken as the tools content width. It sets the tools area's minimum
    // width and feeds the notebook width below.
    const int contentWidth = ArrangeByText();
    // The bar is laid out first so that its best height, read on the next line, reflects the
    // buttons and strip.
    LayoutVideoBar(W);
    // The bar is at least 43 high, or taller if its sizer asks for more.
    const int barHeight = std::max(43, videoBarPanel->GetBestSize().GetHeight());

    // Equal minimum and maximum sizes keep the video bar from being shrunk or stretched. It can
    // dock only at the top or bottom, and cannot float.
    panelManager.AddPane(videoBarPanel, wxAuiPaneInfo()
                                            .Name("videoTB")
                                            .ToolbarPane()
                                            .Top()
                                            .Row(0)
                                            .CloseButton(false)
                                            .PaneBorder(false)
                                            .LeftDockable(false)
                                            .RightDockable(false)
                                            .TopDockable(true)
                                            .BottomDockable(true)
                                            .CaptionVisible(false)
                                            .Gripper(false)
                                            .Resizable(false)
                                            .MinSize(W - 16, barHeight)
                                            .MaxSize(W - 16, barHeight)
                                            .Floatable(false));

    // The notebook is created at this panel's bottom-right corner with a starting size; the
    // manager places and sizes it once it is added as a pane.
    notebook = new wxAuiNotebook(this, ID_NOTEBOOK, wxPoint(GetClientSize().GetWidth(), GetClientSize().GetHeight()),
                                 wxSize(430, 200), wxAUI_NB_TAB_EXTERNAL_MOVE | wxBORDER_NONE);
    notebook->AddPage(toolsPage, _("Tools"), false, LoadPanelBitmap("bitmapTools"));
    notebook->AddPage(effectsPage, _("Effects"), false, LoadPanelBitmap("bitmapEffects"));
    notebook->AddPage(layerInfoPage, _("Layer info"), false, LoadPanelBitmap("bitmapLayerInfo"));
    notebook->SetBackgroundColour(wxNullColour);
    // The tool panes are laid out inside toolsArea, not in the scrolled page around it.
    toolsManager.SetManagedWindow(toolsArea);
    // As high as its three panes and one tool's parameters; the page scrolls over it when
    // it is lower.
    int toolHeight = 0;
    // Only one tool parameter pane shows at a time, so the tallest of the four is counted once;
    // all four are created 48 high.
    for (wxWindow* pane : {brushPanel, vertexRangePanel, wandPanel, scissorsPanel})
        toolHeight = std::max(toolHeight, pane->GetSize().GetHeight());
    // With the sizes given at creation this is 108 + 140 + 156 + 48 + 32 (four 8-pixel gaps) =
    // 484.
    const int toolsHeight = trackingPanel->GetSize().GetHeight() + editionPanel->GetSize().GetHeight() +
                            displayPanel->GetSize().GetHeight() + toolHeight + 4 * 8;
    // The minimum size makes the box sizer report this height, so the scroller scrolls whenever
    // the page is lower.
    toolsArea->SetMinSize(wxSize(contentWidth, toolsHeight));
    auto* toolsColumn = new wxBoxSizer(wxVERTICAL);
    toolsColumn->Add(toolsArea, 1, wxEXPAND);
    toolsPage->SetSizer(toolsColumn);
    // Vertical scrolling only, in steps of 8 pixels.
    toolsScroller->SetScrollRate(0, 8);
    // As wide as the widest page asks (the effects page holds a list and its controls),
    // with room for the tools page's scroll bar, and wide enough for every tab.
    const int scrollBar = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
    // Notebook width is the largest of four values: 245; the effects page's best width; the tools
    // content plus 8 and the scroll bar width, where a negative metric counts as 0; and the width
    // of the tab strip.
    const int E = std::max({245, effectsPage->GetBestSize().GetWidth(), contentWidth + 8 + std::max(0, scrollBar),
                            TabStripWidth()});
    // With toolsHeight 484 this is 508 plus the tab height, above the 470 floor.
    const int H = std::max(470, toolsHeight + notebook->GetTabCtrlHeight() + 24);
    // Equal minimum and maximum widths fix the pane at E + 14, while a height of -1 leaves the
    // height free.
    panelManager.AddPane(notebook, wxAuiPaneInfo()
                                       .Name(_("Object Edition"))
                                       .Caption(_("Object Edition"))
                                       .Left()
                                       .Row(1)
                                       .Position(0)
                                       .PinButton(true)
                                       .LeftDockable(true)
                                       .RightDockable(true)
                                       .TopDockable(false)
                                       .BottomDockable(false)
                                       .PaneBorder(false)
                                       .CloseButton(false)
                                       .BestSize(E + 10, H)
                                       .Floatable(true)
                                       // Any height: the pages scroll when they are lower.
                                       .MinSize(E + 14, -1)
                                       .MaxSize(E + 14, -1)
                                       .FloatingSize(E + 14, H)
                                       .CaptionVisible(true)
                                       .Resizable(false));
    // Each tool pane is docked on the left of toolsArea, in the order added.
    toolsManager.AddPane(trackingPanel, ToolPane("trackingModeTB"));
    toolsManager.AddPane(editionPanel, ToolPane("editionTB"));
    toolsManager.AddPane(displayPanel, ToolPane("genericTB"));
    toolsManager.AddPane(brushPanel, ToolPane("brushTB"));
    toolsManager.AddPane(vertexRangePanel, ToolPane("vertexTB"));
    toolsManager.AddPane(wandPanel, ToolPane("wandTB"));
    toolsManager.AddPane(scissorsPanel, ToolPane("scissorsTB"));

    player = new Player(this, wxPoint(0, 0));
    panelManager.AddPane(player, wxAuiPaneInfo().Name("player").Caption("Player").Row(1).Position(1).CenterPane());

    // These defaults match the controls' starting state: surface and contour checked, vertex and
    // zoom unchecked, brush slider 7 and surface slider 50.
    player->SetSurfaceOn(true);
    player->SetContourOn(true);
    player->SetVertexOn(false);
    player->SetZoomOn(false);
    player->SetBrushRadius(7);
    player->SetAlpha(50);
    player->SetMarginStyle();
    player->Show();

    toolsManager.Update();
    // The brush is the tool pressed at start: its size pane shows with it.
    ShowChosenToolPane();
    // The panel manager is updated after the tools manager so the whole layout settles last.
    panelManager.Update();
    // The Player and the notebook itself stay enabled; only the pages and the video bar are
    // disabled.
    EnablePanels(false);
}

// wxAuiManager needs UnInit before its managed window is destroyed. Both managers are released
// here, the panel manager first.
PlayerContainer::~PlayerContainer()
{
    panelManager.UnInit();
    toolsManager.UnInit();
}

// Adds a right-aligned caption at (10, labelY) and a 150-wide slider at (70, sliderY) that shows
// text as its value label. The caption and slider share the tooltip, and the pair is recorded in
// sliderCaptions.
MySlider* PlayerContainer::AddSlider(wxWindow* parent, wxWindowID id, const wxString& label, const wxString& tip,
                                     int labelY, int sliderY, int value, int minV, int maxV, const wxString& text)
{
    auto* caption = new wxStaticText(parent, wxID_ANY, label, wxPoint(10, labelY), wxDefaultSize, wxALIGN_RIGHT);
    caption->SetToolTip(tip);
    auto* slider = new MySlider(parent, id, value, minV, maxV, wxPoint(70, sliderY), wxSize(150, 25), false,
                                wxSL_HORIZONTAL | wxSL_AUTOTICKS | wxSL_TOP);
    slider->SetToolTip(tip);
    slider->SetValueText(text);
    sliderCaptions.emplace_back(caption, slider);
    return slider;
}

// Passes the host on to the Player and the strip when they exist. Passing null clears the link,
// which makes SendCommand and CheckViewItem do nothing.
void PlayerContainer::SetMainFrame(PlayerHost* host)
{
    mainFrame = host;
    if (player)
        player->SetMainFrame(host);
    if (strip)
        strip->SetMainFrame(host);
}

// The layer panel is also read by SetFrame for the range of visible frames.
void PlayerContainer::SetLayerPanel(LayerPanelLink* panel)
{
    layerPanel = panel;
    if (player)
        player->SetLayerSelection(panel);
}

// Keeps the host's item for a display option in step with its check box; without a host it does
// nothing.
void PlayerContainer::CheckViewItem(int id, bool checked)
{
    if (mainFrame)
        mainFrame->CheckViewItem(id, checked);
}

// Each update-UI event in the ID range asks the host to refresh its menus and status; Skip then
// lets other handlers see the event.
void PlayerContainer::OnUpdateUI(wxUpdateUIEvent& event)
{
    if (mainFrame)
        mainFrame->UpdateMenusAndStatus();
    event.Skip();
}

// --- Option controls ----------------------------------------------------------------------

void PlayerContainer::OnVertexRangeSlider(wxCommandEvent&)
{
    // Range-type sliders write straight into the Player's settings. The value label still updates
    // when there is no Player.
    const int value = vertexRangeSlider->GetValue();
    if (player)
        player->settings.vertexHotRadius = value;
    vertexRangeSlider->SetValueText(Number(value));
}

void PlayerContainer::OnBrushSlider(wxCommandEvent&)
{
    const int value = brushSlider->GetValue();
    brushSlider->SetValueText(Number(value));
    if (player)
        player->SetBrushRadius(value);
}

void PlayerContainer::OnSurfaceSlider(wxCommandEvent&)
{
    const int value = surfaceSlider->GetValue();
    surfaceSlider->SetValueText(Number(value));
    // The slider label updates even with no Player, but the Player and the check boxes are touched
    // only when one exists.
    if (!player)
        return;
    player->SetAlpha(value);
    // Moving the surface slider also turns the surface on, and ticks both the check box and the
    // host's item.
    player->SetSurfaceOn(true);
    CheckViewItem(ID_CHECK_SURFACE, true);
    surfaceCheck->SetValue(true);
}

void PlayerContainer::OnContourSlider(wxCommandEvent&)
{
    const int value = contourSlider->GetValue();
    contourSlider->SetValueText(Number(value));
    if (!player)
        return;
    player->SetContourWidth(value);
    player->SetContourOn(true);
    CheckViewItem(ID_CHECK_CONTOUR, true);
    contourCheck->SetValue(true);
}

void PlayerContainer::OnVertexSlider(wxCommandEvent&)
{
    const int value = vertexSlider->GetValue();
    // The radius itself, as at construction and as the project stores it.
    vertexSlider->SetValueText(Number(value));
    if (!player)
        return;
    player->SetVertexRadius(value);
    // Moving the vertex slider turns vertices on, even though they start off.
    player->SetVertexOn(true);
    CheckViewItem(ID_CHECK_VERTEX, true);
    vertexCheck->SetValue(true);
}

void PlayerContainer::OnZoomSlider(wxCommandEvent&)
{
    // Unlike the other sliders, this returns before the label is updated when there is no Player.
    if (!player)
        return;
    const int value = zoomSlider->GetValue();
    player->SetZoomIndex(value);
    // ZoomValueText turns the table index into the label shown beside the slider.
    zoomSlider->SetValueText(wxString::FromUTF8(ZoomValueText(value)));
    player->SetZoomOn(true);
    CheckViewItem(ID_CHECK_ZOOM, true);
    zoomCheck->SetValue(true);
}

void PlayerContainer::OnSensitivitySlider(wxCommandEvent&)
{
    const int value = sensitivitySlider->GetValue();
    if (player)
        player->settings.wandSensitivity = value;
    sensitivitySlider->SetValueText(Number(value));
}

void PlayerContainer::OnScissorsRangeSlider(wxCommandEvent&)
{
    const int value = scissorsSlider->GetValue();
    if (player)
        player->settings.scissorsRadius = value;
    scissorsSlider->SetValueText(Number(value));
}

void PlayerContainer::OnTrackingChoice(wxCommandEvent&)
{
    const int value = trackingChoice->GetValue();
    trackingChoice->SetValue(value);
    if (!player)
        return;
    // The chosen mode is stored and trackingFirstStep is set, so the Player treats its next
    // tracking step as a first step.
    player->settings.trackingMode = value;
    player->trackingFirstStep = true;
    player->Refresh(false);
}

// One handler serves all three display boxes: it re-reads every box rather than only the changed
// one, and it requires player to be set.
void PlayerContainer::OnDisplayCheckBox(wxCommandEvent&)
{
    player->SetSurfaceOn(surfaceCheck->GetValue());
    player->SetContourOn(contourCheck->GetValue());
    player->SetVertexOn(vertexCheck->GetValue());
    CheckViewItem(ID_CHECK_SURFACE, surfaceCheck->GetValue());
    CheckViewItem(ID_CHECK_CONTOUR, contourCheck->GetValue());
    CheckViewItem(ID_CHECK_VERTEX, vertexCheck->GetValue());
}

// Requires player to be set; the zoom box switches zoom on or off without changing the zoom index.
void PlayerContainer::OnZoomCheckBox(wxCommandEvent&)
{
    player->SetZoomOn(zoomCheck->GetValue());
    CheckViewItem(ID_CHECK_ZOOM, zoomCheck->GetValue());
}

void PlayerContainer::OnNotebookPageChanged(wxAuiNotebookEvent& event)
{
    // Changes with no previous page (-1), as when the first page is added, are ignored.
    if (event.GetOldSelection() == -1)
        return;
    const int page = event.GetSelection();
    // The Tools page selects display mode 0 and the Effects page mode 2. The Layer info page keeps
    // the current mode, but the Player is still redrawn.
    if (page == 0)
        player->SetDisplayMode(0);
    else if (page == 1)
        player->SetDisplayMode(2);
    player->Refresh(false);
}

// Moves the zoom slider by delta and runs the slider handler with an empty event, so the Player,
// the label and the check boxes update as they would on a real slider move.
void PlayerContainer::StepZoom(int delta)
{
    zoomSlider->SetValue(zoomSlider->GetValue() + delta);
    wxCommandEvent empty;
    OnZoomSlider(empty);
    zoomSlider->RepaintIfChanged(false);
}

// --- Layer info page ------------------------------------------------------------------------

void PlayerContainer::ShowLayerName(const wxString& text) { nameField->SetValue(text); }
void PlayerContainer::ShowLayerDescription(const wxString& text) { descriptionField->SetValue(text); }
void PlayerContainer::ShowLayerUrl(const wxString& text) { urlField->SetValue(text); }

void PlayerContainer::ShowLayerThumbnail(const std::uint8_t* rgb)
{
    // The pixels are handed to the 230 x 230 thumbnail panel on the layer info page.
    thumbnailPanel->SetPixels(rgb);
}

void PlayerContainer::PropagateFieldClick(wxMouseEvent& event)
{
    // Mouse events do not travel to parent windows by default. Resuming propagation at the maximum
    // level, then skipping, lets a field click reach this panel's EVT_LEFT_DOWN.
    event.ResumePropagation(wxEVENT_PROPAGATE_MAX);
    event.Skip();
}

// Runs for every left click that reaches this panel, but only clicks from the three fields open an
// editor. The prompter is used when one is set; otherwise a wxTextEntryDialog is placed over the
// field. If the edit is accepted, the field shows the new text and the matching Send call forwards
// it.
void PlayerContainer::OnLeftDown(wxMouseEvent& event)
{
    // No pane can be torn off while the dialog is up.
    const unsigned int flags = panelManager.GetFlags();
    panelManager.SetFlags(flags & ~static_cast<unsigned int>(wxAUI_MGR_ALLOW_FLOATING));
    wxObject* source = event.GetEventObject();
    wxTextCtrl* field = nullptr;
    wxString message;
    if (source == nameField) {
        field = nameField;
        message = _("Edit name");
    } else if (source == descriptionField) {
        field = descriptionField;
        message = _("Edit description");
    } else if (source == urlField) {
        field = urlField;
        message = _("Edit URL");
    }
    if (field) {
        bool accepted = false;
        wxString text = field->GetValue();
        if (prompter) {
            // The prompter works in UTF-8 std::string. answer carries the current text in and the
            // edited text back out, and the first argument is passed empty.
            std::string answer = text.utf8_string();
            accepted = prompter->EnterText(std::string(), message.utf8_string(), answer);
            // text is overwritten even if the prompt is cancelled, but it is only used when
            // accepted is true.
            text = wxString::FromUTF8(answer);
        } else {
            const wxPoint at = field->GetScreenPosition();
            wxTextEntryDialog dialog(GetParent(), message, wxEmptyString, wxEmptyString, wxOK | wxCANCEL);
            dialog.SetValue(text);
            // The dialog is placed 25 pixels left of and 69 pixels above the field's screen
            // position, then sized 226 x 150.
            dialog.Move(at.x - 25, at.y - 69);
            dialog.SetSize(226, 150);
            accepted = dialog.ShowModal() == wxID_OK;
            if (accepted)
                text = dialog.GetValue();
        }
        if (accepted) {
            field->SetValue(text);
            // Any field other than the name and description fields is the URL field.
            if (field == nameField)
                SendName(text);
            else if (field == descriptionField)
                SendDescription(text);
            else
                SendUrl(text);
        }
    }
    // The saved flags are restored on every path, including clicks that came from elsewhere and
    // opened no dialog.
    panelManager.SetFlags(flags);
}

// Builds a default FrameCommandData, lets fill set the fields the command needs, and hands the
// result to the host. An empty fill sends the defaults, and nothing is sent without a host.
void PlayerContainer::SendCommand(int code, const std::function<void(FrameCommandData&)>& fill)
{
    if (!mainFrame)
        return;
    FrameCommandData data;
    if (fill)
        fill(data);
    mainFrame->DispatchCommand(code, data);
}

void PlayerContainer::SendName(const wxString& text)
{
    // The lambda runs inside SendCommand while text is still alive, so capturing it by reference
    // is enough.
    SendCommand(FRAMECMD_SET_NAME, [&](FrameCommandData& d) { d.name = text.utf8_string(); });
}

void PlayerContainer::SendDescription(const wxString& text)
{
    SendCommand(FRAMECMD_SET_DESCRIPTION, [&](FrameCommandData& d) { d.description = text.utf8_string(); });
}

void PlayerContainer::SendUrl(const wxString& text)
{
    SendCommand(FRAMECMD_SET_URL, [&](FrameCommandData& d) { d.url = text.utf8_string(); });
}

// --- Effects panel ----------------------------------------------------------------------------

void PlayerContainer::SendEffectSettings(int layerId, const wxString& settings)
{
    // The settings go to the host as UTF-8, together with the layer they belong to.
    SendCommand(FRAMECMD_SET_EFFECTS, [&](FrameCommandData& d) {
        d.layerId = layerId;
        d.effects = settings.utf8_string();
    });
}

void PlayerContainer::SendRedraw()
{
    // The refresh command carries no data, so an empty fill is passed.
    SendCommand(FRAMECMD_REFRESH_VIEW, {});
}

// --- Seek strip and frames ---------------------------------------------------------------------

void PlayerContainer::SetFrame(int frame, int count, bool drawNow)
{
    // frameCount keeps the count passed here; the strip's own total comes only from SetFrameCount.
    frameCount = count;
    strip->SetCurrentFrame(frame);
    // With a layer panel set, the strip is also told which frames that panel shows.
    if (layerPanel)
        strip->SetVisibleRange(layerPanel->GetFirstVisibleFrame(), layerPanel->GetLastVisibleFrame());
    // drawNow paints the strip at once; otherwise a repaint is queued without erasing the
    // background.
    if (drawNow)
        strip->RepaintNow();
    else
        strip->Refresh(false);
}

void PlayerContainer::SetFrameCount(int last)
{
    // The value is passed unchanged to the strip.
    strip->SetFrameCount(last);
}

void PlayerContainer::LayoutVideoBar(int width)
{
    // The bar's sizer gives the strip what the buttons leave, one pixel at least.
    videoBarPanel->SetSize(std::max(width - 10, 1), std::max(39, videoBarPanel->GetBestSize().GetHeight()));
    // Layout applies the bar's sizer to the new size, which gives the strip the width the buttons
    // leave.
    videoBarPanel->Layout();
    strip->Refresh(false);
}

// --- Panes and pages ---------------------------------------------------------------------------

void PlayerContainer::EnablePanels(bool on)
{
    // Only the three pages and the video bar change; the notebook tabs and the Player stay as they
    // are.
    toolsPage->Enable(on);
    effectsPage->Enable(on);
    layerInfoPage->Enable(on);
    videoBarPanel->Enable(on);
}

void PlayerContainer::ShowVideoBars()
{
    // GetPane yields an invalid pane for an unknown name, so IsOk guards each step. Each manager
    // is updated only when its pane actually changed.
    wxAuiPaneInfo& tracking = toolsManager.GetPane("trackingModeTB");
    if (tracking.IsOk() && !tracking.IsShown()) {
        tracking.Show();
        toolsManager.Update();
    }
    wxAuiPaneInfo& video = panelManager.GetPane("videoTB");
    if (video.IsOk() && !video.IsShown()) {
        video.Show();
        panelManager.Update();
    }
}

void PlayerContainer::HideVideoBars()
{
    // The mirror of ShowVideoBars: each manager relays out only if its pane was shown.
    wxAuiPaneInfo& tracking = toolsManager.GetPane("trackingModeTB");
    if (tracking.IsOk() && tracking.IsShown()) {
        tracking.Hide();
        toolsManager.Update();
    }
    wxAuiPaneInfo& video = panelManager.GetPane("videoTB");
    if (video.IsOk() && video.IsShown()) {
        video.Hide();
        panelManager.Update();
    }
}

// The first page that is on screen, contains the point and is scrolled by ScrollPageByWheel takes
// the wheel event, and true is returned. A delta of 0 or less returns false without scrolling.
bool PlayerContainer::ScrollPage(const wxPoint& screenPoint, int rotation, int delta)
{
    if (delta <= 0)
        return false;
    for (wxWindow* page : std::initializer_list<wxWindow*>{toolsPage, effectsPage})
        if (page && page->IsShownOnScreen() && page->GetScreenRect().Contains(screenPoint) &&
            ScrollPageByWheel(page, screenPoint, rotation, delta))
            return true;
    return false;
}

void PlayerContainer::HideToolPanes(bool update)
{
    // Hides whichever of the four tool parameter panes are shown. With update false, the layout
    // waits for a later toolsManager.Update().
    for (const char* name : {"brushTB", "vertexTB", "wandTB", "scissorsTB"}) {
        wxAuiPaneInfo& pane = toolsManager.GetPane(name);
        if (pane.IsOk() && pane.IsShown())
            pane.Hide();
    }
    if (update)
        toolsManager.Update();
}
