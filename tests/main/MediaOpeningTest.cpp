// Opening media without a window, where it can go wrong: pictures and videos too large to
// work on, memory that runs out on each way media is opened, and media opened aside
// while a project stays open.

#include "SessionSupport.h"

#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "tests/main/FailingAllocations.h"
#include "videoio/Decode.h"
#include "videoio/PictureSize.h"

using namespace ombrelix;
using namespace ombrelix::test;

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A view that reads the whole picture to learn its size, as the window's does for the
// formats only the toolkit reads.
class ReadingView : public RecordingView {
public:
    bool ImageSize(const std::string& path, int& width, int& height) override
    {
        if (!SessionView::ImageSize(path, width, height))
            return false;
        std::vector<std::uint8_t> picture(static_cast<std::size_t>(width) * height * 3);
        return !picture.empty();
    }
};

class MediaOpening : public ::testing::Test {
protected:
    SessionMedia& media = SessionMedia::Get();
    SessionHarness h;
    EditorSession& S() { return *h.session; }

    // Nothing is open and nothing was left behind.
    void ExpectEmpty()
    {
        EXPECT_FALSE(S().IsMediaOpen());
        EXPECT_EQ(S().Decoder(), nullptr);
        EXPECT_EQ(S().GetProject(), nullptr);
        EXPECT_EQ(S().GetModel(), nullptr);
        EXPECT_FALSE(Exists(h.TempProject()));
    }
};

}  // namespace

