#pragma once

// What the window's save-problem bar says: a background save or journal write that failed, or a
// file on disk that can no longer be read. Each cause is said once (a timer retrying into a full
// disk does not bring the bar back after the user closed it); a successful save clears them all.
// A save that fails while the journal cannot be written either is one sentence that says both:
// then nothing would survive a crash, and the user has to save elsewhere.

#include <optional>
#include <set>
#include <string>
#include <tuple>

#include "core/model/DocumentLifecycle.h"

namespace quillet {

class SaveProblemNotice {
  public:
    // True when the problem is one not said since the last success: the bar shows current().
    bool report(const SaveProblem& problem);
    // A journal write succeeded: the changes would survive a crash again. True when what the bar
    // says changes.
    bool journalWritten();
    // A save succeeded (or the file was read again): nothing is left to say.
    void clear();
    // The user closed the bar: the problem stays said.
    void dismiss() { current_.reset(); }

    const std::optional<SaveProblem>& current() const { return current_; }

  private:
    bool say(const SaveProblem& problem);

    std::set<std::tuple<SaveProblemKind, WriteFailure, bool>> said_;
    std::optional<SaveProblem> current_;
    std::optional<SaveProblem> saveFailure_;  // the last failed save since a success
    bool journalFailed_ = false;
};

}  // namespace quillet
