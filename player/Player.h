#pragma once
// The video canvas, where the user sees and edits masks. It paints the frame the player
// stands on with that frame's masks over it, gives mouse input to the editing tools, and
// reports each edit to the main window as a frame command with its code. The
// window-free work (view geometry, composition, mask loading, the editing tools and the
// mask commands, thumbnail, mask import) lives in ombrelix_player_core, the tools' part
// in the CanvasEditor this class derives from; this class turns events into calls on it
// and draws.

#include <wx/bitmap.h>
#include <wx/cursor.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/pen.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "effects/FrameRenderer.h"
#include "effects/OverlayPainter.h"
#include "export/ExportSettings.h"
#include "player/CanvasEditor.h"
#include "player/FrameComposer.h"
#include "player/FrameMasks.h"
#include "player/ModelMaskSource.h"
#include "player/PlayerState.h"
#include "player/ViewGeometry.h"
#include "player/ZoomTable.h"
#include "player/tools/MouseProtocol.h"

class VertexList;
class LayerBufferSet;

namespace ombrelix {
class FrameRenderer;
class OverlayPainter;
class PlayerHost;
struct FrameCommandData;
class Prompter;
class VOManager;
}

// Kinds of media the canvas can show.
enum MediaKind : int {
    MEDIAKIND_ANY = 0,
    MEDIAKIND_IMAGE = 1,
    MEDIAKIND_VIDEO = 2,
    MEDIAKIND_SEQUENCE = 3,
};

