// The canvas's three renderings of the current frame: they hand the frame and its loaded
// masks to the window-free renderers and keep the results in the canvas's buffers.
#include "player/Player.h"

#include <wx/thread.h>

#include "effects/WxOverlayPainter.h"
#include "model/VO.h"
#include "model/VOManager.h"
#include "geometry/VertexList.h"
#include "project/Prompter.h"
#include "geometry/LayerBuffer.h"

using ombrelix::RenderInput;
using ombrelix::RenderMask;

// Builds the renderer's view of a packed RGB frame without copying it. It points at the frame's
// bytes and adds one RenderMask per non-null loaded mask, with its box, layer id, hidden flag and
// colour. When the size is unset, or the frame holds fewer than width*height*3 bytes (921600 for
// 640x480), the returned input is left empty. The pointers stay valid only while the frame and the
// masks' buffers are unchanged.
RenderInput Player::FrameInput(const std::vector<std::uint8_t>& frame) const
{
    RenderInput input;
    const std::size_t pixels = static_cast<std::size_t>(frameWidth) * frameHeight;
    if (frameWidth <= 0 || frameHeight <= 0 || frame.size() < pixels * 3)
        return input;
    input.frame = frame.data();
    input.width = frameWidth;
    input.height = frameHeight;
    for (int i = 0; i < frameMasks.Count(); ++i) {
        const VertexList* v = frameMasks[i];
        if (!v)
            continue;
        RenderMask m;
        // A mask buffer shorter than one byte per pixel is not pointed at, but its box and colour
        // are still passed.
        if (v->buffer && v->buffer->maskBytes.size() >= pixels)
            m.maskBytes = v->buffer->maskBytes.data();
        m.box = v->GetBoundingBox();
        m.layerId = v->objectId;
        m.hidden = v->hidden;
        m.red = static_cast<std::uint8_t>(v->red);
        m.green = static_cast<std::uint8_t>(v->green);
        m.blue = static_cast<std::uint8_t>(v->blue);
        input.masks.push_back(m);
    }
    return input;
}

// Under semaphore, either hands the whole job to the installed effectsRenderer hook, or renders
// effects on the working frame into compositeFrame and copies the result to displayFrame when the
// sizes match. The renderer and its overlay painter are created on first use. Failures collected
// by the callback are reported later on the GUI thread, after the lock is released.
void Player::RenderEffects()
{
    {
        std::lock_guard<std::mutex> lock(semaphore);
        if (effectsRenderer) {
            effectsRenderer(*this);
            return;
        }
        if (workingFrame.empty() || compositeFrame.size() != workingFrame.size())
            return;
        if (!frameRenderer) {
            frameRenderer = std::make_unique<ombrelix::FrameRenderer>();
            overlayPainter = std::make_unique<ombrelix::WxOverlayPainter>();
            frameRenderer->SetOverlayPainter(overlayPainter.get());
        }
        const RenderInput input = FrameInput(workingFrame);
        // The lambda captures the manager pointer by value; a null manager makes every layer
        // lookup return null.
        ombrelix::VOManager* model = voManager;
        frameRenderer->RenderEffects(
            input, [model](int id) { return model ? model->FindLayer(id) : nullptr; }, currentFrame,
            [this](int layerId, int effectId) { failedEffects.emplace_back(layerId, effectId); },
            compositeFrame.data());
        if (displayFrame.size() == compositeFrame.size())
            std::copy(compositeFrame.begin(), compositeFrame.end(), displayFrame.begin());
    }
    // Failures are reported through CallAfter, so the messages are shown after this returns,
    // without the lock held.
    if (!failedEffects.empty())
        CallAfter([this] { ReportFailedEffects(); });
}

void Player::ReportFailedEffects()
{
    std::vector<std::pair<int, int>> failures;
    // Swapping the list out reports each failure once. Only the effect id is used: ids outside
    // 0..EFFECT_COUNT-1 are skipped, and with no prompter the failures are dropped.
    failures.swap(failedEffects);
    if (!prompter)
        return;
    for (const auto& failure : failures) {
        const int id = failure.second;
        if (id < 0 || id >= ombrelix::EFFECT_COUNT)
            continue;
        prompter->Message(prompter->Translate("Cannot apply the '") + prompter->Translate(ombrelix::EFFECT_NAMES[id]) +
                          prompter->Translate("' effect (memory problem). You should uncheck it"));
    }
}

void Player::RenderMaskOverlay()
{
    std::lock_guard<std::mutex> lock(semaphore);
    // The overlay renderer writes frame-size results, so all three buffers must match
    // originalFrame's size.
    if (originalFrame.empty() || compositeFrame.size() != originalFrame.size() ||
        displayFrame.size() != originalFrame.size())
        return;
    // editing is true while a brush stroke or a rectangle or ellipse draw or erase is under way.
    const bool editing = tools.brushPainting || tools.brushErasing || tools.rectangleDrawing ||
                         tools.ellipseDrawing || tools.rectangleErasing || tools.ellipseErasing;
    ombrelix::RenderMaskOverlay(FrameInput(originalFrame), settings.surfaceOn, settings.contourOn, editing,
                                settings.alpha, displayFrame.data(), WeightBuffer(), compositeFrame.data());
}

void Player::RenderMasksOnly()
{
    std::lock_guard<std::mutex> lock(semaphore);
    if (compositeFrame.empty())
        return;
    RenderInput input = FrameInput(compositeFrame);
    // The frame pointer is cleared so the renderer draws the masks alone. FrameInput still takes
    // compositeFrame so its size check uses that buffer's length.
    input.frame = nullptr;
    ombrelix::RenderMasksOnly(input, compositeFrame.data());
}
