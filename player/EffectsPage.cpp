#include "player/EffectsPage.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/clrpicker.h>
#include <wx/filepicker.h>
#include <wx/generic/filepickerg.h>
#include <wx/filename.h>
#include <wx/fontpicker.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/radiobut.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "model/EffectCatalogue.h"
#include "effects/NativeFont.h"
#include "model/VO.h"
#include "player/DrawnControls.h"
#include "player/PlayerContainer.h"

using namespace ombrelix;

wxIMPLEMENT_DYNAMIC_CLASS(Effects, wxScrolledWindow);

// clang-format off
wxBEGIN_EVENT_TABLE(Effects, wxScrolledWindow)
    EVT_CHECKLISTBOX(Effects::ID_LIST, Effects::OnCheckListBox)
    EVT_LISTBOX(Effects::ID_LIST, Effects::OnListBox)
    EVT_UPDATE_UI(Effects::ID_LIST, Effects::OnListUpdate)
    EVT_COMMAND_RANGE(Effects::ID_SLIDER, Effects::ID_SLIDER + 17, wxEVT_SLIDER, Effects::OnSlider)
    EVT_COMMAND_RANGE(Effects::ID_SLIDER, Effects::ID_SLIDER + 17, wxEVT_SCROLL_THUMBTRACK, Effects::OnSlider)
    wx__DECLARE_EVT2(wxEVT_SCROLL_CHANGED, Effects::ID_SLIDER, Effects::ID_SLIDER + 17,
                     wxScrollEventHandler(Effects::OnSliderReleased))
    EVT_COMMAND_RANGE(Effects::ID_CHECK, Effects::ID_CHECK + 17, wxEVT_CHECKBOX, Effects::OnCheckBox)
    wx__DECLARE_EVT2(wxEVT_COLOURPICKER_CHANGED, Effects::ID_COLOUR, Effects::ID_COLOUR + 17,
                     wxColourPickerEventHandler(Effects::OnColourPicker))
    wx__DECLARE_EVT2(wxEVT_FONTPICKER_CHANGED, Effects::ID_FONT, Effects::ID_FONT + 17,
                     wxFontPickerEventHandler(Effects::OnFontPicker))
    EVT_COMMAND_RANGE(Effects::ID_TEXT, Effects::ID_TEXT + 17, wxEVT_TEXT, Effects::OnText)
    wx__DECLARE_EVT2(wxEVT_FILEPICKER_CHANGED, Effects::ID_FILE, Effects::ID_FILE + 17,
                     wxFileDirPickerEventHandler(Effects::OnFilePicker))
    EVT_COMMAND_RANGE(Effects::ID_RADIO, Effects::ID_RADIO + 17, wxEVT_RADIOBUTTON, Effects::OnRadioButton)
wxEND_EVENT_TABLE()
// clang-format on

namespace {

// The page scrolls by this many pixels a line.
constexpr int kScrollStep = 8;
// Width of a parameter slider: a drawing, not text.
constexpr int kSliderWidth = 110;
constexpr int kSliderHeight = 25;
// The label index of "mask height", a size whose row stays out of sight.
constexpr int kMaskHeightLabel = 53;

const wxString kImageWildcard = wxTRANSLATE(
    "PNG files (*.png)|*.png|GIF files (*.gif)|*.gif|JPEG files (*.jpg)|*.jpg|All files (*.*)|*.*");

wxColour ColourOf(int value)
{
    return wxColour((value >> 16) & 255, (value >> 8) & 255, value & 255);
}

wxString Utf8(const std::string& text)
{
    return wxString::FromUTF8(text);
}

int EffectAtRow(int row)
{
    return row >= 0 && row < EFFECT_COUNT ? effectOrder()[static_cast<std::size_t>(row)] : -1;
}

// Whether a logo path names a picture the toolkit can read.
bool LoadsAsPicture(const wxString& path, wxImage* image = nullptr)
{
    if (path.empty() || !wxFileName::FileExists(path))
        return false;
    wxLogNull quiet;
    wxImage loaded;
    if (!loaded.LoadFile(path, wxBITMAP_TYPE_ANY) || !loaded.IsOk())
        return false;
    if (image)
        *image = loaded;
    return true;
}

// The check list of effects, which says how high it is with every row shown.
class EffectList : public wxCheckListBox {
public:
    EffectList(wxWindow* parent, const wxArrayString& names)
        // No scroll bar of its own: the list is as high as its rows and the page scrolls.
        : wxCheckListBox(parent, Effects::ID_LIST, wxDefaultPosition, wxDefaultSize, names, wxLB_SINGLE | wxLB_NO_SB,
                         wxDefaultValidator, "listBox")
    {
    }

