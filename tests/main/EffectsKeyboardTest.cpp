// The keyboard on the Effects page across an undo, with the keys and the pointer of a
// user: an undo builds the page's controls again, and the keys typed next must go where
// the user sees them go.
#include <gtest/gtest.h>

#include <string>

#include <wx/stattext.h>
#include <wx/uiaction.h>

#include "SessionSupport.h"
#include "model/EffectCatalogue.h"
#include "player/DrawnControls.h"
#include "project/Project.h"
#include "resources/MenuIds.h"
#include "tests/fixtures/WindowManager.h"
#include "tests/main/TextEffectBox.h"
#include "tests/main/WindowTestSupport.h"

using namespace ombrelix;
using namespace ombrelix::test;

namespace {

using EffectsKeyboard = MainWindowTest;

// The place of the parameter labelled `label` among the page's rows, -1 when none.
int ParameterLabelled(const Effects& effects, const wxString& label)
{
    for (std::size_t i = 0; i < effects.labels.size(); ++i)
        if (effects.labels[i] && effects.labels[i]->GetLabel() == label)
            return static_cast<int>(i);
    return -1;
}

}  // namespace

TEST_F(EffectsKeyboard, AfterAnUndoUnderTheHoveringPointerKeysGoWhereTheyWentBefore)
{
    // Keys reach the focused window only through a window manager.
    WindowManager wm;
    ASSERT_TRUE(wm.Running()) << "openbox is needed (scripts/install-deps.sh installs it)";
    auto* frame = new MyFrame("Ombrelix", wxSize(940, 800), nullptr, &prompter);
    frame->StartUp(wxString());
    prompter.shown.clear();  // the welcome message of a first start
    frame->Show();
    frame->Raise();
    ASSERT_TRUE(frame->CreateProjectFromMedia(2, SessionMedia::Get().video));
    Project& project = *frame->Session().GetProject();

    // "1" typed in the Text effect's box.
    Effects* effects = nullptr;
    std::size_t at = 0;
    ASSERT_NO_FATAL_FAILURE(ShowTextEffectBox(*frame, effects, at));
    auto box = [&] { return effects->textFields[at]; };
    auto stored = [&] { return effects->GetLayer()->slots[EFFECT_TEXT].params[at].text; };
    PumpUntil([&] { return box()->IsShownOnScreen(); });
    const std::string start = stored();
    ASSERT_EQ(start.find('q'), std::string::npos) << start;
    ASSERT_TRUE(FocusOn(box()));
    box()->SetInsertionPointEnd();
    wxUIActionSimulator user;
    user.Text("1");
    PumpUntil([&] { return stored() == start + "1"; });
    ASSERT_EQ(stored(), start + "1");

    // The pointer moved onto the Y shift slider takes the keyboard: Right moves it.
    const int y = ParameterLabelled(*effects, "Y shift");
    ASSERT_GE(y, 0);
    auto slider = [&] { return effects->sliders[static_cast<std::size_t>(y)]; };
    auto shift = [&] { return effects->GetLayer()->slots[EFFECT_TEXT].params[static_cast<std::size_t>(y)].value; };
    ASSERT_NE(slider(), nullptr);
    const int unshifted = shift();
    // Aimed anew at each turn until the slider answers, a pixel to one side and back as a
    // hand on a mouse does: the window manager may still place the window and the page lay
    // out its rows, and on a busy machine a motion that came while they did is lost.
    auto onTrack = [&] { return slider()->ClientToScreen(wxPoint(slider()->GetSize().x / 2, slider()->GetSize().y - 4)); };
    int turn = 0;
    PumpUntil([&] {
        if (slider()->IsHovered() && wxWindow::FindFocus() == slider())
            return true;
        user.MouseMove(onTrack() + wxPoint(turn++ % 2, 0));
        return false;
    });
    ASSERT_TRUE(slider()->IsHovered());
    const int before = project.historyCursor();
    user.Char(WXK_RIGHT);
    PumpUntil([&] { return shift() == unshifted + 1 && project.historyCursor() > before; });
    ASSERT_EQ(shift(), unshifted + 1);
    ASSERT_GT(project.historyCursor(), before);

    // Ctrl+Z with the pointer still there builds the page again: the slider under it has
    // the keyboard back, and shows it.
    const MySlider* undone = slider();
    user.Char('z', wxMOD_CONTROL);
    PumpUntil([&] { return project.CanRedo() && slider() != undone; });
    ASSERT_TRUE(project.CanRedo());
    ASSERT_EQ(shift(), unshifted);
    PumpUntil([&] { return wxWindow::FindFocus() == slider() && slider()->IsHovered(); });
    EXPECT_EQ(wxWindow::FindFocus(), slider());
    EXPECT_TRUE(slider()->IsHovered());

    // A redo and an undo chosen with the pointer still there: the slider built again under
    // it is lit as the one it replaces was, from the moment it is built, not only once the
    // screen tells it that the pointer is over it.
    // Each waits for the screen to say that the pointer is over the new slider, after which
    // it can tell the slider that the pointer left.
    bool entered = false;
    for (const int walk : {menu::Redo, menu::Undo}) {
        const MySlider* replaced = slider();
        wxCommandEvent command(wxEVT_MENU, walk);
        frame->GetEventHandler()->ProcessEvent(command);
        ASSERT_NE(slider(), replaced) << "the page was not built again";
        EXPECT_TRUE(slider()->IsHovered());
        entered = false;
        slider()->Bind(wxEVT_ENTER_WINDOW, [&entered](wxMouseEvent& event) {
            entered = true;
            event.Skip();
        });
        PumpUntil([&] { return entered && wxWindow::FindFocus() == slider(); });
        ASSERT_TRUE(entered) << "the screen never said that the pointer is over the new slider";
        EXPECT_EQ(wxWindow::FindFocus(), slider());
    }
    ASSERT_EQ(shift(), unshifted);

    // The pointer moved away: the keyboard is back in the box, its caret after the "1"
    // typed last (not the whole text selected, which the next key would replace). Left
    // and "q" go to it, and the Y shift stays as the undo left it.
    const wxRect list = effects->listBox->GetScreenRect();
    PumpUntil([&] {
        if (wxWindow::FindFocus() == box())
            return true;
        user.MouseMove(list.GetPosition() + wxPoint(list.width / 2 + turn++ % 2, list.height / 2));
        return false;
    });
    ASSERT_EQ(wxWindow::FindFocus(), box());
    user.Char(WXK_LEFT);
    user.Text("q");
    PumpUntil([&] { return stored().find('q') != std::string::npos; });
    EXPECT_EQ(stored(), start + "q1");
    EXPECT_EQ(shift(), unshifted);
    EXPECT_EQ(wxWindow::FindFocus(), box());
    EXPECT_TRUE(prompter.shown.empty()) << prompter.shown.front().text;
}
