// The export commands of the main window under a private X server: the dialogs answered
// through the toolkit's modal hook, the files through the prompter, the finished video
// handed to a recording launcher. Outputs are read back by ffprobe, ffmpeg, yaswfp and
// xmllint.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

#include <wx/clipbrd.h>
#include <wx/modalhook.h>
#include <wx/radiobox.h>

#include "export/ExportDialog.h"
#include "export/ExportImageDialog.h"
#include "export/ImageExporter.h"
#include "export/WholeNumberField.h"
#include "layers/LayerManager.h"
#include "platform/DesktopLauncher.h"
#include "resources/MenuIds.h"
#include "main/MyFrame.h"
#include "model/KeyframeInterpolation.h"
#include "model/VOManager.h"
#include "player/Player.h"
#include "project/Project.h"
#include "tests/export/ExportTestSupport.h"
#include "tests/main/WindowTestSupport.h"
#include "geometry/LayerBuffer.h"

using namespace ombrelix;
using namespace ombrelix::test;
namespace fs = std::filesystem;

namespace {

// The generated media are 160x120 with 12 frames; frame counts, pixel positions and doubled sizes
// below are all derived from these.
constexpr int kW = 160, kH = 120, kFrames = 12;

// Answers the export dialogs as the user would: sets their controls, then presses OK
// (Cancel when OK does not accept the answers).
class DialogAnswers : public wxModalDialogHook {
public:
    // Registering here and unregistering in the destructor ties the hook to the fixture, so every
    // modal dialog shown during one test goes through Enter instead of waiting for a user.
    DialogAnswers() { Register(); }
    ~DialogAnswers() override { Unregister(); }

    std::function<void(ExportDialog&)> video;
    std::function<void(ExportImageDialog&)> image;
    int shown = 0;

protected:
    // Returns the result the dialog would have ended with, without showing it. The video dialog
    // gets OK only when its Accept does, so a refused range ends as Cancel; the image dialog
    // always gets OK; any other dialog fails the test.
    int Enter(wxDialog* dialog) override
    {
        // Counted before the type checks, so unexpected dialogs are counted too.
        ++shown;
        if (auto* d = dynamic_cast<ExportDialog*>(dialog)) {
            if (video)
                video(*d);
            return d->Accept() ? wxID_OK : wxID_CANCEL;
        }
        if (auto* d = dynamic_cast<ExportImageDialog*>(dialog)) {
            if (image)
                image(*d);
            return wxID_OK;
        }
        ADD_FAILURE() << "unexpected modal dialog";
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

// Sets a radio box as a click does.
void Choose(wxRadioBox* box, int item)
{
    // SetSelection alone sends no event, so a radio box event is built and processed to let the
    // dialog's handlers update the other controls as they would after a click.
    box->SetSelection(item);
    wxCommandEvent changed(wxEVT_RADIOBOX, box->GetId());
    changed.SetEventObject(box);
    changed.SetInt(item);
    box->GetEventHandler()->ProcessEvent(changed);
}

// Horizontal extent of the pixels brighter than black in a packed RGB frame.
std::pair<int, int> LitColumns(const std::uint8_t* rgb, int width, int height)
{
    // first starts past the last column and last before the first, so a frame with no lit pixel
    // returns (width, -1) and fails the position checks.
    int first = width, last = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Rows are packed without padding, three bytes per pixel.
            const std::uint8_t* p = rgb + (static_cast<std::size_t>(y) * width + x) * 3;
            // A pixel counts as lit when its three channels sum to more than 150.
            if (p[0] + p[1] + p[2] > 150) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    return {first, last};
}

// Size of an image file: XPM from its text's values line (the toolkit's XPM reader trips
// the address sanitizer), the others read by the toolkit.
wxSize ImageSize(const std::string& path)
{
    // Only a lower-case ".xpm" suffix is recognised; the width and height are the first two
    // numbers after the first double quote of the file.
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".xpm") == 0) {
        const std::string text = ReadText(path);
        const std::size_t quote = text.find('"');
        int w = 0, h = 0;
        if (quote == std::string::npos || std::sscanf(text.c_str() + quote + 1, "%d %d", &w, &h) != 2)
            return wxSize();
        return wxSize(w, h);
    }
    // A file the toolkit cannot read gives a default wxSize, which fails the size comparisons.
    const wxImage read(wxString::FromUTF8(path));
    return read.IsOk() ? read.GetSize() : wxSize();
}

std::vector<std::string> DecodeFrames(const std::string& path, int width, int height)
{
    // Passthrough keeps ffmpeg from dropping or duplicating frames, so the count of decoded frames
    // matches what the file holds.
    const CommandResult r = RunCommand("ffmpeg -v error -i " + ShellQuote(path) +
                                       " -fps_mode passthrough -f rawvideo -pix_fmt rgb24 - 2>/dev/null");
    std::vector<std::string> frames;
    // For 160x120 that is 57600 bytes; a trailing piece shorter than a frame is dropped by the
    // loop condition.
    const std::size_t size = static_cast<std::size_t>(width) * height * 3;
    for (std::size_t at = 0; at + size <= r.output.size(); at += size)
        frames.push_back(r.output.substr(at, size));
    return frames;
}

class ExportWindow : public MainWindowTest {
protected:
    // The media are written once for the whole suite: a 12-frame AVI with PCM audio, and a still
    // PNG whose picture shows index 3.
    static void SetUpTestSuite()
    {
        MainWindowTest::SetUpTestSuite();
        media_ = new TempDir("ombrelix-export-media");
        VideoRecipe recipe;
        recipe.frames = kFrames;
        recipe.audioArgs = "-c:a pcm_s16le";
        std::string error;
        ASSERT_TRUE(WriteVideo(media_->file("clip.avi"), recipe, &error)) << error;
        ASSERT_TRUE(WriteImage(media_->file("still.png"), MakeIndexFrame(3, kW, kH)));
    }
    static void TearDownTestSuite()
    {
        delete media_;
        media_ = nullptr;
    }
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // Each test replaces the launcher so an export that opens its output only records the path
        // in opened; TearDown puts back the launcher saved here.
        previous = SetDocumentLauncher([this](const wxString& path) {
            opened.push_back(path.utf8_string());
            return true;
        });
    }
    void TearDown() override
    {
        SetDocumentLauncher(previous);
        MainWindowTest::TearDown();
    }

