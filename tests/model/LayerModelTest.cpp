/*
 * Drives VOManager through its layer and mask operations and checks both the resulting model and
 * the lines a recording journal writes for each change. Layers are added at a depth and swapped
 * into place, key masks are added per frame, and Interpolate links two keys into a span whose
 * in-between frames hold interpolated masks. Deleting, editing or converting a key removes the
 * spans that touch it and re-creates those that still apply. Tests call Log() and ignore its
 * result to drop earlier entries, so the next call shows only the operation under test; a "step"
 * line marks where a journal step opens.
 */
#include <algorithm>
#include <cmath>

#include "ModelFixture.h"

using namespace ombrelix;
using namespace ombrelix::test;

namespace {

using Lines = std::vector<std::string>;

class LayerModelTest : public ModelFixture {};

// Gives -99 for an id with no layer, a value no depth in these tests takes, so a missing layer
// shows up in the compared vector.
std::vector<int> Depths(const VOManager& m, const std::vector<int>& ids)
{
    std::vector<int> out;
    for (int id : ids)
        out.push_back(m.FindLayer(id) ? m.FindLayer(id)->depth : -99);
    return out;
}

}

TEST_F(LayerModelTest, AddLayerAtTopSwapsTheOthersDown)
{
    model.AddLayer(1, 0, false);
    model.AddLayer(2, 1, false);
    model.AddLayer(3, 2, false);
    Log();
    // The new layer is placed at the bottom, depth 3, then swapped up one place at a time: "swap 4
    // 3 3 2" exchanges layers 4 and 3 at depths 3 and 2, and so on until layer 4 reaches depth 0,
    // all inside one journal step.
    VO* layer = model.AddLayer(4, 0, true);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->name, "Layer 4");
    EXPECT_EQ(Depths(model, {4, 1, 2, 3}), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(Log(), (Lines{"step", "layer+ 4 3", "swap 4 3 3 2", "swap 4 2 2 1", "swap 4 1 1 0"}));
    EXPECT_EQ(journal.steps.size(), 1u);

    // Refused: a second layer with the same id, and id -1.
    EXPECT_EQ(model.AddLayer(4, 0, true), nullptr);
    EXPECT_EQ(model.AddLayer(-1, 0, true), nullptr);
    EXPECT_EQ(model.GetLayerCount(), 4);
    // Depth beyond the end is clamped to the end.
    model.AddLayer(5, 99, false);
    // With four layers present, the requested depth 99 becomes 4, the position just past the last.
    EXPECT_EQ(model.FindLayer(5)->depth, 4);
}

TEST_F(LayerModelTest, LayerColours)
{
    const LayerColour table[3] = {{225, 89, 89}, {225, 151, 89}, {53, 135, 135}};
    for (int id = 1; id <= 20; ++id)
        model.AddLayer(id, id - 1, false);
    // Ids 1 to 3 take the three table colours in order.
    for (int i = 0; i < 3; ++i) {
        const LayerColour c = model.GetLayerColour(i + 1);
        EXPECT_EQ(std::make_tuple(c.red, c.green, c.blue), std::make_tuple(table[i].red, table[i].green, table[i].blue));
    }
    // Layer 20 is checked for red 20. Layer 21 gets a random colour, with every channel from 56 to
    // 255.
    EXPECT_EQ(model.GetLayerColour(20).red, 20);
    model.AddLayer(21, 20, false);
    const LayerColour r = model.GetLayerColour(21);
    for (int channel : {r.red, r.green, r.blue}) {
        EXPECT_GE(channel, 56);
        EXPECT_LE(channel, 255);
    }
    // The random colours come from a generator that a seed makes repeatable.
    VOManager other(25.0f, 60, 200, 150, &buffers);
    other.SeedColourGenerator(7);
    for (int id = 1; id <= 21; ++id)
        other.AddLayer(id, id - 1, false);
    const LayerColour o = other.GetLayerColour(21);
    // Seeding a second manager with 7 and adding the same 21 layers must reproduce layer 21's
    // colour from the fixture's model.
    EXPECT_EQ(std::make_tuple(o.red, o.green, o.blue), std::make_tuple(r.red, r.green, r.blue));
    // A freed table colour is taken again.
    model.DeleteLayer(2, false);
    // Deleting layer 2 frees the second table colour, (225,151,89), which layer 22 then takes,
    // hence green 151.
    model.AddLayer(22, 0, false);
    EXPECT_EQ(model.GetLayerColour(22).green, 151);
}

