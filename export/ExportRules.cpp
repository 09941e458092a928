/*
 * Pure rules behind the export dialogs. InitialChoices and ExportKindChanged decide which radio
 * items are selected and enabled. Linked turns a typed side into the other side with rounding and
 * limits. The naming helpers strip a file's extension and add the render mode's suffix.
 */
#include "export/ExportRules.h"

#include <algorithm>

#include "videoio/Encode.h"

namespace ombrelix {

ExportChoices InitialChoices(const ExportSettings& settings)
{
    ExportChoices c;
    // A stored value out of range opens on the nearest valid item.
    c.renderMode = std::clamp(settings.renderMode, 0, 2);
    c.select = 0;
    if (settings.sourceKind == 1)  // a single image
        c.selectEnabled = false;
    int kind = std::clamp(settings.exportKind, 0, 1);
    // Sources of kind 1 or 3 have no video export, so the Video item is disabled and the kind is
    // forced to images.
    if (settings.sourceKind == 1 || settings.sourceKind == 3) {
        c.videoEnabled = false;
        kind = EXPORTKIND_IMAGES;
    }
    c.exportKind = kind;
    c.onlyMasksEnabled = kind != EXPORTKIND_VIDEO;
    return c;
}

void ExportKindChanged(ExportChoices& choices, int kind)
{
    choices.exportKind = kind;
    // A video takes every frame, so Select goes back to its first item and "Only frames with
    // masks" is disabled.
    if (kind == EXPORTKIND_VIDEO) {
        choices.select = 0;
        choices.onlyMasksEnabled = false;
    } else {
        choices.onlyMasksEnabled = true;
    }
}

float AspectRatio(int width, int height)
{
    if (width <= 0 || height <= 0)
        return 1.0f;
    return static_cast<float>(width) / static_cast<float>(height);
}

namespace {
int Linked(double value, int limit)
{
    const double v = value + 0.5;
    // The negated test also catches NaN. Example: width 640 with ratio 1.5 gives 426.67, and
    // adding 0.5 truncates to 427; a result at or above limit gives limit.
    if (!(v >= 1.0))
        return 1;
    return v >= limit ? std::max(limit, 1) : static_cast<int>(v);
}
}  // namespace

int HeightForWidth(int width, float aspectRatio, int limit)
{
    const float h = static_cast<float>(width) / aspectRatio;
    return Linked(static_cast<double>(h), limit);
}

int WidthForHeight(int height, float aspectRatio, int limit)
{
    const float w = static_cast<float>(height) * aspectRatio;
    return Linked(static_cast<double>(w), limit);
}

bool OutputSizeAccepted(int width, int height, int sourceWidth, int sourceHeight)
{
    // The halves are rounded down: a 1081-pixel source side accepts 540.
    return width >= sourceWidth / 2 && height >= sourceHeight / 2 && width >= 1 && height >= 1;
}

bool RangeAccepted(int first, int last, int rangeLast) { return first >= 1 && first <= last && last <= rangeLast; }

bool VideoSizeChanged(int width, int height, int& writtenWidth, int& writtenHeight)
{
    encodeOutputSize(width, height, &writtenWidth, &writtenHeight);
    return writtenWidth != width || writtenHeight != height;
}

void DefaultRange(int selectionFirst, int selectionLast, int frameCount, int& first, int& last)
{
    // A selection of 9..4 (counted from 0) proposes 5..10 (counted from 1); an empty selection
    // proposes 1..frameCount.
    if (selectionFirst != selectionLast) {
        first = std::min(selectionFirst, selectionLast) + 1;
        last = std::max(selectionFirst, selectionLast) + 1;
    } else {
        first = 1;
        last = frameCount;
    }
}

std::string OutputBaseName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    // A path with no dot, or with a dot only in a folder name as in "/a.b/c", is kept whole.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path;
    // ".hidden" names a file, not an extension.
    if (dot == (slash == std::string::npos ? 0 : slash + 1))
        return path;
    return path.substr(0, dot);
}

const char* RenderModeSuffix(int renderMode)
{
    switch (renderMode) {
    case RENDERMODE_OVERLAY: return "_overlay";
    case RENDERMODE_MASKS: return "_masks";
    default: return "_effects";
    }
}

std::string DefaultExportName(const std::string& mediaPath, int renderMode, const std::string& extension)
{
    return OutputBaseName(mediaPath) + RenderModeSuffix(renderMode) + extension;
}

}