    // Builds a shown main window around the test prompter and makes a project from the media of
    // the given kind.
    MyFrame* Open(int kind, const std::string& path)
    {
        auto* frame = new MyFrame("Ombrelix", wxSize(940, 800), nullptr, &prompter);
        frame->StartUp(wxString());
        frame->Show();
        EXPECT_TRUE(frame->CreateProjectFromMedia(kind, wxString::FromUTF8(path)));
        // Dialogs shown while the project opens are cleared, so each test sees only those its own
        // commands cause.
        prompter.shown.clear();
        Pump();
        return frame;
    }
    // A key mask of layer id on frame f: the square of side 24 whose left edge is at x.
    // With no project open (an earlier check failed) it fails the test instead.
    static void Square(MyFrame* frame, int id, int f, float x, float y = 40)
    {
        ASSERT_NE(frame->project, nullptr) << "no project to draw on";
        ASSERT_NE(frame->layerBuffers, nullptr);
        ASSERT_NE(frame->player, nullptr);
        LayerBuffer* buffer = frame->layerBuffers->Find(id);
        ASSERT_NE(buffer, nullptr) << "no layer " << id;
        // Corners run clockwise from the top-left, in frame pixels.
        float xy[] = {x, y, x + 24, y, x + 24, y + 24, x, y + 24};
        // Each square is made its own undo step before the mask is sent to the player.
        frame->project->NewUndoStep();
        frame->player->SendNewMask(id, f, new VertexList(buffer, xy, 4), false, false);
        frame->player->SendMaskChanged(id, f, false, false);
    }
    // The vertices the canvas holds for its selected layer on the frame it shows.
    static std::vector<std::pair<float, float>> CanvasMask(MyFrame* frame)
    {
        std::vector<std::pair<float, float>> out;
        // Empty when the canvas has no selected mask.
        if (const VertexList* mask = frame->player->GetSelectedMask())
            for (const Vertex& v : mask->Vertices())
                out.emplace_back(v.x, v.y);
        return out;
    }

    static std::string Clip() { return media_->file("clip.avi"); }

    TempDir out{"ombrelix-export-out"};
    DialogAnswers answers;
    std::vector<std::string> opened;
    DocumentLauncher previous;
    // Shared by all tests of the suite; set in SetUpTestSuite and deleted in TearDownTestSuite.
    static TempDir* media_;
};

TempDir* ExportWindow::media_ = nullptr;

}  // namespace

