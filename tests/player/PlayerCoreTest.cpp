// Window-free parts of the canvas: zoom table, view geometry, frame composition, the
// loading of a frame's masks, the thumbnail, the mask import and the drawn controls'
// geometry.
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <map>
#include <memory>
#include <vector>

#include "geometry/VertexList.h"
#include "player/ControlGeometry.h"
#include "player/FrameComposer.h"
#include "player/FrameMasks.h"
#include "player/PaintComposition.h"
#include "player/PlayerState.h"
#include "player/Thumbnail.h"
#include "player/ViewGeometry.h"
#include "player/ZoomTable.h"
#include "geometry/LayerBuffer.h"

using namespace ombrelix;

TEST(ZoomTable, FactorsAndTexts)
{
    // Index 9 is the unit zoom, so MakeView's default of 9 means x1.
    EXPECT_EQ(ZOOM_FACTORS[9], 1.0);
    // Index 0 equals 0.1f widened to double and differs from the double 0.1, so the table holds
    // values that passed through float.
    EXPECT_EQ(ZOOM_FACTORS[0], static_cast<double>(0.1f));
    EXPECT_NE(ZOOM_FACTORS[0], 0.1);
    EXPECT_EQ(ZOOM_FACTORS[21], 6.0);
    EXPECT_EQ(ZOOM_FACTORS[45], 30.0);
    EXPECT_EQ(ZOOM_FACTORS[46], 32.0);
    EXPECT_EQ(ZOOM_FACTORS[53], 60.0);
    // Every neighbouring pair must strictly increase, so a duplicated or misordered entry fails
    // here.
    for (int i = 1; i < kZoomCount; ++i)
        EXPECT_LT(ZOOM_FACTORS[i - 1], ZOOM_FACTORS[i]) << i;
    // Texts print only the digits the factor needs: x1 rather than x1.0, then x0.5, x1.2 and x2.5.
    const std::vector<std::pair<int, std::string>> texts = {
        {9, "x1"}, {0, "x0.1"}, {53, "x60"}, {4, "x0.5"}, {10, "x1.2"}, {40, "x25"}, {15, "x2.5"}};
    for (const auto& [index, text] : texts)
        EXPECT_EQ(ZoomValueText(index), text) << index;
    // Out-of-range indices clamp to the ends of the table instead of failing: -5 reads as index 0
    // and 99 as the last entry.
    EXPECT_EQ(ZoomValueText(-5), "x0.1");
    EXPECT_EQ(ZoomValueText(99), "x60");
}

namespace {

// Only the frame size and zoom settings are set; Compute derives everything else from the client
// size.
ViewGeometry MakeView(int fw, int fh, bool zoomOn = false, int zoomIndex = 9)
{
    ViewGeometry g;
    g.frameWidth = fw;
    g.frameHeight = fh;
    g.zoomOn = zoomOn;
    g.zoomIndex = zoomIndex;
    return g;
}

}

TEST(ViewGeometry, FitZoomAndMargins)
{
    struct Case {
        int fw, fh, cw, ch;
        double zoom;
        int sw, sh, vw, vh, ml, mr, mt, mb;
    };
    // 640 x 480 in 800 x 600 is limited equally at zoom 1.25; in 1000 x 600 the height limits it,
    // so 1000 − 800 = 200 splits 100 and 100 left and right; in 800 x 900 the width limits it, so
    // 900 − 600 = 300 splits 150 and 150.
    const Case cases[] = {
        {640, 480, 800, 600, 1.25, 800, 600, 800, 600, 0, 0, 0, 0},
        {640, 480, 1000, 600, 1.25, 800, 600, 800, 600, 100, 100, 0, 0},
        {640, 480, 800, 900, 1.25, 800, 600, 800, 600, 0, 0, 150, 150},
        // A client under the minimum counts as 100 x 100.
        {640, 480, 40, 30, 100.0f / 640.0f, 16 * 100 / 16, 75, 100, 75, 0, 0, 12, 13},
    };
    for (const Case& c : cases) {
        ViewGeometry g = MakeView(c.fw, c.fh);
        g.Compute(c.cw, c.ch);
        SCOPED_TRACE(testing::Message() << c.fw << "x" << c.fh << " in " << c.cw << "x" << c.ch);
        // Compute keeps the zoom at float precision, so the expected value goes through float
        // before the comparison.
        EXPECT_DOUBLE_EQ(g.zoom, static_cast<double>(static_cast<float>(c.zoom)));
        EXPECT_EQ(g.scaledWidth, c.sw);
        EXPECT_EQ(g.scaledHeight, c.sh);
        EXPECT_EQ(g.viewWidth, c.vw);
        EXPECT_EQ(g.viewHeight, c.vh);
        // In the last case the 100 x 100 minimum gives zoom 100 / 640, a 100 x 75 picture, and the
        // odd 25 rows of margin split 12 above and 13 below.
        EXPECT_EQ(g.marginLeft, c.ml);
        EXPECT_EQ(g.marginRight, c.mr);
        EXPECT_EQ(g.marginTop, c.mt);
        EXPECT_EQ(g.marginBottom, c.mb);
        // Client sizes below 100 are stored raised to 100, which the last case relies on.
        EXPECT_GE(g.clientWidth, 100);
        EXPECT_GE(g.clientHeight, 100);
    }
}

