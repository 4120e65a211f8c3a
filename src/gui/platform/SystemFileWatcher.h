#pragma once

// The file watcher on QFileSystemWatcher (inotify): one watch of the file and one of its folder,
// so that a file another program replaced by renaming a new one over it is still seen, and
// watched again.

#include <QFileSystemWatcher>
#include <QObject>
#include <map>

#include "core/platform/FileWatcher.h"

namespace quillet::gui {

class SystemFileWatcher : public FileWatcher {
  public:
    SystemFileWatcher();
    ~SystemFileWatcher() override;

    WatchId watch(const std::string& path, std::function<void()> changed) override;
    void unwatch(WatchId id) override;

  private:
    struct Watch {
        QString file;
        QString folder;
        std::function<void()> changed;
    };
    void seen(const QString& path);
    void rewatch();

    QFileSystemWatcher watcher_;
    std::map<WatchId, Watch> watches_;
    WatchId nextId_ = 1;
};

}  // namespace quillet::gui
