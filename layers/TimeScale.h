#pragma once
// Geometry and time texts of the time line, without windows: where a frame is drawn on
// the ruler and in the mask rows, which frame and row lie under a point, how wide a frame
// is at a zoom, the scroll sizes, the runs a layer's row is drawn in, the time codes of
// the time fields and of the ruler's labels, and where the view goes to follow the
// cursor. The ruler, the mask rows and the layer panel only call these.

#include <cstdint>
#include <string>
#include <vector>

#include "export/WholeNumber.h"

namespace ombrelix {

class VO;

namespace timescale {

// --- Frames and pixels ---------------------------------------------------------------------

// Width of one frame: exact (single precision) and in whole pixels.
struct FrameWidth {
    float exact = 0.0f;
    int whole = 0;
};

// How the whole-pixel width is taken from a fractional one in fit mode: the mask rows
// round up, the ruler truncates.
enum class Rounding { Up, Down };

// Width of a frame at zoom z: 3 x z pixels for z > 0; for z = 0 (fit) the client width
// divided by the frame count, `previous` kept when there are no frames. A fractional
// width below 1 counts as 1 whole pixel.
FrameWidth ZoomFrameWidth(int zoom, int clientWidth, int frameCount, FrameWidth previous, Rounding rounding);

// Left edge of frame f for the first frame in view.
int FrameX(int frame, int firstFrame, float frameWidth);

// Frame under client x, within [0, frameCount - 1] for any x (also left of the window
// or far right of it); -1 when there are no frames. A width that is not a positive
// number gives the first frame in view.
int FrameUnderX(float x, int firstFrame, float frameWidth, int frameCount);

// Last frame at least partly in a client area of that width; -1 with no frames.
int LastVisibleFrame(int firstFrame, int clientWidth, float frameWidth, int frameCount);

// Row under client y (rows 26 pixels apart), at most rowCount - 1; -1 above the window
// or with no rows.
int RowUnderY(int y, int firstRow, int rowCount);
int LastVisibleRow(int firstRow, int clientHeight, int rowCount);
// First row in view once `row` is brought wholly into view: unchanged when it already
// is, else the least scroll that shows it (at the top when the view holds less than a row).
int FirstRowShowing(int row, int firstRow, int clientHeight, int rowCount);

// Width in pixels of n frames drawn as one run: the exact width truncated, or n whole
// pixels when that is below 1.
int RunWidth(int frames, float frameWidth, int frameWidthPx);

// --- Scrolling -------------------------------------------------------------------------------

// Scroll steps and scrollable sizes of the mask rows and the ruler for a zoom (0 = fit).
struct VirtualSizes {
    int stepX = 1;         // pixels of one horizontal scroll unit (one frame)
    int rowsWidth = 0;
    int rowsHeight = 0;
    int rulerWidth = 0;    // 0 in fit mode
};
VirtualSizes ComputeVirtualSizes(int zoom, int frameCount, int rowCount, int rowsClientWidth);

// The view of the mask rows along the frames.
struct FrameView {
    int first = 0;         // first frame in view (the horizontal scroll position)
    int clientWidth = 0;
    float frameWidth = 0.0f;
    int frameCount = 0;
    int maxFirst = 0;      // the largest scroll position the scroll bar allows
};

// First frame in view after following the cursor while it moves (play, seeks): the view
// pages forward when the cursor reaches the right edge, back when it goes left of the
// view, and jumps so that a cursor far out of view stands at an edge.
int FollowCursor(int cursor, const FrameView& view);
// First frame in view with the cursor in the middle.
int CentreOnCursor(int cursor, const FrameView& view);

// --- Time codes ------------------------------------------------------------------------------

// A frame as hours, minutes, seconds and frame within the second. The seconds are the
// whole seconds before the frame; the frame within the second counts from the first
// frame of that second, so two frames never share a code, also at fractional rates.
struct TimeCode {
    long long hours = 0;   // not reduced
    int minutes = 0;
    int seconds = 0;
    int frame = 0;
};

// False (and a zero code) for a rate that is not a positive number or a negative frame.
bool SplitFrame(long long frame, float fps, TimeCode& code);
// First frame whose whole seconds reach `second`.
long long FirstFrameOfSecond(long long second, float fps);
// First frame at or after `frame` that opens a second: where the ruler puts its long
// ticks and labels, so that each label reads a whole second also at fractional rates.
// With no usable rate every frame counts as a second, as the labels count them.
long long NextSecondStart(long long frame, float fps);
// The frame of a code; the inverse of SplitFrame.
long long FrameOfTime(long long hours, long long minutes, long long seconds, long long frame, float fps);

// The time fields under the rows: "%02d" texts, hours wrapped at 60, or "--" each when
// there are no frames or no rate.
struct TimeFieldTexts {
    std::string current;   // "n/count" counted from 1, "-/-" with no frames
    std::string hours, minutes, seconds, frames;
};
TimeFieldTexts FormatTimeFields(int frame, int frameCount, float fps);

// The duration as the time fields count it (hours wrapped at 60).
struct Duration {
    int hours = 0, minutes = 0, seconds = 0, frames = 0;
};
// False, leaving `d` alone, with no frames or no rate.
bool ComputeDuration(int frameCount, float fps, Duration& d);

// Which of the four time fields Enter was pressed in.
enum class TimeField { Hours, Minutes, Seconds, Frames };
// The frame that Enter in a time field seeks, from the numbers at the start of the four
// fields; -1 when it is no frame of the media (the fields are then put back). Fields
// that show frame n seek n.
int FrameFromTimeFields(TimeField field, int hours, int minutes, int seconds, int frame, const Duration& total,
                        float fps, int frameCount);
// How Enter in the "n/count" field reads it: the number before the "/" (the count the
// field shows after it is not read), taken when it is a whole number from 1 to the frame
// count; the value is the frame counted from 1. "12.5" or "-3" are no frame, never 12 or 3.
WholeNumberReading ReadFrameText(const std::string& text, int frameCount);

// --- Ruler labels ----------------------------------------------------------------------------

enum class TimeLabelMode { HoursMinutesSecondsFrame = 0, MinutesSecondsFrame = 1, SecondsFrame = 2, FrameNumber = 3 };
// The label format for a time line of that many frames (thresholds in frames, whatever
// the rate: one hour and one minute at 25 frames per second).
TimeLabelMode LabelModeFor(int frameCount);
std::string FormatRulerTime(long long frame, float fps, TimeLabelMode mode);
// Frames before the first frame of a paint where labels start, so that a label whose
// tick lies just left of the painted area still reaches into it; p is the whole pixels
// per frame.
int LabelLeadIn(TimeLabelMode mode, int p);
// Distance from the right edge of the total duration's label in fit mode.
int TotalLabelOffset(TimeLabelMode mode);

// --- Mask runs -------------------------------------------------------------------------------

enum class RunKind { Empty, Key, Interpolated };
struct MaskRun {
    int start = 0;
    int count = 0;
    RunKind kind = RunKind::Empty;
};
// Splits frames first .. last of a layer into runs of consecutive frames of one kind
// (no mask, key masks, interpolated masks); frames past the layer's end count as empty.
void SplitRuns(const VO& layer, int first, int last, std::vector<MaskRun>& runs);

// The sign drawn on a frame of a row: a ">" on the first and last interpolated frame of a
// span, a dot on a key frame that opens or closes a span; only when half a frame is
// wider than 3 pixels.
enum class SpanSign { None, Arrow, Dot };
SpanSign SpanSignAt(const VO& layer, int frame, int frameWidthPx);

// The picture of one row over a band of client pixels [x0, x0 + size): the colour of the
// row's full height at each pixel and of its middle line (where interpolated runs draw
// their black line). Runs are laid left to right, each over the one before: key runs in
// the layer colour, empty runs white, interpolated runs only their line; a locked row is
// darkened over frames lockFirst .. lockLast.
struct RowPixels {
    int x0 = 0;
    std::vector<std::uint32_t> body;    // 0xRRGGBB
    std::vector<std::uint32_t> middle;
};
struct RowStyle {
    int firstFrame = 0;                 // first frame in view
    FrameWidth width;
    bool fit = false;
    std::uint32_t colour = 0;           // 0xRRGGBB
    bool locked = false;
    int lockFirst = 0, lockLast = -1;
};
void ComposeRow(const std::vector<MaskRun>& runs, const RowStyle& style, int x0, int x1, RowPixels& out);
// First frame whose run can reach client x in fit mode (a short run is drawn one pixel
// per frame, wider than its frames): runs are laid from there so that a repaint of a
// narrow band gives the same pixels as a repaint of the whole row.
int FirstFrameReaching(int x, int firstFrame, const FrameWidth& width, bool fit);

inline constexpr std::uint32_t kWhite = 0xFFFFFF;
inline constexpr std::uint32_t kBlack = 0x000000;

// A colour as the darkening of a locked row leaves it (each channel masked with 192).
inline unsigned char Darken(unsigned char c)
{
    return static_cast<unsigned char>(c & 0xC0);
}
inline std::uint32_t Darken(std::uint32_t rgb)
{
    return rgb & 0xC0C0C0u;
}

}
}