TEST(ViewGeometry, TableZoomLargerThanWindowSnapsScroll)
{
    // Index 15 is x2.5, so 640 x 480 becomes 1600 x 1200, larger than the 800 x 600 client; the
    // scroll then comes from the anchor, frame pixel (320, 240) under window point (400, 300).
    ViewGeometry g = MakeView(640, 480, true, 15);
    g.pointerPixel = {320, 240};
    g.pointerWindow = {400, 300};
    g.Compute(800, 600);
    EXPECT_EQ(g.scaledWidth, 1600);
    EXPECT_EQ(g.scaledHeight, 1200);
    // The view comes out one column and three rows larger than the client, and the extra column
    // shows as a right margin of -1.
    EXPECT_EQ(g.viewWidth, 801);
    EXPECT_EQ(g.viewHeight, 603);
    // 240 × 2.5 − 300 gives scroll Y 300 exactly, while scroll X lands at 399, one below 320 × 2.5
    // − 400.
    EXPECT_EQ(g.scrollX, 399);
    EXPECT_EQ(g.scrollY, 300);
    EXPECT_EQ(g.marginLeft, 0);
    EXPECT_EQ(g.marginRight, -1);
    // Overflows reports the scaled picture exceeding the view.
    EXPECT_TRUE(g.Overflows());

    // The anchor near the bottom-right corner clamps the scroll to the frame's end, and
    // then the last frame pixel is inside the processed range.
    g.pointerPixel = {639, 479};
    // With the pointer at the window origin, pixel (639, 479) would ask for a scroll past the end,
    // so Compute clamps to scaled minus view size: 1600 − 801 = 799 and 1200 − 603 = 597.
    g.pointerWindow = {0, 0};
    g.Compute(800, 600);
    EXPECT_EQ(g.scrollX, 1600 - 801);
    EXPECT_EQ(g.scrollY, 1200 - 603);
    // pixelRangeEnd is an exclusive bound, so 640 × 480 includes the last pixel; the start is
    // above zero because the top rows are scrolled out of view.
    EXPECT_GT(g.pixelRangeEnd, 640 * 480 - 1);
    EXPECT_EQ(g.pixelRangeEnd, 640 * 480);
    EXPECT_GT(g.pixelRangeStart, 0);
}

TEST(ViewGeometry, ConversionsBothWays)
{
    // At x4 each frame pixel is a 4 x 4 square; margins and scroll are then set by hand after
    // Compute, so the conversions read those fields as they stand.
    ViewGeometry g = MakeView(100, 100, true, 18);  // x4
    g.Compute(400, 400);
    ASSERT_EQ(g.zoom, 4.0);
    g.marginLeft = 5;
    g.marginTop = 7;
    g.scrollX = g.scrollY = 0;
    // FrameToWindow gives the square's centre: 5 + 10 × 4 + 2 = 47 and 7 + 20 × 4 + 2 = 89.
    EXPECT_EQ(g.FrameToWindowX(10), 47);
    EXPECT_EQ(g.FrameToWindowY(20), 89);
    // Every window point of a zoomed pixel's square maps back to that pixel.
    for (int wx = 45; wx < 49; ++wx)
        EXPECT_EQ(g.WindowToFrameX(wx), 10) << wx;
    // Window columns 45 to 48 all map back to pixel 10, and 49 starts pixel 11.
    EXPECT_EQ(g.WindowToFrameX(49), 11);
    // IsInFrame takes fractional coordinates with 0 inclusive and the frame width exclusive, so
    // 100 and -0.5 both fall outside a 100-wide frame.
    EXPECT_TRUE(g.IsInFrame(99, 0));
    EXPECT_FALSE(g.IsInFrame(100, 0));
    EXPECT_FALSE(g.IsInFrame(-0.5, 3));
}

TEST(ViewGeometry, LeavingThenZoomingKeepsTheCentrePixel)
{
    ViewGeometry g = MakeView(640, 480, true, 12);  // x1.6
    g.pointerPixel = {300, 200};
    g.pointerWindow = {380, 290};
    g.Compute(600, 500);
    // LeaveWindow moves the pointer to the client centre, (300, 250) for 600 x 500; the pixel then
    // held in pointerPixel is the anchor that later zooms keep under that centre, within one
    // pixel.
    g.LeaveWindow();
    EXPECT_EQ(g.pointerWindow.x, 300);
    EXPECT_EQ(g.pointerWindow.y, 250);
    const IntPoint centre = g.pointerPixel;
    // Indices above and below the starting 12 are tried, each computed from the state the previous
    // one left.
    for (int index : {18, 20, 25, 14}) {
        g.zoomIndex = index;
        g.Compute(600, 500);
        SCOPED_TRACE(index);
        EXPECT_NEAR(g.WindowToFrameX(300), centre.x, 1);
        EXPECT_NEAR(g.WindowToFrameY(250), centre.y, 1);
    }
}

TEST(ViewGeometry, PanMovesAndClampsTheScroll)
{
    // x4 makes the picture 2560 x 1920 on an 800 x 600 client.
    ViewGeometry g = MakeView(640, 480, true, 18);  // x4: 2560 x 1920
    g.Compute(800, 600);
    g.StartPan(500, 400);
    // Dragging from (500, 400) to (450, 330) scrolls by 50 and 70 the opposite way, each snapped
    // down to a multiple of the zoom, 4: 48 and 68.
    g.Pan(450, 330);
    EXPECT_EQ(g.scrollX, 48);   // 50 snapped to a multiple of 4
    EXPECT_EQ(g.scrollY, 68);
    // A drag far right and down asks for a negative scroll, which clamps at 0.
    g.Pan(5000, 5000);
    EXPECT_EQ(g.scrollX, 0);
    EXPECT_EQ(g.scrollY, 0);
    // A drag far the other way clamps at scaled minus view size, and the visible pixel range then
    // reaches the frame's end.
    g.Pan(-90000, -90000);
    EXPECT_EQ(g.scrollX, g.scaledWidth - g.viewWidth);
    EXPECT_EQ(g.scrollY, g.scaledHeight - g.viewHeight);
    EXPECT_EQ(g.pixelRangeEnd, 640 * 480);
}

// A geometry with no frame size leaves clientWidth at 0 in Compute, and Pan then does not move the
// scroll.
TEST(ViewGeometry, NoFrameNoChange)
{
    ViewGeometry g;
    g.Compute(800, 600);
    EXPECT_EQ(g.clientWidth, 0);
    g.Pan(10, 10);
    EXPECT_EQ(g.scrollX, 0);
}

// --- Composition on a 4 x 2 frame --------------------------------------------------------

