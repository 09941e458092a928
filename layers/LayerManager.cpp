/*
 * Presents the layer list as a window panel: a splitter holds the header column, the time ruler,
 * the mask rows, the zoom and layer tool bars and the time fields, and the panel itself is the
 * list's view, so every view call of the list lands on a method here that forwards to those
 * children. Tool clicks go to the list's tool handlers, while time-field entries and zoom controls
 * are handled here and reported with the list's command senders. Calls from the worker thread are
 * re-queued to the GUI thread through tickets, so only the newest one takes effect. The
 * constructor makes the panel its own view and prompter owner; the destructor detaches every
 * header before the child windows and then the rows are deleted.
 */
#include "layers/LayerManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/textdlg.h>
#include <wx/thread.h>

#include "export/WholeNumberField.h"
#include "layers/Header.h"
#include "layers/TimeScale.h"
#include "layers/TimeLine.h"
#include "layers/VopDisplay.h"
#include "platform/MessageBox.h"
#include "resources/Resources.h"
#include "project/Prompter.h"

using namespace ombrelix;

// Maps the panel's control ids to their handlers; the four layer tools only forward to the list's
// tool logic.
wxBEGIN_EVENT_TABLE(LayerManager, wxPanel)
    EVT_SLIDER(LAYER_ZOOM_SLIDER, LayerManager::OnZoomSlider)
    EVT_SIZE(LayerManager::OnSize)
    EVT_SPLITTER_SASH_POS_CHANGED(LAYER_SPLITTER, LayerManager::OnSashPositionChanged)
    EVT_TOOL(LAYER_TOOL_ADD, LayerManager::OnAddLayerTool)
    EVT_TOOL(LAYER_TOOL_DELETE, LayerManager::OnDeleteLayer)
    EVT_TOOL(LAYER_TOOL_UP, LayerManager::OnLayerUpTool)
    EVT_TOOL(LAYER_TOOL_DOWN, LayerManager::OnLayerDownTool)
    EVT_TOOL(LAYER_TOOL_FIND_CURSOR, LayerManager::OnFindCursorTool)
    EVT_TOOL(LAYER_TOOL_FIT, LayerManager::OnFitTool)
    EVT_TOOL(LAYER_TOOL_ZOOM_IN, LayerManager::OnZoomInTool)
    EVT_TOOL(LAYER_TOOL_ZOOM_OUT, LayerManager::OnZoomOutTool)
    EVT_TEXT_ENTER(LAYER_TEXT_CURRENT_FRAME, LayerManager::OnFrameTextEnter)
    EVT_TEXT_ENTER(LAYER_TEXT_HOURS, LayerManager::OnHoursTextEnter)
    EVT_TEXT_ENTER(LAYER_TEXT_MINUTES, LayerManager::OnMinutesTextEnter)
    EVT_TEXT_ENTER(LAYER_TEXT_SECONDS, LayerManager::OnSecondsTextEnter)
    EVT_TEXT_ENTER(LAYER_TEXT_FRAMES, LayerManager::OnFramesTextEnter)
    EVT_LEFT_UP(LayerManager::OnLeftUp)
    EVT_PAINT(LayerManager::OnPaint)
    EVT_ERASE_BACKGROUND(LayerManager::OnEraseBackground)
wxEND_EVENT_TABLE()

namespace {

// The header window as the list sees it. When its row goes, the window is hidden and
// deleted once the events under way have finished (a header's own menu can remove it).
class HeaderView : public LayerRowView {
public:
    // Keeps a plain pointer to the header window and a reference to the pane used for immediate
    // drawing, so the pane must outlive every row view.
    HeaderView(Header* w, const LayerPane& p) : window(w), pane(p) {}
    // Order matters: the header is detached from its row first, so it no longer reads a row that
    // is being deleted, hidden at once, and deleted only after the pending events when an
    // application object exists, else destroyed directly.
    ~HeaderView() override
    {
        // The window is null after Forget, when the panel's window tree deletes the header itself.
        if (!window)
            return;
        window->DetachRow();
        window->Hide();
        if (wxTheApp)
            wxTheApp->ScheduleForDestruction(window);
        else
            window->Destroy();
    }
    // Invalidates without erasing, then paints through the pane at once instead of waiting for the
    // next idle repaint.
    void RefreshView() override
    {
        window->Refresh(false);
        DrawNow(&pane, *window);
    }
    // Names cross between the list and the window as UTF-8.
    std::string GetName() const override { return window->GetLayerName().ToStdString(wxConvUTF8); }
    void SetName(const std::string& name) override { window->SetLayerName(wxString::FromUTF8(name)); }
    void ShowView() override { window->Show(); }
    // The panel is closing: its window tree deletes the header.
    void Forget() { window = nullptr; }

