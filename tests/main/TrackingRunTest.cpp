// Tracking runs through the session: one-frame steps and continuous runs of every method
// on a video and a sequence, where a run stops, what a failed step leaves, undo, a hidden
// layer, closing during a run, and which thread does what.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "TrackingSupport.h"
#include "main/DisplayThread.h"
#include "tests/fixtures/FullDisk.h"
#include "tracking/TrackingStep.h"

using namespace ombrelix;
using namespace ombrelix::test;

namespace {

// A tracker that moves the polygon by one pixel, fails from a given step on (returns
// false, or throws as OpenCV does), and notes the thread it ran on.
class ScriptedTracker : public Tracker {
public:
    bool Step(const TrackingFrames&, const TrackedObject& object, VertexList& out) override
    {
        ++steps;
        if (steps >= failFrom) {
            if (throwing)
                throw cv::Exception(cv::Error::StsError, "scripted failure", "Step", __FILE__, __LINE__);
            return false;
        }
        out = object.polygon;
        out.Translate(1.0f, 0.0f);
        return true;
    }
    int failFrom = 1 << 30;
    bool throwing = false;
    std::atomic<int> steps{0};
};

class TrackingRunTest : public testing::Test {
protected:
    TrackingMedia& media = TrackingMedia::Get();
};

}  // namespace

TEST_F(TrackingRunTest, OneFrameStepOfEachMethodIsOneUndoStep)
{
    struct Case {
        const char* label;
        int code;
    } cases[] = {
        {"Target", FRAMECMD_TRACK_ONE_TARGET},   {"Deformable", FRAMECMD_TRACK_ONE_DEFORMABLE},
        {"Rigid", FRAMECMD_TRACK_ONE_RIGID},     {"Affine", FRAMECMD_TRACK_ONE_AFFINE},
        {"Region", FRAMECMD_TRACK_ONE_REGION},
    };
    for (int kind : {2, 3}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.label) + (kind == 2 ? " video" : " sequence"));
            TrackingHarness h;
            ASSERT_TRUE(h.Open(kind, kind == 2 ? media.video : media.sequence));
            const int id = h.Layer();
            h.Outline(id, 0, 0);
            const std::string before = h.Snapshot();
            const int top = h.session->GetProject()->historyTop();

            h.Send(c.code);
            EXPECT_EQ(h.session->currentFrame, 1);
            EXPECT_EQ(h.MaskFrames(id), (std::vector<int>{0, 1}));
            EXPECT_GT(h.Overlap(id, 1, 1), 0.8);
            EXPECT_EQ(h.view.sounds, 0);
            EXPECT_GT(h.session->GetProject()->historyTop(), top);

            // One undo takes the tracked frame away, and only it.
            EXPECT_TRUE(h.session->Undo());
            EXPECT_EQ(h.Snapshot(), before);
            EXPECT_TRUE(h.session->Undo());
            EXPECT_TRUE(h.MaskFrames(id).empty());
        }
    }
}

TEST_F(TrackingRunTest, ContinuousRunEqualsOneFrameStepsAndEndsAtTheLastFrame)
{
    for (int kind : {2, 3}) {
        SCOPED_TRACE(kind == 2 ? "video" : "sequence");
        const std::string& path = kind == 2 ? media.video : media.sequence;
        TrackingHarness run;
        ASSERT_TRUE(run.Open(kind, path));
        run.Outline(run.Layer(), 0, 0);
        run.Send(FRAMECMD_TRACK_RUN_DEFORMABLE);
        EXPECT_TRUE(run.session->IsWorkerRunning());
        EXPECT_EQ(run.view.started, std::vector<int>{TRACKING_DEFORMABLE});
        run.RunWorker();
        const int last = TrackingMedia::kFrames - 1;
        EXPECT_EQ(run.MaskFrames(run.Layer()).size(), static_cast<std::size_t>(TrackingMedia::kFrames));
        EXPECT_EQ(run.session->lastTrackedFrame, last);
        EXPECT_EQ(run.session->currentFrame, last);
        EXPECT_EQ(run.view.Frames().back(), last);
        EXPECT_EQ(run.view.sounds, 1);
        EXPECT_EQ(run.view.trackButtonReleases, 1);
        for (int f = 1; f <= last; ++f)
            EXPECT_GT(run.Overlap(run.Layer(), f, f), 0.8) << f;

        TrackingHarness steps;
        ASSERT_TRUE(steps.Open(kind, path));
        steps.Outline(steps.Layer(), 0, 0);
        for (int f = 0; f < last; ++f)
            steps.Send(FRAMECMD_TRACK_ONE_DEFORMABLE);
        EXPECT_EQ(steps.Snapshot(), run.Snapshot());
        // One undo step per tracked frame in both.
        EXPECT_EQ(steps.session->GetProject()->historyTop(), run.session->GetProject()->historyTop());
        // At the last frame a one-frame step does nothing.
        const std::string atEnd = steps.Snapshot();
        steps.Send(FRAMECMD_TRACK_ONE_DEFORMABLE);
        EXPECT_EQ(steps.Snapshot(), atEnd);
        EXPECT_EQ(steps.session->currentFrame, last);
    }
}

