#pragma once

// Whole-file reading and crash-safe replacement of a file.

#include <cstdint>
#include <span>
#include <string>

#include "value/Value.h"

namespace quillet {

// Writes `bytes` to a temporary file in the target's folder, flushes it to disk, then renames it
// over `path` and flushes the folder, so that a reader (or a crash) sees either the old file or
// the new one, never a mix. An existing file keeps its permissions; a symbolic link is followed
// and its target replaced. On failure the old file is untouched, the temporary file is removed,
// false is returned and `error` says what failed (with the system's reason).
// With `overwrite` false an existing file is never replaced: the call fails instead.
bool writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error,
                         bool overwrite = true);

// Reads a whole regular file. On failure returns false and sets `error` to the system's reason.
bool readWholeFile(const std::string& path, Bytes& out, std::string& error);

// A whole file to read, mapped into memory when it is a regular file (else read). Changes made
// to the file while it is mapped may show.
class MappedFile {
  public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // On failure returns false and sets `error` to the system's reason.
    bool open(const std::string& path, std::string& error);
    std::span<const std::uint8_t> bytes() const;

  private:
    void* map_ = nullptr;
    std::size_t size_ = 0;
    Bytes copy_;
};

}  // namespace quillet