    Header* window;
    const LayerPane& pane;
};

// The toolkit's dialogs for the delete confirmation and the rename entry.
class DialogPrompter : public Prompter {
public:
    // The parent window owns the modal dialogs this prompter opens.
    explicit DialogPrompter(wxWindow* parent) : parent(parent) {}
    void Message(const std::string& text, const std::string& caption) override
    {
        MessageBox dialog(parent, wxString::FromUTF8(text), wxString::FromUTF8(caption), wxOK);
        dialog.ShowModal();
    }
    // The last two string arguments are not used by these dialogs.
    Answer Question(const std::string& text, const std::string& caption, bool allowCancel, const std::string&,
                    const std::string&) override
    {
        MessageBox dialog(parent, wxString::FromUTF8(text), wxString::FromUTF8(caption),
                          allowCancel ? wxYES_NO | wxCANCEL : wxYES_NO);
        // Escape gives Cancel when cancelling is allowed, else No.
        dialog.SetEscapeId(allowCancel ? wxID_CANCEL : wxID_NO);
        // With allowCancel false any result but Yes becomes No; with it true, a result that is
        // neither Yes nor No becomes Cancel.
        const int r = dialog.ShowModal();
        // Closed without a button: the safe answer.
        return r == wxID_YES ? Answer::Yes : r == wxID_NO || !allowCancel ? Answer::No : Answer::Cancel;
    }
    // Never offers a file choice: it always answers false and leaves the output string untouched.
    bool ChooseFile(const std::string&, const std::string&, bool, std::string&) override { return false; }
    // The text argument is both the value shown at first and the answer; it stays unchanged when
    // the dialog is not confirmed with OK.
    bool EnterText(const std::string& title, const std::string& prompt, std::string& text) override
    {
        wxTextEntryDialog dialog(parent, wxString::FromUTF8(prompt), wxString::FromUTF8(title),
                                 wxString::FromUTF8(text), wxOK | wxCANCEL);
        if (dialog.ShowModal() != wxID_OK)
            return false;
        text = dialog.GetValue().ToStdString(wxConvUTF8);
        return true;
    }
    // Looks the text up in the toolkit's translation catalogue.
    std::string Translate(const std::string& text) override
    {
        return wxGetTranslation(wxString::FromUTF8(text)).ToStdString(wxConvUTF8);
    }

private:
    wxWindow* parent;
};

// Returns the bundled bitmap, or a white 16 x 16 image of the tool bars' bitmap size when the
// bundle has none, so every tool still gets a valid bitmap.
wxBitmap ToolBitmap(const char* name)
{
    wxBitmap bitmap = LoadBundleBitmap(name);
    if (bitmap.IsOk())
        return bitmap;
    wxImage blank(16, 16);
    blank.SetRGB(wxRect(0, 0, 16, 16), 255, 255, 255);
    return wxBitmap(blank);
}

// Enter is processed so that the EVT_TEXT_ENTER entries of the event table fire; fields that are
// not editable are read-only.
wxTextCtrl* MakeTimeField(wxWindow* parent, int id, const wxString& text, const wxSize& size,
                          const wxString& tooltip, bool editable)
{
    auto* field = new wxTextCtrl(parent, id, text, wxDefaultPosition, size,
                                 wxBORDER_NONE | wxTE_PROCESS_ENTER | wxTE_NOHIDESEL | (editable ? 0 : wxTE_READONLY),
                                 wxDefaultValidator, "text");
    field->SetFont(wxFont(10, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    field->SetForegroundColour(wxColour(0, 189, 241));
    field->SetBackgroundColour(wxColour(38, 38, 38));
    field->SetToolTip(tooltip);
    return field;
}

}

// Keeps the parent window it was made in.
layerDisplay::layerDisplay(wxWindow* parent, const wxSize& size)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, size, wxBORDER_NONE, "panel"), parentWindow(parent)
{
}

// --- Construction ------------------------------------------------------------------------

LayerManager::LayerManager(wxWindow* parent, const wxSize& size)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, size, wxBORDER_RAISED, "panel")
{
    // The panel is the list's view, so the list's callbacks reach the methods below; the prompter
    // is owned here and the list keeps only a plain pointer to it.
    SetBackgroundColour(wxNullColour);
    SetView(this);
    ownPrompter = std::make_unique<DialogPrompter>(this);
    SetPrompter(ownPrompter.get());

    // The left pane holds the header column and the tool bars, the right pane the ruler, the mask
    // rows and the time fields.
    splitter = new wxSplitterWindow(this, LAYER_SPLITTER, wxDefaultPosition, wxDefaultSize, wxSP_3D, "splitter");
    leftPanel = new wxWindow(splitter, wxID_ANY, wxDefaultPosition, wxSize(255, 156), wxBORDER_NONE, "panel");
    rightPanel = new wxWindow(splitter, wxID_ANY, wxDefaultPosition, wxSize(600, 156), wxBORDER_NONE, "panel");

    // The elaborated class keyword is needed because the member has the same name as its type.
    layerDisplay = new class layerDisplay(leftPanel, wxSize(255, 205));
    timeLine = new TimeLine(this, rightPanel, wxPoint(0, 0), wxSize(800, kRulerHeight));
    vopDisplay = new class vopDisplay(this, rightPanel, wxSize(800, 205));
    // Starts at the list's initial zoom, which matches the slider's initial value of 3.
    vopDisplay->SetZoom(static_cast<int>(zoom));

    zoomToolBar = new wxAuiToolBar(leftPanel, wxID_ANY, wxDefaultPosition, wxSize(-1, 20),
                                   wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_PLAIN_BACKGROUND);
    zoomToolBar->SetToolBitmapSize(wxSize(16, 16));
    zoomToolBar->AddTool(LAYER_TOOL_FIND_CURSOR, _("Find cursor"), ToolBitmap("bitmapCenterCursor"), _("Find cursor"));
    zoomToolBar->AddTool(LAYER_TOOL_FIT, _("Fit size"), ToolBitmap("bitmapZoomFit"), _("Fit size"));
    zoomToolBar->AddTool(LAYER_TOOL_ZOOM_OUT, _("Zoom out"), ToolBitmap("bitmapZoomOut"), _("Zoom out"));
    // Slider range 0 to 10, starting at 3; the value 0 stands for fit mode in OnZoomSlider.
    zoomSlider = new MySlider(zoomToolBar, LAYER_ZOOM_SLIDER, 3, 0, 10, wxDefaultPosition, wxSize(80, 21), true,
                              wxSL_HORIZONTAL | wxSL_TICKS | wxSL_TOP);
    zoomSlider->SetToolTip(_("Timeline zoom"));
    zoomToolBar->AddControl(zoomSlider);
    zoomToolBar->AddTool(LAYER_TOOL_ZOOM_IN, _("Zoom in"), ToolBitmap("bitmapZoomIn"), _("Zoom in"));
    zoomToolBar->Realize();

    layerToolBar = new wxAuiToolBar(leftPanel, wxID_ANY, wxDefaultPosition, wxSize(-1, 20),
                                    wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_PLAIN_BACKGROUND);
    layerToolBar->SetToolBitmapSize(wxSize(16, 16));
    layerToolBar->AddTool(LAYER_TOOL_ADD, "add", ToolBitmap("bitmapNewLayer"), _("Add new layer"));
    layerToolBar->AddTool(LAYER_TOOL_DELETE, "delete", ToolBitmap("bitmapTrash"), _("Delete current layer"));
    layerToolBar->AddTool(LAYER_TOOL_UP, "up", ToolBitmap("bitmapLayerUp"), _("Move current layer up"));
    layerToolBar->AddTool(LAYER_TOOL_DOWN, "down", ToolBitmap("bitmapLayerDown"), _("Move current layer down"));
    layerToolBar->Realize();
    // All tools start disabled and stay so until the list enables them.
    ApplyLayerTools(false, false, false, false);
    ApplyZoomTools(false);

    auto* spacer = new wxPanel(rightPanel, wxID_ANY, wxDefaultPosition, wxSize(-1, 20), wxBORDER_NONE);
    currentFrameText = MakeTimeField(rightPanel, LAYER_TEXT_CURRENT_FRAME, "-/-", wxSize(100, 13),
                                     _("Current frame/Total frame"), true);
    currentFrameText->SetCursor(wxCursor(wxCURSOR_ARROW));
    hoursText = MakeTimeField(rightPanel, LAYER_TEXT_HOURS, "--", wxSize(20, 13), _("Hours"), false);
    minutesText = MakeTimeField(rightPanel, LAYER_TEXT_MINUTES, "--", wxSize(20, 13), _("Minutes"), false);
    secondsText = MakeTimeField(rightPanel, LAYER_TEXT_SECONDS, "--", wxSize(20, 13), _("Seconds"), false);
    framesText = MakeTimeField(rightPanel, LAYER_TEXT_FRAMES, "--", wxSize(20, 13), _("Frame"), false);
    fpsLabel = new wxStaticText(rightPanel, LAYER_TEXT_CURRENT_FRAME, wxEmptyString, wxDefaultPosition, wxSize(55, -1),
                                wxBORDER_NONE, "staticText");
    fpsLabel->SetFont(wxFont(10, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    // As wide as the widest rate it shows, in the interface language's form.
    const wxSize widestRate = fpsLabel->GetTextExtent(wxString::Format(_(" %.1f fps"), 888.8));
    // The label is at least 55 pixels wide and grows when the translated rate text needs more.
    fpsLabel->SetMinSize(wxSize(std::max(55, widestRate.GetWidth()), -1));
    fpsLabel->SetSize(fpsLabel->GetMinSize().GetWidth(), -1);

    // The header column stretches between the zoom bar above and the layer tools below.
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(zoomToolBar, 0, wxEXPAND);
    left->Add(layerDisplay, 1, wxEXPAND);
    left->Add(layerToolBar, 0, wxEXPAND);
    left->SetMinSize(255, 156);
    leftPanel->SetSizer(left);

    // The stretching spacer pushes the time fields to the right edge.
    auto* times = new wxBoxSizer(wxHORIZONTAL);
    times->Add(spacer, 1, wxEXPAND | wxALL, 1);
    for (wxWindow* w : {static_cast<wxWindow*>(hoursText), static_cast<wxWindow*>(minutesText),
                        static_cast<wxWindow*>(secondsText), static_cast<wxWindow*>(framesText),
                        static_cast<wxWindow*>(currentFrameText), static_cast<wxWindow*>(fpsLabel)})
        times->Add(w, 0, wxEXPAND | wxALL, 1);
    // Ruler on top, mask rows stretching under it, then the time fields between two 3-pixel gaps.
    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(timeLine, 0, wxEXPAND);
    right->Add(vopDisplay, 1, wxEXPAND);
    right->Add(new wxPanel(rightPanel, wxID_ANY, wxDefaultPosition, wxSize(-1, 3), wxBORDER_NONE), 0, wxEXPAND);
    right->Add(times, 0, wxEXPAND);
    right->Add(new wxPanel(rightPanel, wxID_ANY, wxDefaultPosition, wxSize(-1, 3), wxBORDER_NONE), 0, wxEXPAND);
    rightPanel->SetSizer(right);

    // Under GTK 3 the splitter is asked to paint whenever a child repaints; its sash is
    // drawn only when the sash itself needs it (the cursor moves on every played frame).
    splitter->Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
        // The sash rectangle spans the pane's full client height at the current sash position.
        const wxRect sash(splitter->GetSashPosition(), 0, splitter->GetSashSize(), splitter->GetClientSize().y);
        // Only when the update region touches the sash is the event skipped to the splitter's own
        // painting; otherwise it is consumed and nothing is drawn.
        if (splitter->GetUpdateRegion().Contains(sash) != wxOutRegion)
            event.Skip();
    });
    // The left pane starts and stays at least 255 pixels wide; gravity 0 gives any change of the
    // panel's width to the right pane alone.
    splitter->SplitVertically(leftPanel, rightPanel, 255);
    splitter->SetMinimumPaneSize(255);
    splitter->SetSashGravity(0.0);
    auto* own = new wxBoxSizer(wxVERTICAL);
    own->Add(splitter, 1, wxEXPAND);
    SetSizer(own);
    Layout();
    Refresh();
}