TEST_F(TrackingRunTest, EveryMethodRunsContinuously)
{
    // How far each method holds the disc is the trackers' own matter; here every method
    // runs on the worker from frame to frame until it stops, and each stored step follows
    // the disc.
    for (int code : {FRAMECMD_TRACK_RUN_TARGET, FRAMECMD_TRACK_RUN_RIGID, FRAMECMD_TRACK_RUN_AFFINE,
                     FRAMECMD_TRACK_RUN_REGION}) {
        SCOPED_TRACE(code);
        TrackingHarness h;
        ASSERT_TRUE(h.Open(2, media.video));
        h.Outline(h.Layer(), 0, 0);
        h.Send(code);
        h.RunWorker();
        const std::vector<int> frames = h.MaskFrames(h.Layer());
        ASSERT_GE(frames.size(), 4u);
        for (std::size_t f = 0; f < frames.size(); ++f)
            EXPECT_EQ(frames[f], static_cast<int>(f));
        EXPECT_GT(h.Overlap(h.Layer(), 1, 1), 0.8);
        EXPECT_GT(h.Overlap(h.Layer(), 3, 3), 0.5);
        EXPECT_EQ(h.session->lastTrackedFrame, frames.back());
        EXPECT_EQ(h.view.Frames().back(), frames.back());
        EXPECT_EQ(h.view.sounds, 1);
    }
}

TEST_F(TrackingRunTest, ARunStopsAtAShotChange)
{
    TrackingHarness h;
    ASSERT_TRUE(h.Open(3, media.cutSequence));
    const int id = h.Layer();
    h.Outline(id, 0, 0);
    h.Send(FRAMECMD_TRACK_RUN_TARGET);
    h.RunWorker();
    const int cut = TrackingMedia::kCut;
    std::vector<int> expected;
    for (int f = 0; f < cut; ++f)
        expected.push_back(f);
    EXPECT_EQ(h.MaskFrames(id), expected);
    EXPECT_EQ(h.session->lastTrackedFrame, cut - 1);
    EXPECT_EQ(h.session->currentFrame, cut - 1);
    EXPECT_EQ(h.view.Frames().back(), cut - 1);
    EXPECT_EQ(h.view.sounds, 1);
    EXPECT_EQ(h.view.trackButtonReleases, 1);
}

