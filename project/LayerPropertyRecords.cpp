/*
 * Builds and applies the undo and redo rows of single-property layer changes: texts, thumbnail,
 * hidden and locked flags, and colour. Each Rows puts the value before the change in the undo row
 * and the value after it in the redo row, always in the same field. Replay turns one row into a
 * frame command code plus its data. Save writes the row's value into the layer table through
 * ctx.layers. Both ignore the redo flag, because each row already holds the value to set.
 */
#include "project/LayerPropertyRecords.h"

#include "project/ReplayModelTarget.h"

#include <vector>

namespace ombrelix {

namespace {

// The rows of a change of one value kept in one field: before it in the undo row, after
// it in the redo row.
template <typename T>
RecordPair ChangeRows(int type, int id, T HistoryRow::*field, const T& before, const T& after)
{
    // Both rows start from the same JournalRow and differ only in the member named by the
    // pointer-to-member, so text, blob and integer properties share this code; e.g. ColourRecord
    // passes &HistoryRow::integerField, and undo.integerField gets the old colour.
    RecordPair rows{JournalRow(type, id), JournalRow(type, id)};
    rows.undo.*field = before;
    rows.redo.*field = after;
    return rows;
}

// Hidden first, then locked; e.g. hidden and not locked gives "10".
std::string FlagsText(bool hidden, bool locked)
{
    return std::string(1, hidden ? '1' : '0') + (locked ? '1' : '0');
}

}

// ---------------------------------------------------------------- texts

RecordPair TextRecord::Rows(int type, int id, const std::string& oldText, const std::string& newText)
{
    return ChangeRows(type, id, &HistoryRow::textField, oldText, newText);
}

bool TextRecord::Replay(const HistoryRow& row, bool, ReplayContext&, int& code, FrameCommandData& data) const
{
    code = command_;
    // field_ is the FrameCommandData member chosen when this object was built, so one class serves
    // every text property.
    data.*field_ = row.textField;
    return true;
}

bool TextRecord::Save(const HistoryRow& row, SaveContext& ctx) const
{
    (ctx.layers.*store_)(row.vo, row.textField);
    return true;
}

// ---------------------------------------------------------------- thumbnail

RecordPair ThumbnailRecord::Rows(int id, const std::uint8_t* oldRgb, const std::uint8_t* newRgb)
{
    // A null pointer becomes an empty text, which stands for no thumbnail.
    auto text = [](const std::uint8_t* rgb) { return rgb ? ThumbnailText(rgb) : std::string(); };
    return ChangeRows(HISTORY_THUMBNAIL, id, &HistoryRow::blobField, text(oldRgb), text(newRgb));
}

bool ThumbnailRecord::Replay(const HistoryRow& row, bool, ReplayContext& ctx, int& code, FrameCommandData&) const
{
    std::vector<std::uint8_t> rgb;
    const bool decoded = DecodeThumbnailText(row.blobField, rgb);
    // A non-empty text that fails to decode leaves the target's thumbnail as it was. An empty one
    // that does not decode clears it through a null pointer. The replay code is set either way.
    if (ctx.target && (decoded || row.blobField.empty()))
        ctx.target->SetThumbnail(row.vo, decoded ? rgb.data() : nullptr);
    code = FRAMECMD_REPLAY_THUMBNAIL;
    return true;
}

bool ThumbnailRecord::Save(const HistoryRow& row, SaveContext& ctx) const
{
    std::vector<std::uint8_t> rgb;
    // A non-empty text that does not decode makes the save fail and is not stored; an empty text
    // passes and is stored empty.
    if (!row.blobField.empty() && !DecodeThumbnailText(row.blobField, rgb))
        return false;
    ctx.layers.SetThumbnail(row.vo, row.blobField);
    return true;
}

// ---------------------------------------------------------------- hidden and locked

RecordPair FlagsRecord::Rows(int id, bool oldHidden, bool oldLocked, bool newHidden, bool newLocked)
{
    return ChangeRows(HISTORY_FLAGS, id, &HistoryRow::textField, FlagsText(oldHidden, oldLocked),
                      FlagsText(newHidden, newLocked));
}

bool FlagsRecord::Replay(const HistoryRow& row, bool, ReplayContext&, int& code, FrameCommandData& data) const
{
    code = FRAMECMD_REPLAY_FLAGS;
    // A missing character reads as '0', so a short or empty text replays as neither hidden nor
    // locked.
    data.hiddenChar = row.textField.size() > 0 ? row.textField[0] : '0';
    data.lockedChar = row.textField.size() > 1 ? row.textField[1] : '0';
    return true;
}

bool FlagsRecord::Save(const HistoryRow& row, SaveContext& ctx) const
{
    ctx.layers.SetFlags(row.vo, row.textField);
    return true;
}

// ---------------------------------------------------------------- colour

RecordPair ColourRecord::Rows(int id, int oldRgb, int newRgb)
{
    return ChangeRows(HISTORY_COLOUR, id, &HistoryRow::integerField, oldRgb, newRgb);
}

bool ColourRecord::Replay(const HistoryRow& row, bool, ReplayContext&, int& code, FrameCommandData& data) const
{
    code = FRAMECMD_REPLAY_COLOUR;
    data.red = RedOf(row.integerField);
    data.green = GreenOf(row.integerField);
    data.blue = BlueOf(row.integerField);
    return true;
}

bool ColourRecord::Save(const HistoryRow& row, SaveContext& ctx) const
{
    ctx.layers.SetRgb(row.vo, row.integerField);
    return true;
}

}