TEST_F(LayerModelTest, SettersJournalOldAndNew)
{
    model.AddLayer(1, 0, false);
    Log();
    // The journal packs colours as red * 65536 + green * 256 + blue: the old (225,89,89) gives
    // 14768473 and the new pure red 255 gives 16711680.
    model.SetLayerColour(1, 255, true);
    EXPECT_EQ(model.GetLayerColour(1).red, 255);
    EXPECT_EQ(model.GetLayerColour(1).green, 0);
    EXPECT_EQ(Log(), (Lines{"step", "colour 1 14768473 -> 16711680"}));
    model.SetLayerFlags(1, true, false, true);
    // The two digits follow the first two flag arguments; the second is the lock, which
    // SetLayerLocked then turns on to give 11.
    EXPECT_EQ(Log(), (Lines{"step", "flags 1 00 -> 10"}));
    model.SetLayerLocked(1, true);
    EXPECT_EQ(Log(), (Lines{"step", "flags 1 10 -> 11"}));
    model.SetLayerName(1, true, "car");
    EXPECT_EQ(Log(), (Lines{"step", "name 1 Layer 1 -> car"}));
    // With false as the second argument, the rename is not journaled.
    model.SetLayerName(1, false, "bus");
    EXPECT_TRUE(Log().empty());
    // The URL is stored and returned unchanged, quotes included.
    model.SetLayerUrl(1, true, "http://a/b?c='d'");
    EXPECT_EQ(model.GetLayerUrl(1), "http://a/b?c='d'");

    auto thumb = std::make_unique<std::uint8_t[]>(kThumbnailBytes);
    thumb[0] = 9;
    // The first thumbnail replaces none, so the log says "none new". The second, passed as a raw
    // array, logs "old new", and the journal entry keeps the replaced buffer in oldThumb.
    model.SetLayerThumbnail(1, std::move(thumb), true);
    EXPECT_EQ(Log().back(), "thumbnail 1 none new");
    model.SetLayerThumbnail(1, new std::uint8_t[kThumbnailBytes](), true);
    EXPECT_EQ(Log().back(), "thumbnail 1 old new");
    EXPECT_EQ(journal.steps.back().back().oldThumb[0], 9);   // the old thumbnail, for undo

    // Unknown ids: nothing happens, nothing is journaled, getters give neutral values.
    model.SetLayerName(77, true, "x");
    model.SetLayerColour(77, 1, true);
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(model.GetLayerName(77), "");
    EXPECT_EQ(model.GetLayerThumbnail(77), nullptr);
    // Unknown ids, -1 included, report the layer as locked.
    EXPECT_TRUE(model.IsLayerLocked(-1));
    EXPECT_TRUE(model.IsLayerLocked(77));
    EXPECT_EQ(model.FindLayer(-1), nullptr);
}

TEST_F(LayerModelTest, DeleteLayerKeepsTheOthersInOrder)
{
    for (int id = 1; id <= 4; ++id)
        model.AddLayer(id, id - 1, false);
    // Deleting a layer moves the deeper ones up so depths stay contiguous from 0: removing layer 1
    // from depths 0..3 leaves layers 2, 3 and 4 at 0, 1 and 2.
    model.DeleteLayer(1, false);
    EXPECT_EQ(Depths(model, {2, 3, 4}), (std::vector<int>{0, 1, 2}));
    model.DeleteLayer(3, false);
    EXPECT_EQ(Depths(model, {2, 4}), (std::vector<int>{0, 1}));
    // An unknown id is ignored even with journaling on.
    model.DeleteLayer(99, true);
    EXPECT_EQ(model.GetLayerCount(), 2);
}