TEST_F(TrackingRunTest, AFailedStepStoresNothingAndLeavesNoLockHeld)
{
    for (bool throwing : {false, true}) {
        SCOPED_TRACE(throwing ? "the tracker throws" : "the tracker loses the object");
        // One frame.
        {
            TrackingHarness h;
            ASSERT_TRUE(h.Open(2, media.video));
            const int id = h.Layer();
            // Frame 1 already holds a mask, which a failed step must leave alone.
            h.Outline(id, 1, 1);
            h.session->GoToFrame(0);
            h.Outline(id, 0, 0);
            auto tracker = std::make_unique<ScriptedTracker>();
            tracker->failFrom = 1;
            tracker->throwing = throwing;
            h.session->Tracking().Step()->Trackers().grabCutTracker = std::move(tracker);
            const std::string before = h.Snapshot();
            const int top = h.session->GetProject()->historyTop();
            const int cursor = h.session->GetProject()->historyCursor();
            h.Send(FRAMECMD_TRACK_ONE_DEFORMABLE);
            EXPECT_EQ(h.Snapshot(), before);
            EXPECT_EQ(h.session->GetProject()->historyTop(), top);
            EXPECT_EQ(h.session->GetProject()->historyCursor(), cursor);
            // A failed one-frame step stays on its frame, which holds the mask it started
            // from, with the sound.
            EXPECT_EQ(h.session->currentFrame, 0);
            EXPECT_EQ(h.view.Frames().back(), 0);
            EXPECT_EQ(h.view.sounds, 1);
            EXPECT_TRUE(h.session->MediaLock().try_lock());
            h.session->MediaLock().unlock();
        }
        // A run: the steps before the failure are kept.
        {
            TrackingHarness h;
            ASSERT_TRUE(h.Open(2, media.video));
            const int id = h.Layer();
            h.Outline(id, 0, 0);
            auto tracker = std::make_unique<ScriptedTracker>();
            tracker->failFrom = 4;
            tracker->throwing = throwing;
            h.session->Tracking().Step()->Trackers().grabCutTracker = std::move(tracker);
            h.Send(FRAMECMD_TRACK_RUN_DEFORMABLE);
            h.RunWorker();
            EXPECT_EQ(h.MaskFrames(id), (std::vector<int>{0, 1, 2, 3}));
            EXPECT_EQ(h.session->lastTrackedFrame, 3);
            EXPECT_EQ(h.session->currentFrame, 3);
            EXPECT_EQ(h.view.sounds, 1);
            EXPECT_EQ(h.view.trackButtonReleases, 1);
            EXPECT_TRUE(h.session->MediaLock().try_lock());
            h.session->MediaLock().unlock();
            // The trackers are free again: a new run goes on from frame 3.
            h.session->Tracking().Step()->Trackers().grabCutTracker = std::make_unique<ScriptedTracker>();
            h.Send(FRAMECMD_TRACK_RUN_DEFORMABLE);
            h.RunWorker();
            EXPECT_EQ(h.MaskFrames(id).size(), static_cast<std::size_t>(TrackingMedia::kFrames));
        }
    }
}

TEST_F(TrackingRunTest, TheStatusBarSaysWhyARunOrAStepEnded)
{
    // Frames are 0-based here; the window shows them from 1.
    using End = std::pair<TrackingEnd, int>;
    const int last = TrackingMedia::kFrames - 1;
    {
        SCOPED_TRACE("the last frame");
        TrackingHarness h;
        ASSERT_TRUE(h.Open(2, media.video));
        h.Outline(h.Layer(), 0, 0);
        h.session->Tracking().Step()->Trackers().grabCutTracker = std::make_unique<ScriptedTracker>();
        h.Send(FRAMECMD_TRACK_RUN_DEFORMABLE);
        h.RunWorker();
        EXPECT_EQ(h.view.ends, (std::vector<End>{{TrackingEnd::LastFrame, last}}));
    }
    {
        SCOPED_TRACE("a shot change");
        TrackingHarness h;
        ASSERT_TRUE(h.Open(3, media.cutSequence));
        h.Outline(h.Layer(), 0, 0);
        h.Send(FRAMECMD_TRACK_RUN_TARGET);
        h.RunWorker();
        EXPECT_EQ(h.view.ends, (std::vector<End>{{TrackingEnd::ShotChange, TrackingMedia::kCut}}));
    }
    {
        SCOPED_TRACE("the object lost, in a run and in one step");
        TrackingHarness h;
        ASSERT_TRUE(h.Open(2, media.video));
        h.Outline(h.Layer(), 0, 0);
        auto tracker = std::make_unique<ScriptedTracker>();
        tracker->failFrom = 4;
        ScriptedTracker* scripted = tracker.get();
        h.session->Tracking().Step()->Trackers().grabCutTracker = std::move(tracker);
        h.Send(FRAMECMD_TRACK_RUN_DEFORMABLE);
        h.RunWorker();
        EXPECT_EQ(h.view.ends, (std::vector<End>{{TrackingEnd::Lost, 4}}));
        h.Send(FRAMECMD_TRACK_ONE_DEFORMABLE);
        EXPECT_EQ(h.view.ends.back(), End(TrackingEnd::Lost, 4));
        EXPECT_EQ(h.session->currentFrame, 3);
        // A step that goes through clears the message.
        scripted->failFrom = 1 << 30;
        h.Send(FRAMECMD_TRACK_ONE_DEFORMABLE);
        EXPECT_EQ(h.view.ends.back(), End(TrackingEnd::None, 4));
        EXPECT_EQ(h.session->currentFrame, 4);
    }
    {
        SCOPED_TRACE("stopped by the user");
        TrackingHarness h;
        ASSERT_TRUE(h.Open(2, media.video));
        h.Outline(h.Layer(), 0, 0);
        h.Send(FRAMECMD_TRACK_RUN_RIGID);
        h.Send(FRAMECMD_TRACK_RUN_RIGID);
        h.RunWorker();
        // Said once the step under way is in: the last tracked frame is 1.
        EXPECT_EQ(h.view.ends, (std::vector<End>{{TrackingEnd::Stopped, 1}}));
    }
}

