/*
 * Turns Qt's notices about paths into callbacks for the watches held in a map by id. watch()
 * records the absolute file and folder, and rewatch() adds to watcher_ whatever paths of the map
 * it lacks. A notice goes to seen(), which renews the paths before it calls back. A folder's
 * notice reaches the watches of that folder, so a callback can run though its own file did not
 * change.
 */
#include "gui/platform/SystemFileWatcher.h"

#include <QFileInfo>
#include <QSet>
#include <vector>

namespace quillet::gui {

SystemFileWatcher::SystemFileWatcher() {
    QObject::connect(&watcher_, &QFileSystemWatcher::fileChanged, &watcher_,
                     [this](const QString& path) { seen(path); });
    QObject::connect(&watcher_, &QFileSystemWatcher::directoryChanged, &watcher_,
                     [this](const QString& path) { seen(path); });
}

SystemFileWatcher::~SystemFileWatcher() = default;

FileWatcher::WatchId SystemFileWatcher::watch(const std::string& path, std::function<void()> changed) {
    const WatchId id = nextId_++;
    const QFileInfo info(QString::fromStdString(path));
    watches_.emplace(id, Watch{info.absoluteFilePath(), info.absolutePath(), std::move(changed)});
    rewatch();
    return id;
}

void SystemFileWatcher::unwatch(WatchId id) {
    if (watches_.erase(id) == 0) return;
    // Two watches can share a file or a folder, so a path is dropped only when no remaining watch
    // names it.
    QSet<QString> wanted;
    for (const auto& [other, w] : watches_) wanted << w.file << w.folder;
    QStringList gone;
    for (const QString& p : watcher_.files() + watcher_.directories()) {
        if (!wanted.contains(p)) gone << p;
    }
    if (!gone.isEmpty()) watcher_.removePaths(gone);
}

void SystemFileWatcher::rewatch() {
    const QStringList files = watcher_.files();
    const QStringList folders = watcher_.directories();
    for (const auto& [id, w] : watches_) {
        if (!folders.contains(w.folder)) watcher_.addPath(w.folder);
        // A file replaced by another one is no longer watched: the new one is.
        if (!files.contains(w.file) && QFileInfo::exists(w.file)) watcher_.addPath(w.file);
    }
}

void SystemFileWatcher::seen(const QString& path) {
    rewatch();
    // A callback may call watch() or unwatch() and change the map, so the ids are collected first
    // and each is looked up again before its call.
    std::vector<WatchId> ids;
    for (const auto& [id, w] : watches_) {
        if (w.file == path || w.folder == path) ids.push_back(id);
    }
    for (WatchId id : ids) {
        auto it = watches_.find(id);
        if (it == watches_.end() || !it->second.changed) continue;
        // A copy, so that the function outlives its map entry if it removes its own watch.
        auto changed = it->second.changed;
        changed();
    }
}

}  // namespace quillet::gui
