#pragma once
// Journal records of a layer's masks: a key mask created, a mask deleted, a polygon
// changed, and a span of frames filled in between two key masks or emptied again.

#include "project/JournalRecord.h"

#include <string>

namespace ombrelix {

// Written before the change record that gives the new mask its polygon; a save writes no
// row for it (the change that follows does).
class MaskCreatedRecord : public JournalRecord {
public:
    static RecordPair Rows(int id, int frame);
    bool Replay(const HistoryRow& row, bool redo, ReplayContext& ctx, int& code, FrameCommandData& data) const override;
    bool Save(const HistoryRow& row, SaveContext& ctx) const override;
};

// The undo row keeps the deleted polygon.
class MaskDeletedRecord : public JournalRecord {
public:
    static RecordPair Rows(int id, int frame, int count, const std::string& vertexText, bool groupedBefore,
                           bool groupedAfter);
    bool Replay(const HistoryRow& row, bool redo, ReplayContext& ctx, int& code, FrameCommandData& data) const override;
    bool Save(const HistoryRow& row, SaveContext& ctx) const override;
};

class MaskChangedRecord : public JournalRecord {
public:
    static RecordPair Rows(int id, int frame, int oldCount, const std::string& oldText, int newCount,
                           const std::string& newText, bool groupedBefore, bool groupedAfter);
    bool Replay(const HistoryRow& row, bool redo, ReplayContext& ctx, int& code, FrameCommandData& data) const override;
    bool Save(const HistoryRow& row, SaveContext& ctx) const override;
};

// The span's first and last frames ride in integerField and integerField2, whether it is
// filled ('1') or not ('0') in charField.
class InterpolationRecord : public JournalRecord {
public:
    static RecordPair Rows(int id, int frame, int first, int last, bool created, bool groupedBefore,
                           bool groupedAfter);
    bool Replay(const HistoryRow& row, bool redo, ReplayContext& ctx, int& code, FrameCommandData& data) const override;
    bool Save(const HistoryRow& row, SaveContext& ctx) const override;
    bool NeedsKeyColumns() const override { return true; }
};

}
