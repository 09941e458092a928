// The layer list without windows: rows and depths, selection, tools, commands, the
// effect clipboard, the frame selection and the header actions.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "LayerTestSupport.h"

using namespace ombrelix;
using layertest::DepthsConsistent;
using layertest::FixedPrompter;
using layertest::Project;
using layertest::RecordingHost;
using layertest::RowIds;

namespace {

// Each test builds a project through Load, which attaches the recording host and the fixed
// prompter to the list, so sent commands and asked questions can be checked afterwards. The list
// lives for the whole test; only the project is replaced.
class LayerListTest : public ::testing::Test {
protected:
    void Load(int layers)
    {
        // Assigning a new project destroys the previous one. Tests that reload inside a loop call
        // list.Reset() first, so rows from the old project do not remain.
        project = std::make_unique<Project>(list, layers);
        list.SetHost(&host);
        list.SetPrompter(&prompter);
        // Whatever the host recorded while the project was loading is discarded. Each test
        // therefore counts only the commands its own calls send.
        host.sent.clear();
    }
    // Appends a layer to the model at the end (position equal to the current count). The list is
    // not told; tests then pass the returned layer to InsertLayer themselves.
    VO* AddModelLayer(int id) { return project->model.AddLayer(id, project->model.GetLayerCount(), false); }

