#pragma once
#include <vector>
#include <utility>
// The editing panel, the main window's central pane. It holds the canvas, the notebook
// "Object Edition" ("Tools", "Effects", "Layer info") and the video bar with the frame
// buttons, play/pause and the seek strip. A click on one of its controls either
// changes a setting of the canvas or becomes a frame command for the main window. The
// main window and the effects page also call it for a handful of jobs (the layer texts,
// the seek strip, showing or hiding its bars, passing effect changes on).

#include <wx/aui/aui.h>
#include <wx/aui/auibook.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdint>
#include <functional>

#include "player/DrawnControls.h"
#include "project/FrameCommand.h"
#include "resources/PanelIds.h"

class Player;
class Strip;
class PanelImage;

namespace ombrelix {
class PlayerHost;
class LayerPanelLink;
class Prompter;
}

class PlayerContainer : public wxPanel {
public:
    // makeEffectsPage builds the "Effects" page with the panel as parent; without it the
    // page is an empty panel.
    explicit PlayerContainer(wxWindow* parent,
                             std::function<wxWindow*(PlayerContainer*)> makeEffectsPage = {});
    ~PlayerContainer() override;

    Player* GetPlayer() const { return player; }
    void SetMainFrame(ombrelix::PlayerHost* host);
    ombrelix::PlayerHost* GetMainFrame() const { return mainFrame; }
    void SetLayerPanel(ombrelix::LayerPanelLink* panel);
    // Answers the text-edit questions of the "Layer info" page (tests); without one a
    // text-entry dialog is shown next to the field.
    void SetPrompter(ombrelix::Prompter* p) { prompter = p; }

    // --- Option controls -------------------------------------------------------------
    void OnVertexRangeSlider(wxCommandEvent& event);
    void OnBrushSlider(wxCommandEvent& event);
    void OnSurfaceSlider(wxCommandEvent& event);
    void OnContourSlider(wxCommandEvent& event);
    void OnVertexSlider(wxCommandEvent& event);
    void OnZoomSlider(wxCommandEvent& event);
    void OnSensitivitySlider(wxCommandEvent& event);
    void OnScissorsRangeSlider(wxCommandEvent& event);
    void OnTrackingChoice(wxCommandEvent& event);
    void OnDisplayCheckBox(wxCommandEvent& event);
    void OnZoomCheckBox(wxCommandEvent& event);
    void OnNotebookPageChanged(wxAuiNotebookEvent& event);
    void StepZoom(int delta);
    // The buttons, the tool toggles and the View items the main window hands over.
    void OnCommand(wxCommandEvent& event);
    // The start-or-stop and the one-frame tracking commands of a tracking method.
    static int TrackRunCode(int method);
    static int TrackOneCode(int method);
    void SendGoToFrame(int frame);
    void SendPlay();
    void SendCommand(int code);
    void SendThumbnail();
    void SendFullScreen(bool on);

