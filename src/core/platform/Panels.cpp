/*
 * Answers panels without showing any: each request is recorded first, then takes the next scripted
 * answer from the front of its list. Open and save panels have separate scripts and records.
 * Sheets complete synchronously, before the begin call returns.
 */
#include "core/platform/Panels.h"

namespace quillet {

PanelPresenter::OpenResult HeadlessPanelPresenter::nextOpen(const OpenPanelOptions& options) {
    // An exhausted script and a scripted nullopt look the same to the caller: both are a cancelled
    // panel.
    if (openScript_.empty()) return std::nullopt;
    OpenResult r = std::move(openScript_.front());
    openScript_.erase(openScript_.begin());
    // A panel that allows one file at a time cannot answer more.
    if (r && !options.allowsMultipleSelection && r->size() > 1) r->resize(1);
    return r;
}

PanelPresenter::SaveResult HeadlessPanelPresenter::nextSave() {
    if (saveScript_.empty()) return std::nullopt;
    SaveResult r = std::move(saveScript_.front());
    saveScript_.erase(saveScript_.begin());
    return r;
}

PanelPresenter::OpenResult HeadlessPanelPresenter::runOpenPanel(const OpenPanelOptions& options) {
    open_.push_back({options, false, nullptr});
    return nextOpen(options);
}

void HeadlessPanelPresenter::beginOpenSheet(const OpenPanelOptions& options, void* window,
                                            std::function<void(OpenResult)> completion) {
    open_.push_back({options, true, window});
    OpenResult r = nextOpen(options);
    // By now the request is recorded and its answer used up, so a completion that opens another
    // panel gets the following answer.
    if (completion) completion(std::move(r));
}

PanelPresenter::SaveResult HeadlessPanelPresenter::runSavePanel(const SavePanelOptions& options) {
    save_.push_back({options, false, nullptr});
    return nextSave();
}

void HeadlessPanelPresenter::beginSaveSheet(const SavePanelOptions& options, void* window,
                                            std::function<void(SaveResult)> completion) {
    save_.push_back({options, true, window});
    SaveResult r = nextSave();
    if (completion) completion(std::move(r));
}

}  // namespace quillet