TEST_F(TrackingRunTest, ARunEndsOnItsLastTrackedMaskWhateverIsAskedMeanwhile)
{
    // While the run goes, the layer panel's frame field asks for frame 0 (typing there is
    // never refused). The run goes on from the frame it tracked, the panels are put back on
    // the frame shown, and the run ends on the last frame, which holds the tracked mask.
    TrackingHarness h;
    ASSERT_TRUE(h.Open(2, media.video));
    const int id = h.Layer();
    h.Outline(id, 0, 0);
    h.session->Tracking().Step()->Trackers().grabCutTracker = std::make_unique<ScriptedTracker>();
    bool asked = false;
    h.view.onFrameFetched = [&](int frame) {
        if (frame != 3 || asked)
            return;
        asked = true;
        FrameCommandData seek;
        seek.frame = 0;
        h.session->Dispatch(FRAMECMD_GOTO_FRAME, seek, CommandSender::LayerPanel);
    };
    const int top = h.session->GetProject()->historyTop();
    h.Send(FRAMECMD_TRACK_RUN_DEFORMABLE);
    h.RunWorker();
    ASSERT_TRUE(asked);
    const int last = TrackingMedia::kFrames - 1;
    // Every frame tracked once, in order, and never a frame shown out of that order.
    EXPECT_EQ(h.MaskFrames(id).size(), static_cast<std::size_t>(TrackingMedia::kFrames));
    const std::vector<int> shown = h.view.Frames();
    for (std::size_t i = 1; i < shown.size(); ++i)
        EXPECT_GE(shown[i], shown[i - 1]) << "shown " << i;
    EXPECT_EQ(shown.back(), last);
    EXPECT_EQ(h.session->currentFrame, last);
    EXPECT_GT(h.session->GetProject()->historyTop(), top);
    EXPECT_EQ(h.view.ends.back().first, TrackingEnd::LastFrame);
}

