/*
 * Builds the undo and redo rows of the mask journal records, replays a row onto the replay target
 * and picks the frame command code for it, and writes a redo row into the mask table at save time.
 * Every Replay first checks that the row's frame lies in the media. A row that fails a check sets
 * ctx.skipped and still returns true, so the replay step goes on. A Save that returns false makes
 * the save count the row as skipped.
 */
#include "project/MaskRecords.h"

#include "project/ReplayModelTarget.h"

namespace ombrelix {

// ---------------------------------------------------------------- mask created

// The older program wrote part of a memory address where these rows hold 0 here; nothing
// reads that field back, so rows of either kind replay alike.
RecordPair MaskCreatedRecord::Rows(int id, int frame)
{
    // The two rows are the same. The redo flag given to Replay alone decides whether the mask is
    // added or removed.
    HistoryRow u = JournalRow(HISTORY_MASK_CREATED, id);
    u.frame = frame;
    return {u, u};
}

bool MaskCreatedRecord::Replay(const HistoryRow& row, bool redo, ReplayContext& ctx, int& code,
                               FrameCommandData&) const
{
    // A frame outside the media is not replayed. The step continues and only the skipped flag
    // records it.
    if (!FrameInMedia(row, ctx.frames)) {
        ctx.skipped = true;  // nothing sound to replay; the step goes on
        return true;
    }
    // With no target, nothing is changed on the model, but the command code is still sent.
    if (ctx.target) {
        if (redo)
            ctx.target->AddKeyMask(row.vo, row.frame, {});
        else
            ctx.target->RemoveMask(row.vo, row.frame);
    }
    code = FRAMECMD_REPLAY_MASK_CREATED;
    return true;
}

// Nothing is written for this row. The changed-polygon record that follows it carries the polygon
// into the file.
bool MaskCreatedRecord::Save(const HistoryRow&, SaveContext&) const
{
    return true;
}

// ---------------------------------------------------------------- mask deleted

RecordPair MaskDeletedRecord::Rows(int id, int frame, int count, const std::string& vertexText, bool groupedBefore,
                                   bool groupedAfter)
{
    HistoryRow u = JournalRow(HISTORY_MASK_DELETED, id);
    u.frame = frame;
    // The undo row keeps the deleted polygon's point count and vertex text, so undoing the delete
    // can rebuild the mask.
    u.integerField = count;
    u.blobField = vertexText;
    u.linkedRecord = groupedBefore ? 1 : 0;
    // The redo row carries no polygon, because redoing a delete only removes the mask.
    HistoryRow r = JournalRow(HISTORY_MASK_DELETED, id);
    r.frame = frame;
    r.linkedRecord = groupedAfter ? 1 : 0;
    return {u, r};
}

bool MaskDeletedRecord::Replay(const HistoryRow& row, bool redo, ReplayContext& ctx, int& code,
                               FrameCommandData&) const
{
    if (!FrameInMedia(row, ctx.frames)) {
        ctx.skipped = true;
        return true;
    }
    if (ctx.target) {
        std::vector<cv::Point2f> points;
        // On undo, the polygon is read from the row within ctx.width x ctx.height. If the text
        // does not read as a polygon, the mask stays absent and the row is marked skipped.
        if (redo)
            ctx.target->RemoveMask(row.vo, row.frame);
        else if (ReadRowPolygon(row, ctx.width, ctx.height, points))
            ctx.target->AddKeyMask(row.vo, row.frame, points);
        else
            ctx.skipped = true;
    }
    code = FRAMECMD_REPLAY_MASK_DELETED;
    return true;
}

bool MaskDeletedRecord::Save(const HistoryRow& row, SaveContext& ctx) const
{
    // A frame outside the media returns false, and ApplyRedoRow then flags the save as having
    // skipped records.
    if (!FrameInMedia(row, ctx.frames))
        return false;
    ctx.masks.Delete(row.vo, row.frame);
    return true;
}

// ---------------------------------------------------------------- polygon changed

RecordPair MaskChangedRecord::Rows(int id, int frame, int oldCount, const std::string& oldText, int newCount,
                                   const std::string& newText, bool groupedBefore, bool groupedAfter)
{
    HistoryRow u = JournalRow(HISTORY_MASK_CHANGED, id);
    u.frame = frame;
    u.integerField = oldCount;
    u.blobField = oldText;
    u.linkedRecord = groupedBefore ? 1 : 0;
    HistoryRow r = JournalRow(HISTORY_MASK_CHANGED, id);
    r.frame = frame;
    r.integerField = newCount;
    r.blobField = newText;
    r.linkedRecord = groupedAfter ? 1 : 0;
    return {u, r};
}

// The redo flag is ignored here: each row carries its own polygon, old on the undo row and new on
// the redo row.
bool MaskChangedRecord::Replay(const HistoryRow& row, bool, ReplayContext& ctx, int& code,
                               FrameCommandData& data) const
{
    if (!FrameInMedia(row, ctx.frames)) {
        ctx.skipped = true;
        return true;
    }
    // With a point count under 2, no polygon is replaced, but the command code is still sent.
    if (row.integerField >= 2) {
        std::vector<cv::Point2f> points;
        if (!ReadRowPolygon(row, ctx.width, ctx.height, points))
            ctx.skipped = true;
        else if (ctx.target)
            data.mask = ctx.target->ReplacePolygon(row.vo, row.frame, points);
    }
    code = FRAMECMD_REPLAY_POLYGON;
    return true;
}

bool MaskChangedRecord::Save(const HistoryRow& row, SaveContext& ctx) const
{
    std::vector<cv::Point2f> points;
    // The polygon is parsed only to validate it. The raw count and text are what get stored.
    if (!FrameInMedia(row, ctx.frames) || !ReadRowPolygon(row, ctx.width, ctx.height, points))
        return false;
    ctx.masks.SetPolygon(row.vo, row.frame, row.integerField, row.blobField);
    return true;
}

// ---------------------------------------------------------------- span filled or emptied

RecordPair InterpolationRecord::Rows(int id, int frame, int first, int last, bool created, bool groupedBefore,
                                     bool groupedAfter)
{
    HistoryRow u = JournalRow(HISTORY_INTERPOLATION, id);
    u.frame = frame;
    u.integerField = first;
    u.integerField2 = last;
    // The undo row's flag is the opposite of the action. For created=true, undo carries '0' (empty
    // the span) and redo carries '1' (fill it).
    u.charField = created ? '0' : '1';
    u.linkedRecord = groupedBefore ? 1 : 0;
    // The redo row copies the undo row's frame and span, then sets its own flag and grouping.
    HistoryRow r = u;
    r.charField = created ? '1' : '0';
    r.linkedRecord = groupedAfter ? 1 : 0;
    return {u, r};
}

namespace {

// A span runs between two frames of the media, the first before the last.
bool SpanInMedia(const HistoryRow& row, int frames)
{
    // With frames=100, the span 10..20 passes, while 20..20 and 10..100 fail. The upper end cannot
    // be negative once first >= 0 and first < last.
    return row.integerField >= 0 && row.integerField2 < frames && row.integerField < row.integerField2;
}

}

bool InterpolationRecord::Replay(const HistoryRow& row, bool, ReplayContext& ctx, int& code,
                                 FrameCommandData& data) const
{
    if (!FrameInMedia(row, ctx.frames) || !SpanInMedia(row, ctx.frames)) {
        ctx.skipped = true;
        return true;
    }
    code = FRAMECMD_REPLAY_INTERPOLATION;
    data.spanFirst = row.integerField;
    data.spanLast = row.integerField2;
    // The flag passes through unchanged. The applier fills the span on '1' and removes the
    // interpolation otherwise.
    data.interpolationFlag = row.charField;
    return true;
}

bool InterpolationRecord::Save(const HistoryRow& row, SaveContext& ctx) const
{
    // Saving writes only the key flags of the span ends, so only the span is checked.
    if (!SpanInMedia(row, ctx.frames))
        return false;
    ctx.masks.SetKeyFlags(row.vo, row.charField, row.integerField, row.integerField2);
    return true;
}

}
