#pragma once
// The window-free half of the video canvas: the current frame's masks and the selected
// one, the editing tools' state, the operations on masks and vertices, the mask and
// interpolation commands and the selection-wide filters. The tools (player/tools/) act on
// it; their mouse protocol (MouseProtocol) owns them and is fed the window's mouse events.
// Every change leaves as a numbered command to the main window (PlayerHost). The canvas
// window (Player) derives from it, turns its events into the calls below and draws; the
// few things only a window can do (repaint, cursor, key state) are the hooks at the end.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "player/FrameMasks.h"
#include "player/ModelMaskSource.h"
#include "player/PlayerHost.h"
#include "player/PlayerState.h"
#include "player/TrackingCanvas.h"
#include "player/ViewGeometry.h"
#include "player/tools/DragOrigin.h"
#include "player/tools/Tool.h"
#include "player/tools/ToolGeometry.h"

class VertexList;
class LayerBuffer;
class LayerBufferSet;
struct Vertex;

namespace ombrelix {

class Prompter;
class ScissorsTracer;
class VOManager;

class CanvasEditor : public TrackingCanvas {
public:
    static constexpr int kMaxPolygonPoints = 32000;

    CanvasEditor();
    virtual ~CanvasEditor();
    CanvasEditor(const CanvasEditor&) = delete;
    CanvasEditor& operator=(const CanvasEditor&) = delete;

    // --- Links (not owned) -----------------------------------------------------------
    void SetModel(VOManager* model);
    VOManager* GetModel() const { return voManager; }
    void SetLayerBuffers(LayerBufferSet* buffers) { layerBuffers = buffers; }
    LayerBufferSet* GetLayerBuffers() const { return layerBuffers; }
    void SetLayerSelection(LayerPanelLink* panel) { layerManager = panel; }
    void SetMainFrame(PlayerHost* host) { mainFrame = host; }
    PlayerHost* GetMainFrame() const { return mainFrame; }
    void SetPrompter(Prompter* p) { prompter = p; }
    // The selected layer id from the layer panel, -1 when none.
    int GetSelectedLayer() const;
    bool WorkerRunning() const;
    bool IsMediaOpen() const { return videoOpen || imageOpen; }
    // Whether that layer is locked (an unknown layer and -1 count as locked).
    bool IsLayerLocked(int id) const;

    // --- Masks of the current frame ----------------------------------------------------
    // Loads the frame's masks from the layer model and picks the selected one; another
    // frame than the last one drops the tools' work in progress.
    int LoadFrameMasks(int frame);
    bool RebuildPolygon(float epsilon, VertexList* mask = nullptr);
    VertexList* GetSelectedMask() const { return selectedMask; }

    // --- Commands to the main window --------------------------------------------------
    void SendGoToFrame(int frame);
    void SendNewMask(int layerId, int frame, VertexList* mask, bool groupedBefore, bool groupedAfter);
    void SendDeleteMasks();
    void SendMaskChanged(int layerId, int frame, bool groupedBefore, bool groupedAfter);
    // The change of mask (layerId, frame) as it stands, recorded by the main window.
    void SendMaskEdited(int layerId, int frame, VertexList* mask, bool groupedBefore, bool groupedAfter);
    void SendSelectLayer(VertexList* mask);
    void DeleteMasksAndReload(int frame);
    void DeleteSelectedMasks();
    // Deletes the selected layer's masks of first .. last, whatever the time line
    // selects, without a question and inside the undo step already open; then reloads
    // the current frame's masks.
    void DeleteMaskRangeAndReload(int first, int last);
    void SendDeleteMaskRange(int first, int last);

    // --- Selection and vertex operations ------------------------------------------------
    VertexList* HitTestMask(float x, float y) const;
    Vertex* PickVertex(VertexList* mask, float x, float y);
    Vertex* HighlightHotVertex(float x, float y);
    void ClearHotVertices();
    void DeselectAllVertices();
    void SelectAllVertices();
    void SelectVerticesInRect(VertexList* mask, float x1, float y1, float x2, float y2);
    void MoveSelectedVertices(float dx, float dy);
    // The box of the selected vertices of the loaded masks.
    VertexSpan SelectedVertexSpan() const;
    // The coordinates a project file keeps for this frame size.
    StoredBand Band() const { return StoredBand(frameWidth, frameHeight); }
    bool IsInFrame(float x, float y) const { return geometry.IsInFrame(x, y); }
    void NudgeMask(float dx, float dy);
    void DeleteSelectedVertices(VertexList* mask);
    void ClosePolygon();
    // Stores the polygon under construction as the selected layer's new key mask.
    void NewMaskFromPolygon();

