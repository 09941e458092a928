#pragma once
// Tracking through the session without a window: a canvas editor standing in for the
// canvas (it takes each shown frame as the window's canvas does and sends its commands to
// the session as the canvas), media of a textured disc moving over a textured background
// (a sequence, the same with a cut, and a video), and a view that notes every call with
// the thread it came on.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "SessionCanvas.h"
#include "SessionSupport.h"
#include "main/TrackingRun.h"
#include "model/VOManager.h"
#include "player/CanvasEditor.h"
#include "player/PlayerHost.h"
#include "tests/tracking/TrackingFixtures.h"

namespace ombrelix::test {

// The moving disc: 320 x 240, 3 pixels a frame to the right, well inside the frame.
inline const BlobScene& Scene()
{
    static const BlobScene scene(320, 240, cv::Point2f(100, 120), cv::Point2f(3, 0), 22.0f);
    return scene;
}

// In grey, so that every method sees the same brightness (the Rigid and Affine methods
// align the mean of R, G and B, the others the video's luma).
inline cv::Mat ScenePicture(int k)
{
    Frame f = Scene().Render(k);
    cv::Mat grey, rgb;
    cv::cvtColor(cv::Mat(Scene().h, Scene().w, CV_8UC3, f.rgb.data()), grey, cv::COLOR_RGB2GRAY);
    cv::cvtColor(grey, rgb, cv::COLOR_GRAY2RGB);
    return rgb;
}

struct TrackingMedia {
    static constexpr int kFrames = 10;
    static constexpr int kCut = 5;   // the cut sequence changes scene at this frame
    TempDir dir{"ombrelix-tracking-media"};
    std::string sequence, cutSequence, video;

    TrackingMedia()
    {
        namespace fs = std::filesystem;
        fs::create_directories(dir.path() / "seq");
        fs::create_directories(dir.path() / "cut");
        for (int k = 0; k < kFrames; ++k) {
            char name[32];
            std::snprintf(name, sizeof name, "disc_%03d.png", k);
            const cv::Mat picture = ScenePicture(k);
            WriteImage((dir.path() / "seq" / name).string(), picture);
            cv::Mat other = picture;
            if (k >= kCut) {
                // Another shot: the picture turned upside down and inverted.
                cv::flip(picture, other, -1);
                other = cv::Scalar(255, 255, 255) - other;
            }
            WriteImage((dir.path() / "cut" / name).string(), other);
        }
        sequence = (dir.path() / "seq" / "disc_000.png").string();
        cutSequence = (dir.path() / "cut" / "disc_000.png").string();
        VideoRecipe recipe;
        recipe.frames = kFrames;
        recipe.width = Scene().w;
        recipe.height = Scene().h;
        recipe.videoArgs = "-c:v ffv1";
        recipe.picture = ScenePicture;
        video = dir.file("disc.avi");
        std::string error;
        if (!WriteVideo(video, recipe, &error))
            ADD_FAILURE() << error;
    }