namespace {

// A 4 x 2 frame: source bytes all 100, display pre-filled with 77 and weights with 9, so any byte
// Compose fails to write shows up.
struct Tiny {
    static constexpr int W = 4, H = 2, N = W * H;
    std::vector<std::uint8_t> source = std::vector<std::uint8_t>(N * 3, 100);
    std::vector<std::uint8_t> display = std::vector<std::uint8_t>(N * 3, 77);
    std::vector<float> weight = std::vector<float>(N, 9.0f);
    // Lower layer covers pixels 0..3 (row 0), upper layer pixels 2..5.
    std::vector<std::uint8_t> lower = {255, 255, 255, 255, 0, 0, 0, 0};
    std::vector<std::uint8_t> upper = {0, 0, 255, 255, 255, 255, 0, 0};
    // Lower layer is red 200, upper blue 51; the expected pixels show their other channels
    // counting as 0.
    std::vector<SurfaceLayer> Layers() const
    {
        SurfaceLayer a;
        a.maskBytes = lower.data();
        a.red = 200;
        SurfaceLayer b;
        b.maskBytes = upper.data();
        b.blue = 51;
        return {a, b};
    }
    // The three display bytes of pixel i, in buffer order.
    std::vector<int> Pixel(int i) const { return {display[3 * i], display[3 * i + 1], display[3 * i + 2]}; }
};

}

TEST(FrameComposer, OverlayUpperLayerWinsAtHalfAlpha)
{
    Tiny t;
    FrameComposer c(Tiny::W, Tiny::H);
    c.Compose(t.display.data(), t.source.data(), t.weight.data(), t.Layers(), DISPLAY_MASK_OVERLAY, 0.5f, true,
              0, Tiny::N);
    // (int)(100 * 0.5 + colour * 0.5)
    EXPECT_EQ(t.Pixel(0), (std::vector<int>{150, 50, 50}));
    EXPECT_EQ(t.Pixel(1), (std::vector<int>{150, 50, 50}));
    // Pixel 2 lies in both masks and takes the upper layer's blue: 100 × 0.5 + 51 × 0.5 = 75.5,
    // truncated to 75.
    EXPECT_EQ(t.Pixel(2), (std::vector<int>{50, 50, 75}));
    EXPECT_EQ(t.Pixel(5), (std::vector<int>{50, 50, 75}));
    // Pixels 6 and 7 lie in no mask and get the source bytes unchanged, replacing the 77s.
    EXPECT_EQ(t.Pixel(6), (std::vector<int>{100, 100, 100}));
    EXPECT_EQ(t.Pixel(7), (std::vector<int>{100, 100, 100}));
    // Compose writes the weight it used per pixel, 0.5 under a mask and 0 elsewhere, replacing the
    // 9s.
    EXPECT_FLOAT_EQ(t.weight[3], 0.5f);
    EXPECT_FLOAT_EQ(t.weight[7], 0.0f);
}

TEST(FrameComposer, FocusTintsOutsideAndRangeLimitsWork)
{
    Tiny t;
    FrameComposer c(Tiny::W, Tiny::H);
    std::vector<SurfaceLayer> selected = {t.Layers()[1]};
    // Focus mode with only the upper layer, over pixels 1 to 6 since the end 7 is exclusive.
    c.Compose(t.display.data(), t.source.data(), t.weight.data(), selected, DISPLAY_FOCUS, 0.5f, true, 1, 7);
    EXPECT_EQ(t.Pixel(0), (std::vector<int>{0, 0, 0}));      // outside the range: black
    EXPECT_EQ(t.Pixel(1), (std::vector<int>{50, 50, 75}));   // outside the mask: tinted
    // Inside the selected mask the source shows plain, 100 in each channel.
    EXPECT_EQ(t.Pixel(2), (std::vector<int>{100, 100, 100}));
    EXPECT_EQ(t.Pixel(6), (std::vector<int>{50, 50, 75}));
    // Pixel 7 is the exclusive end, so it is blacked out like pixel 0.
    EXPECT_EQ(t.Pixel(7), (std::vector<int>{0, 0, 0}));
}

TEST(FrameComposer, SurfacesOffPlainAndRowBounds)
{
    Tiny t;
    FrameComposer c(Tiny::W, Tiny::H);
    // With surfaces off, every pixel in range is a plain copy of the source whatever the layers
    // hold.
    c.Compose(t.display.data(), t.source.data(), t.weight.data(), t.Layers(), DISPLAY_MASK_OVERLAY, 0.5f, false,
              0, Tiny::N);
    for (int i = 0; i < Tiny::N; ++i)
        EXPECT_EQ(t.Pixel(i), (std::vector<int>{100, 100, 100})) << i;

    // A row bound that excludes the mask's rows tints nothing there.
    std::vector<SurfaceLayer> layers = t.Layers();
    // Limiting the upper layer to row 1 leaves pixels 2 and 3 of row 0 to the lower layer, and at
    // alpha 1.0 the colours show unblended: red 200 there, blue 51 at pixel 5.
    layers[1].rowFirst = 1;
    layers[1].rowLast = 1;
    c.Compose(t.display.data(), t.source.data(), t.weight.data(), layers, DISPLAY_MASK_OVERLAY, 1.0f, true, 0,
              Tiny::N);
    EXPECT_EQ(t.Pixel(2), (std::vector<int>{200, 0, 0}));
    EXPECT_EQ(t.Pixel(5), (std::vector<int>{0, 0, 51}));

    // Out-of-frame ranges are clipped, never read or written past the buffers.
    std::fill(t.display.begin(), t.display.end(), 1);
    // The range -10 to 1000 is clipped to the frame's 8 pixels, so pixel 7, the last one, is still
    // copied.
    c.CopyPlain(t.display.data(), t.source.data(), -10, 1000);
    EXPECT_EQ(t.Pixel(7), (std::vector<int>{100, 100, 100}));
}

