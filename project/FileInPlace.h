#pragma once
// Putting a finished project file under a name that may already hold one. The engine pairs
// a file with whatever log ("-wal"), index ("-shm") or rollback journal ("-journal") lies
// beside it under its name: a log or a journal left there by the file that had the name
// before (its program killed, say) would be replayed or rolled back into the new file at
// its first opening, mixing the two. So the side files of the file replaced go with it,
// and nothing is replaced while another program uses that file.

#include <string>

namespace ombrelix {

struct PutInPlaceResult {
    enum Outcome {
        Done,
        // Another program (or another connection of this one) uses the file that `to` names:
        // it holds one of the engine's locks on it, or on the index of its log (which every
        // connection that reads the log holds for as long as it is open). Nothing was changed.
        InUse,
        SideFile,   // a side file of it could not be removed (see `sideFile`, `error`): nothing was renamed
        Rename,     // the rename failed (see `error`); the side files of what `to` named are gone
    } outcome = Done;
    std::string sideFile;
    int error = 0;
};
// Renames the file at `from` onto `to`, in one rename, after removing the log, its index
// and the rollback journal beside `to` (whether a file is at `to` or not: side files
// without their file belong to no file that could still take them). While it works, the
// file at `to` is held with the engine's locks, so that no program starts on it meanwhile.
PutInPlaceResult PutInPlace(const std::string& from, const std::string& to);

}
