/*
 * Computes, from one MenuInputs reading, which menu items and editing-panel controls are enabled
 * and the media and mask status texts, and keeps one such result per pass of update events.
 * ComputeMenuState appends ids to items and controls in evaluation order. Enabled looks an id up
 * in those two lists. MenuStateCache::Refresh stores the state that a caller's compute function
 * returns, but only when no fresh state is held.
 */
#include "main/MenuState.h"

#include <cstdarg>
#include <cstdio>

#include "resources/MenuIds.h"
#include "resources/PanelIds.h"

namespace ombrelix {

namespace {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string Format(const char* format, ...)
{
    // Output longer than 255 characters is cut off, because vsnprintf writes at most the buffer's
    // size, ending zero included.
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
    // Items are searched before controls and the first match wins, so an id present in both lists
    // takes its state from items.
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

    // With no panel, only these menu items are reported, all disabled; controls stay empty and
    // statusKnown stays false, so the status fields are left as they are.
    if (!in.panelExists) {
        for (int id : {menu::Interpolate, menu::RemoveInterpolation, menu::Undo, menu::Redo, menu::CopyView,
                       menu::MaskSelectAll, menu::MaskCopy, menu::MaskPaste, menu::MaskCut, menu::MaskDelete,
                       menu::MaskLoad})
            item(id, false);
        return out;
    }

    const bool idle = !in.workerRunning;
    // The worker runs without playing, so it is tracking.
    const bool tracking = in.workerRunning && !in.workerPlaying;
    const bool mediaOpen = in.imageOpen || in.videoOpen;
    const bool projectReady = mediaOpen && idle && in.projectExists;
    const bool unlocked = !in.selectedLayerLocked;
    const bool inSelection = in.masksInSelection && in.projectExists;
    const bool interpolatedInSelection = in.interpolatedInSelection && in.projectExists;
    const bool notFirst = in.currentFrame != 0;
    // With frameCount 10 and currentFrame 9 this is false; with frameCount 0, currentFrame 0
    // differs from -1, so it is true.
    const bool notLast = in.currentFrame != in.frameCount - 1;

    for (int id : {menu::OpenVideo, menu::OpenImage, menu::OpenSequence, menu::OpenProject, menu::Exit})
        item(id, idle);
    item(menu::Save, idle && in.projectExists && !in.projectSaved);
    for (int id : {menu::SaveAs, menu::CloseProject, menu::ExportVideo, menu::ExportSwf, menu::ExportXml})
        item(id, projectReady);

    item(menu::CopyView, projectReady);
    // Undo needs a history cursor above 3: a cursor of 4 enables it, a cursor of 3 does not.
    item(menu::Undo, idle && in.projectExists && in.historyCursor > 3);
    item(menu::Redo, idle && in.projectExists && in.historyCursor < in.historyTop);

    item(menu::MaskSelectAll, idle);
    item(menu::MaskCopy, in.maskSelected && idle);
    // Pasting onto a locked layer (or with no layer selected) changes nothing.
    item(menu::MaskPaste, in.clipboardHasMask && idle && unlocked);
    item(menu::MaskCut, inSelection && idle);
    item(menu::MaskDelete, inSelection && !interpolatedInSelection && idle);
    item(menu::MaskLoad, idle && unlocked);

    item(menu::Interpolate, in.videoOpen && !inSelection && !interpolatedInSelection && idle && unlocked);
    item(menu::RemoveInterpolation, in.videoOpen && inSelection && interpolatedInSelection && idle && unlocked);

    for (int id : {ID_TOOL_ROTATION, ID_BUTTON_THUMBNAIL})
        control(id, mediaOpen && in.maskSelected && idle && unlocked);
    control(ID_TOOL_SCISSORS, mediaOpen && !in.maskSelected && idle && unlocked);
    for (int id : {ID_BUTTON_DILATE, ID_BUTTON_ERODE, ID_BUTTON_SIMPLIFY, ID_CHOICE_SIMPLIFY})
        control(id, mediaOpen && inSelection && idle && unlocked);
    for (int id : {ID_TOOL_RECTANGLE, ID_TOOL_ELLIPSE, ID_CHOICE_TRACKING})
        control(id, idle && unlocked);
    control(ID_TOOL_MOVE_RESIZE, mediaOpen && in.masksOnFrame > 0 && idle);
    for (int id : {ID_TOOL_BRUSH, ID_TOOL_VERTEX, ID_TOOL_MAGIC_WAND})
        control(id, mediaOpen && idle && unlocked);
    // Track stays enabled while tracking runs, so it can act then, but it is disabled while the
    // worker plays.
    control(ID_BUTTON_TRACK, in.videoOpen && in.canTrack && !(in.workerRunning && in.workerPlaying));
    control(ID_BUTTON_TRACK_ONE, in.videoOpen && in.canTrack && idle);
    for (int id : {ID_BUTTON_FIRST, ID_BUTTON_PREVIOUS})
        control(id, in.videoOpen && idle && notFirst);
    // Play is the reverse of Track: enabled while idle or playing, disabled while tracking.
    control(ID_BUTTON_PLAY, in.videoOpen && !tracking && notLast);
    for (int id : {ID_BUTTON_NEXT, ID_BUTTON_LAST})
        control(id, in.videoOpen && idle && notLast);

    out.statusKnown = true;
    if (mediaOpen && in.maskSelected)
        out.maskStatus = Format(" x=%d  y=%d  w=%d  h=%d  v=%d", in.maskX, in.maskY, in.maskWidth, in.maskHeight,
                                in.maskVertices);
    else
        out.maskStatus = translate(" no current mask");

    const bool plural = in.totalMasks > 1;
    // Single-frame media and mediaKind 3 use an untranslated text without frame rate or seconds.
    if (in.frameCount == 1 || in.mediaKind == 3) {
        out.mediaStatus = Format(plural ? "%dx%d  Zoom=%.1f  %d masks    H:%d/%d" : "%dx%d  Zoom=%.1f  %d mask    H:%d/%d",
                                 in.width, in.height, in.zoom, in.totalMasks, in.historyCursor, in.historyTop);
    } else {
        // The translated format must keep the same conversions in the same order, because the
        // arguments below are passed positionally, with floats given as double.
        const std::string format =
            translate(plural ? "%dx%d  Zoom=%.1f  %.1ffps  %d masks  %.1fsec.obj    H:%d/%d"
                             : "%dx%d  Zoom=%.1f  %.1ffps  %d mask  %.1fsec.obj    H:%d/%d");
        // For example, 50 masks at 25 fps gives 2.0 seconds; a frame rate of 0 or less gives 0,
        // with no division.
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
    // While fresh, compute is not called and the held state stays; only Invalidate lets the next
    // call compute again, and each run adds one to computations.
    if (fresh)
        return false;
    state = compute();
    fresh = true;
    ++computations;
    return true;
}

}
