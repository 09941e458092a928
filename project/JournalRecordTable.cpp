/*
 * Maps a HISTORY row's type to the record kind that handles it. Each kind is a function-local
 * static built on the first lookup, so the returned pointer lives for the rest of the program and
 * callers never free it. The search walks fifteen pairs in order.
 */
#include "project/JournalRecordTable.h"

#include "project/LayerPropertyRecords.h"
#include "project/LayerRecords.h"
#include "project/MaskRecords.h"

#include <utility>

namespace ombrelix {

const JournalRecord* FindJournalRecord(int type)
{
    static const LayerCreatedRecord layerCreated;
    static const LayerDeletedRecord layerDeleted;
    static const DepthSwapRecord depthSwap;
    static const DepthRecord depth;
    static const MaskCreatedRecord maskCreated;
    static const MaskDeletedRecord maskDeleted;
    static const MaskChangedRecord maskChanged;
    static const InterpolationRecord interpolation;
    // The four text kinds share one class, each bound to its command code, the FrameCommandData
    // field it fills and the BDD_VO setter that saving calls.
    static const TextRecord name(FRAMECMD_REPLAY_NAME, &FrameCommandData::name, &BDD_VO::SetCaption);
    static const TextRecord description(FRAMECMD_REPLAY_DESCRIPTION, &FrameCommandData::description,
                                        &BDD_VO::SetDescription);
    static const TextRecord url(FRAMECMD_REPLAY_URL, &FrameCommandData::url, &BDD_VO::SetUrl);
    // Only effects passes a column to TextRecord; the other three leave it at its default.
    static const TextRecord effects(FRAMECMD_REPLAY_EFFECTS, &FrameCommandData::effects, &BDD_VO::SetEffects,
                                    TextRecord::Column::Effects);
    static const ThumbnailRecord thumbnail;
    static const FlagsRecord flags;
    static const ColourRecord colour;
    static const std::pair<int, const JournalRecord*> kinds[] = {
        {HISTORY_LAYER_CREATED, &layerCreated},
        {HISTORY_LAYER_DELETED, &layerDeleted},
        {HISTORY_MASK_CREATED, &maskCreated},
        {HISTORY_MASK_DELETED, &maskDeleted},
        {HISTORY_MASK_CHANGED, &maskChanged},
        {HISTORY_INTERPOLATION, &interpolation},
        {HISTORY_NAME, &name},
        {HISTORY_DESCRIPTION, &description},
        {HISTORY_URL, &url},
        {HISTORY_THUMBNAIL, &thumbnail},
        {HISTORY_FLAGS, &flags},
        {HISTORY_COLOUR, &colour},
        {HISTORY_DEPTH, &depth},
        {HISTORY_DEPTH_SWAP, &depthSwap},
        {HISTORY_EFFECTS, &effects},
    };
    for (const auto& kind : kinds)
        if (kind.first == type)
            return kind.second;
    // Separators and unknown types get null, which callers must check.
    return nullptr;
}

}
