/*
 * Runs each mouse gesture against the canvas editor's shared state. A press begins a gesture and
 * an undo step, marks the journal position, turns an interpolated mask into a key mask, and
 * records the press origin. Releases commit the tool's bitmap or polygon; scope guards then clear
 * the drag flags, take back an unchanged edit and end the gesture. Moves dispatch on the flags in
 * canvas.tools that the presses set, so a tool's press must set the flag that Motion and the
 * release test.
 */
#include "player/tools/MouseProtocol.h"

#include <vector>

#include "model/VOManager.h"
#include "geometry/VertexList.h"
#include "player/CanvasEditor.h"
#include "player/tools/UndoStep.h"

namespace ombrelix {

MouseProtocol::MouseProtocol(CanvasEditor& canvas) : canvas(canvas), box(canvas)
{
}

void MouseProtocol::LeftPress(const ToolEvent& event)
{
    CanvasEditor& c = canvas;
    ToolFlags& t = c.tools;
    const int layer = c.GetSelectedLayer();
    if (c.IsLayerLocked(layer))
        return;
    c.BeginGesture();
    // The undo step is destroyed when LeftPress returns, on each early return as well, so the
    // conversion and the tool's press below fall inside it.
    UndoStep step(c.voManager);
    if (ModelJournal* journal = c.voManager ? c.voManager->GetJournal() : nullptr)
        journal->MarkPosition();
    // The flag is cleared first so that pressConverted records whether this press itself converted
    // the mask.
    t.keyMaskConverted = false;
    c.ConvertInterpolatedMask();
    c.pressConverted = t.keyMaskConverted;
    // A press that ends a rotation or a vertex drag belongs to the gesture already under way, so
    // the origin taken at that gesture's first press is kept.
    if (!t.rotating && !t.vertexDragging) {
        c.RememberSelected();
        c.pressOrigin.Take(c.selectedMask, layer, c.currentFrame);
    }
    c.dragStartX = event.x;
    c.dragStartY = event.y;
    if (c.layerManager)
        c.layerManager->SelectFrames(c.currentFrame, c.currentFrame);

    const int tool = c.settings.currentTool;
    // A press on a move/resize handle is taken by that tool alone; the hit test and the
    // deselection below are skipped.
    if (tool == TOOL_MOVE_RESIZE && box.moveResize.PressHandle())
        return;
    // While a rotation is under way, this press is the second one, and it finishes the rotation.
    if (t.rotating) {
        box.rotation.End();
        return;
    }
    if (tool == TOOL_ROTATION)
        box.rotation.Begin();
    // A wand press outside the frame falls through to the hit test, then returns below without a
    // fill.
    if (tool == TOOL_MAGIC_WAND && c.IsInFrame(c.dragStartX, c.dragStartY)) {
        box.wand.Press(event);
        return;
    }
    // A left press during a vertex drag only ends that drag: vertices are deselected and the
    // change is sent, and no new edit starts.
    if (t.vertexDragging && c.selectedMask) {
        t.vertexDragging = false;
        c.selectedMask->DeselectAllVertices();
        c.SendMaskChanged(layer, c.currentFrame, false, false);
        c.RepaintCanvas(false, false);
        return;
    }
    t.moveDragging = false;
    t.vertexDragging = false;
    c.UpdateCursor();
    c.DeselectAllVertices();
    c.pressHit = c.HitTestMask(c.dragStartX, c.dragStartY);
    // Rotation already got its Begin above, and the wand acts only inside the frame, so neither
    // gets the generic Press.
    if (tool == TOOL_ROTATION || tool == TOOL_MAGIC_WAND)
        return;
    box.Get(tool).Press(event);
    // A vertex the vertex tool inserted goes under the pointer at once (within the band a
    // file keeps). A vertex picked stays where it is until the pointer moves: a click on
    // it, anywhere within its pick radius, changes nothing.
    if (tool == TOOL_VERTEX && t.vertexDragging && box.vertex.InsertedAtPress())
        Motion(event);
}

void MouseProtocol::RightPress(const ToolEvent& event)
{
    CanvasEditor& c = canvas;
    ToolFlags& t = c.tools;
    const int layer = c.GetSelectedLayer();
    if (c.IsLayerLocked(layer))
        return;
    if (t.rotating)
        c.AbandonRotation();
    // The right release ends a move or vertex drag of the left button: the right press
    // gives it up, as it gives up a rotation.
    if (t.moveDragging || t.vertexDragging)
        c.AbandonDrag();
    c.dragStartX = event.x;
    c.dragStartY = event.y;
    c.BeginGesture();
    UndoStep step(c.voManager);
    if (ModelJournal* journal = c.voManager ? c.voManager->GetJournal() : nullptr)
        journal->MarkPosition();
    t.keyMaskConverted = false;
    c.ConvertInterpolatedMask();
    c.pressConverted = t.keyMaskConverted;
    // Unless a drag is still under way after the abandons above, this press takes a new origin.
    if (!c.DragUnderWay())
        c.pressOrigin.Take(c.selectedMask, layer, c.currentFrame);
    const int tool = c.settings.currentTool;
    if (tool == TOOL_SCISSORS)
        box.vertex.RightPress(event);   // the scissors step back as the vertex tool does
    else if (tool != TOOL_MOVE_RESIZE && tool != TOOL_ROTATION)
        box.Get(tool).RightPress(event);
}

void MouseProtocol::LeftRelease(const ToolEvent& event)
{
    CanvasEditor& c = canvas;
    ToolFlags& t = c.tools;
    c.CatchUpFrame();
    // The flag is cleared before any return, so it is off whichever path the release takes.
    VertexList::painting = false;
    const int layer = c.GetSelectedLayer();
    // Whatever ends the release early, the drags of this press are over, and what they
    // recorded stays only if they changed something.
    struct EndDrags {
        CanvasEditor& c;
        ~EndDrags()
        {
            c.tools.moveDragging = c.tools.vertexDragging = c.tools.brushPainting = false;
            c.tools.rectangleDrawing = c.tools.ellipseDrawing = c.tools.resizing = c.tools.wandFilling = false;
            c.handleKind = 4;
            c.TakeBackIfUnchanged();
            c.EndGesture();
        }
    } endDrags{c};

    if (c.IsLayerLocked(layer))
        return;
    const bool shape = t.rectangleDrawing || t.ellipseDrawing || t.rectangleErasing || t.ellipseErasing;
    // Shape drawing may run without a selected mask; every other release needs a selected mask
    // that is neither locked nor hidden.
    if (!shape && (!c.selectedMask || c.selectedMask->locked || c.selectedMask->hidden))
        return;
    const int tool = c.settings.currentTool;
    // A move/resize release with no move or resize under way does nothing more.
    if (tool == TOOL_MOVE_RESIZE && !t.moveDragging && !t.resizing)
        return;
    if (tool == TOOL_ROTATION)
        return;
    if ((t.moveDragging || t.vertexDragging) && c.selectedMask)
        c.selectedMask->DeselectAllVertices();

    if ((t.brushPainting || t.wandFilling) && c.selectedMask) {
        // The flag is read and cleared before the commit, so CommitBitmap learns whether this
        // gesture's press converted an interpolated mask.
        const bool converted = t.keyMaskConverted;
        t.keyMaskConverted = false;
        c.CommitBitmap(layer, converted);
    } else if ((t.rectangleDrawing || t.ellipseDrawing) && c.selectedMask) {
        (t.rectangleDrawing ? static_cast<ShapeTool&>(box.rectangle) : box.ellipse).PaintShape(false);
        c.CommitBitmap(layer, false);
    }
    // Polygon edits (vertex, move, resize) are sent as a mask change here; the bitmap commits
    // above do not send one.
    if (t.vertexDragging || t.moveDragging || t.resizing)
        c.SendMaskChanged(layer, c.currentFrame, false, false);
    c.RepaintCanvas(false, false);
}

void MouseProtocol::RightRelease(const ToolEvent& event)
{
    CanvasEditor& c = canvas;
    ToolFlags& t = c.tools;
    // Like EndDrags, this guard runs on every return, clearing the erase flags, taking back an
    // unchanged edit and ending the gesture.
    struct EndErasing {
        CanvasEditor& c;
        ~EndErasing()
        {
            c.tools.brushErasing = c.tools.rectangleErasing = c.tools.ellipseErasing = c.tools.wandFilling = false;
            c.TakeBackIfUnchanged();
            c.EndGesture();
        }
    } endErasing{c};

    c.CatchUpFrame();
    const int layer = c.GetSelectedLayer();
    if (!c.selectedMask || c.IsLayerLocked(layer))
        return;
    t.moveDragging = false;
    t.vertexDragging = false;
    VertexList::painting = false;
    // The vertex tool's right press, which the scissors share, needs nothing at the release.
    if (c.settings.currentTool == TOOL_VERTEX)
        return;
    if (!t.brushErasing && !t.wandFilling && !t.rectangleErasing && !t.ellipseErasing)
        return;
    // The polygon as it was, to be recorded with the deletion if too little is left.
    const std::vector<Vertex> before = c.selectedMask->Vertices();
    // Rectangle and ellipse erasing are applied only at the release, with PaintShape given true.
    if (t.rectangleErasing)
        box.rectangle.PaintShape(true);
    else if (t.ellipseErasing)
        box.ellipse.PaintShape(true);
    const bool painted = c.KeepPaintedRegion();
    c.RememberSelected();
    // When the painted bitmap yields no polygon, the mask is deleted together with the vertices it
    // had before erasing.
    if (painted && !c.PolygonFromPaintedMask())
        c.DeleteFailedMask(*c.selectedMask, before, c.currentFrame);
    c.LoadFrameMasks(c.currentFrame);
    c.SendMaskChanged(layer, c.currentFrame, false, false);
    t.brushErasing = t.rectangleErasing = t.ellipseErasing = t.wandFilling = false;
    c.RepaintCanvas(false, false);
}

bool MouseProtocol::Motion(const ToolEvent& event)
{
    CanvasEditor& c = canvas;
    const ToolFlags& t = c.tools;
    c.CatchUpFrame();
    const int tool = c.settings.currentTool;
    // The tool's cursor is shown on every move, on a locked layer too.
    const ToolCursor cursor = box.Get(tool).MotionCursor();
    if (cursor != ToolCursor::Unchanged)
        c.ShowToolCursor(cursor);
    const bool unlocked = !c.IsLayerLocked(c.GetSelectedLayer());

    // A held wand fill runs again from the pointer on each move inside the frame, whatever the
    // tool; a move outside the frame falls to the checks below.
    if (t.wandFilling && unlocked && c.IsInFrame(event.x, event.y)) {
        box.wand.DragTo(event);
        return true;
    }
    // The move/resize tool with nothing being dragged or resized reports false, so no repaint
    // follows.
    if (tool == TOOL_MOVE_RESIZE && unlocked && !t.moveDragging && !t.resizing)
        return false;
    if (unlocked) {
        // Resizing and erasing do not depend on the left button, so they are tested before
        // event.leftDown.
        if (t.resizing) {
            box.moveResize.ResizeTo(event);
        } else if (t.brushErasing && c.selectedMask) {
            box.brush.EraseTo(event);
        } else if (t.rotating) {
            // A rotation move that does not turn anything reports false, so no repaint follows.
            if (!box.rotation.TurnTo(event))
                return false;
        } else if (event.leftDown) {
            if (t.moveDragging)
                box.moveResize.DragTo(event);
            else if (t.vertexDragging)
                box.vertex.DragTo(event);
            else if (t.brushPainting && c.selectedMask)
                box.brush.PaintTo(event);
        } else {
            // With no left button down, a vertex hover that handled the move ends it; scissors
            // tracing follows the pointer only while the right button is up.
            if (tool == TOOL_VERTEX && c.selectedMask && box.vertex.Hover(event))
                return true;
            if (t.scissorsTracing && !c.RightButtonHeld())
                box.scissors.LiveWire(event);
        }
    }
    return true;
}

}
