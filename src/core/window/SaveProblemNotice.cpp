/*
 * Turns failed saves and failed journal writes into at most one problem to show, and says each
 * combination of kind, failure and noRecoveryCopy once until clear empties the set.
 */
#include "core/window/SaveProblemNotice.h"

namespace quillet {

bool SaveProblemNotice::say(const SaveProblem& problem) {
    if (!said_.insert({problem.kind, problem.failure, problem.noRecoveryCopy}).second) return false;
    current_ = problem;
    return true;
}

bool SaveProblemNotice::report(const SaveProblem& problem) {
    switch (problem.kind) {
        case SaveProblemKind::JournalFailed:
            journalFailed_ = true;
            // A journal failure after a failed save is told as that save with noRecoveryCopy set.
            // The flag makes a new key in said_, so it is said even if the save alone already was.
            if (saveFailure_) {
                SaveProblem both = *saveFailure_;
                both.noRecoveryCopy = true;
                saveFailure_ = both;
                return say(both);
            }
            return say(problem);
        case SaveProblemKind::SaveFailed: {
            SaveProblem save = problem;
            save.noRecoveryCopy = journalFailed_;
            saveFailure_ = save;
            return say(save);
        }
        case SaveProblemKind::UnreadableOnDisk:
            break;
    }
    return say(problem);
}

bool SaveProblemNotice::journalWritten() {
    journalFailed_ = false;
    if (saveFailure_) saveFailure_->noRecoveryCopy = false;
    if (!current_) return false;
    // said_ is kept, so the same journal failure coming back stays silent until clear.
    if (current_->kind == SaveProblemKind::JournalFailed) {
        current_.reset();
        return true;
    }
    if (!current_->noRecoveryCopy) return false;
    current_->noRecoveryCopy = false;
    return true;
}

void SaveProblemNotice::clear() {
    said_.clear();
    current_.reset();
    saveFailure_.reset();
    journalFailed_ = false;
}

}  // namespace quillet
