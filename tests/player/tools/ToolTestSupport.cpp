/*
 * Builds the tool tests' world: a VOManager model over layer buffers, an undo journal, a layer
 * panel, a prompter and a ToolCanvas. A ModelDispatcher host logs every command the canvas sends
 * and applies it to the model. Tests drive the canvas through Press, Drag, Release, the
 * right-button calls and Hover. Each of these sets the pointer's frame position and most reload
 * the frame's masks around the mouse call. Results are read back through Box, Area, Codes and
 * Steps.
 */
#include "tests/player/tools/ToolTestSupport.h"

#include <opencv2/imgproc.hpp>

#include "project/FrameCommand.h"
#include "tracking/ScissorsTracer.h"

namespace ombrelix::test {

void ModelDispatcher::DispatchCommand(int code, FrameCommandData& data)
{
    // The command is logged before it is handled, so commands that return early or are declined
    // still show up in sent.
    sent.push_back({code, data.layerId, data.frame, data.groupedBefore, data.groupedAfter, data.rangeGiven});
    switch (code) {
    case FRAMECMD_MASK_DRAWN: {
        // A drawn mask replaces any mask already on that layer and frame. It is tagged with the
        // layer id before being added as a key mask.
        if (model->GetMask(data.layerId, data.frame))
            model->DeleteMask(data.layerId, data.frame, true, false, false);
        data.mask->SetObjectId(data.layerId);
        model->AddKeyMask(data.layerId, data.frame, data.mask, true);
        break;
    }
    case FRAMECMD_DELETE_MASKS: {
        // Without an explicit range, both the layer and the frame span come from the panel's
        // selection.
        const int layer = data.rangeGiven ? data.layerId : panel->selected;
        int first = 0, last = 0;
        if (data.rangeGiven) {
            first = data.spanFirst;
            last = data.spanLast;
        } else {
            panel->GetSelectionRange(first, last);
        }
        int firstMask = -1, lastMask = -1;
        model->GetMaskRange(layer, first, last, firstMask, lastMask);
        // A firstMask of -1 means no mask lies in the span, so nothing is deleted and no undo step
        // is opened.
        if (firstMask == -1)
            return;
        // The question is asked only for a panel-driven delete covering more than one mask. Any
        // answer but Yes cancels it.
        if (!data.rangeGiven && firstMask != lastMask &&
            prompter->Question("Do you really want to delete the selected masks?", "Confirmation", false) !=
                Prompter::Answer::Yes)
            return;
        // Only the panel-driven delete opens its own undo step; a ranged delete stays in the
        // caller's step.
        if (!data.rangeGiven)
            journal->NewUndoStep();
        // Cleared before the delete so the canvas keeps no pointer to a mask being removed.
        canvas->selectedMask = nullptr;
        model->DeleteMasks(layer, first, last);
        break;
    }
    case FRAMECMD_MASK_EDITED:
        model->CommitMaskEdit(data.layerId, data.frame, data.groupedBefore, data.groupedAfter);
        break;
    case FRAMECMD_SELECT_LAYER:
        panel->selected = data.layerId;
        break;
    default:
        break;
    }
}

void ToolFixture::SetUp()
{
    // These VertexList settings are static and shared by every test, so each SetUp sets them again
    // and TearDown clears painting.
    VertexList::frameWidth = W;
    VertexList::frameHeight = H;
    VertexList::painting = false;
    buffers = std::make_unique<LayerBufferSet>(W, H);
    model = std::make_unique<VOManager>(25.0f, frames_, W, H, buffers.get());
    model->SetJournal(&journal);
    canvas = std::make_unique<ToolCanvas>();
    host.model = model.get();
    host.journal = &journal;
    host.panel = &panel;
    host.prompter = &prompter;
    host.canvas = canvas.get();
    canvas->SetModel(model.get());
    canvas->SetLayerBuffers(buffers.get());
    canvas->SetLayerSelection(&panel);
    canvas->SetMainFrame(&host);
    canvas->SetPrompter(&prompter);
    canvas->frameWidth = W;
    canvas->frameHeight = H;
    canvas->frameCount = frames_;
    // Every channel of the working frame starts at 100 (three bytes per pixel); the scissors tests
    // paint over it.
    canvas->workingFrame.assign(static_cast<std::size_t>(W) * H * 3, 100);
    canvas->maskScratch.assign(static_cast<std::size_t>(W) * H, 0);
    canvas->imageOpen = true;
    canvas->geometry.frameWidth = W;
    canvas->geometry.frameHeight = H;
    canvas->geometry.minClientSize = 1;   // zoom 1: window and frame pixels alike
    canvas->geometry.Compute(W, H);
    canvas->scissors = std::make_unique<ScissorsTracer>(W, H);
    canvas->settings.brushRadius = 3;
    // Every test starts with layer 1 at depth 0, already selected.
    AddLayer(1, 0);
    panel.selected = 1;
}

void ToolFixture::TearDown()
{
    // The canvas goes first because it holds a pointer into the model.
    canvas.reset();
    model.reset();
    VertexList::painting = false;
}

VO* ToolFixture::AddLayer(int id, int depth, std::vector<int> maskFrames, float x0, float y0, float w, float h)
{
    VO* layer = model->AddLayer(id, depth, false);
    buffers->Add(id);
    for (int f : maskFrames)
        AddRectMask(id, f, x0, y0, w, h);
    return layer;
}

void ToolFixture::AddRectMask(int id, int frame, float x0, float y0, float w, float h)
{
    // Corners are appended clockwise from the top left. For example, (30, 20, 20, 10) gives
    // (30,20) (50,20) (50,30) (30,30).
    auto* v = new VertexList(id, buffers->Find(id));
    v->Append(x0, y0);
    v->Append(x0 + w, y0);
    v->Append(x0 + w, y0 + h);
    v->Append(x0, y0 + h);
    model->AddKeyMask(id, frame, v, false);
}

void ToolFixture::Show(int frame)
{
    canvas->currentFrame = frame;
    canvas->LoadFrameMasks(frame);
}

// Window coordinates are the frame coordinates truncated, which matches at zoom 1 (45.7 becomes
// 45). Tests that change the zoom move windowX themselves.
ToolEvent ToolFixture::At(float x, float y, bool left) const
{
    ToolEvent e;
    e.x = x;
    e.y = y;
    e.windowX = static_cast<int>(x);
    e.windowY = static_cast<int>(y);
    e.leftDown = left;
    return e;
}

void ToolFixture::Press(float x, float y)
{
    canvas->pointerFrameX = x;
    canvas->pointerFrameY = y;
    // The masks are reloaded first so the press sees what the model holds now, including earlier
    // commands.
    canvas->LoadFrameMasks(canvas->currentFrame);
    canvas->mouse.LeftPress(At(x, y));
}

void ToolFixture::Drag(float x, float y)
{
    canvas->pointerFrameX = x;
    canvas->pointerFrameY = y;
    canvas->mouse.Motion(At(x, y, true));
    canvas->LoadFrameMasks(canvas->currentFrame);   // the paint that follows
}

void ToolFixture::Release(float x, float y)
{
    canvas->pointerFrameX = x;
    canvas->pointerFrameY = y;
    // Painting is cleared before the release so the release handler does not see an unfinished
    // paint.
    VertexList::painting = false;
    canvas->mouse.LeftRelease(At(x, y, false));
    canvas->LoadFrameMasks(canvas->currentFrame);
}

void ToolFixture::RightPress(float x, float y)
{
    // Unlike the other helpers, this one leaves the pointer's frame position as it was.
    canvas->LoadFrameMasks(canvas->currentFrame);
    canvas->mouse.RightPress(At(x, y, false));
}

void ToolFixture::RightDrag(float x, float y)
{
    canvas->pointerFrameX = x;
    canvas->pointerFrameY = y;
    // The canvas's right-button flag stays set for the drag and is cleared by RightRelease.
    canvas->rightButton = true;
    canvas->mouse.Motion(At(x, y, false));
}

void ToolFixture::RightRelease(float x, float y)
{
    canvas->pointerFrameX = x;
    canvas->pointerFrameY = y;
    canvas->rightButton = false;
    canvas->mouse.RightRelease(At(x, y, false));
    canvas->LoadFrameMasks(canvas->currentFrame);
}

void ToolFixture::Hover(float x, float y)
{
    canvas->pointerFrameX = x;
    canvas->pointerFrameY = y;
    canvas->mouse.Motion(At(x, y, false));
}

std::vector<int> ToolFixture::Codes() const
{
    // Codes are returned in the order they were sent.
    std::vector<int> codes;
    for (const SentCommand& c : host.sent)
        codes.push_back(c.code);
    return codes;
}

int ToolFixture::Area(int id, int frame)
{
    VertexList* polygon = model->GetMaskPolygon(id, frame);
    // A missing polygon, or one with fewer than three vertices, has area 0. Otherwise it is
    // rasterised with rounded vertices and its filled pixels are counted.
    if (!polygon || polygon->GetCount() < 3)
        return 0;
    cv::Mat m = cv::Mat::zeros(H, W, CV_8UC1);
    std::vector<cv::Point> pts;
    for (const Vertex& v : *polygon)
        pts.emplace_back(RoundCoordinate(v.x), RoundCoordinate(v.y));
    cv::fillPoly(m, std::vector<std::vector<cv::Point>>{pts}, cv::Scalar(255));
    return cv::countNonZero(m);
}

BoundingBox ToolFixture::Box(int id, int frame) const
{
    const VertexList* polygon = model->GetMaskPolygon(id, frame);
    // A frame with no mask gives a default BoundingBox.
    return polygon ? polygon->GetBoundingBox() : BoundingBox{};
}

int ToolFixture::Steps() const
{
    int n = 0;
    for (const auto& s : journal.steps)
        n += s.empty() ? 0 : 1;
    return n;
}

}
