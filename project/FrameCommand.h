#pragma once
// The numbered commands that every panel, the journal replay, the export and the worker
// thread send to the main window's dispatcher, and their payload. Free of any window
// toolkit so that the project and model code can build and read them.

#include <string>

class VertexList;

namespace ombrelix {

enum FrameCommand : int {
    FRAMECMD_GOTO_FRAME = 0,
    FRAMECMD_PLAY_NEXT = 1,
    FRAMECMD_MASK_DRAWN = 2,
    FRAMECMD_ADD_LAYER = 3,
    FRAMECMD_DELETE_MASKS = 4,
    FRAMECMD_MASK_EDITED = 5,
    FRAMECMD_DELETE_LAYER = 6,
    FRAMECMD_SELECT_LAYER = 7,
    FRAMECMD_LAYER_UP = 8,
    FRAMECMD_LAYER_DOWN = 9,
    FRAMECMD_PLAY_PAUSE = 10,
    FRAMECMD_TRACK_STEP = 11,
    FRAMECMD_TRACK_RUN_REGION = 13,   // sent by no control
    FRAMECMD_TRACK_RUN_DEFORMABLE = 14,
    FRAMECMD_TRACK_RUN_TARGET = 15,
    FRAMECMD_TRACK_RUN_RIGID = 17,
    FRAMECMD_TRACK_RUN_AFFINE = 19,
    FRAMECMD_TRACK_ONE_REGION = 21,   // sent by no control
    FRAMECMD_TRACK_ONE_DEFORMABLE = 22,
    FRAMECMD_TRACK_ONE_TARGET = 23,
    FRAMECMD_TRACK_ONE_RIGID = 25,
    FRAMECMD_TRACK_ONE_AFFINE = 26,
    FRAMECMD_REFRESH_VIEW = 28,
    FRAMECMD_SET_NAME = 29,
    FRAMECMD_SET_DESCRIPTION = 30,
    FRAMECMD_SET_URL = 31,
    FRAMECMD_SET_THUMBNAIL = 32,
    FRAMECMD_LAYER_COLOUR_CHANGED = 33,
    FRAMECMD_VISIBLE_RANGE_ZOOMED = 34,
    FRAMECMD_VISIBLE_RANGE_SCROLLED = 35,
    FRAMECMD_SET_EFFECTS = 36,
    FRAMECMD_FULL_SCREEN = 37,
    FRAMECMD_HISTORY_FIRST = 38,
    FRAMECMD_UNDO_LAYER_CREATED = 38,
    FRAMECMD_REDO_LAYER_CREATED = 39,
    FRAMECMD_UNDO_LAYER_DELETED = 40,
    FRAMECMD_REDO_LAYER_DELETED = 41,
    FRAMECMD_REPLAY_MASK_CREATED = 42,
    FRAMECMD_REPLAY_MASK_DELETED = 43,
    FRAMECMD_REPLAY_NAME = 44,
    FRAMECMD_REPLAY_DESCRIPTION = 45,
    FRAMECMD_REPLAY_URL = 46,
    FRAMECMD_REPLAY_THUMBNAIL = 47,
    FRAMECMD_REPLAY_FLAGS = 48,
    FRAMECMD_REPLAY_COLOUR = 49,
    FRAMECMD_REPLAY_DEPTH_DOWN = 50,
    FRAMECMD_REPLAY_DEPTH_UP = 51,
    FRAMECMD_REPLAY_POLYGON = 52,
    FRAMECMD_REPLAY_INTERPOLATION = 53,
    FRAMECMD_REPLAY_EFFECTS = 54,
    FRAMECMD_HISTORY_LAST = 54,
    FRAMECMD_LOCK_LAYER = 55,
    FRAMECMD_UNLOCK_LAYER = 56,
    FRAMECMD_HIDE_LAYER = 57,
    FRAMECMD_SHOW_LAYER = 58,
    FRAMECMD_SLIDER_STATE = 59,
    FRAMECMD_WORKER_STOPPED = 60,
    FRAMECMD_TRACK_FINISHED = 61,
    FRAMECMD_LAST = 61,
};

// True for the codes that the journal replay sends (they never write the journal).
inline bool IsReplayCommand(int code) { return code >= FRAMECMD_HISTORY_FIRST && code <= FRAMECMD_HISTORY_LAST; }

// Payload of a command; each code reads only its own fields. Texts are UTF-8.
struct FrameCommandData {
    int layerId = -1;
    int frame = 0;
    int spanFirst = 0;
    int spanLast = 0;
    VertexList* mask = nullptr;  // code 2 hands ownership to the layer model
    bool groupedBefore = false;
    bool groupedAfter = false;
    std::string name;
    std::string description;
    std::string url;
    std::string effects;
    unsigned char red = 0;
    unsigned char green = 0;
    unsigned char blue = 0;
    int depth = 0;
    int otherLayerId = -1;
    int rangeMax = 0;
    int rangeValue = -1;
    char interpolationFlag = '0';
    char hiddenChar = '0';
    char lockedChar = '0';
    bool fullScreen = false;
    // Code 4 from the canvas: delete layerId's masks of spanFirst .. spanLast as already
    // decided (no question, inside the undo step the sender opened), whatever the time
    // line selects.
    bool rangeGiven = false;
};

// Whatever carries a command out: the main window's dispatcher, or the model-level
// applier in tests. Runs synchronously.
class FrameCommandSink {
public:
    virtual ~FrameCommandSink() = default;
    virtual void DispatchCommand(int code, FrameCommandData& data) = 0;
};

}