    LayerListModel list;
    RecordingHost host;
    FixedPrompter prompter;
    // Empty until Load is called. Tests that exercise the list without media never touch it.
    std::unique_ptr<Project> project;
};

// Loading three layers gives rows with ids 1, 2 and 3 at depths 0 to 2. The last row is selected,
// both in the list and in the model layer's own flag, and no command is sent.
TEST_F(LayerListTest, LoadingPutsRowsInOrderAndSelectsTheLast)
{
    Load(3);
    EXPECT_EQ(RowIds(list), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(DepthsConsistent(list));
    EXPECT_EQ(list.GetSelectedObjectId(), 3);
    EXPECT_TRUE(project->model.FindLayer(3)->selected);
    EXPECT_FALSE(project->model.FindLayer(1)->selected);
    EXPECT_TRUE(host.sent.empty());
}

TEST_F(LayerListTest, InsertionGoesBelowTheSelectedRowOrAtTheEnd)
{
    Load(3);
    // The top row selected: the new row becomes row 1, the others move down.
    list.SelectLayer(1);
    // Row 1 is at depth 0 and selected, so layer 4 goes to depth 1 and rows 2 and 3 shift down one
    // depth each. The selection moves to the new row, and row 1's model flag is cleared.
    list.InsertLayer(AddModelLayer(4), 4);
    EXPECT_EQ(RowIds(list), (std::vector<int>{1, 4, 2, 3}));
    EXPECT_TRUE(DepthsConsistent(list));
    EXPECT_EQ(list.GetSelectedObjectId(), 4);
    // The selected id and the selectedItem pointer must move together. Checking only one of them
    // would miss a stale pointer to the previous row.
    EXPECT_EQ(list.selectedItem, list.FindLayer(4));
    EXPECT_FALSE(project->model.FindLayer(1)->selected);

    // No selected row: appended.
    list.DeselectAll();
    // With nothing selected, the new row takes the next depth after the last row (depth 4 here)
    // and becomes selected.
    list.InsertLayer(AddModelLayer(5), 5);
    EXPECT_EQ(RowIds(list), (std::vector<int>{1, 4, 2, 3, 5}));
    EXPECT_TRUE(DepthsConsistent(list));
    EXPECT_EQ(list.GetSelectedObjectId(), 5);
    EXPECT_TRUE(host.sent.empty());  // insertion sends nothing
}

TEST_F(LayerListTest, InsertionCollapsesTheFrameSelection)
{
    Load(1);
    list.currentFrame = 7;
    list.SetSelection(2, 9);
    // The current frame is 7 and the frame selection is 2..9. After the insertion the range reads
    // back as 7..7, collapsed to the current frame.
    list.InsertLayer(AddModelLayer(2), 2);
    int first = -1, last = -1;
    list.GetSelectionRange(first, last);
    EXPECT_EQ(first, 7);
    EXPECT_EQ(last, 7);
}

TEST_F(LayerListTest, RemovalSelectsTheRowTakingThePlaceAndSendsSelect)
{
    struct Case {
        const char* name;
        int removed;
        std::vector<int> rowsAfter;
        int selectedAfter;
    };
    // In each case the removed row is selected first, so the rule for choosing its successor is
    // exercised. From rows 1,2,3,4: removing 2 lets row 3 slide into depth 1 and become selected.
    // Removing the last row 4 leaves nothing below it, so 3, the new last row, is chosen.
    const Case cases[] = {
        {"last row", 4, {1, 2, 3}, 3},
        {"middle row", 2, {1, 3, 4}, 3},
        {"top row", 1, {2, 3, 4}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset empties the rows before reloading, so each case starts from four fresh rows.
        list.Reset();
        Load(4);
        list.SelectLayer(c.removed);
        list.RemoveLayer(c.removed);
        EXPECT_EQ(RowIds(list), c.rowsAfter);
        EXPECT_TRUE(DepthsConsistent(list));
        EXPECT_EQ(list.GetSelectedObjectId(), c.selectedAfter);
        // Exactly one select command is expected, and it carries the id of the row that was
        // selected afterwards.
        ASSERT_EQ(host.Codes(), std::vector<int>{FRAMECMD_SELECT_LAYER});
        EXPECT_EQ(host.sent[0].data.layerId, c.selectedAfter);
    }
}

TEST_F(LayerListTest, RemovingTheOnlyRowLeavesNoSelection)
{
    Load(1);
    // With no row left to take its place, the selection becomes -1 and selectedItem becomes null.
    // The select command still goes out, carrying -1.
    list.RemoveLayer(1);
    EXPECT_EQ(list.rowCount, 0);
    EXPECT_EQ(list.GetSelectedObjectId(), -1);
    EXPECT_EQ(list.selectedItem, nullptr);
    ASSERT_EQ(host.Codes(), std::vector<int>{FRAMECMD_SELECT_LAYER});
    EXPECT_EQ(host.sent[0].data.layerId, -1);
}

TEST_F(LayerListTest, MovingTheSelectedRow)
{
    Load(3);
    // Up on the top row swaps nothing but still asks for a redraw.
    list.SelectLayer(1);
    // Moving the top row up has no row to swap with. The expected record still holds one refresh
    // command.
    list.MoveSelectedLayerUp();
    EXPECT_EQ(RowIds(list), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(host.Codes(), std::vector<int>{FRAMECMD_REFRESH_VIEW});

    host.sent.clear();
    // Moving down swaps depths 0 and 1, giving the order 2,1,3. The selection follows row id 1 to
    // its new depth.
    list.MoveSelectedLayerDown();
    EXPECT_EQ(RowIds(list), (std::vector<int>{2, 1, 3}));
    EXPECT_TRUE(DepthsConsistent(list));
    EXPECT_EQ(list.GetSelectedObjectId(), 1);
    EXPECT_EQ(host.Codes(), std::vector<int>{FRAMECMD_REFRESH_VIEW});

    // Down on the bottom row: no swap.
    list.SelectLayer(3);
    // The selected row is at the bottom depth, so moving it down leaves the order unchanged.
    list.MoveSelectedLayerDown();
    EXPECT_EQ(RowIds(list), (std::vector<int>{2, 1, 3}));
}

TEST_F(LayerListTest, NothingToReportWithNoRows)
{
    // With no rows loaded, every lookup gives -1 or null instead of failing.
    EXPECT_EQ(list.GetSelectedObjectId(), -1);
    EXPECT_EQ(list.GetBottomLayerId(), -1);
    EXPECT_EQ(list.GetSelectedLayer(), nullptr);
    EXPECT_EQ(list.GetObjectIdAtRow(0), -1);
    EXPECT_EQ(list.GetSelectedDepth(), -1);
    Load(2);
    // The bottom layer is the row at the highest depth, here id 2 of two rows.
    EXPECT_EQ(list.GetBottomLayerId(), 2);
    list.DeselectAll();
    EXPECT_EQ(list.GetSelectedObjectId(), -1);
    // Deselecting also clears the flag stored on the model layer, not only the list's own record.
    EXPECT_FALSE(project->model.FindLayer(2)->selected);
}

TEST_F(LayerListTest, BadInputChangesNothing)
{
    Load(2);
    // Id 99 does not exist, and depths 5 and -1 are outside the two rows. None of the calls below
    // may reorder rows, change the selection or send anything.
    const std::vector<int> before = RowIds(list);
    list.RemoveLayer(99);
    list.SetLayerName(99, "x");
    list.SetLayerLocked(99, true);
    list.SetLayerHiddenLocked(99, true, true);
    list.RefreshLayerRow(99);
    list.SwapRows(0, 5);
    list.SwapRows(-1, 0);
    EXPECT_EQ(RowIds(list), before);
    EXPECT_EQ(list.GetSelectedObjectId(), 2);
    EXPECT_TRUE(host.sent.empty());
    EXPECT_EQ(list.FindLayer(99), nullptr);
    EXPECT_EQ(list.GetUpperNeighbourId(99), -1);

    // An unknown id or a position without a row leaves no row selected.
    list.SelectLayer(99);
    // An unknown id clears the selection instead of keeping the previous one.
    EXPECT_EQ(list.GetSelectedObjectId(), -1);
    list.SelectRow(-1);
    EXPECT_EQ(list.GetSelectedObjectId(), -1);
    // Across SelectLayer(99) and SelectRow(-1) only one select command is recorded, and it carries
    // -1.
    ASSERT_EQ(host.Codes(), std::vector<int>{FRAMECMD_SELECT_LAYER});
    EXPECT_EQ(host.sent[0].data.layerId, -1);
    // The tools that act on the selected row then do nothing.
    host.sent.clear();
    // With no selected row, none of these tools sends a command or asks a question.
    list.LayerUpTool();
    list.LayerDownTool();
    list.DeleteLayerTool();
    list.CopyEffects();
    list.PasteEffects();
    EXPECT_TRUE(host.sent.empty());
    EXPECT_TRUE(prompter.questions.empty());
}

TEST_F(LayerListTest, NoMediaNoHostNothingHappens)
{
    // The panel before any media: no model, no host.
    list.SendAddLayer();
    // No host and no model are attached yet, so these calls must do nothing.
    list.DragTo(50.0, 0, 9.0);
    list.AddLayerTool();
    list.PasteEffects();
    list.SelectRow(0);
    EXPECT_EQ(list.GetSelectedObjectId(), -1);
    // The add tool is disabled while no media is loaded.
    EXPECT_FALSE(list.ComputeLayerTools().add);
    list.SetHost(&host);
    // Even with a host attached, a frame count of 0 makes the drag ignored.
    list.DragTo(50.0, 0, 9.0);  // frame count 0: ignored
    EXPECT_TRUE(host.sent.empty());
}

TEST_F(LayerListTest, SelectRowSendsSelectWithTheLayerId)
{
    Load(3);
    // Depth 1 holds layer id 2, so the select command carries id 2 rather than the row number.
    list.SelectRow(1);
    EXPECT_EQ(list.GetSelectedObjectId(), 2);
    ASSERT_EQ(host.Codes(), std::vector<int>{FRAMECMD_SELECT_LAYER});
    EXPECT_EQ(host.sent[0].data.layerId, 2);
}

TEST_F(LayerListTest, CommandPayloads)
{
    Load(3);
    list.SendLayerUp(2);
    list.SendLayerDown(2);
    // Row 1 has no neighbour above, so otherLayerId stays -1. Row 3 below has no neighbour under
    // it either.
    list.SendLayerUp(1);    // top row: no neighbour
    list.SendLayerDown(3);  // bottom row: no neighbour
    list.SendRename(2, "Car");
    // An empty name is still sent as a rename.
    list.SendRename(2, "");
    // The colour change names no layer, so layerId stays -1.
    list.SendColourChanged();
    for (int code : {FRAMECMD_LOCK_LAYER, FRAMECMD_UNLOCK_LAYER, FRAMECMD_HIDE_LAYER, FRAMECMD_SHOW_LAYER})
        list.SendLayerFlags(2, code);
    // A code that is not one of the four flag commands is dropped. That is why eleven commands are
    // expected, not twelve.
    list.SendLayerFlags(2, FRAMECMD_ADD_LAYER);  // not a flag command: not sent

    struct Expect {
        int code, layerId, otherLayerId;
        const char* name;
        char hidden, locked;
    };
    // The flag characters are '0' or '1'. Lock sets only locked. Hide sets both hidden and locked,
    // so a hidden layer also counts as locked. Unlock and show clear them.
    const Expect expected[] = {
        {FRAMECMD_LAYER_UP, 2, 1, "", '0', '0'},
        {FRAMECMD_LAYER_DOWN, 2, 3, "", '0', '0'},
        {FRAMECMD_LAYER_UP, 1, -1, "", '0', '0'},
        {FRAMECMD_LAYER_DOWN, 3, -1, "", '0', '0'},
        {FRAMECMD_SET_NAME, 2, -1, "Car", '0', '0'},
        {FRAMECMD_SET_NAME, 2, -1, "", '0', '0'},
        {FRAMECMD_LAYER_COLOUR_CHANGED, -1, -1, "", '0', '0'},
        {FRAMECMD_LOCK_LAYER, 2, -1, "", '0', '1'},
        {FRAMECMD_UNLOCK_LAYER, 2, -1, "", '0', '0'},
        {FRAMECMD_HIDE_LAYER, 2, -1, "", '1', '1'},
        {FRAMECMD_SHOW_LAYER, 2, -1, "", '0', '0'},
    };
    // Asserting the count first keeps the indexed reads of host.sent below inside the record.
    ASSERT_EQ(host.sent.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const auto& s = host.sent[i];
        EXPECT_EQ(s.code, expected[i].code);
        EXPECT_EQ(s.data.layerId, expected[i].layerId);
        EXPECT_EQ(s.data.otherLayerId, expected[i].otherLayerId);
        EXPECT_EQ(s.data.name, expected[i].name);
        EXPECT_EQ(s.data.hiddenChar, expected[i].hidden);
        EXPECT_EQ(s.data.lockedChar, expected[i].locked);
        // None of these commands carries effect settings.
        EXPECT_TRUE(s.data.effects.empty());
    }
}

TEST_F(LayerListTest, UpAndDownToolsSendTheSelectedLayerAndItsNeighbour)
{
    Load(3);
    list.SelectLayer(2);
    list.LayerUpTool();
    list.LayerDownTool();
    // Layer 2 sits at depth 1. Up pairs it with layer 1 above it, and down pairs it with layer 3
    // below it.
    ASSERT_EQ(host.Codes(), (std::vector<int>{FRAMECMD_LAYER_UP, FRAMECMD_LAYER_DOWN}));
    EXPECT_EQ(host.sent[0].data.otherLayerId, 1);
    EXPECT_EQ(host.sent[1].data.otherLayerId, 3);
}

TEST_F(LayerListTest, DeleteToolAsksFirst)
{
    Load(2);
    list.SelectLayer(1);
    prompter.answer = Prompter::Answer::No;
    // The answer No means nothing is sent. The question names the layer ("Layer 1") and uses the
    // caption "Confirmation".
    list.DeleteLayerTool();
    EXPECT_TRUE(host.sent.empty());
    ASSERT_EQ(prompter.questions.size(), 1u);
    EXPECT_EQ(prompter.questions[0], "Do you really want to delete the layer: Layer 1?");
    EXPECT_EQ(prompter.captions[0], "Confirmation");

    prompter.answer = Prompter::Answer::Yes;
    list.DeleteLayerTool();
    EXPECT_EQ(host.Codes(), std::vector<int>{FRAMECMD_DELETE_LAYER});

    // A locked selected row cannot be deleted from the tool.
    host.sent.clear();
    // The lock is set both on the model layer and on the row. The answer is still Yes, so the
    // empty record shows that the lock, not the answer, stopped the delete.
    project->model.FindLayer(1)->locked = true;
    list.SetLayerLocked(1, true);
    list.DeleteLayerTool();
    EXPECT_TRUE(host.sent.empty());
}

// --- Tool enabling ------------------------------------------------------------------------

TEST_F(LayerListTest, ToolEnablingTable)
{
    struct Case {
        int rows;
        int selectedDepth;  // -1: none
        bool locked;
        bool worker;
        LayerToolState expected;  // add, remove, up, down
    };
    // The table encodes these rules. Add is on unless the worker runs. Remove needs at least two
    // rows, a selection and no lock. Up needs depth > 0, and down needs depth < rows - 1. A lock
    // affects only remove. Example: 2 rows, depth 0, locked gives add on, remove off, up off, down
    // on.
    const Case cases[] = {
        {1, 0, false, false, {true, false, false, false}},
        {1, 0, true, false, {true, false, false, false}},
        {2, 0, false, false, {true, true, false, true}},
        {2, 1, false, false, {true, true, true, false}},
        {2, 0, true, false, {true, false, false, true}},
        {2, 1, true, false, {true, false, true, false}},
        {3, 1, false, false, {true, true, true, true}},
        {3, 1, true, false, {true, false, true, true}},
        {3, 2, true, false, {true, false, true, false}},
        {3, -1, false, false, {true, false, false, false}},
        {0, -1, false, false, {true, false, false, false}},
        {3, 1, false, true, {false, false, false, false}},
        {1, 0, false, true, {false, false, false, false}},
        {3, 0, true, true, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rows << " rows, selected " << c.selectedDepth << ", locked "
                                          << c.locked << ", worker " << c.worker);
        list.Reset();
        Load(c.rows);
        // For depth -1 the lookup is expected to give -1. The lock is then skipped, and
        // SelectLayer(-1) leaves no row selected.
        const int id = list.GetObjectIdAtRow(c.selectedDepth);
        if (c.locked && id != -1) {
            project->model.SetLayerLocked(id, true);
            list.SetLayerLocked(id, true);
        }
        list.SelectLayer(id);
        // This flag stands for the worker running. It is switched off again after each case, so
        // the next case's Load and selection are not affected.
        host.worker = c.worker;
        const LayerToolState s = list.ComputeLayerTools();
        EXPECT_EQ(s.add, c.expected.add);
        EXPECT_EQ(s.remove, c.expected.remove);
        EXPECT_EQ(s.up, c.expected.up);
        EXPECT_EQ(s.down, c.expected.down);
        host.worker = false;
    }
}

// --- Effect clipboard ---------------------------------------------------------------------

TEST_F(LayerListTest, CopyThenPasteGivesTheSameEffectsInOneHistoryStep)
{
    Load(2);
    VO* source = project->model.FindLayer(1);
    // Every slot is disabled except slots 3 and 10, and slot 10's parameters are set to their
    // maximum. Layer 1's settings text is therefore specific to this test.
    for (auto& slot : source->slots)
        slot.enabled = 0;
    source->slots[3].enabled = 1;
    source->slots[10].enabled = 1;
    for (int p = 0; p < source->slots[10].paramCount; ++p) {
        EffectParam& param = source->slots[10].params[p];
        param.value = param.max;
    }
    const std::string text = source->BuildEffectSettingsText();
    // The model's stored settings for layer 1 are made to match the text built from its slots.
    project->model.SetLayerEffectSettings(1, false, text);

    list.SelectLayer(1);
    list.CopyEffects();
    EXPECT_TRUE(host.sent.empty());
    list.SelectLayer(2);
    // Journal steps are counted before the paste. The difference shows that one paste is recorded
    // as exactly one undoable step.
    const int stepsBefore = project->journal.steps;
    list.PasteEffects();

    VO* target = project->model.FindLayer(2);
    EXPECT_EQ(project->model.GetLayerEffectSettings(2), text);
    EXPECT_EQ(target->BuildEffectSettingsText(), text);
    EXPECT_EQ(project->journal.steps - stepsBefore, 1);
    ASSERT_EQ(project->journal.effects.size(), 1u);
    EXPECT_EQ(project->journal.effects[0].id, 2);
    EXPECT_EQ(project->journal.effects[0].newText, text);
    // After pasting, the target row is reselected, which sends one select command for layer 2.
    ASSERT_EQ(host.Codes(), std::vector<int>{FRAMECMD_SELECT_LAYER});
    EXPECT_EQ(host.sent[0].data.layerId, 2);
}

TEST_F(LayerListTest, PasteBeforeAnyCopyKeepsTheLayersEffects)
{
    Load(2);
    VO* layer = project->model.FindLayer(2);
    const std::string before = layer->BuildEffectSettingsText();
    // The text must not be empty; otherwise the comparison below could pass with nothing kept.
    ASSERT_FALSE(before.empty());
    list.SelectLayer(2);
    // Before any copy, the header menu already offers no paste.
    EXPECT_FALSE(list.GetHeaderMenuState(*list.FindLayer(2)).pasteEffects);
    list.PasteEffects();
    EXPECT_EQ(layer->BuildEffectSettingsText(), before);
    EXPECT_EQ(project->journal.steps, 0);
    EXPECT_TRUE(project->journal.effects.empty());
    EXPECT_TRUE(host.sent.empty());
}

// --- Frame selection and cursor ------------------------------------------------------------

TEST_F(LayerListTest, SelectionEndsAndPlaying)
{
    Load(1);
    // The first argument acts as the anchor, and the arguments may be reversed. The range 10,4
    // reads back as 4..10.
    list.SetSelection(10, 4);
    int first = 0, last = 0;
    list.GetSelectionRange(first, last);
    EXPECT_EQ(first, 4);
    EXPECT_EQ(last, 10);
    // Passing -1 keeps the anchor at 10 and moves only the other end, giving 10..20.
    list.SetSelection(-1, 20);  // -1 keeps the anchor
    list.GetSelectionRange(first, last);
    EXPECT_EQ(first, 10);
    EXPECT_EQ(last, 20);

    // An end set outside the media is read back inside it.
    list.SetSelectionEnd(-1);
    // An end of -1 reads back as frame 0. An end of 500 reads back as 99, the last of the 100
    // frames that Load(1) gives.
    list.GetSelectionRange(first, last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 10);
    list.SetSelectionEnd(500);
    list.GetSelectionRange(first, last);
    EXPECT_EQ(first, 10);
    EXPECT_EQ(last, 99);
    list.SetSelectionEnd(20);

    // While not playing, moving the current frame leaves the selection at 10..20.
    list.SetCurrentFrame(30);  // not playing: the selection stays
    list.GetSelectionRange(first, last);
    EXPECT_EQ(last, 20);
    EXPECT_EQ(list.currentFrame, 30);
    list.playing = true;
    // While playing, the selection collapses to the new frame 31, and previousFrame keeps the old
    // one, 30.
    list.SetCurrentFrame(31);
    list.GetSelectionRange(first, last);
    EXPECT_EQ(first, 31);
    EXPECT_EQ(last, 31);
    EXPECT_EQ(list.previousFrame, 30);
}

TEST_F(LayerListTest, DragStaysInsideTheFrameRange)
{
    Load(1);  // 100 frames
    struct Case {
        const char* name;
        double x;
        int firstVisible;
        double pixelsPerFrame;
        int frame;  // -1: ignored
    };
    // Worked values at 9 pixels per frame. x=95 gives 95/9 = 10.5, which becomes frame 10;
    // scrolled by 20 it is frame 30. Negative x gives 0, and x past the last frame gives 99, even
    // at 1e12. A width of 0 gives -1.
    const Case cases[] = {
        {"inside", 95.0, 0, 9.0, 10},
        {"scrolled", 95.0, 20, 9.0, 30},
        {"left of the window", -40.0, 0, 9.0, 0},
        {"left of the window, scrolled", -400.0, 20, 9.0, 0},
        {"right of the window", 5000.0, 0, 9.0, 99},
        {"far right", 1e12, 0, 9.0, 99},
        {"no width", 50.0, 0, 0.0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(list.FrameAtPosition(c.x, c.firstVisible, c.pixelsPerFrame), c.frame);
    }

    // With a selected row the drag extends the selection from its anchor and seeks.
    list.currentFrame = 50;
    list.SetSelection(5, 5);
    list.DragTo(-100.0, 0, 9.0);
    int first = -1, last = -1;
    list.GetSelectionRange(first, last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 5);
    ASSERT_EQ(host.Codes(), std::vector<int>{FRAMECMD_GOTO_FRAME});
    EXPECT_EQ(host.sent[0].data.frame, 0);

    // A drag that started on the ruler selects the single frame.
    host.sent.clear();
    // A drag that began on the ruler ignores the anchor. x=1e9 lands on frame 99, and the
    // selection becomes 99..99.
    list.rulerDrag = true;
    list.DragTo(1e9, 0, 9.0);
    list.GetSelectionRange(first, last);
    EXPECT_EQ(first, 99);
    EXPECT_EQ(last, 99);
    EXPECT_EQ(host.sent.at(0).data.frame, 99);

    // On the current frame nothing is sent.
    host.sent.clear();
    // x=2000 gives frame 222, clamped to 99. That equals the current frame, so no seek is sent.
    list.currentFrame = 99;
    list.DragTo(2000.0, 0, 9.0);
    EXPECT_TRUE(host.sent.empty());

    // With no media the drag is ignored.
    list.frameCount = 0;
    // With a frame count of 0, the drag leaves the earlier selection 3..3 unchanged.
    list.SetSelection(3, 3);
    list.DragTo(10.0, 0, 9.0);
    list.GetSelectionRange(first, last);
    EXPECT_EQ(first, 3);
    EXPECT_TRUE(host.sent.empty());
}

// --- Header actions -----------------------------------------------------------------------

TEST_F(LayerListTest, HeaderClickSelectsOnceAndCollapsesTheSelection)
{
    Load(2);
    list.currentFrame = 12;
    list.SetSelection(3, 8);
    // A header click selects row 1, collapses the range 3..8 to the current frame 12, and sends
    // one select command.
    list.HeaderClicked(*list.FindLayer(1));
    EXPECT_EQ(list.GetSelectedObjectId(), 1);
    int first = -1, last = -1;
    list.GetSelectionRange(first, last);
    EXPECT_EQ(first, 12);
    EXPECT_EQ(last, 12);
    ASSERT_EQ(host.Codes(), std::vector<int>{FRAMECMD_SELECT_LAYER});
    EXPECT_EQ(host.sent[0].data.layerId, 1);
    list.HeaderClicked(*list.FindLayer(1));  // already selected: nothing
    EXPECT_EQ(host.sent.size(), 1u);
}

TEST_F(LayerListTest, HeaderMenuIsRefusedWhileTheWorkerRuns)
{
    Load(2);
    host.worker = true;
    // While the worker runs, the menu is refused and the selection stays on layer 2. Afterwards
    // the same request selects layer 1.
    EXPECT_FALSE(list.HeaderMenuRequested(*list.FindLayer(1)));
    EXPECT_EQ(list.GetSelectedObjectId(), 2);
    host.worker = false;
    EXPECT_TRUE(list.HeaderMenuRequested(*list.FindLayer(1)));
    EXPECT_EQ(list.GetSelectedObjectId(), 1);
}

TEST_F(LayerListTest, HeaderMenuStates)
{
    struct Case {
        const char* name;
        int rows;
        bool locked;
        bool copied;
        HeaderMenuState expected;  // rename, remove, copy, paste
    };
    // Rename needs an unlocked row. Remove also needs two rows. Copy is always offered. Paste
    // needs an earlier copy and an unlocked row. Example: locked with a copy gives rename off,
    // remove off, copy on, paste off.
    const Case cases[] = {
        {"single row", 1, false, false, {true, false, true, false}},
        {"two rows", 2, false, false, {true, true, true, false}},
        {"two rows, copied", 2, false, true, {true, true, true, true}},
        {"locked", 2, true, true, {false, false, true, false}},
        {"single locked", 1, true, false, {false, false, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new list for each case keeps the effect clipboard from a previous "copied" case out of
        // the later ones.
        LayerListModel fresh;
        fresh.SetHost(&host);
        Project p(fresh, c.rows);
        // Loading selected the last row, so the copy takes that row's effects.
        if (c.copied)
            fresh.CopyEffects();
        // Only the model layer is locked, not the row. The expected states show the menu follows
        // the model's lock.
        if (c.locked)
            p.model.SetLayerLocked(1, true);
        const HeaderMenuState s = fresh.GetHeaderMenuState(*fresh.FindLayer(1));
        EXPECT_EQ(s.rename, c.expected.rename);
        EXPECT_EQ(s.remove, c.expected.remove);
        EXPECT_EQ(s.copyEffects, c.expected.copyEffects);
        EXPECT_EQ(s.pasteEffects, c.expected.pasteEffects);
    }
}

TEST_F(LayerListTest, VisibleAndLockTools)
{
    struct Case {
        bool hidden, locked;
        int lockCommand;    // -1: none
        int visibleCommand;
    };
    // The visible tool hides a shown layer and shows a hidden one. The lock tool locks or unlocks
    // a shown layer. On a hidden, locked layer it sends show, and on a hidden, unlocked layer it
    // sends nothing.
    const Case cases[] = {
        {false, false, FRAMECMD_LOCK_LAYER, FRAMECMD_HIDE_LAYER},
        {false, true, FRAMECMD_UNLOCK_LAYER, FRAMECMD_HIDE_LAYER},
        {true, true, FRAMECMD_SHOW_LAYER, FRAMECMD_SHOW_LAYER},
        {true, false, -1, FRAMECMD_SHOW_LAYER},
    };
    Load(1);
    LayerItem& row = *list.FindLayer(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "hidden " << c.hidden << " locked " << c.locked);
        list.SetLayerHiddenLocked(1, c.hidden, c.locked);
        host.sent.clear();
        // The dirty flag is reset so the check below shows the lock click marks the row for
        // redraw, even in the case where no command goes out.
        row.dirty = false;
        list.LockToolClicked(row);
        EXPECT_TRUE(row.dirty);
        if (c.lockCommand == -1) {
            EXPECT_TRUE(host.sent.empty());
        } else {
            ASSERT_EQ(host.Codes(), std::vector<int>{c.lockCommand});
            EXPECT_EQ(host.sent[0].data.layerId, 1);
        }
        host.sent.clear();
        list.VisibleToolClicked(row);
        EXPECT_EQ(host.Codes(), std::vector<int>{c.visibleCommand});
    }
}

TEST_F(LayerListTest, HeaderActionsSurviveTheirRowBeingRemoved)
{
    // Whatever the main window does with a command, the action that sent it never
    // touches a row that the command removed.
    Load(3);
    // For every command except select, the host removes the commanded layer while the command is
    // still being sent. This mimics the main window deleting the row from inside the call.
    host.onCommand = [&](int code, FrameCommandData& data) {
        if (code != FRAMECMD_SELECT_LAYER)
            list.RemoveLayer(data.layerId);
    };
    list.LockToolClicked(*list.FindLayer(2));
    EXPECT_EQ(list.FindLayer(2), nullptr);
    list.VisibleToolClicked(*list.FindLayer(1));
    EXPECT_EQ(list.FindLayer(1), nullptr);
    list.RenameRow(*list.FindLayer(3), "x");
    EXPECT_EQ(list.rowCount, 0);
    // Each action's own command comes first. The select command sent by the removal follows it,
    // and nothing further is sent for the removed row.
    EXPECT_EQ(host.Codes(), (std::vector<int>{FRAMECMD_LOCK_LAYER, FRAMECMD_SELECT_LAYER, FRAMECMD_HIDE_LAYER,
                                              FRAMECMD_SELECT_LAYER, FRAMECMD_SET_NAME, FRAMECMD_SELECT_LAYER}));
    // The callback captures the list by reference and is cleared so no later command runs it.
    host.onCommand = nullptr;
}

TEST_F(LayerListTest, RenameAndRemoveFromTheHeader)
{
    Load(2);
    LayerItem& row = *list.FindLayer(1);
    // When the entry is declined, AskRename returns false and sends nothing. The entry dialog is
    // preset with the current name "Layer 1" and titled "Rename layer".
    prompter.acceptEntry = false;
    EXPECT_FALSE(list.AskRename(row));
    EXPECT_TRUE(host.sent.empty());
    ASSERT_EQ(prompter.entryPresets.size(), 1u);
    EXPECT_EQ(prompter.entryPresets[0], "Layer 1");
    EXPECT_EQ(prompter.entryTitles[0], "Rename layer");

    prompter.acceptEntry = true;
    prompter.entryText = "";
    // An accepted empty entry is still sent as a rename with an empty name.
    EXPECT_TRUE(list.AskRename(row));
    ASSERT_EQ(host.Codes(), std::vector<int>{FRAMECMD_SET_NAME});
    EXPECT_EQ(host.sent[0].data.name, "");
    EXPECT_EQ(host.sent[0].data.layerId, 1);

    host.sent.clear();
    list.SelectLayer(2);
    prompter.answer = Prompter::Answer::Yes;
    // The removal acts on the selected row, layer 2, and the question names it before the delete
    // command is sent.
    list.RemoveRowAsked();
    EXPECT_EQ(prompter.questions.back(), "Do you really want to delete the layer: Layer 2?");
    EXPECT_EQ(host.Codes(), std::vector<int>{FRAMECMD_DELETE_LAYER});
}

TEST_F(LayerListTest, ColourPickSelectsWithoutCommandAndRecordsOnce)
{
    Load(2);
    list.currentFrame = 4;
    list.SetSelection(1, 9);
    // Picking a colour selects row 1 without a select command. The only command sent is the colour
    // change. The range 1..9 collapses to the current frame 4.
    list.ColourPicked(*list.FindLayer(1), 10, 20, 30);
    EXPECT_EQ(list.GetSelectedObjectId(), 1);
    EXPECT_EQ(list.selectedItem, list.FindLayer(1));
    const LayerColour c = project->model.GetLayerColour(1);
    EXPECT_EQ(c.red, 10);
    EXPECT_EQ(c.green, 20);
    EXPECT_EQ(c.blue, 30);
    EXPECT_EQ(project->journal.steps, 1);
    ASSERT_EQ(project->journal.colours.size(), 1u);
    // The journal packs the colour as 0xRRGGBB. Red 10 = 0x0A, green 20 = 0x14 and blue 30 = 0x1E,
    // giving 0x0A141E.
    EXPECT_EQ(project->journal.colours[0].newRgb, 0x0A141E);
    EXPECT_EQ(host.Codes(), std::vector<int>{FRAMECMD_LAYER_COLOUR_CHANGED});
    int first = -1, last = -1;
    list.GetSelectionRange(first, last);
    EXPECT_EQ(first, 4);
    EXPECT_EQ(last, 4);
}

TEST_F(LayerListTest, RowFlagsComeFromTheModel)
{
    Load(1);
    project->model.SetLayerFlags(1, true, true, false);
    VO* layer = AddModelLayer(2);
    // The hidden flag is set on the model layer before insertion, so the new row reads hidden and
    // not locked.
    layer->hidden = true;
    list.InsertLayer(layer, 2);
    const LayerItem* row = list.FindLayer(2);
    EXPECT_TRUE(row->hidden);
    EXPECT_FALSE(row->locked);
    // A row inserted without a layer (id -1) is still found. It is both hidden and locked, and its
    // header menu offers neither rename nor remove.
    list.InsertLayer(nullptr, -1);  // a row without a layer can neither show nor change
    const LayerItem* none = list.FindLayer(-1);
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->hidden);
    EXPECT_TRUE(none->locked);
    EXPECT_FALSE(list.GetHeaderMenuState(*none).rename);
    EXPECT_FALSE(list.GetHeaderMenuState(*none).remove);
}

TEST_F(LayerListTest, SelectedRowFlagWritesTheModelOnlyOnChange)
{
    Load(2);
    LayerItem& row = *list.FindLayer(1);
    VO* layer = project->model.FindLayer(1);
    row.SetSelected(true);
    EXPECT_TRUE(layer->selected);
    // The model flag is cleared behind the row's back. The next SetSelected(true) sees the row
    // already selected and writes nothing, so the model keeps false.
    layer->selected = false;
    row.SetSelected(true);  // same value: nothing written
    EXPECT_FALSE(layer->selected);
}

TEST_F(LayerListTest, ResetKeepsZoomAndEmptiesTheList)
{
    Load(3);
    list.zoom = 0.0f;
    list.fitMode = true;
    list.tickSpacing = 30;
    // Reset empties the rows, the selection, the frame count and the frame range. The zoom, fit
    // mode and tick spacing set just above survive it.
    list.SetSelection(4, 9);
    list.Reset();
    EXPECT_EQ(list.rowCount, 0);
    EXPECT_TRUE(list.layerList.empty());
    EXPECT_EQ(list.GetSelectedObjectId(), -1);
    EXPECT_EQ(list.frameCount, 0);
    EXPECT_EQ(list.selectionStart, 0);
    EXPECT_EQ(list.selectionEnd, 0);
    EXPECT_FLOAT_EQ(list.zoom, 0.0f);
    EXPECT_TRUE(list.fitMode);
    EXPECT_EQ(list.tickSpacing, 30);
}

TEST_F(LayerListTest, TheWorkerThreadReadsTheSelection)
{
    Load(3);
    list.SelectLayer(2);
    list.SetSelection(6, 2);
    std::atomic<int> seen{0};
    int first = -1, last = -1;
    // The id goes through an atomic. first and last are plain ints, and join() ensures the
    // worker's writes are visible before they are checked.
    std::thread worker([&] {
        seen = list.GetSelectedObjectId();
        list.GetSelectionRange(first, last);
    });
    worker.join();
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(first, 2);
    // The range 6,2 was stored reversed and reads back in order as 2..6.
    EXPECT_EQ(last, 6);
}

}
