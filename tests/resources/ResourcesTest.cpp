/*
 * Checks the program's built-in resources against what the rest of the code expects of them.
 * Bundle images, cursors, strip pieces and icons must resolve to PNGs of fixed sizes. The bundle
 * document must name every image by the file name rule, the completion sound must have a plain
 * wave header, and the text pages must carry their parts. An unknown name must give a view that
 * tests false. File names are taken once under the current locale and again under a Turkish one,
 * and must not differ.
 */
#include "resources/ResourceCatalog.h"
#include "model/Version.h"
#include "tests/fixtures/GeneratedLocales.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

using namespace ombrelix;
using namespace ombrelix::resources;
using ombrelix::test::TurkishLocale;

namespace {

// Little-endian reads, the order the wave header stores them in; the top byte is widened before
// its shift so that a byte of 0x80 or more does not overflow a signed int.
std::uint32_t U32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }
std::uint16_t U16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// True when the page has a mail link with a prefilled subject.
bool HasMailLinkWithSubject(const std::string& page)
{
    const auto at = page.find("href=\"mailto:");
    if (at == std::string::npos)
        return false;
    const auto end = page.find('"', at + 13);
    // 13 is the length of the searched prefix, so the link starts right after the colon of
    // "mailto:". With no closing quote, end is npos and substr takes the rest of the page. q > 7
    // asks for more than seven characters of address before "?subject=", and size > q + 9 asks for
    // a subject after its nine characters.
    const std::string link = page.substr(at + 13, end - at - 13);
    const auto q = link.find("?subject=");
    return q != std::string::npos && q > 7 && link.size() > q + 9;
}

std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    // Matches may overlap, since the search goes on one past the last match: Count("aaa", "aa") is
    // 2.
    for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
        ++n;
    return n;
}

bool IsPng(const ResourceView& v)
{
    static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // More than 24 bytes are needed so that PngSize can read width and height at offsets 16 to 23.
    return v && v.size > 24 && std::memcmp(v.data, sig, 8) == 0;
}

// Width and height from a PNG's header chunk.
std::pair<int, int> PngSize(const ResourceView& v)
{
    auto be = [&](std::size_t o) {
        return int(v.data[o]) << 24 | int(v.data[o + 1]) << 16 | int(v.data[o + 2]) << 8 | int(v.data[o + 3]);
    };
    // The header chunk follows the 8-byte signature, its 4-byte length and its 4-byte type, so
    // width is at 16 and height at 20, both big-endian.
    return {be(16), be(20)};
}

}

