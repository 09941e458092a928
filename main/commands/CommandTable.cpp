// The one table from command code to handler. A new command is a handler in its family's
// file, declared and listed here. Codes listed nowhere do nothing: 12 and 18, the reserved
// codes, the slider state, the worker's stop notice and anything above the last code.
#include <array>

#include "main/commands/CommandCall.h"

namespace ombrelix {

namespace commands {

// Frames, playing and the view (FrameCommands.cpp).
CommandHandler GoToFrame, PlayNext, PlayPause, VisibleRangeChanged, RefreshView, FullScreen;
// Masks (MaskCommands.cpp).
CommandHandler MaskDrawn, DeleteMasks, MaskEdited;
// Layers (LayerCommands.cpp).
CommandHandler AddLayer, DeleteLayer, SelectLayer, SwapLayers, LayerColourChanged, SetName, SetDescription, SetUrl,
    SetEffects, SetThumbnail, LockLayer, HideLayer;
// Tracking (TrackingCommands.cpp).
CommandHandler NextTrackingStep, RunTracking, TrackOneFrame, TrackingFinished;
// The project's undo and redo (HistoryCommands.cpp).
CommandHandler RecreateLayer, RemoveLayerAgain, ReplayLayerProperty, ReplayThumbnail, ReplayMask, ReplayInterpolation;

}  // namespace commands

namespace {

// One row of the table: a code and the handler that carries it out. One handler may serve several
// codes, such as SwapLayers for both layer-up and layer-down, because the handler receives
// call.code and can tell them apart.
struct CommandEntry {
    int code;
    CommandHandler* handler;
};

// Rows may come in any order. Each code must lie in 0..FRAMECMD_LAST and appear only once, which
// CodesListedOnce checks at compile time. kByCode is built from this list, so a new command needs
// only its declaration above and one row here.
constexpr CommandEntry kCommands[] = {
    // Frames, playing and the view.
    {FRAMECMD_GOTO_FRAME, commands::GoToFrame},
    {FRAMECMD_PLAY_NEXT, commands::PlayNext},
    {FRAMECMD_PLAY_PAUSE, commands::PlayPause},
    {FRAMECMD_VISIBLE_RANGE_ZOOMED, commands::VisibleRangeChanged},
    {FRAMECMD_VISIBLE_RANGE_SCROLLED, commands::VisibleRangeChanged},
    {FRAMECMD_REFRESH_VIEW, commands::RefreshView},
    {FRAMECMD_FULL_SCREEN, commands::FullScreen},
    // Masks.
    {FRAMECMD_MASK_DRAWN, commands::MaskDrawn},
    {FRAMECMD_DELETE_MASKS, commands::DeleteMasks},
    {FRAMECMD_MASK_EDITED, commands::MaskEdited},
    // Layers.
    {FRAMECMD_ADD_LAYER, commands::AddLayer},
    {FRAMECMD_DELETE_LAYER, commands::DeleteLayer},
    {FRAMECMD_SELECT_LAYER, commands::SelectLayer},
    {FRAMECMD_LAYER_UP, commands::SwapLayers},
    {FRAMECMD_LAYER_DOWN, commands::SwapLayers},
    {FRAMECMD_LAYER_COLOUR_CHANGED, commands::LayerColourChanged},
    {FRAMECMD_SET_NAME, commands::SetName},
    {FRAMECMD_SET_DESCRIPTION, commands::SetDescription},
    {FRAMECMD_SET_URL, commands::SetUrl},
    {FRAMECMD_SET_EFFECTS, commands::SetEffects},
    {FRAMECMD_SET_THUMBNAIL, commands::SetThumbnail},
    {FRAMECMD_LOCK_LAYER, commands::LockLayer},
    {FRAMECMD_UNLOCK_LAYER, commands::LockLayer},
    {FRAMECMD_HIDE_LAYER, commands::HideLayer},
    {FRAMECMD_SHOW_LAYER, commands::HideLayer},
    // Tracking.
    {FRAMECMD_TRACK_STEP, commands::NextTrackingStep},
    {FRAMECMD_TRACK_RUN_REGION, commands::RunTracking},
    {FRAMECMD_TRACK_RUN_DEFORMABLE, commands::RunTracking},
    {FRAMECMD_TRACK_RUN_TARGET, commands::RunTracking},
    {FRAMECMD_TRACK_RUN_RIGID, commands::RunTracking},
    {FRAMECMD_TRACK_RUN_AFFINE, commands::RunTracking},
    {FRAMECMD_TRACK_ONE_REGION, commands::TrackOneFrame},
    {FRAMECMD_TRACK_ONE_DEFORMABLE, commands::TrackOneFrame},
    {FRAMECMD_TRACK_ONE_TARGET, commands::TrackOneFrame},
    {FRAMECMD_TRACK_ONE_RIGID, commands::TrackOneFrame},
    {FRAMECMD_TRACK_ONE_AFFINE, commands::TrackOneFrame},
    {FRAMECMD_TRACK_FINISHED, commands::TrackingFinished},
    // The project's undo and redo.
    {FRAMECMD_REDO_LAYER_CREATED, commands::RecreateLayer},
    {FRAMECMD_UNDO_LAYER_DELETED, commands::RecreateLayer},
    {FRAMECMD_UNDO_LAYER_CREATED, commands::RemoveLayerAgain},
    {FRAMECMD_REDO_LAYER_DELETED, commands::RemoveLayerAgain},
    {FRAMECMD_REPLAY_NAME, commands::ReplayLayerProperty},
    {FRAMECMD_REPLAY_DESCRIPTION, commands::ReplayLayerProperty},
    {FRAMECMD_REPLAY_URL, commands::ReplayLayerProperty},
    {FRAMECMD_REPLAY_FLAGS, commands::ReplayLayerProperty},
    {FRAMECMD_REPLAY_COLOUR, commands::ReplayLayerProperty},
    {FRAMECMD_REPLAY_EFFECTS, commands::ReplayLayerProperty},
    {FRAMECMD_REPLAY_THUMBNAIL, commands::ReplayThumbnail},
    {FRAMECMD_REPLAY_DEPTH_DOWN, commands::SwapLayers},
    {FRAMECMD_REPLAY_DEPTH_UP, commands::SwapLayers},
    {FRAMECMD_REPLAY_MASK_CREATED, commands::ReplayMask},
    {FRAMECMD_REPLAY_MASK_DELETED, commands::ReplayMask},
    {FRAMECMD_REPLAY_POLYGON, commands::ReplayMask},
    {FRAMECMD_REPLAY_INTERPOLATION, commands::ReplayInterpolation},
};

// Every code is listed once and within the known codes.
constexpr bool CodesListedOnce()
{
    // The number of rows, known at compile time, so the whole check can run inside the
    // static_assert below.
    constexpr std::size_t count = sizeof(kCommands) / sizeof(kCommands[0]);
    for (std::size_t i = 0; i < count; ++i) {
        // A negative code, or one above FRAMECMD_LAST, would index outside kByCode when that array
        // is filled. Rejecting it here turns that into a build error.
        if (kCommands[i].code < 0 || kCommands[i].code > FRAMECMD_LAST)
            return false;
        // A pairwise comparison of every later row with this one. The cost is quadratic, but it is
        // paid only at compile time. A duplicated code would otherwise let the later row silently
        // overwrite the earlier one in kByCode.
        for (std::size_t j = i + 1; j < count; ++j) {
            if (kCommands[i].code == kCommands[j].code)
                return false;
        }
    }
    return true;
}
// A faulty table stops the build instead of sending a command to the wrong handler, or to none, at
// run time.
static_assert(CodesListedOnce(), "a command code is listed twice or is out of range");

// A direct lookup indexed by code, filled once at compile time by an immediately invoked lambda.
// It has FRAMECMD_LAST + 1 slots so that code FRAMECMD_LAST itself has a place.
constexpr std::array<CommandHandler*, FRAMECMD_LAST + 1> kByCode = [] {
    // The braces value-initialise every slot to null. Codes with no row therefore stay null, which
    // is how FindCommand reports that nothing is done for them.
    std::array<CommandHandler*, FRAMECMD_LAST + 1> byCode{};
    for (const CommandEntry& entry : kCommands)
        byCode[entry.code] = entry.handler;
    return byCode;
}();

}  // namespace

CommandHandler* FindCommand(int code)
{
    // The range test comes first, so a code such as -1 or FRAMECMD_LAST + 1 returns null without
    // touching the array. Any code in range costs a single array read.
    return code >= 0 && code <= FRAMECMD_LAST ? kByCode[code] : nullptr;
}

}
