#pragma once
#include <vector>

class VertexList;

namespace ombrelix {

class VOManager;

// What a press found before its drag changed anything: the layer and frame of the mask
// being edited and its polygon then, or that the press made the mask itself. A drag that
// is given up without being stored puts that back, so that the layer model never keeps
// an edit its journal does not hold.
class DragOrigin {
public:
    // The press edits this mask (null: no mask) of layer on frame.
    void Take(const VertexList* mask, int layer, int frame);
    // The press stored a new mask of layer on frame.
    void TakeCreated(int layer, int frame);
    void Forget();

    enum class PutBackResult { Nothing, Restored, MaskToDelete };
    // Gives the model's key mask of that layer and frame its polygon of the press again
    // (its bitmap refilled). A mask the press made itself is left to the caller, to be
    // deleted with a record.
    PutBackResult PutBack(VOManager* model);

    // Whether the model's mask of that layer and frame is as the press found it: none
    // then and none now (a mask the press made has gone again), or a key mask with the
    // vertex text it had.
    bool Unchanged(const VOManager* model) const;

    int Layer() const { return layer; }
    int Frame() const { return frame; }
    bool HadMask() const { return hadMask; }

private:
    int layer = -1;
    int frame = -1;
    bool hadMask = false;
    bool created = false;
    std::vector<float> points;   // (x, y) pairs
};

}
