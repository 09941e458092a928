#pragma once
// One kind of journal record, everything about it in one place: the pair of rows it
// writes for a change of the model (the undo row, then the redo row), what replaying one
// of those rows does on undo or redo, and what saving its redo row writes into the
// tables. The kinds live in LayerRecords, MaskRecords and LayerPropertyRecords;
// JournalRecordTable is the one list of them, keyed by the HISTORY table's type column.
// A new kind of record is a class beside its family and one line in that list.

#include "project/FrameCommand.h"
#include "project/ProjectFormat.h"
#include "project/Tables.h"

#include <opencv2/core/types.hpp>

#include <vector>

namespace ombrelix {

class ReplayModelTarget;

// The undo row and the redo row of one change, written as one pair.
struct RecordPair {
    HistoryRow undo;
    HistoryRow redo;
};

// A row of that kind about that layer, every other field at its default.
HistoryRow JournalRow(int type, int layerId);

// What replaying one row works with, and what it tells back.
struct ReplayContext {
    ReplayModelTarget* target = nullptr;  // the layer model's side, when one is linked
    int frames = 0;                       // frames of the media; rows naming others are refused
    int width = 0;                        // the frame size that bounds a row's polygon
    int height = 0;
    bool skipped = false;                 // a row held something unusable (the step goes on)
};

// What saving one redo row writes into and checks against.
struct SaveContext {
    BDD_VO& layers;
    BDD_VOP& masks;
    const ReplayModelTarget* target;  // gives a created layer's effect settings; may be null
    int frames;
    int width;
    int height;
};

class JournalRecord {
public:
    virtual ~JournalRecord() = default;
    // Whether the layers the row names are in the model (most rows name one, their vo);
    // a row whose layer is gone is skipped.
    virtual bool LayersPresent(const HistoryRow& row, bool redo, const ReplayModelTarget& target) const;
    // Replays the row: the redo row on redo, the undo row on undo. Sets `code` and fills
    // `data` with the command to send, or leaves code at -1 when the row is done without
    // one. False when rows of this kind are not replayed (the undo or redo step ends at it).
    virtual bool Replay(const HistoryRow& row, bool redo, ReplayContext& ctx, int& code,
                        FrameCommandData& data) const = 0;
    // Writes the change of a redo row into the tables; false when the row holds something
    // the file cannot keep (nothing is written then).
    virtual bool Save(const HistoryRow& row, SaveContext& ctx) const = 0;
    // The columns a file of the older program lacks that saving such a row writes.
    virtual bool NeedsEffectsColumn() const { return false; }
    virtual bool NeedsKeyColumns() const { return false; }
};

// Helpers the kinds share.
// Whether the row's frame is one of `frames`.
inline bool FrameInMedia(const HistoryRow& row, int frames) { return row.frame >= 0 && row.frame < frames; }
// Reads the row's polygon (vertex count in integerField, vertices in blobField) into
// points; false when it cannot be read or lies outside the bounds of a width x height frame.
bool ReadRowPolygon(const HistoryRow& row, int width, int height, std::vector<cv::Point2f>& points);

}