TEST_F(LayerModelTest, DeleteBottomLayerOpensTheStepFirstAndJournalsEverything)
{
    model.AddLayer(1, 0, false);
    model.AddLayer(2, 1, false);
    Key(2, 5, Ring(5, 50, 50, 20));
    model.SetLayerDescription(2, false, "desc");
    model.SetLayerFlags(2, false, true, false);   // locked: its masks still go through the journal
    Log();
    // The journal step opens first, then a mask- line follows (layer 2, frame 5, five vertices).
    // The layer's name, description, url, colour, flags and effects are each logged, the flags
    // with their unchanged value. "layer- 2 1", layer 2 at depth 1, comes last.
    model.DeleteLayer(2, true);
    const Lines log = Log();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0], "step");
    EXPECT_EQ(log[1].rfind("mask- 2 5 5 ", 0), 0u);
    EXPECT_EQ(log.back(), "layer- 2 1");
    for (const char* kind : {"name 2", "description 2", "url 2", "colour 2", "flags 2 01 -> 01", "effects 2"})
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(kind, 0) == 0; }))
            << kind;
    EXPECT_EQ(model.FindLayer(2), nullptr);
}

TEST_F(LayerModelTest, FrameQueries)
{
    model.AddLayer(1, 0, false);
    model.AddLayer(2, 1, false);
    model.AddLayer(3, 2, false);
    Key(3, 7, Ring(4, 30, 30, 10));
    Key(1, 7, Ring(4, 60, 60, 10));
    Key(1, 20, Ring(4, 60, 60, 10));

    VOP** masks = nullptr;
    ASSERT_EQ(model.GetFrameMasks(&masks, 7), 2);
    // Layer 3 sits at depth 2, below layer 1 at depth 0, so its mask comes first in the array.
    EXPECT_EQ(masks[0]->layerId, 3);   // the deepest layer first
    EXPECT_EQ(masks[1]->layerId, 1);
    EXPECT_EQ(masks[0]->depth, 2);
    // GetFrameMasks allocates the array with new[]; the caller frees it.
    delete[] masks;
    masks = reinterpret_cast<VOP**>(0x1);
    EXPECT_EQ(model.GetFrameMasks(&masks, 60), 0);   // outside: untouched
    EXPECT_EQ(masks, reinterpret_cast<VOP**>(0x1));
    // Frame 8 is in range but holds no mask, so the output pointer is set to nullptr rather than
    // left as it was.
    EXPECT_EQ(model.GetFrameMasks(&masks, 8), 0);
    EXPECT_EQ(masks, nullptr);
    VOP* room[3];
    // FillFrameMasks writes into caller storage, here room for three, and returns the same count
    // as GetFrameMasks.
    EXPECT_EQ(model.FillFrameMasks(room, 7), 2);
    EXPECT_EQ(model.CountFrameMasks(7), 2);
    EXPECT_EQ(model.CountFrameMasks(-1), 0);

    struct Case { int id, f; bool has; };
    // Frames 60 and 1 << 30 lie past the end and -1 lies before the start; ids -1 and 99 name no
    // layer. With no Interpolate call, no frame is interpolated or in a span.
    const Case cases[] = {{1, 7, true}, {1, 8, false}, {1, -1, false}, {1, 60, false}, {1, 1 << 30, false},
                          {-1, 7, false}, {99, 7, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(model.HasMask(c.id, c.f), c.has) << c.id << "@" << c.f;
        EXPECT_EQ(model.GetMask(c.id, c.f) != nullptr, c.has);
        EXPECT_EQ(model.GetMaskPolygon(c.id, c.f) != nullptr, c.has);
        EXPECT_FALSE(model.IsInterpolated(c.id, c.f));
        EXPECT_FALSE(model.IsInSpan(c.id, c.f));
    }
    // The previous and next searches skip the given frame itself: back from 20 gives 7 and forward
    // from 7 gives 20. Start frames past either end still search, so back from 1000 gives 20 and
    // forward from -100 gives 7.
    EXPECT_EQ(model.PreviousMaskFrame(1, 0), -1);
    EXPECT_EQ(model.PreviousMaskFrame(1, 20), 7);
    EXPECT_EQ(model.PreviousMaskFrame(1, 1000), 20);
    EXPECT_EQ(model.NextMaskFrame(1, 59), -1);
    EXPECT_EQ(model.NextMaskFrame(1, 7), 20);
    EXPECT_EQ(model.NextMaskFrame(1, -100), 7);
    EXPECT_EQ(model.NextMaskFrame(99, 0), -1);
    int a, b;
    // GetMaskRange returns the first and last key frames within the bounds, and bounds beyond the
    // frame range still find 7 and 20; a range that holds no key gives -1, -1.
    model.GetMaskRange(1, 0, 59, a, b);
    EXPECT_EQ(std::make_pair(a, b), std::make_pair(7, 20));
    model.GetMaskRange(1, 8, 19, a, b);
    EXPECT_EQ(std::make_pair(a, b), std::make_pair(-1, -1));
    model.GetMaskRange(1, -50, 5000, a, b);
    EXPECT_EQ(std::make_pair(a, b), std::make_pair(7, 20));

    // A second key mask on an occupied frame, and masks out of range, are refused.
    EXPECT_EQ(model.AddKeyMask(1, 7, Poly(1, Ring(4, 5, 5, 3)), true), nullptr);
    // Frame 7 already holds a key, frame 60 is out of range and layer 42 does not exist; none of
    // these refusals is journaled.
    EXPECT_EQ(model.AddKeyMask(1, 60, Poly(1, Ring(4, 5, 5, 3)), true), nullptr);
    EXPECT_EQ(model.AddKeyMask(42, 3, Poly(1, Ring(4, 5, 5, 3)), true), nullptr);
    EXPECT_TRUE(Log().empty());
}

TEST_F(LayerModelTest, DeletingTheMiddleKeyMergesTheSpans)
{
    model.AddLayer(1, 0, false);
    Key(1, 10, Ring(6, 50, 50, 20));
    Key(1, 20, Ring(8, 80, 60, 25));
    Key(1, 30, Ring(5, 120, 70, 20));
    ASSERT_NE(model.Interpolate(1, 15, 10, 20, false), nullptr);
    ASSERT_NE(model.Interpolate(1, 25, 20, 30, false), nullptr);
    Log();
    model.RememberPolygon(model.GetMaskPolygon(1, 20));
    model.DeleteMask(1, 20, true, false, false);
    const Lines log = Log();
    // The removal of both spans is logged first, then the key with its eight vertices, then one
    // new span from 10 to 30, whose in-betweens now cover frames 11 to 29.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0], "span- 1 10 20");
    EXPECT_EQ(log[1], "span- 1 20 30");
    EXPECT_EQ(log[2].rfind("mask- 1 20 8 ", 0), 0u);
    EXPECT_EQ(log[3], "span+ 1 10 30");
    for (int f = 11; f < 30; ++f)
        EXPECT_TRUE(model.IsInterpolated(1, f)) << f;
    EXPECT_TRUE(model.IsSpanStart(1, 10));
    EXPECT_TRUE(model.GetMask(1, 30)->spanEnd);
}

TEST_F(LayerModelTest, DeletingAKeyCutsItsSpan)
{
    struct Case { int deleted; int kept; bool keptIsLeft; };
    for (const Case c : {Case{20, 10, true}, Case{10, 20, false}}) {
        // Each case builds a fresh manager, so the deletion in one case does not carry over to the
        // other.
        VOManager m(25.0f, 60, 200, 150, &buffers);
        m.AddLayer(1, 0, false);
        m.AddKeyMask(1, 10, Poly(1, Ring(6, 50, 50, 20)), false);
        m.AddKeyMask(1, 20, Poly(1, Ring(6, 90, 50, 20)), false);
        m.Interpolate(1, 15, 10, 20, false);
        // Whichever end key goes, span 10-20 and all its in-between masks go with it, and the
        // surviving key is no longer part of any span.
        m.DeleteMask(1, c.deleted, false, false, false);
        for (int f = 11; f < 20; ++f)
            EXPECT_FALSE(m.HasMask(1, f)) << f;
        EXPECT_FALSE(m.HasMask(1, c.deleted));
        ASSERT_TRUE(m.HasMask(1, c.kept));
        EXPECT_FALSE(m.IsInSpan(1, c.kept));
        EXPECT_TRUE(m.FindLayer(1)->spans.empty());
    }
}

TEST_F(LayerModelTest, EditingAKeyRebuildsBothSpans)
{
    model.AddLayer(1, 0, false);
    Key(1, 10, Ring(6, 50, 50, 20));
    Key(1, 20, Ring(8, 80, 60, 25));
    Key(1, 30, Ring(5, 120, 70, 20));
    model.Interpolate(1, 15, 10, 20, false);
    model.Interpolate(1, 25, 20, 30, false);
    const KeyframeInterpolation* before = model.GetMask(1, 15)->span;
    Log();
    VertexList* key = model.GetMaskPolygon(1, 20);
    // The key's polygon is remembered before it is moved; the mask~ line then carries a vertex
    // count on each side of the arrow, 8 on both here.
    model.RememberPolygon(key);
    key->Translate(5, 3);
    model.CommitMaskEdit(1, 20, false, false);
    const Lines log = Log();
    // The edit removes both spans around key 20, logs the changed mask, then re-creates both spans
    // in order, so frame 20 ends one span and starts the next.
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0], "span- 1 10 20");
    EXPECT_EQ(log[1], "span- 1 20 30");
    EXPECT_EQ(log[2].rfind("mask~ 1 20 8 ", 0), 0u);
    EXPECT_EQ(log[3], "span+ 1 10 20");
    EXPECT_EQ(log[4], "span+ 1 20 30");
    EXPECT_NE(log[2].find("-> 8 "), std::string::npos);
    for (int f = 11; f < 30; ++f) {
        if (f != 20) {
            EXPECT_TRUE(model.IsInterpolated(1, f)) << f;
        }
    }
    EXPECT_TRUE(model.GetMask(1, 20)->spanStart && model.GetMask(1, 20)->spanEnd);
    (void)before;

    // An edit whose remembered polygon had one point.
    model.AddKeyMask(1, 40, Poly(1, {{1, 1}}), false);
    model.RememberPolygon(model.GetMaskPolygon(1, 40));
    model.GetMaskPolygon(1, 40)->Append(9, 1);
    model.GetMaskPolygon(1, 40)->Append(9, 9);
    model.CommitMaskEdit(1, 40, false, false);
    EXPECT_EQ(Log(), (Lines{"mask~ 1 40 1 0,0 -> 3 1,1,9,1,9,9"}));
    // Out of range and missing masks: nothing.
    model.CommitMaskEdit(1, 41, false, false);
    // A frame without a mask, a frame before the start and an interpolated frame are all ignored
    // by CommitMaskEdit.
    model.CommitMaskEdit(1, -3, false, false);
    model.CommitMaskEdit(1, 15, false, false);   // an interpolated mask is edited through MakeKeyMask
    EXPECT_TRUE(Log().empty());
}