// Weights change from pixel to pixel in any pattern; the blend reads them in runs.
TEST(FrameComposer, BlendFollowsEveryPixelsWeight)
{
    // Weights include negative zero, 0 and 1 at the extremes and runs of equal values, so the run
    // reading meets each kind of boundary.
    const std::vector<float> weight = {0.5f, 0, -0.0f, 0.25f, 0.25f, 0.25f, 0.5f, 0, 1, 1, 0.25f, 0, 0, 0.75f, 0.75f};
    const int n = static_cast<int>(weight.size());
    std::vector<std::uint8_t> source(3 * n), tint(3 * n);
    for (int k = 0; k < 3 * n; ++k) {
        // Bytes wrap through the uint8 cast, giving source and tint bytes varied values.
        source[k] = static_cast<std::uint8_t>(17 + 13 * k);
        tint[k] = static_cast<std::uint8_t>(250 - 11 * k);
    }
    FrameComposer c(n, 1);
    // Ranges cover the whole row, both ends trimmed, a single pixel and a run in the middle.
    for (const auto& [start, end] : std::vector<std::pair<int, int>>{{0, n}, {1, n - 1}, {2, 3}, {3, 10}}) {
        // The display starts as the tint, so the blend reads its tint from the bytes it
        // overwrites.
        std::vector<std::uint8_t> display = tint;
        c.Blend(display.data(), source.data(), weight.data(), start, end);
        for (int i = 0; i < n; ++i)
            for (int k = 3 * i; k < 3 * i + 3; ++k) {
                const bool inRange = i >= start && i < end;
                // Inside the range each byte is source × (1 − w) + tint × w truncated to int;
                // outside it the tint stays.
                const int expected = inRange ? static_cast<int>(source[k] * (1 - weight[i]) + tint[k] * weight[i])
                                             : tint[k];
                EXPECT_EQ(display[k], expected) << "range " << start << ".." << end << ", byte " << k;
            }
    }
}

// --- Loading a frame's masks ------------------------------------------------------------

namespace {

// Layers missing from the locked or hidden map count as locked and hidden; a frame without an
// entry leaves out untouched.
struct FakeModel : FrameMaskSource {
    std::map<int, std::vector<FrameMaskEntry>> frames;
    std::map<int, bool> locked, hidden;
    void GetFrameMasks(int frame, std::vector<FrameMaskEntry>& out) override
    {
        auto it = frames.find(frame);
        if (it != frames.end())
            out = it->second;
    }
    bool IsLayerLocked(int id) const override
    {
        auto it = locked.find(id);
        return it == locked.end() ? true : it->second;
    }
    bool IsLayerHidden(int id) const override
    {
        auto it = hidden.find(id);
        return it == hidden.end() ? true : it->second;
    }
};

// VertexList's frame size and painting flag are static, so SetUp resets them for each test; lists
// owns the vertex lists so the pointers handed to the fake model stay valid.
struct MaskFixture : testing::Test {
    static constexpr int W = 20, H = 10;
    LayerBufferSet buffers{W, H};
    std::vector<std::unique_ptr<VertexList>> lists;
    FakeModel model;

    void SetUp() override
    {
        VertexList::frameWidth = W;
        VertexList::frameHeight = H;
        VertexList::painting = false;
    }
    // Four corners in order, with every vertex selected so the test can see which layers lose
    // their selection.
    VertexList* Square(int id, float x0, float y0, float x1, float y1)
    {
        LayerBuffer* b = buffers.Add(id);
        auto v = std::make_unique<VertexList>(id, b);
        v->Append(x0, y0);
        v->Append(x1, y0);
        v->Append(x1, y1);
        v->Append(x0, y1);
        v->SelectAllVertices();
        lists.push_back(std::move(v));
        return lists.back().get();
    }
    // Records the flags the fake model reports for layer id.
    void Layer(int id, bool isLocked, bool isHidden)
    {
        model.locked[id] = isLocked;
        model.hidden[id] = isHidden;
    }
};

}

TEST_F(MaskFixture, OrderColourSelectionAndFlags)
{
    VertexList* a = Square(1, 1, 1, 5, 5);
    VertexList* b = Square(2, 3, 3, 8, 8);
    VertexList* c = Square(3, 10, 1, 15, 5);
    Layer(1, false, false);
    Layer(2, true, false);
    Layer(3, false, true);
    // Each entry carries the list and a colour, applied to the list on loading, as b's 40 and 60
    // show.
    model.frames[4] = {{a, 10, 20, 30}, {b, 40, 50, 60}, {c, 70, 80, 90}};

    FrameMaskSet set;
    // With layer 2 selected Load returns true; the set keeps the model's entry order, and Selected
    // is the entry of the selected layer.
    EXPECT_TRUE(set.Load(model, 4, 2));
    ASSERT_EQ(set.Count(), 3);
    EXPECT_EQ(set[0], a);
    EXPECT_EQ(set[2], c);
    EXPECT_EQ(set.Selected(), b);
    int r, g, bl;
    b->GetColour(r, g, bl);
    EXPECT_EQ(r, 40);
    EXPECT_EQ(bl, 60);
    // Locked and hidden layers lose their vertex selection; a free layer keeps it.
    EXPECT_TRUE(a->IsSelected(0));
    EXPECT_FALSE(b->IsSelected(0));
    EXPECT_FALSE(c->IsSelected(0));
    // Load copies the model's locked and hidden answers onto each vertex list.
    EXPECT_TRUE(b->locked);
    EXPECT_TRUE(c->hidden);
    // Visible masks are filled, the hidden one is not.
    EXPECT_EQ(a->buffer->maskBytes[3 * W + 3], 255);
    EXPECT_EQ(b->buffer->maskBytes[5 * W + 5], 255);
    EXPECT_EQ(c->buffer->maskBytes[3 * W + 12], 0);

    // Selected id -1 makes Load return false with no selection; frame 5 has no entry, yet id 2
    // still returns true with no masks and no selection.
    EXPECT_FALSE(set.Load(model, 4, -1));
    EXPECT_EQ(set.Selected(), nullptr);
    EXPECT_TRUE(set.Load(model, 5, 2));
    EXPECT_EQ(set.Count(), 0);
    EXPECT_EQ(set.Selected(), nullptr);
}

TEST_F(MaskFixture, UnknownLayerCountsAsLockedAndHidden)
{
    // Id -1 is in neither of the fake model's maps, so their defaults apply and the list comes out
    // locked and hidden.
    VertexList* orphan = Square(-1, 1, 1, 4, 4);
    model.frames[0] = {{orphan, 1, 2, 3}};
    FrameMaskSet set;
    set.Load(model, 0, -1);
    ASSERT_EQ(set.Count(), 1);
    EXPECT_TRUE(orphan->locked);
    EXPECT_TRUE(orphan->hidden);
}

