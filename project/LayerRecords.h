#pragma once
// Journal records of whole layers: a layer created, a layer deleted, two layers trading
// depths, and the depth record that only files of the older program hold.

#include "project/JournalRecord.h"

#include <string>

namespace ombrelix {

class LayerCreatedRecord : public JournalRecord {
public:
    static RecordPair Rows(int id, const std::string& name, int colourRgb, int depth);
    bool LayersPresent(const HistoryRow& row, bool redo, const ReplayModelTarget& target) const override;
    bool Replay(const HistoryRow& row, bool redo, ReplayContext& ctx, int& code, FrameCommandData& data) const override;
    bool Save(const HistoryRow& row, SaveContext& ctx) const override;
    bool NeedsEffectsColumn() const override { return true; }
};

class LayerDeletedRecord : public JournalRecord {
public:
    static RecordPair Rows(int id, int depth);
    bool LayersPresent(const HistoryRow& row, bool redo, const ReplayModelTarget& target) const override;
    bool Replay(const HistoryRow& row, bool redo, ReplayContext& ctx, int& code, FrameCommandData& data) const override;
    bool Save(const HistoryRow& row, SaveContext& ctx) const override;
};

// The other layer's id rides in the frame column.
class DepthSwapRecord : public JournalRecord {
public:
    static RecordPair Rows(int id, int depth, int otherId, int otherDepth);
    bool LayersPresent(const HistoryRow& row, bool redo, const ReplayModelTarget& target) const override;
    bool Replay(const HistoryRow& row, bool redo, ReplayContext& ctx, int& code, FrameCommandData& data) const override;
    bool Save(const HistoryRow& row, SaveContext& ctx) const override;
};

// A layer's new depth alone; this program writes none and does not replay them, but a
// save applies those left in a file.
class DepthRecord : public JournalRecord {
public:
    bool Replay(const HistoryRow& row, bool redo, ReplayContext& ctx, int& code, FrameCommandData& data) const override;
    bool Save(const HistoryRow& row, SaveContext& ctx) const override;
};

}