TEST_F(MediaOpening, PicturesTooLargeAreRefusedBeforeTheyAreRead)
{
    // Headers alone: were they read whole, the test would run out of memory.
    struct Case {
        const char* name;
        int kind;
        int width, height;
    } cases[] = {
        {"huge.png", MEDIAKIND_IMAGE, 20000, 20000},
        {"huge.png", MEDIAKIND_ANY, 20000, 20000},  // dropped: not then tried as a video
        {"wide.bmp", MEDIAKIND_IMAGE, 16385, 10},
        {"many.pgm", MEDIAKIND_IMAGE, 16000, 16001},
        {"tall.jpg", MEDIAKIND_IMAGE, 10, 30000},
        {"shot_0001.png", MEDIAKIND_SEQUENCE, 17000, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = h.dir.file(c.name);
        ASSERT_TRUE(WritePictureHeader(path, c.width, c.height));
        EXPECT_FALSE(S().CreateProjectFromMedia(c.kind, path));
        EXPECT_TRUE(Contains(S().OpenFailure(), std::to_string(c.width) + " x " + std::to_string(c.height)))
            << S().OpenFailure();
        EXPECT_TRUE(h.view.opened.empty());
        ExpectEmpty();
    }
    // The largest side still opens.
    const std::string edge = h.dir.file("edge.png");
    ASSERT_TRUE(WriteImage(edge, MakeIndexFrame(3, MEDIA_MAX_SIDE, 8)));
    EXPECT_TRUE(S().CreateProjectFromMedia(MEDIAKIND_IMAGE, edge));
    EXPECT_EQ(S().mediaWidth, MEDIA_MAX_SIDE);
    EXPECT_TRUE(S().OpenFailure().empty());
}

TEST_F(MediaOpening, VideosTooLargeAreRefusedWithTheirReason)
{
    const std::string wide = h.dir.file("wide.avi");
    VideoRecipe recipe;
    recipe.width = MEDIA_MAX_SIDE + 2;
    recipe.height = 2;
    recipe.frames = 3;
    recipe.videoArgs = "-c:v rawvideo -pix_fmt gray";
    std::string error;
    ASSERT_TRUE(WriteVideo(wide, recipe, &error)) << error;
    DecodeContext* dc = nullptr;
    EXPECT_EQ(decoderOpen(&dc, wide.c_str(), 0), MEDIA_ERROR_TOO_LARGE);
    EXPECT_EQ(dc, nullptr);
    for (int kind : {MEDIAKIND_VIDEO, MEDIAKIND_ANY}) {
        EXPECT_FALSE(S().CreateProjectFromMedia(kind, wide));
        EXPECT_TRUE(Contains(S().OpenFailure(), "too large")) << S().OpenFailure();
        ExpectEmpty();
    }
}

TEST_F(MediaOpening, MemoryThatRunsOutIsReportedOnEveryWayMediaIsOpened)
{
    // A project of the video, saved, for the opening of a project.
    const std::string saved = h.dir.file("saved.qvo");
    ASSERT_TRUE(S().CreateProjectFromMedia(MEDIAKIND_VIDEO, media.video));
    h.prompter.files = {saved};
    ASSERT_TRUE(S().SaveAs());
    S().CloseProject();
    const std::string savedBytes = ReadFile(saved);

    // Any allocation as large as one plane of a frame fails.
    const std::size_t plane = 160 * 120;
    struct Case {
        const char* label;
        std::function<bool()> open;
        const char* message;  // shown by the session itself; else in OpenFailure
    } cases[] = {
        {"new project from a video", [&] { return S().CreateProjectFromMedia(MEDIAKIND_VIDEO, media.video); }, nullptr},
        {"new project from an image", [&] { return S().CreateProjectFromMedia(MEDIAKIND_IMAGE, media.image); }, nullptr},
        {"new project from a sequence",
         [&] { return S().CreateProjectFromMedia(MEDIAKIND_SEQUENCE, media.sequenceFrame); }, nullptr},
        {"dropped file", [&] { return S().CreateProjectFromMedia(MEDIAKIND_ANY, media.video); }, nullptr},
        {"media opened aside",
         [&] {
             ReadingView reading;
             S().SetView(&reading);
             const bool ok = S().ProbeMedia(MEDIAKIND_IMAGE, media.image);
             S().SetView(&h.view);
             return ok;
         },
         nullptr},
        {"saved project", [&] { return S().OpenProject(saved); }, "There is not enough memory to open this project"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        h.prompter.shown.clear();
        {
            FailingAllocations noMemory(plane);
            EXPECT_FALSE(c.open());
            EXPECT_GT(noMemory.Refused(), 0);
        }
        if (c.message)
            EXPECT_EQ(h.prompter.Messages(), std::vector<std::string>{c.message});
        else
            EXPECT_TRUE(Contains(S().OpenFailure(), "not enough memory")) << S().OpenFailure();
        ExpectEmpty();
        EXPECT_EQ(ReadFile(saved), savedBytes);
        // Once memory is back the same opening works.
        EXPECT_TRUE(c.open());
        S().CloseProject();
    }
}

TEST_F(MediaOpening, MediaOpenedAsideLeavesTheOpenProjectAsItIs)
{
    ASSERT_TRUE(S().CreateProjectFromMedia(MEDIAKIND_VIDEO, media.video));
    h.DrawMask(1, 4, 10, 10);
    const std::string shown = h.Snapshot();
    const int frames = S().frameCount;
    EXPECT_FALSE(S().ProbeMedia(MEDIAKIND_VIDEO, media.text));
    EXPECT_FALSE(S().ProbeMedia(MEDIAKIND_IMAGE, media.text));
    ASSERT_TRUE(S().ProbeMedia(MEDIAKIND_SEQUENCE, media.sequenceFrame));
    EXPECT_TRUE(S().videoOpen);
    EXPECT_EQ(S().mediaKind, MEDIAKIND_VIDEO);
    EXPECT_EQ(S().frameCount, frames);
    EXPECT_EQ(h.Snapshot(), shown);
    EXPECT_TRUE(S().ProjectUnsaved());
    EXPECT_TRUE(S().Undo());
    EXPECT_TRUE(S().Redo());
    // The next opening of that media takes what was opened aside.
    S().CloseProject();
    ASSERT_TRUE(S().CreateProjectFromMedia(MEDIAKIND_SEQUENCE, media.sequenceFrame));
    EXPECT_EQ(S().mediaKind, MEDIAKIND_SEQUENCE);
    EXPECT_EQ(S().frameCount, static_cast<int>(media.sequence.size()));
}
