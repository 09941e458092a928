// Which menu items and panel controls are enabled in a given state, and the status texts.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "main/MenuState.h"

using namespace ombrelix;

namespace {

// Identity translator handed to ComputeMenuState, so the status texts are compared in their source
// words.
std::string Same(const char* text) { return text; }

// A video open on frame 5 of 10, a project, an unlocked layer with a selected mask.
MenuInputs Editing()
{
    // Base state for every case. Fields not set here keep their MenuInputs defaults: the status
    // test expects "Zoom=1.0" from Editing alone, and the "playing" and "tracking" cases turn
    // workerRunning on from there.
    MenuInputs in;
    in.videoOpen = true;
    // The status cases switch this to 3 and to 1 (labelled sequence and single image) and expect
    // the frame rate to drop out of the media text.
    in.mediaKind = 2;
    in.currentFrame = 5;
    in.frameCount = 10;
    in.width = 320;
    in.height = 240;
    in.frameRate = 25.0f;
    in.projectExists = true;
    in.projectSaved = false;
    // Cursor at the top: undo (113) is expected on and redo (114) off here. The cases at 3 and 4
    // show undo needs the cursor above 3.
    in.historyCursor = 6;
    in.historyTop = 6;
    in.maskSelected = true;
    in.masksOnFrame = 1;
    in.canTrack = true;
    in.selectedLayerLocked = false;
    in.totalMasks = 1;
    return in;
}

// Copies the base state and applies one change, so each case below lists only how it differs from
// editing a video.
MenuInputs With(std::function<void(MenuInputs&)> change)
{
    MenuInputs in = Editing();
    change(in);
    return in;
}

}  // namespace

TEST(MenuState, ItemsAndControlsByState)
{
    // Each case checks only the ids it lists; an id in neither list may take any state.
    struct Case {
        const char* label;
        MenuInputs in;
        std::vector<int> enabled;
        std::vector<int> disabled;
    } cases[] = {
        {"editing a video", Editing(),
         {108, 105, 106, 109, 5006, 110, 111, 112, 157, 155, 156, 115, 113, 7, 101, 100, 103, 124, 191, 127, 128,
          181, 118, 117, 119, 123, 186, 187, 1000, 131, 129, 132, 1001},
         {114, 102, 6, 8, 104, 120, 126, 125, 121, 122}},
        {"no layer selected counts as locked", With([](MenuInputs& in) { in.selectedLayerLocked = true; }),
         {7, 101, 118, 186, 187},
         {100, 103, 104, 124, 191, 120, 126, 125, 121, 122, 127, 128, 181, 117, 119, 123}},
        {"no mask selected: scissors, no rotation", With([](MenuInputs& in) { in.maskSelected = false; }),
         {120}, {124, 191, 101}},
        {"undo at history 3", With([](MenuInputs& in) { in.historyCursor = 3; }), {}, {113}},
        {"undo at history 4", With([](MenuInputs& in) { in.historyCursor = 4; }), {113}, {}},
        {"redo below the top", With([](MenuInputs& in) { in.historyCursor = 4; }), {114}, {}},
        {"just saved", With([](MenuInputs& in) { in.projectSaved = true; }), {111}, {110}},
        {"masks in the selection", With([](MenuInputs& in) { in.masksInSelection = true; }),
         {6, 8, 126, 125, 121, 122}, {103, 104}},
        {"interpolated masks in the selection",
         With([](MenuInputs& in) { in.masksInSelection = true; in.interpolatedInSelection = true; }), {6, 104},
         {8, 103}},
        {"interpolated masks without a project",
         With([](MenuInputs& in) { in.masksInSelection = true; in.interpolatedInSelection = true;
                                   // Without a project, the save and selection items are expected
                                   // off even though masks and interpolated masks are in the
                                   // selection.
                                   in.projectExists = false; }),
         {}, {6, 8, 104, 111, 112, 115, 110}},
        {"mask clipboard", With([](MenuInputs& in) { in.clipboardHasMask = true; }), {102}, {}},
        {"mask clipboard over a locked layer",
         With([](MenuInputs& in) { in.clipboardHasMask = true; in.selectedLayerLocked = true; }), {}, {102}},
        {"no mask on the frame", With([](MenuInputs& in) { in.masksOnFrame = 0; }), {}, {118}},
        {"nothing to track", With([](MenuInputs& in) { in.canTrack = false; }), {}, {186, 187}},
        {"first frame", With([](MenuInputs& in) { in.currentFrame = 0; }), {129, 132, 1001}, {1000, 131}},
        {"last frame", With([](MenuInputs& in) { in.currentFrame = 9; }), {1000, 131}, {129, 132, 1001}},
        {"playing", With([](MenuInputs& in) { in.workerRunning = in.workerPlaying = true; }), {129},
         {1000, 131, 132, 1001, 186, 187, 108, 109, 5006, 110, 111, 113, 7, 101, 117, 127, 181, 118}},
        {"playing on the last frame",
         With([](MenuInputs& in) { in.workerRunning = in.workerPlaying = true; in.currentFrame = 9; }), {}, {129}},
        {"tracking", With([](MenuInputs& in) { in.workerRunning = true; }), {186},
         {129, 1000, 131, 132, 1001, 187, 108, 112, 100, 103}},
        {"no media open", With([](MenuInputs& in) { in.videoOpen = false; in.maskSelected = false;
                                                    // Closing the media also clears the mask and
                                                    // tracking inputs so that they agree with "nothing
                                                    // open".
                                                    in.masksOnFrame = 0; in.canTrack = false; }),
         {108, 105, 106, 109, 5006, 113, 7, 127, 128, 181},
         {111, 112, 157, 155, 156, 115, 124, 191, 120, 126, 125, 121, 122, 118, 117, 119, 123, 186, 187, 1000, 131,
          129, 132, 1001, 103, 104}},
        {"a single image", With([](MenuInputs& in) { in.videoOpen = false; in.imageOpen = true;
                                                     in.frameCount = 1; in.currentFrame = 0; }),
         {111, 117, 124}, {186, 187, 129, 132, 103, 104}},
    };
    // Each case gets a fresh computation from its own inputs, so no state carries over between
    // cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const MenuState state = ComputeMenuState(c.in, Same);
        for (int id : c.enabled)
            EXPECT_TRUE(state.Enabled(id)) << id;
        for (int id : c.disabled)
            EXPECT_FALSE(state.Enabled(id)) << id;
    }
}

