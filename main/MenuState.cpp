#include "main/MenuState.h"

#include <cstdarg>
#include <cstdio>

namespace ombrelix {

namespace {

// Ids of the menu items and the panel's controls.
enum : int {
    MASK_CUT = 6, MASK_SELECT_ALL = 7, MASK_DELETE = 8, MASK_LOAD = 100, MASK_COPY = 101, MASK_PASTE = 102,
    INTERPOLATE = 103, REMOVE_INTERPOLATION = 104,
    OPEN_IMAGE = 105, OPEN_SEQUENCE = 106, OPEN_VIDEO = 108, OPEN_PROJECT = 109, SAVE = 110, SAVE_AS = 111,
    CLOSE_PROJECT = 112, UNDO = 113, REDO = 114, COPY_VIEW = 115, EXPORT_SWF = 155, EXPORT_XML = 156,
    EXPORT_VIDEO = 157, EXIT = 5006,
    TOOL_BRUSH = 117, TOOL_MOVE_RESIZE = 118, TOOL_VERTEX = 119, TOOL_SCISSORS = 120, BUTTON_SIMPLIFY = 121,
    CHOICE_SIMPLIFY = 122, TOOL_WAND = 123, TOOL_ROTATION = 124, BUTTON_ERODE = 125, BUTTON_DILATE = 126,
    TOOL_RECTANGLE = 127, TOOL_ELLIPSE = 128, BUTTON_PLAY = 129, BUTTON_PREVIOUS = 131, BUTTON_NEXT = 132,
    CHOICE_TRACKING = 181, BUTTON_TRACK = 186, BUTTON_TRACK_ONE = 187, BUTTON_THUMBNAIL = 191,
    BUTTON_FIRST = 1000, BUTTON_LAST = 1001,
};

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string Format(const char* format, ...)
{
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

}  // namespace

bool MenuState::Enabled(int id) const
{
    for (const auto* list : {&items, &controls})
        for (const auto& [itemId, on] : *list)
            if (itemId == id)
                return on;
    return false;
}

MenuState ComputeMenuState(const MenuInputs& in, const std::function<std::string(const char*)>& translate)
{
    MenuState out;
    auto item = [&](int id, bool on) { out.items.emplace_back(id, on); };
    auto control = [&](int id, bool on) { out.controls.emplace_back(id, on); };

    if (!in.panelExists) {
        for (int id : {INTERPOLATE, REMOVE_INTERPOLATION, UNDO, REDO, COPY_VIEW, MASK_SELECT_ALL, MASK_COPY,
                       MASK_PASTE, MASK_CUT, MASK_DELETE, MASK_LOAD})
            item(id, false);
        return out;
    }

    const bool idle = !in.workerRunning;
    const bool tracking = in.workerRunning && !in.workerPlaying;
    const bool mediaOpen = in.imageOpen || in.videoOpen;
    const bool projectReady = mediaOpen && idle && in.projectExists;
    const bool unlocked = !in.selectedLayerLocked;
    const bool inSelection = in.masksInSelection && in.projectExists;
    const bool interpolatedInSelection = in.interpolatedInSelection && in.projectExists;
    const bool notFirst = in.currentFrame != 0;
    const bool notLast = in.currentFrame != in.frameCount - 1;

    for (int id : {OPEN_VIDEO, OPEN_IMAGE, OPEN_SEQUENCE, OPEN_PROJECT, EXIT})
        item(id, idle);
    item(SAVE, idle && in.projectExists && !in.projectSaved);
    for (int id : {SAVE_AS, CLOSE_PROJECT, EXPORT_VIDEO, EXPORT_SWF, EXPORT_XML})
        item(id, projectReady);

    item(COPY_VIEW, projectReady);
    item(UNDO, idle && in.projectExists && in.historyCursor > 3);
    item(REDO, idle && in.projectExists && in.historyCursor < in.historyTop);

    item(MASK_SELECT_ALL, idle);
    item(MASK_COPY, in.maskSelected && idle);
    // Pasting onto a locked layer (or with no layer selected) changes nothing.
    item(MASK_PASTE, in.clipboardHasMask && idle && unlocked);
    item(MASK_CUT, inSelection && idle);
    item(MASK_DELETE, inSelection && !interpolatedInSelection && idle);
    item(MASK_LOAD, idle && unlocked);

    item(INTERPOLATE, in.videoOpen && !inSelection && !interpolatedInSelection && idle && unlocked);
    item(REMOVE_INTERPOLATION, in.videoOpen && inSelection && interpolatedInSelection && idle && unlocked);

    for (int id : {TOOL_ROTATION, BUTTON_THUMBNAIL})
        control(id, mediaOpen && in.maskSelected && idle && unlocked);
    control(TOOL_SCISSORS, mediaOpen && !in.maskSelected && idle && unlocked);
    for (int id : {BUTTON_DILATE, BUTTON_ERODE, BUTTON_SIMPLIFY, CHOICE_SIMPLIFY})
        control(id, mediaOpen && inSelection && idle && unlocked);
    for (int id : {TOOL_RECTANGLE, TOOL_ELLIPSE, CHOICE_TRACKING})
        control(id, idle && unlocked);
    control(TOOL_MOVE_RESIZE, mediaOpen && in.masksOnFrame > 0 && idle);
    for (int id : {TOOL_BRUSH, TOOL_VERTEX, TOOL_WAND})
        control(id, mediaOpen && idle && unlocked);
    control(BUTTON_TRACK, in.videoOpen && in.canTrack && !(in.workerRunning && in.workerPlaying));
    control(BUTTON_TRACK_ONE, in.videoOpen && in.canTrack && idle);
    for (int id : {BUTTON_FIRST, BUTTON_PREVIOUS})
        control(id, in.videoOpen && idle && notFirst);
    control(BUTTON_PLAY, in.videoOpen && !tracking && notLast);
    for (int id : {BUTTON_NEXT, BUTTON_LAST})
        control(id, in.videoOpen && idle && notLast);

    out.statusKnown = true;
    if (mediaOpen && in.maskSelected)
        out.maskStatus = Format(" x=%d  y=%d  w=%d  h=%d  v=%d", in.maskX, in.maskY, in.maskWidth, in.maskHeight,
                                in.maskVertices);
    else
        out.maskStatus = translate(" no current mask");

    const bool plural = in.totalMasks > 1;
    if (in.frameCount == 1 || in.mediaKind == 3) {
        out.mediaStatus = Format(plural ? "%dx%d  Zoom=%.1f  %d masks    H:%d/%d" : "%dx%d  Zoom=%.1f  %d mask    H:%d/%d",
                                 in.width, in.height, in.zoom, in.totalMasks, in.historyCursor, in.historyTop);
    } else {
        const std::string format =
            translate(plural ? "%dx%d  Zoom=%.1f  %.1ffps  %d masks  %.1fsec.obj    H:%d/%d"
                             : "%dx%d  Zoom=%.1f  %.1ffps  %d mask  %.1fsec.obj    H:%d/%d");
        const float seconds = in.frameRate > 0.0f ? in.totalMasks / in.frameRate : 0.0f;
        char buffer[256];
        std::snprintf(buffer, sizeof buffer, format.c_str(), in.width, in.height, static_cast<double>(in.zoom),
                      static_cast<double>(in.frameRate), in.totalMasks, static_cast<double>(seconds),
                      in.historyCursor, in.historyTop);
        out.mediaStatus = buffer;
    }
    return out;
}

bool MenuStateCache::Refresh(const std::function<MenuState()>& compute)
{
    if (fresh)
        return false;
    state = compute();
    fresh = true;
    ++computations;
    return true;
}

}