    // The height that shows every row, frame included: the toolkit's own measure once the
    // list is on screen, until then a reckoning from the font and the check box.
    int RowsHeight() const
    {
#ifdef __WXGTK__
        // Without its scroll bar the toolkit's list asks for all its rows.
        const int measured = GTKGetPreferredSize(m_widget).GetHeight();
        if (measured >= static_cast<int>(GetCount()) * GetCharHeight())
            return measured;
#endif
        const wxSize check = wxRendererNative::Get().GetCheckBoxSize(const_cast<EffectList*>(this));
        const int row = std::max(GetCharHeight(), check.GetHeight()) + 6;
        return static_cast<int>(GetCount()) * row + 2;
    }
};

}

Effects::Effects(PlayerContainer* owner_, const wxPoint& pos)
    : wxScrolledWindow(owner_, wxID_ANY, pos, wxDefaultSize, wxBORDER_NONE | wxVSCROLL, "panel"), owner(owner_)
{
    SetBackgroundColour(wxNullColour);
    smallFont = wxFont(wxFontInfo(8).Family(wxFONTFAMILY_DEFAULT));
    wxArrayString names;
    for (int row = 0; row < EFFECT_COUNT; ++row)
        names.Add(wxGetTranslation(EFFECT_NAMES[EffectAtRow(row)]));
    listBox = new EffectList(this, names);
    listBox->SetFont(smallFont);
    listBox->Bind(wxEVT_SIZE, &Effects::OnListSize, this);
    parameters = new wxPanel(this, wxID_ANY);
    parameters->SetBackgroundColour(wxNullColour);

    // A font picker shows its font's name at that font's size, which may be wider than any
    // slider: measured once on a hidden picker so the page leaves room for it.
    auto* probe = new wxFontPickerCtrl(this, wxID_ANY, wxNullFont, wxDefaultPosition, wxDefaultSize,
                                       wxFNTP_FONTDESC_AS_LABEL);
    probe->Hide();
    for (const EffectRecord& record : EffectRecords())
        for (const EffectParamRecord& p : record.params)
            if (p.type == PARAM_FONT) {
                probe->SetSelectedFont(FontFromDescription(p.text));
                probe->InvalidateBestSize();
                fontPickerWidth = std::max(fontPickerWidth, probe->GetBestSize().x);
            }
    probe->Destroy();

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(listBox, 0, wxEXPAND | wxALL, 5);
    // As high as the selected effect's controls, so that they can follow the view.
    row->Add(parameters, 1, wxTOP | wxRIGHT | wxBOTTOM, 5);
    SetSizer(row);
    SetScrollRate(0, kScrollStep);
    FitListToRows();
}

void Effects::FitListToRows()
{
    const int height = static_cast<EffectList*>(listBox)->RowsHeight();
    if (listBox->GetMinSize().GetHeight() != height)
        listBox->SetMinSize(wxSize(-1, height));
    parameters->InvalidateBestSize();
    Layout();
    FitInside();
}

bool Effects::Layout()
{
    const bool done = wxScrolledWindow::Layout();
    KeepParametersInView();
    return done;
}

void Effects::ScrollWindow(int dx, int dy, const wxRect* rect)
{
    wxScrolledWindow::ScrollWindow(dx, dy, rect);
    KeepParametersInView();
}

void Effects::KeepParametersInView()
{
    if (!parameters)
        return;
    const int top = 5;   // the parameters' border above them
    const int viewTop = CalcUnscrolledPosition(wxPoint(0, 0)).y;
    const int height = parameters->GetSize().GetHeight();
    // Their top at the top of the view, as far as the page goes: near its end they stop
    // with their bottom at the page's, so that parameters higher than the view scroll
    // into it there, and show as much of themselves as the view holds beside the last rows.
    const int y = std::clamp(viewTop + top, top, std::max(top, GetVirtualSize().GetHeight() - height - top));
    const wxPoint at = CalcScrolledPosition(wxPoint(0, y));
    if (parameters->GetPosition().y != at.y)
        parameters->Move(parameters->GetPosition().x, at.y);
}