// Headers are not deleted through their row views here; the child windows are destroyed first and
// the rows after them.
LayerManager::~LayerManager()
{
    // The headers go with the window tree; the rows only forget them. The child windows
    // go first, while every part of the panel they may call still exists.
    for (auto& row : layerList) {
        // Only headers made by CreateRowView are HeaderView objects.
        if (auto* v = dynamic_cast<HeaderView*>(row->GetHeader())) {
            // Forgetting the window leaves the later row view destructor with nothing to hide or
            // schedule.
            v->window->DetachRow();
            v->Forget();
        }
    }
    // With no view, list calls during teardown no longer reach child windows that are being
    // destroyed.
    SetView(nullptr);
    // Deletes every child window, the headers included.
    DestroyChildren();
    // The rows go last; their header views now hold null windows.
    DeleteRows();
}

// --- Views of the list -------------------------------------------------------------------

std::unique_ptr<LayerRowView> LayerManager::CreateRowView(LayerItem& row)
{
    // The header is created hidden and 40 pixels high; ShowView shows it and LayoutHeaders gives
    // it its row height and place.
    layerDisplay->SetBackgroundColour(wxNullColour);
    auto* header = new Header(&row, this, layerDisplay);
    header->Hide();
    header->SetSize(layerDisplay->GetClientSize().x, 40);
    // The pane reference lets the row view paint its header at once.
    const LayerPane& pane = *this;
    return std::make_unique<HeaderView>(header, pane);
}

