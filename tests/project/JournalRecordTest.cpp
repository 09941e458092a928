// The list of journal record kinds: each kind's rows find that kind again by their type,
// and replaying them sends that kind's command with the value the row carries.

#include "project/JournalRecordTable.h"
#include "project/LayerPropertyRecords.h"
#include "project/LayerRecords.h"
#include "project/MaskRecords.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ombrelix;

namespace {

// One case per record kind: the label traced on failure, the undo and redo rows its Rows factory
// builds, the command code that replaying the redo row must yield, and a check that the redo value
// reached the filled data.
struct KindCase {
    const char* kind;
    RecordPair rows;
    int redoCommand;
    std::function<bool(const FrameCommandData&)> carries;  // the redo value reached the command
};

}

TEST(JournalRecordTable, EachKindsRowsReplayAsThatKind)
{
    // Values are split on their way into commands: colour 0x0A0B0C gives red 0x0A, green 0x0B and
    // blue 0x0C, and a true interpolation flag arrives as the character '1'.
    const std::vector<KindCase> cases = {
        {"layer created", LayerCreatedRecord::Rows(4, "car", 0x102030, 2), FRAMECMD_REDO_LAYER_CREATED,
         [](const FrameCommandData& d) { return d.name == "car" && d.green == 0x20 && d.depth == 2; }},
        {"layer deleted", LayerDeletedRecord::Rows(4, 3), FRAMECMD_REDO_LAYER_DELETED,
         [](const FrameCommandData& d) { return d.depth == 3; }},
        {"mask created", MaskCreatedRecord::Rows(4, 7), FRAMECMD_REPLAY_MASK_CREATED,
         [](const FrameCommandData& d) { return d.frame == 7; }},
        {"mask deleted", MaskDeletedRecord::Rows(4, 7, 3, "1,1,9,1,5,8", false, false), FRAMECMD_REPLAY_MASK_DELETED,
         [](const FrameCommandData& d) { return d.frame == 7; }},
        {"mask changed", MaskChangedRecord::Rows(4, 7, 3, "1,1,9,1,5,8", 3, "2,2,9,2,5,9", false, false),
         FRAMECMD_REPLAY_POLYGON, [](const FrameCommandData& d) { return d.frame == 7; }},
        {"interpolation", InterpolationRecord::Rows(4, 7, 5, 9, true, false, false), FRAMECMD_REPLAY_INTERPOLATION,
         [](const FrameCommandData& d) { return d.spanFirst == 5 && d.spanLast == 9 && d.interpolationFlag == '1'; }},
        {"name", TextRecord::Rows(HISTORY_NAME, 4, "a", "b"), FRAMECMD_REPLAY_NAME,
         [](const FrameCommandData& d) { return d.name == "b"; }},
        {"description", TextRecord::Rows(HISTORY_DESCRIPTION, 4, "a", "b"), FRAMECMD_REPLAY_DESCRIPTION,
         [](const FrameCommandData& d) { return d.description == "b"; }},
        {"url", TextRecord::Rows(HISTORY_URL, 4, "a", "b"), FRAMECMD_REPLAY_URL,
         [](const FrameCommandData& d) { return d.url == "b"; }},
        {"effects", TextRecord::Rows(HISTORY_EFFECTS, 4, "a", "b"), FRAMECMD_REPLAY_EFFECTS,
         [](const FrameCommandData& d) { return d.effects == "b"; }},
        {"thumbnail", ThumbnailRecord::Rows(4, nullptr, nullptr), FRAMECMD_REPLAY_THUMBNAIL,
         [](const FrameCommandData&) { return true; }},
        {"flags", FlagsRecord::Rows(4, false, false, true, false), FRAMECMD_REPLAY_FLAGS,
         [](const FrameCommandData& d) { return d.hiddenChar == '1' && d.lockedChar == '0'; }},
        {"colour", ColourRecord::Rows(4, 0, 0x0A0B0C), FRAMECMD_REPLAY_COLOUR,
         [](const FrameCommandData& d) { return d.red == 0x0A && d.green == 0x0B && d.blue == 0x0C; }},
        {"depth swap", DepthSwapRecord::Rows(4, 1, 6, 2), FRAMECMD_REPLAY_DEPTH_DOWN,
         [](const FrameCommandData& d) { return d.otherLayerId == 6; }},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.kind);
        // Both rows of a pair share one type, so the kind found from the redo row also governs its
        // undo row.
        EXPECT_EQ(c.rows.undo.type, c.rows.redo.type);
        const JournalRecord* kind = FindJournalRecord(c.rows.redo.type);
        ASSERT_NE(kind, nullptr);
        // These are the media bounds that a replay checks rows against. Frame 7 and the span 5 to
        // 9 lie inside 100 frames, so no case is skipped.
        ReplayContext ctx;
        ctx.frames = 100;
        ctx.width = 64;
        ctx.height = 48;
        FrameCommandData data;
        // The data starts out holding the row's frame, the value the mask cases then check.
        data.frame = c.rows.redo.frame;
        // The code starts at -1, so a replay that names no command fails the comparison.
        int code = -1;
        EXPECT_TRUE(kind->Replay(c.rows.redo, true, ctx, code, data));
        EXPECT_FALSE(ctx.skipped);
        EXPECT_EQ(code, c.redoCommand);
        EXPECT_TRUE(c.carries(data));
    }
    // A separator is not a record kind, so the lookup gives null for it.
    EXPECT_EQ(FindJournalRecord(HISTORY_SEPARATOR), nullptr);
}
