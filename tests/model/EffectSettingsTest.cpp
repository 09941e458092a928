/*
 * Exercises a layer's effect settings: the state of a new layer, and parsing the bar-separated
 * settings text into effect slots. It builds that text back and reads it again, and feeds in bad
 * ids, non-numbers, empty text values, remapped ids and 100 KiB texts. Each record is an effect id
 * followed by its parameter values, and in the texts built here it ends with a double bar. Enabled
 * and Values turn a layer into plain lists, so parse and build can be checked against each other.
 */
#include "model/VO.h"

#include <gtest/gtest.h>

using namespace ombrelix;

namespace {

std::vector<int> Enabled(const VO& vo)
{
    // Ids come out in slot order, not in the order the text named them, so a text naming 22 before
    // 5 still lists 5 first.
    std::vector<int> ids;
    for (const EffectSlot& s : vo.slots)
        if (s.enabled)
            ids.push_back(s.id);
    return ids;
}

// Values of a slot's parameters that the settings text carries, in order.
std::vector<std::string> Values(const EffectSlot& s)
{
    std::vector<std::string> out;
    for (int j = 0; j < s.paramCount; ++j) {
        const EffectParam& p = s.params[j];
        // Only the two group markers are dropped; every other type, size labels included, counts
        // as a value.
        if (p.type == PARAM_GROUP || p.type == PARAM_GROUP_END)
            continue;
        out.push_back(EffectParamUsesText(p.type) ? p.text : std::to_string(p.value));
    }
    return out;
}

}

TEST(VOTest, NewLayer)
{
    VO vo(12);
    // A new layer selects list row 22 and enables neon alone. Its stored text is neon's record: id
    // 22, values 0, 10, 2, 0, 100, then the double bar.
    EXPECT_EQ(vo.selectedEffectRow, 22);
    EXPECT_EQ(Enabled(vo), std::vector<int>{EFFECT_NEON});
    // What is applied is what is stored.
    EXPECT_EQ(vo.effectSettings, "22|0|10|2|0|100||");
    EXPECT_EQ(vo.frameCount, 12);
    EXPECT_TRUE(vo.masks.Empty());
    for (int f = 0; f < 12; ++f)
        EXPECT_EQ(vo.GetMask(f), nullptr);
    // Frames outside 0..11 also give null.
    EXPECT_EQ(vo.GetMask(-1), nullptr);
    EXPECT_EQ(vo.GetMask(12), nullptr);
    EXPECT_EQ(vo.thumbnail, nullptr);
    EXPECT_EQ(vo.slots[EFFECT_BLUR].name, "Blur");
    EXPECT_EQ(vo.slots[EFFECT_BLUR].params[7].label, "Blur radius");
    EXPECT_EQ(vo.slots[EFFECT_BLUR].params[7].value, 10);
    EXPECT_EQ(vo.slots[EFFECT_TEXT].params[2].text, "0;-37;0;0;0;700;0;0;0;0;3;2;1;66;Buxton Sketch");
    // A negative frame count becomes 0.
    EXPECT_EQ(VO(-3).frameCount, 0);
}

