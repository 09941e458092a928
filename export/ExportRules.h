#pragma once
// The rules of the export dialogs and commands, without windows: which choices the
// dialog offers, how width and height follow each other, what OK accepts, the default
// frame range and the default output names.

#include <string>

#include "export/ExportSettings.h"

namespace ombrelix {

// Values of "Rendering".
enum RenderMode : int {
    RENDERMODE_EFFECTS = 0,  // "With effects"
    RENDERMODE_OVERLAY = 1,  // "Original + mask overlay"
    RENDERMODE_MASKS = 2,    // "Masks only"
};

// What the export dialog shows of its three radio boxes.
struct ExportChoices {
    int exportKind = EXPORTKIND_VIDEO;  // selected item of "Export as"
    bool videoEnabled = true;           // item "Video" of "Export as"
    int renderMode = RENDERMODE_EFFECTS;
    int select = 0;                     // selected item of "Select"
    bool selectEnabled = true;          // the whole "Select" box
    bool onlyMasksEnabled = true;       // its item "Only frames with masks"
};

// The dialog's state when it opens with the previous choices. "Select" always opens on
// "Frames with or without masks"; a video export takes every frame of its range.
ExportChoices InitialChoices(const ExportSettings& settings);
// "Export as" changed to kind.
void ExportKindChanged(ExportChoices& choices, int kind);

// Source width over height, in single precision (1 when either is not positive).
float AspectRatio(int width, int height);
// The other side of the output size for the side just typed, keeping the source's
// proportions, within 1 .. limit.
int HeightForWidth(int width, float aspectRatio, int limit);
int WidthForHeight(int height, float aspectRatio, int limit);
// OK of the video and sequence export: at least half the source size on each side.
bool OutputSizeAccepted(int width, int height, int sourceWidth, int sourceHeight);
// OK of the range: 1 <= first <= last <= rangeLast.
bool RangeAccepted(int first, int last, int rangeLast);
// The size a video export writes for the size asked: the video's pictures need even
// sides. False when it is the size asked.
bool VideoSizeChanged(int width, int height, int& writtenWidth, int& writtenHeight);

// The range the dialog proposes (counted from 1) from the time line's selection (from 0,
// ordered): the selection when it spans two frames or more, else the whole media.
void DefaultRange(int selectionFirst, int selectionLast, int frameCount, int& first, int& last);

// The path without the extension of its file name; a dot in a folder name is not an
// extension, and a file name without a dot is kept whole.
std::string OutputBaseName(const std::string& path);
// "_effects", "_overlay" or "_masks".
const char* RenderModeSuffix(int renderMode);
// The output name proposed for media at mediaPath: its base, the render mode's suffix,
// then extension (with its dot; may be empty).
std::string DefaultExportName(const std::string& mediaPath, int renderMode, const std::string& extension);

}
