// Every label of the editing panel (its option panes, its pages and their tabs, the
// parameter controls the effects page builds for each effect, its video bar) and of the
// layer panel shows its whole text with the toolkit's own fonts, in each interface
// language; the thumbnail invitation is readable on its background.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/aui/auibook.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>
#include <wx/translation.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "player/EffectsPage.h"
#include "layers/LayerManager.h"
#include "main/Translations.h"
#include "model/VO.h"
#include "player/DrawnControls.h"
#include "player/PanelImage.h"
#include "player/PlayerContainer.h"

namespace {

void Pump()
{
    for (int i = 0; i < 5; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxYield();
    }
}

// Class name and label of the window, used to say in a failure which control was cut.
std::string Name(const wxWindow* w)
{
    const wxString label = w->GetLabel();
    return wxString(w->GetClassInfo()->GetClassName()).utf8_string() + " \"" + label.utf8_string() + "\"";
}

bool Inside(const wxRect& inner, const wxSize& client)
{
    // GetRight and GetBottom are inclusive, so they must stay below the size: a rect at x 0 and
    // 100 wide has right 99 and fits a client 100 wide.
    return inner.GetLeft() >= 0 && inner.GetTop() >= 0 && inner.GetRight() < client.GetWidth() &&
           inner.GetBottom() < client.GetHeight();
}

// Every shown window under root whose text does not fit, one line each.
void CollectCut(wxWindow* root, std::vector<std::string>& cut)
{
    for (wxWindow* w : root->GetChildren()) {
        // Skipping a hidden window also skips its children, since the recursive call comes after
        // this test.
        if (!w->IsShown())
            continue;
        const wxSize size = w->GetSize();
        const wxSize client = w->GetClientSize();
        if (auto* text = dynamic_cast<wxStaticText*>(w)) {
            const wxSize extent = text->GetTextExtent(text->GetLabel());
            // A text is cut when it is wider or taller than the client area; empty labels are not
            // checked.
            if (!text->GetLabel().empty() && (extent.GetWidth() > client.GetWidth() || extent.GetHeight() > client.GetHeight()))
                cut.push_back(Name(w) + " needs " + std::to_string(extent.GetWidth()) + " has " +
                              std::to_string(client.GetWidth()));
        } else if (auto* box = dynamic_cast<wxStaticBox*>(w)) {
            // A box label needs its text width plus 8 pixels within the box's full width.
            if (box->GetTextExtent(box->GetLabel()).GetWidth() + 8 > size.GetWidth())
                cut.push_back(Name(w));
        } else if (dynamic_cast<wxCheckBox*>(w) || dynamic_cast<wxToggleButton*>(w) || dynamic_cast<wxChoice*>(w) ||
                   dynamic_cast<wxRadioButton*>(w) ||
                   (dynamic_cast<wxButton*>(w) && !w->GetLabel().empty())) {
            const wxSize best = w->GetBestSize();
            if (best.GetWidth() > size.GetWidth() || best.GetHeight() > size.GetHeight())
                cut.push_back(Name(w) + " needs " + std::to_string(best.GetWidth()) + "x" +
                              std::to_string(best.GetHeight()) + " has " + std::to_string(size.GetWidth()) + "x" +
                              std::to_string(size.GetHeight()));
        } else if (auto* slider = dynamic_cast<MySlider*>(w)) {
            if (!slider->GetValueText().empty() && !Inside(slider->ValueTextRect(), client))
                cut.push_back("slider value " + slider->GetValueText().utf8_string());
        } else if (auto* choice = dynamic_cast<MyChoiceSlider*>(w)) {
            // Starts at -1 so a first label at x 0 passes; each later label must start right of
            // where the one before it ends.
            int previousRight = -1;
            for (int i = 0; i < MyChoiceSlider::kLabelCount; ++i) {
                const wxRect at = choice->LabelRect(i);
                if (!Inside(at, client) || at.GetLeft() <= previousRight)
                    cut.push_back("choice label " + choice->GetLabelAt(i).utf8_string());
                previousRight = at.GetRight();
            }
        } else if (auto* book = dynamic_cast<wxAuiNotebook*>(w)) {
            wxClientDC dc(book);
            int tabs = 0;
            for (size_t i = 0; i < book->GetPageCount(); ++i) {
                int extent = 0;
                // Every tab's width is summed with its close button hidden, and the sum must fit
                // the notebook's client width.
                tabs += book->GetArtProvider()
                            ->GetTabSize(dc, book, book->GetPageText(i), book->GetPageBitmap(i), true,
                                         wxAUI_BUTTON_STATE_HIDDEN, &extent)
                            .GetWidth();
            }
            if (tabs > client.GetWidth())
                cut.push_back("tabs need " + std::to_string(tabs) + " has " + std::to_string(client.GetWidth()));
        }
        // Children are searched under every shown window, whatever its kind.
        CollectCut(w, cut);
    }
}

// Relative luminance and contrast ratio as the web's accessibility rules define them.
double Luminance(const wxColour& c)
{
    auto channel = [](unsigned char v) {
        const double s = v / 255.0;
        // Each channel goes from 0-255 to 0-1, then to linear light: values up to 0.03928 are
        // divided by 12.92, higher ones raised to the power 2.4.
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.Red()) + 0.7152 * channel(c.Green()) + 0.0722 * channel(c.Blue());
}

double Contrast(const wxColour& a, const wxColour& b)
{
    const double la = Luminance(a), lb = Luminance(b);
    // The ratio runs from 1 to 21: white on black gives (1 + 0.05) / (0 + 0.05) = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}

TEST(PanelLayout, EveryTextFitsInEachLanguage)
{
    struct Language {
        const char* name;
        int code;
        const char* layerInfo;  // the tab's text, to see the catalog is in use
    } languages[] = {
        {"English", wxLANGUAGE_ENGLISH, "Layer info"},
        {"French", wxLANGUAGE_FRENCH, "Infos calque"},
        {"Italian", wxLANGUAGE_ITALIAN, "Info livello"},
    };
    for (const Language& language : languages) {
        SCOPED_TRACE(language.name);
        // A new translations object for each language, so catalogs from the previous language are
        // not kept.
        wxTranslations::Set(new wxTranslations);
        ASSERT_TRUE(ombrelix::LoadMessageCatalogs(language.code));
        // Checks that the catalog is really in use before any text is measured.
        ASSERT_EQ(wxGetTranslation("Layer info").utf8_string(), language.layerInfo);

        auto* frame = new wxFrame(nullptr, wxID_ANY, "layout", wxPoint(0, 0), wxSize(1200, 950));
        auto* layers = new LayerManager(frame, wxSize(800, 150));
        auto* panel = new PlayerContainer(frame, [](PlayerContainer* owner) { return new Effects(owner); });
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(layers, 0, wxEXPAND);
        column->Add(panel, 1, wxEXPAND);
        frame->SetSizer(column);
        frame->Show();
        panel->EnablePanels(true);
        // The video bars and the frame rate are shown so that their texts are laid out and checked
        // too.
        panel->ShowVideoBars();
        layers->ShowFps(25.0f);
        frame->Layout();
        Pump();

        std::vector<std::string> cut;
        CollectCut(layers, cut);
        // Each tool's parameter pane, then each page of the notebook.
        for (int tool : {ID_TOOL_BRUSH, ID_TOOL_VERTEX, ID_TOOL_MAGIC_WAND, ID_TOOL_SCISSORS}) {
            wxCommandEvent press(wxEVT_TOGGLEBUTTON, tool);
            panel->GetEventHandler()->ProcessEvent(press);
            Pump();
            CollectCut(panel, cut);
        }
        for (size_t page = 0; page < panel->notebook->GetPageCount(); ++page) {
            panel->notebook->SetSelection(page);
            Pump();
            CollectCut(panel, cut);
        }
        // The effects page with a layer attached: the parameter controls of every effect.
        auto* effects = wxDynamicCast(panel->effectsPage, Effects);
        ASSERT_NE(effects, nullptr);
        auto layer = std::make_unique<ombrelix::VO>(10);
        layer->id = 1;
        effects->SetLayer(layer.get());
        panel->notebook->SetSelection(panel->notebook->GetPageIndex(effects));
        // Each row's controls are built explicitly, then checked while they are shown.
        for (unsigned row = 0; row < effects->listBox->GetCount(); ++row) {
            effects->listBox->SetSelection(static_cast<int>(row));
            effects->BuildControls(static_cast<int>(row));
            Pump();
            CollectCut(panel, cut);
        }
        // The page lets go of the layer before the layer is freed at the end of the loop body.
        effects->SetLayer(nullptr);
        // The same window is found on several passes, so duplicates are sorted out before
        // reporting.
        std::sort(cut.begin(), cut.end());
        cut.erase(std::unique(cut.begin(), cut.end()), cut.end());
        EXPECT_TRUE(cut.empty()) << [&] {
            std::string all;
            for (const std::string& c : cut)
                all += "\n  " + c;
            return all;
        }();

        // The invitation to take a thumbnail is readable where it is drawn.
        EXPECT_GE(Contrast(panel->thumbnailPanel->PromptColour(), panel->thumbnailPanel->GetBackgroundColour()), 4.5);
        frame->Destroy();
        Pump();
    }
    // The later tests read the texts untranslated.
    wxTranslations::Set(nullptr);
}
