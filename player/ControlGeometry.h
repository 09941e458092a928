#pragma once

namespace ombrelix {

// --- Seek strip ----------------------------------------------------------------------
// The frame under window x of a strip clientWidth wide spanning `scale` frames from
// `first` (single precision, truncated toward zero).
int StripXToFrame(int x, int clientWidth, int scale, int first);
// The window x of frame f.
int StripFrameToX(int f, int clientWidth, int scale, int first);

// Where the strip draws its pieces.
struct StripLayout {
    int cursorX = 0;
    int bandLeft = 0;
    int bandWidth = 0;
};
// The band of the frames bandFirst..bandLast, and the cursor of `current`. A band
// narrower than minBand pixels is widened to minBand around its centre (kept inside the
// strip); the mapping of frames to pixels is never changed for it.
StripLayout ComputeStripLayout(int clientWidth, int scale, int first, int current, int bandFirst,
                               int bandLast, int minBand = 7);

// --- Drawn sliders ---------------------------------------------------------------------
// x of the thumb centre of a slider `width` wide at value in min..max (a collapsed
// range puts it at the left end).
int SliderThumbX(int width, int value, int minValue, int maxValue);
// x of stop i of n on a choice slider `width` wide.
int ChoiceStopX(int i, int n, int width);
// Left edge of a label textWidth wide centred on stopX, kept inside 0..clientWidth.
int ChoiceLabelLeft(int stopX, int textWidth, int clientWidth);
// The smallest width from minWidth up at which the labels (their widths given, one per
// stop) sit over their stops without overlapping, with `gap` pixels between neighbours.
int ChoiceWidthForLabels(const int* labelWidths, int n, int minWidth, int gap = 4);
// The band of a slider whose track starts at trackTop in which the pointer hovers it.
inline bool InSliderBand(int y, int trackTop = 9) { return y > trackTop && y <= trackTop + 15; }

}
