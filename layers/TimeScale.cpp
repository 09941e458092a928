/*
 * Converts between frames, pixels, rows and time codes, and builds the pixel picture of a mask
 * row. ZoomFrameWidth gives the width of a frame; FrameX and FrameUnderX map frames to pixels and
 * back and underlie LastVisibleFrame, FollowCursor and CentreOnCursor. The time codes rest on
 * FirstFrameOfSecond, which SplitFrame, NextSecondStart and FrameOfTime all call, so that ruler
 * labels, time fields and seeks agree on where each second starts at fractional rates. SplitRuns
 * turns a layer's masks into runs, ComposeRow lays them into band pixels, and FirstFrameReaching
 * tells a partial repaint which frame to lay runs from. Nothing is kept between calls but two
 * constant tables.
 */
#include "layers/TimeScale.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>

#include "layers/LayerListModel.h"
#include "model/VO.h"

namespace ombrelix::timescale {

namespace {

bool UsableWidth(float w)
{
    // Rejects NaN, infinities, zero and negatives, so divisions by a width always have a positive
    // divisor.
    return std::isfinite(w) && w > 0.0f;
}

bool UsableRate(float fps)
{
    return std::isfinite(fps) && fps > 0.0f;
}

const VOP* MaskAt(const VO& layer, int f)
{
    return layer.masks.Get(f);
}

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Output is formatted into 64 bytes: vsnprintf returns the length it wanted, so a longer text is
// cut to 63 characters, and a negative result (an encoding failure) gives an empty string.
std::string Printf(const char* format, ...)
{
    char buffer[64];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return n < 0 ? std::string() : std::string(buffer, std::min<size_t>(static_cast<size_t>(n), sizeof buffer - 1));
}

}

// --- Frames and pixels ---------------------------------------------------------------------

FrameWidth ZoomFrameWidth(int zoom, int clientWidth, int frameCount, FrameWidth previous, Rounding rounding)
{
    FrameWidth w;
    // Zoomed widths are exact whole pixels: zoom 2 gives 6.0 and 6.
    if (zoom > 0) {
        w.exact = 3.0f * static_cast<float>(zoom);
        w.whole = 3 * zoom;
        return w;
    }
    // Fit example: client width 1000 over 400 frames gives 2.5, whole 2 rounded down or 3 up.
    w.exact = frameCount > 0 ? static_cast<float>(std::max(0, clientWidth)) / static_cast<float>(frameCount)
                             : previous.exact;
    // The negated test also catches NaN; 1000 pixels over 4000 frames gives 0.25, whole 1.
    if (!(w.exact >= 1.0f))
        w.whole = 1;
    else
        w.whole = static_cast<int>(rounding == Rounding::Up ? std::ceil(w.exact) : std::trunc(w.exact));
    return w;
}

int FrameX(int frame, int firstFrame, float frameWidth)
{
    if (!UsableWidth(frameWidth))
        return 0;
    const float x = static_cast<float>(frame - firstFrame) * frameWidth;
    // Far outside any window: kept within what a coordinate can hold.
    return static_cast<int>(std::clamp(x, -1.0e9f, 1.0e9f));
}

int FrameUnderX(float x, int firstFrame, float frameWidth, int frameCount)
{
    if (frameCount <= 0)
        return -1;
    const int last = frameCount - 1;
    if (!UsableWidth(frameWidth))
        return std::clamp(firstFrame, 0, last);
    // Example: x = 25, width 2.5, firstFrame 100 gives 110.0, frame 110. Since f <= 0 returns
    // first, the truncation below acts as a floor.
    const float f = x / frameWidth + static_cast<float>(firstFrame);
    if (std::isnan(f) || f <= 0.0f)
        return 0;
    if (f >= static_cast<float>(last))
        return last;
    return static_cast<int>(f);
}

int LastVisibleFrame(int firstFrame, int clientWidth, float frameWidth, int frameCount)
{
    if (frameCount <= 0)
        return -1;
    const int last = frameCount - 1;
    if (!UsableWidth(frameWidth))
        return last;
    // Example: first 0, width 1000, 3 pixels per frame gives 333.3, so frame 333, only partly
    // shown, counts as visible.
    const float f = static_cast<float>(firstFrame) + static_cast<float>(std::max(0, clientWidth)) / frameWidth;
    if (f >= static_cast<float>(last))
        return last;
    return std::max(0, static_cast<int>(f));
}

int RowUnderY(int y, int firstRow, int rowCount)
{
    if (y < 0 || rowCount <= 0)
        return -1;
    // Example: y = 60 with firstRow 2 is 2 + 60 / 26 = 4, capped at the last row.
    return std::min(rowCount - 1, firstRow + y / kLayerRowHeight);
}

int LastVisibleRow(int firstRow, int clientHeight, int rowCount)
{
    // With no rows this gives -1.
    return std::min(rowCount - 1, firstRow + std::max(0, clientHeight) / kLayerRowHeight);
}

int FirstRowShowing(int row, int firstRow, int clientHeight, int rowCount)
{
    if (row < 0 || row >= rowCount)
        return firstRow;
    // Held at 1 or more so a view shorter than a row puts the row at the top. Example: height 100
    // holds 3 rows; row 10 with firstRow 5 gives 8.
    const int whole = std::max(1, std::max(0, clientHeight) / kLayerRowHeight);  // rows wholly in view
    if (row < firstRow)
        return row;
    if (row >= firstRow + whole)
        return row - whole + 1;
    return firstRow;
}

int RunWidth(int frames, float frameWidth, int frameWidthPx)
{
    const float exact = static_cast<float>(frames) * frameWidth;
    const int w = UsableWidth(exact) ? static_cast<int>(std::min(exact, 1.0e9f)) : 0;
    // Example: 3 frames at 0.25 pixels make 0.75, below 1, so 3 x 1 = 3 pixels; a NaN or
    // non-positive width also takes this branch.
    return w < 1 ? frames * frameWidthPx : w;
}

// --- Scrolling -------------------------------------------------------------------------------

VirtualSizes ComputeVirtualSizes(int zoom, int frameCount, int rowCount, int rowsClientWidth)
{
    VirtualSizes v;
    const int frames = std::max(0, frameCount);
    // The step is 0 in fit mode, where the rows scroll by no frame.
    v.stepX = 3 * std::max(0, zoom);
    v.rowsHeight = std::max(0, rowCount) * kLayerRowHeight;
    if (zoom > 0) {
        // A virtual width past what a coordinate holds is capped (days of video at zoom 10).
        const long long width = static_cast<long long>(frames) * v.stepX;
        v.rowsWidth = static_cast<int>(std::min<long long>(width, 1000000000LL));
        v.rulerWidth = v.rowsWidth;
    } else {
        v.rowsWidth = std::max(0, rowsClientWidth);
        v.rulerWidth = 0;
    }
    return v;
}

int FollowCursor(int cursor, const FrameView& view)
{
    const int frameCount = view.frameCount;
    auto last = [&](int first) { return LastVisibleFrame(first, view.clientWidth, view.frameWidth, frameCount); };
    auto within = [&](long long p) { return static_cast<int>(std::clamp<long long>(p, 0, std::max(0, view.maxFirst))); };
    const int s0 = view.first;
    int first = s0;
    // Example: 100 frames in view from 0, cursor 100 of 1000 frames: the view pages to 100. The
    // last frame never pages forward.
    if (cursor >= last(first) && cursor < frameCount - 1)
        first = within(static_cast<long long>(s0) + (last(first) - first));
    // Going left pages back by one view from the old position; the next test jumps to the cursor
    // itself when that is not far enough. Example: view 200 to 300, cursor 50: page back to 100,
    // still past it, so 50.
    if (cursor < first && cursor >= 0)
        first = within(static_cast<long long>(s0) - (last(first) - first));
    if (cursor < first && cursor >= 0)
        return within(cursor);
    // A cursor beyond the next page lands at the right edge: from 100 with 100 in view, cursor 500
    // gives 401.
    if (cursor > last(first) + 1 && cursor <= frameCount - 1)
        first = within(std::min<long long>(frameCount - 1, static_cast<long long>(cursor) - (last(first) - first) + 1));
    return first;
}

int CentreOnCursor(int cursor, const FrameView& view)
{
    const int span = LastVisibleFrame(view.first, view.clientWidth, view.frameWidth, view.frameCount) - view.first;
    const int half = std::max(0, span) / 2;
    int p;
    // Example: 100 frames in view makes half 50; cursor 300 of 1000 gives 250, cursor 980 gives
    // 949, cursor 20 gives 0, all within maxFirst.
    if (cursor < half)
        p = 0;
    else if (cursor - half < view.frameCount - half - 1)
        p = cursor - half;
    else
        p = view.frameCount - half - 1;
    return std::clamp(p, 0, std::max(0, view.maxFirst));
}

// --- Time codes ------------------------------------------------------------------------------

long long FirstFrameOfSecond(long long second, float fps)
{
    if (!UsableRate(fps))
        return 0;
    const double rate = fps;
    auto secondOf = [rate](long long n) { return static_cast<long long>(std::floor(static_cast<double>(n) / rate)); };
    // Example at 23.976 fps, second 1: ceil gives 24, secondOf(23) is 0 and secondOf(24) is 1, so
    // 24 stays. The loops make the result agree with SplitFrame's floor division whatever the
    // rounding.
    long long n = static_cast<long long>(std::ceil(static_cast<double>(second) * rate));
    // The product may be off by one in the last bit: settle on the smallest frame whose
    // whole seconds reach `second`, as SplitFrame counts them.
    while (secondOf(n - 1) >= second)
        --n;
    while (secondOf(n) < second)
        ++n;
    return n;
}

long long NextSecondStart(long long frame, float fps)
{
    frame = std::max(0LL, frame);
    // With no usable rate every frame opens a second, as FormatRulerTime's fallback of one frame a
    // second counts them.
    if (!UsableRate(fps))
        return frame;
    const long long second = static_cast<long long>(std::floor(static_cast<double>(frame) / fps));
    const long long start = FirstFrameOfSecond(second, fps);
    // Example at 25 fps: frame 30 is in second 1, which starts at 25, so the next start is 50;
    // frame 50 gives itself.
    return start == frame ? frame : FirstFrameOfSecond(second + 1, fps);
}

bool SplitFrame(long long frame, float fps, TimeCode& code)
{
    code = TimeCode();
    if (!UsableRate(fps) || frame < 0)
        return false;
    // Example at 25 fps: frame 3761 is second 150, whose first frame is 3750, so 00:02:30 frame
    // 11.
    const long long second = static_cast<long long>(std::floor(static_cast<double>(frame) / fps));
    code.frame = static_cast<int>(frame - FirstFrameOfSecond(second, fps));
    code.hours = second / 3600;
    code.minutes = static_cast<int>((second / 60) % 60);
    code.seconds = static_cast<int>(second % 60);
    return true;
}

long long FrameOfTime(long long hours, long long minutes, long long seconds, long long frame, float fps)
{
    return FirstFrameOfSecond(hours * 3600 + minutes * 60 + seconds, fps) + frame;
}

TimeFieldTexts FormatTimeFields(int frame, int frameCount, float fps)
{
    TimeFieldTexts t;
    // The frame is shown counted from 1; long casts match the %ld format.
    t.current = frameCount != 0 ? Printf("%ld/%ld", static_cast<long>(frame) + 1, static_cast<long>(frameCount)) : "-/-";
    TimeCode code;
    if (frameCount != 0 && SplitFrame(frame, fps, code)) {
        t.hours = Printf("%02d", static_cast<int>(code.hours % 60));
        t.minutes = Printf("%02d", code.minutes);
        t.seconds = Printf("%02d", code.seconds);
        t.frames = Printf("%02d", code.frame);
    } else {
        t.hours = t.minutes = t.seconds = t.frames = "--";
    }
    return t;
}

bool ComputeDuration(int frameCount, float fps, Duration& d)
{
    TimeCode code;
    // The duration is the code of frameCount itself, the frame just past the last: 250 frames at
    // 25 fps give 00:00:10:00.
    if (frameCount == 0 || !SplitFrame(frameCount, fps, code))
        return false;
    d.hours = static_cast<int>(code.hours % 60);
    d.minutes = code.minutes;
    d.seconds = code.seconds;
    d.frames = code.frame;
    return true;
}

int FrameFromTimeFields(TimeField field, int hours, int minutes, int seconds, int frame, const Duration& total,
                        float fps, int frameCount)
{
    if (!UsableRate(fps) || frameCount <= 0)
        return -1;
    // Only the hours field is capped at the duration's hours; the other fields are taken as typed.
    const long long h = field == TimeField::Hours ? std::min(hours, total.hours) : hours;
    long long m = minutes, s = seconds, f = frame;
    long long value = FrameOfTime(h, m, s, f, fps);
    // Example at 25 fps, 250 frames: Enter in the frames field with 0:0:9:30 gives 255, past the
    // end, so one second less: 8 x 25 + 30 = 230.
    if (value > frameCount) {
        // Past the end: parts taken from the duration (or one second less) instead.
        switch (field) {
        case TimeField::Hours:
            m = total.minutes;
            s = total.seconds;
            f = total.frames;
            break;
        case TimeField::Minutes:
        case TimeField::Seconds:
            f = total.frames;
            break;
        case TimeField::Frames:
            s -= 1;
            break;
        }
        value = FrameOfTime(h, m, s, f, fps);
    }
    return value >= 0 && value < frameCount ? static_cast<int>(value) : -1;
}

WholeNumberReading ReadFrameText(const std::string& text, int frameCount)
{
    // With no "/", find gives npos and the whole text is read.
    return ReadWholeNumber(text.substr(0, text.find('/')), 1, frameCount);
}

// --- Ruler labels ----------------------------------------------------------------------------

TimeLabelMode LabelModeFor(int frameCount)
{
    // Thresholds are counts of frames; the rate does not enter.
    if (frameCount >= 90000)
        return TimeLabelMode::HoursMinutesSecondsFrame;
    if (frameCount >= 1500)
        return TimeLabelMode::MinutesSecondsFrame;
    return TimeLabelMode::SecondsFrame;
}

std::string FormatRulerTime(long long frame, float fps, TimeLabelMode mode)
{
    TimeCode c;
    if (!SplitFrame(frame, fps, c))
        SplitFrame(std::max(0LL, frame), 1.0f, c);  // no usable rate: one frame a second
    switch (mode) {
    case TimeLabelMode::HoursMinutesSecondsFrame:
        // Hours use %lld because a TimeCode does not reduce them; the frame within the second is
        // not padded.
        return Printf("%02lld:%02d:%02d:%d", c.hours, c.minutes, c.seconds, c.frame);
    case TimeLabelMode::MinutesSecondsFrame:
        return Printf("%02d:%02d:%d", c.minutes, c.seconds, c.frame);
    case TimeLabelMode::SecondsFrame:
        return Printf("%02d:%d", c.seconds, c.frame);
    case TimeLabelMode::FrameNumber:
        break;
    }
    return Printf("%lld", frame);
}

int LabelLeadIn(TimeLabelMode mode, int p)
{
    // Both tables are indexed by the mode's enum value, so their order follows the enum; p is held
    // at 1 or more to avoid division by zero.
    static const int widths[] = {84, 60, 36, 12};
    return widths[static_cast<int>(mode)] / std::max(1, p) + 1;
}

int TotalLabelOffset(TimeLabelMode mode)
{
    static const int offsets[] = {80, 60, 40, 20};
    return offsets[static_cast<int>(mode)];
}

// --- Mask runs -------------------------------------------------------------------------------

void SplitRuns(const VO& layer, int first, int last, std::vector<MaskRun>& runs)
{
    // The output is always cleared first; a range ending before it begins leaves no runs.
    runs.clear();
    first = std::max(0, first);
    if (last < first)
        return;
    // Walks the masks of the range in order; the gaps between them are the empty runs.
    int next = first;  // first frame not yet in a run
    auto add = [&](int start, int count, RunKind kind) {
        // Adjacent runs of one kind merge: keys at 5, 6 and 7 give the single run {5, 3, Key}.
        if (!runs.empty() && runs.back().kind == kind && runs.back().start + runs.back().count == start)
            runs.back().count += count;
        else
            runs.push_back({start, count, kind});
    };
    layer.masks.ForEach(first, last, [&](int f, const VOP* m) {
        if (f > next)
            add(next, f - next, RunKind::Empty);
        add(f, 1, m->interpolated ? RunKind::Interpolated : RunKind::Key);
        next = f + 1;
    });
    // A tail after the last mask becomes one empty run, so the runs cover every frame from first
    // to last.
    if (next <= last)
        add(next, last - next + 1, RunKind::Empty);
}

void ComposeRow(const std::vector<MaskRun>& runs, const RowStyle& style, int x0, int x1, RowPixels& out)
{
    const int size = std::max(0, x1 - x0);
    out.x0 = x0;
    // Both bands start white, so pixels no run reaches stay white.
    out.body.assign(static_cast<size_t>(size), kWhite);
    out.middle.assign(static_cast<size_t>(size), kWhite);
    auto fill = [&](std::vector<std::uint32_t>& band, int from, int to, std::uint32_t rgb) {
        from = std::max(from, x0);
        to = std::min(to, x1);
        for (int x = from; x < to; ++x)
            band[static_cast<size_t>(x - x0)] = rgb;
    };
    const float w = style.width.exact;
    for (const MaskRun& run : runs) {
        const int left = FrameX(run.start, style.firstFrame, w);
        // A run at least a pixel wide ends where the next one begins (its exact width
        // rounded either way), so that the same frames always cover the same pixels
        // whatever frame a repaint starts from.
        int width = RunWidth(run.count, w, style.width.whole);
        if (static_cast<float>(run.count) * w >= 1.0f)
            width = FrameX(run.start + run.count, style.firstFrame, w) - left;
        switch (run.kind) {
        case RunKind::Key:
        case RunKind::Empty: {
            const std::uint32_t rgb = run.kind == RunKind::Key ? style.colour : kWhite;
            // Zoomed, a run keeps the frame grid's column at its left; fitted, key runs
            // reach one pixel further.
            const int from = style.fit ? left : left + 1;
            const int to = style.fit ? left + width + (run.kind == RunKind::Key ? 1 : 0) : left + width;
            fill(out.body, from, to, rgb);
            fill(out.middle, from, to, rgb);
            break;
        }
        case RunKind::Interpolated:
            // Interpolated runs write only the middle band, so the body keeps whatever an earlier
            // run left there.
            fill(out.middle, left, left + width + (style.fit ? 1 : 0), kBlack);
            break;
        }
    }
    // The darkened span is the exact width of lockFirst .. lockLast truncated and clipped to the
    // band; lockLast below lockFirst darkens nothing.
    if (style.locked && style.lockLast >= style.lockFirst) {
        const int from = std::max(x0, FrameX(style.lockFirst, style.firstFrame, w));
        const int count = style.lockLast - style.lockFirst + 1;
        const float exact = static_cast<float>(count) * w;
        const int to = std::min(x1, from + (UsableWidth(exact) ? static_cast<int>(std::min(exact, 1.0e9f)) : 0));
        for (int x = from; x < to; ++x) {
            out.body[static_cast<size_t>(x - x0)] = Darken(out.body[static_cast<size_t>(x - x0)]);
            out.middle[static_cast<size_t>(x - x0)] = Darken(out.middle[static_cast<size_t>(x - x0)]);
        }
    }
}

int FirstFrameReaching(int x, int firstFrame, const FrameWidth& width, bool fit)
{
    const float w = width.exact;
    // The largest int as frame count means only the lower clamp at 0 applies.
    const int frame = FrameUnderX(static_cast<float>(x), firstFrame, w, std::numeric_limits<int>::max());
    if (!fit || !UsableWidth(w) || w >= 1.0f)
        return std::max(0, frame - 1);
    // A run narrower than a pixel is drawn one pixel per frame: up to 1 / w pixels, so it
    // may start that many pixels (and a key run's extra pixel) to the left.
    const double reach = (1.0 / w + 2.0) / w + 1.0;
    return static_cast<int>(std::max(0.0, static_cast<double>(frame) - reach));
}

SpanSign SpanSignAt(const VO& layer, int frame, int frameWidthPx)
{
    // Integer halving: widths of 7 pixels or less draw no sign, 8 or more may.
    if (frameWidthPx / 2 <= 3)
        return SpanSign::None;
    const VOP* m = MaskAt(layer, frame);
    if (!m)
        return SpanSign::None;
    if (m->interpolated) {
        const VOP* before = MaskAt(layer, frame - 1);
        // The frame after is looked up only inside the layer's frames.
        const VOP* after = frame < layer.frameCount - 1 ? MaskAt(layer, frame + 1) : nullptr;
        // An interpolated frame gets an arrow when it borders the key that opens its span or the
        // one that closes it.
        return (before && before->spanStart) || (after && after->spanEnd) ? SpanSign::Arrow : SpanSign::None;
    }
    return m->spanStart || m->spanEnd ? SpanSign::Dot : SpanSign::None;
}

}
