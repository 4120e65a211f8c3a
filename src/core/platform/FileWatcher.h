#pragma once

// Tells when a file may have changed on disk: another program saved over it, replaced it or
// removed it. Programs often save by writing a new file and renaming it over the old one, which a
// watch of the file alone does not survive, so a watch covers the file's folder too. A change is
// only a hint to look: the one who watches compares what is on disk with what it knows.

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace quillet {

class FileWatcher {
  public:
    using WatchId = std::uint64_t;

    virtual ~FileWatcher() = default;
    // Calls `changed` on the main thread after the file at `path` (or what is in its folder)
    // changed, for as long as the watch lasts, also after the file was replaced.
    virtual WatchId watch(const std::string& path, std::function<void()> changed) = 0;
    virtual void unwatch(WatchId id) = 0;
};

// Sees nothing by itself: the test says which file changed.
class HeadlessFileWatcher : public FileWatcher {
  public:
    WatchId watch(const std::string& path, std::function<void()> changed) override;
    void unwatch(WatchId id) override;

    // Calls the watches of `path`, as the system would after a change.
    void fileChanged(const std::string& path);
    std::size_t watchCount() const { return watches_.size(); }
    bool watches(const std::string& path) const;

  private:
    struct Watch {
        std::string path;
        std::function<void()> changed;
    };
    std::map<WatchId, Watch> watches_;
    WatchId nextId_ = 1;
};

}  // namespace quillet
