#pragma once
// Fixed ids of the editing panel's controls. The main window names them too: it passes
// the tool buttons' clicks on to the canvas, enables and disables the controls and
// presses them for the keyboard shortcuts. The display check boxes and the view buttons
// share the ids of the "&View" menu's items.

#include "resources/MenuIds.h"

enum PlayerContainerId {
    ID_TOOL_BRUSH = 117,
    ID_TOOL_MOVE_RESIZE = 118,
    ID_TOOL_VERTEX = 119,
    ID_TOOL_SCISSORS = 120,
    ID_BUTTON_SIMPLIFY = 121,
    ID_CHOICE_SIMPLIFY = 122,
    ID_TOOL_MAGIC_WAND = 123,
    ID_TOOL_ROTATION = 124,
    ID_BUTTON_ERODE = 125,
    ID_BUTTON_DILATE = 126,
    ID_TOOL_RECTANGLE = 127,
    ID_TOOL_ELLIPSE = 128,
    ID_BUTTON_PLAY = 129,
    ID_BUTTON_PREVIOUS = 131,
    ID_BUTTON_NEXT = 132,
    ID_SLIDER_VERTEX_RANGE = 160,
    ID_SLIDER_VERTEX = 161,
    ID_SLIDER_CONTOUR = 162,
    ID_SLIDER_BRUSH = 163,
    ID_SLIDER_SURFACE = 165,
    ID_SLIDER_ZOOM = 166,
    ID_STRIP = 167,
    ID_SLIDER_SENSITIVITY = 168,
    ID_SLIDER_SCISSORS = 169,
    ID_CHECK_SURFACE = ombrelix::menu::ViewSurface,
    ID_CHECK_CONTOUR = ombrelix::menu::ViewContour,
    ID_CHECK_VERTEX = ombrelix::menu::ViewVertex,
    ID_CHECK_ZOOM = ombrelix::menu::ViewZoom,
    ID_CHOICE_TRACKING = 181,
    ID_BUTTON_TRACK = 186,
    ID_BUTTON_TRACK_ONE = 187,
    ID_FIELD_NAME = 188,
    ID_FIELD_DESCRIPTION = 189,
    ID_FIELD_URL = 190,
    ID_BUTTON_THUMBNAIL = 191,
    ID_VIEW_FULL_SCREEN = ombrelix::menu::ViewFullScreen,
    ID_VIEW_MASK_OVERLAY = ombrelix::menu::ViewMaskOverlay,
    ID_VIEW_FOCUS = ombrelix::menu::ViewFocus,
    ID_VIEW_EFFECTS = ombrelix::menu::ViewEffects,
    ID_NOTEBOOK = 198,
    ID_BUTTON_FIRST = 1000,
    ID_BUTTON_LAST = 1001,
};
