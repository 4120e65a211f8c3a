#pragma once

// A document whose file another program changed: the window's file watcher reports the change
// and a save that came back ChangedOnDisk asks the same question. Without unsaved changes the
// document reloads the file, keeping the selected notes selected; with unsaved changes the user
// chooses to keep theirs (it replaces the other file), load the other version, or save theirs
// as a copy (the document then belongs to the copy).

#include <functional>
#include <string>

#include "core/model/DocumentSession.h"
#include "core/platform/Alert.h"

namespace quillet {

enum class ExternalChangeOutcome {
    NothingChanged,  // the file is the one the document knows (or there is none)
    Reloaded,        // no unsaved changes: the other version was loaded
    KeptMine,        // the user's version replaced the other file
    LoadedTheirs,    // the other version replaced the user's changes
    SavedCopy,       // the user's version went to a new file
    Cancelled,       // the copy's save panel was cancelled: nothing changed
    Failed,          // a read or a save failed: the message says why, the document is as it was
};

// Texts of the question and of a failed save.
AlertRequest externalChangeAlert(const std::string& path);
AlertRequest saveFailedAlert(const SaveResult& result);

// Looks at the document's file and acts as above; the question is a sheet on the document's
// window. `done` runs once the outcome is known (at once when nothing is asked). Failures are
// also shown to the user as an alert.
void documentFileChangedOnDisk(
    DocumentSession& session,
    std::function<void(ExternalChangeOutcome, const std::string& message)> done = {});

}  // namespace quillet
