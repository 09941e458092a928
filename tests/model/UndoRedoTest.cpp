// Every scripted user action is undone and redone at once, and the whole model is
// compared with its state before and after the action; then the whole history is walked
// back to the start and forward again.

#include <functional>

#include "ModelFixture.h"

using namespace ombrelix;
using namespace ombrelix::test;

namespace {

// Pairs a name, used in failure messages, with a callable that performs one user action on the
// fixture.
struct Action {
    const char* name;
    std::function<void()> run;
};

class UndoRedoTest : public ModelFixture {
protected:
    // The canvas's way of storing a new mask: a step, the mask, then its polygon.
    void DrawMask(int id, int f, const Points& pts)
    {
        // Opening the step first makes the new mask and its committed polygon a single undo step.
        journal.NewUndoStep();
        VertexList* p = Poly(id, pts);
        model.AddKeyMask(id, f, p, true);
        model.CommitMaskEdit(id, f, false, false);
    }
    // An edit in place of a key mask, committed at the release of the button.
    void EditMask(int id, int f, float dx, float dy, bool addVertex)
    {
        journal.NewUndoStep();
        VertexList* p = model.GetMaskPolygon(id, f);
        // The mask must already exist as a key; the assertion leaves this helper before any edit.
        ASSERT_NE(p, nullptr) << "no key mask on " << f;
        // RememberPolygon is called before Translate, so it sees the polygon unchanged.
        model.RememberPolygon(p);
        p->Translate(dx, dy);
        if (addVertex)
            p->Append((*p)[0].x + 3, (*p)[0].y + 9);
        model.CommitMaskEdit(id, f, false, false);
    }
};

}

