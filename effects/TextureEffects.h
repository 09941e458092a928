#pragma once
// Pixel effects that redraw the object in another texture: "Dithering", "Edges", "Neon",
// "Cartoon", "Sketch" and "Hatching". Each works on the job's crop and produces an
// image; "Hatching" also draws its strokes into the mask.

#include "effects/Effect.h"

namespace ombrelix {

bool ApplyDithering(EffectJob& job);
// Canny edges of the smoothed grey picture in "Edge color", over "Bkgd color" or, with
// "Overlay", over the picture.
bool ApplyEdges(EffectJob& job);
// The local standard deviation of the (contrast-adjusted) picture, stretched to 0..255.
bool ApplyNeon(EffectJob& job);
// Bilateral smoothing with black contours.
bool ApplyCartoon(EffectJob& job);
// The colour pencil sketch.
bool ApplySketch(EffectJob& job);
bool ApplyHatching(EffectJob& job);

}
