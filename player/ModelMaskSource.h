#pragma once
#include "player/FrameMasks.h"

namespace ombrelix {

class VOManager;

// The layer model as the canvas reads it: a frame's masks bottom layer first, each
// interpolated mask evaluated for the frame (its span's work list), with its layer's
// colour; layer flags by id.
class ModelMaskSource : public FrameMaskSource {
public:
    explicit ModelMaskSource(const VOManager* model = nullptr) : model_(model) {}
    void SetModel(const VOManager* model) { model_ = model; }
    const VOManager* Model() const { return model_; }

    void GetFrameMasks(int frame, std::vector<FrameMaskEntry>& out) override;
    bool IsLayerLocked(int id) const override;
    bool IsLayerHidden(int id) const override;

private:
    const VOManager* model_;
};

}
