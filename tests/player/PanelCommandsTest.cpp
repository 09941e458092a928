// The editing panel's buttons, tool toggles and the View items it is handed.
#include "tests/player/PanelTestSupport.h"

#include "player/Strip.h"

using namespace ombrelix;
using namespace ombrelix::test;

// Each case presses one tool; exactly that toggle is on and only its options pane is shown, if it
// has one; Brush is pressed twice, and the second press leaves it on.
TEST_F(PanelWindowFixture, ToolTogglesAreExclusiveAndShowTheirOptions)
{
    struct Case {
        int id;
        const char* pane;
    } cases[] = {{ID_TOOL_VERTEX, "vertexTB"},   {ID_TOOL_SCISSORS, "scissorsTB"}, {ID_TOOL_MAGIC_WAND, "wandTB"},
                 {ID_TOOL_MOVE_RESIZE, nullptr}, {ID_TOOL_ROTATION, nullptr},      {ID_TOOL_RECTANGLE, nullptr},
                 {ID_TOOL_ELLIPSE, nullptr},     {ID_TOOL_BRUSH, "brushTB"},       {ID_TOOL_BRUSH, "brushTB"}};
    for (const Case& c : cases) {
        Click(c.id);
        for (MyBitmapToggleButton* b : {panel->brushButton, panel->vertexButton, panel->scissorsButton,
                                        panel->moveResizeButton, panel->wandButton, panel->rotationButton,
                                        panel->rectangleButton, panel->ellipseButton})
            EXPECT_EQ(b->GetValue(), b->GetId() == c.id) << c.id << " pressed; " << b->GetId();
        // The four panes are checked by name; the tools whose case has a null pane show none of
        // them.
        for (const char* name : {"brushTB", "vertexTB", "wandTB", "scissorsTB"})
            EXPECT_EQ(panel->ToolsManager().GetPane(name).IsShown(), c.pane && std::string(c.pane) == name)
                << c.id << " " << name;
    }
    // While a polygon is being drawn on the canvas the buttons do nothing.
    player->tools.constructionIdle = false;
    Click(ID_TOOL_VERTEX);
    EXPECT_TRUE(panel->brushButton->GetValue());
    Click(ID_BUTTON_NEXT);
    EXPECT_TRUE(host.sent.empty());
    // The thumbnail button still works.
    Click(ID_BUTTON_THUMBNAIL);
    EXPECT_EQ(host.Codes(), (std::vector<int>{FRAMECMD_SET_THUMBNAIL}));
}

TEST_F(PanelWindowFixture, TrackingButtonsSendTheChosenMethodsCommands)
{
    const int run[4] = {FRAMECMD_TRACK_RUN_TARGET, FRAMECMD_TRACK_RUN_DEFORMABLE, FRAMECMD_TRACK_RUN_RIGID,
                        FRAMECMD_TRACK_RUN_AFFINE};
    const int one[4] = {FRAMECMD_TRACK_ONE_TARGET, FRAMECMD_TRACK_ONE_DEFORMABLE, FRAMECMD_TRACK_ONE_RIGID,
                        FRAMECMD_TRACK_ONE_AFFINE};
    // The command codes are checked by their numbers too, so the order of the run and one-step
    // lists stays tied to the method index.
    EXPECT_EQ(std::vector<int>(run, run + 4), (std::vector<int>{15, 14, 17, 19}));
    EXPECT_EQ(std::vector<int>(one, one + 4), (std::vector<int>{23, 22, 25, 26}));
    // Each method sends its own run and one-step commands; methods 0 and 2 leave the track button
    // toggled with the "Stop tracking" tip, methods 1 and 3 show "Track".
    for (int method = 0; method < 4; ++method) {
        panel->trackingChoice->SetValue(method);
        host.sent.clear();
        Click(ID_BUTTON_TRACK);
        Click(ID_BUTTON_TRACK_ONE);
        EXPECT_EQ(host.Codes(), (std::vector<int>{run[method], one[method]})) << method;
        EXPECT_EQ(panel->trackButton->IsToggled(), method % 2 == 0) << method;
        EXPECT_EQ(panel->trackButton->GetToolTipText(), method % 2 == 0 ? _("Stop tracking") : _("Track"));
    }
}

