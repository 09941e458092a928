#include "project/LayerPropertyRecords.h"

#include "project/ReplayModelTarget.h"

#include <vector>

namespace ombrelix {

// ---------------------------------------------------------------- texts

RecordPair TextRecord::Rows(int type, int id, const std::string& oldText, const std::string& newText)
{
    HistoryRow u = JournalRow(type, id);
    u.textField = oldText;
    HistoryRow r = JournalRow(type, id);
    r.textField = newText;
    return {u, r};
}

bool TextRecord::Replay(const HistoryRow& row, bool, ReplayContext&, int& code, FrameCommandData& data) const
{
    code = command_;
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
    HistoryRow u = JournalRow(HISTORY_THUMBNAIL, id);
    if (oldRgb)
        u.blobField = ThumbnailText(oldRgb);
    HistoryRow r = JournalRow(HISTORY_THUMBNAIL, id);
    if (newRgb)
        r.blobField = ThumbnailText(newRgb);
    return {u, r};
}

bool ThumbnailRecord::Replay(const HistoryRow& row, bool, ReplayContext& ctx, int& code, FrameCommandData&) const
{
    std::vector<std::uint8_t> rgb;
    const bool decoded = DecodeThumbnailText(row.blobField, rgb);
    if (ctx.target && (decoded || row.blobField.empty()))
        ctx.target->SetThumbnail(row.vo, decoded ? rgb.data() : nullptr);
    code = FRAMECMD_REPLAY_THUMBNAIL;
    return true;
}

bool ThumbnailRecord::Save(const HistoryRow& row, SaveContext& ctx) const
{
    std::vector<std::uint8_t> rgb;
    if (!row.blobField.empty() && !DecodeThumbnailText(row.blobField, rgb))
        return false;
    ctx.layers.SetThumbnail(row.vo, row.blobField);
    return true;
}

// ---------------------------------------------------------------- hidden and locked

RecordPair FlagsRecord::Rows(int id, bool oldHidden, bool oldLocked, bool newHidden, bool newLocked)
{
    HistoryRow u = JournalRow(HISTORY_FLAGS, id);
    u.textField = std::string(1, oldHidden ? '1' : '0') + (oldLocked ? '1' : '0');
    HistoryRow r = JournalRow(HISTORY_FLAGS, id);
    r.textField = std::string(1, newHidden ? '1' : '0') + (newLocked ? '1' : '0');
    return {u, r};
}

bool FlagsRecord::Replay(const HistoryRow& row, bool, ReplayContext&, int& code, FrameCommandData& data) const
{
    code = FRAMECMD_REPLAY_FLAGS;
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
    HistoryRow u = JournalRow(HISTORY_COLOUR, id);
    u.integerField = oldRgb;
    HistoryRow r = JournalRow(HISTORY_COLOUR, id);
    r.integerField = newRgb;
    return {u, r};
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
