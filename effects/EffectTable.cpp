/*
 * Builds the effect table once, mapping each effect id to its function. Three ids get an overlay
 * draw function and 22 get a pixel apply function; any entry not set here keeps both pointers
 * null. Neon and Sketch alone are marked guarded, so the renderer catches their failures.
 */
#include "effects/EffectTable.h"

#include "effects/ColourEffects.h"
#include "effects/FilterEffects.h"
#include "effects/OverlayEffects.h"
#include "effects/TextureEffects.h"

namespace ombrelix {
namespace {

EffectTable MakeTable()
{
    // Value-initialised, so unset entries hold null pointers and guarded false.
    EffectTable t{};
    t[EFFECT_FRAME_NUMBER].draw = DrawFrameNumber;
    t[EFFECT_TEXT].draw = DrawTextOverlay;
    t[EFFECT_LOGO].draw = DrawLogo;
    t[EFFECT_ORIGINAL].apply = ApplyOriginal;
    t[EFFECT_HIDE].apply = ApplyHide;
    t[EFFECT_BLUR].apply = ApplyBlur;
    t[EFFECT_PIXELIZE].apply = ApplyPixelize;
    t[EFFECT_ADJUST_COLOR].apply = ApplyAdjustColor;
    t[EFFECT_DESATURATE].apply = ApplyDesaturate;
    t[EFFECT_COLORIZE].apply = ApplyColorize;
    t[EFFECT_EDGES].apply = ApplyEdges;
    t[EFFECT_CARTOON].apply = ApplyCartoon;
    t[EFFECT_BINARIZE].apply = ApplyBinarize;
    t[EFFECT_NEGATIVE].apply = ApplyNegative;
    t[EFFECT_MEAN_COLOR].apply = ApplyMeanColor;
    t[EFFECT_ZOOM].apply = ApplyZoom;
    t[EFFECT_HATCHING].apply = ApplyHatching;
    t[EFFECT_HSV].apply = ApplyHsv;
    t[EFFECT_SEPIA].apply = ApplySepia;
    t[EFFECT_DITHERING].apply = ApplyDithering;
    t[EFFECT_FILL].apply = ApplyFill;
    t[EFFECT_FLIP].apply = ApplyFlip;
    t[EFFECT_NEON].apply = ApplyNeon;
    // Guarded, so a failure inside Neon is caught and the renderer blends whatever it had done.
    t[EFFECT_NEON].guarded = true;
    t[EFFECT_SKETCH].apply = ApplySketch;
    t[EFFECT_SKETCH].guarded = true;
    t[EFFECT_RGB].apply = ApplyRgb;
    return t;
}

}

const EffectTable& DefaultEffectTable()
{
    // A function-local static: MakeTable runs on the first call only, and C++ makes that first
    // initialisation thread-safe.
    static const EffectTable table = MakeTable();
    return table;
}

}
