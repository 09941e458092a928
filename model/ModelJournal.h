#pragma once
// The journal that the layer model writes every undoable change into. The project file
// implements it with its history table (one undo row and one redo row per record); tests
// implement it with a recording fake. Every call happens on the GUI thread.
//
// The model calls NewUndoStep before the records of a user action when it opens the step
// itself (layer setters, layer creation and deletion, depth swaps that start a step);
// for mask operations the caller opens the step first.
//
// Colours are 0x00RRGGBB. Vertex texts are "x,y,x,y,..." with each coordinate truncated
// toward zero. A work-buffer handle identifies the layer's work bitmaps while the program
// runs (it is written to the journal and never read back); it may be null.

#include <cstdint>
#include <string>

namespace ombrelix {

class ModelJournal {
public:
    virtual ~ModelJournal() = default;

    // Opens a new user action. Its first record cuts off what was undone and starts the
    // step; an action that records nothing leaves the journal, and what can be redone,
    // as they were.
    virtual void NewUndoStep() = 0;
    // The records between these two calls reach the file in one write, whole or not at
    // all (an action over many frames, or one that writes several records); their order
    // is kept. Batches nest: the outermost end writes them.
    virtual void BeginBatch() {}
    virtual void EndBatch() {}

    // A user action that may turn out to change nothing (a click that paints nothing
    // lasting): MarkPosition notes where the journal stands once its step is open, and
    // TakeBackToMark removes every record written since and puts back the undone actions
    // they cut off, so that the journal, what can be redone and the saved state are as if
    // the action had never been made. The mark is dropped by the next step opened, by
    // undo, redo and saving; a take-back without a mark does nothing.
    virtual void MarkPosition() {}
    virtual void TakeBackToMark() {}

    // A gesture on the canvas, from its press to its release. A journal that has to tell
    // the user something meanwhile (the file refused a record) tells it once the gesture
    // has ended: a message box in the middle would take the mouse away from the gesture,
    // which would then never end. The calls do not nest; an end without a beginning does
    // nothing.
    virtual void BeginGesture() {}
    virtual void EndGesture() {}

    // A layer was created with this name, colour and depth.
    virtual void RecordLayerCreated(int id, const std::string& name, int colourRgb, int depth) = 0;
    // A layer was deleted from the given depth (always the bottom one: the model moves it
    // there first, journaling the swaps, and journals its attributes and masks before this).
    virtual void RecordLayerDeleted(int id, int depth) = 0;

    // A key mask was created on a frame; its polygon follows as a mask change.
    virtual void RecordMaskCreated(int id, int frame) = 0;
    // A key mask was deleted; count and text describe its polygon (undo adds it back).
    virtual void RecordMaskDeleted(int id, int frame, int count, const std::string& vertexText,
                                   bool groupedBefore, bool groupedAfter) = 0;
    // The polygon of a key mask changed. A count below 2 means "no polygon to restore"
    // (such a side leaves the mask as it is when replayed).
    virtual void RecordMaskChanged(int id, int frame, int oldCount, const std::string& oldText,
                                   int newCount, const std::string& newText, bool groupedBefore,
                                   bool groupedAfter) = 0;
    // The span first .. last was created (created = true) or removed, while acting on frame.
    virtual void RecordInterpolation(int id, int frame, int first, int last, bool created,
                                     bool groupedBefore, bool groupedAfter) = 0;

    virtual void RecordName(int id, const std::string& oldText, const std::string& newText) = 0;
    virtual void RecordDescription(int id, const std::string& oldText, const std::string& newText) = 0;
    virtual void RecordUrl(int id, const std::string& oldText, const std::string& newText) = 0;
    // Effect settings texts (the layer's stored settings text before and after).
    virtual void RecordEffects(int id, const std::string& oldText, const std::string& newText) = 0;
    // Thumbnails before and after: each null (no thumbnail) or 230 x 230 packed RGB bytes.
    // The journal encodes them; undo restores the old one, redo the new one.
    virtual void RecordThumbnail(int id, const std::uint8_t* oldRgb, const std::uint8_t* newRgb) = 0;
    virtual void RecordFlags(int id, bool oldHidden, bool oldLocked, bool newHidden, bool newLocked) = 0;
    virtual void RecordColour(int id, int oldRgb, int newRgb) = 0;
    // Layer id was at depth and otherId at otherDepth before they swapped.
    virtual void RecordDepthSwap(int id, int depth, int otherId, int otherDepth) = 0;
};

// The records written while it lives form one batch of the journal (none when null).
class JournalBatch {
public:
    explicit JournalBatch(ModelJournal* journal) : journal_(journal)
    {
        if (journal_)
            journal_->BeginBatch();
    }
    ~JournalBatch()
    {
        if (journal_)
            journal_->EndBatch();
    }
    JournalBatch(const JournalBatch&) = delete;
    JournalBatch& operator=(const JournalBatch&) = delete;

private:
    ModelJournal* journal_;
};

}
