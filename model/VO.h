#pragma once
// A video object: one layer of the project, with its texts, colour, depth, flags,
// thumbnail, the settings of the 25 effects, and one optional mask per frame.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "model/EffectCatalogue.h"
#include "model/FrameMaskStore.h"
#include "model/KeyframeInterpolation.h"
#include "model/VOP.h"
#include "geometry/VertexList.h"

namespace ombrelix {

class VO;

// Side of a layer thumbnail; thumbnails are packed RGB.
inline constexpr int kThumbnailSide = 230;
inline constexpr int kThumbnailBytes = kThumbnailSide * kThumbnailSide * 3;

// One parameter of one effect of a layer.
struct EffectParam {
    int labelIndex = -1;      // index into EFFECT_PARAM_LABELS; -1 ends a group
    std::string label;        // the translated label (empty for -1)
    int type = PARAM_GROUP_END;
    int value = 0;            // slider position, check 0/1, colour 0x00RRGGBB, group size
    int min = 0;
    int max = 0;
    int flagA = 0;
    int flagB = 0;
    std::string text;         // value of text, font, image-file and button parameters
};

// One effect of one layer.
struct EffectSlot {
    int id = 0;
    std::uint8_t enabled = 0; // exactly 1 when the effect is applied
    std::string name;         // EFFECT_NAMES[id], English
    int paramCount = 0;
    std::array<EffectParam, EFFECT_MAX_PARAMS> params;
};

class VO {
public:
    // A layer of a media of frameCount frames, its 25 effect slots read from the
    // catalogue. Id, colour and depth are set by the creator.
    explicit VO(int frameCount);
    ~VO();
    VO(const VO&) = delete;
    VO& operator=(const VO&) = delete;

    // The mask on frame f; null outside the frame range or where there is none.
    VOP* GetMask(int f) const;

    std::string GetName() const { return name; }
    std::string GetDescription() const { return description; }
    std::string GetUrl() const { return url; }
    std::string GetEffectSettings() const { return effectSettings; }

    void SetName(const std::string& v) { name = v; }
    void SetDescription(const std::string& v) { description = v; }
    void SetUrl(const std::string& v) { url = v; }
    void SetEffectSettings(const std::string& v) { effectSettings = v; }

    // The settings text of the enabled effects: per enabled slot in EffectId order, the
    // id, then each parameter's value (groups skipped), each followed by "|", and one
    // more "|". A "|" inside a text value becomes ":" (in the slot as well). Does not
    // store the text in effectSettings.
    std::string BuildEffectSettingsText();
    void BuildEffectSettingsText(std::string& out) { out = BuildEffectSettingsText(); }

    // Sets the slots from a settings text (does not store it in effectSettings): every
    // slot is disabled, then each effect named in the text is enabled and takes the
    // values given, clamped to what the parameter accepts. Reading stops at an id that
    // is not a whole number within 0..24. An empty text value written as two bars in a
    // row is read back as an empty text. idRemap, when given, maps the ids read to slot
    // ids (25 entries).
    void ParseEffectSettingsText(const std::string& text) { ParseEffectSettingsText(nullptr, text); }
    void ParseEffectSettingsText(const int* idRemap, const std::string& text);

    int selectedEffectRow = 22;
    cv::Mat logo;             // the "Logo / image" picture, RGB, loaded by the effects
    std::array<EffectSlot, EFFECT_COUNT> slots;
    int id = -1;
    bool selected = false;
    std::string name;
    std::string description;
    std::string url;
    std::string effectSettings;
    std::unique_ptr<std::uint8_t[]> thumbnail;  // kThumbnailBytes, or null
    bool locked = false;
    bool hidden = false;
    int frameCount = 0;
    FrameMaskStore masks;                       // the frames holding a mask, and their masks
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    int depth = 0;
    // The interpolation spans of the layer, by left key frame.
    std::map<int, std::unique_ptr<KeyframeInterpolation>> spans;
};

// The layer model's list of layers, in creation order.
using VO_List = std::vector<std::unique_ptr<VO>>;

}