TEST(MenuState, WithoutThePanelOnlyTheEditingItemsGoOff)
{
    MenuInputs in = Editing();
    in.panelExists = false;
    const MenuState state = ComputeMenuState(in, Same);
    std::vector<int> ids;
    // The expected vector below checks order as well as membership, so items must yield the ids in
    // exactly that sequence.
    for (const auto& [id, on] : state.items) {
        EXPECT_FALSE(on) << id;
        ids.push_back(id);
    }
    // Without the panel only these eleven items appear, all off; every other id is absent from
    // items.
    EXPECT_EQ(ids, (std::vector<int>{103, 104, 113, 114, 115, 7, 101, 102, 6, 8, 100}));
    // No panel also means no controls and no status texts at all.
    EXPECT_TRUE(state.controls.empty());
    EXPECT_FALSE(state.statusKnown);
}

TEST(MenuState, StatusTexts)
{
    struct Case {
        const char* label;
        MenuInputs in;
        std::string media;
        std::string mask;
    } cases[] = {
        {"one mask", Editing(), "320x240  Zoom=1.0  25.0fps  1 mask  0.0sec.obj    H:6/6", " x=0  y=0  w=0  h=0  v=0"},
        {"two masks", With([](MenuInputs& in) { in.totalMasks = 2; in.zoom = 2.5f; }),
         "320x240  Zoom=2.5  25.0fps  2 masks  0.1sec.obj    H:6/6", " x=0  y=0  w=0  h=0  v=0"},
        {"no mask", With([](MenuInputs& in) { in.totalMasks = 0; in.maskSelected = false; }),
         "320x240  Zoom=1.0  25.0fps  0 mask  0.0sec.obj    H:6/6", " no current mask"},
        {"a selected mask", With([](MenuInputs& in) {
             // A selected mask's box and vertex count go into the mask text; with no selection it
             // reads " no current mask".
             in.maskX = 10; in.maskY = 20; in.maskWidth = 31; in.maskHeight = 41; in.maskVertices = 7; }),
         "320x240  Zoom=1.0  25.0fps  1 mask  0.0sec.obj    H:6/6", " x=10  y=20  w=31  h=41  v=7"},
        {"a sequence has no rate", With([](MenuInputs& in) { in.mediaKind = 3; in.totalMasks = 2; }),
         "320x240  Zoom=1.0  2 masks    H:6/6", " x=0  y=0  w=0  h=0  v=0"},
        {"a single image", With([](MenuInputs& in) { in.mediaKind = 1; in.frameCount = 1; }),
         "320x240  Zoom=1.0  1 mask    H:6/6", " x=0  y=0  w=0  h=0  v=0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const MenuState state = ComputeMenuState(c.in, Same);
        EXPECT_TRUE(state.statusKnown);
        // The comparison is exact, so the double spaces between fields are part of the expected
        // format.
        EXPECT_EQ(state.mediaStatus, c.media);
        EXPECT_EQ(state.maskStatus, c.mask);
    }
}

TEST(MenuState, OneComputationPerPass)
{
    // The cache keeps the last result until Invalidate; Refresh calls its function only when
    // nothing valid is held.
    MenuStateCache cache;
    int computed = 0;
    auto compute = [&] {
        ++computed;
        return ComputeMenuState(Editing(), Same);
    };
    // Many controls ask in one pass; only the first computes.
    for (int i = 0; i < 20; ++i)
        cache.Refresh(compute);
    // Twenty Refresh calls in one pass give one computation; after Invalidate the next twenty give
    // exactly one more.
    EXPECT_EQ(computed, 1);
    EXPECT_TRUE(cache.State().Enabled(117));
    cache.Invalidate();
    for (int i = 0; i < 20; ++i)
        cache.Refresh(compute);
    EXPECT_EQ(computed, 2);
}