// The mask rows get the new row count first, because the headers' placement and the virtual sizes
// depend on it.
void LayerManager::RowsChanged()
{
    vopDisplay->SetRowCount(rowCount);
    LayoutHeaders();
    UpdateVirtualSizes();
}

// The header column is invalidated too, so the row's header follows its strip.
void LayerManager::RefreshRowStrip(int depth)
{
    vopDisplay->RefreshRow(depth);
    layerDisplay->Refresh(false);
}

void LayerManager::RefreshSelectedRow()
{
    vopDisplay->RefreshSelectedRow();
}

void LayerManager::SetHighlightRow(int depth)
{
    vopDisplay->SetSelectedRow(depth);
}

// Enables the tools one by one, then repaints the bar without erasing.
void LayerManager::ApplyLayerTools(bool add, bool remove, bool up, bool down)
{
    layerToolBar->EnableTool(LAYER_TOOL_ADD, add);
    layerToolBar->EnableTool(LAYER_TOOL_DELETE, remove);
    layerToolBar->EnableTool(LAYER_TOOL_UP, up);
    layerToolBar->EnableTool(LAYER_TOOL_DOWN, down);
    layerToolBar->Refresh(false);
}

// The slider and the four zoom tools share a single enabled state.
void LayerManager::ApplyZoomTools(bool enabled)
{
    zoomSlider->Enable(enabled);
    for (int id : {LAYER_TOOL_FIND_CURSOR, LAYER_TOOL_FIT, LAYER_TOOL_ZOOM_IN, LAYER_TOOL_ZOOM_OUT})
        zoomToolBar->EnableTool(id, enabled);
    zoomToolBar->Refresh(false);
}