TEST_F(ExportWindow, MasksOnlyVideoLinesUpFrameByFrameAndOpens)
{
    MyFrame* frame = Open(2, Clip());
    // Square f starts at x = 8 + 8f, so frame 11 is lit from 96 to 120; the checks below allow 2
    // pixels either way.
    for (int f = 0; f < kFrames; ++f)
        ASSERT_NO_FATAL_FAILURE(Square(frame, 1, f, 8.0f + 8 * f));
    // The dialog's range is still expected to be 1..12 here, so the default range does not follow
    // the frame shown.
    frame->GoToFrame(5);
    answers.video = [](ExportDialog& d) {
        EXPECT_EQ(d.fromFrame->GetValue(), 1);
        EXPECT_EQ(d.toFrame->GetValue(), kFrames);
        Choose(d.exportAs, EXPORTKIND_VIDEO);
        Choose(d.rendering, RENDERMODE_MASKS);
    };
    const std::string path = out.file("clip_masks.avi");
    prompter.files = {path};
    Menu(frame, menu::ExportVideo);

    EXPECT_TRUE(prompter.Messages().empty()) << ::testing::PrintToString(prompter.Messages());
    // Only a finished video is handed to the desktop, and exactly once.
    EXPECT_EQ(opened, std::vector<std::string>{path});
    const auto streams = ProbeStreams(path);
    ASSERT_NE(FindStream(streams, "video"), nullptr);
    EXPECT_EQ(FindStream(streams, "video")->at("nb_read_frames"), std::to_string(kFrames));
    // The audio of the source clip is expected in the export too.
    EXPECT_NE(FindStream(streams, "audio"), nullptr);
    const auto frames = DecodeFrames(path, kW, kH);
    ASSERT_EQ(frames.size(), static_cast<std::size_t>(kFrames));
    for (int f = 0; f < kFrames; ++f) {
        const auto [first, last] =
            LitColumns(reinterpret_cast<const std::uint8_t*>(frames[f].data()), kW, kH);
        EXPECT_NEAR(first, 8 + 8 * f, 2) << "frame " << f;
        EXPECT_NEAR(last, 8 + 8 * f + 24, 2) << "frame " << f;
    }
    // The choices are kept for the next export.
    EXPECT_EQ(frame->player->exportSettings.renderMode, RENDERMODE_MASKS);
}

TEST_F(ExportWindow, VideoRangeSizeAndFailures)
{
    MyFrame* frame = Open(2, Clip());
    answers.video = [](ExportDialog& d) {
        Choose(d.exportAs, EXPORTKIND_VIDEO);
        // Frames 2 to 5 inclusive give the 4 frames checked below, at twice the source width, 320.
        d.fromFrame->SetValue(2);
        d.toFrame->SetValue(5);
        d.widthField->SetValue(2 * kW);
        d.heightField->SetValue(2 * kH);
    };
    const std::string path = out.file("range.avi");
    prompter.files = {path};
    Menu(frame, menu::ExportVideo);
    EXPECT_TRUE(prompter.Messages().empty());
    const auto streams = ProbeStreams(path);
    ASSERT_NE(FindStream(streams, "video"), nullptr);
    EXPECT_EQ(FindStream(streams, "video")->at("nb_read_frames"), "4");
    EXPECT_EQ(FindStream(streams, "video")->at("width"), std::to_string(2 * kW));

    // A folder that takes no file: one message naming the file and the system's reason,
    // nothing written, nothing opened.
    opened.clear();
    // Under root this is /proc, where creation fails even though permissions do not stop root.
    UnwritableFolder locked(out.path().string());
    prompter.files = {locked.file("clip.avi")};
    Menu(frame, menu::ExportVideo);
    ASSERT_EQ(prompter.Messages().size(), 1u);
    // The expected reason comes from CreationRefusal on the same path, so the check holds whatever
    // wording the system uses.
    EXPECT_NE(prompter.Messages()[0].find("The file cannot be created:\n" + locked.file("clip.avi") + "\n(" +
                                          CreationRefusal(locked.file("clip.avi")) + ")"),
              std::string::npos)
        << prompter.Messages()[0];
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(fs::exists(locked.file("clip.avi")));

    // Cancel in the dialog or in the file question: nothing.
    prompter.shown.clear();
    // OK refuses a range from 9 down to 3, so the hook cancels and the file question is never
    // asked.
    answers.video = [](ExportDialog& d) {  // a range OK refuses
        d.fromFrame->SetValue(9);
        d.toFrame->SetValue(3);
    };
    Menu(frame, menu::ExportVideo);
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(ExportWindow, SequenceOfOnlyTheFramesWithMasksComesBackToTheFrameShown)
{
    MyFrame* frame = Open(2, Clip());
    // Masks on zero-based frames 3 and 5 give files numbered 000004 and 000006, one-based and six
    // digits wide.
    ASSERT_NO_FATAL_FAILURE(Square(frame, 1, 3, 20));
    ASSERT_NO_FATAL_FAILURE(Square(frame, 1, 5, 40));
    frame->GoToFrame(7);
    answers.video = [](ExportDialog& d) {
        Choose(d.exportAs, EXPORTKIND_IMAGES);
        Choose(d.rendering, RENDERMODE_OVERLAY);
        Choose(d.select, 1);
    };
    const std::string path = out.file("clip_overlay.png");
    prompter.files = {path};
    Menu(frame, menu::ExportVideo);
    EXPECT_TRUE(prompter.Messages().empty());
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(out.path()))
        names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"clip_overlay_000004.png", "clip_overlay_000006.png"}));
    EXPECT_EQ(frame->player->GetCurrentFrame(), 7);
    // The working frame must show index 7 again, so the export reloaded the shown frame instead of
    // leaving the last one it rendered.
    EXPECT_EQ(ReadFrameIndex(frame->player->workingFrame.data(), kW, kH), 7);
    EXPECT_TRUE(opened.empty());  // only a video is handed to the desktop
}