TEST_F(TrackingRunTest, ARunEndsWhenAnotherLayerIsSelected)
{
    // Two layers hold the disc; while the run carries the first, the layer panel selects
    // the second. The run ends there: the second layer's mask is never carried, and the
    // first keeps the frames tracked before the change.
    TrackingHarness h;
    ASSERT_TRUE(h.Open(2, media.video));
    const int first = h.Layer();
    ASSERT_NE(h.session->AddLayer(), nullptr);
    const int second = h.Layer();
    ASSERT_NE(second, first);
    h.Outline(second, 3, 3);
    h.session->SelectLayer(first);
    ASSERT_EQ(h.Layer(), first);
    h.Outline(first, 0, 0);
    h.session->Tracking().Step()->Trackers().grabCutTracker = std::make_unique<ScriptedTracker>();
    bool selected = false;
    h.view.onFrameFetched = [&](int frame) {
        if (frame != 3 || selected)
            return;
        selected = true;
        FrameCommandData select;
        select.layerId = second;
        h.session->Dispatch(FRAMECMD_SELECT_LAYER, select, CommandSender::LayerPanel);
    };
    h.Send(FRAMECMD_TRACK_RUN_DEFORMABLE);
    h.RunWorker();
    ASSERT_TRUE(selected);
    EXPECT_FALSE(h.session->IsWorkerRunning());
    EXPECT_EQ(h.Layer(), second);
    EXPECT_EQ(h.MaskFrames(first), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(h.MaskFrames(second), std::vector<int>{3});
    EXPECT_EQ(h.session->currentFrame, 3);
    EXPECT_EQ(h.view.sounds, 1);
    EXPECT_EQ(h.view.trackButtonReleases, 1);
    ASSERT_FALSE(h.view.ends.empty());
    EXPECT_NE(h.view.ends.back().first, TrackingEnd::LastFrame);
}

TEST_F(TrackingRunTest, TheRateLabelGoesBackToTheMediasRateWhenARunEnds)
{
    TrackingHarness h;
    ASSERT_TRUE(h.Open(2, media.video));
    h.Outline(h.Layer(), 0, 0);
    h.session->Tracking().Step()->Trackers().grabCutTracker = std::make_unique<ScriptedTracker>();
    h.view.rates.clear();
    h.Send(FRAMECMD_TRACK_RUN_DEFORMABLE);
    h.RunWorker();
    // The run measured its rate on the way (every eighth frame); once it is over the label
    // no longer shows that measure.
    ASSERT_FALSE(h.view.rates.empty());
    EXPECT_EQ(h.view.rates.back(), h.session->mediaFrameRate);
}

TEST_F(TrackingRunTest, AHiddenLayerIsTrackedFromItsOwnOutline)
{
    std::string tracked[2];
    for (bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "hidden" : "visible");
        TrackingHarness h;
        ASSERT_TRUE(h.Open(2, media.video));
        const int id = h.Layer();
        h.Outline(id, 0, 0);
        if (hidden) {
            FrameCommandData flags;
            flags.layerId = id;
            flags.hiddenChar = '1';
            flags.lockedChar = '0';
            h.session->Dispatch(FRAMECMD_HIDE_LAYER, flags, CommandSender::LayerPanel);
            // Whatever the layer's bitmap holds now is not the mask of frame 0.
            BitmapBytes& bytes = h.session->GetBuffers()->Find(id)->maskBytes;
            std::fill(bytes.begin(), bytes.end(), 0);
            std::fill(bytes.begin(), bytes.begin() + bytes.size() / 3, 255);
        }
        h.Send(FRAMECMD_TRACK_ONE_DEFORMABLE);
        ASSERT_TRUE(h.session->GetModel()->HasMask(id, 1));
        tracked[hidden] = VertexText(*h.session->GetModel()->GetMask(id, 1)->polygon);
    }
    EXPECT_EQ(tracked[1], tracked[0]);
}

TEST_F(TrackingRunTest, NothingToTrackSaysSo)
{
    TrackingHarness h;
    ASSERT_TRUE(h.Open(2, media.video));
    h.Send(FRAMECMD_TRACK_ONE_TARGET);
    EXPECT_EQ(h.prompter.Messages(), std::vector<std::string>{"Nothing to track"});
    EXPECT_EQ(h.session->currentFrame, 0);
    // A run with nothing to track ends at once, with the sound.
    h.Send(FRAMECMD_TRACK_RUN_TARGET);
    EXPECT_FALSE(h.session->IsWorkerRunning());
    h.RunWorker();
    EXPECT_EQ(h.view.sounds, 1);
}

TEST_F(TrackingRunTest, StoppingKeepsTheStepUnderWayAndShowsTheLastTrackedFrame)
{
    TrackingHarness h;
    ASSERT_TRUE(h.Open(2, media.video));
    const int id = h.Layer();
    h.Outline(id, 0, 0);
    h.Send(FRAMECMD_TRACK_RUN_RIGID);
    // Stopped while the worker tracks frame 0 to 1: that step is still stored.
    h.Send(FRAMECMD_TRACK_RUN_RIGID);
    EXPECT_FALSE(h.session->IsWorkerRunning());
    h.RunWorker();
    EXPECT_EQ(h.MaskFrames(id), (std::vector<int>{0, 1}));
    EXPECT_EQ(h.session->lastTrackedFrame, 1);
    EXPECT_EQ(h.view.Frames().back(), 1);
    // Stopped by the user: no sound, the button was released by the user.
    EXPECT_EQ(h.view.sounds, 0);
    EXPECT_EQ(h.view.trackButtonReleases, 0);
}

