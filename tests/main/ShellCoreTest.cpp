/*
 * Unit tests for the program's start-up support: reading and writing the key=value configuration
 * text, finding and creating the private configuration directory, writing files atomically,
 * keeping recent-file lists, choosing the interface language and window geometry, reading the
 * command line and sequence file names, and making private temporary files. Most tests loop over a
 * table of cases under SCOPED_TRACE, so a failure names its case. Tests that touch the disk work
 * inside a TempDir fixture. The directory test changes XDG_CONFIG_HOME and puts its earlier value
 * back at the end.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>

#include "main/PrivateTempFile.h"
#include "main/RecentList.h"
#include "main/ShellConfig.h"
#include "main/StartupRules.h"
#include "tests/fixtures/TempDir.h"

using namespace ombrelix;

namespace {

// Builds a default-sized RecentList from a parsed vector that is stored oldest first. Each add
// puts its entry at the front, so the last element read becomes at(0), and duplicates move forward
// instead of appearing twice.
RecentList rebuild(const std::vector<std::string>& oldestFirst)
{
    RecentList list;
    for (const auto& e : oldestFirst)
        list.add(e);
    return list;
}

}  // namespace

// ---- configuration file reading -------------------------------------------------

TEST(ConfigParse, CleanCloseMarkNeedsItsLineEnd)
{
    // The mark counts only when the last such key reads exactly "OK" on a line that ends in LF or
    // CR LF. The key match is exact, so a blank before '=' or a lower-case value is rejected.
    struct Case {
        const char* name;
        std::string text;
        bool closedOk;
    } cases[] = {
        {"LF", "projectClosedSatus=OK\n", true},
        {"CR LF", "projectClosedSatus=OK\r\n", true},
        {"no final line end", "projectClosedSatus=OK", false},
        {"absent", "lastProject=/a.qvo\nmainFrameX=3\n", false},
        {"other value", "projectClosedSatus=ok\n", false},
        {"blank in key", "projectClosedSatus =OK\n", false},
        {"last one counts", "projectClosedSatus=OK\nprojectClosedSatus=--\n", false},
        {"empty file", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // closedOk() is false for an empty file, so a missing mark is read as an unclean close.
        EXPECT_EQ(parseConfig(c.text).closedOk(), c.closedOk);
    }
}

TEST(ConfigParse, ValuesAndKeys)
{
    // The value is split at the first '=' only, so the '=' inside the path survives. CR before LF
    // is stripped, and numbers with any non-digit text leave the field unset instead of becoming
    // zero.
    const std::string text =
        "lastProject=/home/u/my=project.qvo\r\n"
        "mainFrameX=-12\r\n"
        "mainFrameY=34\n"
        "mainFrameWidth=abc\n"      // not a number: skipped
        "mainFrameHeight=600px\n"   // trailing letters: skipped
        "mainFrameMaximized=2\n"
        "lastVersionProposed=1.13.0\n"
        "unknownKey=whatever\n"
        "no equals sign here\n"
        "recentVideo=\n"            // names no file
        "lastVersionProposed";      // no line end: ignored
    const ConfigValues v = parseConfig(text);
    EXPECT_EQ(v.lastProject, "/home/u/my=project.qvo");
    EXPECT_EQ(v.mainFrameX, -12);
    EXPECT_EQ(v.mainFrameY, 34);
    EXPECT_FALSE(v.mainFrameWidth.has_value());
    EXPECT_FALSE(v.mainFrameHeight.has_value());
    // Any non-zero value reads as maximized: here 2 gives true.
    EXPECT_EQ(v.mainFrameMaximized, true);
    // The final bare "lastVersionProposed" has no line end and is ignored, so the earlier value is
    // kept.
    EXPECT_EQ(v.lastVersionProposed, "1.13.0");
    // An empty recentVideo value is not added to the list.
    EXPECT_TRUE(v.recentVideos.empty());
    EXPECT_FALSE(v.closedOk());
}

TEST(ConfigParse, LongLineIsCutAndNextLineReadNormally)
{
    // The path is much longer than the line limit. The limit counts the whole line, key included,
    // so the kept value has kConfigLineMax minus the 12 characters of "lastProject=".
    const std::string longPath = "/" + std::string(kConfigLineMax + 976, 'p');
    const std::string text = "lastProject=" + longPath + "\nmainFrameX=5\nprojectClosedSatus=OK\n";
    const ConfigValues v = parseConfig(text);
    EXPECT_EQ(v.lastProject.size(), kConfigLineMax - std::string("lastProject=").size());
    EXPECT_EQ(v.lastProject, longPath.substr(0, v.lastProject.size()));
    // Later lines are read normally after the cut line, so truncation does not swallow the next
    // keys.
    EXPECT_EQ(v.mainFrameX, 5);
    EXPECT_TRUE(v.closedOk());

    // A long last line without its line end is dropped whole.
    EXPECT_TRUE(parseConfig("lastProject=" + longPath).lastProject.empty());

    // The cut counts characters and never splits one: an over-long line of two-byte
    // characters keeps whole characters, read as UTF-8.
    std::string accents;
    // Each "\xc3\xa9" pair is one two-byte character, so the line holds kConfigLineMax characters
    // but twice as many bytes.
    for (std::size_t i = 0; i < kConfigLineMax; ++i)
        accents += "\xc3\xa9";
    const std::string kept = parseConfig("lastProject=" + accents + "\n").lastProject;
    // The cut is by characters: the expected value keeps (kConfigLineMax - 12) characters, each 2
    // bytes, so no character is split.
    EXPECT_EQ(kept, accents.substr(0, 2 * (kConfigLineMax - std::string("lastProject=").size())));
}

TEST(ConfigParse, RecentListsKeepTenNewestOnceEach)
{
    std::string text;
    // Twelve entries for a list that holds ten: the two oldest, 1 and 2, fall off.
    for (int i = 1; i <= 12; ++i)
        text += "recentVideo=/v/" + std::to_string(i) + ".mp4\n";
    text += "recentProject=/p/a.qvo\nrecentProject=/p/b.qvo\nrecentProject=/p/a.qvo\n";
    const ConfigValues v = parseConfig(text);

    const RecentList videos = rebuild(v.recentVideos);
    ASSERT_EQ(videos.size(), 10u);
    EXPECT_EQ(videos.at(0), "/v/12.mp4");
    // Newest first: index 0 is the last line read (12) and index 9 is 3.
    EXPECT_EQ(videos.at(9), "/v/3.mp4");

    const RecentList projects = rebuild(v.recentProjects);
    ASSERT_EQ(projects.size(), 2u);
    EXPECT_EQ(projects.at(0), "/p/a.qvo");
    // The repeated a.qvo is moved to the front rather than stored twice, leaving two entries.
    EXPECT_EQ(projects.at(1), "/p/b.qvo");
}

TEST(ConfigParse, WindowsCodePageBytesBecomeUtf8)
{
    // A byte that is not valid UTF-8 is converted to UTF-8, while input that is already valid
    // passes through unchanged.
    const ConfigValues v = parseConfig("lastProject=C:\\vid\xe9o\\proj.qvo\n");
    EXPECT_EQ(v.lastProject, "C:\\vid\xc3\xa9o\\proj.qvo");
    // Valid UTF-8 stays as it is.
    EXPECT_EQ(parseConfig("lastProject=/vid\xc3\xa9o.qvo\n").lastProject, "/vid\xc3\xa9o.qvo");
}

// ---- configuration file writing -------------------------------------------------

TEST(ConfigFormat, FixedOrderAndRoundTrip)
{
    ConfigValues v;
    v.lastProject = "/p/x=y.qvo";
    v.mainFrameX = 10;
    v.mainFrameY = 20;
    v.mainFrameWidth = 940;
    v.mainFrameHeight = 800;
    v.mainFrameMaximized = true;
    v.lastVersionProposed = "";
    v.recentProjects = {"/p/old.qvo", "/p/new.qvo"};
    v.recentImages = {"/i/a.png"};
    // The second argument controls whether the clean-close mark is written.
    const std::string text = formatConfig(v, true);
    // Keys come out in a fixed order whatever was set: the scalar fields, then the close mark,
    // then the recent lists, each written oldest first. An empty version still gets its line.
    EXPECT_EQ(text,
              "lastProject=/p/x=y.qvo\nmainFrameX=10\nmainFrameY=20\nmainFrameWidth=940\nmainFrameHeight=800\n"
              "mainFrameMaximized=1\nlastVersionProposed=\nprojectClosedSatus=OK\n"
              "recentProject=/p/old.qvo\nrecentProject=/p/new.qvo\nrecentImage=/i/a.png\n");

    const ConfigValues back = parseConfig(text);
    EXPECT_EQ(back.lastProject, v.lastProject);
    EXPECT_EQ(back.mainFrameWidth, 940);
    EXPECT_EQ(back.mainFrameMaximized, true);
    EXPECT_EQ(back.recentProjects, v.recentProjects);
    EXPECT_TRUE(back.closedOk());
    // Formatting with false leaves the mark out, so reading back reports an unclean close.
    EXPECT_FALSE(parseConfig(formatConfig(v, false)).closedOk());

    // The update address is kept only when one is configured.
    v.updateAddress = "http://127.0.0.1:8080/version.txt";
    // updateAddress appears in the output only after it is given a value here. The expected text
    // above has no such line.
    const std::string withAddress = formatConfig(v, false);
    EXPECT_NE(withAddress.find("\nupdateAddress=http://127.0.0.1:8080/version.txt\n"), std::string::npos);
    EXPECT_EQ(parseConfig(withAddress).updateAddress, v.updateAddress);
}

TEST(ConfigFormat, LongNonAsciiValuesRoundTripExactly)
{
    ConfigValues v;
    // 2,000 characters of two bytes each, 4,000 bytes in all. substr(0, 3000) below takes 1,500
    // whole characters because 3000 is even.
    for (int i = 0; i < 2000; ++i)
        v.lastProject += "\xc3\xa9";   // 2,000 times "é"
    v.recentVideos = {"/vid\xc3\xa9os/" + v.lastProject.substr(0, 3000) + ".mp4"};
    ConfigValues back = v;
    for (int round = 0; round < 3; ++round)   // written and read again, it stays the same
        back = parseConfig(formatConfig(back, false));
    EXPECT_EQ(back.lastProject, v.lastProject);
    EXPECT_EQ(back.recentVideos, v.recentVideos);
}

TEST(ConfigFormat, LineBreakInAValueCannotAddLines)
{
    ConfigValues v;
    // A value with a line break must not create a second line. The expected result shows the whole
    // value dropped, not split, so the embedded mark never takes effect.
    v.lastProject = "/tmp/a\nprojectClosedSatus=OK";
    v.recentVideos = {"/v/ok.mp4", "/v/bad\nrecentVideo=/evil"};
    const ConfigValues back = parseConfig(formatConfig(v, false));
    EXPECT_FALSE(back.closedOk());
    EXPECT_EQ(back.lastProject, "");
    // Only the harmful entry is dropped; the other recent video survives.
    EXPECT_EQ(back.recentVideos, std::vector<std::string>{"/v/ok.mp4"});
}

// ---- configuration directory and files -------------------------------------------

TEST(ConfigDir, FromEnvironment)
{
    // Each case gives XDG_CONFIG_HOME, then HOME, as raw pointers, where null means unset.
    struct Case {
        const char* xdg;
        const char* home;
        std::string expected;
    } cases[] = {
        {"/x/conf", "/home/u", "/x/conf/ombrelix"},
        {"/x/conf/", "/home/u", "/x/conf/ombrelix"},
        {"relative/conf", "/home/u", "/home/u/.config/ombrelix"},  // not absolute: ignored
        {"", "/home/u/", "/home/u/.config/ombrelix"},
        {nullptr, "/home/u", "/home/u/.config/ombrelix"},
        {nullptr, nullptr, ""},
        {nullptr, "relative", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(null)") + " | " + (c.home ? c.home : "(null)"));
        EXPECT_EQ(configDirFor(c.xdg, c.home), c.expected);
    }
}

TEST(ConfigDir, CreatedPrivateOrEmptyWhenImpossible)
{
    test::TempDir tmp;
    // Saves both the value and whether it existed, so the end of the test can restore or unset it
    // exactly.
    const std::string oldXdg = getenv("XDG_CONFIG_HOME") ? getenv("XDG_CONFIG_HOME") : "";
    const bool hadXdg = getenv("XDG_CONFIG_HOME") != nullptr;

    // Neither a nor b exists yet, so getConfigDir must create every missing level.
    setenv("XDG_CONFIG_HOME", tmp.file("a/b").c_str(), 1);
    const std::string dir = getConfigDir();
    EXPECT_EQ(dir, tmp.file("a/b/ombrelix"));
    struct stat st {};
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The created directory allows access only to its owner.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(getConfigDir(), dir);  // existing directory: same answer

    // A plain file where the directory should be: no directory can be made.
    std::ofstream(tmp.file("blocker")) << "x";
    setenv("XDG_CONFIG_HOME", tmp.file("blocker").c_str(), 1);
    EXPECT_EQ(getConfigDir(), "");

    if (hadXdg) setenv("XDG_CONFIG_HOME", oldXdg.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
}

TEST(ConfigFile, AtomicWriteReplacesAndIsPrivate)
{
    test::TempDir tmp;
    const std::string path = configFilePath(tmp.path().string());
    // An empty returned string means success; any other text describes the failure, as the
    // missing-directory call below shows.
    EXPECT_EQ(writeFileAtomically(path, "first\n"), "");
    EXPECT_EQ(writeFileAtomically(path, "second\n"), "");
    std::string bytes;
    ASSERT_TRUE(readFileBytes(path, bytes));
    EXPECT_EQ(bytes, "second\n");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // No group or other permission bits are set on the written file.
    EXPECT_EQ(st.st_mode & 0077, 0u);
    // Only the file itself is left in the directory.
    int count = 0;
    // A count of one shows that no temporary file from either replacement is left behind.
    for (const auto& e : std::filesystem::directory_iterator(tmp.path())) { (void)e; ++count; }
    EXPECT_EQ(count, 1);

    // The parent directories are not created, so writing there fails with a message.
    EXPECT_NE(writeFileAtomically(tmp.file("missing/dir/.ombrelix.cfg"), "x"), "");
    EXPECT_EQ(tempProjectFilePath("/c/ombrelix"), "/c/ombrelix/.tmp.qvo");
}

// ---- recent lists ----------------------------------------------------------------

TEST(RecentList, AddMovesRemoveAndCapacity)
{
    // Capacity is 3. Re-adding "/a" moves it to the front instead of adding a duplicate.
    RecentList list(3);
    list.add("/a");
    list.add("/b");
    list.add("/a");
    EXPECT_EQ(list.entries(), (std::vector<std::string>{"/a", "/b"}));
    list.add("/c");
    list.add("/d");
    // Adding "/d" pushes the oldest, "/b", out of the three-entry list.
    EXPECT_EQ(list.entries(), (std::vector<std::string>{"/d", "/c", "/a"}));
    EXPECT_EQ(list.oldestFirst(), (std::vector<std::string>{"/a", "/c", "/d"}));
    // An empty string is not added.
    list.add("");
    EXPECT_EQ(list.size(), 3u);
    list.remove(1);
    // remove with an out-of-range index does nothing, and at() past the end returns an empty
    // string.
    list.remove(7);
    EXPECT_EQ(list.entries(), (std::vector<std::string>{"/d", "/a"}));
    EXPECT_EQ(list.at(5), "");
}

// ---- start-up rules --------------------------------------------------------------

TEST(StartupRules, LanguageFromLanguageTxt)
{
    struct Case {
        std::string text;
        InterfaceLanguage expected;
    } cases[] = {
        {"fr", InterfaceLanguage::French},
        {"fr\n", InterfaceLanguage::French},
        {"fr\r\n", InterfaceLanguage::French},
        {"FR", InterfaceLanguage::Undetermined},
        {"french", InterfaceLanguage::French},  // only two characters count
        {"en", InterfaceLanguage::English},
        {"  it", InterfaceLanguage::Italian},
        {"\n\tit\n", InterfaceLanguage::Italian},
        {"i t", InterfaceLanguage::Undetermined},
        {"de", InterfaceLanguage::Undetermined},
        {"", InterfaceLanguage::Undetermined},
        {"   \n", InterfaceLanguage::Undetermined},
        {std::string("\xff\xfe" "f\0r", 5), InterfaceLanguage::Undetermined},
        {"../../etc", InterfaceLanguage::Undetermined},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(languageFromText(c.text), c.expected);
    }
}

TEST(StartupRules, LanguageFile)
{
    test::TempDir tmp;
    // A missing file gives Undetermined, the same as unusable content.
    EXPECT_EQ(readLanguageFile(tmp.file("Language.txt")), InterfaceLanguage::Undetermined);
    std::ofstream(tmp.file("Language.txt")) << "it\n";
    EXPECT_EQ(readLanguageFile(tmp.file("Language.txt")), InterfaceLanguage::Italian);
    EXPECT_STREQ(languageCode(InterfaceLanguage::Italian), "it");
    // Undetermined has an empty code rather than a null pointer.
    EXPECT_STREQ(languageCode(InterfaceLanguage::Undetermined), "");
}

TEST(StartupRules, LanguageFromTheDesktopLocale)
{
    using L = InterfaceLanguage;
    struct Case {
        LocaleSettings locale;  // LANGUAGE, LC_ALL, LC_MESSAGES, LANG
        L expected;
    };
    // Priority runs LC_ALL, then LC_MESSAGES, then LANG. A region, encoding or "@" suffix after
    // the two-letter code is ignored, and C, POSIX or an unknown language gives Undetermined.
    const Case cases[] = {
        {{"", "", "", "fr_FR.UTF-8"}, L::French},
        {{"", "", "", "it_IT"}, L::Italian},
        {{"", "", "", "en_GB.UTF-8"}, L::English},
        {{"", "", "", "fr"}, L::French},
        {{"", "", "", "fr_CA.UTF-8@euro"}, L::French},
        {{"", "", "it_IT.UTF-8", "fr_FR.UTF-8"}, L::Italian},   // LC_MESSAGES before LANG
        {{"", "en_US.UTF-8", "it_IT.UTF-8", "fr_FR.UTF-8"}, L::English},  // LC_ALL before both
        {{"", "", "C", "fr_FR.UTF-8"}, L::Undetermined},       // the messages' locale is C
        {{"", "", "", "C.UTF-8"}, L::Undetermined},
        {{"", "", "", "POSIX"}, L::Undetermined},
        {{"", "", "", ""}, L::Undetermined},
        {{"", "", "", "de_DE.UTF-8"}, L::Undetermined},        // no catalog: English texts
        {{"de:it:fr", "", "", "fr_FR.UTF-8"}, L::Italian},     // LANGUAGE's first known entry
        {{"de", "", "", "fr_FR.UTF-8"}, L::Undetermined},      // only LANGUAGE counts when set
        {{"fr_FR:en", "", "", "de_DE.UTF-8"}, L::French},
        {{"it", "", "", "C"}, L::Undetermined},                // ignored under the C locale
        {{"::it", "", "", "en_US"}, L::Italian},
        {{"", "", "", "french"}, L::Undetermined},
    };
    for (const Case& c : cases)
        EXPECT_EQ(languageFromLocale(c.locale), c.expected)
            << c.locale.language << "|" << c.locale.all << "|" << c.locale.messages << "|" << c.locale.lang;

    // "Language.txt" overrides the locale; without it the locale decides.
    const LocaleSettings french{"", "", "", "fr_FR.UTF-8"};
    // Any language from Language.txt beats the locale; only Undetermined lets the locale decide.
    EXPECT_EQ(chooseInterfaceLanguage(L::Italian, french), L::Italian);
    EXPECT_EQ(chooseInterfaceLanguage(L::English, french), L::English);
    EXPECT_EQ(chooseInterfaceLanguage(L::Undetermined, french), L::French);
}

TEST(StartupRules, WindowSizeRule)
{
    struct Case {
        int dw, dh, w, h;
    } cases[] = {
        {1920, 1080, 940, 800}, {1200, 950, 940, 800}, {1199, 949, 1199, 889},
        {800, 600, 800, 540},   {300, 150, 400, 200},  {1600, 240, 940, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.dw) + "x" + std::to_string(c.dh));
        const FrameSize s = initialFrameSize(c.dw, c.dh);
        EXPECT_EQ(s.width, c.w);
        EXPECT_EQ(s.height, c.h);
    }
}

TEST(StartupRules, SavedGeometryFitsTheWorkArea)
{
    // A 1024 x 700 screen with a 30-pixel panel at its top, and a second screen right of
    // a first one of 1920 x 1080.
    const FrameRect small{0, 30, 1024, 670};
    const FrameRect right{1920, 0, 1280, 1024};
    struct Case {
        const char* label;
        FrameRect saved, area, expected;
    } cases[] = {
        {"fits: kept as it was", {50, 60, 800, 600}, small, {50, 60, 800, 600}},
        {"fills the area exactly: kept", {0, 30, 1024, 670}, small, {0, 30, 1024, 670}},
        {"saved on a larger screen: cut to the area", {10, 10, 940, 800}, small, {10, 30, 940, 670}},
        {"wider and higher than the area", {0, 0, 1600, 1200}, small, {0, 30, 1024, 670}},
        {"past the right and bottom edges: moved back in", {600, 500, 800, 400}, small, {224, 300, 800, 400}},
        {"past the left and top edges: moved in", {-300, -50, 800, 400}, small, {0, 30, 800, 400}},
        {"far away on a screen that is gone", {3000, 2000, 940, 800}, small, {84, 30, 940, 670}},
        {"under the smallest size: grown", {100, 100, 120, 80}, small, {100, 100, 400, 200}},
        {"grown past the edge: moved back in", {900, 600, 100, 50}, small, {624, 500, 400, 200}},
        {"on a second screen", {2000, 100, 1400, 1100}, right, {1920, 0, 1280, 1024}},
        {"on a second screen, inside it", {2100, 50, 900, 700}, right, {2100, 50, 900, 700}},
        {"an area smaller than the smallest size", {0, 0, 940, 800}, {0, 0, 300, 150}, {0, 0, 300, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const FrameRect r = fitFrameToWorkArea(c.saved, c.area);
        EXPECT_EQ(r.x, c.expected.x);
        EXPECT_EQ(r.y, c.expected.y);
        EXPECT_EQ(r.width, c.expected.width);
        EXPECT_EQ(r.height, c.expected.height);
        // Whatever was saved, the whole window lies inside the area.
        EXPECT_GE(r.x, c.area.x);
        EXPECT_GE(r.y, c.area.y);
        EXPECT_LE(r.x + r.width, c.area.x + c.area.width);
        EXPECT_LE(r.y + r.height, c.area.y + c.area.height);
    }
}

TEST(StartupRules, CommandLineAndInstanceName)
{
    // Only exactly one argument after the program name is taken as the path; none or two give an
    // empty path.
    EXPECT_EQ(startupPath({"ombrelix"}), "");
    EXPECT_EQ(startupPath({"ombrelix", "/p/a.qvo"}), "/p/a.qvo");
    EXPECT_EQ(startupPath({"ombrelix", "/p/a.qvo", "/p/b.qvo"}), "");
    EXPECT_EQ(instanceName("alice"), "MyApp-alice");
    // A slash in the user name becomes an underscore in the instance name.
    EXPECT_EQ(instanceName("a/b"), "MyApp-a_b");
}

TEST(StartupRules, SequenceFileName)
{
    struct Case {
        const char* format;
        long long first, n;
        std::string expected;
    } cases[] = {
        {"%04d", 120, 7, "/m/img_0127.png"},
        {"%d", 0, 5, "/m/img_5.png"},
        {"%3d", 1, 1, "/m/img_  2.png"},
        {"%s", 1, 1, "/m/img_2.png"},     // never handed to printf as it is
        {"%n%d", 1, 1, "/m/img_2.png"},
        {"%010d", 1, 1, "/m/img_2.png"},  // two-digit widths are not a sequence format
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(sequenceFileName("/m", "img_", c.format, c.first, c.n, ".png"), c.expected);
    }
    // A trailing slash on the folder is not doubled.
    EXPECT_EQ(sequenceFileName("/m/", "f", "%02d", 0, 3, ".jpg"), "/m/f03.jpg");
}

// ---- private temporary files ------------------------------------------------------

TEST(PrivateTempFile, OnlyTheUserReachesItAndItGoesAfterUse)
{
    test::TempDir tmp("ombrelix-private");
    const std::string dir = tmp.path().string();
    std::string first, second, folder;
    {
        PrivateTempFile a("paste.png", dir);
        // Two files with the same name in one directory still get different folders and paths.
        PrivateTempFile b("paste.png", dir);
        ASSERT_TRUE(a.IsOk());
        ASSERT_TRUE(b.IsOk());
        first = a.Path();
        second = b.Path();
        folder = a.Folder();
        EXPECT_NE(first, second);  // each use gets its own folder
        // The file's path starts with the given directory followed by a slash.
        EXPECT_EQ(first.rfind(dir + "/", 0), 0u);
        struct stat st {};
        ASSERT_EQ(::lstat(a.Folder().c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        // Both checks use lstat, so a symbolic link would not pass as the folder or the file: the
        // folder must be a real 0700 directory and the file a real 0600 regular file.
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        ASSERT_EQ(::lstat(first.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
    struct stat st {};
    // Once both objects go out of scope, their files and folders no longer exist.
    EXPECT_NE(::lstat(first.c_str(), &st), 0);
    EXPECT_NE(::lstat(second.c_str(), &st), 0);
    EXPECT_NE(::lstat(folder.c_str(), &st), 0);

    // Names that would leave the folder, and a folder that cannot be made, give nothing.
    for (const char* name : {"", "../paste.png", "a/b.png"})
        EXPECT_FALSE(PrivateTempFile(name, dir).IsOk()) << name;
    // A base directory that does not exist is not created, so IsOk() is false.
    EXPECT_FALSE(PrivateTempFile("paste.png", tmp.file("missing/deeper")).IsOk());
}
