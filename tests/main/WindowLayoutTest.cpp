// The main window's panes as a user finds them, in each interface language, at the
// smallest size a user is expected to work at (1024 x 700) and at the size the program
// opens with: on every page of the editing panel, with each tool's options shown, no two
// controls lie over each other and every control can be seen (its page scrolls to it
// when the window is too low); the layer list shows whole rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <wx/aui/auibook.h>
#include <wx/control.h>
#include <wx/menu.h>
#include <wx/scrolwin.h>
#include <wx/statbox.h>
#include <wx/translation.h>

#include "SessionSupport.h"
#include "layers/LayerManager.h"
#include "layers/VopDisplay.h"
#include "resources/MenuIds.h"
#include "main/MyFrame.h"
#include "main/StartupRules.h"
#include "main/Translations.h"
#include "player/PanelImage.h"
#include "player/PlayerContainer.h"
#include "tests/main/WindowTestSupport.h"

using namespace ombrelix;
using namespace ombrelix::test;

namespace {

std::string Name(const wxWindow* w)
{
    return wxString(w->GetClassInfo()->GetClassName()).utf8_string() + " \"" + w->GetLabel().utf8_string() + "\" #" +
           std::to_string(w->GetId());
}

std::string Text(const wxRect& r)
{
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

bool IsAncestor(const wxWindow* a, const wxWindow* b)
{
    for (const wxWindow* p = b->GetParent(); p; p = p->GetParent())
        if (p == a)
            return true;
    return false;
}

// Shown controls under `root` a user reads or works (group boxes only frame others).
void CollectControls(wxWindow* root, std::vector<wxWindow*>& out)
{
    for (wxWindow* w : root->GetChildren()) {
        if (!w->IsShown())
            continue;
        if ((dynamic_cast<wxControl*>(w) && !dynamic_cast<wxStaticBox*>(w)) || dynamic_cast<PanelImage*>(w))
            out.push_back(w);
        CollectControls(w, out);
    }
}

// The controls of `page` that lie over each other, and those a user cannot bring into
// view: outside the page, unless the page scrolls far enough to show them.
void CollectProblems(wxWindow* page, std::vector<std::string>& problems)
{
    std::vector<wxWindow*> controls;
    CollectControls(page, controls);
    for (std::size_t i = 0; i < controls.size(); ++i)
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            wxWindow* a = controls[i];
            wxWindow* b = controls[j];
            if (IsAncestor(a, b) || IsAncestor(b, a))
                continue;
            const wxRect ra = a->GetScreenRect();
            const wxRect rb = b->GetScreenRect();
            if (ra.Intersects(rb))
                problems.push_back(Name(a) + " at " + Text(ra) + " over " + Name(b) + " at " + Text(rb));
        }
    // The page's reach: what it shows, or what it scrolls over.
    // What the page shows is also within every window around it, the main window's
    // client area included.
    wxRect shown = page->GetScreenRect();
    for (wxWindow* p = page->GetParent(); p; p = p->GetParent())
        shown.Intersect(wxRect(p->ClientToScreen(wxPoint(0, 0)), p->GetClientSize()));
    wxRect reach = shown;
    if (auto* scrolled = dynamic_cast<wxScrolledWindow*>(page)) {
        int x = 0, y = 0;
        scrolled->CalcUnscrolledPosition(0, 0, &x, &y);
        reach.Offset(-x, -y);
        reach.SetSize(wxSize(std::max(shown.width, scrolled->GetVirtualSize().x),
                             std::max(shown.height, scrolled->GetVirtualSize().y)));
    }
    for (wxWindow* w : controls) {
        const wxRect r = w->GetScreenRect();
        if (!reach.Contains(r))
            problems.push_back(Name(w) + " at " + Text(r) + " out of reach " + Text(reach));
    }
}

class WindowLayout : public MainWindowTest {
protected:
    void TearDown() override
    {
        MainWindowTest::TearDown();
        wxTranslations::Set(nullptr);
    }
    SessionMedia& media = SessionMedia::Get();
};

}  // namespace

TEST_F(WindowLayout, EveryPageKeepsItsControlsApartAndWithinReach)
{
    struct Language {
        const char* name;
        int code;
    } languages[] = {{"English", wxLANGUAGE_ENGLISH}, {"French", wxLANGUAGE_FRENCH}, {"Italian", wxLANGUAGE_ITALIAN}};
    const FrameSize opening = initialFrameSize(1600, 1200);
    const wxSize sizes[] = {wxSize(1024, 700), wxSize(opening.width, opening.height)};
    for (const Language& language : languages) {
        wxTranslations::Set(new wxTranslations);
        ASSERT_TRUE(LoadMessageCatalogs(language.code));
        for (const wxSize& size : sizes) {
            SCOPED_TRACE(std::string(language.name) + " at " + std::to_string(size.x) + "x" + std::to_string(size.y));
            auto* frame = new MyFrame("Ombrelix", size, nullptr, &prompter);
            frame->StartUp(wxString());
            frame->SetSize(size);
            prompter.files = {media.video};
            wxCommandEvent open(wxEVT_MENU, menu::OpenVideo);
            frame->GetEventHandler()->ProcessEvent(open);
            Pump(5);
            ASSERT_TRUE(frame->videoOpen);
            PlayerContainer* panel = frame->GetPlayerContainer();

            std::vector<std::string> problems;
            panel->notebook->SetSelection(0);
            for (int tool : {ID_TOOL_BRUSH, ID_TOOL_VERTEX, ID_TOOL_MAGIC_WAND, ID_TOOL_SCISSORS, ID_TOOL_ELLIPSE}) {
                wxCommandEvent press(wxEVT_TOGGLEBUTTON, tool);
                panel->GetEventHandler()->ProcessEvent(press);
                Pump(2);
                CollectProblems(panel->notebook->GetPage(0), problems);
            }
            for (size_t page = 1; page < panel->notebook->GetPageCount(); ++page) {
                panel->notebook->SetSelection(page);
                Pump(2);
                CollectProblems(panel->notebook->GetPage(page), problems);
            }
            std::sort(problems.begin(), problems.end());
            problems.erase(std::unique(problems.begin(), problems.end()), problems.end());
            EXPECT_TRUE(problems.empty()) << [&] {
                std::string all;
                for (const std::string& p : problems)
                    all += "\n  " + p;
                return all;
            }();

            // The layer list shows four whole rows at least, its headers beside them.
            LayerManager* layers = frame->GetLayerManager();
            EXPECT_GE(layers->vopDisplay->GetClientSize().y, 4 * kLayerRowHeight);
            EXPECT_GE(layers->layerDisplay->GetClientSize().y, 4 * kLayerRowHeight);
            frame->Destroy();
            Pump(3);
        }
    }
}
