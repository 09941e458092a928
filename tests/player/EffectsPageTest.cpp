// The effects page under a display: what attaching a layer shows, and what each control
// writes into the layer and hands to the main window.
#include "player/EffectsPage.h"

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/clrpicker.h>
#include <wx/filename.h>
#include <wx/filepicker.h>
#include <wx/generic/filepickerg.h>
#include <wx/fontpicker.h>
#include <wx/frame.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <gtest/gtest.h>

#include "effects/NativeFont.h"
#include "main/Translations.h"
#include "model/VO.h"
#include "player/DrawnControls.h"
#include "player/PlayerContainer.h"
#include "player/PlayerHost.h"

using namespace ombrelix;

namespace {

// Runs five rounds of pending events and yields, so that events posted by Show, Destroy, layout or
// simulated mouse input are handled before a test checks the result; events that handlers post
// during one round are handled in a later round.
void Pump()
{
    for (int i = 0; i < 5; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxYield();
    }
}

// Records the commands the page sends through the editing panel, and stores the settings
// text in the layer as the main window does.
struct RecordingHost : PlayerHost, LayerPanelLink {
    // Each command in the order it was sent, with the settings text its data carried; Codes and
    // Stored read it back.
    std::vector<std::pair<int, std::string>> commands;
    VO* layer = nullptr;
    // Only FRAMECMD_SET_EFFECTS writes the text into the layer, and only when a layer is attached,
    // so tests can compare layer->effectSettings with what the page sent; every other code is only
    // recorded.
    void DispatchCommand(int code, FrameCommandData& data) override
    {
        commands.emplace_back(code, data.effects);
        if (code == FRAMECMD_SET_EFFECTS && layer)
            layer->effectSettings = data.effects;
    }
    // The attached layer's id counts as the selected object, or -1 when none is attached.
    int GetSelectedObjectId() const override { return layer ? layer->id : -1; }
    int GetFirstVisibleFrame() const override { return 0; }
    int GetLastVisibleFrame() const override { return 0; }
    std::vector<int> Codes() const
    {
        std::vector<int> codes;
        for (const auto& c : commands)
            codes.push_back(c.first);
        return codes;
    }
    // Counts only the commands that stored settings text, not the redraws, so a test can tell a
    // stored change from a plain refresh.
    int Stored() const
    {
        int n = 0;
        for (const auto& c : commands)
            n += c.first == FRAMECMD_SET_EFFECTS;
        return n;
    }
};

// Rows of the list (the catalogue's order).
constexpr int kRowHide = 1, kRowPixelize = 2, kRowBlur = 3, kRowBinarize = 11, kRowNeon = 14, kRowText = 22,
              kRowFrameNumber = 23, kRowLogo = 24;

// Each test gets a new frame, page and layer; the layer is attached only by the test's own
// SetLayer call.
struct EffectsPage : testing::Test {
    wxFrame* frame = nullptr;
    PlayerContainer* panel = nullptr;
    Effects* effects = nullptr;
    RecordingHost host;
    std::unique_ptr<VO> layer;

    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "effects", wxPoint(0, 0), wxSize(1000, 720));
        // The factory builds an Effects page, so the wxDynamicCast below yields the page itself
        // and not null.
        panel = new PlayerContainer(frame, [](PlayerContainer* owner) { return new Effects(owner); });
        panel->SetMainFrame(&host);
        panel->SetLayerPanel(&host);
        panel->EnablePanels(true);
        effects = wxDynamicCast(panel->effectsPage, Effects);
        panel->notebook->SetSelection(1);
        frame->Show();
        Pump();
        layer = std::make_unique<VO>(10);
        layer->id = 4;
        // The host writes stored settings into this same layer, which the tests then read.
        host.layer = layer.get();
    }
    void TearDown() override
    {
        // Destroy only schedules deletion; the pump lets the toolkit delete the frame before the
        // next test makes its own.
        frame->Destroy();
        Pump();
    }
    // Takes an effect id (the EFFECT_ constants), not a list row; the kRow constants are only for
    // the list helpers.
    EffectSlot& Slot(int id) { return layer->slots[static_cast<std::size_t>(id)]; }
    // Handles the event at once through the control's own handler, as a user action would, without
    // waiting for the event loop.
    void Send(wxWindow* control, wxEvent& event)
    {
        event.SetEventObject(control);
        control->GetEventHandler()->ProcessEvent(event);
    }
    // Changing a check from code raises no event, so the helper sends the wxEVT_CHECKLISTBOX
    // itself, with the row as its int.
    void CheckRow(int row, bool on)
    {
        effects->listBox->Check(static_cast<unsigned>(row), on);
        wxCommandEvent e(wxEVT_CHECKLISTBOX, Effects::ID_LIST);
        e.SetInt(row);
        Send(effects->listBox, e);
    }
    void SelectRow(int row)
    {
        effects->listBox->SetSelection(row);
        wxCommandEvent e(wxEVT_LISTBOX, Effects::ID_LIST);
        e.SetInt(row);
        Send(effects->listBox, e);
    }
    // position is the parameter's index within the effect; the slider's id is ID_SLIDER plus that
    // index, which is how the page tells which parameter moved.
    void MoveSlider(int position, int value)
    {
        MySlider* s = effects->sliders[static_cast<std::size_t>(position)];
        // An ASSERT inside a void helper leaves only the helper, not the test that called it.
        ASSERT_NE(s, nullptr);
        s->SetValue(value);
        wxCommandEvent e(wxEVT_SLIDER, Effects::ID_SLIDER + position);
        e.SetInt(value);
        Send(s, e);
    }
};