TEST_F(LayerModelTest, MakeKeyMaskSplitsTheSpan)
{
    struct Case { int f; bool left; bool right; };
    // Frame 15 leaves in-betweens on both sides. Frame 11 leaves none to its left, since 10 and 11
    // are adjacent, and frame 19 none to its right; only sides with frames between the keys become
    // spans.
    for (const Case c : {Case{15, true, true}, Case{11, false, true}, Case{19, true, false}}) {
        VOManager m(25.0f, 60, 200, 150, &buffers);
        RecordingJournal j;
        m.SetJournal(&j);
        m.AddLayer(1, 0, false);
        m.AddKeyMask(1, 10, Poly(1, Ring(6, 50, 50, 20)), false);
        m.AddKeyMask(1, 20, Poly(1, Ring(9, 90, 60, 25)), false);
        m.Interpolate(1, 12, 10, 20, false);
        // The span is evaluated at c.f first, so the polygon read below is the one currently shown
        // at that frame.
        m.GetMask(1, c.f)->span->Evaluate(c.f);
        const std::vector<Vertex> shown = m.GetMaskPolygon(1, c.f)->Vertices();
        VertexList* key = m.MakeKeyMask(1, c.f);
        ASSERT_NE(key, nullptr);
        // The new key holds exactly the evaluated vertices, in the same order.
        ASSERT_EQ(key->GetCount(), static_cast<int>(shown.size()));
        for (std::size_t i = 0; i < shown.size(); ++i)
            EXPECT_EQ(std::make_pair(key->Vertices()[i].x, key->Vertices()[i].y), std::make_pair(shown[i].x, shown[i].y));
        const VOP* k = m.GetMask(1, c.f);
        EXPECT_FALSE(k->interpolated);
        EXPECT_EQ(k->spanEnd, c.left);
        EXPECT_EQ(k->spanStart, c.right);
        EXPECT_EQ(m.IsSpanStart(1, 10), c.left);
        EXPECT_EQ(m.GetMask(1, 20)->spanEnd, c.right);
        for (int f = 11; f < 20; ++f) {
            if (f != c.f) {
                EXPECT_TRUE(m.IsInterpolated(1, f)) << f;
            }
        }
        // The split journals the old span's removal, then the new key's addition, then its
        // vertices as an edit, in that order.
        EXPECT_EQ(j.log.front(), "span- 1 10 20");
        EXPECT_EQ(j.log[1], "mask+ 1 " + std::to_string(c.f));
        EXPECT_EQ(j.log[2].rfind("mask~ 1 " + std::to_string(c.f), 0), 0u);
        // Not an interpolated mask: nothing.
        EXPECT_EQ(m.MakeKeyMask(1, 20), nullptr);
        // Frame 20 is already a key and frame 50 holds no mask, so neither is converted.
        EXPECT_EQ(m.MakeKeyMask(1, 50), nullptr);
    }
}

