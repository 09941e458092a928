// The rules behind the export dialogs and commands: which choices open, how width and
// height follow each other, what OK accepts, the default range and the output names.
#include <string>

#include <gtest/gtest.h>

#include "export/ExportRules.h"

using namespace ombrelix;

TEST(ExportRules, ChoicesByMediaKindAndPreviousChoice)
{
    // Each case gives the media kind, the kind and render mode kept from the previous export, and
    // the choices the dialog should open with.
    struct Case {
        int sourceKind, previousKind, renderMode;
        ExportChoices expected;  // kind, video on, render, select, select on, only-masks on
    } cases[] = {
        {2, EXPORTKIND_VIDEO, 1, {EXPORTKIND_VIDEO, true, 1, 0, true, false}},
        {2, EXPORTKIND_IMAGES, 2, {EXPORTKIND_IMAGES, true, 2, 0, true, true}},
        {3, EXPORTKIND_VIDEO, 0, {EXPORTKIND_IMAGES, false, 0, 0, true, true}},
        {3, EXPORTKIND_IMAGES, 0, {EXPORTKIND_IMAGES, false, 0, 0, true, true}},
        {1, EXPORTKIND_VIDEO, 2, {EXPORTKIND_IMAGES, false, 2, 0, false, true}},
    };
    for (const Case& c : cases) {
        ExportSettings s;
        s.sourceKind = c.sourceKind;
        s.exportKind = c.previousKind;
        s.renderMode = c.renderMode;
        s.onlyFramesWithMasks = 1;  // never reopened: the box always starts on every frame
        const ExportChoices got = InitialChoices(s);
        // Names the failing case in the assertion output, since the loop runs every case through
        // the same assertions.
        const std::string label = "source " + std::to_string(c.sourceKind) + ", previous " +
                                  std::to_string(c.previousKind);
        EXPECT_EQ(got.exportKind, c.expected.exportKind) << label;
        EXPECT_EQ(got.videoEnabled, c.expected.videoEnabled) << label;
        EXPECT_EQ(got.renderMode, c.expected.renderMode) << label;
        EXPECT_EQ(got.select, c.expected.select) << label;
        EXPECT_EQ(got.selectEnabled, c.expected.selectEnabled) << label;
        EXPECT_EQ(got.onlyMasksEnabled, c.expected.onlyMasksEnabled) << label;
    }
}

TEST(ExportRules, ChoosingVideoTakesEveryFrame)
{
    // Choosing images and then only frames with masks, and then switching back to video, must
    // reset select to every frame and close the only-masks choice.
    ExportChoices c;
    ExportKindChanged(c, EXPORTKIND_IMAGES);
    c.select = 1;
    EXPECT_TRUE(c.onlyMasksEnabled);
    ExportKindChanged(c, EXPORTKIND_VIDEO);
    EXPECT_EQ(c.select, 0);
    EXPECT_FALSE(c.onlyMasksEnabled);
}

TEST(ExportRules, TypedSideGivesTheOtherInProportion)
{
    // Trace for 720x576: the aspect is 1.25, so a typed width of 100 gives (int)(80 + 0.5) = 80.
    // For 640x480 the limit is 4800, so 9999 is cut to it.
    struct Case {
        int sourceW, sourceH, typed;
        bool typedWidth;
        int expected;
    } cases[] = {
        {1920, 1080, 1280, true, 720},
        {1920, 1080, 720, false, 1280},
        {720, 576, 100, true, 80},     // (int)(100 / 1.25 + 0.5)
        {640, 480, 3, true, 2},        // 2.25 + 0.5
        {640, 480, 1, true, 1},        // never below 1
        {640, 480, 6400, true, 4800},  // at the range's end
        {640, 480, 9999, true, 4800},  // cut to the range
    };
    for (const Case& c : cases) {
        const float aspect = AspectRatio(c.sourceW, c.sourceH);
        // The limit passed is ten times the matching side of the source, which is where the
        // range's end in the cases comes from.
        const int got = c.typedWidth ? HeightForWidth(c.typed, aspect, 10 * c.sourceH)
                                     : WidthForHeight(c.typed, aspect, 10 * c.sourceW);
        EXPECT_EQ(got, c.expected) << c.sourceW << "x" << c.sourceH << " typed " << c.typed;
    }
}

