#pragma once
// A session wired to a recording view and an answering prompter, the small media it
// opens (160 x 120, tens of frames) and a text form of the layer model for comparing
// two models whole.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include "main/DisplayThread.h"
#include "main/EditorSession.h"
#include "model/VOManager.h"
#include "project/Project.h"
#include "geometry/VertexList.h"
#include "tests/fixtures/MediaFixtures.h"
#include "tests/fixtures/TempDir.h"
#include "tests/main/TestPrompter.h"
#include "geometry/LayerBuffer.h"

namespace ombrelix::test {

class RecordingView : public SessionView {
public:
    bool MediaOpened(int kind, const std::string& path) override
    {
        opened.push_back(kind);
        return true;
    }
    bool LoadSequenceImage(const std::string& path) override
    {
        sequenceFiles.push_back(path);
        return true;
    }
    // Also called by the worker while it plays.
    void FrameFetched(int frame) override
    {
        {
            std::lock_guard<std::mutex> lock(framesLock);
            frames.push_back(frame);
        }
        if (onFrameFetched)
            onFrameFetched(frame);
    }
    std::vector<int> Frames()
    {
        std::lock_guard<std::mutex> lock(framesLock);
        return frames;
    }
    void LayerInserted(VO*, int id) override { inserted.push_back(id); }
    void MasksChanged(int id) override { masksChanged.push_back(id); }
    void HoldPaints(bool hold) override
    {
        held += hold ? 1 : -1;
        ++holds;
    }
    void LayerRemoved(int id) override { removed.push_back(id); }
    void ProjectClosing() override
    {
        ++closing;
        if (onProjectClosing)
            onProjectClosing();
    }
    void WaitingForWorker() override
    {
        if (onWaitingForWorker)
            onWaitingForWorker();
    }
    void SaveConfig(bool closedOk) override { configWrites.push_back(closedOk); }
    void GiveUpGesture() override
    {
        if (onGiveUpGesture)
            onGiveUpGesture();
    }
    bool KeepLoading() override { return keepLoading ? keepLoading() : true; }
    void CollectSettings(ProjectSettings& s) override
    {
        if (settingsToSave)
            s = *settingsToSave;
    }

    std::vector<int> opened, frames, inserted, removed, masksChanged;
    int held = 0;    // holds of the panels not yet released
    int holds = 0;   // holds and releases so far
    std::vector<std::string> sequenceFiles;
    std::vector<bool> configWrites;
    const ProjectSettings* settingsToSave = nullptr;
    std::function<void()> onProjectClosing, onWaitingForWorker, onGiveUpGesture;
    std::function<void(int)> onFrameFetched;
    std::function<bool()> keepLoading;  // the window's answer while a project loads
    int closing = 0;
    std::mutex framesLock;
};

// Media written once for the whole test program.
struct SessionMedia {
    static constexpr int kFrames = 24;
    TempDir dir{"ombrelix-mainroad-media"};
    std::string video, sequenceFrame, image, text, truncated;
    std::vector<std::string> sequence;

    SessionMedia()
    {
        VideoRecipe recipe;
        recipe.frames = kFrames;
        video = dir.file("clip.avi");
        std::string error;
        if (!WriteVideo(video, recipe, &error))
            ADD_FAILURE() << error;
        std::filesystem::create_directories(dir.path() / "seq");
        sequence = WriteSequence((dir.path() / "seq").string(), "shot_", ".png", 1, 12, 4, 160, 120);
        sequenceFrame = sequence.at(6);
        image = dir.file("still.png");
        WriteImage(image, MakeIndexFrame(5, 160, 120));
        for (const auto& [name, path] : WriteBadInputs(dir.path().string(), &error)) {
            if (name == "text")
                text = path;
            if (name == "truncated")
                truncated = path;
        }
    }