TEST_F(LayerModelTest, RefusedAndIgnoredMaskOperations)
{
    model.AddLayer(1, 0, false);
    Key(1, 10, Ring(6, 50, 50, 20));
    Key(1, 20, Ring(6, 90, 50, 20));
    model.Interpolate(1, 15, 10, 20, false);
    Log();
    // A locked layer's masks are neither deleted nor journaled.
    model.SetLayerFlags(1, false, true, false);
    // With the lock set, both single and range deletes leave the key and the span's in-betweens
    // untouched, and nothing is written.
    model.DeleteMask(1, 10, true, false, false);
    model.DeleteMasks(1, 0, 59);
    EXPECT_TRUE(model.HasMask(1, 10));
    EXPECT_TRUE(model.IsInterpolated(1, 12));
    EXPECT_TRUE(Log().empty());
    model.SetLayerFlags(1, false, false, false);
    // Removing the interpolation of a key mask, deleting an interpolated mask alone,
    // and interpolating where masks lie between the keys change nothing.
    model.RemoveInterpolation(1, 10, true);
    // Frame 10 is a key, so RemoveInterpolation does nothing there; frame 14 is interpolated, so
    // DeleteMask does not remove it alone.
    model.DeleteMask(1, 14, true, false, false);
    Key(1, 40, Ring(6, 50, 50, 20));
    // Frames 10 to 40 already hold key 20 and its in-betweens, 40 to 41 has no frame between them,
    // frame 70 is past the end and layer 77 does not exist.
    EXPECT_EQ(model.Interpolate(1, 30, 10, 40, true), nullptr);
    EXPECT_EQ(model.Interpolate(1, 12, 10, 20, true), nullptr);   // in-between masks already there
    EXPECT_EQ(model.Interpolate(1, 41, 40, 41, true), nullptr);
    EXPECT_EQ(model.Interpolate(1, 50, 40, 70, true), nullptr);
    EXPECT_EQ(model.Interpolate(77, 15, 10, 20, true), nullptr);
    EXPECT_TRUE(Log().empty());
    EXPECT_TRUE(model.IsInterpolated(1, 14));
    // Removing it through an in-between frame.
    model.RemoveInterpolation(1, 14, true);
    // Any in-between frame removes its whole span, which drops the span-start mark on key 10 and
    // all the in-between masks.
    EXPECT_EQ(Log(), (Lines{"span- 1 10 20"}));
    EXPECT_FALSE(model.IsSpanStart(1, 10));
    EXPECT_FALSE(model.HasMask(1, 14));
}