TEST(ExportRules, OkAcceptsHalfTheSourceAndAnOrderedRange)
{
    // Width must reach half the source width under integer division and height half the source
    // height; 959 and 539 fall one short, and ten times the source is still accepted.
    EXPECT_FALSE(OutputSizeAccepted(959, 540, 1920, 1080));
    EXPECT_TRUE(OutputSizeAccepted(960, 540, 1920, 1080));
    EXPECT_TRUE(OutputSizeAccepted(960, 540, 1921, 1080));  // 1921 / 2 = 960
    EXPECT_FALSE(OutputSizeAccepted(960, 539, 1920, 1080));
    EXPECT_TRUE(OutputSizeAccepted(19200, 10800, 1920, 1080));

    // A range is accepted when 1 <= first <= last <= frames; a single frame at either end is
    // allowed.
    EXPECT_TRUE(RangeAccepted(1, 1, 10));
    EXPECT_TRUE(RangeAccepted(10, 10, 10));
    EXPECT_TRUE(RangeAccepted(2, 5, 10));
    EXPECT_FALSE(RangeAccepted(6, 5, 10));
    EXPECT_FALSE(RangeAccepted(0, 5, 10));
    EXPECT_FALSE(RangeAccepted(1, 11, 10));
}

TEST(ExportRules, AVideoIsWrittenAtEvenSizes)
{
    // Odd sides are rounded down to even, except that 1 goes up to 2 so no side becomes zero.
    struct Case {
        int width, height, writtenWidth, writtenHeight;
    } cases[] = {
        {360, 264, 360, 264}, {361, 265, 360, 264}, {361, 264, 360, 264},
        {1, 1, 2, 2},         {3, 2, 2, 2},         {1921, 1081, 1920, 1080},
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        // The return must be true exactly when either written side differs from the asked one.
        EXPECT_EQ(VideoSizeChanged(c.width, c.height, w, h), c.width != c.writtenWidth || c.height != c.writtenHeight)
            << c.width << " x " << c.height;
        EXPECT_EQ(w, c.writtenWidth) << c.width << " x " << c.height;
        EXPECT_EQ(h, c.writtenHeight) << c.width << " x " << c.height;
    }
}

TEST(ExportRules, DefaultRangeFromTheTimeLineSelection)
{
    struct Case {
        // The selection is zero-based and the range one-based: 10..20 becomes 11..21. An empty or
        // single-frame selection gives the whole media, 1..frames.
        int selFirst, selLast, frames, first, last;
    } cases[] = {
        {0, 0, 50, 1, 50},    // nothing selected
        {7, 7, 50, 1, 50},    // one frame: the whole media
        {10, 20, 50, 11, 21},
        {20, 10, 50, 11, 21}, // dragged backwards
    };
    for (const Case& c : cases) {
        int first = -1, last = -1;
        DefaultRange(c.selFirst, c.selLast, c.frames, first, last);
        EXPECT_EQ(first, c.first) << c.selFirst << ".." << c.selLast;
        EXPECT_EQ(last, c.last) << c.selFirst << ".." << c.selLast;
    }
}

TEST(ExportRules, OutputNamesStripOnlyTheFileExtension)
{
    // Only a dot after the last slash ends the base name, and a dot that starts the file name
    // (".hidden") is kept.
    struct Case {
        const char* path;
        const char* base;
    } cases[] = {
        {"/videos/clip.avi", "/videos/clip"},
        {"/my.dir/clip", "/my.dir/clip"},  // the dot of a folder is not an extension
        {"/my.dir/clip.mp4", "/my.dir/clip"},
        {"clip", "clip"},                  // no dot at all
        {"/v/a.b.png", "/v/a.b"},
        {"/v/.hidden", "/v/.hidden"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OutputBaseName(c.path), c.base) << c.path;

    // The name is the base name, then a suffix for the render mode, then the given extension,
    // which may be empty.
    EXPECT_EQ(DefaultExportName("/v/clip.avi", RENDERMODE_EFFECTS, ".avi"), "/v/clip_effects.avi");
    EXPECT_EQ(DefaultExportName("/v/clip.avi", RENDERMODE_OVERLAY, ".png"), "/v/clip_overlay.png");
    EXPECT_EQ(DefaultExportName("/v.x/clip", RENDERMODE_MASKS, ""), "/v.x/clip_masks");
}
