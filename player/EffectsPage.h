#pragma once
// The "Effects" page of the editing panel: the 25 effects as a check list, and beside it
// the controls of the selected effect's parameters for the current layer. Every change is
// written into the layer at once and handed to the editing panel, which stores the
// layer's settings text as an undoable step and redraws the canvas. The page never
// renders and never touches the project itself.
//
// The list shows all its rows; when the window is too low for them (or for the selected
// effect's controls) the page scrolls.

#include <array>
#include <string>

#include <wx/scrolwin.h>
#include <wx/weakref.h>

class MySlider;
class PlayerContainer;
class wxButton;
class wxCheckBox;
class wxCheckListBox;
class wxColourPickerCtrl;
class wxColourPickerEvent;
class wxGenericFileButton;
class wxFileDirPickerEvent;
class wxFontPickerCtrl;
class wxFontPickerEvent;
class wxRadioButton;
class wxStaticBox;
class wxStaticText;
class wxTextCtrl;

namespace ombrelix {
class VO;
struct EffectSlot;
}

class Effects : public wxScrolledWindow {
public:
    static constexpr int kParams = 17;
    enum Id : int {
        ID_LIST = 1000,
        ID_SLIDER = 1050,
        ID_CHECK = 1100,
        ID_COLOUR = 1150,
        ID_FONT = 1200,
        ID_FILE = 1250,
        ID_TEXT = 1300,
        ID_BUTTON = 1350,
        ID_RADIO = 1400,
        ID_SIZE = 1450,
    };

    explicit Effects(PlayerContainer* owner, const wxPoint& pos = wxDefaultPosition);

    // Attaches a layer (null: none) and shows its settings; nothing is committed.
    void SetLayer(ombrelix::VO* layer);
    ombrelix::VO* GetLayer() const { return layer; }
    // The attached layer's id (-1 for none), readable once the layer is gone.
    int GetLayerId() const { return layerId; }
    // Rebuilds the parameter controls for the effect at list row `row`.
    void BuildControls(int row);
    // Hands the layer's settings text to the editing panel (stored, then redrawn).
    void CommitSettings();
    // The same for a slider: while a button or an arrow key is held only the canvas is
    // redrawn; the settings are stored once the slider is let go, unless they are what the
    // layer already holds.
    void CommitSliderSettings(int effect, int position);

    // --- Events --------------------------------------------------------------------------
    void OnCheckListBox(wxCommandEvent& event);
    void OnListBox(wxCommandEvent& event);
    void OnSlider(wxCommandEvent& event);
    void OnSliderReleased(wxScrollEvent& event);
    void OnCheckBox(wxCommandEvent& event);
    void OnColourPicker(wxColourPickerEvent& event);
    void OnFontPicker(wxFontPickerEvent& event);
    void OnText(wxCommandEvent& event);
    void OnFilePicker(wxFileDirPickerEvent& event);
    void OnRadioButton(wxCommandEvent& event);
    void OnListUpdate(wxUpdateUIEvent& event);
    // Gives the list the height of all its rows once the toolkit can measure them.
    void OnListSize(wxSizeEvent& event);

    // --- Controls of the parameter rows (null where the row has none) ---------------------
    std::array<wxStaticText*, kParams> labels{};
    std::array<MySlider*, kParams> sliders{};
    std::array<wxCheckBox*, kParams> checkBoxes{};
    std::array<wxColourPickerCtrl*, kParams> colourPickers{};
    std::array<wxTextCtrl*, kParams> textFields{};
    std::array<wxStaticBox*, kParams> groupBoxes{};
    std::array<wxFontPickerCtrl*, kParams> fontPickers{};
    std::array<wxGenericFileButton*, kParams> filePickers{};
    std::array<wxButton*, kParams> buttons{};
    std::array<wxRadioButton*, kParams> radioButtons{};
    std::array<wxStaticText*, kParams> sizeTexts{};
    wxCheckListBox* listBox = nullptr;

    // Lays the page out, the parameters kept beside the rows in view.
    bool Layout() override;
    void ScrollWindow(int dx, int dy, const wxRect* rect = nullptr) override;

protected:
    // Room for the list and for the widest row of any effect's parameters.
    wxSize DoGetBestSize() const override;

private:
    // The selected row's effect slot in the attached layer and the parameter position of
    // a control id; false when there is none.
    bool Target(int id, int base, ombrelix::EffectSlot*& slot, int& position) const;
    // Checks the rows whose effects the layer has on (an effect may be switched off while
    // the frame is rendered).
    void SyncChecks();
    void CommitSliderRelease(int position);
    // Makes the list as high as its rows and the page's scrolled area as large as its
    // content.
    void FitListToRows();
    // While the page is scrolled down the list, the selected effect's controls follow the
    // view when they fit in it, so they stay beside the rows a user clicks.
    void KeepParametersInView();
    // A parameter control by its id, with its caret and text when it is a text field; or a
    // window elsewhere (id wxID_NONE), which outlives the rows built again.
    struct KeyboardPlace {
        int id = wxID_NONE;
        long caret = -1;
        wxString text;
        wxWeakRef<wxWindow> elsewhere;
    };
    // The place of `w` among the parameter controls (the control that holds it).
    KeyboardPlace PlaceOf(wxWindow* w) const;
    // The window at that place once the rows are built again.
    wxWindow* WindowAt(const KeyboardPlace& place) const;
    // Puts the caret of a text field built again where it was at that place (or at the end
    // of what the undo changed).
    static void PutCaretBack(wxWindow* w, const KeyboardPlace& place);

    // The layer and the row whose controls are shown.
    int shownLayerId = -1;
    int shownRow = -1;

    PlayerContainer* owner = nullptr;
    ombrelix::VO* layer = nullptr;
    int layerId = -1;
    wxPanel* parameters = nullptr;   // holds the rows of the selected effect
    wxFont smallFont;
    int fontPickerWidth = 0;   // the widest font picker at the catalogue's default fonts

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(Effects);
    wxDECLARE_EVENT_TABLE();
    Effects() = default;
};