TEST_F(EffectsPage, AttachingANewLayerShowsItsSettingsAndCommitsNothing)
{
    effects->SetLayer(layer.get());
    // Of all rows, only the Neon row starts checked on a fresh layer.
    for (int row = 0; row < EFFECT_COUNT; ++row)
        EXPECT_EQ(effects->listBox->IsChecked(static_cast<unsigned>(row)), row == kRowNeon) << row;
    EXPECT_EQ(effects->listBox->GetSelection(), kRowText);
    // "Text": its text field, font, colour, shifts, scale and proportional check, all off
    // with the effect; the mask-height size stays out of sight.
    ASSERT_NE(effects->textFields[1], nullptr);
    EXPECT_EQ(effects->textFields[1]->GetValue(), "Abc");
    EXPECT_FALSE(effects->textFields[1]->IsEnabled());
    EXPECT_NE(effects->fontPickers[2], nullptr);
    EXPECT_NE(effects->colourPickers[3], nullptr);
    EXPECT_NE(effects->sliders[4], nullptr);
    EXPECT_NE(effects->checkBoxes[7], nullptr);
    EXPECT_FALSE(effects->sliders[4]->IsEnabled());
    ASSERT_NE(effects->sizeTexts[8], nullptr);
    EXPECT_FALSE(effects->sizeTexts[8]->IsShown());
    EXPECT_FALSE(effects->labels[8]->IsShown());
    // Attaching a layer only shows its settings: nothing is sent to the host.
    EXPECT_TRUE(host.commands.empty());
}

TEST_F(EffectsPage, MaskHeightStaysHiddenWhateverItsLabelSays)
{
    // The label is replaced by a French text, so the hiding cannot rely on the English wording of
    // the label.
    Slot(EFFECT_LOGO).params[6].label = "hauteur du masque";
    layer->selectedEffectRow = kRowLogo;
    effects->SetLayer(layer.get());
    ASSERT_NE(effects->sizeTexts[6], nullptr);
    EXPECT_FALSE(effects->sizeTexts[6]->IsShown());
    EXPECT_FALSE(effects->labels[6]->IsShown());
}

