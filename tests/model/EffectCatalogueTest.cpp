/*
 * Checks the built-in effect catalogue in four parts. It covers the raw description text and its
 * parse into 25 records whose ids cover 0..24, and the row order of the effect list. It checks the
 * rule tying a group's value to the controls it holds, with a few record defaults. Last come the
 * helpers that read a leading integer and clamp a parameter value by its type.
 */
#include "model/EffectCatalogue.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace ombrelix;

TEST(EffectCatalogueTest, TextShape)
{
    const std::string& text = EffectDescriptions();
    EXPECT_EQ(text.size(), 3904u);
    EXPECT_EQ(std::count(text.begin(), text.end(), '|'), 1653);
    EXPECT_EQ(text.back(), '|');
    // rfind with a start position of 0 can only match at the very front, so this checks that the
    // text begins with this record.
    EXPECT_EQ(text.rfind("3|5|32|4|3|0|0|0|0|0|1|0|0|1|0|0|1|0|10|0|200|1|1|2|0|2|0|200|1|1|-1|5|0|0|0|0|0|", 0), 0u);

    const auto records = ParseEffectDescriptions(text);
    ASSERT_EQ(records.size(), 25u);
    std::size_t params = 0;
    std::vector<int> ids;
    for (const auto& r : records) {
        params += r.params.size();
        ids.push_back(r.id);
        ASSERT_FALSE(r.params.empty());
        EXPECT_LE(r.params.size(), 17u);
        EXPECT_EQ(r.params.back().type, PARAM_GROUP_END) << r.id;
    }
    EXPECT_EQ(params, 229u);
    // Sorting the ids and comparing each with its index proves that every id from 0 to 24 appears
    // exactly once, with no gap and no duplicate.
    std::sort(ids.begin(), ids.end());
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(ids[i], i);
}

TEST(EffectCatalogueTest, ListOrder)
{
    const int expected[25] = {3, 4, 6, 5, 8, 18, 19, 7, 9, 17, 24, 12, 13, 10, 22, 11, 23, 16, 20, 14, 21, 15, 1, 0, 2};
    for (int row = 0; row < 25; ++row)
        EXPECT_EQ(effectOrder()[row], expected[row]) << row;
    // Row 22 of the list is the text effect, and EffectRecords is indexed by the same row, as
    // records[22] shows below.
    EXPECT_EQ(effectOrder()[22], EFFECT_TEXT);
    EXPECT_STREQ(EFFECT_NAMES[EFFECT_NEON], "Neon");
    EXPECT_STREQ(EFFECT_NAMES[EFFECT_LOGO], "Logo / image");
    EXPECT_STREQ(EFFECT_PARAM_LABELS[63], "Base color");
}

// A group's value is the number of records up to its group end, less size labels.
TEST(EffectCatalogueTest, GroupCountsAndDefaults)
{
    // These are the expected parameter counts per list row, with group markers and size labels
    // included.
    const int paramCounts[25] = {5, 6, 9, 9, 6, 6, 6, 10, 9, 11, 11, 12, 6, 14, 9, 11, 11, 17, 9, 6, 10, 12, 10, 6, 8};
    const auto& records = EffectRecords();
    for (int row = 0; row < 25; ++row) {
        const auto& r = records[row];
        EXPECT_EQ(static_cast<int>(r.params.size()), paramCounts[row]) << row;
        for (std::size_t i = 0; i < r.params.size(); ++i) {
            if (r.params[i].type != PARAM_GROUP)
                continue;
            int controls = 0;
            std::size_t j = i + 1;
            for (; j < r.params.size() && r.params[j].type != PARAM_GROUP_END; ++j)
                if (r.params[j].type != PARAM_SIZE_LABEL)
                    ++controls;
            // A group with no group end before the record runs out fails here, instead of
            // comparing a count taken to the end of the record.
            ASSERT_LT(j, r.params.size());
            EXPECT_EQ(r.params[i].value, controls) << "row " << row << " param " << i;
        }
    }
    const auto& text = records[22];
    EXPECT_EQ(text.id, EFFECT_TEXT);
    // Text row: the group is at 0, params[8] is a size label and the last of the 10 params is the
    // end at 9, so the eight params 1..8 less one label give 7.
    EXPECT_EQ(text.params[0].value, 7);
    EXPECT_EQ(text.params[1].text, "Abc");
    EXPECT_EQ(text.params[2].text, "0;-37;0;0;0;700;0;0;0;0;3;2;1;66;Buxton Sketch");
    EXPECT_EQ(text.params[3].value, 0xFF80FF);
    EXPECT_EQ(text.params[8].type, PARAM_SIZE_LABEL);
    EXPECT_EQ(text.params[8].value, 100);
    const auto& logo = records[24];
    EXPECT_EQ(logo.params[0].value, 5);
    EXPECT_EQ(logo.params[1].text, "No image");
    EXPECT_STREQ(EFFECT_PARAM_LABELS[logo.params[1].labelIndex], "No image");
    EXPECT_EQ(records[8].params[4].value, 64);    // Colorize blends by default
    EXPECT_EQ(records[17].params[11].labelIndex, 34); // Hatching "Length"
    EXPECT_EQ(records[17].params[11].value, 15);
    EXPECT_EQ(records[17].params[11].min, 1);
}

TEST(EffectCatalogueTest, LeadingIntegerAndClamp)
{
    struct Case { const char* token; int value; };
    // LeadingInteger reads the digits at the front and ignores what follows. It gives 0 when there
    // are none and saturates to the int range instead of overflowing.
    const Case cases[] = {{"12", 12}, {"-5", -5}, {"12abc", 12}, {"abc", 0}, {"", 0},
                          {"99999999999999", 2147483647}, {"-99999999999999", -2147483647 - 1}};
    for (const auto& c : cases)
        EXPECT_EQ(LeadingInteger(c.token, c.token + std::char_traits<char>::length(c.token)), c.value) << c.token;

    // The arguments are type, record min, record max and value. A slider is held to min..max, so
    // 500 gives 100 and -1 gives 3.
    EXPECT_EQ(ClampEffectValue(PARAM_SLIDER, 3, 100, 500), 100);
    EXPECT_EQ(ClampEffectValue(PARAM_SLIDER, 3, 100, -1), 3);
    EXPECT_EQ(ClampEffectValue(PARAM_CHECK, 0, 0, 1), 1);    // checks range over 0..1 whatever the record says
    EXPECT_EQ(ClampEffectValue(PARAM_CHECK, 0, 0, 7), 1);
    EXPECT_EQ(ClampEffectValue(PARAM_COLOUR, 0, 0, -3), 0);
    // Colours are held to 0..0xFFFFFF, while a size label passes through unchanged even with a
    // 0..0 range.
    EXPECT_EQ(ClampEffectValue(PARAM_COLOUR, 0, 0, 0x7FFFFFFF), 0xFFFFFF);
    EXPECT_EQ(ClampEffectValue(PARAM_SIZE_LABEL, 0, 0, 250), 250);
}
