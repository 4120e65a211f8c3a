/*
 * Records alerts and answers them from a script without a user; a sheet's completion runs at once
 * or is queued with its answer.
 */
#include "core/platform/Alert.h"

namespace quillet {

AlertAnswer HeadlessAlertPresenter::nextAnswer() {
    if (script_.empty()) return defaultAnswer;
    AlertAnswer a = script_.front();
    script_.erase(script_.begin());
    return a;
}

AlertAnswer HeadlessAlertPresenter::runModal(const AlertRequest& alert) {
    shown_.push_back({alert, false, nullptr});
    return nextAnswer();
}

void HeadlessAlertPresenter::beginSheet(const AlertRequest& alert, void* window,
                                        std::function<void(AlertAnswer)> completion) {
    shown_.push_back({alert, true, window});
    // Taken even when there is no completion, so such a sheet still uses up its scripted answer.
    AlertAnswer answer = nextAnswer();
    if (!completion) return;
    if (completeSheetsImmediately) {
        completion(answer);
    } else {
        pending_.emplace_back(std::move(completion), answer);
    }
}

void HeadlessAlertPresenter::runPendingSheets() {
    // Moved out first: a completion may begin another held sheet, which would grow the vector
    // being looped over.
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto& [fn, answer] : pending) fn(answer);
}

}  // namespace quillet