TEST_F(EffectsPage, CheckingARowSelectsItEnablesItsControlsAndCommitsOnce)
{
    effects->SetLayer(layer.get());
    // Checking a row both selects it and enables its controls, and sends exactly one store
    // followed by one redraw.
    CheckRow(kRowPixelize, true);
    EXPECT_EQ(effects->listBox->GetSelection(), kRowPixelize);
    EXPECT_EQ(layer->selectedEffectRow, kRowPixelize);
    EXPECT_EQ(Slot(EFFECT_PIXELIZE).enabled, 1);
    ASSERT_NE(effects->sliders[7], nullptr);
    EXPECT_TRUE(effects->sliders[7]->IsEnabled());
    ASSERT_EQ(host.Codes(), (std::vector<int>{FRAMECMD_SET_EFFECTS, FRAMECMD_REFRESH_VIEW}));
    EXPECT_EQ(host.commands[0].second, "6|0|10|2|0|10||22|0|10|2|0|100||");

    // This second check sends two more commands, so its stored text is at index 2.
    CheckRow(kRowPixelize, false);
    EXPECT_EQ(Slot(EFFECT_PIXELIZE).enabled, 0);
    EXPECT_FALSE(effects->sliders[7]->IsEnabled());
    EXPECT_EQ(host.commands[2].second, "22|0|10|2|0|100||");

    // Selecting a row only shows it.
    host.commands.clear();
    // Selecting a row changes selectedEffectRow but sends no command at all.
    SelectRow(kRowBlur);
    EXPECT_EQ(layer->selectedEffectRow, kRowBlur);
    EXPECT_NE(effects->sliders[7], nullptr);
    EXPECT_TRUE(host.commands.empty());
}

TEST_F(EffectsPage, EachControlKindStoresItsValue)
{
    effects->SetLayer(layer.get());
    // Binarize is checked first so its controls are enabled; the commands that check sent are
    // cleared, so only the control changes are looked at.
    CheckRow(kRowBinarize, true);
    host.commands.clear();

    MoveSlider(7, 42);
    EXPECT_EQ(Slot(EFFECT_BINARIZE).params[7].value, 42);
    EXPECT_EQ(effects->sliders[7]->GetValueText(), "42");

    effects->checkBoxes[8]->SetValue(true);
    wxCommandEvent check(wxEVT_CHECKBOX, Effects::ID_CHECK + 8);
    check.SetInt(1);
    Send(effects->checkBoxes[8], check);
    EXPECT_EQ(Slot(EFFECT_BINARIZE).params[8].value, 1);

    // The colour is stored as one 0xRRGGBB integer: red 0x12, green 0x34 and blue 0x56 give
    // 0x123456, which is 1193046 in the stored text below.
    wxColourPickerEvent colour(effects->colourPickers[10], Effects::ID_COLOUR + 10, wxColour(0x12, 0x34, 0x56));
    Send(effects->colourPickers[10], colour);
    EXPECT_EQ(Slot(EFFECT_BINARIZE).params[10].value, 0x123456);
    // Every change ends with a refresh, so the stored text is the second-to-last command.
    EXPECT_EQ(host.commands.back().first, FRAMECMD_REFRESH_VIEW);
    EXPECT_EQ(host.commands[host.commands.size() - 2].second, "12|0|10|2|0|42|1|0|1193046||22|0|10|2|0|100||");

    // Text, font and picture of the overlays.
    CheckRow(kRowText, true);
    // SetValue on a text field raises the text event itself, so no Send is needed here.
    effects->textFields[1]->SetValue("Hello");
    EXPECT_EQ(Slot(EFFECT_TEXT).params[1].text, "Hello");
    const wxFont font = FontFromDescription("0;-20;0;0;0;400;1;0;0;0;3;2;1;34;DejaVu Sans");
    wxFontPickerEvent picked(effects->fontPickers[2], Effects::ID_FONT + 2, font);
    Send(effects->fontPickers[2], picked);
    // The stored parameter is the picked font's description text, so it compares equal to
    // DescriptionOfFont of that font.
    EXPECT_EQ(Slot(EFFECT_TEXT).params[2].text, DescriptionOfFont(font));
    EXPECT_NE(Slot(EFFECT_TEXT).params[2].text.find(";1;0;0;"), std::string::npos);   // italic

    CheckRow(kRowLogo, true);
    // An 8 by 6 picture is written so that the loaded logo's size can be checked; cv::Size takes
    // width first, then height.
    const wxString picture = wxFileName::CreateTempFileName("ombrelix-logo") + ".png";
    ASSERT_TRUE(wxImage(8, 6).SaveFile(picture, wxBITMAP_TYPE_PNG));
    wxFileDirPickerEvent file(wxEVT_FILEPICKER_CHANGED, effects->filePickers[1], Effects::ID_FILE + 1, picture);
    Send(effects->filePickers[1], file);
    EXPECT_EQ(Slot(EFFECT_LOGO).params[1].text, picture.utf8_string());
    EXPECT_EQ(effects->labels[1]->GetLabel(), picture);
    EXPECT_EQ(layer->logo.size(), cv::Size(8, 6));
    // A path with no file behind it stores "No image" in place of the path.
    wxFileDirPickerEvent missing(wxEVT_FILEPICKER_CHANGED, effects->filePickers[1], Effects::ID_FILE + 1,
                                 picture + ".gone");
    Send(effects->filePickers[1], missing);
    EXPECT_EQ(Slot(EFFECT_LOGO).params[1].text, "No image");
    wxRemoveFile(picture);
    EXPECT_EQ(host.commands.back().first, FRAMECMD_REFRESH_VIEW);
}

