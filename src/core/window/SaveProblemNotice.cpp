/*
 * A problem counts as new by kind and failure alone; a repeat leaves current_ untouched, whatever
 * its detail.
 */
#include "core/window/SaveProblemNotice.h"

namespace quillet {

bool SaveProblemNotice::report(const SaveProblem& problem) {
    if (!said_.insert({problem.kind, problem.failure}).second) return false;
    current_ = problem;
    return true;
}

void SaveProblemNotice::clear() {
    said_.clear();
    current_.reset();
}

}  // namespace quillet
