#pragma once
// Pixel effects that filter or move the object's pixels: "Original", "Hide", "Pixelize",
// "Blur", "Flip" and "Zoom". Each works on the job's crop and says whether it produced
// an image to blend back.

#include "effects/Effect.h"

namespace ombrelix {

// Nothing: the crop is blended back as it is.
bool ApplyOriginal(EffectJob& job);
// Fills the masked pixels from their surroundings (Telea inpainting, radius 3).
bool ApplyHide(EffectJob& job);
// Blocks of "Pixel size": shrunk bilinearly, enlarged back by nearest neighbour.
bool ApplyPixelize(EffectJob& job);
// Gaussian of (2 "Blur radius" + 1) square.
bool ApplyBlur(EffectJob& job);
// Mirrors the crop: rows reversed for "Vertical", columns for "Horizontal", both for
// both; nothing produced when neither is checked.
bool ApplyFlip(EffectJob& job);
// Enlarges the crop by "Zoom (%)" about its centre, moved by the shifts. With "Zoom mask"
// the mask grows too and the box follows the enlarged object (cut at the bordered
// frame's edge; nothing produced when it leaves it).
bool ApplyZoom(EffectJob& job);

}