TEST_F(TrackingRunTest, OneFrameStepsWaitForTheRunToEnd)
{
    TrackingHarness h;
    ASSERT_TRUE(h.Open(2, media.video));
    const int id = h.Layer();
    h.Outline(id, 0, 0);
    auto tracker = std::make_unique<ScriptedTracker>();
    h.session->Tracking().Step()->Trackers().grabCutTracker = std::move(tracker);
    h.Send(FRAMECMD_TRACK_RUN_DEFORMABLE);
    // The run's trackers are not taken by a one-frame step of another method meanwhile.
    h.Send(FRAMECMD_TRACK_ONE_RIGID);
    h.RunWorker();
    EXPECT_EQ(h.session->Tracking().Step()->Mode(), TRACKING_DEFORMABLE);
    EXPECT_EQ(h.MaskFrames(id).size(), static_cast<std::size_t>(TrackingMedia::kFrames));
}

TEST_F(TrackingRunTest, TheWorkerTouchesNoWindowAndNoProject)
{
    TrackingHarness h;
    ASSERT_TRUE(h.Open(2, media.video));
    h.Outline(h.Layer(), 0, 0);
    h.Send(FRAMECMD_TRACK_RUN_TARGET);
    h.RunWorker();
    EXPECT_EQ(h.MaskFrames(h.Layer()).size(), static_cast<std::size_t>(TrackingMedia::kFrames));
    // Playing, from the first frame to the last.
    h.Send(FRAMECMD_PLAY_PAUSE);
    h.RunWorker();
    EXPECT_EQ(h.session->currentFrame, TrackingMedia::kFrames - 1);
    EXPECT_EQ(h.view.notes.OffThread(), std::set<std::string>{});
}

TEST_F(TrackingRunTest, ClosingOrLeavingDuringARun)
{
    for (int code : {FRAMECMD_TRACK_RUN_DEFORMABLE, FRAMECMD_TRACK_RUN_TARGET, FRAMECMD_TRACK_RUN_REGION}) {
        SCOPED_TRACE(code);
        {
            TrackingHarness h;
            ASSERT_TRUE(h.Open(2, media.video));
            h.Outline(h.Layer(), 0, 0);
            h.Send(code);
            h.session->RunPosted(true);   // a step or two go by
            h.session->CloseProject();
            EXPECT_FALSE(h.session->IsWorkerRunning());
            // What the worker sent before it ended finds nothing to act on.
            h.session->RunPosted();
            EXPECT_FALSE(h.session->IsMediaOpen());
            // The next media tracks again.
            ASSERT_TRUE(h.session->CreateProjectFromMedia(3, media.sequence));
            h.canvas.Link(*h.session, h.view.notes);
            h.session->GoToFrame(0);
            h.Outline(h.Layer(), 0, 0);
            h.Send(FRAMECMD_TRACK_ONE_TARGET);
            EXPECT_TRUE(h.session->GetModel()->HasMask(h.Layer(), 1));
        }
        {
            TrackingHarness h;
            ASSERT_TRUE(h.Open(3, media.sequence));
            h.Outline(h.Layer(), 0, 0);
            h.Send(code);
            h.session.reset();   // leaving the program
        }
    }
}

