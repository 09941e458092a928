/*
 * Builds a layer's effect slots from the effect records and converts the enabled slots to and from
 * a bar-separated settings text. BuildEffectSettingsText writes each enabled slot as its id, one
 * token per value-reading parameter and one extra closing bar. ParseEffectSettingsText walks the
 * same layout back. It uses NextValueParam and EmptyTextFits to tell an empty text value from the
 * end of an effect, since both show as a bar where a token should start. The constructor builds
 * the text once, so the stored settings match the default slots.
 */
#include "model/VO.h"

#include <algorithm>

#include "model/Translatable.h"

namespace ombrelix {
namespace {

// Accepts an optional sign followed by at least one digit and nothing else, so a bare "-", an
// empty range or "12a" fails.
bool IsWholeInteger(const char* b, const char* e)
{
    if (b < e && (*b == '-' || *b == '+'))
        ++b;
    if (b == e)
        return false;
    for (; b < e; ++b)
        if (*b < '0' || *b > '9')
            return false;
    return true;
}

// Group markers take a parameter row but write and read no token in the settings text.
bool TakesToken(int type)
{
    return type != PARAM_GROUP && type != PARAM_GROUP_END;
}

// The first parameter at or after i that reads a value, or paramCount when none does.
int NextValueParam(const EffectSlot& slot, int i)
{
    while (i < slot.paramCount && !TakesToken(slot.params[static_cast<std::size_t>(i)].type))
        ++i;
    return i;
}

// With the text at pos starting with "|": would reading that empty token as the value of
// text parameter j let the rest of the effect read cleanly, numbers as whole numbers,
// up to its closing "|"? Texts written by BuildEffectSettingsText always do; a text
// whose effect simply ends early does not.
bool EmptyTextFits(const EffectSlot& slot, int j, const std::string& t, std::size_t pos)
{
    // Steps past the bar taken as the empty token; k then walks the parameters after j, matching
    // each against the next token.
    ++pos;
    for (int k = j + 1; k < slot.paramCount; ++k) {
        if (pos >= t.size())
            return false;
        // Another bar here is either the effect's end, which fits only when no value parameter
        // remains, or a further empty token, which only a text parameter may own.
        if (t[pos] == '|') {
            const int next = NextValueParam(slot, k);
            if (next >= slot.paramCount)
                return true;
            if (!EffectParamUsesText(slot.params[static_cast<std::size_t>(next)].type))
                return false;
            ++pos;
            k = next;
            continue;
        }
        const EffectParam& p = slot.params[static_cast<std::size_t>(k)];
        if (!TakesToken(p.type))
            continue;
        // A token runs to the next bar; with no bar left the effect cannot close, so the guess
        // fails.
        const std::size_t bar = t.find('|', pos);
        if (bar == std::string::npos)
            return false;
        // A number parameter must get a whole number, so a non-numeric token shows that the tokens
        // and parameters are out of step.
        if (!EffectParamUsesText(p.type) && !IsWholeInteger(t.data() + pos, t.data() + bar))
            return false;
        pos = bar + 1;
    }
    // Running out of parameters without meeting such a bar counts as not fitting.
    return false;
}

}

// A negative frame count becomes 0. Records whose id falls outside the slot array are skipped.
VO::VO(int frameCount_) : frameCount(std::max(0, frameCount_))
{
    for (const EffectRecord& record : EffectRecords()) {
        if (record.id < 0 || record.id >= EFFECT_COUNT)
            continue;
        EffectSlot& slot = slots[static_cast<std::size_t>(record.id)];
        slot.id = record.id;
        slot.name = EFFECT_NAMES[record.id];
        // Caps the copied parameters at the array size, so a longer record cannot write past
        // params.
        slot.paramCount = std::min(static_cast<int>(record.params.size()), EFFECT_MAX_PARAMS);
        for (int j = 0; j < slot.paramCount; ++j) {
            const EffectParamRecord& r = record.params[static_cast<std::size_t>(j)];
            EffectParam& p = slot.params[static_cast<std::size_t>(j)];
            p.labelIndex = r.labelIndex;
            // The label is translated once, here, so a translator installed later leaves an
            // existing layer's labels as they are; an out-of-range index leaves the label empty.
            if (r.labelIndex >= 0 && r.labelIndex < EFFECT_PARAM_LABEL_COUNT)
                p.label = TranslateText(EFFECT_PARAM_LABELS[r.labelIndex]);
            p.type = r.type;
            p.value = r.value;
            p.text = r.text;
            p.min = r.min;
            p.max = r.max;
            p.flagA = r.flagA;
            p.flagB = r.flagB;
        }
    }
    selectedEffectRow = 22;
    // Only the EFFECT_NEON slot starts enabled, whatever the records hold.
    for (EffectSlot& slot : slots)
        slot.enabled = 0;
    slots[EFFECT_NEON].enabled = 1;
    // What a new layer shows and applies is what it stores.
    effectSettings = BuildEffectSettingsText();
}

VO::~VO() = default;

VOP* VO::GetMask(int f) const
{
    // Range check before asking the store, so the store only sees frames 0..frameCount-1.
    if (f < 0 || f >= frameCount)
        return nullptr;
    return masks.Get(f);
}

// Example: an enabled slot with id 3, a number parameter of value 7, a group marker and a text
// parameter "a|b" gives "3|7|a:b||". Slots are written in array order, each right after the one
// before.
std::string VO::BuildEffectSettingsText()
{
    std::string out;
    for (EffectSlot& slot : slots) {
        if (!slot.enabled)
            continue;
        out += std::to_string(slot.id);
        out += '|';
        for (int j = 0; j < slot.paramCount; ++j) {
            EffectParam& p = slot.params[static_cast<std::size_t>(j)];
            if (!TakesToken(p.type))
                continue;
            if (EffectParamUsesText(p.type)) {
                // Rewriting the slot's own text keeps the bars in the text as separators only, and
                // the slot then holds what the text says; this is why the method is not const.
                std::replace(p.text.begin(), p.text.end(), '|', ':');
                out += p.text;
            } else {
                out += std::to_string(p.value);
            }
            out += '|';
        }
        out += '|';
    }
    return out;
}

// Each round reads one id token, then one token per value parameter of that slot. At a bad id
// reading stops silently: the effects read so far stay enabled and the rest stay disabled.
void VO::ParseEffectSettingsText(const int* idRemap, const std::string& t)
{
    for (EffectSlot& slot : slots)
        slot.enabled = 0;
    std::size_t pos = 0;
    while (pos < t.size()) {
        const std::size_t bar = t.find('|', pos);
        const std::size_t stop = bar == std::string::npos ? t.size() : bar;
        // An effect id must be a whole number: a value is never taken for one.
        if (!IsWholeInteger(t.data() + pos, t.data() + stop))
            return;
        int id = LeadingInteger(t.data() + pos, t.data() + stop);
        if (id < 0 || id >= EFFECT_COUNT)
            return;
        // The id read is range-checked before it indexes the remap, and the remapped id is checked
        // again before it selects a slot.
        if (idRemap) {
            id = idRemap[id];
            if (id < 0 || id >= EFFECT_COUNT)
                return;
        }
        // Moves past the id's bar; with no bar the id was the last token and pos reaches the end.
        pos = bar == std::string::npos ? t.size() : bar + 1;
        EffectSlot& slot = slots[static_cast<std::size_t>(id)];
        slot.enabled = 1;
        for (int i = 0; i < slot.paramCount; ++i) {
            // A bar where a value token should start is either an empty text value or the effect's
            // closing bar.
            if (pos < t.size() && t[pos] == '|') {
                const int next = NextValueParam(slot, i);
                // Only the next value-reading parameter can own the empty token, and only if it is
                // a text and the rest lines up. Then i jumps to it and the loop's ++i moves past
                // it.
                if (next < slot.paramCount && EffectParamUsesText(slot.params[static_cast<std::size_t>(next)].type) &&
                    EmptyTextFits(slot, next, t, pos)) {
                    slot.params[static_cast<std::size_t>(next)].text.clear();
                    ++pos;
                    i = next;
                    continue;
                }
                ++pos;   // the effect ends here; the parameters left keep their values
                break;
            }
            EffectParam& p = slot.params[static_cast<std::size_t>(i)];
            if (!TakesToken(p.type))
                continue;
            // At the end of the text tokenEnd stays at pos, so the token is empty.
            std::size_t tokenEnd = pos;
            if (pos < t.size()) {
                const std::size_t b = t.find('|', pos);
                tokenEnd = b == std::string::npos ? t.size() : b;
            }
            if (EffectParamUsesText(p.type))
                p.text.assign(t, pos, tokenEnd - pos);
            else
                p.value = ClampEffectValue(p.type, p.min, p.max, LeadingInteger(t.data() + pos, t.data() + tokenEnd));
            // Moves past the token's bar, or to the end when the token was the last.
            pos = tokenEnd < t.size() ? tokenEnd + 1 : t.size();
        }
    }
}

}