TEST(VOTest, ParseSettingsText)
{
    struct Case {
        const char* what;
        std::string text;
        std::vector<int> enabled;
    };
    // Each case starts from a fresh layer, so only what the text enables shows. An id outside the
    // catalogue, a non-number or a negative id leaves nothing enabled, while a bad value still
    // enables its effect.
    const Case cases[] = {
        {"neon defaults", "22|0|10|2|0|100||", {22}},
        {"blur without its radius", "5|0|12|3|0||", {5}},
        {"id out of range ends the parse", "30|1|", {}},
        {"empty text", "", {}},
        {"not a number", "abc", {}},
        {"id past the end", "99|", {}},
        {"bad value", "22|x|", {22}},
        {"negative id", "-1|0|", {}},
        {"value never read as an id", "5|0|12|3|0||Buxton|1|", {5}},
        {"two effects", "5|0|12|3|0|40||22|1|10|2|0|90||", {5, 22}},
        {"no closing bar", "13|0|10|2|7", {13}},
        {"bars only", "||||", {}},
    };
    for (const auto& c : cases) {
        VO vo(1);
        vo.ParseEffectSettingsText(c.text);
        EXPECT_EQ(Enabled(vo), c.enabled) << c.what;
    }

    VO vo(1);
    vo.ParseEffectSettingsText("22|0|10|2|0|100||");
    EXPECT_EQ(Values(vo.slots[EFFECT_NEON]), (std::vector<std::string>{"0", "10", "2", "0", "100"}));
    vo.slots[EFFECT_BLUR].params[7].value = 33;
    // Blur's record stops after four values, so the fifth, params[7] set to 33 above, keeps its
    // earlier value.
    vo.ParseEffectSettingsText("5|0|12|3|0||");
    EXPECT_EQ(Values(vo.slots[EFFECT_BLUR]), (std::vector<std::string>{"0", "12", "3", "0", "33"}));
    // Values out of the catalogue's range are clamped; a non-number reads as 0 first.
    vo.ParseEffectSettingsText("5|7|999|-5|300|1000||");
    // Worked through: 7 becomes 1, 999 becomes 200, -5 becomes 0, 300 becomes 255 and 1000 becomes
    // 100.
    EXPECT_EQ(Values(vo.slots[EFFECT_BLUR]), (std::vector<std::string>{"1", "200", "0", "255", "100"}));
    vo.ParseEffectSettingsText("22|x|");
    // After the unreadable first value, every neon value reads 0, not the 0, 10, 2, 0, 100 parsed
    // before.
    EXPECT_EQ(Values(vo.slots[EFFECT_NEON]), (std::vector<std::string>{"0", "0", "0", "0", "0"}));
    vo.ParseEffectSettingsText("9|0|10|2|64|99999999999||");
    // The value 99999999999 saturates and is then held to the colour range, giving 0xFFFFFF.
    EXPECT_EQ(vo.slots[EFFECT_COLORIZE].params[7].value, 0xFFFFFF);
}

TEST(VOTest, SettingsTextRoundTrip)
{
    VO a(1);
    a.slots[EFFECT_NEON].enabled = 0;
    a.slots[EFFECT_TEXT].enabled = 1;
    a.slots[EFFECT_TEXT].params[1].text = "a|b";
    a.slots[EFFECT_ZOOM].enabled = 1;
    a.slots[EFFECT_ZOOM].params[10].value = -300;
    a.slots[EFFECT_LOGO].enabled = 1;
    a.slots[EFFECT_LOGO].params[1].text = "/tmp/logo.png";
    // A bar inside a text value would split the record into two fields, so building writes it as a
    // colon.
    const std::string text = a.BuildEffectSettingsText();
    // The text effect's record comes first, with its value written as a:b.
    EXPECT_EQ(text.substr(0, 8), "1|a:b|0;");
    EXPECT_EQ(a.slots[EFFECT_TEXT].params[1].text, "a:b");   // the slot's own text too

    VO b(1);
    b.ParseEffectSettingsText(text);
    EXPECT_EQ(Enabled(b), Enabled(a));
    for (int id : Enabled(a))
        EXPECT_EQ(Values(b.slots[id]), Values(a.slots[id])) << id;
    // Building from the parsed layer gives the identical text, so a round trip loses and reorders
    // nothing.
    EXPECT_EQ(b.BuildEffectSettingsText(), text);
}

