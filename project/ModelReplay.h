#pragma once
// The layer-model side of the journal replay: the mask work the replay does before it
// sends a command, and a command sink that carries out the replay's commands (38 to 54)
// on the layer model alone. The main window's dispatcher calls the same applier and then
// refreshes its panels; tests use it to run undo, redo, save and reload without a window.

#include "project/FrameCommand.h"
#include "project/Project.h"

class LayerBufferSet;

namespace ombrelix {

class VOManager;

class ModelReplayTarget : public ReplayModelTarget {
public:
    ModelReplayTarget(VOManager& model, LayerBufferSet& buffers) : model_(model), buffers_(buffers) {}
    void RemoveMask(int id, int frame) override;
    bool AddKeyMask(int id, int frame, const std::vector<cv::Point2f>& points) override;
    VertexList* ReplacePolygon(int id, int frame, const std::vector<cv::Point2f>& points) override;
    void SetThumbnail(int id, const std::uint8_t* rgb) override;
    int FrameCount() const override;
    std::string NewLayerEffectSettings() const override;
    bool HasLayer(int id) const override;

private:
    VOManager& model_;
    LayerBufferSet& buffers_;
};

class ModelCommandApplier : public FrameCommandSink {
public:
    ModelCommandApplier(VOManager& model, LayerBufferSet& buffers) : model_(model), buffers_(buffers) {}
    // Carries out codes 38 to 54 on the layer model (never journaling); other codes are
    // ignored. Commands naming a layer or span that does not exist change nothing.
    void DispatchCommand(int code, FrameCommandData& data) override;

    // The frame the last command moved to (the window layer shows it).
    int currentFrame = 0;
    // Commands that could not be carried out (unknown layer, span ends that are not key
    // masks).
    int refused = 0;

private:
    VOManager& model_;
    LayerBufferSet& buffers_;
};

}
