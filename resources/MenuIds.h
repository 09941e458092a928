#pragma once
// Fixed command ids of the main window's menus. Other windows send the same ids (the
// editing panel's check boxes and view buttons in PanelIds.h, the layer rows' menus
// reuse the mask ids).

namespace ombrelix::menu {

enum : int {
    // "&Mask" and "&Interpolation": handed to the canvas.
    MaskCut = 6,
    MaskSelectAll = 7,
    MaskDelete = 8,
    MaskLoad = 100,
    MaskCopy = 101,
    MaskPaste = 102,
    Interpolate = 103,
    RemoveInterpolation = 104,

    // "&File"
    OpenImage = 105,
    OpenSequence = 106,
    OpenVideo = 108,
    OpenProject = 109,
    Save = 110,
    SaveAs = 111,
    CloseProject = 112,
    ExportSwf = 155,
    ExportXml = 156,
    ExportVideo = 157,
    Exit = 5006,  // the toolkit's standard exit id

    // "&Edit"
    Undo = 113,
    Redo = 114,
    CopyView = 115,
    PasteImage = 116,

    // "&?"
    About = 5014,  // the toolkit's standard about id
    CheckUpdate = 138,
    Cite = 139,
    Help = 140,
    DemoGeneral = 141,
    DemoScissors = 142,
    DemoRigidTracking = 144,
    DemoEffectWholeVideo = 145,
    DemoInterpolation = 146,
    Facebook = 147,
    Versions = 148,
    Feedback = 149,

    // "&View": handed to the editing panel.
    ViewSurface = 171,
    ViewContour = 172,
    ViewVertex = 173,
    ViewZoom = 174,
    ViewFullScreen = 176,
    ViewMaskOverlay = 193,
    ViewFocus = 194,
    ViewEffects = 195,

    // First ids of the four recent-file lists (ten entries each).
    RecentProjectFirst = 199,
    RecentVideoFirst = 209,
    RecentSequenceFirst = 219,
    RecentImageFirst = 229,
    RecentCount = 10,
};

}
