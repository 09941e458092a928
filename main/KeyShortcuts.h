#pragma once
// What a key press and a turn of the mouse wheel do in the main window, decided from the
// key and a reading of the program's state. The main window gathers the state, asks here
// and carries the answer out.

namespace ombrelix {

// Keys the shortcuts know (letters in either case map to their letter).
enum class ShortcutKey {
    Escape, Space, Home, End, Left, Right, Up, Down, Shift, Control,
    B, M, V, W, R, C, S, E, D, T,
    Other,
};

// A key code as the toolkit gives it, with its values passed in (so this stays free of
// the toolkit); letters are matched in both cases.
struct KeyCodes {
    int escape, space, home, end, left, right, up, down, shift, control;
};
ShortcutKey ShortcutKeyOf(int keyCode, const KeyCodes& codes);

struct KeyContext {
    bool mediaOpen = false;
    bool videoOpen = false;      // a video or a sequence
    bool shift = false;          // Shift held
    bool buttonHeld = false;     // the left or the right mouse button is down
    bool canTrack = false;       // the selected mask can be tracked from the current frame
    bool tracking = false;       // a continuous tracking run goes on
    int selectedDepth = -1;      // the selected row, -1 when none
    int rowCount = 0;
};

enum class KeyAction {
    None,            // consumed, nothing happens
    Skip,            // passed on to the control
    ShowOriginal,    // the canvas shows the plain frame while the key is held
    PanelButton,     // a click on the editing panel's button `id`
    PanelToggle,     // a press of the editing panel's tool toggle `id`
    Nudge,           // the selected mask moves by (dx, dy), then the canvas repaints
    SelectRow,       // the row `row` is selected and its layer shown
    CanvasShift,     // Shift goes to the canvas
};

struct KeyDecision {
    KeyAction action = KeyAction::None;
    int id = 0;
    int dx = 0, dy = 0;
    int row = -1;
};

KeyDecision DecideKeyDown(ShortcutKey key, const KeyContext& context);

struct WheelContext {
    bool mediaOpen = false;
    bool control = false;
    bool shift = false;
    bool workerRunning = false;
    bool buttonHeld = false;
    bool constructing = false;   // a polygon or a scissors path is being drawn
    bool overLayerNames = false;
    int currentFrame = 0;
    int frameCount = 0;
    int selectedDepth = -1;
    int rowCount = 0;
};

enum class WheelAction {
    None,
    Zoom,          // zoom by `zoomStep`
    SelectRow,     // select `row`, then show `frame`
    ShowFrame,     // show `frame` (the frame selection follows, see below)
};

struct WheelDecision {
    WheelAction action = WheelAction::None;
    int zoomStep = 0;
    int row = -1;
    int frame = 0;
    bool moved = false;          // the frame changed: the time line's selection follows it
    bool extendSelection = false;  // with Shift: only the selection's end moves
};

// rotation > 0: the wheel turned away from the user.
WheelDecision DecideWheel(int rotation, const WheelContext& context);

}