TEST_F(TrackingRunTest, AFileThatCannotTakeATrackedMaskEndsTheRunWithOneMessageAndTheSaveWritesWhatIsShown)
{
    // The disk fills once a frame is shown, so the file refuses the mask of the next one:
    // a frame with no mask yet, or one whose key mask the run replaces.
    constexpr int kKeyFrame = 5;
    struct Case {
        const char* label;
        int fullAt;
    } cases[] = {{"a frame with no mask", 2}, {"a frame holding a key mask", kKeyFrame - 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FullDisk disk;   // before the project: its file is written through it
        TrackingHarness h;
        ASSERT_TRUE(h.Open(2, media.video));
        const int id = h.Layer();
        h.Outline(id, 0, 0);
        const cv::Point2f centre = Scene().Centre(kKeyFrame);
        DrawKeyMask(*h.session, id, kKeyFrame, Disc(centre.x, centre.y, 10.0f, 16, id));
        const std::string saved = h.dir.file("run.qvo");
        h.prompter.files = {saved};
        ASSERT_TRUE(h.session->SaveAs());
        h.session->GoToFrame(0);
        h.prompter.shown.clear();

        h.view.onFrameFetched = [&](int frame) {
            if (frame == c.fullAt)
                disk.Fill();
        };
        h.Send(FRAMECMD_TRACK_RUN_DEFORMABLE);
        h.RunWorker();
        h.view.onFrameFetched = nullptr;

        // The run ended on the frame the file refused, and said so once, with the frame
        // (counted from 1) and the system's reason.
        const int refused = c.fullAt + 1;
        EXPECT_FALSE(h.session->IsWorkerRunning());
        const std::vector<std::string> messages = h.prompter.Messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find("frame " + std::to_string(refused + 1) + ":"), std::string::npos) << messages[0];
        EXPECT_NE(messages[0].find(std::strerror(ENOSPC)), std::string::npos) << messages[0];
        ASSERT_FALSE(h.view.ends.empty());
        EXPECT_EQ(h.view.ends.back(), std::make_pair(TrackingEnd::NotStored, refused));
        EXPECT_EQ(h.view.trackButtonReleases, 1);
        EXPECT_EQ(h.session->currentFrame, refused);
        // The refused mask is shown and kept; no frame after it was tracked.
        std::vector<int> frames;
        for (int f = 0; f <= refused; ++f)
            frames.push_back(f);
        if (refused < kKeyFrame)
            frames.push_back(kKeyFrame);
        EXPECT_EQ(h.MaskFrames(id), frames);
        EXPECT_GT(h.Overlap(id, refused, refused), 0.8);
        EXPECT_TRUE(h.session->ProjectUnsaved());
        const std::string shown = h.Snapshot();

        // While the disk is full, a save says so and leaves the project unsaved.
        EXPECT_FALSE(h.session->Save());
        EXPECT_EQ(h.prompter.Messages().size(), 2u);
        EXPECT_TRUE(h.session->ProjectUnsaved());

        // With room again the save writes what the window shows, and the file reopens so.
        disk.Free();
        EXPECT_TRUE(h.session->Save());
        EXPECT_FALSE(h.session->ProjectUnsaved());
        EXPECT_EQ(h.prompter.Messages().size(), 2u);
        h.session->CloseProject();
        ASSERT_TRUE(h.session->OpenProject(saved));
        EXPECT_EQ(h.Snapshot(), shown);
    }
}

TEST_F(TrackingRunTest, AnotherProgramsWriteEndsTheRunSayingTheMasksAreKeptForAnotherFile)
{
    // Once another program changed the file, nothing more goes into it: the message of the
    // run's end must not promise that the masks go into it later.
    TrackingHarness h;
    ASSERT_TRUE(h.Open(2, media.video));
    const int id = h.Layer();
    h.Outline(id, 0, 0);
    const std::string saved = h.dir.file("run.qvo");
    h.prompter.files = {saved};
    ASSERT_TRUE(h.session->SaveAs());
    h.session->GoToFrame(0);
    h.prompter.shown.clear();

    h.view.onFrameFetched = [&](int frame) {
        if (frame != 2)
            return;
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open_v2(saved.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(other, "UPDATE VO SET description = 'theirs';", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);
    };
    h.Send(FRAMECMD_TRACK_RUN_DEFORMABLE);
    h.RunWorker();
    h.view.onFrameFetched = nullptr;

    EXPECT_FALSE(h.session->IsWorkerRunning());
    const std::vector<std::string> messages = h.prompter.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("frame 4: another program changed the project file"), std::string::npos)
        << messages[0];
    EXPECT_NE(messages[0].find("in another file"), std::string::npos) << messages[0];
    EXPECT_EQ(messages[0].find("when it can be written again"), std::string::npos) << messages[0];
    ASSERT_FALSE(h.view.ends.empty());
    EXPECT_EQ(h.view.ends.back(), std::make_pair(TrackingEnd::NotStored, 3));
    EXPECT_TRUE(h.session->ProjectUnsaved());
}