// An empty text value is written as two bars in a row; reading it back keeps it empty
// and never takes the values after it for an effect id.
TEST(VOTest, EmptyTextValuesSurvive)
{
    struct Case {
        const char* what;
        int effect;
        std::vector<int> emptied;   // parameter positions whose text is emptied
    };
    const Case cases[] = {
        {"text", EFFECT_TEXT, {1}},
        {"text and font", EFFECT_TEXT, {1, 2}},
        {"font only", EFFECT_TEXT, {2}},
        {"frame number font", EFFECT_FRAME_NUMBER, {1}},
        {"logo path", EFFECT_LOGO, {1}},
    };
    for (const auto& c : cases) {
        VO a(1);
        a.slots[c.effect].enabled = 1;
        for (int j : c.emptied)
            a.slots[c.effect].params[j].text.clear();
        // A numeric value in a later record shows whether the parse stays aligned after the empty
        // text.
        a.slots[EFFECT_NEON].params[7].value = 77;
        const std::string text = a.BuildEffectSettingsText();

        VO b(1);
        // Preset text proves that the parse writes the empty value instead of keeping the old one.
        for (int j : c.emptied)
            b.slots[c.effect].params[j].text = "something";
        b.ParseEffectSettingsText(text);
        EXPECT_EQ(Enabled(b), Enabled(a)) << c.what << ": " << text;
        EXPECT_EQ(Values(b.slots[c.effect]), Values(a.slots[c.effect])) << c.what;
        EXPECT_EQ(b.slots[EFFECT_NEON].params[7].value, 77) << c.what;
    }
    // A text that simply ends early after a text value keeps the values it leaves out.
    VO c(1);
    // The text record ends after its first value, so the font keeps its default and the following
    // 5 is read as the blur id.
    c.ParseEffectSettingsText("1|Hello||5|0|12|3|0||");
    EXPECT_EQ(Enabled(c), (std::vector<int>{EFFECT_TEXT, EFFECT_BLUR}));
    EXPECT_EQ(c.slots[EFFECT_TEXT].params[1].text, "Hello");
    EXPECT_EQ(c.slots[EFFECT_TEXT].params[2].text, "0;-37;0;0;0;700;0;0;0;0;3;2;1;66;Buxton Sketch");
    EXPECT_EQ(c.slots[EFFECT_BLUR].params[2].value, 12);
    c.ParseEffectSettingsText("1|Hello||");
    EXPECT_EQ(Enabled(c), std::vector<int>{EFFECT_TEXT});
    EXPECT_EQ(c.slots[EFFECT_TEXT].params[2].text, "0;-37;0;0;0;700;0;0;0;0;3;2;1;66;Buxton Sketch");
}

TEST(VOTest, IdRemapAndLargeTexts)
{
    // Each stored id maps to the next slot, so a stored 21 enables neon, 22.
    int remap[EFFECT_COUNT];
    for (int i = 0; i < EFFECT_COUNT; ++i)
        remap[i] = (i + 1) % EFFECT_COUNT;
    VO vo(1);
    vo.ParseEffectSettingsText(remap, "21|0|10|2|0|100||");
    EXPECT_EQ(Enabled(vo), std::vector<int>{EFFECT_NEON});
    int bad[EFFECT_COUNT];
    for (int& v : bad)
        v = 40;
    // A remap to 40, outside the slots, enables nothing.
    vo.ParseEffectSettingsText(bad, "22|0|10|2|0|100||");
    EXPECT_TRUE(Enabled(vo).empty());

    std::string valid;
    while (valid.size() < 100 * 1024)
        valid += "22|0|10|2|0|100||5|0|12|3|0|40||";
    vo.ParseEffectSettingsText(valid);
    // Repeated records enable each effect once, and the list stays in slot order, blur before
    // neon.
    EXPECT_EQ(Enabled(vo), (std::vector<int>{EFFECT_BLUR, EFFECT_NEON}));

    std::string junk;
    for (int i = 0; junk.size() < 100 * 1024; ++i)
        junk += (i % 7 == 0) ? "|" : std::string(1, static_cast<char>('0' + i % 10));
    // Here bars and digits fill 100 KiB; the parse only has to finish, and its result is not
    // checked.
    vo.ParseEffectSettingsText(junk);
    std::string noBars(100 * 1024, '7');
    // A single 100 KiB number cannot be an effect id, so nothing is enabled.
    vo.ParseEffectSettingsText(noBars);
    EXPECT_TRUE(Enabled(vo).empty());
    std::string text1(100 * 1024, 'x');
    text1.insert(0, "1|");
    vo.ParseEffectSettingsText(text1);
    // The 100 KiB text value is stored whole.
    EXPECT_EQ(vo.slots[EFFECT_TEXT].params[1].text.size(), 100u * 1024);
}