    bool HasMasksInSelection() const;
    bool HasInterpolatedInSelection() const;
    bool IsSelectedMaskSpanStart() const;
    bool CanTrack(int frame) const override;

    // --- Tracking (CanvasTracking.cpp) ---------------------------------------------------
    // A run of mode begins on the frame shown with the selected mask.
    bool StartTracking(int mode, TrackingStep& step) override;
    // The Rigid (motion type 1) and Affine (2) methods cut their template around the
    // selected mask on the frame shown.
    bool StartEccTracking(TrackingStep& step, int motionType);
    TrackingInput TakeTrackingInput(int frame) override;
    void StoreTrackedMask(int layerId, int frame, std::unique_ptr<VertexList> polygon) override;

    // The selected layer's masks over the time-line selection, one history entry.
    void SimplifySelection(float epsilon, int sigma);
    void DilateSelection();
    void ErodeSelection();

    // --- Mask and interpolation commands --------------------------------------------------
    // The menu command or tool button id; ends with the cursor refreshed.
    void RunCommand(int id);
    void CopyMask(const VertexList& mask);
    void PasteMask(const VertexList* clipboard);

    // --- The tools' work under way --------------------------------------------------------
    void UpdateCursor();
    // Ctrl went down over the canvas: the selected mask's half box size is taken once.
    void CtrlPressed();
    // A rotation under way is given up: the mask gets back its polygon of the start.
    void AbandonRotation();
    // A drag under way (move, vertex, resize, paint, wand or shape) is given up before it
    // was stored: the mask gets back its polygon of the press, a mask the press made goes
    // again, and the release that follows stores nothing.
    void AbandonDrag();
    bool DragUnderWay() const { return tools.moveDragging || tools.vertexDragging || tools.resizing || !tools.Idle(); }
    // A gesture is under way: a drag or stroke, a rotation between its two presses, or a
    // polygon or outline being drawn point by point.
    bool GestureUnderWay() const
    {
        return DragUnderWay() || tools.rotating || tools.polygonDrawing || tools.scissorsTracing;
    }
    // Every command that changes the project, walks its journal or saves it first gives
    // up the gesture under way, the way showing another frame does: the mask it worked on
    // gets back what its press found, nothing of it stays in the journal, and what its
    // last press or release would still have done never comes. True when there was one.
    bool GiveUpGesture();
    // Forgets every drag and construction under way (the media closes; the layer model
    // is not touched).
    void ResetTools();

    // --- State -----------------------------------------------------------------------------
    int frameWidth = 0;
    int frameHeight = 0;
    std::vector<std::uint8_t> workingFrame;    // what the tools, renderers and trackers read
    std::vector<std::uint8_t> maskScratch;     // frame-size bytes for the tools
    FrameMaskSet frameMasks;
    VertexList* selectedMask = nullptr;
    std::unique_ptr<VertexList> maskClipboard;
    std::vector<float> polygonPoints;          // kMaxPolygonPoints (x, y) pairs
    int polygonCount = 0;
    int scissorsLiveCount = 0;                 // live path points after polygonCount
    std::unique_ptr<ScissorsTracer> scissors;
    PlayerSettings settings;
    ToolFlags tools;
    ViewGeometry geometry;
    bool videoOpen = false;
    bool imageOpen = false;
    bool ctrlBoxArmed = true;
    float pointerFrameX = 0, pointerFrameY = 0;
    int pointerViewX = 0, pointerViewY = 0;
    float rotationCentreX = 0, rotationCentreY = 0;
    float resizeAnchorX = 0, resizeAnchorY = 0;
    float ctrlBoxHalfX = 0, ctrlBoxHalfY = 0;  // half the selected mask's box, taken with Ctrl
    float dragStartX = 0, dragStartY = 0;
    float lastPointX = 0, lastPointY = 0;
    int dragWindowX = 0, dragWindowY = 0;      // pointer's window position at a drag's start
    int wandSeedX = 0, wandSeedY = 0;
    int handleKind = 4;
    double rotationAngle = 0.0;
    int currentFrame = 0;
    int frameCount = 0;

