// How a whole-number field reads what the user typed: a whole number of its range, or
// why not, never another number.
#include <gtest/gtest.h>

#include "export/WholeNumber.h"

using namespace ombrelix;

TEST(WholeNumber, TakesOnlyAWholeNumberOfTheRange)
{
    using V = WholeNumberVerdict;
    const struct {
        const char* text;
        V verdict;
        int value;  // when taken
    } cases[] = {
        {"640", V::Taken, 640},
        {" 7", V::Taken, 7},
        {"7 \t", V::Taken, 7},
        {"007", V::Taken, 7},
        {"+12", V::Taken, 12},
        {"1", V::Taken, 1},
        {"19200", V::Taken, 19200},
        {"12.5", V::NotWhole, 0},
        {"1.5", V::NotWhole, 0},
        {"12.0", V::NotWhole, 0},
        {"40,2", V::NotWhole, 0},
        {"abc", V::NotWhole, 0},
        {"12a", V::NotWhole, 0},
        {"1 2", V::NotWhole, 0},
        {"1e3", V::NotWhole, 0},
        {"0x10", V::NotWhole, 0},
        {"-", V::NotWhole, 0},
        {"+-3", V::NotWhole, 0},
        {"", V::Empty, 0},
        {" \t ", V::Empty, 0},
        {"0", V::TooSmall, 0},
        {"-3", V::TooSmall, 0},
        {"-0", V::TooSmall, 0},
        {"-99999999999999999999", V::TooSmall, 0},
        {"19201", V::TooLarge, 0},
        {"99999999999", V::TooLarge, 0},
        {"4294967297", V::TooLarge, 0},  // 2^32 + 1: not read as 1
        {"99999999999999999999999999", V::TooLarge, 0},
    };
    for (const auto& c : cases) {
        const WholeNumberReading r = ReadWholeNumber(c.text, 1, 19200);
        EXPECT_EQ(r.verdict, c.verdict) << "'" << c.text << "'";
        if (c.verdict == V::Taken) {
            EXPECT_EQ(r.value, c.value) << "'" << c.text << "'";
        }
    }
    // A range that allows signs: below zero is read too.
    EXPECT_EQ(ReadWholeNumber("-3", -10, 10).value, -3);
    EXPECT_EQ(ReadWholeNumber("-11", -10, 10).verdict, V::TooSmall);
}