void Effects::OnListSize(wxSizeEvent& event)
{
    event.Skip();
    // The rows are measured once the list is on screen; the page is laid out again after
    // this size has been dealt with.
    const int height = static_cast<EffectList*>(listBox)->RowsHeight();
    if (listBox->GetMinSize().GetHeight() != height)
        CallAfter([this] { FitListToRows(); });
}

void Effects::SetLayer(VO* layer_)
{
    layer = layer_;
    layerId = layer ? layer->id : -1;
    for (int row = 0; row < EFFECT_COUNT; ++row)
        listBox->Check(static_cast<unsigned>(row),
                       layer && layer->slots[static_cast<std::size_t>(EffectAtRow(row))].enabled == 1);
    if (!layer) {
        listBox->SetSelection(wxNOT_FOUND);
        BuildControls(-1);
        return;
    }
    const int row = std::clamp(layer->selectedEffectRow, 0, EFFECT_COUNT - 1);
    listBox->SetSelection(row);
    BuildControls(row);
}

namespace {

// Where the caret goes in a text field whose text `before`, with the caret at `caret`,
// became `after` (an undo or a redo): at the end of what changed, as if the user had just
// typed or erased it; where it was when nothing changed.
long CaretAfterChange(const wxString& before, long caret, const wxString& after)
{
    const size_t last = after.length();
    if (before == after)
        return std::min(static_cast<long>(last), std::max(caret, 0L));
    const size_t shorter = std::min(before.length(), last);
    size_t same = 0;
    while (same < shorter && before[same] == after[same])
        ++same;
    size_t tail = 0;
    while (tail < shorter - same && before[before.length() - 1 - tail] == after[last - 1 - tail])
        ++tail;
    return static_cast<long>(last - tail);
}

}  // namespace

Effects::KeyboardPlace Effects::PlaceOf(wxWindow* w) const
{
    KeyboardPlace place;
    for (wxWindow* at = w; at && at != parameters; at = at->GetParent()) {
        if (at->GetId() < ID_SLIDER || at->GetId() >= ID_SIZE + kParams || !parameters->IsDescendant(at))
            continue;
        if (auto* field = dynamic_cast<wxTextCtrl*>(at)) {
            place.caret = field->GetInsertionPoint();
            place.text = field->GetValue();
        }
        place.id = at->GetId();
        return place;
    }
    place.elsewhere = w;
    return place;
}

wxWindow* Effects::WindowAt(const KeyboardPlace& place) const
{
    return place.id == wxID_NONE ? place.elsewhere.get() : parameters->FindWindow(place.id);
}

void Effects::PutCaretBack(wxWindow* w, const KeyboardPlace& place)
{
    if (auto* field = dynamic_cast<wxTextCtrl*>(w); field && place.caret >= 0)
        field->SetInsertionPoint(CaretAfterChange(place.text, place.caret, field->GetValue()));
}