TEST_F(MaskFixture, UnhiddenLayerIsFilledFromItsOwnPolygonAtOnce)
{
    // One layer, two frames with different masks sharing the layer's bitmap.
    VertexList* onFrame0 = Square(1, 1, 1, 4, 4);
    VertexList* onFrame1 = Square(1, 12, 2, 18, 8);
    model.frames[0] = {{onFrame0, 1, 1, 1}};
    model.frames[1] = {{onFrame1, 1, 1, 1}};
    Layer(1, false, false);
    FrameMaskSet set;
    set.Load(model, 0, 1);
    // Pixel (2, 2) lies in frame 0's square 1..4.
    EXPECT_EQ(onFrame0->buffer->maskBytes[2 * W + 2], 255);

    // Hide, move to frame 1 (its bitmap keeps frame 0's mask), then show again.
    Layer(1, false, true);
    // While hidden the layer is not filled, so its bitmap keeps frame 0's fill.
    set.Load(model, 1, 1);
    Layer(1, false, false);
    // Showing the layer again on the same frame must refill from frame 1's polygon: (15, 5) inside
    // 12..18 is set and (2, 2) from frame 0 is cleared.
    set.Load(model, 1, 1);
    const auto& bytes = onFrame1->buffer->maskBytes;
    EXPECT_EQ(bytes[5 * W + 15], 255);
    EXPECT_EQ(bytes[2 * W + 2], 0) << "the bitmap still shows another frame's mask";
}

TEST_F(MaskFixture, EveryLayersMaskIsLoadedHoweverManyLayers)
{
    // More layers than a fixed list of 128 would hold: the deepest ones count too.
    constexpr int kLayers = 133;
    std::vector<FrameMaskEntry> entries;
    for (int id = 0; id < kLayers; ++id) {
        // Hidden layers skip filling, so only order and selection are under test.
        Layer(id, false, true);  // hidden: no filling needed
        entries.push_back({Square(id, 1, 1, 3, 3), 0, 0, 0});
    }
    model.frames[2] = entries;
    FrameMaskSet set;
    // The selection is checked at both ends, the first and the 133rd layer.
    for (int selected : {0, kLayers - 1}) {
        set.Load(model, 2, selected);
        ASSERT_EQ(set.Count(), kLayers);
        EXPECT_EQ(set[0]->GetObjectId(), 0);
        EXPECT_EQ(set[kLayers - 1]->GetObjectId(), kLayers - 1);
        ASSERT_NE(set.Selected(), nullptr);
        EXPECT_EQ(set.Selected()->GetObjectId(), selected);
        // FindLayer by id returns the same pointer as Selected.
        EXPECT_EQ(set.FindLayer(selected), set.Selected());
    }
}

