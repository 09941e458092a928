/*
 * Turns toolkit key codes into ShortcutKey values, then turns a key or a wheel turn, together with
 * a snapshot of the window's state, into a decision record that the main window carries out.
 * DecideKeyDown and DecideWheel read only their arguments and change nothing. The helpers in the
 * anonymous namespace each fill one set of fields and leave the rest at the KeyDecision defaults.
 */
#include "main/KeyShortcuts.h"

#include "resources/PanelIds.h"

namespace ombrelix {

namespace {

// Sets only action and id; dx, dy and row keep their defaults of 0, 0 and -1.
KeyDecision Panel(KeyAction action, int id)
{
    KeyDecision d;
    d.action = action;
    d.id = id;
    return d;
}

KeyDecision Button(int id) { return Panel(KeyAction::PanelButton, id); }
KeyDecision Toggle(int id) { return Panel(KeyAction::PanelToggle, id); }

KeyDecision Nudge(int dx, int dy)
{
    KeyDecision d;
    d.action = KeyAction::Nudge;
    d.dx = dx;
    d.dy = dy;
    return d;
}

KeyDecision Row(int row)
{
    KeyDecision d;
    d.action = KeyAction::SelectRow;
    d.row = row;
    return d;
}

}  // namespace

ShortcutKey ShortcutKeyOf(int code, const KeyCodes& c)
{
    // The named codes are compared before any letter, so a KeyCodes value that equals a letter's
    // code is reported as the named key.
    if (code == c.escape) return ShortcutKey::Escape;
    if (code == c.space) return ShortcutKey::Space;
    if (code == c.home) return ShortcutKey::Home;
    if (code == c.end) return ShortcutKey::End;
    if (code == c.left) return ShortcutKey::Left;
    if (code == c.right) return ShortcutKey::Right;
    if (code == c.up) return ShortcutKey::Up;
    if (code == c.down) return ShortcutKey::Down;
    if (code == c.shift) return ShortcutKey::Shift;
    if (code == c.control) return ShortcutKey::Control;
    // Lower-case codes are folded to upper case, so 'b' (98) becomes 'B' (66); every other code
    // passes unchanged and falls to Other unless it is one of the ten letters.
    const int letter = code >= 'a' && code <= 'z' ? code - 'a' + 'A' : code;
    switch (letter) {
    case 'B': return ShortcutKey::B;
    case 'M': return ShortcutKey::M;
    case 'V': return ShortcutKey::V;
    case 'W': return ShortcutKey::W;
    case 'R': return ShortcutKey::R;
    case 'C': return ShortcutKey::C;
    case 'S': return ShortcutKey::S;
    case 'E': return ShortcutKey::E;
    case 'D': return ShortcutKey::D;
    case 'T': return ShortcutKey::T;
    default: return ShortcutKey::Other;
    }
}

KeyDecision DecideKeyDown(ShortcutKey key, const KeyContext& c)
{
    // Without media every key gets None, which consumes it; even Control is not passed on.
    if (!c.mediaOpen)
        return {};
    // Keys that play, jump or step frames, or change the row, act only while no mouse button is
    // down; Shift nudges and tool keys ignore the buttons.
    const bool free = !c.buttonHeld;
    // A tracking run carries the selected layer's mask from the frame shown: keys that
    // would select another layer or move that mask wait for its end.
    if (c.tracking && (key == ShortcutKey::Up || key == ShortcutKey::Down ||
                       (c.shift && (key == ShortcutKey::Left || key == ShortcutKey::Right))))
        return {};
    switch (key) {
    case ShortcutKey::Escape: {
        KeyDecision d;
        d.action = KeyAction::ShowOriginal;
        return d;
    }
    case ShortcutKey::Space: return free ? Button(ID_BUTTON_PLAY) : KeyDecision{};
    case ShortcutKey::B: return Toggle(ID_TOOL_BRUSH);
    case ShortcutKey::M: return Toggle(ID_TOOL_MOVE_RESIZE);
    case ShortcutKey::V: return Toggle(ID_TOOL_VERTEX);
    case ShortcutKey::W: return Toggle(ID_TOOL_MAGIC_WAND);
    case ShortcutKey::R: return Toggle(ID_TOOL_RECTANGLE);
    case ShortcutKey::C: return Toggle(ID_TOOL_ELLIPSE);
    case ShortcutKey::S: return Button(ID_BUTTON_SIMPLIFY);
    case ShortcutKey::E: return Button(ID_BUTTON_ERODE);
    case ShortcutKey::D: return Button(ID_BUTTON_DILATE);
    // Tracking one step needs both a video or sequence and a trackable mask; otherwise T is
    // consumed.
    case ShortcutKey::T: return c.videoOpen && c.canTrack ? Button(ID_BUTTON_TRACK_ONE) : KeyDecision{};
    case ShortcutKey::Home: return free ? Button(ID_BUTTON_FIRST) : KeyDecision{};
    case ShortcutKey::End: return free ? Button(ID_BUTTON_LAST) : KeyDecision{};
    case ShortcutKey::Left:
        // With Shift the mask moves one pixel even while a button is held; without Shift the key
        // steps a frame only when free.
        return c.shift ? Nudge(-1, 0) : free ? Button(ID_BUTTON_PREVIOUS) : KeyDecision{};
    case ShortcutKey::Right:
        return c.shift ? Nudge(1, 0) : free ? Button(ID_BUTTON_NEXT) : KeyDecision{};
    case ShortcutKey::Up:
        if (c.shift)
            return Nudge(0, -1);
        // Row above: depth 2 gives row 1. At depth 0, or with no selection (-1), nothing happens.
        return free && c.selectedDepth > 0 ? Row(c.selectedDepth - 1) : KeyDecision{};
    case ShortcutKey::Down:
        if (c.shift)
            return Nudge(0, 1);
        // Row below: with rowCount 3, depth -1 gives row 0, depth 1 gives row 2, and depth 2 gives
        // nothing.
        return free && c.selectedDepth < c.rowCount - 1 ? Row(c.selectedDepth + 1) : KeyDecision{};
    case ShortcutKey::Shift: {
        KeyDecision d;
        d.action = KeyAction::CanvasShift;
        return d;
    }
    case ShortcutKey::Control: {
        KeyDecision d;
        d.action = KeyAction::Skip;
        return d;
    }
    default:
        return {};
    }
}

WheelDecision DecideWheel(int rotation, const WheelContext& c)
{
    // Control plus the wheel zooms even while the worker runs, a button is held or a path is being
    // drawn; every other wheel action needs all three to be idle.
    WheelDecision d;
    if (!c.mediaOpen)
        return d;
    // A rotation of 0 counts as a turn toward the user.
    const bool away = rotation > 0;
    if (c.control) {
        d.action = WheelAction::Zoom;
        d.zoomStep = away ? 1 : -1;
        return d;
    }
    if (c.workerRunning || c.buttonHeld || c.constructing)
        return d;
    // The frame starts as the current one, so SelectRow keeps the frame shown and ShowFrame at
    // either end stays where it is.
    d.frame = c.currentFrame;
    if (c.overLayerNames) {
        d.action = WheelAction::SelectRow;
        // Turning the wheel away selects the row above. At an edge the row stays -1 while the
        // action is still SelectRow.
        if (away && c.selectedDepth > 0)
            d.row = c.selectedDepth - 1;
        else if (!away && c.selectedDepth < c.rowCount - 1)
            d.row = c.selectedDepth + 1;
        return d;
    }
    d.action = WheelAction::ShowFrame;
    // Turning away shows the previous frame. With frameCount 10, a turn toward the user at frame 9
    // keeps 9 and leaves moved false.
    if (away && c.currentFrame > 0)
        d.frame = c.currentFrame - 1;
    else if (!away && c.currentFrame < c.frameCount - 1)
        d.frame = c.currentFrame + 1;
    d.moved = d.frame != c.currentFrame;
    // The selection is extended only when the frame actually moved and Shift is held.
    d.extendSelection = d.moved && c.shift;
    return d;
}

}
