#pragma once
// The one table of the 25 effects, keyed by effect id: each pixel effect is a function
// on an object's crop, each overlay a function drawing over the frame. The renderer
// walks a layer's enabled effects in list order and calls the table; nothing else lists
// the effects.

#include <array>

#include "effects/Effect.h"
#include "model/EffectCatalogue.h"

namespace ombrelix {

struct EffectEntry {
    PixelEffect apply = nullptr;    // pixel effects
    OverlayEffect draw = nullptr;   // overlays (drawn after every object's pixel effects)
    // A failure inside the effect is caught: the renderer switches the effect off for
    // the layer, reports it and blends what the effect had done so far.
    bool guarded = false;
};

using EffectTable = std::array<EffectEntry, EFFECT_COUNT>;

// The program's effects, indexed by EffectId.
const EffectTable& DefaultEffectTable();

}
