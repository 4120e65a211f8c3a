/*
 * Keeps watches in a map by id and runs their callbacks only when fileChanged is called with a
 * path equal to theirs. Ids count up from 1 and are not reused, so a stale id cannot reach a later
 * watch.
 */
#include "core/platform/FileWatcher.h"

#include <vector>

namespace quillet {

FileWatcher::WatchId HeadlessFileWatcher::watch(const std::string& path, std::function<void()> changed) {
    const WatchId id = nextId_++;
    watches_.emplace(id, Watch{path, std::move(changed)});
    return id;
}

void HeadlessFileWatcher::unwatch(WatchId id) {
    watches_.erase(id);
}

void HeadlessFileWatcher::fileChanged(const std::string& path) {
    // A watch may end (or another begin) inside a callback.
    std::vector<WatchId> ids;
    for (const auto& [id, w] : watches_) {
        if (w.path == path) ids.push_back(id);
    }
    for (WatchId id : ids) {
        // Looked up again because an earlier callback may have erased this watch.
        auto it = watches_.find(id);
        if (it != watches_.end() && it->second.changed) {
            // Copied so that a callback ending its own watch does not destroy the function while
            // it runs.
            auto changed = it->second.changed;
            changed();
        }
    }
}

bool HeadlessFileWatcher::watches(const std::string& path) const {
    for (const auto& [id, w] : watches_) {
        if (w.path == path) return true;
    }
    return false;
}

}  // namespace quillet