void Effects::BuildControls(int row)
{
    // The controls of the row shown are built again when an undo or a redo gives the layer
    // its earlier settings: the one that had the keyboard gets it back, its caret where it
    // was (or at the end of what the undo changed), so what the user types next goes on
    // where it went before. A slider that had it from the pointer over it gets it back lit
    // as before, and hands it on to the control it came from once the pointer leaves, as
    // the slider it replaces would have done.
    KeyboardPlace keyboard;
    KeyboardPlace giveBack;
    bool hovered = false;
    if (layerId == shownLayerId && row == shownRow) {
        keyboard = PlaceOf(wxWindow::FindFocus());
        if (auto* slider = dynamic_cast<DrawnSliderBase*>(WindowAt(keyboard)); slider && keyboard.id != wxID_NONE) {
            hovered = slider->IsHovered();
            giveBack = PlaceOf(slider->KeyboardToGiveBack());
        }
    }
    shownLayerId = layerId;
    shownRow = row;
    Freeze();
    parameters->DestroyChildren();
    for (auto* list : {&labels, &sizeTexts})
        list->fill(nullptr);
    sliders.fill(nullptr);
    checkBoxes.fill(nullptr);
    colourPickers.fill(nullptr);
    textFields.fill(nullptr);
    groupBoxes.fill(nullptr);
    fontPickers.fill(nullptr);
    filePickers.fill(nullptr);
    buttons.fill(nullptr);
    radioButtons.fill(nullptr);

    auto* column = new wxBoxSizer(wxVERTICAL);
    const int effect = EffectAtRow(row);
    if (layer && effect >= 0) {
        EffectSlot& slot = layer->slots[static_cast<std::size_t>(effect)];
        const bool on = slot.enabled == 1;
        wxWindow* parent = parameters;
        wxFlexGridSizer* grid = nullptr;
        auto rows = [&]() {
            if (!grid) {
                grid = new wxFlexGridSizer(2, wxSize(6, 4));
                grid->AddGrowableCol(1);
                column->Add(grid, 0, wxEXPAND | wxBOTTOM, 4);
            }
            return grid;
        };
        auto label = [&](int i, const wxString& text, long style = 0, wxSize size = wxDefaultSize) {
            auto* l = new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, size, wxALIGN_RIGHT | style,
                                       "staticText");
            l->SetFont(smallFont);
            l->Enable(on);
            labels[static_cast<std::size_t>(i)] = l;
            rows()->Add(l, 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
            return l;
        };
        for (int i = 0; i < slot.paramCount && i < kParams; ++i) {
            EffectParam& p = slot.params[static_cast<std::size_t>(i)];
            const wxString text = Utf8(p.label);   // translated by the layer model
            const auto at = static_cast<std::size_t>(i);
            switch (p.type) {
            case PARAM_GROUP: {
                auto* box = new wxStaticBoxSizer(wxVERTICAL, parameters, text);
                box->GetStaticBox()->Enable(on);
                groupBoxes[at] = box->GetStaticBox();
                column->Add(box, 0, wxEXPAND | wxBOTTOM, 6);
                parent = box->GetStaticBox();
                grid = new wxFlexGridSizer(2, wxSize(6, 4));
                grid->AddGrowableCol(1);
                box->Add(grid, 0, wxEXPAND | wxALL, 4);
                break;
            }
            case PARAM_GROUP_END:
                parent = parameters;
                grid = nullptr;
                break;
            case PARAM_SLIDER: {
                label(i, text);
                auto* s = new MySlider(parent, ID_SLIDER + i, p.value, p.min, p.max, wxDefaultPosition,
                                       wxSize(kSliderWidth, kSliderHeight), false);
                s->SetValueText(wxString::Format("%d", p.value));
                // The wheel scrolls the page over its sliders too: turning it over a
                // column of sliders must not change an effect.
                s->SetWheelScrollsPage(true);
                s->Enable(on);
                s->Bind(wxEVT_KEY_UP, [this, i](wxKeyEvent& e) {
                    e.Skip();
                    CommitSliderRelease(i);
                });
                sliders[at] = s;
                rows()->Add(s, 0, wxALIGN_CENTER_VERTICAL);
                s->Refresh();
                break;
            }
            case PARAM_CHECK: {
                label(i, text);
                auto* c = new wxCheckBox(parent, ID_CHECK + i, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                                         wxDefaultValidator, "check");
                c->SetValue(p.value != 0);
                c->Enable(on);
                checkBoxes[at] = c;
                rows()->Add(c, 0, wxALIGN_CENTER_VERTICAL);
                break;
            }
            case PARAM_COLOUR: {
                label(i, text);
                auto* c = new wxColourPickerCtrl(parent, ID_COLOUR + i, ColourOf(p.value), wxDefaultPosition,
                                                 wxDefaultSize, wxCLRP_DEFAULT_STYLE, wxDefaultValidator,
                                                 "colourpicker");
                c->Enable(on);
                colourPickers[at] = c;
                rows()->Add(c, 0, wxALIGN_CENTER_VERTICAL);
                break;
            }
            case PARAM_TEXT: {
                label(i, text);
                // An empty text stays empty: settings texts carry empty values both ways.
                auto* t = new wxTextCtrl(parent, ID_TEXT + i, Utf8(p.text), wxDefaultPosition, wxDefaultSize, 0,
                                         wxDefaultValidator, "text");
                t->Enable(on);
                textFields[at] = t;
                rows()->Add(t, 1, wxEXPAND | wxALIGN_CENTER_VERTICAL);
                break;
            }
            case PARAM_FONT: {
                rows()->AddSpacer(0);
                auto* f = new wxFontPickerCtrl(parent, ID_FONT + i, FontFromDescription(p.text), wxDefaultPosition,
                                               wxDefaultSize, wxFNTP_FONTDESC_AS_LABEL, wxDefaultValidator,
                                               "fontpicker");
                f->SetSelectedFont(FontFromDescription(p.text));
                f->Enable(on);
                fontPickers[at] = f;
                rows()->Add(f, 1, wxEXPAND | wxALIGN_CENTER_VERTICAL);
                break;
            }
            case PARAM_IMAGE_FILE: {
                // The path, or what stands for none; a path whose picture is gone shows
                // that state and keeps the path.
                const wxString path = Utf8(p.text);
                const bool none = path.empty() || p.text == "No image" || p.text == "No file" ||
                                  path == wxGetTranslation("No image") || path == wxGetTranslation("No file");
                const bool missing = !none && !LoadsAsPicture(path);
                // A long path is shortened in the middle; the tooltip shows it whole.
                const wxSize room(parameters->GetTextExtent("MMMMMMMMMM").x, -1);
                // What stands for none reads in the interface language.
                const wxString shown = none ? wxGetTranslation(path) : missing ? wxGetTranslation("No file") : path;
                wxStaticText* l = label(i, shown,
                                        wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_MIDDLE, room);
                l->SetToolTip(path);
                // A button that names its action, as wide as its text: the label beside it
                // shows the chosen picture, and the file dialog opens at it.
                auto* f = new wxGenericFileButton(parent, ID_FILE + i, _("Browse"), none || missing ? wxString() : path,
                                                  wxGetTranslation("Select an image"), wxGetTranslation(kImageWildcard),
                                                  wxDefaultPosition, wxDefaultSize, wxFLP_OPEN, wxDefaultValidator,
                                                  "filepicker");
                f->SetToolTip(path);
                f->Enable(on);
                filePickers[at] = f;
                rows()->Add(f, 0, wxALIGN_CENTER_VERTICAL);
                break;
            }
            case PARAM_BUTTON: {
                rows()->AddSpacer(0);
                auto* b = new wxButton(parent, ID_BUTTON + i, text, wxDefaultPosition, wxDefaultSize, 0,
                                       wxDefaultValidator, "button");
                b->Enable(on);
                buttons[at] = b;
                rows()->Add(b, 0, wxALIGN_CENTER_VERTICAL);
                break;
            }
            case PARAM_RADIO: {
                rows()->AddSpacer(0);
                auto* r = new wxRadioButton(parent, ID_RADIO + i, text, wxDefaultPosition, wxDefaultSize, 0,
                                            wxDefaultValidator, "radioButton");
                r->SetValue(p.value != 0);
                r->Enable(on);
                radioButtons[at] = r;
                rows()->Add(r, 0, wxALIGN_CENTER_VERTICAL);
                break;
            }
            case PARAM_SIZE_LABEL: {
                if (p.text.empty())
                    p.text = " ";
                wxStaticText* l = label(i, text);
                l->Enable(true);
                auto* t = new wxStaticText(parent, ID_SIZE + i, Utf8(p.text), wxDefaultPosition, wxDefaultSize, 0,
                                           "staticText");
                sizeTexts[at] = t;
                rows()->Add(t, 0, wxALIGN_CENTER_VERTICAL);
                // Chosen by its label's index, whatever the interface language calls it.
                if (p.labelIndex == kMaskHeightLabel) {
                    for (wxWindow* w : {static_cast<wxWindow*>(l), static_cast<wxWindow*>(t)}) {
                        w->Enable(false);
                        w->Hide();
                    }
                }
                break;
            }
            default:
                break;
            }
        }
    }
    parameters->SetSizer(column);   // drops the previous rows' sizer
    parameters->Layout();
    FitListToRows();
    Thaw();
    wxWindow* again = keyboard.id == wxID_NONE ? nullptr : WindowAt(keyboard);
    if (!again || !again->IsEnabled())
        return;
    if (auto* slider = dynamic_cast<DrawnSliderBase*>(again)) {
        // The same row of the same effect: the new slider takes the place of the one under
        // the pointer (the page settles its columns only once it has been laid out again,
        // so neither its position nor the screen tells that yet).
        // The field it hands the keyboard on to keeps its caret too.
        wxWindow* field = WindowAt(giveBack);
        PutCaretBack(field, giveBack);
        slider->ResumeKeyboard(field, hovered);
    } else {
        again->SetFocus();
        PutCaretBack(again, keyboard);
    }
}

