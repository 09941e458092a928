// The main window's panes as a user finds them, in each interface language, at the
// smallest size a user is expected to work at (1024 x 700) and at the size the program
// opens with: on every page of the editing panel, with each tool's options and each
// effect's controls shown, no two controls lie over each other and every control can be
// seen (a window around it scrolls to it when the window is too low); a list shows all
// its rows (the frame's keys and wheel are not the list's); the layer list shows whole
// rows; the status bar shows its first text whole, and the tracking method's labels stand
// apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/aui/auibook.h>
#include <wx/checklst.h>
#include <wx/control.h>
#include <wx/menu.h>
#include <wx/scrolwin.h>
#include <wx/statbox.h>
#include <wx/statusbr.h>
#include <wx/translation.h>

#include "SessionSupport.h"
#include "layers/LayerManager.h"
#include "layers/VopDisplay.h"
#include "resources/MenuIds.h"
#include "main/MyFrame.h"
#include "main/StartupRules.h"
#include "main/Translations.h"
#include "player/DrawnControls.h"
#include "player/EffectsPage.h"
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

// The span [first, last] a window scrolls over along one axis, on screen at its present
// position: what it shows (`view`, within the client area `client`) widened by how far
// it can scroll either way; only what it shows when it does not scroll that way.
struct Span {
    int first, last;
};
Span ScrolledSpan(int viewFirst, int viewLast, int clientLength, int virtualLength, int scrolled, bool scrolls)
{
    if (!scrolls)
        return {viewFirst, viewLast};
    const int further = std::max(0, virtualLength - clientLength) - scrolled;
    return {viewFirst - scrolled, viewLast + further};
}

// Whether a user can bring `control` into view: it lies in what its page shows
// (`shown`, on screen), or a window around it up to the page scrolls far enough, with
// its scroll bar, to show it.
bool WithinReach(wxWindow* control, wxWindow* page, const wxRect& shown)
{
    const wxRect r = control->GetScreenRect();
    if (shown.Contains(r))
        return true;
    for (wxWindow* w = control->GetParent(); w; w = w->GetParent()) {
        if (auto* scrolled = dynamic_cast<wxScrollHelper*>(w)) {
            int unitX = 0, unitY = 0;
            scrolled->GetScrollPixelsPerUnit(&unitX, &unitY);
            const wxRect client(w->ClientToScreen(wxPoint(0, 0)), w->GetClientSize());
            const wxRect view = client.Intersect(shown);
            const wxPoint at = scrolled->CalcUnscrolledPosition(wxPoint(0, 0));
            const Span x = ScrolledSpan(view.GetLeft(), view.GetRight(), client.width, w->GetVirtualSize().x, at.x,
                                        unitX > 0 && w->HasScrollbar(wxHORIZONTAL));
            const Span y = ScrolledSpan(view.GetTop(), view.GetBottom(), client.height, w->GetVirtualSize().y, at.y,
                                        unitY > 0 && w->HasScrollbar(wxVERTICAL));
            if (!view.IsEmpty() && r.GetLeft() >= x.first && r.GetRight() <= x.last && r.GetTop() >= y.first &&
                r.GetBottom() <= y.last)
                return true;
        }
        if (w == page)
            break;
    }
    return false;
}

// Whether a list shows every row when its first is at the top: the pixel row just inside
// its bottom frame lies below the last row.
bool ShowsAllRows(wxListBox* list)
{
    if (list->GetCount() == 0)
        return true;
    list->EnsureVisible(0);
    Pump(2);
    return list->HitTest(wxPoint(4, list->GetClientSize().y - 2)) == wxNOT_FOUND;
}

// The controls of `page` that lie over each other, and those a user cannot bring into
// view: outside the page, unless a window around them scrolls far enough to show them;
// lists whose rows do not all show.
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
    // What the page shows is also within every window around it, the main window's
    // client area included.
    wxRect shown = page->GetScreenRect();
    for (wxWindow* p = page->GetParent(); p; p = p->GetParent())
        shown.Intersect(wxRect(p->ClientToScreen(wxPoint(0, 0)), p->GetClientSize()));
    for (wxWindow* w : controls) {
        if (!WithinReach(w, page, shown))
            problems.push_back(Name(w) + " at " + Text(w->GetScreenRect()) + " out of reach of " + Text(shown));
        if (auto* list = dynamic_cast<wxListBox*>(w); list && !ShowsAllRows(list))
            problems.push_back(Name(w) + " hides some of its " + std::to_string(list->GetCount()) + " rows");
    }
}