class Player : public wxPanel, public ombrelix::CanvasEditor {
public:
    Player(wxWindow* parent, const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
    ~Player() override;

    // --- Links (not owned; the model, buffers, layer panel, main window and prompter are
    // set through CanvasEditor) ---------------------------------------------------------
    void SetMediaKind(int kind) { mediaKind = kind; }
    int GetMediaKind() const { return mediaKind; }
    // The media's frame count; the export range becomes 1 .. count.
    void SetFrameCount(int count);
    int GetFrameCount() const { return frameCount; }
    // Replaces the renderer of the effects display mode (tests); an empty one restores
    // the program's.
    void SetEffectsRenderer(std::function<void(Player&)> renderer) { effectsRenderer = std::move(renderer); }
    // The three renderings of the current frame and the masks LoadFrameMasks loaded for
    // it, each leaving the frame in compositeFrame: with every visible layer's effects
    // (also into displayFrame), with the masks laid over the original frame (displayFrame
    // and the weight map hold the overlay), or the masks alone on black. Each holds the
    // canvas lock while it works, so call them without holding it. An effect that fails
    // is switched off at once and reported after the rendering.
    void RenderEffects();
    void RenderMaskOverlay();
    void RenderMasksOnly();

    // --- Settings --------------------------------------------------------------------
    void SetSurfaceOn(bool on);
    void SetContourOn(bool on);
    void SetVertexOn(bool on);
    void SetAlpha(int percent);
    void SetBrushRadius(int radius);
    void SetVertexRadius(int radius);
    void SetContourWidth(int width);
    void SetMarginStyle() { settings.marginStyle = 2; }
    void SetShowOriginal(bool on);
    void SetAuxFlag(bool on);
    bool GetAuxFlag() const { return tools.auxFlag; }
    void SetZoomIndex(int index);
    void SetZoomOn(bool on);
    void Relayout();
    void SetDisplayMode(int mode);
    int GetDisplayMode() const { return settings.displayMode; }

    bool GetSurfaceOn() const { return settings.surfaceOn; }
    bool GetContourOn() const { return settings.contourOn; }
    bool GetVertexOn() const { return settings.vertexOn; }
    bool GetZoomOn() const { return geometry.zoomOn; }
    int GetZoomIndex() const { return geometry.zoomIndex; }
    int GetAlphaPercent() const { return static_cast<int>(settings.alpha * 100.0f + 0.5f); }
    int GetContourWidth() const { return settings.contourWidth; }
    int GetVertexRadius() const { return settings.vertexRadius; }
    int GetBrushRadius() const { return settings.brushRadius; }
    int GetCurrentFrame() const { return currentFrame; }
    // The zoom anchor: the frame pixel (stored as mouseX1, mouseY1) under the window point
    // (stored as mouseX2, mouseY2). Setting it takes effect at the next layout.
    ombrelix::IntPoint GetPointerPixel() const { return geometry.pointerPixel; }
    ombrelix::IntPoint GetPointerWindow() const { return geometry.pointerWindow; }
    void SetZoomAnchor(ombrelix::IntPoint pixel, ombrelix::IntPoint window);
    const ombrelix::ViewGeometry& Geometry() const { return geometry; }
    ombrelix::ViewGeometry& Geometry() { return geometry; }

    // --- Media -----------------------------------------------------------------------
    // Size of an image file; -1, -1 when it cannot be read.
    static void GetImageFileSize(const wxString& path, int& width, int& height);
    void SetMediaPath(const wxString& path);
    // A video of that size whose decoder writes each frame into decoderPicture.
    void OpenVideo(int width, int height, const std::uint8_t* decoderPicture, void* decoderContext);
    // The first image of a sequence, or a single image; false when it cannot be read.
    bool OpenSequence(const wxString& path);
    bool OpenImage(const wxString& path);
    void AllocateBuffers();
    void CloseMedia();
    // Loads the next sequence image into the working frame; one of another size is
    // scaled to the frame size. An image that cannot be read (damaged, or too large to
    // open) becomes a plain frame, never the picture before it: false then, and
    // UnreadablePicture names the file until a picture is loaded again.
    bool LoadSequenceImage(const wxString& path);
    const wxString& UnreadablePicture() const { return unreadablePicture; }
    // A sequence picture read elsewhere (packed RGB of the frame size) becomes the loaded
    // picture; SetCurrentFrame then shows it.
    void TakeLoadedPicture(const std::uint8_t* rgb);
    // Takes the fetched frame into the canvas and repaints (from any thread): at once, or
    // with the window's next paint when not `drawNow`.
    void SetCurrentFrame(int frame, bool drawNow = true);

    // The selected layer's thumbnail cut from the working frame (230 x 230 RGB); null
    // when no mask is selected or its box lies outside the frame.
    std::unique_ptr<std::uint8_t[]> MakeThumbnail(int unused = 0);
    // Loads a mask drawn in black on white from an image file chosen by the user.
    void ImportMask();
    // The same from a given file (what the command does after the file choice).
    bool ImportMaskFromFile(const wxString& path);
    // Hands the parent a press of the brush tool button.
    void SelectBrushTool() override;

    // --- Export (player/PlayerExport.cpp) --------------------------------------------
    // The export command of a video or an image sequence: dialog, file, export.
    void Export();
    // Re-encodes the source into outFile with the rendered frames of the range; 0 when
    // done, 1 when the user stopped it, negative after a failure (already reported).
    int ExportVideo(const wxString& outFile);
    // One image per frame of the range, named after path; back to the frame shown after.
    void ExportSequence(const wxString& path);
    // The export command of a single image, and its writing of the frame shown.
    void ExportImage();
    void ExportFrameImage(const wxString& path);
    // Saves the frame as composed on the canvas; false (and a message) on failure.
    bool SaveDisplayedImage(const wxString& path);
    // Puts what the canvas shows, at its zoom, on the clipboard.
    void CopyViewToClipboard();

    // --- Frame buffers (packed RGB, frameWidth x frameHeight) -------------------------
    std::vector<std::uint8_t> originalFrame;   // the frame as loaded
    std::vector<std::uint8_t> displayFrame;    // what the canvas shows
    std::vector<std::uint8_t> compositeFrame;  // the renderers' result for the exports
    std::unique_ptr<wxImage> displayImage;     // shares displayFrame's bytes
    wxBitmap viewBitmap;                       // the part of the frame painted last

    bool plainFrame = false;
    bool pointerInside = false;
    bool brushPreviewOnce = false;
    // Tracking state: a new run takes its reference frame difference at its first step;
    // the Target tracker's patch side and centre; the outline a Rigid or Affine run
    // started from (owned).
    bool trackingFirstStep = true;
    int frameDifference = 0;
    int previousFrameDifference = 0;
    int mossePatchSide = 0;
    ombrelix::IntPoint mosseCentre;
    std::unique_ptr<VertexList> eccStartMask;
    int mediaKind = MEDIAKIND_ANY;
    wxString mediaPath;
    wxString mediaExtension;
    wxString mediaBasePath;

    // Export choices kept between exports: opening media sets the output size and the
    // source, the frame count sets the range, closing returns the range to 1 .. 0.
    ombrelix::ExportSettings exportSettings;
    ombrelix::ImageExportSettings imageExportSettings;
    ombrelix::DialogPosition exportDialogPosition;
    ombrelix::DialogPosition exportImageDialogPosition;

    // --- Events ------------------------------------------------------------------------
    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnEnterWindow(wxMouseEvent& event);
    void OnLeaveWindow(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void Pan(wxMouseEvent& event);
    // Mouse tools and mask commands: their protocol comes with the editing tools.
    void OnLeftDown(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnRightUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnCommand(wxCommandEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnMouseCaptureLost(wxMouseCaptureLostEvent&) {}

    // The composition and view of one paint without drawing it (tests and the paint).
    // Returns the scaled view as packed RGB of viewWidth x viewHeight.
    void ComposeForPaint();
    const std::vector<std::uint8_t>& ViewPixels() const { return viewPixels; }

protected:
    void RepaintCanvas(bool erase, bool updateNow) override;
    void ShowToolCursor(ombrelix::ToolCursor cursor) override;
    void ShowBusy(bool busy) override;
    bool ShiftHeld() const override;
    bool RightButtonHeld() const override;

private:
    void RequestRepaint(bool updateNow);
    void ScaleView();
    float* WeightBuffer();
    // The tools' view of a mouse event.
    ombrelix::ToolEvent ToolEventOf(const wxMouseEvent& event) const;
    // No media, or the worker runs: the tools leave the mouse alone.
    bool ToolsInert() const;
    // The tools and their mouse protocol, which the mouse handlers feed.
    ombrelix::MouseProtocol mouse{*this};
    wxColour SelectedLayerColour() const;
    bool LoadImageFile(const wxString& path, std::vector<std::uint8_t>& rgb, int& width, int& height) const;
    void DrawEditingAids(wxDC& dc);
    void DrawBrush(wxDC& dc);

    std::function<void(Player&)> effectsRenderer;
    // The renderers' state, the overlays' drawing, and the effects that failed during the
    // last rendering (layer id, effect id), reported once it is done.
    std::unique_ptr<ombrelix::FrameRenderer> frameRenderer;
    std::unique_ptr<ombrelix::OverlayPainter> overlayPainter;
    std::vector<std::pair<int, int>> failedEffects;
    ombrelix::RenderInput FrameInput(const std::vector<std::uint8_t>& frame) const;
    void ReportFailedEffects();
    const std::uint8_t* decoderPicture = nullptr;
    void* decoderContext = nullptr;
    std::vector<std::uint8_t> frameImage;      // the loaded image file (image, sequence)
    wxString unreadablePicture;                // the sequence image that could not be read
    std::vector<float> ownWeights;             // used while no work buffers are linked
    std::vector<std::uint8_t> viewPixels;
    std::vector<ombrelix::SurfaceLayer> surfaces;

    wxPen boxPenDark;
    wxPen boxPenLight;
    wxPen handlePen;
public:
    // Tool cursors, in the order the tools choose among them.
    enum CursorId {
        CURSOR_PAINT_BRUSH, CURSOR_ADD_VERTEX, CURSOR_ERASER, CURSOR_MOVE_VERTEX, CURSOR_MOVE_VERTEX2,
        CURSOR_UPDATE_BRUSH, CURSOR_ROTATE, CURSOR_CROSS, CURSOR_MOVE_MASK, CURSOR_MAGIC_WAND,
        CURSOR_RECTANGLE, CURSOR_ELLIPSE, CURSOR_HAND, CURSOR_COUNT
    };
    const wxCursor& CursorOf(CursorId id) const { return cursors[id]; }

private:
    std::array<wxCursor, CURSOR_COUNT> cursors;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(Player);
    wxDECLARE_EVENT_TABLE();
    Player() = default;
};
