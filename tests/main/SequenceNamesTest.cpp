/*
 * Checks how the editor's pure helpers turn names and states into decisions: finding a numbered
 * image run around a chosen file, splitting media paths, choosing the startup action, and the
 * play-rate meter. Each test walks a table of cases under SCOPED_TRACE, so a failure names its
 * case. The run tests never touch the disk: a directory listing is a std::set, and findSequence
 * asks a predicate whether a name exists. The run found is then checked by rebuilding every frame
 * name with sequenceFileName.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "main/EditorSession.h"
#include "main/SequenceNames.h"
#include "main/StartupRules.h"

using namespace ombrelix;

namespace {

// One chosen file among a fake listing of /d, with the prefix, printf format and first and last
// numbers the run must have.
struct SequenceCase {
    const char* label;
    std::vector<std::string> files;  // in /d
    std::string chosen;
    std::string prefix, format;
    long long first, last;
};

// Builds "/d/" + stem + number + ext for each number from `from` to `to`; ("img", ".png", 95, 100,
// 4) gives /d/img0095.png to /d/img0100.png.
std::vector<std::string> NumberedRun(const char* stem, const char* ext, int from, int to, int digits)
{
    std::vector<std::string> out;
    for (int n = from; n <= to; ++n) {
        std::string number = std::to_string(n);
        // Zeros are only added in front, so digits 0 leaves numbers bare, and a number already as
        // long as digits, such as 1000 with 4, stays as it is.
        while (static_cast<int>(number.size()) < digits)
            number = "0" + number;
        out.push_back(std::string("/d/") + stem + number + ext);
    }
    return out;
}

// a is taken by value, so the caller's run is not changed; two runs joined around a missing 50
// make a gap.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST(SequenceNames, FindsTheRunAroundTheChosenFile)
{
    const std::vector<SequenceCase> cases = {
        {"padded run", NumberedRun("img", ".png", 95, 100, 4), "/d/img0097.png", "img", "%04d", 95, 100},
        {"unpadded run", NumberedRun("f", ".jpg", 9, 15, 0), "/d/f12.jpg", "f", "%d", 9, 15},
        {"gap ends the run", Join(NumberedRun("shot_", ".jpg", 1, 49, 4), NumberedRun("shot_", ".jpg", 51, 120, 4)),
         "/d/shot_0007.jpg", "shot_", "%04d", 1, 49},
        {"after the gap", Join(NumberedRun("shot_", ".jpg", 1, 49, 4), NumberedRun("shot_", ".jpg", 51, 120, 4)),
         "/d/shot_0100.jpg", "shot_", "%04d", 51, 120},
        // The number is the trailing digits only: the dash stays in the prefix.
        {"dash before the digits", NumberedRun("clip-", ".png", 1, 3, 4), "/d/clip-0001.png", "clip-", "%04d", 1, 3},
        {"dash, unpadded", NumberedRun("a-", ".png", 4, 7, 0), "/d/a-5.png", "a-", "%d", 4, 7},
        {"plus before the digits", NumberedRun("b+", ".png", 0, 2, 0), "/d/b+1.png", "b+", "%d", 0, 2},
        // An unpadded number inside a zero-padded run still finds the whole run.
        {"unpadded choice in padded run", NumberedRun("img", ".png", 998, 1002, 4), "/d/img1000.png", "img", "%04d", 998,
         1002},
        {"unpadded choice in unpadded run", NumberedRun("img", ".png", 998, 1002, 0), "/d/img1000.png", "img", "%d", 998,
         1002},
        {"run starting at zero", NumberedRun("z", ".bmp", 0, 5, 3), "/d/z003.bmp", "z", "%03d", 0, 5},
        {"single file", {"/d/one0001.png"}, "/d/one0001.png", "one", "%04d", 1, 1},
        {"no digits", {"/d/x.png"}, "/d/x.png", "x", "%d", 0, 0},
        {"digits inside the stem only", {"/d/v2shot.png"}, "/d/v2shot.png", "v2shot", "%d", 0, 0},
    };
    for (const SequenceCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::set<std::string> present(c.files.begin(), c.files.end());
        // The predicate answers from the set, so only the listed names count as existing.
        const SequencePattern p = findSequence(c.chosen, [&](const std::string& f) { return present.count(f) > 0; });
        EXPECT_EQ(p.directory, "/d");
        EXPECT_EQ(p.prefix, c.prefix);
        EXPECT_EQ(p.format, c.format);
        EXPECT_EQ(p.first, c.first);
        EXPECT_EQ(p.last, c.last);
        if (p.digits == 0)
            continue;  // opened as the one image it is
        // Every frame of the run names a file that exists, the chosen one among them.
        bool chosenFound = false;
        // n runs over the offsets 0 to count()-1 from p.first; for the padded run, first 95 and n
        // 2 must give /d/img0097.png, which is the chosen file.
        for (long long n = 0; n < p.count(); ++n) {
            const std::string name = sequenceFileName(p.directory, p.prefix, p.format, p.first, n, p.extension);
            EXPECT_TRUE(present.count(name)) << name;
            chosenFound = chosenFound || name == c.chosen;
        }
        EXPECT_TRUE(chosenFound);
    }
}

TEST(SequenceNames, SplitsMediaPaths)
{
    // The base name drops only the last extension, is empty when the file name has no dot, and
    // ignores a dot in the directory.
    struct Case {
        std::string path, directory, fileName, baseName;
    } cases[] = {
        {"/m/clip.avi", "/m", "clip.avi", "clip"},
        {"clip.tar.gz", "", "clip.tar.gz", "clip.tar"},
        {"/m/noext", "/m", "noext", ""},
        {"/m.d/noext", "/m.d", "noext", ""},
    };
    for (const Case& c : cases) {
        const MediaPathParts p = splitMediaPath(c.path);
        EXPECT_EQ(p.directory, c.directory) << c.path;
        EXPECT_EQ(p.fileName, c.fileName) << c.path;
        EXPECT_EQ(p.baseName, c.baseName) << c.path;
    }
}

// A file on the command line wins over every other case. After an unclean close, recovery is
// offered only if the last project still exists. After a clean close, a temporary project leads to
// nothing, a saved one is offered even if missing, and an empty record gives the welcome.
TEST(StartupChoice, FollowsTheConfigurationOfThePreviousRun)
{
    const std::string temp = "/c/.tmp.qvo";
    struct Case {
        const char* label;
        std::string file;
        bool closedOk;
        std::string last;
        bool exists;
        StartupAction expected;
    } cases[] = {
        {"command line wins", "/p/a.qvo", false, temp, true, StartupAction::OpenNamedProject},
        {"crash, temporary project kept", "", false, temp, true, StartupAction::OfferRecovery},
        {"crash, named project kept", "", false, "/p/a.qvo", true, StartupAction::OfferRecovery},
        {"crash, project gone", "", false, temp, false, StartupAction::Nothing},
        {"crash, nothing open", "", false, "", false, StartupAction::Nothing},
        {"clean, temporary project", "", true, temp, false, StartupAction::Nothing},
        {"clean, nothing ever opened", "", true, "", false, StartupAction::Welcome},
        {"clean, saved project (even missing)", "", true, "/p/a.qvo", false, StartupAction::OfferLastProject},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decideStartup(c.file, c.closedOk, c.last, temp, c.exists), c.expected) << c.label;
}

TEST(RateMeter, ShowsTheMeanIntervalEveryEighthFrame)
{
    struct Case {
        const char* label;
        std::vector<std::uint64_t> clock;  // readings of successive played frames
        std::vector<float> shown;          // what each gives (-1: nothing)
    } cases[] = {
        // Intervals of 40 ms after the first reading (which counts from zero).
        {"steady 25 per second",
         {1000, 1040, 1080, 1120, 1160, 1200, 1240, 1280, 1320, 1360, 1400, 1440, 1480, 1520, 1560, 1600},
         {-1, -1, -1, -1, -1, -1, -1, 1000.0f / 160, -1, -1, -1, -1, -1, -1, -1, 25.0f}},
        // Calls in the same tick are not intervals (only the step from the first reading counts).
        {"same tick", {50, 50, 50, 50, 50, 50, 50, 50}, {-1, -1, -1, -1, -1, -1, -1, 1000.0f / 50}},
        // Eight calls within one tick show no rate.
        {"mixed", {10, 10, 30, 30, 50, 50, 70, 70, 70, 70, 70, 70, 70, 70, 70, 70},
         {-1, -1, -1, -1, -1, -1, -1, 1000.0f / 17, -1, -1, -1, -1, -1, -1, -1, 0.0f}},
    };
    // Rates are 1000 over the mean interval of a window of eight calls, with zero steps left out.
    // In the steady case, the first window spans 1000 plus 7 × 40 = 1280 ms, a mean of 160; the
    // second has 8 × 40, a mean of 40, giving 25. In the mixed case, the nonzero steps 10, 20, 20
    // and 20 make 70 ms; the expected 1000/17 matches that mean taken in whole milliseconds.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RateMeter meter;
        ASSERT_EQ(c.clock.size(), c.shown.size());
        for (std::size_t i = 0; i < c.clock.size(); ++i)
            EXPECT_FLOAT_EQ(meter.Tick(c.clock[i]), c.shown[i]) << "frame " << i;
    }
}