class WindowLayout : public MainWindowTest {
protected:
    void TearDown() override
    {
        MainWindowTest::TearDown();
        wxTranslations::Set(nullptr);
    }
    // A main window of that size with the test video open.
    MyFrame* OpenVideoAt(const wxSize& size)
    {
        auto* frame = new MyFrame("Ombrelix", size, nullptr, &prompter);
        frame->StartUp(wxString());
        frame->SetSize(size);
        prompter.files = {media.video};
        wxCommandEvent open(wxEVT_MENU, menu::OpenVideo);
        frame->GetEventHandler()->ProcessEvent(open);
        Pump(5);
        return frame;
    }
    // The effects page of that window, chosen.
    static Effects* ShowEffectsPage(MyFrame* frame)
    {
        PlayerContainer* panel = frame->GetPlayerContainer();
        auto* effects = wxDynamicCast(panel->effectsPage, Effects);
        if (effects)
            panel->notebook->SetSelection(panel->notebook->GetPageIndex(effects));
        Pump(3);
        return effects;
    }
    SessionMedia& media = SessionMedia::Get();
};

// One notch of the wheel over `target`, the pointer put over it first (the main window
// reads where the pointer is).
void Wheel(wxWindow* target, int rotation)
{
    target->WarpPointer(target->GetClientSize().x / 2, target->GetClientSize().y / 2);
    Pump(1);
    wxMouseEvent event(wxEVT_MOUSEWHEEL);
    event.m_wheelRotation = rotation;
    event.m_wheelDelta = 120;
    event.SetEventObject(target);
    target->GetEventHandler()->ProcessEvent(event);
}

