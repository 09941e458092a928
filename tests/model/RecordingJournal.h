#pragma once
// A journal for tests: keeps every record in memory, grouped in undo steps, logs each
// call as a line of text, and replays steps backward (undo) or forward (redo) on the
// layer model the way the program's command dispatcher does.

#include <cstdint>
#include <string>
#include <vector>

#include "model/ModelJournal.h"
#include "model/VOManager.h"

namespace ombrelix::test {

struct JournalRecord {
    enum Kind {
        LayerCreated, LayerDeleted, MaskCreated, MaskDeleted, MaskChanged, Interpolation, Name,
        Description, Url, Effects, Thumbnail, Flags, Colour, DepthSwap
    } kind = LayerCreated;
    int id = 0;
    int frame = 0;
    int a = 0, b = 0;                    // depth / counts / span ends / colours
    bool created = false;
    bool oldHidden = false, oldLocked = false, newHidden = false, newLocked = false;
    std::string text, oldText, newText;
    std::vector<std::uint8_t> oldThumb, newThumb;
};

class RecordingJournal : public ModelJournal {
public:
    void NewUndoStep() override;
    void MarkPosition() override;
    void TakeBackToMark() override;
    void RecordLayerCreated(int id, const std::string& name, int colourRgb, int depth) override;
    void RecordLayerDeleted(int id, int depth) override;
    void RecordMaskCreated(int id, int frame) override;
    void RecordMaskDeleted(int id, int frame, int count, const std::string& vertexText, bool groupedBefore,
                           bool groupedAfter) override;
    void RecordMaskChanged(int id, int frame, int oldCount, const std::string& oldText, int newCount,
                           const std::string& newText, bool groupedBefore, bool groupedAfter) override;
    void RecordInterpolation(int id, int frame, int first, int last, bool created, bool groupedBefore,
                             bool groupedAfter) override;
    void RecordName(int id, const std::string& oldText, const std::string& newText) override;
    void RecordDescription(int id, const std::string& oldText, const std::string& newText) override;
    void RecordUrl(int id, const std::string& oldText, const std::string& newText) override;
    void RecordEffects(int id, const std::string& oldText, const std::string& newText) override;
    void RecordThumbnail(int id, const std::uint8_t* oldRgb, const std::uint8_t* newRgb) override;
    void RecordFlags(int id, bool oldHidden, bool oldLocked, bool newHidden, bool newLocked) override;
    void RecordColour(int id, int oldRgb, int newRgb) override;
    void RecordDepthSwap(int id, int depth, int otherId, int otherDepth) override;

    // Replays the last applied step backward / the next step forward; false when none.
    bool Undo(VOManager& model);
    bool Redo(VOManager& model);

    // One line per call, in order ("step" for NewUndoStep).
    std::vector<std::string> log;
    std::vector<std::vector<JournalRecord>> steps;
    std::size_t applied = 0;

private:
    void Add(JournalRecord r, const std::string& line);

    bool pending_ = false;       // a step was opened; it starts with its first record
    std::size_t records_ = 0;    // records written so far
    // The journal as it stood when the action under way began.
    struct Mark {
        bool set = false;
        std::vector<std::vector<JournalRecord>> steps;
        std::size_t applied = 0;
        bool pending = false;
        std::size_t records = 0;
    } mark_;
    void Replay(VOManager& model, const JournalRecord& r, bool redo);
};

// Polygon from a vertex text ("x,y,x,y"), as the journal replay reads it.
VertexList* PolygonFromText(VOManager& model, int id, int count, const std::string& text);

// The whole model as text: every layer (by id) with its attributes, effect slots and,
// per frame, its mask (key polygons as stored, in-between polygons as evaluated).
std::string Snapshot(const VOManager& model);

}