wxSize Effects::DoGetBestSize() const
{
    // The widest label of the catalogue beside a slider, inside a group box.
    int widest = 0;
    for (const EffectRecord& record : EffectRecords())
        for (const EffectParamRecord& p : record.params)
            if (p.labelIndex >= 0 && p.labelIndex < EFFECT_PARAM_LABEL_COUNT && p.type != PARAM_GROUP) {
                int w = 0, h = 0;
                GetTextExtent(wxGetTranslation(EFFECT_PARAM_LABELS[p.labelIndex]), &w, &h, nullptr, nullptr,
                              &smallFont);
                widest = std::max(widest, w);
            }
    const wxSize list = listBox->GetBestSize();
    const int rows = widest + 6 + std::max(kSliderWidth, fontPickerWidth) + 2 * 4 + 2 * 8;
    // Room for the page's scroll bar when it takes room beside the content.
    const int scrollBar = std::max(0, wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this));
    return wxSize(list.x + 3 * 5 + rows + scrollBar, listBox->GetMinSize().GetHeight() + 2 * 5);
}

bool Effects::Target(int id, int base, EffectSlot*& slot, int& position) const
{
    if (!layer)
        return false;
    const int effect = EffectAtRow(listBox->GetSelection());
    position = id - base;
    if (effect < 0 || position < 0 || position >= kParams)
        return false;
    slot = &layer->slots[static_cast<std::size_t>(effect)];
    return position < slot->paramCount;
}

