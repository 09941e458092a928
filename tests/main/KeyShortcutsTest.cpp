// The keyboard shortcuts and the mouse wheel of the main window, as tables of a key or a
// turn in a given state and what it does.
#include <gtest/gtest.h>

#include "main/KeyShortcuts.h"

using namespace ombrelix;

namespace {

// Builds the base state that every key case starts from: media and video are open, tracking is
// possible, and the middle row of three is selected (depth 1 of rowCount 3). From there, Up has
// row 0 to reach and Down has row 2.
KeyContext Open()
{
    // Only the fields set below differ from a default KeyContext; the `closed` case uses a default
    // context unchanged, and the table expects B and Space to do nothing there.
    KeyContext c;
    c.mediaOpen = true;
    c.videoOpen = true;
    c.canTrack = true;
    c.selectedDepth = 1;
    c.rowCount = 3;
    return c;
}

}  // namespace

TEST(KeyShortcuts, EachKeyOfTheTable)
{
    // Each variant changes one field of Open(), so a case that differs from its neighbour in the
    // table differs in that one condition only.
    KeyContext shift = Open();
    shift.shift = true;
    KeyContext held = Open();
    held.buttonHeld = true;
    KeyContext image = Open();
    image.videoOpen = false;
    KeyContext noTrack = Open();
    noTrack.canTrack = false;
    KeyContext top = Open();
    top.selectedDepth = 0;
    KeyContext bottom = Open();
    bottom.selectedDepth = 2;
    KeyContext noRow = Open();
    // Depth -1 means no row is selected: the table expects Up to do nothing, but Down to select
    // row 0.
    noRow.selectedDepth = -1;
    KeyContext closed;
    KeyContext tracking = Open();
    tracking.tracking = true;
    // Copied from `tracking` before Shift is set, so this context has both flags and checks that a
    // tracking run blocks the Shift nudges too.
    KeyContext trackingShift = tracking;
    trackingShift.shift = true;

    // One expected decision per key and context. Fields the action does not use are still
    // compared, with 0 for id, dx and dy and -1 for row, so a stray value in them fails the case.
    struct Case {
        const char* label;
        ShortcutKey key;
        KeyContext context;
        KeyAction action;
        int id;
        int dx, dy, row;
    } cases[] = {
        {"Escape shows the plain frame", ShortcutKey::Escape, Open(), KeyAction::ShowOriginal, 0, 0, 0, -1},
        {"Space plays", ShortcutKey::Space, Open(), KeyAction::PanelButton, 129, 0, 0, -1},
        {"Space while dragging", ShortcutKey::Space, held, KeyAction::None, 0, 0, 0, -1},
        {"B brush", ShortcutKey::B, Open(), KeyAction::PanelToggle, 117, 0, 0, -1},
        {"M move", ShortcutKey::M, Open(), KeyAction::PanelToggle, 118, 0, 0, -1},
        {"V vertex", ShortcutKey::V, Open(), KeyAction::PanelToggle, 119, 0, 0, -1},
        {"W wand", ShortcutKey::W, Open(), KeyAction::PanelToggle, 123, 0, 0, -1},
        {"R rectangle", ShortcutKey::R, Open(), KeyAction::PanelToggle, 127, 0, 0, -1},
        {"C ellipse", ShortcutKey::C, Open(), KeyAction::PanelToggle, 128, 0, 0, -1},
        {"S simplify", ShortcutKey::S, Open(), KeyAction::PanelButton, 121, 0, 0, -1},
        {"E erode", ShortcutKey::E, Open(), KeyAction::PanelButton, 125, 0, 0, -1},
        {"D dilate", ShortcutKey::D, Open(), KeyAction::PanelButton, 126, 0, 0, -1},
        {"T tracks one frame", ShortcutKey::T, Open(), KeyAction::PanelButton, 187, 0, 0, -1},
        {"T on an image", ShortcutKey::T, image, KeyAction::None, 0, 0, 0, -1},
        {"T with nothing to track", ShortcutKey::T, noTrack, KeyAction::None, 0, 0, 0, -1},
        {"Home", ShortcutKey::Home, Open(), KeyAction::PanelButton, 1000, 0, 0, -1},
        {"Home while dragging", ShortcutKey::Home, held, KeyAction::None, 0, 0, 0, -1},
        {"End", ShortcutKey::End, Open(), KeyAction::PanelButton, 1001, 0, 0, -1},
        {"End while dragging", ShortcutKey::End, held, KeyAction::None, 0, 0, 0, -1},
        {"Left", ShortcutKey::Left, Open(), KeyAction::PanelButton, 131, 0, 0, -1},
        {"Shift+Left nudges", ShortcutKey::Left, shift, KeyAction::Nudge, 0, -1, 0, -1},
        {"Left while dragging", ShortcutKey::Left, held, KeyAction::None, 0, 0, 0, -1},
        {"Right", ShortcutKey::Right, Open(), KeyAction::PanelButton, 132, 0, 0, -1},
        {"Shift+Right nudges", ShortcutKey::Right, shift, KeyAction::Nudge, 0, 1, 0, -1},
        {"Up selects the row above", ShortcutKey::Up, Open(), KeyAction::SelectRow, 0, 0, 0, 0},
        {"Up on the top row", ShortcutKey::Up, top, KeyAction::None, 0, 0, 0, -1},
        {"Up with no row", ShortcutKey::Up, noRow, KeyAction::None, 0, 0, 0, -1},
        {"Shift+Up nudges", ShortcutKey::Up, shift, KeyAction::Nudge, 0, 0, -1, -1},
        {"Down selects the row below", ShortcutKey::Down, Open(), KeyAction::SelectRow, 0, 0, 0, 2},
        {"Down on the last row", ShortcutKey::Down, bottom, KeyAction::None, 0, 0, 0, -1},
        {"Down with no row", ShortcutKey::Down, noRow, KeyAction::SelectRow, 0, 0, 0, 0},
        {"Shift+Down nudges", ShortcutKey::Down, shift, KeyAction::Nudge, 0, 0, 1, -1},
        {"Shift goes to the canvas", ShortcutKey::Shift, Open(), KeyAction::CanvasShift, 0, 0, 0, -1},
        {"Control is passed on", ShortcutKey::Control, Open(), KeyAction::Skip, 0, 0, 0, -1},
        {"another key", ShortcutKey::Other, Open(), KeyAction::None, 0, 0, 0, -1},
        // A tracking run carries the selected layer's mask: no other layer is selected and
        // the mask is not moved until it ends.
        {"Up during a tracking run", ShortcutKey::Up, tracking, KeyAction::None, 0, 0, 0, -1},
        {"Down during a tracking run", ShortcutKey::Down, tracking, KeyAction::None, 0, 0, 0, -1},
        {"Shift+Left during a tracking run", ShortcutKey::Left, trackingShift, KeyAction::None, 0, 0, 0, -1},
        {"Shift+Down during a tracking run", ShortcutKey::Down, trackingShift, KeyAction::None, 0, 0, 0, -1},
        {"Right during a tracking run goes to the panel, which refuses it", ShortcutKey::Right, tracking,
         KeyAction::PanelButton, 132, 0, 0, -1},
        {"no media", ShortcutKey::B, closed, KeyAction::None, 0, 0, 0, -1},
        {"no media, Space", ShortcutKey::Space, closed, KeyAction::None, 0, 0, 0, -1},
    };
    // SCOPED_TRACE puts the case's label on any failure inside this loop, since all cases share
    // the same EXPECT lines.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The decision depends only on the key and the context passed here; all five fields are
        // checked for every case.
        const KeyDecision d = DecideKeyDown(c.key, c.context);
        EXPECT_EQ(d.action, c.action);
        EXPECT_EQ(d.id, c.id);
        EXPECT_EQ(d.dx, c.dx);
        EXPECT_EQ(d.dy, c.dy);
        EXPECT_EQ(d.row, c.row);
    }
}

