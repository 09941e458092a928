#pragma once
// Pixel effects that change the object's colours pixel by pixel: "Desaturate", "Sepia",
// "Adjust color", "Colorize", "HSV", "RGB", "Binarize", "Negative", "Fill" and
// "Mean color". Each works on the job's crop and produces an image.

#include "effects/Effect.h"

namespace ombrelix {

bool ApplyDesaturate(EffectJob& job);
bool ApplySepia(EffectJob& job);
// "Contrast" first (when not 0), then "Brightness" added to every channel (when not 0).
bool ApplyAdjustColor(EffectJob& job);
// Every pixel keeps its luma and takes the chroma of "Color".
bool ApplyColorize(EffectJob& job);
bool ApplyHsv(EffectJob& job);
bool ApplyRgb(EffectJob& job);
// Grey value above "Threshold" (or above the 11 x 11 mean less "Threshold" when
// "Adaptive") takes "Color 2", every other pixel "Color 1".
bool ApplyBinarize(EffectJob& job);
bool ApplyNegative(EffectJob& job);
bool ApplyFill(EffectJob& job);
// The mean colour of the pixels under the mask, everywhere.
bool ApplyMeanColor(EffectJob& job);

// The chroma (Cr, Cb) the colour 0x00RRGGBB gives every pixel under "Colorize".
void ColorizeChroma(int colour, int& cr, int& cb);

}