void Effects::OnListBox(wxCommandEvent& event)
{
    const int row = event.GetSelection();
    BuildControls(row);
    if (layer && row >= 0)
        layer->selectedEffectRow = row;
}

void Effects::OnCheckListBox(wxCommandEvent& event)
{
    const int row = event.GetInt();
    const int effect = EffectAtRow(row);
    if (!layer || effect < 0)
        return;
    listBox->SetSelection(row);
    layer->slots[static_cast<std::size_t>(effect)].enabled = listBox->IsChecked(static_cast<unsigned>(row)) ? 1 : 0;
    BuildControls(row);
    layer->selectedEffectRow = row;
    CommitSettings();
}

void Effects::OnSlider(wxCommandEvent& event)
{
    EffectSlot* slot = nullptr;
    int i = 0;
    if (!Target(event.GetId(), ID_SLIDER, slot, i) || !sliders[static_cast<std::size_t>(i)])
        return;
    MySlider* s = sliders[static_cast<std::size_t>(i)];
    const int value = s->GetValue();
    slot->params[static_cast<std::size_t>(i)].value = value;
    s->SetValueText(wxString::Format("%d", value));
    s->Refresh(false);
    CommitSliderSettings(slot->id, i);
}

void Effects::OnSliderReleased(wxScrollEvent& event)
{
    event.Skip();
    CommitSliderRelease(event.GetId() - ID_SLIDER);
}

void Effects::CommitSliderRelease(int position)
{
    EffectSlot* slot = nullptr;
    int i = 0;
    if (!Target(ID_SLIDER + position, ID_SLIDER, slot, i) || !sliders[static_cast<std::size_t>(i)])
        return;
    slot->params[static_cast<std::size_t>(i)].value = sliders[static_cast<std::size_t>(i)]->GetValue();
    const std::string text = layer->BuildEffectSettingsText();
    if (text != layer->effectSettings) {
        owner->SendEffectSettings(layer->id, Utf8(text));
        owner->SendRedraw();
    }
}

void Effects::CommitSliderSettings(int, int)
{
    if (!layer)
        return;
    const wxMouseState mouse = wxGetMouseState();
    const bool held = mouse.LeftIsDown() || mouse.RightIsDown() || wxGetKeyState(WXK_LEFT) ||
                      wxGetKeyState(WXK_RIGHT) || wxGetKeyState(WXK_UP) || wxGetKeyState(WXK_DOWN);
    // Compared with what the layer holds, not with what was sent last: after an undo or
    // on another layer the same text may well need storing again.
    const std::string text = layer->BuildEffectSettingsText();
    if (!held && text != layer->effectSettings)
        owner->SendEffectSettings(layer->id, Utf8(text));
    owner->SendRedraw();
}

