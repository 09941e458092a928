#pragma once
// The window side of an editor session: what the session tells the window (media opened,
// frames fetched, layers and masks changed, the worker started and stopped) and the few
// things it asks of it (picture sizes, thumbnails, the settings shown). Tests and
// benchmarks give their own.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "project/ProjectFormat.h"

namespace ombrelix {

class VO;

// Why a tracking run or a one-frame step ended, as the status bar says it.
enum class TrackingEnd {
    None,         // a one-frame step went through: nothing to say
    LastFrame,    // the run reached the last frame
    ShotChange,   // the frame pair looked like a shot change (at the frame given)
    Lost,         // the tracker lost the object (at the frame given)
    Stopped,      // the user stopped the run (the frame given is the last tracked one)
    Blocked,      // the mask cannot be carried further from the frame given (a locked
                  // layer, an interpolated span ahead, no mask there)
    Unreadable,   // the frame given could not be read
    NotStored,    // the project file could not take the mask tracked on the frame given
                  // (the mask is kept; the next save writes it)
};

// The window side of a session. Every call comes on the GUI thread: the worker never
// calls the view, its results come back through the GUI poster (SetGuiPoster).
class SessionView {
public:
    virtual ~SessionView() = default;
    // Size of a picture file; false when it is not one. By default what OpenCV reads;
    // the window adds the toolkit's formats (GIF and others).
    virtual bool ImageSize(const std::string& path, int& width, int& height);
    // Media opened (kind 1 image, 2 video, 3 sequence) and sized; the canvas takes it.
    virtual bool MediaOpened(int kind, const std::string& path) { return true; }
    // A sequence frame is needed (called under the media lock); the canvas loads it.
    // False when the picture cannot be read: the canvas then shows a plain frame.
    virtual bool LoadSequenceImage(const std::string& path) { return true; }
    // The picture of frame (counted from 0) cannot be read: the user is told which file.
    virtual void FrameUnreadable(int frame, const std::string& path) {}
    // The frame was fetched: cursors move, the canvas takes it with its masks.
    virtual void FrameFetched(int frame) {}
    // A sequence picture the worker read (packed RGB of the media size) becomes the
    // canvas's loaded picture; FrameFetched follows.
    virtual void TakeSequencePicture(const std::uint8_t* rgb) {}
    // Reads a picture OpenCV cannot read (the toolkit's formats) as packed RGB.
    virtual bool ReadPicture(const std::string& path, std::vector<std::uint8_t>& rgb, int& width, int& height)
    {
        return false;
    }
    // A project's file is read and its media opened; its layers are about to be loaded
    // and shown. The window takes the layout the project keeps in its settings now, so
    // that the project never shows in another.
    virtual void ProjectLayoutKnown(const ProjectSettings& settings) {}
    // Layer rows and everything that shows the layers.
    virtual void LayerInserted(VO* layer, int id) {}
    // A layer brought back by undo or redo at its old depth (layer->depth).
    virtual void LayerRecreated(VO* layer, int id) { LayerInserted(layer, id); }
    virtual void LayerRemoved(int id) {}
    virtual void LayerSelected(int id) {}
    virtual void RowsSwapped(int depth, int otherDepth) {}
    virtual void LayerChanged(int id) {}
    virtual void MasksChanged(int id) {}
    virtual void TimeSelectionChanged(int first, int last) {}
    virtual void Repaint() {}
    // While held, the panels draw nothing (what they are told waits until the hold ends):
    // an undo or redo is drawn once, as it ends.
    virtual void HoldPaints(bool hold) {}
    // The canvas forgets its selected mask (its polygon may be about to go).
    virtual void DropSelectedMask() {}
    // A command is about to change the project, walk its journal or save it: the canvas
    // gives up a gesture under way first (CanvasEditor::GiveUpGesture).
    virtual void GiveUpGesture() {}
    // The canvas's thumbnail of the selected layer (230 x 230 RGB), null when none.
    virtual std::unique_ptr<std::uint8_t[]> MakeThumbnail() { return nullptr; }
    virtual void WorkerStarted(int mode) {}
    virtual void WorkerStopped() {}
    // The worker was asked to stop and the session now waits until it has ended, before
    // anything it reads goes.
    virtual void WaitingForWorker() {}
    // A continuous run ended by itself: the Track button is released.
    virtual void TrackingEnded() {}
    // Tracking ended (a run, or a failed one-frame step).
    virtual void PlayCompletionSound() {}
    // Why the last run or one-frame step ended, and at which frame (0-based; the status
    // bar counts from 1 as the frame field does). None clears the message.
    virtual void ShowTrackingEnd(TrackingEnd why, int frame) {}
    virtual void BusyCursor(bool on) {}
    // Called now and then while a project loads (its media read, its file read): the
    // window answers meanwhile (it repaints, and takes note of a close asked for). False
    // stops the load.
    virtual bool KeepLoading() { return true; }
    virtual void FullScreen(bool on) {}
    // The playback rate (0: none). Also from the worker.
    virtual void ShowRate(float rate) {}
    virtual void VisibleRangeChanged() {}
    // The project is about to be released: panels drop their links to the layer model.
    virtual void ProjectClosing() {}
    // The project and media were closed (the window empties its panels).
    virtual void ProjectClosed() {}
    // Writes the picture shown (a pasted image) to a file; false when it cannot.
    virtual bool SaveDisplayedImage(const std::string& path) { return false; }
    // The settings the panels show, for saving.
    virtual void CollectSettings(ProjectSettings& settings) {}
    // The configuration records the open project (closedOk false after an opening).
    virtual void SaveConfig(bool closedOk) {}
    virtual void RecentAdded(int kind, const std::string& path) {}
    virtual void TitleChanged() {}
};

}
