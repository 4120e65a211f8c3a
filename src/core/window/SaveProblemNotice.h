#pragma once

// What the window's save-problem bar says: a background save or journal write that failed, or a
// file on disk that can no longer be read. Each cause is said once (a timer retrying into a full
// disk does not bring the bar back after the user closed it); a successful save clears them all.

#include <optional>
#include <set>
#include <string>
#include <utility>

#include "core/platform/AtomicFile.h"

namespace quillet {

enum class SaveProblemKind {
    SaveFailed,        // the document could not be saved in place
    JournalFailed,     // the unsaved changes could not be kept in the journal
    UnreadableOnDisk,  // another program replaced the file with something that cannot be read
};

struct SaveProblem {
    SaveProblemKind kind = SaveProblemKind::SaveFailed;
    WriteFailure failure = WriteFailure::Other;
    std::string detail;  // the full reason, for the bar's tool tip
};

class SaveProblemNotice {
  public:
    // True when the problem is one not said since the last success: the bar shows it.
    bool report(const SaveProblem& problem);
    // A save succeeded (or the file was read again): nothing is left to say.
    void clear();
    // The user closed the bar: the problem stays said.
    void dismiss() { current_.reset(); }

    const std::optional<SaveProblem>& current() const { return current_; }

  private:
    std::set<std::pair<SaveProblemKind, WriteFailure>> said_;
    std::optional<SaveProblem> current_;
};

}  // namespace quillet
