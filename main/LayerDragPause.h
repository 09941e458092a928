#pragma once
#include "layers/LayerManager.h"

// Keeps the layer panel's drag handler off while a file dialog is up.
class LayerDragPause {
public:
    explicit LayerDragPause(LayerManager* panel) : panel_(panel)
    {
        if (panel_)
            panel_->Unbind(wxEVT_MOTION, &LayerManager::OnMouseMotion, panel_);
    }
    ~LayerDragPause()
    {
        if (panel_)
            panel_->Bind(wxEVT_MOTION, &LayerManager::OnMouseMotion, panel_);
    }
    LayerDragPause(const LayerDragPause&) = delete;
    LayerDragPause& operator=(const LayerDragPause&) = delete;

private:
    LayerManager* panel_;
};
