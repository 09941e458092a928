/*
 * Reads effect parameters for the effects. Each value is clamped to the range the catalogue
 * records for that effect id and position. When the catalogue has no record, or too few
 * parameters, the slot's own type, min and max are used instead. Texts come straight from the
 * slot.
 */
#include "effects/Effect.h"

#include <array>

#include "model/EffectCatalogue.h"
#include "model/VO.h"

namespace ombrelix {
namespace {

// The catalogue's record of each effect id, for the parameters' ranges.
const EffectRecord* RecordOf(int id)
{
    // Built once, on the first call; records whose id falls outside 0..EFFECT_COUNT-1 are skipped,
    // and ids without a record stay nullptr.
    static const std::array<const EffectRecord*, EFFECT_COUNT> byId = [] {
        std::array<const EffectRecord*, EFFECT_COUNT> table{};
        for (const EffectRecord& record : EffectRecords())
            if (record.id >= 0 && record.id < EFFECT_COUNT)
                table[static_cast<std::size_t>(record.id)] = &record;
        return table;
    }();
    return id >= 0 && id < EFFECT_COUNT ? byId[static_cast<std::size_t>(id)] : nullptr;
}

}

int EffectValue(const EffectSlot& slot, int position)
{
    // Guards three ways: a negative position, one beyond the slot's count, and one beyond the
    // fixed params array.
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
    // A static empty string, so the reference handed back stays valid after the call returns.
    static const std::string none;
    if (position < 0 || position >= slot.paramCount || position >= EFFECT_MAX_PARAMS)
        return none;
    return slot.params[static_cast<std::size_t>(position)].text;
}

}