// The previous frame is not used here; the rows also scroll to keep the cursor in view, and the
// time fields show the new frame before the single immediate draw.
void LayerManager::CursorMoved(int, int current)
{
    // Only the old and the new column of the rows and of the ruler repaint, with the time
    // fields, all in one update of the panel: the toolkit repaints everything waiting in
    // the window at once, and each update waits for the display server to catch up, so a
    // second one would only add that wait.
    vopDisplay->SetCursorFrame(current, false);
    timeLine->SetCursorFrame(current, false);
    vopDisplay->ScrollToCursor();
    ShowFrameTime(current);
    DrawNow(this, *this);
}

// Holds nest as a counter; a release with no hold is ignored, so the count never goes below zero.
void LayerManager::HoldDrawing(bool hold)
{
    if (hold)
        ++drawingHolds;
    else if (drawingHolds > 0)
        --drawingHolds;
}

// Invalidates the panel, the header column and the mask rows without erasing them.
void LayerManager::RepaintPanel()
{
    Refresh(false);
    layerDisplay->Refresh(false);
    vopDisplay->Refresh(false);
}

// --- The children's view of the panel ------------------------------------------------------

int LayerManager::RowsFirstVisibleFrame() const
{
    // Gives 0 while the mask rows window does not exist.
    return vopDisplay ? vopDisplay->GetFirstVisibleFrame() : 0;
}

// No width while the mask rows window does not exist.
std::optional<int> LayerManager::RowsClientWidth() const
{
    if (!vopDisplay)
        return std::nullopt;
    return vopDisplay->GetClientSize().x;
}

// Nothing while the ruler does not exist.
void LayerManager::RefreshRuler()
{
    if (timeLine)
        timeLine->Refresh(false);
}

// Nothing while the ruler does not exist.
void LayerManager::SetRulerZoom(int rowsZoom)
{
    if (timeLine)
        timeLine->SetZoom(rowsZoom);
}

// Moves the ruler's cursor and paints the ruler at once.
void LayerManager::ShowRulerCursor(int frame)
{
    if (!timeLine)
        return;
    timeLine->SetCursorFrame(frame);
    DrawNow(this, *timeLine);
}

// --- Worker-thread entries ---------------------------------------------------------------

void LayerManager::SetCurrentFrame(int frame)
{
    // Every call takes a new ticket, whatever its thread; worker calls with frames 10 and 11 take
    // tickets 1 and 2, so when the first queued move runs the ticket is already 2 and frame 10 is
    // dropped. A later call made on the GUI thread also cancels moves still queued.
    const unsigned ticket = ++frameTicket;
    if (!wxThread::IsMain()) {
        // Only the latest move counts; an older one queued behind a newer call is dropped.
        CallAfter([this, frame, ticket] {
            if (ticket == frameTicket)
                LayerListModel::SetCurrentFrame(frame);
        });
        return;
    }
    // On the GUI thread the list moves the cursor directly.
    LayerListModel::SetCurrentFrame(frame);
}

// Follows the same ticket rule as SetCurrentFrame; the queued call runs this method again on the
// GUI thread, where it sets the label.
void LayerManager::ShowFps(float rate)
{
    const unsigned ticket = ++fpsTicket;
    if (!wxThread::IsMain()) {
        CallAfter([this, rate, ticket] {
            if (ticket == fpsTicket)
                ShowFps(rate);
        });
        return;
    }
    // A rate of 0 shows the placeholder instead of a number.
    fpsLabel->SetLabel(rate != 0.0f ? wxString::Format(_(" %.1f fps"), rate) : _(" --- fps"));
}

// --- Time fields and zoom ----------------------------------------------------------------