// ShortcutKeyOf reads the toolkit's key codes from the table it is given rather than from fixed
// values.
TEST(KeyShortcuts, LettersCountInEitherCase)
{
    // The only code here whose meaning the checks below rely on is 314, which must come back as
    // Left.
    const KeyCodes codes{27, 32, 313, 312, 314, 316, 315, 317, 306, 308};
    EXPECT_EQ(ShortcutKeyOf('t', codes), ShortcutKey::T);
    // An upper-case and a lower-case letter map to the same key, so Shift does not change which
    // letter shortcut is found.
    EXPECT_EQ(ShortcutKeyOf('T', codes), ShortcutKey::T);
    EXPECT_EQ(ShortcutKeyOf('b', codes), ShortcutKey::B);
    EXPECT_EQ(ShortcutKeyOf(314, codes), ShortcutKey::Left);
    // A character that matches no entry gives Other, which DecideKeyDown turns into no action.
    EXPECT_EQ(ShortcutKeyOf('x', codes), ShortcutKey::Other);
}

TEST(KeyShortcuts, TheWheel)
{
    // The base wheel state is frame 5 of 10, so both neighbouring frames exist. The middle row of
    // three is selected, as in the key table.
    WheelContext open;
    open.mediaOpen = true;
    open.currentFrame = 5;
    open.frameCount = 10;
    open.selectedDepth = 1;
    open.rowCount = 3;

    // Copies the base state and applies one change to the copy, so each case names only what
    // differs from `open`.
    auto with = [&](auto change) {
        WheelContext c = open;
        change(c);
        return c;
    };
    // A rotation of 120 counts as away and -120 as toward. Away gives the previous frame (5 to 4)
    // or a zoom step of +1 with Control; toward gives the next frame (5 to 6) or -1.
    struct Case {
        const char* label;
        int rotation;
        WheelContext context;
        WheelAction action;
        int zoom, row, frame;
        bool moved, extend;
    } cases[] = {
        {"away: previous frame", 120, open, WheelAction::ShowFrame, 0, -1, 4, true, false},
        {"toward: next frame", -120, open, WheelAction::ShowFrame, 0, -1, 6, true, false},
        {"Shift moves the selection's end", -120, with([](WheelContext& c) { c.shift = true; }),
         WheelAction::ShowFrame, 0, -1, 6, true, true},
        {"away on frame 0 shows it again", 120, with([](WheelContext& c) { c.currentFrame = 0; }),
         WheelAction::ShowFrame, 0, -1, 0, false, false},
        {"toward on the last frame", -120, with([](WheelContext& c) { c.currentFrame = 9; }),
         WheelAction::ShowFrame, 0, -1, 9, false, false},
        {"Control zooms in", 120, with([](WheelContext& c) { c.control = true; }), WheelAction::Zoom, 1, -1, 0,
         false, false},
        {"Control zooms out, also while the worker runs", -120,
         with([](WheelContext& c) { c.control = true; c.workerRunning = true; }), WheelAction::Zoom, -1, -1, 0,
         false, false},
        {"worker running", 120, with([](WheelContext& c) { c.workerRunning = true; }), WheelAction::None, 0, -1,
         0, false, false},
        {"button held", 120, with([](WheelContext& c) { c.buttonHeld = true; }), WheelAction::None, 0, -1, 0,
         false, false},
        {"outline under construction", 120, with([](WheelContext& c) { c.constructing = true; }),
         WheelAction::None, 0, -1, 0, false, false},
        {"over the names, away: the row above", 120, with([](WheelContext& c) { c.overLayerNames = true; }),
         WheelAction::SelectRow, 0, 0, 5, false, false},
        {"over the names, toward: the row below", -120, with([](WheelContext& c) { c.overLayerNames = true; }),
         WheelAction::SelectRow, 0, 2, 5, false, false},
        {"over the names, top row", 120,
         with([](WheelContext& c) { c.overLayerNames = true; c.selectedDepth = 0; }), WheelAction::SelectRow, 0,
         -1, 5, false, false},
        {"over the names, last row", -120,
         with([](WheelContext& c) { c.overLayerNames = true; c.selectedDepth = 2; }), WheelAction::SelectRow, 0,
         -1, 5, false, false},
        {"no media", 120, WheelContext{}, WheelAction::None, 0, -1, 0, false, false},
    };
    // Here too SCOPED_TRACE labels each case's failures.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A SelectRow decision has row -1 at the top or bottom row, yet its frame stays the
        // current frame (5).
        const WheelDecision d = DecideWheel(c.rotation, c.context);
        EXPECT_EQ(d.action, c.action);
        EXPECT_EQ(d.zoomStep, c.zoom);
        EXPECT_EQ(d.row, c.row);
        // The frame is compared only for ShowFrame and SelectRow, so the 0 in the other cases is
        // never checked.
        if (d.action == WheelAction::ShowFrame || d.action == WheelAction::SelectRow)
            EXPECT_EQ(d.frame, c.frame);
        // moved is false when the frame stays put. For example, away on frame 0 clamps to frame 0,
        // and toward on frame 9 of 10 clamps to frame 9.
        EXPECT_EQ(d.moved, c.moved);
        // extendSelection is true only in the Shift case, where the wheel moves the selection's
        // end with the frame.
        EXPECT_EQ(d.extendSelection, c.extend);
    }
}
