#pragma once

// One import the window runs: the files are read on a thread of the session's own (the window
// stays responsive and can show progress and cancel), then, back on the main thread, the notes
// go in as one undoable step and one alert lists every file that could not be read.

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/model/NoteImport.h"
#include "core/platform/Alert.h"

namespace quillet {

class DocumentSession;

class ImportSession {
  public:
    ImportSession(DocumentSession& document, std::vector<std::filesystem::path> paths);
    // Cancels and waits for the reading thread.
    ~ImportSession();
    ImportSession(const ImportSession&) = delete;
    ImportSession& operator=(const ImportSession&) = delete;

    // Files read so far and files to read (0 until they are counted).
    std::size_t done() const { return done_.load(); }
    std::size_t total() const { return total_.load(); }
    bool isReading() const { return !finished_.load(); }
    // Stops the reading after the file in hand; nothing is added.
    void cancel() { cancelled_.store(true); }

    // Main thread: once reading has ended, adds what was read and shows the failures (once);
    // true from then on.
    bool finishIfRead();
    // How many notes the import added (after finishIfRead).
    std::size_t added() const { return added_; }

    // Reads and adds at once on the calling thread (small imports, tests).
    static std::size_t importNow(DocumentSession& document, const std::vector<std::filesystem::path>& paths);

    // The one alert for what could not be read; none when everything was.
    static std::optional<AlertRequest> failureAlert(const ImportResult& result);

  private:
    static std::size_t apply(DocumentSession& document, ImportResult& result);

    DocumentSession& document_;
    std::atomic<std::size_t> done_{0};
    std::atomic<std::size_t> total_{0};
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> finished_{false};
    ImportResult result_;  // written by the thread until finished_
    bool applied_ = false;
    std::size_t added_ = 0;
    std::thread thread_;
};

}  // namespace quillet
