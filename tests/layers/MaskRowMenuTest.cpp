// The entries of the mask rows' context menu and their enabled states.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layers/MaskRowMenu.h"
#include "resources/MenuIds.h"

using namespace ombrelix;

namespace {

// "id+" enabled, "id-" disabled, "|" a separator.
std::string Describe(const std::vector<MaskRowMenuEntry>& entries)
{
    // Builds a space-separated string with each entry's id and a "+" or "-", and "|" for any
    // negative id, so a menu can be compared as one string.
    std::string out;
    for (const MaskRowMenuEntry& e : entries) {
        if (!out.empty())
            out += ' ';
        out += e.id < 0 ? "|" : std::to_string(e.id) + (e.enabled ? "+" : "-");
    }
    return out;
}

// The menu for each cell: entry 10 always comes first and enabled. A locked cell offers only that
// entry. A cell inside a range gets a shorter menu whose entries 4 and 6 replace 101, 103, 104 and
// 8.
TEST(MaskRowMenu, EntriesForTheCellUnderTheMouse)
{
    struct Case {
        const char* what;
        MaskCellState cell;
        const char* entries;
    };
    const Case cases[] = {
        {"no mask", {false, false, false, false}, "10+ | 101- 102+ 103+ 104- 8-"},
        {"key mask", {false, false, true, false}, "10+ | 101+ 102- 103- 104- 8+"},
        {"interpolated", {false, false, true, true, true}, "10+ | 101+ 102- 103- 104+ 8-"},
        // Removing an interpolation acts on interpolated masks only, so a span's key offers it not.
        {"span start or end", {false, false, true, true, false}, "10+ | 101+ 102- 103- 104- 8-"},
        {"inside a range", {false, true, true, true}, "10+ | 4- 102+ 6+"},
        {"inside a range without masks", {false, true, false, false}, "10+ | 4- 102+ 6+"},
        {"locked", {true, false, true, false}, "10+"},
        {"locked inside a range", {true, true, false, false}, "10+"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Describe(BuildMaskRowMenu(c.cell)), c.entries) << c.what;

    // The first entry's label follows the cell's first flag. A default cell ({}) has every flag
    // false and gives the same menu as "no mask".
    EXPECT_STREQ(BuildMaskRowMenu({true, false, false, false})[0].label, "Unlock layer");
    const auto open = BuildMaskRowMenu({});
    EXPECT_STREQ(open[0].label, "Lock layer");
    EXPECT_STREQ(open[2].label, "Copy mask \tCtrl-C");
    EXPECT_STREQ(open[6].label, "Delete mask");
    EXPECT_STREQ(BuildMaskRowMenu({false, true, false, false})[4].label, "Delete selected masks");
    // Id 8 is the last entry of the menus shown outside a range.
    EXPECT_EQ(menu::MaskDelete, 8);
}

// Inside only when the row is the selected row, the frame lies between the two ends in either
// order, and the ends differ, so that the range spans at least two frames. For example, frame 4
// with ends 6 and 4 is inside. A row of -1 never counts, even when the selected row is also -1.
TEST(MaskRowMenu, InsideTheFrameSelection)
{
    struct Case {
        int row, selectedRow, frame, first, last;
        bool inside;
    };
    const Case cases[] = {
        {1, 1, 5, 4, 6, true},
        {1, 1, 4, 6, 4, true},   // ends given in either order
        {1, 1, 6, 4, 6, true},
        {1, 1, 7, 4, 6, false},
        {1, 1, 3, 4, 6, false},
        {0, 1, 5, 4, 6, false},  // another row
        {1, 1, 5, 5, 5, false},  // one frame is not a range
        {1, 1, 4, 4, 5, true},   // two frames are
        {-1, -1, 5, 4, 6, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InsideFrameSelection(c.row, c.selectedRow, c.frame, c.first, c.last), c.inside)
            << c.row << " " << c.frame << " in " << c.first << ".." << c.last;
    }
}

}
