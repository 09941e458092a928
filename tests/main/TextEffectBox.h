#pragma once
// The Text effect ticked on the Effects page of a main window, its text box shown: a field
// that takes typing beside the page's sliders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>

#include <wx/aui/auibook.h>
#include <wx/checklst.h>

#include "main/MyFrame.h"
#include "player/EffectsPage.h"
#include "player/PlayerContainer.h"
#include "tests/main/WindowTestSupport.h"

namespace ombrelix::test {

// Ticks the Text effect on the Effects page and waits for its text box: `at` is the box's
// place among the page's text fields.
inline void ShowTextEffectBox(MyFrame& frame, Effects*& effects, std::size_t& at)
{
    PlayerContainer* panel = frame.GetPlayerContainer();
    effects = wxDynamicCast(panel->effectsPage, Effects);
    ASSERT_NE(effects, nullptr);
    panel->notebook->SetSelection(panel->notebook->GetPageIndex(effects));
    PumpUntil([&] { return effects->listBox->IsShownOnScreen(); });
    constexpr int kRowText = 22;
    effects->listBox->Check(kRowText, true);
    wxCommandEvent tick(wxEVT_CHECKLISTBOX, Effects::ID_LIST);
    tick.SetEventObject(effects->listBox);
    tick.SetInt(kRowText);
    effects->listBox->GetEventHandler()->ProcessEvent(tick);
    const auto textAt = std::find_if(effects->textFields.begin(), effects->textFields.end(),
                                     [](wxTextCtrl* t) { return t != nullptr; });
    ASSERT_NE(textAt, effects->textFields.end());
    at = static_cast<std::size_t>(textAt - effects->textFields.begin());
}

}