TEST_F(ExportWindow, SingleImageAtTheChosenSize)
{
    MyFrame* frame = Open(1, media_->file("still.png"));
    answers.image = [](ExportImageDialog& d) {
        d.widthField->SetValue(2 * kW);
        d.heightField->SetValue(2 * kH);
    };
    // A type of the export's own encoders and two of the toolkit's.
    for (const char* name : {"still_masks.jpg", "still_masks.gif", "still_masks.xpm"}) {
        const std::string path = out.file(name);
        prompter.files = {path};
        Menu(frame, menu::ExportVideo);
        EXPECT_TRUE(prompter.Messages().empty()) << name;
        EXPECT_EQ(ImageSize(path), wxSize(2 * kW, 2 * kH)) << name;
    }
}

TEST_F(ExportWindow, LayerExportsLeaveTheCanvasOnItsOwnMasks)
{
    MyFrame* frame = Open(2, Clip());
    ASSERT_NO_FATAL_FAILURE(Square(frame, 1, 0, 10));
    ASSERT_NO_FATAL_FAILURE(Square(frame, 1, 6, 100, 60));
    // Keys on frames 0 and 6 are interpolated, so frame 2, shown next, carries a mask that was
    // never drawn.
    ASSERT_NE(frame->layerModel->Interpolate(1, 2, 0, 6), nullptr);
    frame->GoToFrame(2);
    // The masks of frame 2 are loaded so the canvas holds them before the snapshot compared after
    // each export.
    frame->player->LoadFrameMasks(2);
    const auto shown = CanvasMask(frame);
    ASSERT_FALSE(shown.empty());

    prompter.files = {out.file("clip.swf")};
    Menu(frame, menu::ExportSwf);
    EXPECT_TRUE(prompter.Messages().empty());
    // The SWF export writes a file for each layer, named from the chosen name with the layer id,
    // holding one shown frame per media frame.
    const ParsedSwf swf = ParseSwf(out.file("clip-layer_1.swf"));
    EXPECT_TRUE(swf.problems.empty()) << ::testing::PrintToString(swf.problems);
    EXPECT_EQ(swf.frames.size(), static_cast<std::size_t>(kFrames));
    EXPECT_EQ(CanvasMask(frame), shown);

    prompter.files = {out.file("clip.xml")};
    Menu(frame, menu::ExportXml);
    EXPECT_TRUE(prompter.Messages().empty());
    EXPECT_EQ(XmlLintProblems(out.file("clip.xml")), "");
    EXPECT_EQ(CanvasMask(frame), shown);
}

TEST_F(ExportWindow, CopyViewPutsTheShownPictureOnTheClipboard)
{
    MyFrame* frame = Open(2, Clip());
    // Refresh, Update and Pump make the view paint, so viewBitmap exists before Copy View is used.
    frame->player->Refresh();
    frame->player->Update();
    Pump();
    ASSERT_TRUE(frame->player->viewBitmap.IsOk());
    Menu(frame, menu::CopyView);
    ASSERT_TRUE(wxTheClipboard->Open());
    wxBitmapDataObject data;
    const bool got = wxTheClipboard->IsSupported(wxDF_BITMAP) && wxTheClipboard->GetData(data);
    // The clipboard is closed before the result is asserted, so a failure does not leave it open.
    wxTheClipboard->Close();
    ASSERT_TRUE(got);
    EXPECT_EQ(data.GetBitmap().GetSize(), frame->player->viewBitmap.GetSize());
}
