/*
 * Checks the version-string helpers: which strings count as valid versions, and how isNewerVersion
 * and isVersionAtLeast order two versions part by part.
 */
#include "model/Version.h"

#include <gtest/gtest.h>

using namespace ombrelix;

TEST(VersionTest, Validity)
{
    struct Case { const char* v; bool valid; };
    const Case cases[] = {
        {"1.12.1", true}, {"1.12", true}, {"0.0.0", true}, {"10.200.3000", true},
        {"1", false},      // no minor
        {"1.x.3", false}, {"1.12.", false}, {".12.1", false}, {"", false},
        {"1.12.1a", false}, {"a.b.c", false}, {"1..1", false},
    };
    // Two or three numeric parts are valid; a single part, an empty part, trailing letters or a
    // non-numeric part make the string invalid.
    for (const auto& c : cases)
        EXPECT_EQ(isValidVersion(c.v), c.valid) << c.v;
}

TEST(VersionTest, Comparisons)
{
    struct Case { const char* v; const char* ref; bool newer; bool atLeast; };
    const Case cases[] = {
        {"1.12.2", "1.12.1", true, true},
        {"1.12.1", "1.12.1", false, true},
        {"2.0.0", "1.12.1", true, true},
        {"1.9.9", "1.12.1", false, false},
        {"1.8.0", "1.8.0", false, true},
        {"1.7.9", "1.8.0", false, false},
        {"1.12.1", "1.8.0", true, true},
        {"2.0.0", "1.8.0", true, true},
        // A version with two parts has patch 0, not its minor repeated.
        {"1.12", "1.12.1", false, false},
        {"1.12.1", "1.12", true, true},
        {"1.12", "1.12.0", false, true},
        // Parts are read by their leading number; garbage reads as 0.
        {"1.13beta.0", "1.12.1", true, true},
        {"garbage", "0.0.0", false, true},
        {"99999999999999999999999.0.0", "1.12.1", true, true},
    };
    // Both comparisons run on each pair; atLeast differs from newer only when the two versions are
    // equal, as with 1.12 against 1.12.0.
    for (const auto& c : cases) {
        EXPECT_EQ(isNewerVersion(c.v, c.ref), c.newer) << c.v << " vs " << c.ref;
        EXPECT_EQ(isVersionAtLeast(c.v, c.ref), c.atLeast) << c.v << " vs " << c.ref;
    }
}