void Effects::CommitSettings()
{
    if (!layer)
        return;
    owner->SendEffectSettings(layer->id, Utf8(layer->BuildEffectSettingsText()));
    owner->SendRedraw();
}

void Effects::OnCheckBox(wxCommandEvent& event)
{
    EffectSlot* slot = nullptr;
    int i = 0;
    if (!Target(event.GetId(), ID_CHECK, slot, i))
        return;
    slot->params[static_cast<std::size_t>(i)].value = event.IsChecked() ? 1 : 0;
    CommitSettings();
}

void Effects::OnColourPicker(wxColourPickerEvent& event)
{
    EffectSlot* slot = nullptr;
    int i = 0;
    if (!Target(event.GetId(), ID_COLOUR, slot, i))
        return;
    const wxColour c = event.GetColour();
    slot->params[static_cast<std::size_t>(i)].value = c.Red() * 65536 + c.Green() * 256 + c.Blue();
    CommitSettings();
}

void Effects::OnFontPicker(wxFontPickerEvent& event)
{
    EffectSlot* slot = nullptr;
    int i = 0;
    if (!Target(event.GetId(), ID_FONT, slot, i))
        return;
    slot->params[static_cast<std::size_t>(i)].text = DescriptionOfFont(event.GetFont());
    CommitSettings();
}

void Effects::OnText(wxCommandEvent& event)
{
    EffectSlot* slot = nullptr;
    int i = 0;
    if (!Target(event.GetId(), ID_TEXT, slot, i))
        return;
    slot->params[static_cast<std::size_t>(i)].text = event.GetString().utf8_string();
    CommitSettings();
}

void Effects::OnFilePicker(wxFileDirPickerEvent& event)
{
    EffectSlot* slot = nullptr;
    int i = 0;
    if (!Target(event.GetId(), ID_FILE, slot, i))
        return;
    const auto at = static_cast<std::size_t>(i);
    const wxString path = event.GetPath();
    wxImage picture;
    wxStaticText* l = labels[at];
    if (LoadsAsPicture(path, &picture)) {
        const cv::Mat rgb(picture.GetHeight(), picture.GetWidth(), CV_8UC3, picture.GetData());
        layer->logo = rgb.clone();
        slot->params[at].text = path.utf8_string();
        if (l) {
            l->SetLabel(path);
            l->SetToolTip(path);
        }
        if (filePickers[at])
            filePickers[at]->SetToolTip(path);
    } else {
        const wxString none = wxGetTranslation("No image");
        slot->params[at].text = none.utf8_string();
        if (l) {
            l->SetLabel(none);
            l->UnsetToolTip();
        }
    }
    CommitSettings();
}

void Effects::OnRadioButton(wxCommandEvent& event)
{
    EffectSlot* slot = nullptr;
    int i = 0;
    if (!Target(event.GetId(), ID_RADIO, slot, i))
        return;
    for (int j = 0; j < slot->paramCount && j < kParams; ++j) {
        EffectParam& p = slot->params[static_cast<std::size_t>(j)];
        if (p.type == PARAM_RADIO && radioButtons[static_cast<std::size_t>(j)])
            p.value = radioButtons[static_cast<std::size_t>(j)]->GetValue() ? 1 : 0;
    }
    CommitSettings();
}

void Effects::OnListUpdate(wxUpdateUIEvent&)
{
    SyncChecks();
}

void Effects::SyncChecks()
{
    if (!layer)
        return;
    const int selected = listBox->GetSelection();
    bool rebuild = false;
    for (int row = 0; row < EFFECT_COUNT; ++row) {
        const bool on = layer->slots[static_cast<std::size_t>(EffectAtRow(row))].enabled == 1;
        if (listBox->IsChecked(static_cast<unsigned>(row)) != on) {
            listBox->Check(static_cast<unsigned>(row), on);
            rebuild = rebuild || row == selected;
        }
    }
    if (rebuild)
        BuildControls(selected);
}
