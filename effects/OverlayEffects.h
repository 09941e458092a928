#pragma once
// The overlay effects, drawn over the frame after every object's pixel effects and placed
// relative to the object's box: "Frame number", "Text" and "Logo / image".

#include "effects/Effect.h"

namespace ombrelix {

// Where a drawing of size (width, height) goes for shifts given in percent: 0 centres it
// on the box, 100 (-100) puts it just beside the box's right or lower (left or upper)
// side.
int OverlayPosition(int boxSize, int boxCentre, int size, int shiftPercent);

// The frame number counted from 1, centred on the box and moved by the shifts in pixels.
void DrawFrameNumber(OverlayJob& job);
// The "Text" in its font scaled by "Scale %" (of the box height with "Proport. size").
void DrawTextOverlay(OverlayJob& job);
// The picture of the "Logo / image" file, scaled by "Scale %" (to a square of the box
// height with "Proport. size"). A path that names no readable picture draws nothing
// and is kept as it is.
void DrawLogo(OverlayJob& job);

// Copies picture (R, G, B, or R, G, B, A mixed by its alpha) onto the frame with its
// top-left corner at (x, y); what falls outside the frame is left out.
void PastePicture(cv::Mat& frame, const cv::Mat& picture, int x, int y);

}
