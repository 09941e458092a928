#pragma once
// The one list of the journal's record kinds.

#include "project/JournalRecord.h"

namespace ombrelix {

// The kind of the rows of that type; null for separators and types no kind knows.
const JournalRecord* FindJournalRecord(int type);

}
