#pragma once
// Journal records of one property of a layer: its texts (name, description, link, effect
// settings), its thumbnail, its hidden and locked flags and its colour. The undo row
// holds the value before the change, the redo row the value after it.

#include "project/JournalRecord.h"

#include <cstdint>
#include <string>

namespace ombrelix {

// A text property: the text rides in textField. One object per property says which
// command replays it, which field of the command carries it and which column keeps it.
class TextRecord : public JournalRecord {
public:
    enum class Column { Present, Effects };  // Effects: a column files of the older program lack
    using StoreFn = void (BDD_VO::*)(int id, const std::string& text);

    TextRecord(int command, std::string FrameCommandData::*field, StoreFn store, Column column = Column::Present)
        : command_(command), field_(field), store_(store), column_(column)
    {
    }
    static RecordPair Rows(int type, int id, const std::string& oldText, const std::string& newText);
    bool Replay(const HistoryRow& row, bool redo, ReplayContext& ctx, int& code, FrameCommandData& data) const override;
    bool Save(const HistoryRow& row, SaveContext& ctx) const override;
    bool NeedsEffectsColumn() const override { return column_ == Column::Effects; }

private:
    int command_;
    std::string FrameCommandData::*field_;
    StoreFn store_;
    Column column_;
};

// The thumbnail's text (ThumbnailText) rides in blobField, empty for no thumbnail.
class ThumbnailRecord : public JournalRecord {
public:
    static RecordPair Rows(int id, const std::uint8_t* oldRgb, const std::uint8_t* newRgb);
    bool Replay(const HistoryRow& row, bool redo, ReplayContext& ctx, int& code, FrameCommandData& data) const override;
    bool Save(const HistoryRow& row, SaveContext& ctx) const override;
};

// Two characters in textField: hidden, then locked ('1' set, '0' clear).
class FlagsRecord : public JournalRecord {
public:
    static RecordPair Rows(int id, bool oldHidden, bool oldLocked, bool newHidden, bool newLocked);
    bool Replay(const HistoryRow& row, bool redo, ReplayContext& ctx, int& code, FrameCommandData& data) const override;
    bool Save(const HistoryRow& row, SaveContext& ctx) const override;
};

// 0x00RRGGBB in integerField.
class ColourRecord : public JournalRecord {
public:
    static RecordPair Rows(int id, int oldRgb, int newRgb);
    bool Replay(const HistoryRow& row, bool redo, ReplayContext& ctx, int& code, FrameCommandData& data) const override;
    bool Save(const HistoryRow& row, SaveContext& ctx) const override;
};

}