// What `page` shows of its content, on screen.
wxRect ShownOnScreen(wxWindow* page)
{
    return wxRect(page->ClientToScreen(wxPoint(0, 0)), page->GetClientSize());
}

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
            MyFrame* frame = OpenVideoAt(size);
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
            // The effects page with each effect's controls.
            auto* effects = wxDynamicCast(panel->effectsPage, Effects);
            ASSERT_NE(effects, nullptr);
            panel->notebook->SetSelection(panel->notebook->GetPageIndex(effects));
            for (unsigned row = 0; row < effects->listBox->GetCount(); ++row) {
                effects->listBox->SetSelection(static_cast<int>(row));
                effects->BuildControls(static_cast<int>(row));
                Pump(2);
                CollectProblems(effects, problems);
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

TEST_F(WindowLayout, TheWheelScrollsTheEffectsPageAndTheControlsStayBesideTheRows)
{
    MyFrame* frame = OpenVideoAt(wxSize(1024, 700));
    ASSERT_TRUE(frame->videoOpen);
    Effects* effects = ShowEffectsPage(frame);
    ASSERT_NE(effects, nullptr);
    wxCheckListBox* list = effects->listBox;
    ASSERT_GT(effects->GetVirtualSize().y, effects->GetClientSize().y) << "the page is high enough not to scroll";
    const int shownFrame = frame->currentFrame;

    // Turned towards the user over the list, the wheel scrolls the page down to the
    // list's last row and leaves the frame alone.
    for (int notch = 0; notch < 40; ++notch)
        Wheel(list, -120);
    Pump(2);
    EXPECT_EQ(frame->currentFrame, shownFrame);
    EXPECT_GT(effects->GetViewStart().y, 0);
    EXPECT_LE(list->GetScreenRect().GetBottom(), ShownOnScreen(effects).GetBottom());

    // The last row chosen there: its controls are in view beside it.
    const int last = static_cast<int>(list->GetCount()) - 1;
    list->SetSelection(last);
    wxCommandEvent choose(wxEVT_LISTBOX, Effects::ID_LIST);
    choose.SetInt(last);
    choose.SetEventObject(list);
    list->GetEventHandler()->ProcessEvent(choose);
    Pump(2);
    std::vector<wxWindow*> controls;
    CollectControls(effects, controls);
    int beside = 0;
    for (wxWindow* w : controls)
        if (w != list) {
            ++beside;
            EXPECT_TRUE(ShownOnScreen(effects).Contains(w->GetScreenRect())) << Name(w) << " out of view";
        }
    EXPECT_GT(beside, 0);

    // Turned away, the wheel brings the first row back, the controls with it.
    for (int notch = 0; notch < 40; ++notch)
        Wheel(list, 120);
    Pump(2);
    EXPECT_EQ(frame->currentFrame, shownFrame);
    EXPECT_EQ(effects->GetViewStart().y, 0);
    for (wxWindow* w : controls)
        if (w != list)
            EXPECT_TRUE(ShownOnScreen(effects).Contains(w->GetScreenRect())) << Name(w) << " out of view";
    frame->Destroy();
    Pump(3);
}

// The wheel under a pointer that does not move, over a page that scrolls: as GDK does,
// the window that comes under the pointer gets the crossing events, and each notch goes to
// the window under the pointer, then up its parents while none of them takes it. A hand on
// the wheel may shake the pointer by a pixel (Jitter).
class StillPointer {
public:
    void Jitter(wxWindow* top)
    {
        shaken = !shaken;
        const wxPoint at = top->ScreenToClient(wxGetMousePosition()) + wxPoint(shaken ? 1 : -1, 0);
        top->WarpPointer(at.x, at.y);
        Pump(1);
        if (wxWindow* w = wxFindWindowAtPoint(wxGetMousePosition())) {
            wxMouseEvent event(wxEVT_MOTION);
            const wxPoint inside = w->ScreenToClient(wxGetMousePosition());
            event.m_x = inside.x;
            event.m_y = inside.y;
            event.SetEventObject(w);
            w->GetEventHandler()->ProcessEvent(event);
        }
    }
    void Notch(int rotation)
    {
        const wxPoint at = wxGetMousePosition();
        wxWindow* now = wxFindWindowAtPoint(at);
        if (now != under) {
            Cross(under, wxEVT_LEAVE_WINDOW, at);
            Cross(now, wxEVT_ENTER_WINDOW, at);
            under = now;
        }
        for (wxWindow* w = now; w; w = w->GetParent()) {
            wxMouseEvent event(wxEVT_MOUSEWHEEL);
            event.m_wheelRotation = rotation;
            event.m_wheelDelta = 120;
            const wxPoint inside = w->ScreenToClient(at);
            event.m_x = inside.x;
            event.m_y = inside.y;
            event.SetEventObject(w);
            if (w->GetEventHandler()->ProcessEvent(event) || w->IsTopLevel())
                break;
        }
    }

private:
    static void Cross(wxWindow* w, wxEventType type, const wxPoint& at)
    {
        if (!w)
            return;
        wxMouseEvent event(type);
        const wxPoint inside = w->ScreenToClient(at);
        event.m_x = inside.x;
        event.m_y = inside.y;
        event.SetEventObject(w);
        w->GetEventHandler()->ProcessEvent(event);
    }

    wxWindow* under = nullptr;
    bool shaken = false;
};

TEST_F(WindowLayout, ParametersHigherThanTheViewComeIntoItAndTheWheelReachesTheTopOverThem)
{
    MyFrame* frame = OpenVideoAt(wxSize(1024, 700));
    ASSERT_TRUE(frame->videoOpen);
    // The layer list given room for more rows, as a project of many layers has it: the
    // editing panel is lower.
    ASSERT_TRUE(frame->GetDockManager().DeepenDockOf(frame->GetLayerManager(), 150, frame->GetClientSize().y / 2));
    frame->GetDockManager().Update();
    Effects* effects = ShowEffectsPage(frame);
    ASSERT_NE(effects, nullptr);
    wxCheckListBox* list = effects->listBox;
    const int zoom = list->FindString("Zoom");
    ASSERT_NE(zoom, wxNOT_FOUND);
    auto parameterControls = [&] {
        std::vector<wxWindow*> controls;
        CollectControls(effects, controls);
        controls.erase(std::remove(controls.begin(), controls.end(), list), controls.end());
        return controls;
    };

    // The list scrolled to its end, a row near it ticked: its parameters, higher than the
    // view, show their end beside the rows and fill the view.
    const wxRect listShown = list->GetScreenRect().Intersect(ShownOnScreen(effects));
    frame->WarpPointer(frame->ScreenToClient(listShown.GetTopLeft()).x + 10,
                       frame->ScreenToClient(listShown.GetTopLeft()).y + 10);
    Pump(2);
    StillPointer pointer;
    for (int notch = 0; notch < 40; ++notch) {
        pointer.Notch(-120);
        Pump(1);
    }
    ASSERT_GT(effects->GetViewStart().y, 0);
    list->Check(static_cast<unsigned>(zoom), true);
    wxCommandEvent tick(wxEVT_CHECKLISTBOX, Effects::ID_LIST);
    tick.SetInt(zoom);
    tick.SetEventObject(list);
    list->GetEventHandler()->ProcessEvent(tick);
    Pump(3);
    const wxRect shown = ShownOnScreen(effects);
    std::vector<wxWindow*> controls = parameterControls();
    ASSERT_FALSE(controls.empty());
    wxRect all = controls.front()->GetScreenRect();
    wxWindow* last = controls.front();
    for (wxWindow* w : controls) {
        all.Union(w->GetScreenRect());
        if (w->GetScreenRect().GetBottom() > last->GetScreenRect().GetBottom())
            last = w;
    }
    ASSERT_GT(all.height, shown.height) << "the parameters fit the view: nothing to show here";
    EXPECT_TRUE(shown.Contains(last->GetScreenRect())) << Name(last) << " at " << Text(last->GetScreenRect())
                                                        << " out of " << Text(shown);
    EXPECT_LE(all.GetTop(), shown.GetTop() + kLayerRowHeight) << Text(all) << " in " << Text(shown);

    // The pointer kept over the sliders' column, the wheel turned away from the user: the
    // sliders the page brings under the pointer do not stop it, and none changes.
    MySlider* slider = nullptr;
    for (wxWindow* w : controls)
        if (!slider)
            slider = dynamic_cast<MySlider*>(w);
    ASSERT_NE(slider, nullptr);
    const wxPoint at(slider->GetScreenRect().GetLeft() + slider->GetSize().x / 2, shown.GetTop() + shown.height / 2);
    frame->WarpPointer(frame->ScreenToClient(at).x, frame->ScreenToClient(at).y);
    Pump(2);
    const int history = frame->Session().GetProject()->historyTop();
    for (int notch = 0; notch < 60; ++notch) {
        pointer.Notch(120);
        pointer.Jitter(frame);
    }
    EXPECT_EQ(effects->GetViewStart().y, 0);
    EXPECT_EQ(frame->Session().GetProject()->historyTop(), history) << "a slider took the wheel";
    // Nor did one that passed under the pointer light up or take the keys.
    for (wxWindow* w : parameterControls())
        if (auto* passed = dynamic_cast<MySlider*>(w))
            EXPECT_FALSE(passed->IsHovered()) << Name(passed);
    EXPECT_EQ(dynamic_cast<MySlider*>(wxWindow::FindFocus()), nullptr);

    // Nor does a pointer moved onto a slider give it the wheel: the page keeps it.
    const int value = slider->GetValue();
    slider->WarpPointer(slider->GetSize().x / 2, slider->GetSize().y - 4);
    wxMouseEvent moved(wxEVT_MOTION);
    moved.m_x = slider->GetSize().x / 2;
    moved.m_y = slider->GetSize().y - 4;
    moved.SetEventObject(slider);
    slider->GetEventHandler()->ProcessEvent(moved);
    pointer.Notch(120);
    EXPECT_EQ(slider->GetValue(), value);
    EXPECT_EQ(frame->Session().GetProject()->historyTop(), history) << "a slider took the wheel";
    frame->Destroy();
    Pump(3);
}

// The pointer and the wheel as the X server gives them to a user: xdotool drives them.
void Xdotool(const std::string& arguments)
{
    ASSERT_EQ(std::system(("xdotool " + arguments).c_str()), 0) << "xdotool " << arguments;
}

TEST_F(WindowLayout, TheWheelOverEveryEffectsSliderScrollsThePageAndChangesNothing)
{
    MyFrame* frame = OpenVideoAt(wxSize(1024, 700));
    ASSERT_TRUE(frame->videoOpen);
    Effects* effects = ShowEffectsPage(frame);
    ASSERT_NE(effects, nullptr);
    // "Text" ticked: its sliders are enabled, and the page, at this size, scrolls.
    wxCheckListBox* list = effects->listBox;
    const int text = list->FindString("Text");
    ASSERT_NE(text, wxNOT_FOUND);
    list->Check(static_cast<unsigned>(text), true);
    wxCommandEvent tick(wxEVT_CHECKLISTBOX, Effects::ID_LIST);
    tick.SetInt(text);
    tick.SetEventObject(list);
    list->GetEventHandler()->ProcessEvent(tick);
    Pump(3);
    ASSERT_GT(effects->GetVirtualSize().y, effects->GetClientSize().y) << "the page is high enough not to scroll";
    std::vector<wxWindow*> controls;
    CollectControls(effects, controls);
    std::vector<DrawnSliderBase*> sliders;
    for (wxWindow* w : controls)
        if (auto* slider = dynamic_cast<DrawnSliderBase*>(w))
            sliders.push_back(slider);
    ASSERT_GE(sliders.size(), 3u);

    for (DrawnSliderBase* slider : sliders) {
        SCOPED_TRACE(Name(slider));
        ASSERT_TRUE(slider->IsEnabled());
        // The page at its end, the pointer moved onto the slider's track: it lights up.
        effects->Scroll(0, effects->GetVirtualSize().y);
        Pump(3);
        const int viewStart = effects->GetViewStart().y;
        ASSERT_GT(viewStart, 0);
        ASSERT_TRUE(ShownOnScreen(effects).Contains(slider->GetScreenRect()));
        const wxPoint band = slider->ClientToScreen(wxPoint(slider->GetSize().x / 2, slider->GetSize().y - 6));
        Xdotool("mousemove " + std::to_string(band.x - 2) + " " + std::to_string(band.y));
        Xdotool("mousemove " + std::to_string(band.x) + " " + std::to_string(band.y));
        for (int i = 0; i < 300 && !slider->IsHovered(); ++i)
            Pump(1);
        ASSERT_TRUE(slider->IsHovered());

        // One notch away from the user scrolls the page up, and the slider keeps its value
        // and writes nothing.
        const int value = slider->GetValue();
        const int history = frame->Session().GetProject()->historyTop();
        Xdotool("click 4");
        for (int i = 0; i < 300 && effects->GetViewStart().y == viewStart; ++i)
            Pump(1);
        Pump(3);
        EXPECT_LT(effects->GetViewStart().y, viewStart);
        EXPECT_EQ(slider->GetValue(), value);
        EXPECT_EQ(frame->Session().GetProject()->historyTop(), history);
    }
    frame->Destroy();
    Pump(3);
}

TEST_F(WindowLayout, TheFirstStatusTextAndTheTrackingLabelsReadWhole)
{
    struct Language {
        const char* name;
        int code;
    } languages[] = {{"English", wxLANGUAGE_ENGLISH}, {"French", wxLANGUAGE_FRENCH}, {"Italian", wxLANGUAGE_ITALIAN}};
    for (const Language& language : languages) {
        wxTranslations::Set(new wxTranslations);
        ASSERT_TRUE(LoadMessageCatalogs(language.code));
        for (const int width : {1024, 1300}) {
            SCOPED_TRACE(std::string(language.name) + " at " + std::to_string(width) + " pixels");
            auto* frame = new MyFrame("Ombrelix", wxSize(width, 700), nullptr, &prompter);
            frame->StartUp(wxString());
            frame->SetSize(wxSize(width, 700));
            Pump(3);

            // What the program says at start-up fits its field, with a letter to spare.
            wxStatusBar* bar = frame->GetStatusBar();
            const wxString said = bar->GetStatusText(0);
            ASSERT_FALSE(said.empty());
            wxRect field;
            ASSERT_TRUE(bar->GetFieldRect(0, field));
            EXPECT_GE(field.width, bar->GetTextExtent(said + "M").x) << said;

            // Neighbouring labels of the tracking method are a letter apart at least, so
            // that two of them never read as one.
            MyChoiceSlider* choice = frame->GetPlayerContainer()->trackingChoice;
            ASSERT_NE(choice, nullptr);
            const wxFont font = choice->GetLabelFont();
            int letter = 0, high = 0;
            choice->GetTextExtent("M", &letter, &high, nullptr, nullptr, &font);
            for (int i = 0; i + 1 < MyChoiceSlider::kLabelCount; ++i) {
                const int gap = choice->LabelRect(i + 1).GetLeft() - choice->LabelRect(i).GetRight() - 1;
                EXPECT_GE(gap, letter) << choice->GetLabelAt(i) << " | " << choice->GetLabelAt(i + 1);
            }
            frame->Destroy();
            Pump(3);
        }
    }
}