void LayerManager::ShowFrameTime(int n)
{
    // Formats the current frame, the frame count and the time of frame n at the current rate.
    const timescale::TimeFieldTexts t = timescale::FormatTimeFields(n, frameCount, fps);
    // A field is written only when its text changes: writing lays the field out anew.
    auto show = [](wxTextCtrl* field, const std::string& text) {
        const wxString value = wxString::FromUTF8(text);
        if (field->GetValue() != value)
            field->ChangeValue(value);
    };
    show(currentFrameText, t.current);
    show(hoursText, t.hours);
    show(minutesText, t.minutes);
    show(secondsText, t.seconds);
    show(framesText, t.frames);
}

// Negative counts become 0; the rows and the ruler receive the count with the current zoom.
void LayerManager::SetFrameCount(int c)
{
    frameCount = std::max(0, c);
    vopDisplay->SetFrameCount(frameCount);
    vopDisplay->SetZoom(static_cast<int>(zoom));
    timeLine->SetFrameCount(frameCount, static_cast<int>(zoom));
    timescale::Duration total{totalHours, totalMinutes, totalSeconds, totalFrames};
    // The total duration fields keep their old values when the duration cannot be computed.
    if (timescale::ComputeDuration(frameCount, fps, total)) {
        totalHours = total.hours;
        totalMinutes = total.minutes;
        totalSeconds = total.seconds;
        totalFrames = total.frames;
    }
    UpdateVirtualSizes();
    timeLine->Refresh(false);
    vopDisplay->Refresh(false);
}

void LayerManager::ClearTimeFields()
{
    ++fpsTicket;  // a rate still queued by the stopped worker no longer shows

    // The time fields return to their placeholders.
    for (wxTextCtrl* t : {hoursText, minutesText, secondsText, framesText})
        t->ChangeValue("--");
    currentFrameText->ChangeValue("-/-");
    fpsLabel->SetLabel(_(" --- fps"));
}

// Fit mode is set first, since the zoom bar that could change it is hidden; both panes are laid
// out again so the rows take the freed space.
void LayerManager::HideTimeControls()
{
    FitToWidth();
    for (wxWindow* w : {static_cast<wxWindow*>(zoomToolBar), static_cast<wxWindow*>(currentFrameText),
                        static_cast<wxWindow*>(hoursText), static_cast<wxWindow*>(minutesText),
                        static_cast<wxWindow*>(secondsText), static_cast<wxWindow*>(framesText),
                        static_cast<wxWindow*>(timeLine), static_cast<wxWindow*>(fpsLabel)})
        w->Hide();
    timeControlsHidden = true;
    leftPanel->Layout();
    rightPanel->Layout();
}

// Showing the controls again does not restore the zoom: the panel stays in fit mode until the
// slider moves.
void LayerManager::ShowTimeControls()
{
    for (wxWindow* w : {static_cast<wxWindow*>(zoomToolBar), static_cast<wxWindow*>(currentFrameText),
                        static_cast<wxWindow*>(hoursText), static_cast<wxWindow*>(minutesText),
                        static_cast<wxWindow*>(secondsText), static_cast<wxWindow*>(framesText),
                        static_cast<wxWindow*>(timeLine), static_cast<wxWindow*>(fpsLabel)})
        w->Show();
    timeControlsHidden = false;
    leftPanel->Layout();
    rightPanel->Layout();
}

// A slider value of 0 or less switches to fit mode; a value of 5 gives frames 15 pixels wide.
void LayerManager::OnZoomSlider(wxCommandEvent&)
{
    const int v = zoomSlider->GetValue();
    if (v <= 0) {
        FitToWidth();
        SendZoomChanged();
        zoomSlider->Refresh(false);
        return;
    }
    fitMode = false;
    zoom = static_cast<float>(v);
    // The virtual sizes are recomputed from the new zoom before the rows and the ruler take it;
    // the rows then centre on the cursor.
    UpdateVirtualSizes();
    timeLine->SetZoom(v);
    vopDisplay->SetZoom(v);
    vopDisplay->CentreOnCursor();
    timeLine->Refresh(false);
    vopDisplay->Refresh(false);
    zoomSlider->Refresh(false);
    SendZoomChanged();
}

// Zoom 0 and slider 0 mean fit mode everywhere; no command is sent here, callers send the zoom
// change.
void LayerManager::FitToWidth()
{
    fitMode = true;
    zoomSlider->SetValue(0);
    zoom = 0.0f;
    UpdateVirtualSizes();
    zoomSlider->Refresh(false);
    vopDisplay->SetZoom(0);
    timeLine->SetZoom(0);
    timeLine->Refresh(false);
    vopDisplay->Refresh(false);
}