TEST_F(UndoRedoTest, EveryActionUndoesAndRedoesToTheExactModel)
{
    // Actions run in this order and rely on earlier ones: masks need their layers, spans need the
    // keys at 10, 20, 30 and 40, and later deletes remove what earlier actions built.
    const std::vector<Action> actions = {
        {"first layer", [&] { model.AddLayer(1, 0, true); }},
        {"second layer below", [&] { model.AddLayer(2, 1, true); }},
        {"third layer on top", [&] { model.AddLayer(3, 0, true); }},
        {"mask on 10", [&] { DrawMask(1, 10, Ring(6, 50, 50, 20)); }},
        {"mask on 20", [&] { DrawMask(1, 20, Ring(9, 90, 60, 25)); }},
        {"mask on 30", [&] { DrawMask(1, 30, Ring(7, 130, 70, 20)); }},
        {"mask on 40", [&] { DrawMask(1, 40, Ring(5, 150, 90, 15)); }},
        {"mask of layer 2", [&] { DrawMask(2, 20, Ring(4, 40, 100, 12)); }},
        {"interpolate 10-20", [&] { journal.NewUndoStep(); model.Interpolate(1, 15, 10, 20, true); }},
        {"interpolate 20-30", [&] { journal.NewUndoStep(); model.Interpolate(1, 25, 20, 30, true); }},
        {"interpolate 30-40", [&] { journal.NewUndoStep(); model.Interpolate(1, 35, 30, 40, true); }},
        {"edit key bounding two spans", [&] { EditMask(1, 20, 4, -3, true); }},
        {"edit left key of a span", [&] { EditMask(1, 10, -2, 5, false); }},
        {"edit right key of a span", [&] { EditMask(1, 40, 3, 3, true); }},
        {"edit an interpolated mask", [&] {
             journal.NewUndoStep();
             // The in-between polygon for frame 15 is evaluated before MakeKeyMask turns that
             // frame into a key.
             model.GetMask(1, 15)->span->Evaluate(15);
             VertexList* k = model.MakeKeyMask(1, 15);
             model.RememberPolygon(k);
             k->Translate(6, 1);
             model.CommitMaskEdit(1, 15, true, true);
         }},
        {"key next to a span's left key", [&] { journal.NewUndoStep(); model.MakeKeyMask(1, 21); }},
        {"delete key between two spans", [&] {
             journal.NewUndoStep();
             model.RememberPolygon(model.GetMaskPolygon(1, 30));
             model.DeleteMask(1, 30, true, false, false);
         }},
        {"delete right key of a span", [&] {
             journal.NewUndoStep();
             model.RememberPolygon(model.GetMaskPolygon(1, 15));
             model.DeleteMask(1, 15, true, false, false);
         }},
        {"remove an interpolation", [&] { journal.NewUndoStep(); model.RemoveInterpolation(1, 25, true); }},
        {"interpolate again", [&] { journal.NewUndoStep(); model.Interpolate(1, 30, 21, 40, true); }},
        {"delete a range starting inside a span", [&] { journal.NewUndoStep(); model.DeleteMasks(1, 25, 50); }},
        {"redraw over an existing mask", [&] {
             journal.NewUndoStep();
             // Deleting the old mask and adding the new one inside a single step means that one
             // Undo brings back the mask drawn before.
             model.DeleteMask(1, 21, true, false, false);
             model.AddKeyMask(1, 21, Poly(1, Ring(8, 60, 60, 30)), true);
             model.CommitMaskEdit(1, 21, false, false);
         }},
        {"rename", [&] { model.SetLayerName(1, true, "car"); }},
        {"describe", [&] { model.SetLayerDescription(1, true, "a red car"); }},
        {"url with a quote", [&] { model.SetLayerUrl(1, true, "http://x/y?n='1'"); }},
        {"colour", [&] { model.SetLayerColour(1, 0x102030, true); }},
        {"hide", [&] { model.SetLayerFlags(1, true, false, true); }},
        {"effects", [&] {
             VO* l = model.FindLayer(1);
             l->slots[EFFECT_BLUR].enabled = 1;
             // Parameter 7 of the blur slot and parameter 1 of the text slot are changed directly
             // on the layer; the settings text is then rebuilt from the slots and stored.
             l->slots[EFFECT_BLUR].params[7].value = 40;
             l->slots[EFFECT_TEXT].enabled = 1;
             l->slots[EFFECT_TEXT].params[1].text.clear();
             model.SetLayerEffectSettings(1, true, l->BuildEffectSettingsText());
         }},
        {"thumbnail", [&] {
             auto t = std::make_unique<std::uint8_t[]>(kThumbnailBytes);
             for (int i = 0; i < kThumbnailBytes; ++i)
                 t[i] = static_cast<std::uint8_t>(i * 7);
             model.SetLayerThumbnail(1, std::move(t), true);
         }},
        {"second thumbnail", [&] { model.SetLayerThumbnail(1, new std::uint8_t[kThumbnailBytes](), true); }},
        {"move a layer up", [&] {
             VO* l = model.FindLayer(2);
             // The neighbour is found at the depth one lower than layer 2's, and the two layers
             // swap depths.
             const int above = model.GetLayerAtDepth(l->depth - 1);
             model.SwapDepths(2, l->depth, above, l->depth - 1, true, true);
         }},
        {"lock", [&] { model.SetLayerLocked(1, true); }},
        {"delete the locked layer with its spans", [&] {
             journal.NewUndoStep();
             model.Interpolate(2, 20, 20, 20, true);   // refused: not a span
             model.DeleteLayer(1, true);
         }},
        {"delete the top layer", [&] { model.DeleteLayer(3, true); }},
        {"delete the last layer", [&] { model.DeleteLayer(2, true); }},
    };

    // states[i] holds the snapshot after i actions, and states[0] is the empty model.
    std::vector<std::string> states{Snapshot(model)};
    for (const Action& a : actions) {
        const std::string before = states.back();
        a.run();
        const std::string after = Snapshot(model);
        // Each action must change the snapshot, since an action that changed nothing would let an
        // empty undo step pass unnoticed.
        ASSERT_NE(after, before) << a.name << " changed nothing";
        ASSERT_TRUE(journal.Undo(model)) << a.name;
        ASSERT_EQ(Snapshot(model), before) << "undo of " << a.name;
        ASSERT_TRUE(journal.Redo(model)) << a.name;
        ASSERT_EQ(Snapshot(model), after) << "redo of " << a.name;
        states.push_back(after);
    }
    // Walks back from the last state: undoing action i-1 must give exactly states[i-1].
    for (std::size_t i = states.size() - 1; i > 0; --i) {
        ASSERT_TRUE(journal.Undo(model)) << actions[i - 1].name;
        ASSERT_EQ(Snapshot(model), states[i - 1]) << "walking back over " << actions[i - 1].name;
    }
    // After every action has been undone, no step is left to undo.
    EXPECT_FALSE(journal.Undo(model));
    for (std::size_t i = 1; i < states.size(); ++i) {
        ASSERT_TRUE(journal.Redo(model)) << actions[i - 1].name;
        ASSERT_EQ(Snapshot(model), states[i]) << "walking forward over " << actions[i - 1].name;
    }
    // After replaying every step forward, no step is left to redo.
    EXPECT_FALSE(journal.Redo(model));
}
