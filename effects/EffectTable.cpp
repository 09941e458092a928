#include "effects/EffectTable.h"

#include "effects/ColourEffects.h"
#include "effects/FilterEffects.h"
#include "effects/OverlayEffects.h"
#include "effects/TextureEffects.h"
#include "model/VO.h"

namespace ombrelix {
namespace {

// The catalogue's record of each effect id, for the parameters' ranges.
const EffectRecord* RecordOf(int id)
{
    static const std::array<const EffectRecord*, EFFECT_COUNT> byId = [] {
        std::array<const EffectRecord*, EFFECT_COUNT> table{};
        for (const EffectRecord& record : EffectRecords())
            if (record.id >= 0 && record.id < EFFECT_COUNT)
                table[static_cast<std::size_t>(record.id)] = &record;
        return table;
    }();
    return id >= 0 && id < EFFECT_COUNT ? byId[static_cast<std::size_t>(id)] : nullptr;
}

EffectTable MakeTable()
{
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
    t[EFFECT_NEON].guarded = true;
    t[EFFECT_SKETCH].apply = ApplySketch;
    t[EFFECT_SKETCH].guarded = true;
    t[EFFECT_RGB].apply = ApplyRgb;
    return t;
}

}

int EffectValue(const EffectSlot& slot, int position)
{
    if (position < 0 || position >= slot.paramCount || position >= EFFECT_MAX_PARAMS)
        return 0;
    const EffectParam& p = slot.params[static_cast<std::size_t>(position)];
    const EffectRecord* record = RecordOf(slot.id);
    if (record && position < static_cast<int>(record->params.size())) {
        const EffectParamRecord& r = record->params[static_cast<std::size_t>(position)];
        return ClampEffectValue(r.type, r.min, r.max, p.value);
    }
    return ClampEffectValue(p.type, p.min, p.max, p.value);
}

const std::string& EffectText(const EffectSlot& slot, int position)
{
    static const std::string none;
    if (position < 0 || position >= slot.paramCount || position >= EFFECT_MAX_PARAMS)
        return none;
    return slot.params[static_cast<std::size_t>(position)].text;
}

const EffectTable& DefaultEffectTable()
{
    static const EffectTable table = MakeTable();
    return table;
}

}