    static SessionMedia& Get()
    {
        static SessionMedia media;
        return media;
    }
};

// The layer model as text: layers by id with their attributes, and their masks.
inline std::string ModelSnapshot(const VOManager* model)
{
    std::ostringstream out;
    if (!model)
        return "no model";
    std::vector<VO*> layers = model->GetLayers();
    std::sort(layers.begin(), layers.end(), [](VO* a, VO* b) { return a->id < b->id; });
    for (VO* l : layers) {
        out << "layer " << l->id << " '" << l->name << "' '" << l->description << "' '" << l->url << "' rgb "
            << int(l->red) << "," << int(l->green) << "," << int(l->blue) << " depth " << l->depth << " h"
            << l->hidden << " l" << l->locked << "\n";
        for (int f = 0; f < l->frameCount; ++f) {
            const VOP* m = l->GetMask(f);
            if (!m)
                continue;
            out << "  " << f << (m->interpolated ? " interp" : " key");
            if (!m->interpolated && m->polygon)
                out << " " << VertexText(*m->polygon);
            out << "\n";
        }
    }
    return out.str();
}

// Carries the worker's results to this (the GUI) thread until the worker stops, then
// what it sent before it ended. However slow the machine, the worker is given the time
// it needs: a worker that never ends is caught by the test program's own time-out.
inline void RunWorkerOf(EditorSession& session)
{
    while (session.IsWorkerRunning())
        session.RunPosted(true, 200);
    if (DisplayThread* worker = session.Worker())
        worker->Join();
    session.RunPosted();
}

struct SessionHarness {
    TempDir dir{"ombrelix-mainroad"};
    TestPrompter prompter;
    RecordingView view;
    std::unique_ptr<EditorSession> session;

    SessionHarness() { Reset(); }

    std::string TempProject() const { return dir.file(".tmp.qvo"); }

    // A fresh session on the same temporary project file (as at the next start).
    void Reset()
    {
        session.reset();
        session = std::make_unique<EditorSession>(prompter, TempProject());
        session->SetView(&view);
    }

    // A key mask as the canvas sends it: a new step, code 2, then code 5. With no project
    // open (an earlier check failed) it fails the test instead.
    void DrawMask(int id, int frame, float x, float y, float size = 20.0f)
    {
        ASSERT_NE(session->GetProject(), nullptr) << "no project to draw on";
        ASSERT_NE(session->GetBuffers(), nullptr);
        session->GetProject()->NewUndoStep();
        LayerBuffer* buffer = session->GetBuffers()->Find(id);
        ASSERT_NE(buffer, nullptr) << "no layer " << id;
        float xy[] = {x, y, x + size, y, x + size, y + size, x, y + size};
        FrameCommandData data;
        data.layerId = id;
        data.frame = frame;
        data.mask = new VertexList(buffer, xy, 4);
        session->Dispatch(FRAMECMD_MASK_DRAWN, data, CommandSender::Canvas);
        FrameCommandData edit;
        edit.layerId = id;
        edit.frame = frame;
        session->Dispatch(FRAMECMD_MASK_EDITED, edit, CommandSender::Canvas);
    }

    void Send(int code, CommandSender sender = CommandSender::LayerPanel, FrameCommandData data = {})
    {
        session->Dispatch(code, data, sender);
    }

    std::string Snapshot() const { return ModelSnapshot(session->GetModel()); }

    void RunWorker() { RunWorkerOf(*session); }
};

inline bool Exists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

// Runs check where file permissions hold: in this process for an ordinary user; for the
// superuser, whom they do not stop, in a child process that first becomes the user
// "nobody" (what it reaches must be open to others). The child prints what check finds
// wrong, and the test fails here.
inline void WherePermissionsHold(const std::function<void()>& check)
{
    if (::geteuid() != 0) {
        check();
        return;
    }
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        const bool failedBefore = ::testing::Test::HasFailure();
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        check();
        ::_exit(!failedBefore && ::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the check as another user failed (see above)";
}

// The message that says where the work of a run that did not end properly is kept.
inline std::string KeptIn(const std::string& path)
{
    return "The project that was not saved properly is kept in the file\n" + path +
           "\nYou can open it with File > Open project.";
}

}