// The paint works only where each layer's bitmap can be set; what it shows must be what a
// composition of freshly filled bitmaps over the whole frame shows.
TEST_F(MaskFixture, ComposedFrameMatchesAWholeFrameComposition)
{
    // Unlike Square, these lists get no selected vertices.
    auto polygon = [&](int id, std::vector<float> xy) {
        auto v = std::make_unique<VertexList>(id, buffers.Add(id));
        for (std::size_t k = 0; k + 1 < xy.size(); k += 2)
            v->Append(xy[k], xy[k + 1]);
        lists.push_back(std::move(v));
        return lists.back().get();
    };
    // Frame 1: a large mask on layer 1. Frame 2: layer 1 small, layer 2 over it, layer 3
    // partly outside the frame, layer 4 hidden.
    VertexList* large = polygon(1, {0, 0, 19, 1, 18, 9, 1, 8});
    // small reuses layer 1's bitmap after large filled it on frame 1, so loading frame 2 must
    // replace that fill.
    VertexList* small = polygon(1, {12, 2, 17, 2, 17, 6, 12, 6});
    VertexList* over = polygon(2, {10, 4, 15, 1, 16, 8});
    // outside has vertices at negative coordinates and at y 14, beyond the 10 rows, so its fill is
    // clipped.
    VertexList* outside = polygon(3, {-6, -3, 4, 2, 3, 14, -2, 9});
    VertexList* hidden = polygon(4, {5, 5, 9, 5, 9, 9});
    for (int id = 1; id <= 4; ++id)
        Layer(id, false, id == 4);
    model.frames[1] = {{large, 200, 10, 10}};
    model.frames[2] = {{small, 200, 10, 10}, {over, 10, 200, 10}, {outside, 10, 10, 200}, {hidden, 90, 90, 90}};
    // hidden, on layer 4, is left out of the reference composition.
    const std::vector<VertexList*> shown = {small, over, outside};

    std::vector<std::uint8_t> source(W * H * 3);
    // A varied source, i × 37 mod 251, so a swapped or shifted pixel changes the result.
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<std::uint8_t>(i * 37 % 251);
    std::vector<float> weight(W * H, 0.0f);
    std::vector<std::uint8_t> display(W * H * 3);
    std::vector<SurfaceLayer> surfaces;
    FrameComposer composer(W, H);
    FrameMaskSet set;
    // Loading frame 1 first leaves layer 1's bitmap holding the large mask.
    set.Load(model, 1, 1);
    CollectSurfaces(set, set.Selected(), DISPLAY_MASK_OVERLAY, true, W, H, surfaces);
    // A brush stroke across the frame on layer 2 while frame 1 is shown.
    over->PaintStroke(3, 19, 9);

    // The reference fill: the polygon's rounded vertices filled with OpenCV on a zeroed bitmap.
    auto freshMask = [&](const VertexList* v) {
        cv::Mat m = cv::Mat::zeros(H, W, CV_8UC1);
        std::vector<cv::Point> pts;
        for (const Vertex& p : *v)
            pts.emplace_back(RoundCoordinate(p.x), RoundCoordinate(p.y));
        cv::fillPoly(m, std::vector<std::vector<cv::Point>>{pts}, cv::Scalar(255));
        return m;
    };
    // The ranges cut at row boundaries and mid-row, 2 × 20 + 7 = 47 to 6 × 20 + 13 = 133, the
    // first three rows, the last row, and a focus on layer 2.
    struct Case {
        const char* name;
        int mode;
        int selected;
        int start, end;
    } cases[] = {
        {"whole frame", DISPLAY_MASK_OVERLAY, 1, 0, W * H},
        {"range cut inside rows", DISPLAY_MASK_OVERLAY, 1, 2 * W + 7, 6 * W + 13},
        {"range above the lower rows", DISPLAY_MASK_OVERLAY, 1, 0, 3 * W},
        {"range below every mask", DISPLAY_MASK_OVERLAY, 1, 9 * W, W * H},
        {"focus", DISPLAY_FOCUS, 2, W + 3, 8 * W},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case reloads frame 2 with its selected layer and rebuilds the surfaces; the display
        // buffer is reused across cases, so Compose must write every byte.
        set.Load(model, 2, c.selected);
        CollectSurfaces(set, set.Selected(), c.mode, true, W, H, surfaces);
        composer.Compose(display.data(), source.data(), weight.data(), surfaces, c.mode, 0.5f, true, c.start,
                         c.end);

        // Expected bytes outside the range stay 0, so the composition must black them out.
        std::vector<std::uint8_t> expected(W * H * 3, 0);
        std::vector<float> w(W * H, 0.0f);
        for (const VertexList* v : shown) {
            const cv::Mat m = freshMask(v);
            // The bitmap kept for the tools: the fill of this frame's polygon, nothing else.
            ASSERT_EQ(cv::countNonZero(m != cv::Mat(H, W, CV_8UC1, v->buffer->maskBytes.data())), 0);
            // The paint canvas must hold the same fill, so the stroke made on frame 1 is gone
            // after reloading.
            ASSERT_EQ(cv::countNonZero(m != v->buffer->paintCanvas), 0);
            // In focus mode only the selected layer tints.
            if (c.mode == DISPLAY_FOCUS && v->GetObjectId() != c.selected)
                continue;
            for (int i = c.start; i < c.end; ++i) {
                const bool inside = m.data[i] == 255;
                // Overlay tints pixels inside a mask and focus those outside; later entries
                // overwrite earlier ones, so the last shown layer wins where masks overlap.
                if (inside == (c.mode == DISPLAY_MASK_OVERLAY)) {
                    expected[3 * i] = static_cast<std::uint8_t>(v->red);
                    expected[3 * i + 1] = static_cast<std::uint8_t>(v->green);
                    expected[3 * i + 2] = static_cast<std::uint8_t>(v->blue);
                    w[i] = 0.5f;
                }
            }
        }
        for (int i = c.start; i < c.end; ++i)
            for (int k = 3 * i; k < 3 * i + 3; ++k)
                expected[k] = static_cast<std::uint8_t>(static_cast<int>(source[k] * (1 - w[i]) + expected[k] * w[i]));
        // Whole-buffer equality, bytes outside the range included.
        EXPECT_TRUE(display == expected);
    }
}

// --- Thumbnail and imported masks -------------------------------------------------------

TEST(Thumbnail, FitAndPlacement)
{
    struct Case {
        int w, h, tw, th;
    };
    const Case sizes[] = {{100, 50, 100, 50}, {460, 230, 230, 115}, {230, 460, 115, 230},
                          {230, 230, 230, 230}, {5000, 2, 230, 1}, {1, 3000, 1, 230}};
    for (const Case& c : sizes) {
        // Boxes fit within 230 on the longer side keeping the aspect ratio; smaller ones keep
        // their size, and a side that would shrink below one pixel stays at 1, as 5000 x 2 to 230
        // x 1 shows.
        const cv::Size s = ThumbnailTargetSize(c.w, c.h);
        EXPECT_EQ(s.width, c.tw) << c.w << "x" << c.h;
        EXPECT_EQ(s.height, c.th) << c.w << "x" << c.h;
    }

    const int W = 600, H = 400;
    std::vector<std::uint8_t> frame(W * H * 3, 0);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            frame[3 * (y * W + x)] = 200;  // red everywhere
    // A 100 x 50 box is placed unscaled at (65, 90) on the background.
    auto small = MakeThumbnail(frame.data(), W, H, BoundingBox{10, 10, 59, 109}, 1, 2, 3);
    ASSERT_TRUE(small);
    // Byte address of thumbnail pixel (x, y) on the kThumbSide square.
    auto px = [&](const std::uint8_t* t, int x, int y) { return t + 3 * (y * kThumbSide + x); };
    // Outside the placed box the thumbnail holds the last three arguments as background: blue 3 at
    // (64, 100), red 1 at (165, 139).
    EXPECT_EQ(px(small.get(), 64, 100)[2], 3);
    EXPECT_EQ(px(small.get(), 65, 90)[0], 200);
    // (164, 139) is the box's last column and row: 65 + 100 − 1 and 90 + 50 − 1.
    EXPECT_EQ(px(small.get(), 164, 139)[0], 200);
    EXPECT_EQ(px(small.get(), 165, 139)[0], 1);
    // A 460 x 230 box becomes 230 x 115 at (0, 57).
    auto wide = MakeThumbnail(frame.data(), W, H, BoundingBox{0, 0, 229, 459}, 1, 2, 3);
    ASSERT_TRUE(wide);
    // The scaled box's first row is 57 and its last 57 + 115 − 1 = 171.
    EXPECT_EQ(px(wide.get(), 0, 56)[0], 1);
    EXPECT_EQ(px(wide.get(), 0, 57)[0], 200);
    EXPECT_EQ(px(wide.get(), 229, 171)[0], 200);
    EXPECT_EQ(px(wide.get(), 229, 172)[0], 1);
    // A box hanging over the frame edge is clipped; one wholly outside gives nothing.
    EXPECT_TRUE(MakeThumbnail(frame.data(), W, H, BoundingBox{-50, -50, 20, 20}, 0, 0, 0));
    EXPECT_FALSE(MakeThumbnail(frame.data(), W, H, BoundingBox{W, 0, 10, W + 10}, 0, 0, 0));
    EXPECT_FALSE(MakeThumbnail(frame.data(), W, H, BoundingBox{-30, 0, 10, -1}, 0, 0, 0));
    // A thin sliver scaled down keeps a row instead of failing.
    EXPECT_TRUE(MakeThumbnail(frame.data(), W, H, BoundingBox{0, 5, 5, 599}, 0, 0, 0));
}

