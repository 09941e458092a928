/*
 * Pixel arithmetic for the seek strip and the drawn sliders, with no state of its own. It maps
 * frames to strip x and back, places the strip's band and cursor, places slider thumbs and choice
 * stops inside a 13-pixel margin on each side, and searches for a choice slider width.
 * ChoiceWidthForLabels calls ChoiceStopX and ChoiceLabelLeft itself, so the width it returns
 * matches what the slider later draws with those same functions.
 */
#include "player/ControlGeometry.h"

#include <algorithm>

namespace ombrelix {

int StripXToFrame(int x, int clientWidth, int scale, int first)
{
    if (clientWidth <= 0)
        return first;
    // For example, x 50 on a strip 100 wide spanning 200 frames from frame 10 gives 0.5 * 200 + 10
    // = 110.
    const float f = static_cast<float>(x) / static_cast<float>(clientWidth) * static_cast<float>(scale) +
                    static_cast<float>(first);
    return static_cast<int>(f);
}

int StripFrameToX(int f, int clientWidth, int scale, int first)
{
    if (scale <= 0 || clientWidth <= 0)
        return 0;
    const float c = static_cast<float>(scale) / static_cast<float>(clientWidth);
    // A frame before `first` gives a negative x, and a frame past the end gives an x beyond
    // clientWidth; neither is clamped.
    return static_cast<int>(static_cast<float>(f - first) / c);
}

StripLayout ComputeStripLayout(int clientWidth, int scale, int first, int current, int bandFirst,
                               int bandLast, int minBand)
{
    StripLayout out;
    if (scale <= 0 || clientWidth <= 0)
        return out;
    const float c = static_cast<float>(scale) / static_cast<float>(clientWidth);
    out.cursorX = static_cast<int>(static_cast<float>(current - first) / c);
    // The band edges are rounded to the nearest pixel, while the cursor above is truncated.
    int bx1 = static_cast<int>(static_cast<float>(bandFirst - first) / c + 0.5f);
    int bx2 = static_cast<int>(static_cast<float>(bandLast - first) / c + 0.5f);
    if (bx2 - bx1 < minBand) {
        // For example, edges 40 and 42 with minBand 7 give centre 41, so the band becomes 38..45.
        const int centre = (bx1 + bx2) / 2;
        bx1 = centre - minBand / 2;
        bx2 = bx1 + minBand;
        if (bx2 > clientWidth) {
            bx2 = clientWidth;
            bx1 = bx2 - minBand;
        }
        // This check runs after the right-edge check, so on a strip narrower than minBand the band
        // becomes 0..minBand and sticks out on the right.
        if (bx1 < 0) {
            bx1 = 0;
            bx2 = minBand;
        }
    }
    out.bandLeft = bx1;
    out.bandWidth = bx2 - bx1;
    return out;
}

int SliderThumbX(int width, int value, int minValue, int maxValue)
{
    if (maxValue == minValue)
        return 13;
    const float ratio = static_cast<float>(value - minValue) / static_cast<float>(maxValue - minValue);
    // For example, width 126 and value 50 in 0..100 gives 100 * 0.5 + 13 = 63.
    const float x = static_cast<float>(width - 26) * ratio + 13.0f;
    return static_cast<int>(static_cast<double>(x) + 0.5);
}

int ChoiceStopX(int i, int n, int width)
{
    if (n < 2)
        return 13;
    // For example, stop 1 of 4 on a width of 226 gives 200 / 3 + 13 = 79.67, which rounds to 80.
    const float x = static_cast<float>(i) / static_cast<float>(n - 1) * static_cast<float>(width - 26) + 13.0f;
    return static_cast<int>(static_cast<double>(x) + 0.5);
}

int ChoiceLabelLeft(int stopX, int textWidth, int clientWidth)
{
    int left = stopX - textWidth / 2;
    if (left + textWidth > clientWidth)
        left = clientWidth - textWidth;
    if (left < 0)
        left = 0;
    return left;
}

int ChoiceWidthForLabels(const int* labelWidths, int n, int minWidth, int gap)
{
    if (n < 1)
        return minWidth;
    int widest = 0;
    int total = 0;
    for (int i = 0; i < n; ++i) {
        widest = std::max(widest, labelWidths[i]);
        total += labelWidths[i] + gap;
    }
    // Wide enough for all labels side by side is always enough; the search stops there.
    const int limit = std::max(minWidth, total + 2 * widest + 26);
    // Each candidate width lays out every label again, so the cost grows with width times label
    // count.
    for (int width = std::max(minWidth, 1); width < limit; ++width) {
        bool fits = true;
        // Starting at -gap makes the first label's test simply left >= 0.
        int previousRight = -gap;
        for (int i = 0; i < n && fits; ++i) {
            const int left = ChoiceLabelLeft(ChoiceStopX(i, n, width), labelWidths[i], width);
            fits = left >= previousRight + gap && left + labelWidths[i] <= width;
            previousRight = left + labelWidths[i];
        }
        if (fits)
            return width;
    }
    return limit;
}

}
