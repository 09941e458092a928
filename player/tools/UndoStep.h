#pragma once
#include "model/ModelJournal.h"
#include "model/VOManager.h"

#include <optional>

namespace ombrelix {

// One user action in the journal: made at the start of an edit, it opens a new undo
// step, so that the edit's records are undone together and never join the action before.
// A multi-frame edit keeps it for its whole run and has its records written as one batch,
// which ends however the run ends.
class UndoStep {
public:
    explicit UndoStep(VOManager* model, bool batch = false)
    {
        ModelJournal* journal = model ? model->GetJournal() : nullptr;
        if (!journal)
            return;
        journal->NewUndoStep();
        if (batch)
            batch_.emplace(journal);
    }

private:
    std::optional<JournalBatch> batch_;
};

}
