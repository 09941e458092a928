/*
 * Keeps the export record in step with the media: opening sets the size and kind, and
 * SetFrameCount resets the chosen and offered ranges to 1..count.
 */
#include "export/ExportSettings.h"

#include <algorithm>

namespace ombrelix {

void ExportSettings::MediaOpened(std::int32_t kind, std::int32_t frameWidth, std::int32_t frameHeight)
{
    width = frameWidth;
    height = frameHeight;
    sourceKind = kind;
}

void ExportSettings::SetFrameCount(std::int32_t count)
{
    count = std::max<std::int32_t>(count, 0);
    firstFrame = 1;
    lastFrame = count;
    rangeFirst = 1;
    rangeLast = count;
}

}
