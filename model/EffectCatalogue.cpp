/*
 * Builds the effect catalogue text from one table of effects and their parameters, then parses
 * that text back into effect records. CatalogueTable lists each effect with its General mode and
 * its own parameters. BuildDescriptions turns each row into '|'-terminated tokens: the id, a
 * record count, then seven tokens per record, with group header and end records.
 * ParseEffectDescriptions reads the text back with TokenReader. EffectDescriptions, EffectRecords
 * and effectOrder each build their result once in a function-local static, each from the one
 * before, so the first call to effectOrder builds all three.
 */
#include "model/EffectCatalogue.h"

#include <climits>
#include <cstring>

#include "model/Translatable.h"

namespace ombrelix {

// Effect names in this array's own order; the list order of effects comes from CatalogueTable
// through effectOrder.
const char* const EFFECT_NAMES[EFFECT_COUNT] = {
    OMBRELIX_TR("Frame number"), OMBRELIX_TR("Text"),       OMBRELIX_TR("Logo / image"),
    OMBRELIX_TR("Original"),     OMBRELIX_TR("Hide"),       OMBRELIX_TR("Blur"),
    OMBRELIX_TR("Pixelize"),     OMBRELIX_TR("Adjust color"), OMBRELIX_TR("Desaturate"),
    OMBRELIX_TR("Colorize"),     OMBRELIX_TR("Edges"),      OMBRELIX_TR("Cartoon"),
    OMBRELIX_TR("Binarize"),     OMBRELIX_TR("Negative"),   OMBRELIX_TR("Mean color"),
    OMBRELIX_TR("Zoom"),         OMBRELIX_TR("Hatching"),   OMBRELIX_TR("HSV"),
    OMBRELIX_TR("Sepia"),        OMBRELIX_TR("Dithering"),  OMBRELIX_TR("Fill"),
    OMBRELIX_TR("Flip"),         OMBRELIX_TR("Neon"),       OMBRELIX_TR("Sketch"),
    OMBRELIX_TR("RGB"),
};

// A parameter record's label number is a position here: 5 is "Pixel size", and 32 and 33 are
// "General" and "Parameters", the two group headers BuildDescriptions writes.
const char* const EFFECT_PARAM_LABELS[EFFECT_PARAM_LABEL_COUNT] = {
    OMBRELIX_TR("Border only"), OMBRELIX_TR("Border radius"), OMBRELIX_TR("Mating radius"),
    OMBRELIX_TR("Blend"), OMBRELIX_TR("Blur radius"), OMBRELIX_TR("Pixel size"),
    OMBRELIX_TR("Brightness"), OMBRELIX_TR("Contrast"), OMBRELIX_TR("Color"),
    OMBRELIX_TR("Sigma"), OMBRELIX_TR("Lower thresh."), OMBRELIX_TR("Upper thresh."),
    OMBRELIX_TR("Overlay"), OMBRELIX_TR("Edge color"), OMBRELIX_TR("Bkgd color"),
    OMBRELIX_TR("Simplify"), OMBRELIX_TR("Contours"), OMBRELIX_TR("Threshold"),
    OMBRELIX_TR("Color 1"), OMBRELIX_TR("Color 2"), OMBRELIX_TR("Zoom (%)"),
    OMBRELIX_TR("Zoom mask"), OMBRELIX_TR("X shift"), OMBRELIX_TR("Y shift"),
    OMBRELIX_TR("Text"), OMBRELIX_TR("Scale"), OMBRELIX_TR("-----------"),
    OMBRELIX_TR("-----------"), OMBRELIX_TR("-----------"), OMBRELIX_TR("-----------"),
    OMBRELIX_TR("Font"), OMBRELIX_TR("This is a test"), OMBRELIX_TR("General"),
    OMBRELIX_TR("Parameters"), OMBRELIX_TR("Length"), OMBRELIX_TR("thickness"),
    OMBRELIX_TR("Direction"), OMBRELIX_TR("Density"), OMBRELIX_TR("Direction disp."),
    OMBRELIX_TR("Color disparity"), OMBRELIX_TR("Saturat. disp."), OMBRELIX_TR("Lumin. disp."),
    OMBRELIX_TR("Hue"), OMBRELIX_TR("Luminance"), OMBRELIX_TR("Saturation"),
    OMBRELIX_TR("No image"), OMBRELIX_TR("Scale %"), OMBRELIX_TR("Vertical"),
    OMBRELIX_TR("Horizontal"), OMBRELIX_TR("of logo size"), OMBRELIX_TR("Proport. size"),
    OMBRELIX_TR("of mask width"), OMBRELIX_TR("of font size"), OMBRELIX_TR("mask height"),
    OMBRELIX_TR("mask width"), OMBRELIX_TR("Adaptive"), OMBRELIX_TR("Best quality"),
    OMBRELIX_TR("Control 1"), OMBRELIX_TR("Control 2"), OMBRELIX_TR("Control 3"),
    OMBRELIX_TR("Red"), OMBRELIX_TR("Green"), OMBRELIX_TR("Blue"),
    OMBRELIX_TR("Base color"),
};

namespace {

// One parameter of an effect's own group: label index, type, default token, range and
// the two flags.
struct OwnParam {
    // Position in EFFECT_PARAM_LABELS.
    int label;
    int type;
    // Default as text; parsing keeps only its leading integer as the value, so a font string or
    // "No image" gives 0.
    const char* value;
    // The slider clamp uses min and max only when min <= max.
    int min;
    int max;
    int flagA;
    int flagB;
};

// How an effect's record starts: the "General" group with its Blend default, the
// shortened group of "Original" (no Blend), or none (the overlay effects).
enum class General { None, NoBlend, Blend0, Blend64 };

// The one table of the catalogue, in list order. Every effect but the overlays opens
// with the "General" group; an effect with parameters of its own adds a "Parameters"
// group holding them. The text is generated from this table.
struct EffectRow {
    // Effect id, written as the first token of its record.
    int id;
    General general;
    // Parameters of the effect's own group; when empty, no Parameters group is written.
    std::vector<OwnParam> own;
};

// Built once on the first call and kept afterwards; rows are in list order, and their ids become
// effectOrder.
const std::vector<EffectRow>& CatalogueTable()
{
    // One-letter aliases of the parameter types keep each row short.
    constexpr int S = PARAM_SLIDER, K = PARAM_CHECK, C = PARAM_COLOUR, T = PARAM_TEXT,
                  F = PARAM_FONT, I = PARAM_IMAGE_FILE, Z = PARAM_SIZE_LABEL;
    static const std::vector<EffectRow> table = {
        {EFFECT_ORIGINAL, General::NoBlend, {}},
        {EFFECT_HIDE, General::Blend0, {}},
        {EFFECT_PIXELIZE, General::Blend0, {{5, S, "10", 1, 50, 1, 1}}},
        {EFFECT_BLUR, General::Blend0, {{4, S, "10", 3, 100, 1, 1}}},
        {EFFECT_DESATURATE, General::Blend0, {}},
        {EFFECT_SEPIA, General::Blend0, {}},
        {EFFECT_DITHERING, General::Blend0, {}},
        {EFFECT_ADJUST_COLOR, General::Blend0,
         {{6, S, "0", -127, 127, 1, 1}, {7, S, "0", -127, 127, 1, 1}}},
        {EFFECT_COLORIZE, General::Blend64, {{8, C, "16777215", 0, 0, 0, 0}}},
        {EFFECT_HSV, General::Blend0,
         {{42, S, "120", 0, 360, 1, 1}, {43, S, "0", -50, 50, 1, 1}, {44, S, "0", -50, 50, 1, 1}}},
        {EFFECT_RGB, General::Blend0,
         {{60, S, "0", -255, 255, 1, 1}, {61, S, "0", -255, 255, 1, 1}, {62, S, "0", -255, 255, 1, 1}}},
        {EFFECT_BINARIZE, General::Blend0,
         {{17, S, "128", -1, 255, 1, 1}, {55, K, "0", 0, 0, 0, 0}, {18, C, "0", 0, 0, 0, 0},
          {19, C, "16777215", 0, 0, 0, 0}}},
        {EFFECT_NEGATIVE, General::Blend0, {}},
        {EFFECT_EDGES, General::Blend0,
         {{9, S, "3", 1, 5, 1, 1}, {10, S, "20", 10, 50, 1, 1}, {11, S, "60", 50, 100, 1, 1},
          {12, K, "0", 0, 0, 0, 0}, {13, C, "0", 0, 0, 0, 0}, {14, C, "16777215", 0, 0, 0, 0}}},
        {EFFECT_NEON, General::Blend0, {{7, S, "100", 0, 127, 1, 1}}},
        {EFFECT_CARTOON, General::Blend0,
         {{15, S, "20", 10, 50, 1, 1}, {16, S, "50", 0, 255, 1, 1}, {56, K, "0", 0, 1, 0, 0}}},
        {EFFECT_SKETCH, General::Blend0,
         {{57, S, "2", 1, 5, 1, 1}, {58, S, "2", 1, 5, 1, 1}, {59, S, "2", 1, 5, 1, 1}}},
        {EFFECT_HATCHING, General::Blend64,
         {{63, C, "8453888", 0, 0, 0, 0}, {39, S, "35", 0, 100, 1, 1}, {40, S, "25", 0, 100, 1, 1},
          {41, S, "25", 0, 100, 1, 1}, {34, S, "15", 1, 200, 1, 1}, {35, S, "20", 1, 50, 1, 1},
          {36, S, "45", 0, 180, 1, 1}, {38, S, "0", 0, 90, 1, 1}, {37, S, "100", 1, 800, 1, 1}}},
        {EFFECT_FILL, General::Blend64, {{8, C, "16777215", 0, 0, 0, 0}}},
        {EFFECT_MEAN_COLOR, General::Blend0, {}},
        {EFFECT_FLIP, General::Blend0, {{47, K, "1", 0, 0, 0, 0}, {48, K, "1", 0, 0, 0, 0}}},
        {EFFECT_ZOOM, General::Blend0,
         {{20, S, "150", 100, 300, 1, 10}, {21, K, "1", 0, 0, 0, 0}, {22, S, "0", -500, 500, 0, 0},
          {23, S, "0", -500, 500, 0, 0}}},
        {EFFECT_TEXT, General::None,
         {{24, T, "Abc", 0, 0, 0, 0}, {30, F, "0;-37;0;0;0;700;0;0;0;0;3;2;1;66;Buxton Sketch", 0, 0, 0, 0},
          {8, C, "16744703", 0, 0, 0, 0}, {22, S, "0", -500, 500, 0, 0}, {23, S, "0", -500, 500, 0, 0},
          {46, S, "100", 10, 200, 0, 0}, {50, K, "0", 0, 0, 0, 0}, {53, Z, "100", 0, 0, 0, 0}}},
        {EFFECT_FRAME_NUMBER, General::None,
         {{30, F, "0;-37;0;0;0;700;0;0;0;0;3;2;1;34;Calibri", 0, 0, 0, 0}, {8, C, "59904", 0, 0, 0, 0},
          {22, S, "0", -500, 500, 0, 0}, {23, S, "0", -500, 500, 0, 0}}},
        {EFFECT_LOGO, General::None,
         {{45, I, "No image", 0, 0, 0, 0}, {22, S, "0", -500, 500, 0, 0}, {23, S, "0", -500, 500, 0, 0},
          {46, S, "100", 10, 200, 0, 0}, {50, K, "0", 0, 0, 0, 0}, {53, Z, "100", 0, 0, 0, 0}}},
    };
    return table;
}

// Every token, the last included, ends with '|', so the text ends on a bar and the reader reaches
// its end right after the last token.
void AppendToken(std::string& text, const std::string& token)
{
    text += token;
    text += '|';
}

// A parameter record is always seven tokens: label, type, value text, min, max and the two flags.
void AppendRecord(std::string& text, int label, int type, const std::string& value, int min, int max,
                  int flagA, int flagB)
{
    AppendToken(text, std::to_string(label));
    AppendToken(text, std::to_string(type));
    AppendToken(text, value);
    AppendToken(text, std::to_string(min));
    AppendToken(text, std::to_string(max));
    AppendToken(text, std::to_string(flagA));
    AppendToken(text, std::to_string(flagB));
}

void AppendGroupEnd(std::string& text)
{
    // Label -1 with value "0" closes the group opened before it.
    AppendRecord(text, -1, PARAM_GROUP_END, "0", 0, 0, 0, 0);
}

// A group's value counts the controls inside it; size labels are not controls.
int CountControls(const std::vector<OwnParam>& params)
{
    // For EFFECT_TEXT's eight own parameters, one of them a size label, the group value is 7.
    int n = 0;
    for (const OwnParam& p : params)
        if (p.type != PARAM_SIZE_LABEL)
            ++n;
    return n;
}

std::string BuildDescriptions()
{
    std::string text;
    text.reserve(4096);
    // Records are written in table order, so the parsed records keep that order.
    for (const EffectRow& row : CatalogueTable()) {
        const bool hasGeneral = row.general != General::None;
        // A General group holds its header, the border check, two sliders, Blend unless NoBlend,
        // and an end record: 6 records, or 5 without Blend.
        const int generalCount = row.general == General::NoBlend ? 5 : 6;
        // Own parameters add a header and an end record, so Pixelize's one parameter gives 3, and
        // its record count is 6 + 3 = 9.
        const int ownCount = row.own.empty() ? 0 : static_cast<int>(row.own.size()) + 2;
        AppendToken(text, std::to_string(row.id));
        // The count is of records, not tokens; the parser reads that many seven-token records
        // after it.
        AppendToken(text, std::to_string((hasGeneral ? generalCount : 0) + ownCount));
        if (hasGeneral) {
            // The header's value is the number of controls in the group: 4 with Blend, 3 without.
            AppendRecord(text, 32, PARAM_GROUP, row.general == General::NoBlend ? "3" : "4", 0, 0, 0, 0);
            AppendRecord(text, 0, PARAM_CHECK, "0", 0, 1, 0, 0);
            AppendRecord(text, 1, PARAM_SLIDER, "10", 0, 200, 1, 1);
            AppendRecord(text, 2, PARAM_SLIDER, "2", 0, 200, 1, 1);
            if (row.general != General::NoBlend)
                AppendRecord(text, 3, PARAM_SLIDER, row.general == General::Blend64 ? "64" : "0", 0, 255, 1, 1);
            AppendGroupEnd(text);
        }
        if (!row.own.empty()) {
            AppendRecord(text, 33, PARAM_GROUP, std::to_string(CountControls(row.own)), 0, 0, 0, 0);
            for (const OwnParam& p : row.own)
                AppendRecord(text, p.label, p.type, p.value, p.min, p.max, p.flagA, p.flagB);
            AppendGroupEnd(text);
        }
    }
    return text;
}

// Token reader over the catalogue text: each read takes the text up to the next "|"
// and continues after it.
class TokenReader {
public:
    // Reads the text in place, so the string must outlive the reader.
    explicit TokenReader(const std::string& text) : p_(text.data()), end_(text.data() + text.size()) {}
    bool AtEnd() const { return p_ >= end_; }
    std::string Text()
    {
        const char* start = p_;
        // With no bar left, the rest of the text is the token and the reader reaches its end.
        const char* bar = static_cast<const char*>(std::memchr(p_, '|', static_cast<std::size_t>(end_ - p_)));
        const char* stop = bar ? bar : end_;
        p_ = bar ? bar + 1 : end_;
        return std::string(start, stop);
    }
    int Number()
    {
        const std::string t = Text();
        // A token that starts with no digits reads as 0.
        return LeadingInteger(t.data(), t.data() + t.size());
    }

private:
    const char* p_;
    const char* end_;
};

}

// Reads an optional sign and the digits after it, stopping at the first other character; an empty
// or digitless range gives 0.
int LeadingInteger(const char* begin, const char* end)
{
    const char* p = begin;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+'))
        negative = *p++ == '-';
    long long value = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        // The running value is held at INT_MAX + 1 so it cannot overflow, and negation then gives
        // exactly INT_MIN: "-99999999999" gives INT_MIN.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    // A positive overflow is brought back to INT_MAX: "99999999999" gives INT_MAX.
    if (value > INT_MAX)
        value = INT_MAX;
    return static_cast<int>(value);
}

int ClampEffectValue(int type, int min, int max, int value)
{
    switch (type) {
    case PARAM_SLIDER:
        // Pixelize's slider (1 to 50) maps 70 to 50 and 0 to 1; a reversed range leaves the value
        // as it is.
        if (min <= max)
            return value < min ? min : (value > max ? max : value);
        return value;
    case PARAM_CHECK:
    case PARAM_RADIO:
        // Checks and radios are held to 0 or 1 and colours to 0..0xFFFFFF; any other type passes
        // through unchanged.
        return value < 0 ? 0 : (value > 1 ? 1 : value);
    case PARAM_COLOUR:
        return value < 0 ? 0 : (value > 0xFFFFFF ? 0xFFFFFF : value);
    default:
        return value;
    }
}

std::vector<EffectRecord> ParseEffectDescriptions(const std::string& text)
{
    std::vector<EffectRecord> records;
    TokenReader reader(text);
    // Each pass reads one effect: its id, its record count, then that many records.
    while (!reader.AtEnd()) {
        EffectRecord record;
        record.id = reader.Number();
        const int count = reader.Number();
        // A count larger than the remaining text stops at its end; a record cut short mid-way
        // reads its missing tokens as empty text, whose number is 0.
        for (int j = 0; j < count && !reader.AtEnd(); ++j) {
            EffectParamRecord p;
            p.labelIndex = reader.Number();
            p.type = reader.Number();
            p.text = reader.Text();
            // The value is the text's leading integer, while the full text is kept for types that
            // need all of it.
            p.value = LeadingInteger(p.text.data(), p.text.data() + p.text.size());
            p.min = reader.Number();
            p.max = reader.Number();
            p.flagA = reader.Number();
            p.flagB = reader.Number();
            record.params.push_back(std::move(p));
        }
        records.push_back(std::move(record));
    }
    return records;
}

const std::string& EffectDescriptions()
{
    // Built on first use and shared afterwards.
    static const std::string text = BuildDescriptions();
    return text;
}

const std::vector<EffectRecord>& EffectRecords()
{
    // Parsing the built text on first use also builds that text, so the records always follow the
    // table.
    static const std::vector<EffectRecord> records = ParseEffectDescriptions(EffectDescriptions());
    return records;
}

const std::array<int, EFFECT_COUNT>& effectOrder()
{
    static const std::array<int, EFFECT_COUNT> order = [] {
        std::array<int, EFFECT_COUNT> o{};
        const auto& records = EffectRecords();
        // Row r of the list gets the id of the r-th record; rows past the last record fall back to
        // their own index.
        for (int row = 0; row < EFFECT_COUNT; ++row)
            o[static_cast<std::size_t>(row)] = row < static_cast<int>(records.size()) ? records[static_cast<std::size_t>(row)].id : row;
        return o;
    }();
    return order;
}

}
