#pragma once
// The layer panel, the bottom pane "layerManager" of the main window: the layer headers
// on the left between the zoom tools and the layer tools, the time ruler, the mask rows
// and the time fields on the right. Its rows, selection and commands are those of the
// layer list it derives from; this class adds the windows. The headers, the ruler and
// the mask rows know it only as their LayerPane.
//
// SetCurrentFrame and ShowFps may be called from the worker thread: they are carried
// over to the GUI thread, where only the latest call of each kind takes effect.

#include <atomic>
#include <memory>

#include <wx/aui/auibar.h>
#include <wx/panel.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "layers/LayerListModel.h"
#include "layers/LayerPane.h"

#include "player/DrawnControls.h"
#include "player/PlayerHost.h"

class Header;
class MyFrame;
class TimeLine;
class vopDisplay;

// The column that holds the headers; it draws nothing itself.
class layerDisplay : public wxPanel {
public:
    layerDisplay(wxWindow* parent, const wxSize& size);
    wxWindow* parentWindow;
};

class LayerManager : public wxPanel,
                     public ombrelix::LayerListModel,
                     public ombrelix::LayerPanelLink,
                     private ombrelix::LayerPanelView,
                     private LayerPane {
public:
    explicit LayerManager(wxWindow* parent, const wxSize& size = wxSize(800, 150));
    ~LayerManager() override;

    // --- Worker-thread entries -----------------------------------------------------------
    void SetCurrentFrame(int frame);
    void ShowFps(float rate);

    // --- Time fields and zoom --------------------------------------------------------------
    void ShowFrameTime(int frame);
    void SetFrameCount(int count);
    void ClearTimeFields();
    void HideTimeControls();
    void ShowTimeControls();
    void OnZoomSlider(wxCommandEvent& event);
    void FitToWidth();
    void UpdateVirtualSizes();
    // How much taller the panel must be for its rows to show `rows` whole rows (0 when
    // they do already).
    int MissingHeightForRows(int rows) const;
    int GetFirstVisibleFrame() const override;
    int GetLastVisibleFrame() const override;
    int GetSelectedObjectId() const override { return LayerListModel::GetSelectedObjectId(); }
    void GetSelectionRange(int& first, int& last) const override { LayerListModel::GetSelectionRange(first, last); }
    // The time line as the canvas and the editing panel drive it.
    void SelectFrames(int first, int last) override { SetSelection(first, last); }
    void ExtendSelectionTo(int frame) override { SetSelectionEnd(frame); }
    void MoveTimeCursor(int frame) override { SetCurrentFrame(frame); }
    void RepaintRows() override
    {
        RefreshLayerRow(GetSelectedObjectId());
        Refresh(true);
    }
    void SetFps(float rate);
    void SetTickSpacing(int frames);
    void Reset();
    // While held (holds nest), the panel's windows draw nothing at once: what they refresh
    // is drawn with the window's next paint, so a run of changes shows only where it ends.
    void HoldDrawing(bool hold);
    bool DrawingHeld() const override { return drawingHolds > 0; }

    // --- Layout and mouse ------------------------------------------------------------------
    // Places the headers for the mask rows' vertical scroll position.
    void LayoutHeaders() override;
    // The panel's drag (bound by the main window to the panel's motion events).
    void OnMouseMotion(wxMouseEvent& event);
    double GetPixelsPerFrame() const;
    int GetFirstVisibleRow() const;
    // True while the panel asks its questions with its own dialogs (no prompter was given).
    bool UsesOwnDialogs() const override { return GetPrompter() == ownPrompter.get(); }

    // --- Windows ---------------------------------------------------------------------------
    MyFrame* mainFrame = nullptr;   // set by the main window; the commands go to the host
    wxSplitterWindow* splitter = nullptr;
    wxWindow* leftPanel = nullptr;
    wxWindow* rightPanel = nullptr;
    wxTextCtrl* currentFrameText = nullptr;
    wxTextCtrl* hoursText = nullptr;
    wxTextCtrl* minutesText = nullptr;
    wxTextCtrl* secondsText = nullptr;
    wxTextCtrl* framesText = nullptr;
    wxStaticText* fpsLabel = nullptr;
    wxAuiToolBar* layerToolBar = nullptr;
    wxAuiToolBar* zoomToolBar = nullptr;
    class layerDisplay* layerDisplay = nullptr;
    class vopDisplay* vopDisplay = nullptr;
    TimeLine* timeLine = nullptr;
    MySlider* zoomSlider = nullptr;
    int totalHours = 0;
    int totalMinutes = 0;
    int totalSeconds = 0;
    int totalFrames = 0;

private:
    int drawingHolds = 0;
    // LayerPanelView
    std::unique_ptr<ombrelix::LayerRowView> CreateRowView(ombrelix::LayerItem& row) override;
    void RowsChanged() override;
    void RefreshRowStrip(int depth) override;
    void RefreshSelectedRow() override;
    void SetHighlightRow(int depth) override;
    void ApplyLayerTools(bool add, bool remove, bool up, bool down) override;
    void ApplyZoomTools(bool enabled) override;
    void CursorMoved(int previous, int current) override;
    void RepaintPanel() override;

    // LayerPane (what the headers, the ruler and the mask rows ask of the panel)
    ombrelix::LayerListModel& List() override { return *this; }
    wxWindow& PaneWindow() override { return *this; }
    int RowsFirstVisibleFrame() const override;
    std::optional<int> RowsClientWidth() const override;
    void RefreshRuler() override;
    void SetRulerZoom(int rowsZoom) override;
    void ShowRulerCursor(int frame) override;

    void OnSize(wxSizeEvent& event);
    void OnSashPositionChanged(wxSplitterEvent& event);
    void OnAddLayerTool(wxCommandEvent& event);
    void OnDeleteLayer(wxCommandEvent& event);
    void OnLayerUpTool(wxCommandEvent& event);
    void OnLayerDownTool(wxCommandEvent& event);
    void OnFindCursorTool(wxCommandEvent& event);
    void OnFitTool(wxCommandEvent& event);
    void OnZoomInTool(wxCommandEvent& event);
    void OnZoomOutTool(wxCommandEvent& event);
    void OnFrameTextEnter(wxCommandEvent& event);
    void OnHoursTextEnter(wxCommandEvent& event);
    void OnMinutesTextEnter(wxCommandEvent& event);
    void OnSecondsTextEnter(wxCommandEvent& event);
    void OnFramesTextEnter(wxCommandEvent& event);
    // Enter in one of the four time fields (a timescale::TimeField).
    void SeekFromTimeFields(int field);
    void OnLeftUp(wxMouseEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent&) {}
    void SeekFrame(int frame);

    std::unique_ptr<ombrelix::Prompter> ownPrompter;
    std::atomic<unsigned> frameTicket{0};
    std::atomic<unsigned> fpsTicket{0};

    wxDECLARE_EVENT_TABLE();
};