TEST_F(PanelWindowFixture, FrameButtonsSeekAndMoveTheSelection)
{
    // At frame 5 of 10: Next gives 6, Previous 4, Last 9 (the last index) and First 0, and the
    // selection ends and cursor all move to that frame.
    panel->SetFrame(5, 10);
    struct Case {
        int id;
        bool worker;
        std::vector<int> codes;
        int frame;
    } cases[] = {
        {ID_BUTTON_NEXT, false, {FRAMECMD_GOTO_FRAME}, 6},
        {ID_BUTTON_PREVIOUS, false, {FRAMECMD_GOTO_FRAME}, 4},
        {ID_BUTTON_LAST, false, {FRAMECMD_GOTO_FRAME}, 9},
        {ID_BUTTON_FIRST, false, {FRAMECMD_GOTO_FRAME}, 0},
        // While playing, First pauses, seeks and plays on; Last pauses and stays paused.
        {ID_BUTTON_FIRST, true, {FRAMECMD_PLAY_PAUSE, FRAMECMD_GOTO_FRAME, FRAMECMD_PLAY_PAUSE}, 0},
        {ID_BUTTON_LAST, true, {FRAMECMD_PLAY_PAUSE, FRAMECMD_GOTO_FRAME}, 9},
    };
    for (const Case& c : cases) {
        host.sent.clear();
        // worker stands for playing; the expected codes then wrap the seek in pauses.
        host.worker = c.worker;
        Click(c.id);
        EXPECT_EQ(host.Codes(), c.codes) << c.id;
        for (const PanelHost::Sent& s : host.sent)
            if (s.code == FRAMECMD_GOTO_FRAME)
                EXPECT_EQ(s.frame, c.frame) << c.id;
        EXPECT_EQ(host.selFirst, c.frame) << c.id;
        EXPECT_EQ(host.selLast, c.frame) << c.id;
        EXPECT_EQ(host.cursor, c.frame) << c.id;
    }
    // A disabled button does nothing, even from the keyboard.
    host.worker = false;
    host.sent.clear();
    // Disabling the button must also stop the command that Click sends, so no command reaches the
    // host.
    panel->nextButton->Disable();
    Click(ID_BUTTON_NEXT);
    EXPECT_TRUE(host.sent.empty());
}

TEST_F(PanelWindowFixture, PlayHidesTheToolsOptionsWhilePlaying)
{
    Click(ID_TOOL_MAGIC_WAND);
    // The current tool is set so that the play handler knows which options pane to hide and then
    // show again.
    player->settings.currentTool = TOOL_MAGIC_WAND;
    Click(ID_BUTTON_PLAY);
    EXPECT_TRUE(panel->playButton->IsToggled());
    EXPECT_FALSE(panel->ToolsManager().GetPane("wandTB").IsShown());
    Click(ID_BUTTON_PLAY);
    EXPECT_TRUE(panel->ToolsManager().GetPane("wandTB").IsShown());
    EXPECT_EQ(host.Codes(), (std::vector<int>{FRAMECMD_PLAY_PAUSE, FRAMECMD_PLAY_PAUSE}));
}

TEST_F(PanelWindowFixture, ViewItemsFlipTheChecksAndTheDisplay)
{
    // The item is handed straight to OnCommand, with its checked state carried in the event's int.
    auto view = [&](int id, bool checked) {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetInt(checked ? 1 : 0);
        panel->OnCommand(event);
    };
    view(ID_CHECK_SURFACE, false);
    EXPECT_FALSE(panel->surfaceCheck->GetValue());
    EXPECT_FALSE(player->GetSurfaceOn());
    view(ID_CHECK_VERTEX, false);
    EXPECT_TRUE(player->GetVertexOn());
    view(ID_CHECK_ZOOM, false);
    EXPECT_TRUE(player->GetZoomOn());
    for (int mode = 0; mode < 3; ++mode) {
        // ID_VIEW_MASK_OVERLAY plus 0, 1 or 2 picks display modes 0, 1 and 2.
        view(ID_VIEW_MASK_OVERLAY + mode, true);
        EXPECT_EQ(player->GetDisplayMode(), mode);
    }
    view(ID_VIEW_FULL_SCREEN, true);
    ASSERT_EQ(host.Codes(), (std::vector<int>{FRAMECMD_FULL_SCREEN}));
    // The full-screen item sends one command, and that command carries the checked state.
    EXPECT_TRUE(host.sent[0].fullScreen);
}