// A font picker shows its font's name at that font's size ("DejaVu Sans Bold 27.75" for
// the frame number): at the catalogue's fonts it gets all the room it asks for, inside the page.
TEST_F(EffectsPage, FontPickersGetTheRoomTheirFontNeeds)
{
    effects->SetLayer(layer.get());
    const wxRect page = panel->notebook->GetScreenRect();
    for (int row : {kRowText, kRowFrameNumber}) {
        SelectRow(row);
        Pump();
        int pickers = 0;
        for (wxFontPickerCtrl* f : effects->fontPickers)
            if (f) {
                ++pickers;
                // Recomputes the best size for the font shown now, not a size cached from an
                // earlier layout.
                f->InvalidateBestSize();
                const wxRect r = f->GetScreenRect();
                EXPECT_GE(r.GetWidth(), f->GetBestSize().x) << row;
                EXPECT_LE(r.GetRight(), page.GetRight()) << row;
            }
        // Each of the two rows builds exactly one font picker.
        EXPECT_EQ(pickers, 1) << row;
    }
}

TEST_F(EffectsPage, RadioButtonsStoreWhichOneIsSet)
{
    // No effect of the catalogue has radio buttons; the page still handles them.
    Slot(EFFECT_FLIP).params[7].type = PARAM_RADIO;
    Slot(EFFECT_FLIP).params[8].type = PARAM_RADIO;
    effects->SetLayer(layer.get());
    CheckRow(20, true);
    ASSERT_NE(effects->radioButtons[8], nullptr);
    // Setting button 8 stores 1 there and 0 in its group partner 7, so the pair records which
    // button is on.
    effects->radioButtons[8]->SetValue(true);
    wxCommandEvent e(wxEVT_RADIOBUTTON, Effects::ID_RADIO + 8);
    Send(effects->radioButtons[8], e);
    EXPECT_EQ(Slot(EFFECT_FLIP).params[7].value, 0);
    EXPECT_EQ(Slot(EFFECT_FLIP).params[8].value, 1);
}

TEST_F(EffectsPage, ClearedTextStaysEmptyThroughTheSettingsText)
{
    layer->selectedEffectRow = kRowText;
    effects->SetLayer(layer.get());
    CheckRow(kRowText, true);
    effects->textFields[1]->SetValue("");
    // At least two stores are expected: one from checking the row, one from clearing the text.
    ASSERT_GE(host.Stored(), 2);
    const std::string stored = layer->effectSettings;
    // rfind with position 0 can only match at the start, so this checks that the stored text
    // begins with "1||".
    EXPECT_EQ(stored.rfind("1||", 0), 0u);

    // What undo, redo and a reload do: a layer read back from the stored text.
    VO reloaded(10);
    reloaded.id = 4;
    reloaded.ParseEffectSettingsText(stored);
    reloaded.effectSettings = stored;
    reloaded.selectedEffectRow = kRowText;
    // Commands sent while the reloaded layer is shown are written into it; host.layer is set back
    // to the fixture's layer at the end.
    host.layer = &reloaded;
    effects->SetLayer(&reloaded);
    EXPECT_EQ(effects->textFields[1]->GetValue(), "");
    EXPECT_EQ(reloaded.slots[EFFECT_TEXT].params[1].text, "");
    // Building the text from the parsed layer gives back the same text, so the empty text survives
    // the round trip.
    EXPECT_EQ(reloaded.BuildEffectSettingsText(), stored);
    host.layer = layer.get();
}