    static TrackingMedia& Get()
    {
        static TrackingMedia media;
        return media;
    }
};

// The recording view, feeding the canvas and noting threads.
class TrackingView : public RecordingView {
public:
    bool LoadSequenceImage(const std::string& path) override
    {
        RecordingView::LoadSequenceImage(path);
        notes.Note("load sequence image");
        cv::Mat image = cv::imread(path, cv::IMREAD_COLOR);
        if (image.empty())
            return false;
        cv::cvtColor(image, image, cv::COLOR_BGR2RGB);
        sequencePicture.assign(image.datastart, image.dataend);
        return true;
    }
    void TakeSequencePicture(const std::uint8_t* rgb) override
    {
        notes.Note("take sequence picture");
        if (canvas)
            sequencePicture.assign(rgb, rgb + canvas->workingFrame.size());
    }
    void FrameFetched(int frame) override
    {
        RecordingView::FrameFetched(frame);
        notes.Note("frame fetched");
        if (!canvas || !session)
            return;
        canvas->currentFrame = frame;
        if (const std::uint8_t* video = session->VideoPicture())
            canvas->TakePicture(video);
        else if (sequencePicture.size() == canvas->workingFrame.size())
            canvas->TakePicture(sequencePicture.data());
        canvas->LoadFrameMasks(frame);
    }
    void Repaint() override { notes.Note("repaint"); }
    void MasksChanged(int) override { notes.Note("masks changed"); }
    void WorkerStarted(int mode) override
    {
        notes.Note("worker started");
        started.push_back(mode);
    }
    void WorkerStopped() override { notes.Note("worker stopped"); }
    void TrackingEnded() override
    {
        notes.Note("tracking ended");
        ++trackButtonReleases;
    }
    void PlayCompletionSound() override
    {
        notes.Note("sound");
        ++sounds;
    }
    void ShowRate(float rate) override
    {
        notes.Note("rate");
        rates.push_back(rate);
    }
    void ShowTrackingEnd(TrackingEnd why, int frame) override { ends.emplace_back(why, frame); }
    void BusyCursor(bool) override { notes.Note("busy cursor"); }
    void DropSelectedMask() override
    {
        if (canvas)
            canvas->selectedMask = nullptr;
    }
    void ProjectClosing() override
    {
        RecordingView::ProjectClosing();
        if (canvas)
            canvas->Unlink();
    }

    ThreadNotes notes;
    SessionCanvas* canvas = nullptr;
    EditorSession* session = nullptr;
    std::vector<std::uint8_t> sequencePicture;
    std::vector<int> started;
    std::vector<float> rates;
    std::vector<std::pair<TrackingEnd, int>> ends;   // why each run or step ended, and where
    int sounds = 0;
    int trackButtonReleases = 0;
};

// A session on one of the tracking media with the disc outlined on frame 0 of layer 1.
struct TrackingHarness {
    TempDir dir{"ombrelix-tracking"};
    TestPrompter prompter;
    TrackingView view;
    SessionCanvas canvas;
    std::unique_ptr<EditorSession> session;

    bool Open(int kind, const std::string& path)
    {
        session = std::make_unique<EditorSession>(prompter, dir.file(".tmp.qvo"));
        view.session = session.get();
        view.canvas = &canvas;
        session->SetView(&view);
        session->SetTrackingCanvas(&canvas);
        if (!session->CreateProjectFromMedia(kind, path))
            return false;
        canvas.Link(*session, view.notes);
        session->GoToFrame(0);
        return true;
    }

    int Layer() const { return session->SelectedLayer(); }

    // The disc of frame k outlined on layer id, as the canvas stores a new mask.
    void Outline(int id, int frame, int k)
    {
        ASSERT_NE(session, nullptr) << "no session opened";
        const cv::Point2f c = Scene().Centre(k);
        ASSERT_TRUE(DrawKeyMask(*session, id, frame, Disc(c.x, c.y, Scene().Radius(k), 32, id)))
            << "no project or no layer " << id;
    }

    void Send(int code)
    {
        FrameCommandData none;
        session->Dispatch(code, none, CommandSender::EditingPanel);
    }

    void RunWorker() { RunWorkerOf(*session); }

    // Overlap of layer id's mask on frame f with the true disc of frame k.
    double Overlap(int id, int f, int k) const
    {
        const VOP* mask = session->GetModel()->GetMask(id, f);
        if (!mask || !mask->polygon)
            return 0.0;
        cv::Mat filled(Scene().h, Scene().w, CV_8U);
        FillPolygonMask(mask->polygon->Vertices(), filled);
        return IoU(filled, Scene().Truth(k));
    }

    std::vector<int> MaskFrames(int id) const
    {
        std::vector<int> frames;
        for (int f = 0; f < session->frameCount; ++f)
            if (session->GetModel()->HasMask(id, f))
                frames.push_back(f);
        return frames;
    }

    std::string Snapshot() const { return ModelSnapshot(session->GetModel()); }
};

}
