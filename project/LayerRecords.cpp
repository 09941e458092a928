/*
 * Builds and applies the journal rows of whole-layer changes. LayersPresent says whether a row can
 * be replayed against the layers the target holds. Replay picks the command for the direction.
 * Save applies the row to the layer table. DepthRecord is only applied on save, never replayed.
 */
#include "project/LayerRecords.h"

#include "project/ReplayModelTarget.h"

namespace ombrelix {

// ---------------------------------------------------------------- layer created

RecordPair LayerCreatedRecord::Rows(int id, const std::string& name, int colourRgb, int depth)
{
    // The undo row carries only the id and charField; name, colour and depth go in the redo row,
    // so that a redo can re-create the layer.
    HistoryRow u = JournalRow(HISTORY_LAYER_CREATED, id);
    u.charField = '.';
    HistoryRow r = JournalRow(HISTORY_LAYER_CREATED, id);
    r.textField = name;
    r.integerField = colourRgb;
    r.integerField2 = depth;
    r.charField = '.';
    r.linkedRecord = 1;
    return {u, r};
}

bool LayerCreatedRecord::LayersPresent(const HistoryRow& row, bool redo, const ReplayModelTarget& target) const
{
    // An undo of a creation deletes the layer, so the layer must exist.
    return redo || target.HasLayer(row.vo);  // a redo brings the layer back
}

bool LayerCreatedRecord::Replay(const HistoryRow& row, bool redo, ReplayContext&, int& code,
                                FrameCommandData& data) const
{
    code = redo ? FRAMECMD_REDO_LAYER_CREATED : FRAMECMD_UNDO_LAYER_CREATED;
    // Depth is read from integerField2 in both directions; only a redo also carries name and
    // colour.
    data.depth = row.integerField2;
    if (redo) {
        // So that a re-created layer gets back the name and colour it had.
        data.name = row.textField;
        data.red = RedOf(row.integerField);
        data.green = GreenOf(row.integerField);
        data.blue = BlueOf(row.integerField);
    }
    return true;
}

// Inserts the layer under the row's id with its name, colour and depth. Two empty texts and false
// for both flags are passed. The effect settings come from the target when there is one, otherwise
// they are empty.
bool LayerCreatedRecord::Save(const HistoryRow& row, SaveContext& ctx) const
{
    // The row takes the layer model's own id, so ids never drift apart.
    ctx.layers.Insert(row.vo, row.textField, "", "", ctx.target ? ctx.target->NewLayerEffectSettings() : "", false,
                      false, row.integerField, row.integerField2);
    return true;
}

// ---------------------------------------------------------------- layer deleted

RecordPair LayerDeletedRecord::Rows(int id, int depth)
{
    // Both rows are the same row (frame -1, depth in integerField): the redo flag alone decides
    // between deleting and re-creating, and Save deletes whichever row it gets.
    HistoryRow u = JournalRow(HISTORY_LAYER_DELETED, id);
    u.frame = -1;
    u.integerField = depth;
    return {u, u};
}

bool LayerDeletedRecord::LayersPresent(const HistoryRow& row, bool redo, const ReplayModelTarget& target) const
{
    // A redo deletes the layer again, so it must exist.
    return !redo || target.HasLayer(row.vo);  // an undo brings the layer back
}

bool LayerDeletedRecord::Replay(const HistoryRow& row, bool redo, ReplayContext&, int& code,
                                FrameCommandData& data) const
{
    code = redo ? FRAMECMD_REDO_LAYER_DELETED : FRAMECMD_UNDO_LAYER_DELETED;
    data.depth = row.integerField;
    return true;
}

bool LayerDeletedRecord::Save(const HistoryRow& row, SaveContext& ctx) const
{
    ctx.layers.Delete(row.vo);
    return true;
}

// ---------------------------------------------------------------- depths traded

RecordPair DepthSwapRecord::Rows(int id, int depth, int otherId, int otherDepth)
{
    // Undo keeps each layer at its own depth and redo trades them: layer 3 at depth 1 and layer 7
    // at depth 2 give undo (1, 2) and redo (2, 1). Save then sets 3 to the first value and 7 to
    // the second.
    HistoryRow u = JournalRow(HISTORY_DEPTH_SWAP, id);
    u.frame = otherId;
    u.integerField = depth;
    u.integerField2 = otherDepth;
    HistoryRow r = u;
    r.integerField = otherDepth;
    r.integerField2 = depth;
    return {u, r};
}

bool DepthSwapRecord::LayersPresent(const HistoryRow& row, bool, const ReplayModelTarget& target) const
{
    // Both layers of the trade must exist, whichever the direction.
    return target.HasLayer(row.vo) && target.HasLayer(row.frame);
}

bool DepthSwapRecord::Replay(const HistoryRow& row, bool, ReplayContext&, int& code, FrameCommandData& data) const
{
    // With the rows above, undo (1 < 2) gives DEPTH_UP and redo (2 > 1) gives DEPTH_DOWN.
    code = row.integerField < row.integerField2 ? FRAMECMD_REPLAY_DEPTH_UP : FRAMECMD_REPLAY_DEPTH_DOWN;
    data.otherLayerId = row.frame;
    return true;
}

bool DepthSwapRecord::Save(const HistoryRow& row, SaveContext& ctx) const
{
    ctx.layers.SetDepth(row.vo, row.integerField);
    ctx.layers.SetDepth(row.frame, row.integerField2);
    return true;
}

// ---------------------------------------------------------------- depth of the older program

bool DepthRecord::Replay(const HistoryRow&, bool, ReplayContext&, int&, FrameCommandData&) const
{
    // Returns false with no code set, so these rows are not replayed.
    return false;
}

bool DepthRecord::Save(const HistoryRow& row, SaveContext& ctx) const
{
    // Unlike DepthSwapRecord, the depth here is taken from integerField2.
    ctx.layers.SetDepth(row.vo, row.integerField2);
    return true;
}

}
