#pragma once
// The canvas editor standing in for the window's canvas in a session without a window: it
// takes each shown frame as the window's canvas does and sends its commands to the
// session as the canvas; a note of every call that comes on another thread than the one
// that made it. Shared by the tracking tests and the tracking benchmark.

#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "main/EditorSession.h"
#include "geometry/VertexList.h"
#include "player/CanvasEditor.h"
#include "player/PlayerHost.h"
#include "project/Project.h"
#include "geometry/LayerBuffer.h"

namespace ombrelix::test {

// Notes the thread of every call of the window's side.
class ThreadNotes {
public:
    void Note(const char* what)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (std::this_thread::get_id() != owner)
            offThread.insert(what);
    }
    std::set<std::string> OffThread()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return offThread;
    }

private:
    std::thread::id owner = std::this_thread::get_id();
    std::mutex mutex;
    std::set<std::string> offThread;
};

// The session's selected layer, as the layer panel gives it, and a frame selection the
// test sets.
class SessionSelection : public LayerPanelLink {
public:
    int GetSelectedObjectId() const override { return session ? session->SelectedLayer() : -1; }
    int GetFirstVisibleFrame() const override { return 0; }
    int GetLastVisibleFrame() const override { return 0; }
    void GetSelectionRange(int& f, int& l) const override
    {
        f = first;
        l = last;
    }
    EditorSession* session = nullptr;
    int first = 0, last = 0;
};

// The canvas editor with the window's hooks left empty; its commands go to the session as
// the canvas's.
class SessionCanvas : public CanvasEditor, public PlayerHost {
public:
    void SelectBrushTool() override {}
    void RepaintCanvas(bool, bool) override { notes->Note("repaint canvas"); }
    void ShowToolCursor(ToolCursor) override {}
    void ShowBusy(bool) override {}
    bool ShiftHeld() const override { return false; }
    bool RightButtonHeld() const override { return false; }

    // PlayerHost
    void DispatchCommand(int code, FrameCommandData& data) override
    {
        notes->Note("command from the canvas");
        session->Dispatch(code, data, CommandSender::Canvas);
    }
    bool IsWorkerRunning() const override { return session->IsWorkerRunning(); }

    // Links the canvas to the session's open media and model.
    void Link(EditorSession& s, ThreadNotes& n)
    {
        session = &s;
        notes = &n;
        selection.session = &s;
        SetModel(s.GetModel());
        SetLayerBuffers(s.GetBuffers());
        SetLayerSelection(&selection);
        SetMainFrame(this);
        frameWidth = s.mediaWidth;
        frameHeight = s.mediaHeight;
        VertexList::frameWidth = frameWidth;
        VertexList::frameHeight = frameHeight;
        frameCount = s.frameCount;
        videoOpen = true;
        workingFrame.assign(static_cast<std::size_t>(frameWidth) * frameHeight * 3, 0);
        maskScratch.assign(static_cast<std::size_t>(frameWidth) * frameHeight, 0);
    }

    // The project is closing: nothing of its model is kept.
    void Unlink()
    {
        selectedMask = nullptr;
        frameMasks.Reset();
        SetModel(nullptr);
        SetLayerBuffers(nullptr);
    }

    // The picture of the frame shown, as the window's canvas takes it.
    void TakePicture(const std::uint8_t* rgb)
    {
        std::lock_guard<std::mutex> lock(semaphore);
        if (rgb && !workingFrame.empty())
            std::memcpy(workingFrame.data(), rgb, workingFrame.size());
    }

    EditorSession* session = nullptr;
    ThreadNotes* notes = nullptr;
    SessionSelection selection;
};

// Stores polygon as layer id's key mask on frame the way the canvas stores a new mask
// (one undo step), then shows the current frame again. False, with nothing done, when no
// project is open or it has no such layer (an earlier check failed).
inline bool DrawKeyMask(EditorSession& session, int id, int frame, const VertexList& polygon)
{
    LayerBuffer* buffer = session.GetBuffers() ? session.GetBuffers()->Find(id) : nullptr;
    if (!session.GetProject() || !buffer)
        return false;
    session.GetProject()->NewUndoStep();
    FrameCommandData data;
    data.layerId = id;
    data.frame = frame;
    data.mask = new VertexList(buffer, polygon);
    session.Dispatch(FRAMECMD_MASK_DRAWN, data, CommandSender::Canvas);
    FrameCommandData edit;
    edit.layerId = id;
    edit.frame = frame;
    session.Dispatch(FRAMECMD_MASK_EDITED, edit, CommandSender::Canvas);
    session.GoToFrame(session.currentFrame);
    return true;
}

}