TEST(ImportedMask, ScaledDrawingAtTopLeftThresholded)
{
    // A 1920 x 1080 white page with a black square, into a 960 x 540 frame: scaled by
    // 1/2 to 950 x 530 at the top-left corner.
    cv::Mat page(1080, 1920, CV_8UC3, cv::Scalar(255, 255, 255));
    page(cv::Rect(800, 400, 200, 200)).setTo(cv::Scalar(0, 0, 0));
    // Black drawing becomes 255 and white 0 in a frame-sized mask of one byte per pixel.
    const auto mask = ImportedMaskBytes(page, 960, 540);
    ASSERT_EQ(mask.size(), 960u * 540u);
    auto at = [&](int x, int y) { return mask[static_cast<std::size_t>(y) * 960 + x]; };
    EXPECT_EQ(at(450, 250), 255);  // inside the square, scaled by 1/2 (about 396..494)
    EXPECT_EQ(at(10, 10), 0);
    EXPECT_EQ(at(955, 535), 0);    // the white border beyond 950 x 530

    // A small drawing keeps its size.
    cv::Mat smallPage(10, 10, CV_8UC3, cv::Scalar(0, 0, 0));
    const auto small = ImportedMaskBytes(smallPage, 40, 40);
    // The 10 x 10 black drawing covers pixels 0..9 at the top-left and nothing from 10 on.
    EXPECT_EQ(small[9 * 40 + 9], 255);
    EXPECT_EQ(small[10 * 40 + 10], 0);

    // A picture one pixel high and wider than the frame would scale to a zero height.
    cv::Mat sliver(1, 4000, CV_8UC3, cv::Scalar(0, 0, 0));
    const auto thin = ImportedMaskBytes(sliver, 40, 40);
    ASSERT_EQ(thin.size(), 1600u);
    // At least one row is kept, so the first pixel is still set.
    EXPECT_EQ(thin[0], 255);
    // An empty picture yields an empty vector rather than a blank mask.
    EXPECT_TRUE(ImportedMaskBytes(cv::Mat(), 40, 40).empty());
}

// --- Strip, sliders, small helpers ----------------------------------------------------

TEST(ControlGeometry, StripMapping)
{
    struct Case {
        int x, width, scale, first, frame;
    };
    const Case clicks[] = {{125, 500, 1000, 0, 250}, {499, 500, 1000, 0, 998}, {0, 500, 1000, 0, 0},
                           {250, 500, 1, 0, 0},       {499, 500, 1, 0, 0},     {100, 500, 1000, 20, 220}};
    for (const Case& c : clicks)
        EXPECT_EQ(StripXToFrame(c.x, c.width, c.scale, c.first), c.frame) << c.x;
    EXPECT_EQ(StripFrameToX(250, 500, 1000, 0), 125);
    // A zero width returns first without dividing.
    EXPECT_EQ(StripXToFrame(10, 0, 1000, 0), 0);

    // Cursor frame 250 maps to x 125 and the band of frames 100..500 to left 50, width 200.
    const StripLayout wide = ComputeStripLayout(500, 1000, 0, 250, 100, 500);
    EXPECT_EQ(wide.cursorX, 125);
    EXPECT_EQ(wide.bandLeft, 50);
    EXPECT_EQ(wide.bandWidth, 200);
    // A narrow band is drawn 7 pixels wide; the mapping keeps spanning the whole video.
    const StripLayout narrow = ComputeStripLayout(500, 10000, 0, 5000, 5000, 5010);
    EXPECT_EQ(narrow.bandWidth, 7);
    EXPECT_EQ(narrow.cursorX, 250);
    // The widened band still covers the cursor's column 250.
    EXPECT_LE(narrow.bandLeft, 250);
    EXPECT_GE(narrow.bandLeft + narrow.bandWidth, 251);
    EXPECT_EQ(StripXToFrame(250, 500, 10000, 0), 5000);
    const StripLayout atEnd = ComputeStripLayout(500, 10000, 0, 9999, 9995, 9999);
    // At the end the band is pulled in so its right edge meets the width 500; at the start it
    // begins at 0 with the minimum width.
    EXPECT_EQ(atEnd.bandLeft + atEnd.bandWidth, 500);
    const StripLayout atStart = ComputeStripLayout(500, 10000, 0, 0, 0, 3);
    EXPECT_EQ(atStart.bandLeft, 0);
    EXPECT_EQ(atStart.bandWidth, 7);
}

TEST(ControlGeometry, SliderThumbsAndChoiceStops)
{
    // The thumb runs from 13 to width − 13: value 53 of 0..53 gives 150 − 13 = 137, and 50 of
    // 0..100 gives 13 + 124 / 2 = 75.
    EXPECT_EQ(SliderThumbX(150, 0, 0, 53), 13);
    EXPECT_EQ(SliderThumbX(150, 53, 0, 53), 137);
    EXPECT_EQ(SliderThumbX(150, 50, 0, 100), 75);
    EXPECT_EQ(SliderThumbX(150, 5, 5, 5), 13);  // collapsed range: no division by zero
    const int w = 220;
    // Stops spread evenly from 13 to w − 13, rounded to nearest.
    EXPECT_EQ(ChoiceStopX(0, 4, w), 13);
    EXPECT_EQ(ChoiceStopX(1, 4, w), static_cast<int>(13 + (w - 26) / 3.0 + 0.5));
    EXPECT_EQ(ChoiceStopX(2, 4, w), static_cast<int>(13 + 2 * (w - 26) / 3.0 + 0.5));
    EXPECT_EQ(ChoiceStopX(3, 4, w), w - 13);
    // Label left is centre minus half the label width, clamped to 0..width − label width: 13 − 30
    // gives 0, 207 − 30 = 177 gives 160, 100 − 30 = 70; a label wider than the control starts at
    // 0.
    EXPECT_EQ(ChoiceLabelLeft(13, 60, 220), 0);
    EXPECT_EQ(ChoiceLabelLeft(207, 60, 220), 160);
    EXPECT_EQ(ChoiceLabelLeft(100, 60, 220), 70);
    EXPECT_EQ(ChoiceLabelLeft(100, 300, 220), 0);
    // The band covers y 10 through 24.
    EXPECT_FALSE(InSliderBand(9));
    EXPECT_TRUE(InSliderBand(10));
    EXPECT_TRUE(InSliderBand(24));
    EXPECT_FALSE(InSliderBand(25));
}