// The logo's button says what it does, whole, whatever the state of the path: it never
// claims "(None)" beside a label that shows a path, and is never cut after a pick.
TEST_F(EffectsPage, LogoButtonAgreesWithItsLabelAndShowsWhole)
{
    // CreateTempFileName makes a file; it is removed so that its name can be used for a folder.
    const wxString folder = wxFileName::CreateTempFileName("ombrelix-logo");
    wxRemoveFile(folder);
    ASSERT_TRUE(wxFileName::Mkdir(folder));
    const wxString picture = folder + "/logo.png";
    ASSERT_TRUE(wxImage(8, 6).SaveFile(picture, wxBITMAP_TYPE_PNG));
    // After pumping, the button must show the translated "Browse", be at least as wide as its
    // freshly computed best width, and end inside the notebook.
    auto expectWhole = [&](const char* when) {
        wxGenericFileButton* button = effects->filePickers[1];
        ASSERT_NE(button, nullptr) << when;
        Pump();
        button->InvalidateBestSize();
        EXPECT_EQ(button->GetLabel(), _("Browse")) << when;
        EXPECT_GE(button->GetSize().x, button->GetBestSize().x) << when;
        EXPECT_LE(button->GetScreenRect().GetRight(), panel->notebook->GetScreenRect().GetRight()) << when;
    };

    // Shown again (a redo, a project opened): the button starts at the stored picture.
    Slot(EFFECT_LOGO).params[1].text = picture.utf8_string();
    Slot(EFFECT_LOGO).enabled = true;
    layer->selectedEffectRow = kRowLogo;
    effects->SetLayer(layer.get());
    ASSERT_NE(effects->labels[1], nullptr);
    EXPECT_EQ(effects->labels[1]->GetLabel(), picture);
    EXPECT_EQ(effects->filePickers[1]->GetPath(), picture);
    expectWhole("shown again");

    // Picked anew.
    Slot(EFFECT_LOGO).params[1].text = "No image";
    effects->SetLayer(layer.get());
    EXPECT_EQ(effects->filePickers[1]->GetPath(), "");
    // The path is set first and the event sent afterwards, in that order, as a real pick does.
    effects->filePickers[1]->SetPath(picture);
    wxFileDirPickerEvent picked(wxEVT_FILEPICKER_CHANGED, effects->filePickers[1], Effects::ID_FILE + 1, picture);
    Send(effects->filePickers[1], picked);
    EXPECT_EQ(effects->labels[1]->GetLabel(), picture);
    expectWhole("picked");
    wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
}

TEST_F(EffectsPage, TheLogoWithoutAPictureSaysSoInTheInterfaceLanguage)
{
    // The project stores "No image" for a logo without a picture, whatever the language;
    // the label beside the button reads it in the language of the interface.
    const struct {
        const char* name;
        int code;
        const char* noImage;
        const char* noFile;
    } languages[] = {
        {"French", wxLANGUAGE_FRENCH, "Aucune image", "Aucun fichier"},
        {"Italian", wxLANGUAGE_ITALIAN, "Nessuna immagine", "Nessun file"},
        {"English", wxLANGUAGE_ENGLISH, "No image", "No file"},
    };
    // The later tests read the texts untranslated, whatever happens here.
    struct Untranslated {
        // Its destructor resets the translations on leaving the test, even when an ASSERT returns
        // early.
        ~Untranslated() { wxTranslations::Set(nullptr); }
    } untranslatedAfterwards;
    Slot(EFFECT_LOGO).enabled = true;
    layer->selectedEffectRow = kRowLogo;
    for (const auto& language : languages) {
        SCOPED_TRACE(language.name);
        // Each language's catalogs are loaded in turn, and every case is shown again under them.
        ASSERT_TRUE(LoadMessageCatalogs(language.code));
        const struct {
            const char* stored;
            const char* shown;
        } cases[] = {
            {"No image", language.noImage},
            {language.noImage, language.noImage},   // as a pick that failed stores it
            {"/nowhere/logo.png", language.noFile},
        };
        for (const auto& c : cases) {
            Slot(EFFECT_LOGO).params[1].text = c.stored;
            effects->SetLayer(layer.get());
            ASSERT_NE(effects->labels[1], nullptr);
            EXPECT_EQ(effects->labels[1]->GetLabel().utf8_string(), c.shown) << c.stored;
        }
    }
}