TEST(ResourceCatalog, BundleFileNamesFollowTheNamingRule)
{
    // The cases show the rule: "bitmap" goes, each capital starts a lower-case word joined by
    // underscores, ".png" is added, and "Right" is dropped from the choice slider names.
    const struct {
        const char* image;
        const char* file;
    } cases[] = {
        {"bitmapButtonFirstFrame", "button_first_frame.png"},
        {"bitmapYoutube", "youtube.png"},
        {"bitmapCopyToClipboard", "copy_to_clipboard.png"},
        {"bitmapSliderThumbFocus", "slider_thumb_focus.png"},
        {"bitmapChoiceSliderThumbDisabled", "choice_slider_thumb_disabled.png"},
        {"bitmapChoiceSliderRight", "choice_slider.png"},
        {"bitmapChoiceSliderRightFocus", "choice_slider_focus.png"},
        {"bitmapChoiceSliderRightDisabled", "choice_slider_disabled.png"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BundleFileName(c.image), c.file) << c.image;
}

// The C library's locale follows the desktop's; in Turkish its lower case of "I" is not
// "i", and the names of images with an "I" in them must not change with it.
TEST(ResourceCatalog, BundleFileNamesDoNotFollowTheLocalesCaseRules)
{
    // The names are taken before the Turkish locale is set, so they serve as the reference the
    // later ones must equal.
    std::vector<std::string> inC;
    for (const std::string& n : BundleImageNames())
        inC.push_back(BundleFileName(n));
    TurkishLocale turkish;
    ASSERT_TRUE(turkish.Problem().empty()) << turkish.Problem();

    // Each of these names has a capital I, the letter whose lower case differs in Turkish.
    const struct {
        const char* image;
        const char* file;
    } cases[] = {
        {"bitmapZoomIn", "zoom_in.png"},
        {"bitmapOpenImage", "open_image.png"},
        {"bitmapInterpolate", "interpolate.png"},
        {"bitmapLayerInfo", "layer_info.png"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BundleFileName(c.image), c.file) << c.image;
    for (std::size_t i = 0; i < inC.size(); ++i) {
        const std::string& n = BundleImageNames()[i];
        EXPECT_EQ(BundleFileName(n), inC[i]) << n;
        EXPECT_TRUE(IsPng(BundleImage(n))) << n;
    }
}

TEST(ResourceCatalog, EveryNamedResourceResolves)
{
    const auto& images = BundleImageNames();
    // The count of images is pinned, and the set catches a name listed twice.
    EXPECT_EQ(images.size(), 78u);
    EXPECT_EQ(std::set<std::string>(images.begin(), images.end()).size(), images.size());
    for (const std::string& n : images)
        EXPECT_TRUE(IsPng(BundleImage(n))) << n;
    EXPECT_FALSE(BundleImage("bitmapNoSuchPicture"));

    for (const std::string& n : TextResourceNames())
        EXPECT_TRUE(TextResource(n) && TextResource(n).size > 0) << n;
    EXPECT_FALSE(TextResource("IDR_NONE"));

    EXPECT_EQ(CursorNames().size(), 12u);
    for (const std::string& n : CursorNames()) {
        const CursorResource c = Cursor(n);
        ASSERT_TRUE(IsPng(c.image)) << n;
        const auto [w, h] = PngSize(c.image);
        // A hot spot must fall inside its image: from 0 up to width or height minus one.
        EXPECT_TRUE(c.hotX >= 0 && c.hotX < w && c.hotY >= 0 && c.hotY < h) << n;
    }
    EXPECT_FALSE(Cursor("WXCURSOR_NONE").image);

    // The strip's marker pieces stack into one shape: their sizes are fixed.
    const std::pair<int, int> strip[] = {{9, 7}, {7, 1}, {5, 1}, {3, 1}};
    // Pieces are matched to sizes by position, so the order of StripBitmapNames matters.
    for (std::size_t i = 0; i < StripBitmapNames().size(); ++i) {
        const ResourceView v = StripBitmap(StripBitmapNames()[i]);
        ASSERT_TRUE(IsPng(v)) << StripBitmapNames()[i];
        EXPECT_EQ(PngSize(v), strip[i]);
    }

    const int iconSizes[] = {64, 48, 32, 24, 16};
    ASSERT_EQ(IconNames().size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        const ResourceView v = Icon(IconNames()[i]);
        ASSERT_TRUE(IsPng(v)) << IconNames()[i];
        EXPECT_EQ(PngSize(v), std::make_pair(iconSizes[i], iconSizes[i]));
    }
}

TEST(ResourceCatalog, BundleDocumentNamesEveryImage)
{
    const std::string doc = BundleDocument();
    EXPECT_NE(doc.find("<resource version=\"2.3.0.1\">"), std::string::npos);
    // Each entry refers to its file through BundleFileName, so the document and the naming rule
    // must agree.
    for (const std::string& n : BundleImageNames()) {
        const std::string entry = "<object class=\"wxBitmap\" name=\"" + n + "\">ombrelix_resources.cpp$" +
                                  BundleFileName(n) + "</object>";
        EXPECT_NE(doc.find(entry), std::string::npos) << n;
    }
}

TEST(ResourceCatalog, CompletionSoundIsPlainPcmWave)
{
    const ResourceView wav = CompletionSound();
    ASSERT_TRUE(wav);
    ASSERT_GE(wav.size, 44u);
    const unsigned char* p = wav.data;
    EXPECT_EQ(std::memcmp(p, "RIFF", 4), 0);
    // The RIFF size counts all but its own 4-byte tag and 4-byte size field: a 1044-byte sound
    // gives 1036.
    EXPECT_EQ(U32(p + 4), wav.size - 8);
    EXPECT_EQ(std::memcmp(p + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(U16(p + 20), 1);   // PCM
    EXPECT_EQ(U16(p + 34), 16);  // bits per sample
    EXPECT_EQ(std::memcmp(p + 36, "data", 4), 0);  // no extra chunk before the samples
    // With the data chunk right after a 16-byte format chunk, the samples start at 44: a 1044-byte
    // sound gives 1000.
    EXPECT_EQ(U32(p + 40), wav.size - 44);
}

TEST(ResourcePages, PagesAreAsciiWithTheirParts)
{
    for (const char* n : {"IDR_ABOUT", "IDR_CITE", "IDR_VERSIONS", "IDR_FEEDBACK", "IDR_HELP"}) {
        const std::string page = TextResource(n).str();
        // ASSERT ends the whole test at the first byte of 0x80 or more, so the pages after it go
        // unchecked.
        for (unsigned char c : page)
            ASSERT_LT(c, 0x80) << n;
        EXPECT_NE(page.find("<html>"), std::string::npos) << n;
    }

    const std::string about = TextResource("IDR_ABOUT").str();
    EXPECT_NE(about.find(std::string("<h3>Ombrelix ") + kProgramVersion + "</h3>"), std::string::npos);
    EXPECT_NE(about.find("Video object editor"), std::string::npos);
    EXPECT_TRUE(HasMailLinkWithSubject(about));

    const std::string feedback = TextResource("IDR_FEEDBACK").str();
    EXPECT_TRUE(HasMailLinkWithSubject(feedback));

    const std::string cite = TextResource("IDR_CITE").str();
    EXPECT_EQ(Count(cite, "@techreport{"), 2u);
    EXPECT_EQ(Count(cite, "<a href=\"https://"), 2u);

    // Versions: newest first, starting with ours.
    const std::string versions = TextResource("IDR_VERSIONS").str();
    std::vector<std::string> found;
    const std::string open = "<p><b>";
    // Each version sits between "<p><b>" and "</b> - "; an opening with no such end is skipped.
    for (auto p = versions.find(open); p != std::string::npos; p = versions.find(open, p + 1)) {
        const auto end = versions.find("</b> - ", p);
        if (end != std::string::npos)
            found.push_back(versions.substr(p + open.size(), end - p - open.size()));
    }
    ASSERT_GE(found.size(), 2u);
    EXPECT_EQ(found.front(), kProgramVersion);
    for (std::size_t i = 1; i < found.size(); ++i)
        EXPECT_TRUE(isNewerVersion(found[i - 1], found[i])) << found[i - 1] << " before " << found[i];

    // Help: the seven sections and the documented keys.
    const std::string help = TextResource("IDR_HELP").str();
    for (const char* section :
         {"Smart scissors with the mouse", "Brush with the mouse", "Vertex tool with the mouse",
          "Magic wand with the mouse", "Mask interpolation", "Zooming and scrolling with the mouse", "Shortcuts"})
        EXPECT_NE(help.find(std::string("<b>") + section + "</b>"), std::string::npos) << section;
    for (const char* key : {"Space", "Home / End", "B, C, M, R, V, W", "D, E, S", "Shift + arrow keys", "Esc",
                            "F1", "F8", "Ctrl + mouse wheel", "Ctrl + left button"})
        EXPECT_NE(help.find(key), std::string::npos) << key;
}