TEST(PlayerState, DefaultsPathsAndAngles)
{
    const PlayerSettings s;
    EXPECT_TRUE(s.surfaceOn);
    EXPECT_TRUE(s.contourOn);
    EXPECT_FALSE(s.vertexOn);
    EXPECT_FALSE(s.zoomOn);
    EXPECT_EQ(s.currentTool, TOOL_BRUSH);
    EXPECT_EQ(s.vertexRadius, 3);
    EXPECT_EQ(s.vertexHotRadius, 20);
    EXPECT_EQ(s.wandSensitivity, 30);
    EXPECT_EQ(s.scissorsRadius, 10);
    // ToolFlags is idle only with no flag set; one busy flag such as wandFilling breaks it.
    EXPECT_TRUE(ToolFlags().Idle());
    ToolFlags busy;
    busy.wandFilling = true;
    EXPECT_FALSE(busy.Idle());

    // The extension follows the last dot of the file name with its case kept; dots in directories
    // are ignored, and a name without one gives an empty string.
    EXPECT_EQ(MediaExtension("/a/b.c/clip.MP4"), "MP4");
    EXPECT_EQ(MediaExtension("noext"), "");
    // The base path drops the extension and its dot; without an extension it is empty rather than
    // the name.
    EXPECT_EQ(MediaBasePath("/a/b.c/clip.mp4"), "/a/b.c/clip");
    EXPECT_EQ(MediaBasePath("noext"), "");

    // The shown angle is the negated radian angle in degrees, wrapped into 0..360: π/2 gives 270,
    // −π/2 gives 90, −5π gives 900 and so 180.
    EXPECT_NEAR(ShownRotationDegrees(M_PI / 2), 270.0, 1e-9);
    EXPECT_NEAR(ShownRotationDegrees(-M_PI / 2), 90.0, 1e-9);
    EXPECT_NEAR(ShownRotationDegrees(-5 * M_PI), 180.0, 1e-9);
    EXPECT_EQ(ShownRotationDegrees(0), 0.0);
}

// --- The layer model as the canvas reads it -----------------------------------------------

#include "model/VOManager.h"
#include "player/ModelMaskSource.h"

TEST(ModelMaskSource, KeyAndInterpolatedMasksInDepthOrder)
{
    const int W = 64, H = 48;
    VertexList::frameWidth = W;
    VertexList::frameHeight = H;
    VertexList::painting = false;
    LayerBufferSet buffers(W, H);
    VOManager model(25.0f, 10, W, H, &buffers);
    // Layer 1 is added before layer 2, yet the set later lists layer 2 first.
    VO* top = model.AddLayer(1, 0, false);
    VO* bottom = model.AddLayer(2, 1, false);
    ASSERT_TRUE(top && bottom);
    top->red = 250;
    bottom->blue = 240;
    auto square = [&](int id, float x0, float y0, float side) {
        auto* v = new VertexList(id, buffers.Add(id));
        v->Append(x0, y0);
        v->Append(x0 + side, y0);
        v->Append(x0 + side, y0 + side);
        v->Append(x0, y0 + side);
        return v;
    };
    // Key masks on frames 0 and 4, ten wide at x 2 and x 42.
    ASSERT_TRUE(model.AddKeyMask(1, 0, square(1, 2, 2, 10), false));
    ASSERT_TRUE(model.AddKeyMask(1, 4, square(1, 42, 2, 10), false));
    // Frame 2's mask on layer 1 comes from this interpolation, half-way at about x 22.
    ASSERT_TRUE(model.Interpolate(1, 2, 0, 4));
    // Layer 2 has a key mask on frame 2 itself, so both layers give one entry there.
    ASSERT_TRUE(model.AddKeyMask(2, 2, square(2, 20, 30, 8), false));

    ModelMaskSource source(&model);
    FrameMaskSet set;
    set.Load(source, 2, 1);
    ASSERT_EQ(set.Count(), 2);
    EXPECT_EQ(set[0]->GetObjectId(), 2);  // the deeper layer is drawn first
    EXPECT_EQ(set[1]->GetObjectId(), 1);
    EXPECT_EQ(set.Selected(), set[1]);
    int r, g, b;
    // The colour comes from the layer, top's red 250.
    set[1]->GetColour(r, g, b);
    EXPECT_EQ(r, 250);
    // The interpolated mask sits half-way and its bitmap is filled for this frame.
    const BoundingBox box = set[1]->GetBoundingBox();
    EXPECT_NEAR(box.xMin, 22, 2);
    // Pixel (27, 7) lies in the interpolated square 22..32 and (5, 7) in frame 0's square, which
    // must not remain.
    EXPECT_EQ(set[1]->buffer->maskBytes[7 * W + 27], 255);
    EXPECT_EQ(set[1]->buffer->maskBytes[7 * W + 5], 0);

    top->locked = true;
    bottom->hidden = true;
    // Locked and hidden flags are read from the layers again on each Load.
    set.Load(source, 2, 2);
    EXPECT_TRUE(set[1]->locked);
    EXPECT_TRUE(set[0]->hidden);
    // Ids the model does not know count as locked and hidden, as with the fake model.
    EXPECT_TRUE(source.IsLayerLocked(-1));
    EXPECT_TRUE(source.IsLayerHidden(99));
}
