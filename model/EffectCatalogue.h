#pragma once
// The catalogue of the 25 effects a layer can carry: identifiers, names, list order, and
// every parameter's control type, default, range and label. The catalogue text
// (EffectDescriptions) is the single source: the layer model and the effects panel read
// it, and the renderers find a parameter by its position in its effect's record.

#include <array>
#include <string>
#include <vector>

namespace ombrelix {

enum EffectId : int {
    EFFECT_FRAME_NUMBER = 0,
    EFFECT_TEXT = 1,
    EFFECT_LOGO = 2,
    EFFECT_ORIGINAL = 3,
    EFFECT_HIDE = 4,
    EFFECT_BLUR = 5,
    EFFECT_PIXELIZE = 6,
    EFFECT_ADJUST_COLOR = 7,
    EFFECT_DESATURATE = 8,
    EFFECT_COLORIZE = 9,
    EFFECT_EDGES = 10,
    EFFECT_CARTOON = 11,
    EFFECT_BINARIZE = 12,
    EFFECT_NEGATIVE = 13,
    EFFECT_MEAN_COLOR = 14,
    EFFECT_ZOOM = 15,
    EFFECT_HATCHING = 16,
    EFFECT_HSV = 17,
    EFFECT_SEPIA = 18,
    EFFECT_DITHERING = 19,
    EFFECT_FILL = 20,
    EFFECT_FLIP = 21,
    EFFECT_NEON = 22,
    EFFECT_SKETCH = 23,
    EFFECT_RGB = 24,
};

enum EffectParamType : int {
    PARAM_SLIDER = 0,
    PARAM_CHECK = 1,
    PARAM_COLOUR = 2,
    PARAM_TEXT = 3,
    PARAM_GROUP = 4,
    PARAM_GROUP_END = 5,
    PARAM_FONT = 6,
    PARAM_IMAGE_FILE = 7,
    PARAM_BUTTON = 8,
    PARAM_RADIO = 9,
    PARAM_SIZE_LABEL = 10,
};

inline constexpr int EFFECT_COUNT = 25;
inline constexpr int EFFECT_MAX_PARAMS = 17;
inline constexpr int EFFECT_PARAM_LABEL_COUNT = 64;

// English effect names by EffectId, and parameter labels by label index; each user
// translates an entry when it shows it.
extern const char* const EFFECT_NAMES[EFFECT_COUNT];
extern const char* const EFFECT_PARAM_LABELS[EFFECT_PARAM_LABEL_COUNT];

// The catalogue text: per effect in list order, its EffectId, its parameter count and
// seven tokens per parameter (label index, type, default, min, max, flag A, flag B),
// every token followed by "|".
const std::string& EffectDescriptions();

// List row -> EffectId: the order of the effects panel's list and the order in which a
// layer's enabled effects are applied. Read from the catalogue text.
const std::array<int, EFFECT_COUNT>& effectOrder();

// True for the types whose value lives in the parameter's text (text, font, image file,
// button); the others use the integer value, and groups hold no setting.
inline bool EffectParamUsesText(int type)
{
    return type == PARAM_TEXT || type == PARAM_FONT || type == PARAM_IMAGE_FILE || type == PARAM_BUTTON;
}

// One parameter record of the catalogue, as read from the text.
struct EffectParamRecord {
    int labelIndex = -1;
    int type = PARAM_GROUP_END;
    int value = 0;            // the default token's leading integer (0 when it has none)
    std::string text;         // the default token as written
    int min = 0;
    int max = 0;
    int flagA = 0;
    int flagB = 0;
};

struct EffectRecord {
    int id = 0;
    std::vector<EffectParamRecord> params;
};

// The 25 records in list order, read from EffectDescriptions() once.
const std::vector<EffectRecord>& EffectRecords();

// Reads a catalogue text by its grammar. Numbers are read as their leading base-10
// integer (0 when a token has none). Reading stops at the end of the text; a record
// cut short keeps the parameters read so far. Returns the records read.
std::vector<EffectRecord> ParseEffectDescriptions(const std::string& text);

// The leading base-10 integer of a token (optional sign, then digits), 0 when it has
// none; saturates at the int range.
int LeadingInteger(const char* begin, const char* end);

// Keeps a value read from a settings text inside what its parameter accepts: sliders
// within min..max, check boxes and radio buttons 0 or 1, colours within 0x000000 ..
// 0xFFFFFF; other types are kept as they are.
int ClampEffectValue(int type, int min, int max, int value);

}