// The horizontal scroll position is read first so that it can be restored after the new virtual
// size.
void LayerManager::UpdateVirtualSizes()
{
    const int p = vopDisplay->GetViewStart().x;
    const timescale::VirtualSizes v =
        timescale::ComputeVirtualSizes(static_cast<int>(zoom), frameCount, rowCount, vopDisplay->GetClientSize().x);
    // Vertical scrolling moves whole rows.
    vopDisplay->SetScrollRate(v.stepX, kLayerRowHeight);
    vopDisplay->SetVirtualSize(v.rowsWidth, v.rowsHeight);
    // In fit mode the old position is not restored; the -1 leaves the vertical position unchanged.
    if (zoom != 0.0f)
        vopDisplay->Scroll(p, -1);
    // The ruler is not scrolled itself: it draws from the rows' first visible frame.
}

// With 5 rows 130 pixels are wanted; if the shorter of the two columns shows 100, 30 are missing;
// never negative.
int LayerManager::MissingHeightForRows(int rows) const
{
    const int wanted = std::max(0, rows) * kLayerRowHeight;
    // Both columns hold the rows: the headers on the left, the mask rows on the right.
    const int shown = std::min(vopDisplay->GetClientSize().y, layerDisplay->GetClientSize().y);
    return std::max(0, wanted - shown);
}

// In fit mode every frame is in view, from 0.
int LayerManager::GetFirstVisibleFrame() const
{
    return fitMode ? 0 : vopDisplay->GetFirstVisibleFrame();
}

// In fit mode the last frame in view is the last frame.
int LayerManager::GetLastVisibleFrame() const
{
    return fitMode ? frameCount - 1 : vopDisplay->GetLastVisibleFrame();
}

// The ruler keeps its own copy of the rate.
void LayerManager::SetFps(float rate)
{
    fps = rate;
    timeLine->fps = rate;
}

void LayerManager::SetTickSpacing(int frames)
{
    // The ruler places its ticks from the rate itself.
    LayerListModel::SetTickSpacing(frames);
}

// The list's Reset deletes the rows with their headers; the rows window then shows no rows and the
// scroll sizes shrink to match.
void LayerManager::Reset()
{
    // The headers go with their rows (deferred: a header's own event may be under way).
    LayerListModel::Reset();
    vopDisplay->SetRowCount(0);
    UpdateVirtualSizes();
    Refresh();
}

// In fit mode there is nothing to scroll, but the scroll command is still sent.
void LayerManager::OnFindCursorTool(wxCommandEvent&)
{
    if (zoom != 0.0f)
        vopDisplay->CentreOnCursor();
    SendScrollChanged();
}

// Ignored while no frames are loaded.
void LayerManager::OnFitTool(wxCommandEvent&)
{
    if (frameCount == 0)
        return;
    FitToWidth();
    SendZoomChanged();
}

// Steps the slider up, at most to 10, and applies it as if the slider had moved.
void LayerManager::OnZoomInTool(wxCommandEvent& event)
{
    zoomSlider->SetValue(std::min(10, zoomSlider->GetValue() + 1));
    OnZoomSlider(event);
}

// Steps down to 0 at the lowest, where the slider handler switches to fit mode.
void LayerManager::OnZoomOutTool(wxCommandEvent& event)
{
    if (zoomSlider->GetValue() != 0)
        zoomSlider->SetValue(zoomSlider->GetValue() - 1);
    OnZoomSlider(event);
}

// A frame range is erased from the selected row's strip before the selection collapses to frame b,
// which also becomes the current frame before the go-to command is sent.
void LayerManager::SeekFrame(int b)
{
    const bool wasRange = selectionStart != selectionEnd;
    if (wasRange)
        vopDisplay->RefreshSelectedRow();
    selectionStart = b;
    selectionEnd = b;
    currentFrame = b;
    SendGoToFrame(b);
}

void LayerManager::OnFrameTextEnter(wxCommandEvent&)
{
    // The typed text is read as UTF-8.
    const wxString typed = currentFrameText->GetValue();
    const WholeNumberReading r = timescale::ReadFrameText(typed.utf8_string(), frameCount);
    // The field counts frames from 1, the list from 0: typing 12 seeks frame 11.
    if (r.verdict == WholeNumberVerdict::Taken) {
        SeekFrame(r.value - 1);
        return;
    }
    // No frame is read from what is not one ("12.5" is not frame 12, "-3" not frame 3):
    // the field shows again the frame it showed, and the user is told why, in place of
    // whatever was told before.
    if (frameCount > 0) {
        // No note without a host.
        if (LayerPanelHost* h = GetHost())
            h->ShowNote(
                WholeNumberNote(_("Current frame"), typed.Strip(wxString::both), r, 1, frameCount, 0).utf8_string());
    }
    // Shows again the current frame's texts over the rejected entry.
    ShowFrameTime(currentFrame);
}