    // --- Layer info page ---------------------------------------------------------------
    void ShowLayerName(const wxString& text);
    void ShowLayerDescription(const wxString& text);
    void ShowLayerUrl(const wxString& text);
    void ShowLayerThumbnail(const std::uint8_t* rgb);
    void PropagateFieldClick(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void SendName(const wxString& text);
    void SendDescription(const wxString& text);
    void SendUrl(const wxString& text);

    // --- Effects panel -------------------------------------------------------------------
    void SendEffectSettings(int layerId, const wxString& settings);
    void SendRedraw();

    // --- Seek strip and frames ---------------------------------------------------------
    // The seek strip shows the frame: drawn at once, or with its next paint when not `drawNow`.
    void SetFrame(int frame, int frameCount, bool drawNow = true);
    void SetFrameCount(int last);
    void LayoutVideoBar(int width);
    int GetFrameCount() const { return frameCount; }

    // --- Panes and pages ------------------------------------------------------------------
    void EnablePanels(bool on);
    void ShowVideoBars();
    void HideVideoBars();
    void HideToolPanes(bool update);
    // Shows the option pane of the tool whose toggle is pressed (none for the tools
    // without options), the others hidden.
    void ShowChosenToolPane();
    // The wheel over a page (tools or effects) too low for its content scrolls it; true
    // when it did.
    bool ScrollPage(const wxPoint& screenPoint, int rotation, int delta);
    wxAuiManager& PanelManager() { return panelManager; }
    wxAuiManager& ToolsManager() { return toolsManager; }

    // The controls, for the main window's settings transfer and keyboard forwarding.
    MyChoiceSlider* trackingChoice = nullptr;
    wxChoice* simplifyChoice = nullptr;
    Strip* strip = nullptr;
    MyBitmapButton* firstButton = nullptr;
    MyBitmapButton* previousButton = nullptr;
    MyBitmapFastToggleButton* playButton = nullptr;
    MyBitmapButton* nextButton = nullptr;
    MyBitmapButton* lastButton = nullptr;
    MyBitmapToggleButton* brushButton = nullptr;
    MyBitmapToggleButton* vertexButton = nullptr;
    MyBitmapToggleButton* scissorsButton = nullptr;
    MyBitmapToggleButton* moveResizeButton = nullptr;
    MyBitmapToggleButton* wandButton = nullptr;
    MyBitmapToggleButton* rotationButton = nullptr;
    MyBitmapToggleButton* rectangleButton = nullptr;
    MyBitmapToggleButton* ellipseButton = nullptr;
    MyBitmapFastToggleButton* trackButton = nullptr;
    MyBitmapButton* trackOneButton = nullptr;
    MyBitmapButton* simplifyButton = nullptr;
    MyBitmapButton* dilateButton = nullptr;
    MyBitmapButton* erodeButton = nullptr;
    MyBitmapButton* thumbnailButton = nullptr;
    wxCheckBox* surfaceCheck = nullptr;
    wxCheckBox* contourCheck = nullptr;
    wxCheckBox* vertexCheck = nullptr;
    wxCheckBox* zoomCheck = nullptr;
    MySlider* zoomSlider = nullptr;
    MySlider* surfaceSlider = nullptr;
    MySlider* contourSlider = nullptr;
    MySlider* vertexSlider = nullptr;
    MySlider* brushSlider = nullptr;
    MySlider* scissorsSlider = nullptr;
    MySlider* vertexRangeSlider = nullptr;
    MySlider* sensitivitySlider = nullptr;
    wxTextCtrl* nameField = nullptr;
    wxTextCtrl* descriptionField = nullptr;
    wxTextCtrl* urlField = nullptr;
    wxAuiNotebook* notebook = nullptr;
    wxPanel* toolsPage = nullptr;     // scrolls over toolsArea
    wxPanel* toolsArea = nullptr;     // where the tool panes dock
    wxPanel* layerInfoPage = nullptr;
    wxWindow* effectsPage = nullptr;
    wxPanel* trackingPanel = nullptr;
    wxPanel* videoBarPanel = nullptr;
    wxPanel* displayPanel = nullptr;
    wxPanel* brushPanel = nullptr;
    wxPanel* vertexRangePanel = nullptr;
    wxPanel* wandPanel = nullptr;
    wxPanel* scissorsPanel = nullptr;
    wxPanel* editionPanel = nullptr;
    PanelImage* thumbnailPanel = nullptr;
    // The three group boxes and the static labels (each slider's caption beside it).
    wxStaticBox* trackBox = nullptr;
    wxStaticBox* editionBox = nullptr;
    wxStaticBox* displayBox = nullptr;
    std::vector<std::pair<wxStaticText*, MySlider*>> sliderCaptions;
    wxStaticText* infoLabels[3] = {nullptr, nullptr, nullptr};

private:
    // Lays the option panes, the layer info page and the video bar out with sizers, so
    // every label gets the room its text needs in the interface language (see
    // PanelLayout.cpp), and returns the width the notebook pane needs.
    int ArrangeByText();
    // Width of the notebook's tab strip with every tab whole.
    int TabStripWidth() const;
    void SendCommand(int code, const std::function<void(ombrelix::FrameCommandData&)>& fill);
    // Presses only that tool toggle and shows the tool's option pane.
    void ChooseToolButton(int id);
    void GoToFrameButton(int id);
    // A View item; false for any other id.
    bool RunViewItem(int id, bool checked);
    void CheckViewItem(int id, bool checked);
    void OnUpdateUI(wxUpdateUIEvent& event);
    void OnPaintDefault(wxPaintEvent& event) { event.Skip(); }
    void OnSizeNothing(wxSizeEvent&) {}
    MySlider* AddSlider(wxWindow* parent, wxWindowID id, const wxString& label, const wxString& tip, int labelY,
                        int sliderY, int value, int minV, int maxV, const wxString& text);

    Player* player = nullptr;
    ombrelix::PlayerHost* mainFrame = nullptr;
    ombrelix::LayerPanelLink* layerPanel = nullptr;
    ombrelix::Prompter* prompter = nullptr;
    wxAuiManager toolsManager;
    wxAuiManager panelManager;
    int frameCount = 0;

    wxDECLARE_EVENT_TABLE();
};
