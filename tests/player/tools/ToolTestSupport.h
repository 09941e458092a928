#pragma once
// A canvas editor without a window for the tool tests: a small grey frame, a layer model
// with a recording journal, a layer panel holding the selection, and a main window that
// carries the canvas's commands out on the model the way the dispatcher does.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "model/VOManager.h"
#include "geometry/VertexList.h"
#include "player/CanvasEditor.h"
#include "player/PlayerHost.h"
#include "player/tools/MouseProtocol.h"
#include "project/Prompter.h"
#include "tests/model/RecordingJournal.h"
#include "geometry/LayerBuffer.h"

namespace ombrelix::test {

struct SentCommand {
    int code;
    int layerId;
    int frame;
    bool groupedBefore;
    bool groupedAfter;
    bool rangeGiven;
};

class TestLayerPanel : public LayerPanelLink {
public:
    int GetSelectedObjectId() const override { return selected; }
    int GetFirstVisibleFrame() const override { return 0; }
    int GetLastVisibleFrame() const override { return 0; }
    void GetSelectionRange(int& first, int& last) const override
    {
        first = std::min(selFirst, selLast);
        last = std::max(selFirst, selLast);
    }
    void SelectFrames(int first, int last) override
    {
        if (first != -1)
            selFirst = first;
        if (last != -1)
            selLast = last;
    }
    void ExtendSelectionTo(int frame) override { selLast = frame; }
    void MoveTimeCursor(int frame) override { cursor = frame; }
    void RepaintRows() override { ++rowRepaints; }

    int selected = -1;
    int selFirst = 0, selLast = 0;
    int cursor = 0;
    int rowRepaints = 0;
};

class AnsweringPrompter : public Prompter {
public:
    void Message(const std::string& text, const std::string&) override { messages.push_back(text); }
    Answer Question(const std::string& text, const std::string&, bool, const std::string&, const std::string&) override
    {
        questions.push_back(text);
        return answer;
    }
    bool ChooseFile(const std::string&, const std::string&, bool, std::string&) override { return false; }
    bool EnterText(const std::string&, const std::string&, std::string&) override { return false; }

    Answer answer = Answer::Yes;
    std::vector<std::string> messages;
    std::vector<std::string> questions;
};

class ToolCanvas;

// Carries out codes 2, 4, 5 and 7 on the layer model as the main window does.
class ModelDispatcher : public PlayerHost {
public:
    void DispatchCommand(int code, FrameCommandData& data) override;

    VOManager* model = nullptr;
    RecordingJournal* journal = nullptr;
    TestLayerPanel* panel = nullptr;
    Prompter* prompter = nullptr;
    ToolCanvas* canvas = nullptr;
    std::vector<SentCommand> sent;
};

class ToolCanvas : public CanvasEditor {
public:
    void SelectBrushTool() override { ++brushSelections; }
    void RepaintCanvas(bool, bool) override { ++repaints; }
    void ShowToolCursor(ToolCursor c) override { cursor = c; }
    void ShowBusy(bool on) override { busy.push_back(on); }
    bool ShiftHeld() const override { return shift; }
    bool RightButtonHeld() const override { return rightButton; }

    bool shift = false;
    bool rightButton = false;
    int brushSelections = 0;
    int repaints = 0;
    ToolCursor cursor = ToolCursor::Unchanged;
    std::vector<bool> busy;
    // The tools and their mouse protocol, as the canvas window holds them.
    MouseProtocol mouse{*this};
};

// The fixture: frames of W x H, one unlocked layer 1 selected, the frame count given.
class ToolFixture : public testing::Test {
public:
    static constexpr int W = 80, H = 60;

    explicit ToolFixture(int frames = 1) : frames_(frames) {}
    void SetUp() override;
    void TearDown() override;

    // A layer with a rectangular key mask on each of the frames given.
    VO* AddLayer(int id, int depth, std::vector<int> maskFrames = {}, float x0 = 20, float y0 = 15, float w = 30,
                 float h = 20);
    void AddRectMask(int id, int frame, float x0, float y0, float w, float h);
    // Shows a frame as the program does: current frame, masks loaded.
    void Show(int frame);

    ToolEvent At(float x, float y, bool left = true) const;
    void Press(float x, float y);
    void Drag(float x, float y);
    void Release(float x, float y);
    void RightPress(float x, float y);
    void RightDrag(float x, float y);
    void RightRelease(float x, float y);
    void Hover(float x, float y);
    void Click(float x, float y)
    {
        Press(x, y);
        Release(x, y);
    }

    std::vector<int> Codes() const;
    // Pixels inside the mask of layer id on frame f (its polygon filled).
    int Area(int id, int frame);
    BoundingBox Box(int id, int frame) const;
    // Journal steps holding records.
    int Steps() const;

    std::unique_ptr<LayerBufferSet> buffers;
    std::unique_ptr<VOManager> model;
    RecordingJournal journal;
    TestLayerPanel panel;
    AnsweringPrompter prompter;
    ModelDispatcher host;
    std::unique_ptr<ToolCanvas> canvas;

private:
    int frames_;
};

}