// The edited field and all four field values are combined into a frame; a negative result means no
// frame, and the fields show the current frame again.
void LayerManager::SeekFromTimeFields(int which)
{
    // Text that is not a number reads as 0.
    auto number = [](wxTextCtrl* t) { return std::atoi(t->GetValue().ToStdString().c_str()); };
    const timescale::Duration total{totalHours, totalMinutes, totalSeconds, totalFrames};
    const int value = timescale::FrameFromTimeFields(static_cast<timescale::TimeField>(which), number(hoursText),
                                                     number(minutesText), number(secondsText), number(framesText),
                                                     total, fps, frameCount);
    if (value >= 0)
        SeekFrame(value);
    else
        ShowFrameTime(currentFrame);
}

void LayerManager::OnHoursTextEnter(wxCommandEvent&)
{
    SeekFromTimeFields(static_cast<int>(timescale::TimeField::Hours));
}

void LayerManager::OnMinutesTextEnter(wxCommandEvent&)
{
    SeekFromTimeFields(static_cast<int>(timescale::TimeField::Minutes));
}

void LayerManager::OnSecondsTextEnter(wxCommandEvent&)
{
    SeekFromTimeFields(static_cast<int>(timescale::TimeField::Seconds));
}

void LayerManager::OnFramesTextEnter(wxCommandEvent&)
{
    SeekFromTimeFields(static_cast<int>(timescale::TimeField::Frames));
}

// --- Layer tools -------------------------------------------------------------------------

void LayerManager::OnAddLayerTool(wxCommandEvent&)
{
    AddLayerTool();
}

void LayerManager::OnDeleteLayer(wxCommandEvent&)
{
    DeleteLayerTool();
}

void LayerManager::OnLayerUpTool(wxCommandEvent&)
{
    LayerUpTool();
}

void LayerManager::OnLayerDownTool(wxCommandEvent&)
{
    LayerDownTool();
}

// --- Layout and mouse --------------------------------------------------------------------

void LayerManager::LayoutHeaders()
{
    // No headers to place while the list is empty.
    if (rowCount == 0)
        return;
    // The scroll bar's position, not the view start: on GTK a programmatic scroll moves the
    // window (and lays the headers out from there) before it updates the view start.
    int y = -kLayerRowHeight * vopDisplay->GetScrollPos(wxVERTICAL);
    // Headers fill the column's width.
    const int width = layerDisplay->GetClientSize().x;
    // Headers are placed in row order, one row height apart: with the scroll bar at 2, the first
    // header sits at -52 and the third at 0.
    for (auto& row : layerList) {
        if (auto* v = dynamic_cast<HeaderView*>(row->GetHeader())) {
            v->window->SetSize(0, y, width, kLayerRowHeight);
            v->window->Layout();
        }
        y += kLayerRowHeight;
    }
}

// In fit mode the ruler's width is shared among the frames, for example 800 pixels over 400 frames
// gives 2; without frames 0.
double LayerManager::GetPixelsPerFrame() const
{
    if (fitMode || zoom == 0.0f)
        return frameCount > 0 ? static_cast<double>(timeLine->GetClientSize().x) / frameCount : 0.0;
    // Otherwise a frame is 3 x zoom pixels wide.
    return 3.0 * zoom;
}

int LayerManager::GetFirstVisibleRow() const
{
    // The first row in view is the rows window's.
    return vopDisplay->GetFirstVisibleRow();
}

void LayerManager::OnMouseMotion(wxMouseEvent& event)
{
    // The event is skipped first so that other handlers still see every motion; only drags with
    // the left button move the selection.
    event.Skip();
    if (!event.Dragging() || !event.LeftIsDown())
        return;
    // The position is turned into a frame from the rows window's first visible frame and the
    // current frame width.
    DragTo(event.GetX(), vopDisplay->GetFirstVisibleFrame(), GetPixelsPerFrame());
}

void LayerManager::OnLeftUp(wxMouseEvent& event)
{
    // Releasing the button ends a ruler drag; the event still goes on to other handlers.
    rulerDrag = false;
    event.Skip();
}

void LayerManager::OnPaint(wxPaintEvent& event)
{
    // The panel draws nothing. Under GTK 3 a parent is asked to paint whenever one of its
    // children repaints, so invalidating the rows and headers from here would turn every
    // cursor step into a repaint of the whole panel; the children repaint themselves.
    event.Skip();
}

// Both panes are laid out before the virtual sizes and the headers, which use the new client
// sizes.
void LayerManager::OnSize(wxSizeEvent& event)
{
    event.Skip();
    Layout();
    if (rightPanel)
        rightPanel->Layout();
    if (leftPanel)
        leftPanel->Layout();
    UpdateVirtualSizes();
    LayoutHeaders();
    Refresh(false);
}

// The current sash position is applied again and the splitter resized before both panes, the
// headers and the scroll sizes follow.
void LayerManager::OnSashPositionChanged(wxSplitterEvent& event)
{
    event.Skip();
    splitter->SetSashPosition(splitter->GetSashPosition());
    splitter->UpdateSize();
    rightPanel->Layout();
    leftPanel->Layout();
    LayoutHeaders();
    UpdateVirtualSizes();
}