TEST_F(LayerModelTest, EmptyKeyGivesEmptyInBetweens)
{
    model.AddLayer(1, 0, false);
    Key(1, 10, {});
    Key(1, 14, Ring(6, 50, 50, 20));
    // An empty left key still makes a span, and every in-between frame evaluates to an empty
    // polygon.
    ASSERT_NE(model.Interpolate(1, 12, 10, 14, true), nullptr);
    for (int f = 11; f < 14; ++f) {
        model.GetMask(1, f)->span->Evaluate(f);
        EXPECT_TRUE(model.GetMaskPolygon(1, f)->IsEmpty());
    }
}

TEST_F(LayerModelTest, DeletingARangeThatStartsInsideASpan)
{
    model.AddLayer(1, 0, false);
    Key(1, 10, Ring(6, 50, 50, 20));
    Key(1, 20, Ring(7, 80, 50, 20));
    Key(1, 30, Ring(8, 110, 50, 20));
    Key(1, 40, Ring(6, 140, 50, 20));
    model.Interpolate(1, 15, 10, 20, false);
    model.Interpolate(1, 25, 20, 30, false);
    model.Interpolate(1, 35, 30, 40, false);
    Log();
    // Frame 15 lies inside span 10-20, so that span goes even though key 10 stays. Keys 20 and 30
    // are deleted along with the spans on each side of them, and key 40 survives outside any span.
    model.DeleteMasks(1, 15, 30);
    const Lines log = Log();
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0], "span- 1 10 20");
    EXPECT_EQ(log[1], "span- 1 20 30");
    EXPECT_EQ(log[2].rfind("mask- 1 20 ", 0), 0u);
    EXPECT_EQ(log[3], "span- 1 30 40");
    EXPECT_EQ(log[4].rfind("mask- 1 30 ", 0), 0u);
    EXPECT_TRUE(model.HasMask(1, 10));
    EXPECT_FALSE(model.IsInSpan(1, 10));
    for (int f = 11; f < 60; ++f) {
        if (f != 40) {
            EXPECT_FALSE(model.HasMask(1, f)) << f;
        }
    }
    EXPECT_FALSE(model.IsInSpan(1, 40));
    EXPECT_TRUE(model.FindLayer(1)->spans.empty());
    // Reversed and out-of-range bounds are taken in order and clamped.
    model.DeleteMasks(1, 500, -500);
    // Bounds 500 and -500 become the whole frame range, so keys 10 and 40 are deleted too.
    EXPECT_FALSE(model.HasMask(1, 10));
    EXPECT_FALSE(model.HasMask(1, 40));
}

TEST_F(LayerModelTest, SpansLeaveTheKeysAsDrawn)
{
    model.AddLayer(1, 0, false);
    const Points left = Ring(6, 50, 50, 20);
    Key(1, 10, left);
    Key(1, 20, Ring(11, 90, 60, 30));
    model.Interpolate(1, 15, 10, 20, false);
    // Interpolating toward an eleven-vertex key inserts vertices only in the span's copy, so key
    // 10 still has its six vertices at their drawn positions.
    const VertexList* key = model.GetMaskPolygon(1, 10);
    ASSERT_EQ(key->GetCount(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(std::make_pair(static_cast<int>((*key)[i].x), static_cast<int>((*key)[i].y)), left[i]);
}