    std::mutex semaphore;   // frame buffers, mask array and view geometry

    // --- Window hooks ----------------------------------------------------------------------
    // Hands the parent a press of the brush tool button.
    virtual void SelectBrushTool() = 0;

protected:
    virtual void RepaintCanvas(bool erase, bool updateNow) = 0;
    virtual void ShowToolCursor(ToolCursor cursor) = 0;
    // The hourglass on the top-level window while a long edit runs.
    virtual void ShowBusy(bool busy) = 0;
    // The live state of the keyboard's Shift and the mouse's right button.
    virtual bool ShiftHeld() const = 0;
    virtual bool RightButtonHeld() const = 0;

    // Drops the work of tools that belong to one frame (another frame was loaded).
    void DropPendingTools();
    // The model keeps the selected mask's polygon as it is, for the next change record.
    void RememberSelected();
    // The selected layer's buffer for a new mask (added when missing).
    LayerBuffer* BufferForSelectedLayer();

    VOManager* voManager = nullptr;
    ModelMaskSource modelSource;
    LayerBufferSet* layerBuffers = nullptr;
    LayerPanelLink* layerManager = nullptr;
    PlayerHost* mainFrame = nullptr;
    Prompter* prompter = nullptr;

private:
    friend class MouseProtocol;
    friend class BrushTool;
    friend class MagicWandTool;
    friend class ShapeTool;
    friend class VertexTool;
    friend class ScissorsTool;
    friend class MoveResizeTool;
    friend class RotationTool;

    void RunSelectionFilter(int kind, float epsilon, int sigma);
    bool StartRunOnShownFrame(int mode, TrackingStep& step);
    // A new key mask of the selected layer on the current frame, handed to the model:
    // empty (a paint canvas), or the filled shape from the press to (x2, y2). It becomes
    // the selected mask; null when the model did not take it.
    VertexList* NewEmptyMask();
    VertexList* NewShapeMask(bool ellipse, float x2, float y2);
    VertexList* StoreNewMask(VertexList* mask);
    // An edit left too little of the mask on that frame: the mask gets back the polygon
    // it had (so its deletion is recorded with it) and goes, this frame's only.
    void DeleteFailedMask(VertexList& mask, const std::vector<Vertex>& before, int frame);
    // The bitmap a paint, wand or shape edit left becomes the selected mask's polygon again
    // (its largest region only) and the change is sent, grouped or not.
    void CommitBitmap(int layer, bool grouped);
    // The selected mask's bitmap after a paint, wand or shape edit is cut to its largest
    // region (holes filled); false when the edit left it the filling of the polygon as it
    // stands (it painted nothing: the second press of a double click, a dab inside the
    // mask), and the polygon is to stay as it is.
    bool KeepPaintedRegion();
    // The selected mask's polygon after a paint of its bitmap (its largest region kept):
    // the polygon it had when the region is its fill, else one rebuilt from the bitmap.
    // False when too little is left for a polygon.
    bool PolygonFromPaintedMask();
    void CutMask();
    void SelectAllFrames();
    void DeleteMaskCommand();
    void InterpolateCommand();
    void RemoveInterpolationCommand();
    void ConvertInterpolatedMask();

    // The gesture of the last press is over: when it left the mask it worked on as the
    // press found it, and made no key mask of an interpolated one, the records it wrote
    // are taken back, so that nothing it did shows in the journal or the saved state.
    void TakeBackIfUnchanged();
    // A press begins a gesture and its release ends it (see ModelJournal::BeginGesture):
    // what the journal has to tell meanwhile waits for the end.
    void BeginGesture();
    void EndGesture();

    // The frame shown changed since its masks were loaded (no paint came between): they
    // are loaded now, which ends the drags of the frame before.
    void CatchUpFrame();

    VertexList* pressHit = nullptr;   // the mask under the last left press
    DragOrigin pressOrigin;           // what the drag under way started from
    DragOrigin rotationOrigin;        // the mask when the rotation under way began
    bool pressConverted = false;      // the last press made a key mask of an interpolated one
};

}
