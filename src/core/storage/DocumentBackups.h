#pragma once

// The last versions of each document that a save replaced, kept under
// "$XDG_DATA_HOME/quillet/backups/<document key>/" (see documentKeyForPath), so that a save that
// went wrong in the user's eyes can be undone from File > Restore From Backup.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/platform/AtomicFile.h"
#include "core/storage/Document.h"
#include "core/value/Value.h"

namespace quillet {

struct BackupEntry {
    std::string path;          // the backup file
    std::string documentPath;  // the document it was a version of
    // When that version had been saved (its modification time), since 1970-01-01 UTC.
    std::int64_t savedAtNanoseconds = 0;
    std::int64_t size = 0;
};

class DocumentBackups {
  public:
    static constexpr std::size_t kKept = 3;

    // Backups under `folder`; the default is defaultFolder().
    explicit DocumentBackups(std::string folder = defaultFolder());
    // "$XDG_DATA_HOME/quillet/backups" (empty when no home is known: nothing is kept).
    static std::string defaultFolder();
    const std::string& folder() const { return folder_; }

    // Keeps `bytes`, the version of `documentPath` with `stamp`, and drops the oldest versions
    // beyond kKept. A version equal to the newest kept one is not kept twice.
    bool keep(const std::string& documentPath, std::span<const std::uint8_t> bytes, const FileStamp& stamp,
              std::string& error);
    // The kept versions of the document, newest first.
    std::vector<BackupEntry> backupsOf(const std::string& documentPath) const;
    // The bytes of a kept version.
    static bool read(const BackupEntry& entry, Bytes& out, std::string& error);
    // Opens a kept version in `document` as an edit of the document's own file: saving it makes
    // it the current version again. On failure the document is as it was.
    static ReadResult restoreInto(Document& document, const BackupEntry& entry);

  private:
    std::string folderOf(const std::string& documentPath) const;
    std::string folder_;
};

}  // namespace quillet
