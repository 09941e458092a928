#pragma once
#include <string>

namespace ombrelix {

// Editing tools of the canvas.
enum ToolMode : int {
    TOOL_MOVE_RESIZE = 0,
    TOOL_VERTEX = 1,
    TOOL_BRUSH = 2,
    TOOL_ROTATION = 3,
    TOOL_MAGIC_WAND = 4,
    TOOL_RECTANGLE = 5,
    TOOL_ELLIPSE = 6,
    TOOL_SCISSORS = 7,
};

// The editor settings the canvas keeps (and the project stores), with their defaults
// at construction.
struct PlayerSettings {
    int trackingMode = 0;
    bool surfaceOn = true;
    bool contourOn = true;
    bool vertexOn = false;
    bool zoomOn = false;
    int vertexHotRadius = 20;
    int brushRadius = 0;
    int vertexRadius = 3;
    float alpha = 0.0f;          // surface opacity, 0..1
    int contourWidth = 1;
    int wandSensitivity = 30;
    int scissorsRadius = 10;
    int currentTool = TOOL_BRUSH;
    int marginStyle = 0;         // 0 white, 1 black, 2 the system's grey
    int displayMode = 0;
};

// The tools' state flags the paint and the mask loading look at.
struct ToolFlags {
    bool moveDragging = false;
    bool vertexDragging = false;
    bool brushPainting = false;
    bool rectangleDrawing = false;
    bool ellipseDrawing = false;
    bool rectangleErasing = false;
    bool ellipseErasing = false;
    bool auxFlag = false;
    bool brushErasing = false;
    bool rotating = false;
    bool resizing = false;
    bool wandFilling = false;
    bool polygonDrawing = false;
    bool scissorsTracing = false;
    bool panning = false;
    bool keyMaskConverted = false;
    bool tracerBound = false;
    bool constructionIdle = true;

    // No painting, erasing, shape or wand stroke is under way.
    bool Idle() const
    {
        return !brushPainting && !brushErasing && !rectangleDrawing && !ellipseDrawing && !rectangleErasing &&
               !ellipseErasing && !wandFilling;
    }
};

// The text after the last '.' of a media path (empty when there is none), and the path
// before it.
std::string MediaExtension(const std::string& path);
std::string MediaBasePath(const std::string& path);

// The angle a rotation shows, in degrees: a negative angle shows its size reduced below
// 360, a positive one 360 less its reduced value.
double ShownRotationDegrees(double radians);

}
