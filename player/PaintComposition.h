#pragma once
#include <cstdint>
#include <vector>

#include "player/FrameComposer.h"

class VertexList;

namespace ombrelix {

class FrameMaskSet;
class ViewGeometry;

// The surfaces one paint tints: every loaded mask that is not hidden (in display mode 0)
// or only the selected one (other modes), in drawing order. Each surface is bounded to
// the part of the frame its bitmap can cover; while the tools are idle its bitmap is
// copied into its layer's paint canvas so that a stroke starts from the current mask.
void CollectSurfaces(const FrameMaskSet& masks, const VertexList* selected, int displayMode, bool toolsIdle,
                     int frameWidth, int frameHeight, std::vector<SurfaceLayer>& out);

// The visible part of the displayed frame scaled to the view (nearest neighbour): the
// part under the scroll offset when the frame overflows the window, else the whole
// frame. `view` receives viewWidth x viewHeight packed RGB; empty when there is no view.
void ScaleVisiblePart(const std::uint8_t* displayRgb, int frameWidth, int frameHeight, const ViewGeometry& geometry,
                      std::vector<std::uint8_t>& view);

}
