#pragma once
#include "model/ModelJournal.h"
#include "model/VOManager.h"

namespace ombrelix {

// One user action in the journal: made at the start of an edit, it opens a new undo
// step, so that the edit's records are undone together and never join the action before.
// A multi-frame edit keeps it for its whole run.
class UndoStep {
public:
    explicit UndoStep(VOManager* model)
    {
        if (model && model->GetJournal())
            model->GetJournal()->NewUndoStep();
    }
    UndoStep(const UndoStep&) = delete;
    UndoStep& operator=(const UndoStep&) = delete;
};

}
