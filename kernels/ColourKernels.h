#pragma once
// Colour and texture kernels of the effect renderers.
//
// The kernels change the images they are handed and return nothing. Images have 8 bits
// per channel, and colour images hold R, G, B in that order. Rows are reached through
// the row stride, so a cv::Mat that views part of a bigger picture behaves like a picture
// of its own: the kernel never touches a pixel outside that part. The functions are plain
// loops with no memory between calls and no locking, and they do not signal failure: given
// an image of the wrong type or size, they change nothing.
//
// A colour is passed as one integer, 0x00RRGGBB.

#include <opencv2/core.hpp>

namespace ombrelix {

// Softens `mask` in place with a (2 * matingRadius + 1) square Gaussian (radius 0 or less:
// unchanged), then mixes `effect` into the rectangle [xMin..xMax] x [yMin..yMax]
// (inclusive) of `frame`, weighted by the softened mask, and leaves `blend` / 255 of the
// frame showing through: blend 0 shows the effect fully where the mask is 255, blend 255
// leaves the frame unchanged. `effect` and `mask` have exactly the rectangle's size,
// `effect` the frame's channel count and `mask` one channel; the rectangle lies inside the
// frame. Otherwise nothing happens. Blend is clamped to 0..255. `effect` is a separate
// image (a crop), not another view of the frame's pixels.
void blendThroughMask(const cv::Mat& effect, cv::Mat& mask, cv::Mat& frame,
                      int matingRadius, int blend, int xMin, int yMin, int yMax, int xMax);

// Writes `first` to channel 1 and `second` to channel 2 of every pixel of a
// three-channel image (each saturated to 0..255); channel 0 stays.
void setChroma(cv::Mat& image, int first, int second);

// Draws at most `density` random strokes of the base colour into the colour image where
// `mask` (one channel, the image's size) is set when the call starts, and the same
// strokes in 255 into the mask. Each stroke has a random thickness 1..thickness and half
// length 0..length-1 and runs at `direction` degrees, give or take `directionDisparity`;
// its hue, saturation and value are jittered by `colourDisparity`, `saturationDisparity`
// and `luminanceDisparity` (percent). A grey base colour keeps its hue and saturation.
// Strokes that would leave the image are not drawn; at most density * 1000 attempts are
// made. The randomness is std::rand's, shared with the rest of the program.
void drawHatching(cv::Mat& image, cv::Mat& mask, int baseColour, int length, int thickness,
                  int direction, int directionDisparity, int colourDisparity,
                  int saturationDisparity, int luminanceDisparity, int density);

// Shifts the hue by `hue` degrees and adds `saturation` and `luminance` percent to the
// saturation and value of every pixel whose mask byte is exactly 255. The pixel is read
// with channel 0 as blue and channel 2 as red, so on an R, G, B image the hue turns by
// minus `hue`.
void shiftHsv(cv::Mat& image, const cv::Mat& mask, int hue, int saturation, int luminance);

// Adds `red`, `green` and `blue` to channels 0, 1 and 2 of every pixel, saturating to
// 0..255.
void addToChannels(cv::Mat& image, int red, int green, int blue);

// Stretches every channel away from `contrast` (contrast >= 0), or compresses it about
// the middle grey into -contrast .. -contrast + 255 * (128 + contrast) / 128 (contrast < 0).
// Contrast 0 leaves the image unchanged.
void adjustContrast(cv::Mat& image, float contrast);

// Grey (OpenCV's RGB weights), then a sepia tint: red = g, green = 0.9 g, blue = 0.7 g.
void applySepia(cv::Mat& image);

// Two levels (0 and 255) per channel with Floyd-Steinberg error diffusion.
void ditherImage(cv::Mat& image);

// Copies the rectangle of `source` into `destination`, which is given (or made to have)
// the rectangle's size and the source's type. Does nothing when the source is empty or
// not 8-bit, or the rectangle is empty or does not lie inside the source.
void copyRoi(const cv::Mat& source, cv::Mat& destination, const cv::Rect& rect);

// Replaces a one-channel mask by the band of pixels within about `radius` of its border,
// inside or outside (erosion xor dilation, 3 x 3 elliptic element). Radius 0 or less
// empties the mask.
void borderBand(cv::Mat& mask, int radius);

// Red, green and blue in 0..1 to hue in degrees (0..360, 0 for grey), saturation and
// value in 0..1.
void rgbToHsv(float red, float green, float blue, float& hue, float& saturation,
              float& value);

}  // namespace ombrelix