TEST_F(EffectsPage, MissingPictureShowsSoAndKeepsItsPath)
{
    Slot(EFFECT_LOGO).params[1].text = "/nowhere/logo.png";
    layer->selectedEffectRow = kRowLogo;
    effects->SetLayer(layer.get());
    ASSERT_NE(effects->labels[1], nullptr);
    // The label says the file is missing; the tooltip keeps the path, and the stored text is left
    // unchanged.
    EXPECT_EQ(effects->labels[1]->GetLabel(), "No file");
    EXPECT_EQ(effects->labels[1]->GetToolTipText(), "/nowhere/logo.png");
    EXPECT_EQ(Slot(EFFECT_LOGO).params[1].text, "/nowhere/logo.png");
}

TEST_F(EffectsPage, SliderStoresWhenLetGoAndWhateverWasSentBefore)
{
    effects->SetLayer(layer.get());
    CheckRow(kRowPixelize, true);
    host.commands.clear();

    // Dragged with the mouse: redrawn at every step, stored once let go.
    MySlider* s = effects->sliders[7];
    ASSERT_NE(s, nullptr);
    // The slider is painted and the events pumped so that ThumbX and the screen position match
    // what is drawn.
    s->Update();
    Pump();
    wxUIActionSimulator sim;
    // The press starts on the thumb at half the slider's height; six moves then drag it 4 pixels
    // each, 24 in all.
    const wxPoint from = s->ClientToScreen(wxPoint(s->ThumbX(), s->GetSize().y / 2));
    sim.MouseMove(from);
    Pump();
    sim.MouseDown();
    Pump();
    for (int dx = 4; dx <= 24; dx += 4) {
        sim.MouseMove(from + wxPoint(dx, 0));
        Pump();
    }
    // Counted before the release: while the button is held, nothing may be stored.
    const int stepsWhileHeld = host.Stored();
    sim.MouseUp();
    Pump();
    EXPECT_GT(s->GetValue(), 10);
    EXPECT_EQ(stepsWhileHeld, 0);
    // More than one command means the drag sent redraws; exactly one store comes from the release.
    EXPECT_GT(static_cast<int>(host.commands.size()), 1);
    EXPECT_EQ(host.Stored(), 1);
    EXPECT_EQ(Slot(EFFECT_PIXELIZE).params[7].value, s->GetValue());
    EXPECT_EQ(layer->effectSettings, layer->BuildEffectSettingsText());

    // Undo brings back the earlier text; the same move is stored again.
    const std::string moved = layer->effectSettings;
    const int value = s->GetValue();
    MoveSlider(7, 10);
    ASSERT_EQ(host.Stored(), 2);
    MoveSlider(7, value);
    ASSERT_EQ(host.Stored(), 3);
    // The last four commands are store(10), redraw, store(value), redraw, so size()-4 is the text
    // stored with 10, as an undo would bring back.
    layer->effectSettings = host.commands[host.commands.size() - 4].second;   // undone
    layer->ParseEffectSettingsText(layer->effectSettings);
    effects->SetLayer(layer.get());
    // The page compares against the layer's current text, so the same move as before is stored
    // again and gives the same text.
    MoveSlider(7, value);
    EXPECT_EQ(host.Stored(), 4);
    EXPECT_EQ(layer->effectSettings, moved);
    // Nothing new to store: only a redraw.
    MoveSlider(7, value);
    EXPECT_EQ(host.Stored(), 4);
    EXPECT_EQ(host.commands.back().first, FRAMECMD_REFRESH_VIEW);
}

TEST_F(EffectsPage, EffectSwitchedOffWhileRenderingIsUncheckedInTheList)
{
    effects->SetLayer(layer.get());
    SelectRow(kRowNeon);
    ASSERT_TRUE(effects->sliders[7]->IsEnabled());
    // The slot is switched off directly, not through the page; the recursive update-UI pass must
    // uncheck the row and disable its sliders.
    Slot(EFFECT_NEON).enabled = 0;
    effects->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_FALSE(effects->listBox->IsChecked(kRowNeon));
    EXPECT_FALSE(effects->sliders[7]->IsEnabled());
}

}
